// Reference programs of the AVX2 SSYMV members, row by row: each element of
// y receives its updates in the order the kernels fix, each update being a
// chain of products over a step's columns, and each column's dot sum is kept
// in eight lanes (lane i mod 8 for row i) summed by the pairwise tree.
#include <cmath>
#include <cstdint>
#include <vector>

#include "blas2/ssymv.h"
#include "simd/reference.h"

namespace qvn {
namespace ref {

namespace {

float f(float a, float b, float c) { return std::fma(a, b, c); }

// Lane sum over the rows in [i0, i1), lane i mod 8 taking p(i, lane) in
// increasing i from zero (the first product is thus rounded by itself).
template <class P>
float lanes8(int64_t i0, int64_t i1, P p) {
  float l[8] = {};
  for (int64_t i = i0; i < i1; ++i) l[i % 8] = p(i, l[i % 8]);
  return hs_pairs::reduce<float, 8>(l);
}

struct step {
  int64_t c0, c1;  // columns [c0, c1)
};

// The column steps of a diagonal block of order n: two halves per 8x8 tile,
// then the corner's step A (up to four columns) and step B.
std::vector<step> steps_of(int64_t n) {
  std::vector<step> s;
  const int64_t nt = n / 8 * 8, r = n - nt;
  for (int64_t t0 = 0; t0 < nt; t0 += 8) s.push_back({t0, t0 + 4}), s.push_back({t0 + 4, t0 + 8});
  if (r > 0) s.push_back({nt, nt + (r < 4 ? r : 4)});
  if (r > 4) s.push_back({nt + 4, n});
  return s;
}

}  // namespace

void ssymv_diag_avx2(bool upper, bool beta0, int64_t n, float alpha, const float* a, int64_t lda,
                     const float* xg, float* yg, int64_t off) {
  if (n <= 0) return;
  const float* x = xg + off;
  float* y = yg + off;
  auto A = [=](int64_t i, int64_t k) { return a[i + k * lda]; };
  const int64_t nt = n / 8 * 8, r = n - nt;
  // The chain of row i over columns [c0, c1): first product rounded, the
  // others fused; or, continued from v, every product fused into v.
  auto chain = [&](int64_t i, int64_t c0, int64_t c1) {
    float t = x[c0] * A(i, c0);
    for (int64_t c = c0 + 1; c < c1; ++c) t = f(x[c], A(i, c), t);
    return t;
  };
  auto cont = [&](int64_t i, int64_t c0, int64_t c1, float v) {
    for (int64_t c = c0; c < c1; ++c) v = f(x[c], A(i, c), v);
    return v;
  };
  std::vector<float> D(n);
  for (int64_t c = 0; c < n; ++c) {
    if (upper)
      D[c] = lanes8(0, c + 1, [&](int64_t i, float s) { return f(x[i], A(i, c), s); });
    else
      D[c] = lanes8(c, n, [&](int64_t i, float s) { return f(x[i], A(i, c), s); });
  }
  const std::vector<step> steps = steps_of(n);
  for (int64_t i = 0; i < n; ++i) {
    const int64_t t0 = i < nt ? i / 8 * 8 : nt, l = i - t0;
    float v;
    if (!upper) {
      v = i == t0 ? D[i] : D[i] + chain(i, t0, i);
      if (r == 2 && i == nt + 1) v = f(x[nt], A(nt + 1, nt), D[i]);
      for (const step& s : steps) {
        if (s.c1 > t0) break;
        const float t = chain(i, s.c0, s.c1);
        y[i] = (beta0 && s.c0 == 0) ? alpha * t : f(alpha, t, y[i]);
      }
      y[i] = (beta0 && t0 == 0) ? alpha * v : f(alpha, v, y[i]);
    } else {
      if (i < nt) {
        if (l < 4) {
          v = i + 1 < t0 + 4 ? D[i] + chain(i, i + 1, t0 + 4) : D[i];
          v = cont(i, t0 + 4, t0 + 8, v);
        } else {
          v = i + 1 < t0 + 8 ? D[i] + chain(i, i + 1, t0 + 8) : D[i];
        }
      } else {
        const int64_t ka = r < 4 ? r : 4;
        if (l < ka) {
          v = D[i];
          for (int64_t c = nt + ka - 1; c > i; --c) v = f(x[c], A(i, c), v);
          if (r > 4) v = cont(i, nt + 4, n, v);
        } else {
          v = i + 1 < n ? D[i] + chain(i, i + 1, n) : D[i];
        }
      }
      y[i] = beta0 ? alpha * v : f(alpha, v, y[i]);
      const int64_t own_end = i < nt ? t0 + 8 : n;
      for (const step& s : steps)
        if (s.c0 >= own_end) y[i] = f(alpha, chain(i, s.c0, s.c1), y[i]);
    }
  }
}

void ssymv_offdiag_avx2(bool write_rows, bool write_cols, int64_t m, int64_t cn, float alpha,
                        const float* b, int64_t lda, const float* xg, float* yg, int64_t r,
                        int64_t c) {
  const float* xr = xg + r;
  const float* xc = xg + c;
  float* yr = yg + r;
  float* yc = yg + c;
  auto B = [=](int64_t i, int64_t k) { return b[i + k * lda]; };
  std::vector<step> groups;
  const int64_t cf = cn / 8 * 8, rem = cn - cf;
  for (int64_t g = 0; g < cf; g += 4) groups.push_back({g, g + 4});
  if (rem > 0 && rem <= 4) groups.push_back({cf, cn});
  if (rem > 4) groups.push_back({cf, cf + 4}), groups.push_back({cf + 4, cn});
  std::vector<float> d(cn);
  for (const step& g : groups) {
    for (int64_t i = 0; i < m; ++i) {
      float u = xc[g.c0] * B(i, g.c0);
      for (int64_t k = g.c0 + 1; k < g.c1; ++k) u = f(xc[k], B(i, k), u);
      yr[i] = (write_rows && g.c0 == 0) ? alpha * u : f(alpha, u, yr[i]);
    }
    for (int64_t k = g.c0; k < g.c1; ++k) {
      float l[8] = {};
      for (int64_t i = 0; i < m; ++i) l[i % 8] = f(xr[i], B(i, k), l[i % 8]);
      d[k] = hs_pairs::reduce<float, 8>(l);
    }
  }
  for (int64_t j = 0; j < cn; ++j) yc[j] = write_cols ? alpha * d[j] : f(alpha, d[j], yc[j]);
}

void ssymv_avx2(const char* uplo, const int64_t* pn, const float* palpha, const float* a,
                const int64_t* plda, const float* x, const int64_t* pincx, const float* pbeta,
                float* y, const int64_t* pincy, int32_t) {
  const int64_t n = *pn, lda = *plda, incx = *pincx, incy = *pincy;
  const float alpha = *palpha, beta = *pbeta;
  if (n <= 0) return;
  const int64_t kx = incx < 0 ? (1 - n) * incx : 0, ky = incy < 0 ? (1 - n) * incy : 0;
  if (alpha == 0.0f) {
    for (int64_t i = 0; i < n; ++i) {
      float& e = y[ky + i * incy];
      e = beta == 0.0f ? 0.0f : beta * e;
    }
    return;
  }
  std::vector<float> xw(n), yw(n);
  for (int64_t i = 0; i < n; ++i) xw[i] = x[kx + i * incx], yw[i] = y[ky + i * incy];
  if (beta != 0.0f && beta != 1.0f)
    for (float& e : yw) e = beta * e;
  const bool b0 = beta == 0.0f;
  const char u = uplo[0];
  const bool upper = u == 'U' || u == 'u', lower = u == 'L' || u == 'l';
  const int64_t bs = 1024;
  const int64_t nb = n < 2400 ? 1 : (n + bs - 1) / bs;
  auto ord = [&](int64_t k) { return nb == 1 ? n : (k + 1 < nb ? bs : n - bs * (nb - 1)); };
  if (upper || lower)
    for (int64_t j = 0; j < nb; ++j) {
      if (upper)
        for (int64_t i = 0; i < j; ++i)
          ssymv_offdiag_avx2(false, b0 && i == 0, bs, ord(j), alpha, a + bs * i + bs * j * lda, lda,
                             xw.data(), yw.data(), bs * i, bs * j);
      ssymv_diag_avx2(upper, b0 && j == 0, ord(j), alpha, a + bs * j * (1 + lda), lda, xw.data(),
                      yw.data(), bs * j);
      if (lower)
        for (int64_t i = j + 1; i < nb; ++i)
          ssymv_offdiag_avx2(b0 && j == 0, false, ord(i), bs, alpha, a + bs * i + bs * j * lda, lda,
                             xw.data(), yw.data(), bs * i, bs * j);
    }
  for (int64_t i = 0; i < n; ++i) y[ky + i * incy] = yw[i];
}

}  // namespace ref
}  // namespace qvn

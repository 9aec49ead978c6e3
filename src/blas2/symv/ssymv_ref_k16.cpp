// Reference programs of the sixteen-lane SSYMV members: plain scalar code
// in which every vector register is an array of sixteen lanes, performing
// lane by lane the sequence of roundings the members fix. A lane outside a
// masked access holds zero and still takes part in the arithmetic.
#include <cmath>
#include <cstdint>
#include <vector>

#include "blas2/ssymv.h"
#include "simd/reference.h"

namespace qvn {
namespace ref {

namespace {

using L16 = float[16];

float red(k16_sum s, const float* v) {
  return s == k16_sum::halving ? hs_halves::reduce<float, 16>(v)
                               : hs_halves_to<8, hs_mirror8>::reduce<float, 16>(v);
}
float f(float a, float b, float c) { return std::fma(a, b, c); }

struct mat {
  const float* a;
  int64_t lda;
  float operator()(int64_t i, int64_t k) const { return a[i + k * lda]; }
};

// Row block b..b+15 (rows < lim) of columns j0..j0+g-1 for both halves: the
// row chain into y with fma(t, alpha, y) (or alpha*t when write), and the
// column products into acc.
void row_block(const mat& A, const float* x, float* y, float alpha, int64_t b, int64_t lim,
               int64_t j0, int g, float acc[][16], bool write) {
  for (int l = 0; l < 16; ++l) {
    const int64_t i = b + l;
    if (i >= lim) {
      for (int c = 0; c < g; ++c) acc[c][l] = f(0.0f, 0.0f, acc[c][l]);
      continue;
    }
    float t = x[j0] * A(i, j0);
    for (int c = 1; c < g; ++c) t = f(x[j0 + c], A(i, j0 + c), t);
    y[i] = write ? alpha * t : f(t, alpha, y[i]);
    for (int c = 0; c < g; ++c) acc[c][l] = f(x[i], A(i, j0 + c), acc[c][l]);
  }
}

}  // namespace

void ssymv_k16_upper(k16_sum sum, bool beta0, int64_t n, float alpha, const float* a, int64_t lda,
                     const float* x, float* y) {
  if (n <= 0) return;
  const mat A{a, lda};
  const int64_t nm = n / 16 * 16, r = n - nm;
  for (int64_t s0 = 0; s0 < nm; s0 += 16) {
    float P[16] = {}, D[16] = {};
    for (int h = 0; h < 16; h += 8) {
      const int64_t j0 = s0 + h;
      float acc[8][16] = {};
      for (int64_t b = 0; b < s0; b += 16) row_block(A, x, y, alpha, b, n, j0, 8, acc, false);
      for (int c = 0; c < 8; ++c) {
        for (int l = 0; l < 16; ++l) {
          const float v = l <= h + c ? A(s0 + l, j0 + c) : 0.0f;
          acc[c][l] = f(x[s0 + l], v, acc[c][l]);
          P[l] = f(x[j0 + c], l < h + c ? v : 0.0f, P[l]);
        }
        D[h + c] = red(sum, acc[c]);
      }
    }
    for (int l = 0; l < 16; ++l) {
      const float v = P[l] + D[l];
      y[s0 + l] = beta0 ? alpha * v : f(alpha, v, y[s0 + l]);
    }
  }
  if (r == 0) return;
  float P[16] = {}, D[16] = {}, xr[16] = {};
  for (int l = 0; l < r; ++l) xr[l] = x[nm + l];
  for (int g0 = 0; g0 < r; g0 += 8) {
    const int g = static_cast<int>(std::min<int64_t>(8, r - g0));
    float acc[8][16] = {};
    for (int64_t b = 0; b < nm; b += 16) row_block(A, x, y, alpha, b, n, nm + g0, g, acc, false);
    for (int c = 0; c < g; ++c) {
      const int cc = g0 + c;
      for (int l = 0; l < 16; ++l) {
        const float v = l <= cc ? A(nm + l, nm + cc) : 0.0f;
        acc[c][l] = f(xr[l], v, acc[c][l]);
        const float s = l < cc ? v : 0.0f;
        if (cc == 1) P[l] = x[nm + 1] * s;
        if (cc >= 2) P[l] = f(x[nm + cc], s, P[l]);
      }
      D[cc] = red(sum, acc[c]);
    }
  }
  for (int l = 0; l < r; ++l) {
    float v;
    if (r == 1)
      v = D[l];
    else if (r == 2)
      v = f(x[nm + 1], l == 0 ? A(nm, nm + 1) : 0.0f, D[l]);
    else
      v = P[l] + D[l];
    y[nm + l] = beta0 ? alpha * v : f(alpha, v, y[nm + l]);
  }
}

namespace {

// The lower kernel, or (first_touch) the driver's lower beta-zero panel
// scheme, whose first two panels write y.
void lower_ref(k16_sum sum, bool first_touch, int64_t n, float alpha, const float* a, int64_t lda,
               const float* x, float* y) {
  if (n <= 0) return;
  const mat A{a, lda};
  const int64_t nm = n / 16 * 16, r = n - nm;
  float P[16] = {}, D[16] = {};
  for (int64_t j = 0; j < nm; j += 8) {
    const int64_t s0 = j / 16 * 16;
    const int h = static_cast<int>(j - s0);
    const bool wb = first_touch && j == 0, wd = first_touch && j == 8;
    float acc[8][16];
    for (int c = 0; c < 8; ++c)
      for (int l = 0; l < 16; ++l) {
        const float v = A(s0 + l, j + c);
        acc[c][l] = x[s0 + l] * (l >= h + c ? v : 0.0f);
        const float s = l > h + c ? v : 0.0f;
        P[l] = (wb && c == 0) ? x[j] * s : f(x[j + c], s, P[l]);
      }
    for (int64_t b = s0 + 16; b < n; b += 16) row_block(A, x, y, alpha, b, n, j, 8, acc, wb);
    for (int c = 0; c < 8; ++c) D[h + c] = red(sum, acc[c]);
    if (h == 8) {
      for (int l = 0; l < 16; ++l) {
        const float v = P[l] + D[l];
        y[s0 + l] = wd ? alpha * v : f(alpha, v, y[s0 + l]);
        P[l] = 0.0f;
      }
    }
  }
  if (r == 0) return;
  float xr[16] = {}, col[16][16] = {}, T[16] = {}, W[16] = {};
  for (int l = 0; l < r; ++l) xr[l] = x[nm + l];
  for (int c = 0; c < r; ++c) {
    float prod[16];
    for (int l = 0; l < 16; ++l) {
      col[c][l] = (l >= c && l < r) ? A(nm + l, nm + c) : 0.0f;
      prod[l] = xr[l] * col[c][l];
    }
    W[c] = red(sum, prod);
  }
  for (int c = 0; c + 1 < r; ++c)
    for (int l = 0; l < 16; ++l) {
      const float s = l > c ? col[c][l] : 0.0f;
      T[l] = c == 0 ? x[nm] * s : f(x[nm + c], s, T[l]);
    }
  for (int l = 0; l < r; ++l) {
    float v;
    if (r == 1)
      v = W[l];
    else if (r == 2)
      v = f(x[nm], l > 0 ? col[0][l] : 0.0f, W[l]);
    else
      v = T[l] + W[l];
    y[nm + l] = (first_touch && n < 16) ? alpha * v : f(v, alpha, y[nm + l]);
  }
}

void lower_four_ref(k16_sum sum, int64_t n, float alpha, const mat& A, const float* x, float* y) {
  const int64_t n4 = n / 4 * 4;
  for (int64_t j = 0; j < n4; j += 4) {
    float ax[4], t[4];
    for (int c = 0; c < 4; ++c) ax[c] = alpha * x[j + c];
    y[j] = f(A(j, j), ax[0], y[j]);
    y[j + 1] = f(ax[0], A(j + 1, j), f(A(j + 1, j + 1), ax[1], y[j + 1]));
    y[j + 2] =
        f(ax[0], A(j + 2, j), f(ax[1], A(j + 2, j + 1), f(A(j + 2, j + 2), ax[2], y[j + 2])));
    y[j + 3] = f(ax[0], A(j + 3, j), f(A(j + 3, j + 2), ax[2], y[j + 3])) +
               f(ax[1], A(j + 3, j + 1), ax[3] * A(j + 3, j + 3));
    t[0] = f(A(j + 3, j), x[j + 3], f(A(j + 1, j), x[j + 1], x[j + 2] * A(j + 2, j)));
    t[1] = f(A(j + 2, j + 1), x[j + 2], x[j + 3] * A(j + 3, j + 1));
    t[2] = x[j + 3] * A(j + 3, j + 2);
    t[3] = 0.0f;
    for (int64_t b = j + 4; b < n; b += 16) {
      const int k = static_cast<int>(std::min<int64_t>(16, n - b));
      for (int l = 0; l < k; ++l) {
        const int64_t i = b + l;
        float s = ax[1] * A(i, j + 1);
        s = f(A(i, j), ax[0], s);
        s = f(A(i, j + 2), ax[2], s);
        s = f(A(i, j + 3), ax[3], s);
        y[i] = y[i] + s;
      }
    }
    // The column sums: one accumulator over every full vector, then a fresh
    // one for the masked rest.
    const int64_t rows = n - j - 4, full = rows / 16 * 16;
    for (int c = 0; c < 4; ++c) {
      if (full > 0) {
        float v[16] = {};
        v[0] = t[c];
        for (int64_t i = j + 4; i < j + 4 + full; ++i)
          v[(i - j - 4) % 16] = f(A(i, j + c), x[i], v[(i - j - 4) % 16]);
        t[c] = red(sum, v);
      }
      if (rows > full) {
        float v[16] = {};
        v[0] = t[c];
        for (int64_t i = j + 4 + full; i < n; ++i)
          v[i - j - 4 - full] = f(A(i, j + c), x[i], v[i - j - 4 - full]);
        t[c] = red(sum, v);
      }
      y[j + c] = f(t[c], alpha, y[j + c]);
    }
  }
  for (int64_t c = n4; c < n; ++c) {
    if (c == n - 1) {
      y[c] = f(x[c] * A(c, c), alpha, y[c]);
      break;
    }
    float t = x[c] * A(c, c), v[16] = {};
    for (int64_t i = c + 1; i < n; ++i) {
      y[i] = f(A(i, c), alpha * x[c], y[i]);
      v[i - c - 1] = f(A(i, c), x[i], v[i - c - 1]);
    }
    t = red(sum, v) + t;
    y[c] = f(t, alpha, y[c]);
  }
}

void upper_four_ref(k16_sum sum, int64_t n, float alpha, const mat& A, const float* x, float* y) {
  const int64_t n4 = n / 4 * 4;
  for (int64_t j = 0; j < n4; j += 4) {
    const float* xc = x + j;
    float T[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int64_t jf = j / 16 * 16, rest = j - jf;
    auto vec_row = [&](int64_t i) {
      float s = xc[1] * A(i, j + 1);
      s = f(A(i, j + 3), xc[3], s);
      s = f(A(i, j + 2), xc[2], s);
      s = f(A(i, j), xc[0], s);
      y[i] = f(s, alpha, y[i]);
    };
    if (jf > 0) {
      for (int64_t i = 0; i < jf; ++i) vec_row(i);
      for (int c = 0; c < 4; ++c) {
        float v[16] = {};
        for (int64_t i = 0; i < jf; ++i) v[i % 16] = f(A(i, j + c), x[i], v[i % 16]);
        T[c] = red(sum, v);
      }
    }
    if (rest > 4) {
      for (int64_t i = jf; i < j; ++i) vec_row(i);
      for (int c = 0; c < 4; ++c) {
        float v[16] = {};
        v[0] = T[c];
        for (int64_t i = jf; i < j; ++i) v[i - jf] = f(A(i, j + c), x[i], v[i - jf]);
        T[c] = red(sum, v);
      }
    } else {
      for (int64_t i = jf; i < j; ++i) {
        float p = A(i, j + 2) * xc[2], q = A(i, j + 3) * xc[3];
        p = f(xc[0], A(i, j), p);
        q = f(xc[1], A(i, j + 1), q);
        y[i] = f(p + q, alpha, y[i]);
        for (int c = 0; c < 4; ++c) T[c] = f(A(i, j + c), x[i], T[c]);
      }
    }
    const int order[4] = {3, 2, 0, 1};
    for (int r = 0; r < 4; ++r) {
      for (int c : order) T[r] = f(A(j + std::min(r, c), j + std::max(r, c)), xc[c], T[r]);
      y[j + r] = f(T[r], alpha, y[j + r]);
    }
  }
  for (int64_t c = n4; c < n; ++c) {
    const float ax = alpha * x[c];
    float v1[16] = {}, v2[16] = {};
    const int64_t c32 = c / 32 * 32;
    for (int64_t i = 0; i < c32; ++i) {
      y[i] = f(A(i, c), ax, y[i]);
      float* v = (i % 32) < 16 ? v1 : v2;
      v[i % 16] = f(A(i, c), x[i], v[i % 16]);
    }
    float v[16];
    for (int l = 0; l < 16; ++l) v[l] = v1[l] + v2[l];
    for (int64_t i = c32; i < c; ++i) {
      y[i] = f(A(i, c), ax, y[i]);
      v[(i - c32) % 16] = f(A(i, c), x[i], v[(i - c32) % 16]);
    }
    const float t = f(x[c], A(c, c), red(sum, v));
    y[c] = f(t, alpha, y[c]);
  }
}

}  // namespace

void ssymv_k16_lower(k16_sum sum, int64_t n, float alpha, const float* a, int64_t lda,
                     const float* x, float* y) {
  lower_ref(sum, false, n, alpha, a, lda, x, y);
}

void ssymv_k16(k16_sum sum, bool four_col, const char* uplo, const int64_t* pn, const float* palpha,
               const float* a, const int64_t* plda, const float* x, const int64_t* pincx,
               const float* pbeta, float* y, const int64_t* pincy, int32_t) {
  const int64_t n = *pn, lda = *plda, incx = *pincx, incy = *pincy;
  const float alpha = *palpha, beta = *pbeta;
  if (n <= 0) return;
  const int64_t ky = incy < 0 ? (1 - n) * incy : 0, kx = incx < 0 ? (1 - n) * incx : 0;
  if (alpha == 0.0f) {
    if (beta == 0.0f) {
      for (int64_t i = 0; i < n; ++i) y[ky + i * incy] = 0.0f;
    } else if (incy == 0) {
      float v[16];
      for (float& e : v) e = 1.0f;
      for (int64_t i = 0; i < n; ++i) v[i % 16] *= beta;
      // The same halving tree as the lane sums, on products.
      for (int w = 8; w >= 1; w /= 2)
        for (int l = 0; l < w; ++l) v[l] = v[l] * v[l + w];
      y[0] = y[0] * v[0];
    } else {
      for (int64_t i = 0; i < n; ++i) y[ky + i * incy] *= beta;
    }
    return;
  }
  std::vector<float> xw(n), yw(n);
  for (int64_t i = 0; i < n; ++i) xw[i] = x[kx + i * incx], yw[i] = y[ky + i * incy];
  const bool upper = uplo[0] == 'U' || uplo[0] == 'u';
  const mat A{a, lda};
  if (four_col && n >= 6000) {
    for (int64_t i = 0; i < n; ++i)
      yw[i] = beta == 0.0f ? 0.0f : beta == 1.0f ? yw[i] : yw[i] * beta;
    if (upper)
      upper_four_ref(sum, n, alpha, A, xw.data(), yw.data());
    else
      lower_four_ref(sum, n, alpha, A, xw.data(), yw.data());
  } else if (beta == 0.0f) {
    if (upper)
      ssymv_k16_upper(sum, true, n, alpha, a, lda, xw.data(), yw.data());
    else
      lower_ref(sum, true, n, alpha, a, lda, xw.data(), yw.data());
  } else {
    if (beta != 1.0f)
      for (float& e : yw) e *= beta;
    if (upper)
      ssymv_k16_upper(sum, false, n, alpha, a, lda, xw.data(), yw.data());
    else
      lower_ref(sum, false, n, alpha, a, lda, xw.data(), yw.data());
  }
  for (int64_t i = 0; i < n; ++i) y[ky + i * incy] = yw[i];
}

}  // namespace ref
}  // namespace qvn

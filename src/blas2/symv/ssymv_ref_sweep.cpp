// Reference program of the four-column SSYMV family of the SSE and AVX
// targets: the row updates in plain loops, and every dot product summed by
// the family's rules (peel, vector part with its lanes, reduction, rows left
// over) with each vector accumulator an array of lanes.
#include <cstdint>

#include "blas2/ssymv.h"
#include "simd/reference.h"

namespace qvn {
namespace ref {

namespace {

struct rules {
  int lanes;
  bool aligned;
};

float reduce(const float* l, int lanes) {
  return lanes == 4 ? hs_halves::reduce<float, 4>(l) : hs_halves::reduce<float, 8>(l);
}

// The sum start + sum of p(i) over i in [i0, i1), for a range whose first y
// element lies at yaddr. accs is 1 (block ranges) or 2 (upper tail columns).
template <class P>
float dot(const rules& r, int accs, float start, int64_t i0, int64_t i1, uintptr_t yaddr, P p) {
  const int64_t rows = i1 - i0, step = static_cast<int64_t>(r.lanes) * accs;
  int64_t pe = 0;
  bool vec = rows >= step;
  if (r.aligned) {
    const uintptr_t b = 4u * r.lanes;
    if (yaddr % 4 != 0)
      vec = false;
    else
      pe = static_cast<int64_t>(((b - yaddr % b) % b) / 4), vec = vec && rows >= pe + step;
  }
  float s = start;
  if (!vec) {
    for (int64_t i = i0; i < i1; ++i) s = s + p(i);
    return s;
  }
  int64_t i = i0;
  for (; i < i0 + pe; ++i) s = s + p(i);
  float u[8] = {}, v[8] = {};
  u[0] = s;
  const int64_t nvec = (i1 - i) / step;
  for (int64_t k = 0; k < nvec; ++k, i += step)
    for (int l = 0; l < r.lanes; ++l) {
      u[l] = u[l] + p(i + l);
      if (accs == 2) v[l] = v[l] + p(i + r.lanes + l);
    }
  if (accs == 2)
    for (int l = 0; l < r.lanes; ++l) u[l] = u[l] + v[l];
  s = reduce(u, r.lanes);
  if (accs == 2 && r.aligned && r.lanes == 8 && i1 - i >= 8) {
    float w[8] = {};
    w[0] = s;
    for (int l = 0; l < 8; ++l) w[l] = w[l] + p(i + l);
    s = reduce(w, 8);
    i += 8;
  }
  for (; i < i1; ++i) s = s + p(i);
  return s;
}

}  // namespace

void ssymv_sweep(int lanes, bool aligned, const char* uplo, const int64_t* pn, const float* palpha,
                 const float* a, const int64_t* plda, const float* x, const int64_t* pincx,
                 const float* pbeta, float* y, const int64_t* pincy, int32_t) {
  const int64_t n = *pn, lda = *plda, incx = *pincx, incy = *pincy;
  const float alpha = *palpha, beta = *pbeta;
  if (n == 0 || (alpha == 0.0f && beta == 1.0f)) return;
  const int64_t kx = incx < 0 ? (1 - n) * incx : 0, ky = incy < 0 ? (1 - n) * incy : 0;
  auto X = [&](int64_t i) { return x[kx + i * incx]; };
  auto Y = [&](int64_t i) -> float& { return y[ky + i * incy]; };
  auto A = [&](int64_t i, int64_t k) { return a[i + k * lda]; };
  // beta
  if (beta == 0.0f) {
    for (int64_t i = 0; i < n; ++i) Y(i) = 0.0f;
  } else if (beta != 1.0f) {
    if (incy != 0) {
      for (int64_t i = 0; i < n; ++i) Y(i) = beta * Y(i);
    } else {
      // n factors: lanes (y, 1, ...) each taking beta twice per round.
      int64_t k = n;
      if (n >= 2 * lanes) {
        float l[8];
        for (float& e : l) e = 1.0f;
        l[0] = y[0];
        for (int64_t rnd = 0; rnd < n / (2 * lanes); ++rnd)
          for (int q = 0; q < lanes; ++q) l[q] = (l[q] * beta) * beta;
        if (lanes == 8)
          for (int q = 0; q < 4; ++q) l[q] = l[q] * l[q + 4];
        y[0] = (l[0] * l[2]) * (l[1] * l[3]);
        k = n % (2 * lanes);
      }
      for (int64_t q = 0; q < k; ++q) y[0] = y[0] * beta;
    }
  }
  if (alpha == 0.0f || n < 0) return;
  const bool upper = uplo[0] == 'U' || uplo[0] == 'u';
  if (!upper && uplo[0] != 'L' && uplo[0] != 'l') return;
  const bool unit = incx == 1 && incy == 1;
  const rules r{lanes, aligned};
  const int64_t n4 = n / 4 * 4;
  for (int64_t j = 0; j < n4; j += 4) {
    float t[4], d[4];
    for (int c = 0; c < 4; ++c) t[c] = alpha * X(j + c);
    if (!upper) {
      Y(j) = t[0] * A(j, j) + Y(j);
      Y(j + 1) = (t[0] * A(j + 1, j) + Y(j + 1)) + t[1] * A(j + 1, j + 1);
      Y(j + 2) =
          ((t[0] * A(j + 2, j) + Y(j + 2)) + t[1] * A(j + 2, j + 1)) + t[2] * A(j + 2, j + 2);
      Y(j + 3) =
          (((t[0] * A(j + 3, j) + Y(j + 3)) + t[1] * A(j + 3, j + 1)) + t[2] * A(j + 3, j + 2)) +
          t[3] * A(j + 3, j + 3);
      d[0] = (X(j + 1) * A(j + 1, j) + X(j + 2) * A(j + 2, j)) + X(j + 3) * A(j + 3, j);
      d[1] = X(j + 2) * A(j + 2, j + 1) + X(j + 3) * A(j + 3, j + 1);
      d[2] = X(j + 3) * A(j + 3, j + 2);
      d[3] = 0.0f;
    } else {
      d[0] = 0.0f;
      d[1] = X(j) * A(j, j + 1);
      d[2] = X(j) * A(j, j + 2) + X(j + 1) * A(j + 1, j + 2);
      d[3] = (X(j) * A(j, j + 3) + X(j + 1) * A(j + 1, j + 3)) + X(j + 2) * A(j + 2, j + 3);
    }
    const int64_t i0 = upper ? 0 : j + 4, i1 = upper ? j : n;
    // Where the range's first y element lies (unit increments: y itself).
    const uintptr_t ya = reinterpret_cast<uintptr_t>(y) + 4 * static_cast<uintptr_t>(i0);
    for (int c = 0; c < 4; ++c) {
      if (unit)
        d[c] = dot(r, 1, d[c], i0, i1, ya, [&](int64_t i) { return X(i) * A(i, j + c); });
      else
        for (int64_t i = i0; i < i1; ++i) d[c] = d[c] + X(i) * A(i, j + c);
    }
    for (int64_t i = i0; i < i1; ++i) {
      if (unit)
        Y(i) = (((t[0] * A(i, j) + Y(i)) + t[1] * A(i, j + 1)) + t[2] * A(i, j + 2)) +
               t[3] * A(i, j + 3);
      else
        Y(i) = (((t[3] * A(i, j + 3) + Y(i)) + t[2] * A(i, j + 2)) + t[1] * A(i, j + 1)) +
               t[0] * A(i, j);
    }
    if (upper) {
      if (unit)
        Y(j) = ((((t[1] * A(j, j + 1) + Y(j)) + t[2] * A(j, j + 2)) + t[3] * A(j, j + 3)) +
                t[0] * A(j, j)) +
               d[0] * alpha;
      else
        Y(j) = ((((t[0] * A(j, j) + Y(j)) + t[1] * A(j, j + 1)) + t[2] * A(j, j + 2)) +
                t[3] * A(j, j + 3)) +
               d[0] * alpha;
      Y(j + 1) = (((t[1] * A(j + 1, j + 1) + Y(j + 1)) + t[2] * A(j + 1, j + 2)) +
                  t[3] * A(j + 1, j + 3)) +
                 d[1] * alpha;
      Y(j + 2) = ((t[2] * A(j + 2, j + 2) + Y(j + 2)) + t[3] * A(j + 2, j + 3)) + d[2] * alpha;
      Y(j + 3) = (t[3] * A(j + 3, j + 3) + Y(j + 3)) + d[3] * alpha;
    } else {
      for (int c = 0; c < 4; ++c) Y(j + c) = Y(j + c) + d[c] * alpha;
    }
  }
  for (int64_t c = n4; c < n; ++c) {
    const float t = alpha * X(c);
    const int64_t i0 = upper ? 0 : c + 1, i1 = upper ? c : n;
    if (!upper) Y(c) = t * A(c, c) + Y(c);
    for (int64_t i = i0; i < i1; ++i) Y(i) = t * A(i, c) + Y(i);
    float d = 0.0f;
    auto p = [&](int64_t i) { return X(i) * A(i, c); };
    if (unit && upper) {
      d = dot(r, 2, 0.0f, i0, i1, reinterpret_cast<uintptr_t>(&Y(0)), p);
    } else if (unit) {
      for (int64_t i = i0; i < i1; ++i) d = d + p(i);
    } else {
      float se = 0.0f, so = 0.0f;
      int64_t i = i0;
      for (; i + 1 < i1; i += 2) se = se + p(i), so = so + p(i + 1);
      d = se + so;
      if (i < i1) d = d + p(i);
    }
    if (upper)
      Y(c) = (t * A(c, c) + Y(c)) + d * alpha;
    else
      Y(c) = Y(c) + d * alpha;
  }
}

}  // namespace ref
}  // namespace qvn

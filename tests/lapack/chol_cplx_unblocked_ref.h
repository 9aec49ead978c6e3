// Scalar reference program of the inline regime (orders below 50) of the
// mixed-form unblocked complex Cholesky kernels, written from their rules:
// each element of row j of U (column j of L), diagonal included, loses
// x*y for k = 1 .. j-1 in ascending k, x the conjugated multiplier
// (conj U(k,j) or conj L(j,k)) and y the other factor; the product's two
// parts are rounded, then subtracted one rounding per part. Then the pivot
// (d = real part; fail: (d, +0), INFO; else (sqrt d, +0)) and the scaling of
// the rest of the row (column) by the correctly rounded 1/sqrt(d).
//   plain products:  re = yr*xr - yi*xi, im = yr*xi + yi*xr.
//   fused (avx2), element sharing a vector register:
//                    re = fma(yr, xr, -(yi*xi)), im = fma(yr, xi, yi*xr);
//   fused, element held alone:
//                    re = fma(xr, yr, -(xi*yi)), im = fma(xr, yi, xi*yr).
// Upper: the columns from the diagonal go in groups of four while four
// remain (shared registers), then a pair and a single (alone). Lower: the
// rows from the diagonal go in vectors of eight, up to order 19 then one of
// four (shared), the rest one at a time (alone).
#pragma once

#include <cmath>
#include <cstdint>

namespace chol_cplx_ref {

inline int64_t inline_regime(bool fused, bool upper, int64_t n, float* a, int64_t lda) {
  auto el = [&](int64_t i, int64_t j) { return a + 2 * (i + j * lda); };  // 0-based A(i, j)
  for (int64_t j = 0; j < n; ++j) {
    const int64_t count = n - j;  // elements from the diagonal on
    int64_t shared;
    if (upper) {
      shared = count / 4 * 4;
    } else {
      shared = count / 8 * 8;
      if (n <= 19 && count - shared >= 4) shared += 4;
    }
    for (int64_t p = 0; p < count; ++p) {
      float* t = upper ? el(j, j + p) : el(j + p, j);
      for (int64_t k = 0; k < j; ++k) {
        const float* xs = upper ? el(k, j) : el(j, k);
        const float* y = upper ? el(k, j + p) : el(j + p, k);
        const float xr = xs[0], xi = -xs[1], yr = y[0], yi = y[1];
        float re, im;
        if (!fused) {
          re = yr * xr - yi * xi;
          im = yr * xi + yi * xr;
        } else if (p < shared) {
          re = std::fma(yr, xr, -(yi * xi));
          im = std::fma(yr, xi, yi * xr);
        } else {
          re = std::fma(xr, yr, -(xi * yi));
          im = std::fma(xr, yi, xi * yr);
        }
        t[0] = t[0] - re;
        t[1] = t[1] - im;
      }
    }
    float* ajj = el(j, j);
    const float d = ajj[0];
    ajj[1] = 0.0f;
    if (!(d > 0.0f)) return j + 1;
    ajj[0] = std::sqrt(d);
    const float r = 1.0f / ajj[0];
    for (int64_t p = 1; p < count; ++p) {
      float* t = upper ? el(j, j + p) : el(j + p, j);
      t[0] = t[0] * r;
      t[1] = t[1] * r;
    }
  }
  return 0;
}

}  // namespace chol_cplx_ref

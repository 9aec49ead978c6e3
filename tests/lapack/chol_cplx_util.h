// Hermitian positive definite test matrices and the long-double residual of
// a complex Cholesky factor, for the complex Cholesky tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "support/sanitized.h"

namespace chol_cplx_test {

inline uint32_t next(uint32_t& s) { return s = s * 1103515245u + 12345u; }
inline double uniform(uint32_t& s) { return (next(s) >> 8) * 0x1p-24 - 0.5; }

// An n-by-n Hermitian positive definite matrix M*M**H + (n/4)*I (column-major
// interleaved pairs, leading dimension lda >= n), with both triangles
// stored. The diagonal's imaginary parts hold `diag_im` (never read by the
// factorisations); the rows past n hold `pad`.
inline std::vector<float> hpd(int64_t n, int64_t lda, uint32_t seed, float diag_im = 0.0f,
                              float pad = 777.0f) {
  std::vector<double> m(2 * n * n);
  for (auto& v : m) v = uniform(seed) * (1 + (next(seed) >> 30));
  std::vector<float> a(2 * lda * n, pad);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      double re = i == j ? 0.25 * n + 0.5 : 0.0, im = 0.0;
      for (int64_t k = 0; k < n; ++k) {
        const double ar = m[2 * (i + k * n)], ai = m[2 * (i + k * n) + 1];
        const double br = m[2 * (j + k * n)], bi = m[2 * (j + k * n) + 1];
        re += ar * br + ai * bi;  // M(i,k) * conj(M(j,k))
        im += ai * br - ar * bi;
      }
      a[2 * (i + j * lda)] = static_cast<float>(re);
      a[2 * (i + j * lda) + 1] = i == j ? diag_im : static_cast<float>(im);
    }
  // Exactly Hermitian in single precision.
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = j + 1; i < n; ++i) {
      a[2 * (j + i * lda)] = a[2 * (i + j * lda)];
      a[2 * (j + i * lda) + 1] = -a[2 * (i + j * lda) + 1];
    }
  return a;
}

// max |(X**H X - A)(i,j)| / (max |A| * n * eps) over the selected triangle,
// X the factor (U, or L**H) in the selected triangle of f, A that triangle of
// a0 with a real diagonal. Long double throughout.
inline long double residual(const std::vector<float>& f, const std::vector<float>& a0, int64_t n,
                            int64_t lda, bool upper) {
  // x(k, j) for k <= j: U(k, j), or conj(L(j, k)) read as U = L**H.
  auto xr = [&](int64_t k, int64_t j) -> long double {
    return upper ? f[2 * (k + j * lda)] : f[2 * (j + k * lda)];
  };
  auto xi = [&](int64_t k, int64_t j) -> long double {
    return upper ? f[2 * (k + j * lda) + 1] : -f[2 * (j + k * lda) + 1];
  };
  long double err = 0, nrm = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i <= j; ++i) {
      if (!qvn_test::check_entry(i, j, n, n, n * n * n / 6)) continue;
      long double sr = 0, si = 0;
      for (int64_t k = 0; k <= i; ++k) {  // conj(x(k,i)) * x(k,j)
        sr += xr(k, i) * xr(k, j) + xi(k, i) * xi(k, j);
        si += xr(k, i) * xi(k, j) - xi(k, i) * xr(k, j);
      }
      const int64_t at = upper ? i + j * lda : j + i * lda;
      const long double ar = a0[2 * at], ai = i == j ? 0.0L : (upper ? 1 : -1) * a0[2 * at + 1];
      err = std::fmax(err, std::hypot(sr - ar, si - ai));
      nrm = std::fmax(nrm, std::hypot(ar, ai));
    }
  return err / (nrm * (n > 0 ? n : 1) * 0x1p-24L);
}

// Whether every float outside the selected triangle (the strict other
// triangle and the rows past n) is as in a0, bit for bit.
inline bool outside_untouched(const std::vector<float>& f, const std::vector<float>& a0, int64_t n,
                              int64_t lda, bool upper) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < lda; ++i) {
      const bool inside = i < n && (upper ? i <= j : i >= j);
      if (!inside && std::memcmp(&f[2 * (i + j * lda)], &a0[2 * (i + j * lda)], 8) != 0)
        return false;
    }
  return true;
}

}  // namespace chol_cplx_test

// DLAPY2, SLAPY3, scnrm2_generic: lengths of short vectors without needless
// overflow or underflow, for the reflector generators.
//
// Arguments (by address): DLAPY2 (X, Y) -> sqrt(X^2 + Y^2); SLAPY3 (X, Y, Z)
// -> sqrt(X^2 + Y^2 + Z^2); scnrm2_generic (N, X, INCX) -> 2-norm of the N
// single-complex elements of X, INCX complex elements apart.
// INFO: none; nothing is checked.
//
// NaN handling is fixed: the maxima and minima keep their second operand when
// either is NaN, so a NaN second argument always reaches the result, and a
// zero-length guard that has dropped a NaN brings it back through a sum.
#include <cmath>

#include "lapack/qr/qr.h"

namespace qvn {

double DLAPY2(const double* x, const double* y) {
  const double xa = std::fabs(*x), ya = std::fabs(*y);
  const double w = xa > ya ? xa : ya;
  const double z = xa < ya ? xa : ya;
  if (z == 0.0) return w;
  const double q = z / w;
  return w * std::sqrt(1.0 + q * q);
}

float SLAPY3(const float* x, const float* y, const float* z) {
  const float xa = std::fabs(*x), ya = std::fabs(*y), za = std::fabs(*z);
  const float m = ya > za ? ya : za;
  const float w = xa > m ? xa : m;
  if (w == 0.0f) return xa + ya + za;
  const float p = xa / w, q = ya / w, r = za / w;
  return w * std::sqrt(p * p + q * q + r * r);
}

float scnrm2_generic(const int64_t* n, const float* x, const int64_t* incx) {
  if (*n < 1 || *incx < 1) return 0.0f;
  float scale = 0.0f, ssq = 1.0f;
  for (int64_t i = 0; i < *n; ++i) {
    for (int part = 0; part < 2; ++part) {
      const float v = x[2 * i * *incx + part];
      if (v != 0.0f) {  // NaN counts as non-zero
        const float t = std::fabs(v);
        if (t > scale) {
          const float r = scale / t;
          ssq = 1.0f + ssq * (r * r);
          scale = t;
        } else {
          const float r = t / scale;
          ssq = ssq + r * r;
        }
      }
    }
  }
  return scale * std::sqrt(ssq);
}

}  // namespace qvn

// Pieces shared by the tridiagonal QL/QR iterations SSTERF and SSTEQR and
// their 2 by 2 solvers SLAE2 and SLAEV2.
#pragma once

#include <cmath>
#include <cstdint>

#include "lapack/svd/svd.h"

namespace qvn {

// The eigenvalues of the 2 by 2 symmetric matrix [a b; b c]: SLAE2 takes
// the values, SLAEV2 the values and the parts it forms its rotation from.
struct sym2x2 {
  float df;   // a - c
  float tb;   // 2b
  float ab;   // |2b|
  float rt;   // sqrt(df^2 + tb^2), formed without overflow
  float rt1;  // the eigenvalue of larger magnitude
  float rt2;  // the other, from the determinant so that it keeps its accuracy
  int sgn1;   // the sign of a + c (+1 when zero)
};

inline sym2x2 sym2x2_values(float a, float b, float c) {
  sym2x2 v;
  const float sm = a + c;
  v.df = a - c;
  const float adf = std::fabs(v.df);
  v.tb = b + b;
  v.ab = std::fabs(v.tb);
  float acmx, acmn;
  if (std::fabs(a) > std::fabs(c)) {
    acmx = a;
    acmn = c;
  } else {
    acmx = c;
    acmn = a;
  }
  if (adf > v.ab) {
    const float q = v.ab / adf;
    v.rt = adf * std::sqrt(1.0f + q * q);
  } else if (adf < v.ab) {
    const float q = adf / v.ab;
    v.rt = v.ab * std::sqrt(1.0f + q * q);
  } else {
    v.rt = v.ab * 1.41421354f;
  }
  if (sm < 0.0f) {
    v.rt1 = 0.5f * (sm - v.rt);
    v.sgn1 = -1;
    v.rt2 = (acmx / v.rt1) * acmn - (b / v.rt1) * b;
  } else if (sm > 0.0f) {
    v.rt1 = 0.5f * (sm + v.rt);
    v.sgn1 = 1;
    v.rt2 = (acmx / v.rt1) * acmn - (b / v.rt1) * b;
  } else {
    v.rt1 = 0.5f * v.rt;
    v.rt2 = -0.5f * v.rt;
    v.sgn1 = 1;
  }
  return v;
}

// Scales the unreduced block D (len entries), E (len - 1) by ssfmax/anorm
// when its largest entry anorm exceeds ssfmax (returns 1), by ssfmin/anorm
// when anorm is below ssfmin (returns 2), so that the iteration's squares
// can neither overflow nor underflow; returns 0 when it left them alone.
// ld is the LDA handed to SLASCL (the block is a single column).
inline int scale_block(const float& anorm, const float& ssfmax, const float& ssfmin,
                       const int64_t& len, float* d, float* e, const int64_t* ld) {
  const int64_t zero = 0, one = 1, lenm1 = len - 1;
  int64_t info = 0;
  if (anorm > ssfmax) {
    SLASCL("G", &zero, &zero, &anorm, &ssfmax, &len, &one, d, ld, &info);
    SLASCL("G", &zero, &zero, &anorm, &ssfmax, &lenm1, &one, e, ld, &info);
    return 1;
  }
  if (anorm < ssfmin) {
    SLASCL("G", &zero, &zero, &anorm, &ssfmin, &len, &one, d, ld, &info);
    SLASCL("G", &zero, &zero, &anorm, &ssfmin, &lenm1, &one, e, ld, &info);
    return 2;
  }
  return 0;
}

}  // namespace qvn

// SLADIV, SLADIV1, SLADIV2, CLADIV: complex division in single precision
// without avoidable overflow or underflow.
//
// SLADIV(A, B, C, D, P, Q): P + iQ = (A + iB) / (C + iD). Operands near the
//   overflow threshold are halved and operands near the underflow threshold
//   are scaled up by 2/EPS^2 before the division; the result is scaled back
//   once at the end. The smaller of |C| and |D| is divided by the larger, so
//   no intermediate squares a part.
// SLADIV1(A, B, C, D, P, Q): the division step for |D| <= |C|; A is negated
//   in place (the caller's copy).
// SLADIV2(A, B, C, D, R, T): one part of the quotient, R = D/C and
//   T = 1/(D*R + C); the branch on B*R = 0 keeps a tiny B*R from losing A*T.
// CLADIV(X, Y): X / Y for single-complex X and Y (two floats each).
//
// Arguments: by address. INFO: none; a zero divisor gives NaN through
// ordinary IEEE arithmetic and NaN inputs propagate.
#include <cmath>

#include "lapack/lapack.h"

namespace qvn {

float SLADIV2(const float* a, const float* b, const float* c, const float* d, const float* r,
              const float* t) {
  // "Not zero" on purpose: a NaN takes the first branches.
  if (!(*r == 0.0f)) {
    const float br = *b * *r;
    if (!(br == 0.0f)) return (*a + br) * *t;
    return *a * *t + (*b * *t) * *r;
  }
  return (*a + *d * (*b / *c)) * *t;
}

void SLADIV1(float* a, const float* b, const float* c, const float* d, float* p, float* q) {
  const float r = *d / *c;
  const float t = 1.0f / (*d * r + *c);
  *p = SLADIV2(a, b, c, d, &r, &t);
  *a = -*a;
  *q = SLADIV2(b, a, c, d, &r, &t);
}

void SLADIV(const float* a, const float* b, const float* c, const float* d, float* p, float* q) {
  float aa = *a, bb = *b, cc = *c, dd = *d;
  // The larger magnitude, taking the second when the first is not greater
  // (so a NaN first part gives the second part's magnitude).
  const float ab = std::fabs(*a) > std::fabs(*b) ? std::fabs(*a) : std::fabs(*b);
  const float cd = std::fabs(*c) > std::fabs(*d) ? std::fabs(*c) : std::fabs(*d);
  float s = 1.0f;
  const float ov = SLAMCH("Overflow threshold");
  const float un = SLAMCH("Safe minimum");
  const float eps = SLAMCH("Epsilon");
  const float be = 2.0f / (eps * eps);
  if (ab >= ov * 0.5f) {
    aa *= 0.5f;
    bb *= 0.5f;
    s = 2.0f;
  }
  if (cd >= ov * 0.5f) {
    cc *= 0.5f;
    dd *= 0.5f;
    s *= 0.5f;
  }
  const float u = (un + un) / eps;
  if (ab <= u) {
    aa *= be;
    bb *= be;
    s /= be;
  }
  if (cd <= u) {
    cc *= be;
    dd *= be;
    s *= be;
  }
  if (std::fabs(*d) <= std::fabs(*c)) {
    SLADIV1(&aa, &bb, &cc, &dd, p, q);
  } else {
    SLADIV1(&bb, &aa, &dd, &cc, p, q);
    *q = -*q;
  }
  *p *= s;
  *q *= s;
}

void CLADIV(float* result, const float* x, const float* y) {
  float p, q;
  SLADIV(&x[0], &x[1], &y[0], &y[1], &p, &q);
  result[0] = p;
  result[1] = q;
}

}  // namespace qvn

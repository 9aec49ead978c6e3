// DLARFG, SLARFG: generate the elementary reflector H = I - tau*v*v^T with
// H*(alpha, x) = (beta, 0); dlarfg_from_norm2, slarfg_from_norm2: the same
// from a squared norm a fused panel already has; dvector_needs_scaling,
// svector_needs_scaling: the screening test that decides which of the two a
// column may take.
//
// Arguments (by address): N (order of H), ALPHA (in: alpha; out: beta), X
// (the N-1 elements of x, stride INCX; out: v(2:N)), INCX, TAU (out).
// The fused generators add NORM2 (in: sum of x(i)^2; out: 1/(alpha - beta),
// or 1 after the careful path) and FLAG (> 0: take the careful path). The
// screening test takes COUNT, VALUES (contiguous), THRESHOLD and FLAG (out).
// INFO: none; nothing is checked.
//
// A column whose beta lies below safmin = xLAMCH("S")/xLAMCH("E") is scaled
// up by 1/safmin until it does not, with no cap on the count, so beta
// comes back at its true tiny magnitude.
#include <cmath>

#include "lapack/qr/qr_real.h"

namespace qvn {
namespace {

template <class T>
void larfg(const int64_t* n, T* alpha, T* x, const int64_t* incx, T* tau) {
  using P = qr::real_prec<T>;
  if (*n <= 1) {
    *tau = 0;
    return;
  }
  const int64_t nm1 = *n - 1;
  T xnorm = P::nrm2(&nm1, x, incx);
  if (xnorm == 0) {  // NaN goes on
    *tau = 0;
    return;
  }
  T h = P::lapy2(alpha, &xnorm);
  T beta = -P::sign(&h, alpha);
  const T safmin = P::lamch("S") / P::lamch("E");
  int64_t knt = 0;
  if (std::fabs(beta) < safmin) {
    const T rsafmn = T(1) / safmin;
    do {
      ++knt;
      P::scal(&nm1, &rsafmn, x, incx);
      beta = beta * rsafmn;
      *alpha = *alpha * rsafmn;
    } while (std::fabs(beta) < safmin);
    xnorm = P::nrm2(&nm1, x, incx);
    h = P::lapy2(alpha, &xnorm);
    beta = -P::sign(&h, alpha);
  }
  *tau = (beta - *alpha) / beta;
  const T s = T(1) / (*alpha - beta);
  P::scal(&nm1, &s, x, incx);
  for (int64_t j = 0; j < knt; ++j) beta = beta * safmin;
  *alpha = beta;
}

template <class T>
void larfg_from_norm2(const int64_t* n, T* alpha, T* x, const int64_t* incx, T* norm2, T* tau,
                      const int64_t* flag) {
  using P = qr::real_prec<T>;
  if (*flag > 0) {
    P::larfg(n, alpha, x, incx, tau);
    *norm2 = 1;
    return;
  }
  T xnorm = std::sqrt(*norm2);
  const T h = P::lapy2(&xnorm, alpha);
  const T s = *alpha < 0 ? T(-1) : T(1);
  const T d = s * h;
  const T a = *alpha;
  *tau = (a + d) / d;
  *norm2 = T(1) / (a + d);
  *alpha = -d;
}

template <class T>
void needs_scaling(const int64_t* count, const T* values, const T* threshold, int64_t* flag) {
  using P = qr::real_prec<T>;
  *flag = 0;
  const T big = P::lamch("O");
  for (int64_t i = 0; i < *count; ++i) {
    const T v = values[i];
    if (v != v || std::fabs(v) > big || std::fabs(v) < *threshold) {
      *flag = 1;
      return;
    }
  }
}

}  // namespace

void DLARFG(const int64_t* n, double* alpha, double* x, const int64_t* incx, double* tau) {
  larfg(n, alpha, x, incx, tau);
}
void SLARFG(const int64_t* n, float* alpha, float* x, const int64_t* incx, float* tau) {
  larfg(n, alpha, x, incx, tau);
}
void dlarfg_from_norm2(const int64_t* n, double* alpha, double* x, const int64_t* incx,
                       double* norm2, double* tau, const int64_t* flag) {
  larfg_from_norm2(n, alpha, x, incx, norm2, tau, flag);
}
void slarfg_from_norm2(const int64_t* n, float* alpha, float* x, const int64_t* incx,
                       float* norm2, float* tau, const int64_t* flag) {
  larfg_from_norm2(n, alpha, x, incx, norm2, tau, flag);
}
void dvector_needs_scaling(const int64_t* count, const double* values, const double* threshold,
                           int64_t* flag) {
  needs_scaling(count, values, threshold, flag);
}
void svector_needs_scaling(const int64_t* count, const float* values, const float* threshold,
                           int64_t* flag) {
  needs_scaling(count, values, threshold, flag);
}

}  // namespace qvn

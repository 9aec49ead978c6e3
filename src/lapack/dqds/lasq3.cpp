// DLASQ3, SLASQ3: one step of the dqds iteration on the block I0 ... N0 of
// the qd array: deflate converged values from the bottom, reverse the block
// when its last q is much the larger, choose a shift, apply shifted
// transforms until one keeps every d non-negative (lowering or dropping the
// shift after failures, falling back to the unshifted guarded transform),
// and add the shift to the accumulated one.
//
// Arguments (by address): I0 (in), N0 (in/out: lowered by each deflation),
// Z (the qd array), PP (in/out: 0 or 1; 2 on entry means the caller has just
// flipped the block and the step runs with 0, which it writes back), DMIN,
// SIGMA, DESIG (SIGMA + DESIG is the accumulated shift, DESIG its low-order
// part), QMAX, NFAIL, ITER, NDIV (counters of failed transforms,
// transforms and divisions), IEEE (passed on to the transform), TTYPE, DMIN1,
// DMIN2, DN, DN1, DN2, G, TAU (state the caller keeps from step to step).
// INFO: none. A deflated value is stored, shift added, in Z(4*N0-3).
#include <cmath>

#include "lapack/dqds/dqds.h"
#include "lapack/svd/gen_prec.h"
#include "lapack/svd/svd.h"

namespace qvn {
namespace {

inline int64_t is_nan(const double* x) { return DISNAN(x); }
inline int64_t is_nan(const float* x) { return SISNAN(x); }

inline void shift_choice(const int64_t* i0, const int64_t* n0, const double* z,
                         const int64_t* pp, const int64_t* n0in, const double* dmin,
                         const double* dmin1, const double* dmin2, const double* dn,
                         const double* dn1, const double* dn2, double* tau, int64_t* ttype,
                         double* g) {
  DLASQ4(i0, n0, z, pp, n0in, dmin, dmin1, dmin2, dn, dn1, dn2, tau, ttype, g);
}
inline void shift_choice(const int64_t* i0, const int64_t* n0, const float* z,
                         const int64_t* pp, const int64_t* n0in, const float* dmin,
                         const float* dmin1, const float* dmin2, const float* dn,
                         const float* dn1, const float* dn2, float* tau, int64_t* ttype,
                         float* g) {
  SLASQ4(i0, n0, z, pp, n0in, dmin, dmin1, dmin2, dn, dn1, dn2, tau, ttype, g);
}
inline void shifted(const int64_t* i0, const int64_t* n0, double* z, const int64_t* pp,
                    double* tau, const double* sigma, double* dmin, double* dmin1,
                    double* dmin2, double* dn, double* dn1, double* dn2, const int64_t* ieee,
                    const double* eps) {
  DLASQ5(i0, n0, z, pp, tau, sigma, dmin, dmin1, dmin2, dn, dn1, dn2, ieee, eps);
}
inline void shifted(const int64_t* i0, const int64_t* n0, float* z, const int64_t* pp,
                    float* tau, const float* sigma, float* dmin, float* dmin1, float* dmin2,
                    float* dn, float* dn1, float* dn2, const int64_t* ieee, const float* eps) {
  SLASQ5(i0, n0, z, pp, tau, sigma, dmin, dmin1, dmin2, dn, dn1, dn2, ieee, eps);
}
inline void unshifted(const int64_t* i0, const int64_t* n0, double* z, const int64_t* pp,
                      double* dmin, double* dmin1, double* dmin2, double* dn, double* dn1,
                      double* dn2) {
  DLASQ6(i0, n0, z, pp, dmin, dmin1, dmin2, dn, dn1, dn2);
}
inline void unshifted(const int64_t* i0, const int64_t* n0, float* z, const int64_t* pp,
                      float* dmin, float* dmin1, float* dmin2, float* dn, float* dn1,
                      float* dn2) {
  SLASQ6(i0, n0, z, pp, dmin, dmin1, dmin2, dn, dn1, dn2);
}

template <class T>
void lasq3(const int64_t* i0p, int64_t* n0p, T* z0, int64_t* ppp, T* dminp, T* sigmap,
           T* desigp, T* qmaxp, int64_t* nfail, int64_t* iter, int64_t* ndiv,
           const int64_t* ieee, int64_t* ttype, T* dmin1, T* dmin2, T* dn, T* dn1, T* dn2, T* g,
           T* tau) {
  auto Z = [z0](int64_t k) -> T& { return z0[k - 1]; };
  using gen::max_of;
  using gen::min_of;
  const T cbias = T(1.5), qurtr = T(0.25), half = T(0.5), two = T(2), hundrd = T(100);
  const int64_t i0 = *i0p;
  int64_t& n0 = *n0p;
  int64_t& pp = *ppp;
  T& dmin = *dminp;
  T& sigma = *sigmap;
  T& desig = *desigp;
  T& qmax = *qmaxp;

  if (n0 < 1) return;
  const int64_t n0in = n0;
  const T eps = gen::lamch<T>("Precision");
  const T tol = eps * hundrd;
  const T tol2 = tol * tol;

  // Deflation from the bottom of the block, one or two values at a time.
  for (;;) {
    if (n0 < i0) return;
    bool two_values = false;
    if (n0 != i0) {
      const int64_t nn = 4 * n0 + pp;
      if (n0 == i0 + 1) {
        two_values = true;
      } else if (Z(nn - 5) > tol2 * (sigma + Z(nn - 3)) &&
                 Z(nn - 2 * pp - 4) > tol2 * Z(nn - 7)) {
        // e(N0-1) stands; is e(N0-2) negligible?
        if (Z(nn - 9) > tol2 * sigma && Z(nn - 2 * pp - 8) > tol2 * Z(nn - 11)) break;
        two_values = true;
      }
    }
    if (!two_values) {
      Z(4 * n0 - 3) = Z(4 * n0 + pp - 3) + sigma;
      n0 = n0 - 1;
      continue;
    }
    // The eigenvalues of the trailing 2x2 block, larger one first.
    const int64_t nn = 4 * n0 + pp;
    if (Z(nn - 3) > Z(nn - 7)) {
      const T s = Z(nn - 3);
      Z(nn - 3) = Z(nn - 7);
      Z(nn - 7) = s;
    }
    T t = half * ((Z(nn - 7) - Z(nn - 3)) + Z(nn - 5));
    if (Z(nn - 5) > Z(nn - 3) * tol2 && t != T(0)) {
      T s = Z(nn - 3) * (Z(nn - 5) / t);
      if (s <= t)
        s = Z(nn - 3) * (Z(nn - 5) / (t * (T(1) + std::sqrt(T(1) + s / t))));
      else
        s = Z(nn - 3) * (Z(nn - 5) / (t + std::sqrt(t) * std::sqrt(t + s)));
      t = Z(nn - 7) + (s + Z(nn - 5));
      Z(nn - 3) = Z(nn - 3) * (Z(nn - 7) / t);
      Z(nn - 7) = t;
    }
    Z(4 * n0 - 7) = Z(nn - 7) + sigma;
    Z(4 * n0 - 3) = Z(nn - 3) + sigma;
    n0 = n0 - 2;
  }

  if (pp == 2) pp = 0;

  // Reverse the block when its last q is much the larger.
  if (dmin <= T(0) || n0 < n0in) {
    if (cbias * Z(4 * i0 + pp - 3) < Z(4 * n0 + pp - 3)) {
      dqds_reverse_block(z0, i0, n0);
      if (n0 - i0 <= 4) {
        Z(4 * n0 + pp - 1) = Z(4 * i0 + pp - 1);
        Z(4 * n0 - pp) = Z(4 * i0 - pp);
      }
      *dmin2 = min_of(*dmin2, Z(4 * n0 + pp - 1));
      Z(4 * n0 + pp - 1) =
          min_of(Z(4 * n0 + pp - 1), min_of(Z(4 * i0 + pp - 1), Z(4 * i0 + pp + 3)));
      Z(4 * n0 - pp) = min_of(Z(4 * n0 - pp), min_of(Z(4 * i0 - pp), Z(4 * i0 - pp + 4)));
      qmax = max_of(qmax, max_of(Z(4 * i0 + pp - 3), Z(4 * i0 + pp + 1)));
      dmin = -T(0);
    }
  }

  shift_choice(i0p, n0p, z0, ppp, &n0in, dminp, dmin1, dmin2, dn, dn1, dn2, tau, ttype, g);

  // Shifted transforms until one keeps DMIN and DMIN1 non-negative.
  bool guarded = false;
  for (;;) {
    shifted(i0p, n0p, z0, ppp, tau, sigmap, dminp, dmin1, dmin2, dn, dn1, dn2, ieee, &eps);
    *ndiv = *ndiv + (n0 - i0 + 2);
    *iter = *iter + 1;
    if (dmin >= T(0) && *dmin1 >= T(0)) break;
    if (dmin < T(0) && *dmin1 > T(0) && Z(4 * (n0 - 1) - pp) < tol * (sigma + *dn1) &&
        std::fabs(*dn) < tol * sigma) {
      // Convergence hidden by a negative DN.
      Z(4 * (n0 - 1) - pp + 2) = T(0);
      dmin = T(0);
      break;
    }
    if (dmin < T(0)) {
      // The shift was too large.
      *nfail = *nfail + 1;
      if (*ttype < -22) {
        *tau = T(0);  // failed twice after lowering: play safe
      } else if (*dmin1 > T(0)) {
        *tau = (*tau + dmin) * (T(1) - two * eps);  // late failure
        *ttype = *ttype - 11;
      } else {
        *tau = qurtr * *tau;  // early failure
        *ttype = *ttype - 12;
      }
      continue;
    }
    if (is_nan(dminp)) {
      if (*tau == T(0)) {
        guarded = true;
        break;
      }
      *tau = T(0);
      continue;
    }
    // Possible underflow.
    guarded = true;
    break;
  }
  if (guarded) {
    unshifted(i0p, n0p, z0, ppp, dminp, dmin1, dmin2, dn, dn1, dn2);
    *ndiv = *ndiv + (n0 - i0 + 2);
    *iter = *iter + 1;
    *tau = T(0);
  }

  // Add the shift to SIGMA, keeping the low-order part in DESIG.
  T t;
  if (*tau < sigma) {
    desig = desig + *tau;
    t = sigma + desig;
    desig = desig - (t - sigma);
  } else {
    t = sigma + *tau;
    desig = sigma - (t - *tau) + desig;
  }
  sigma = t;
}

}  // namespace

void DLASQ3(const int64_t* i0, int64_t* n0, double* z, int64_t* pp, double* dmin,
            double* sigma, double* desig, double* qmax, int64_t* nfail, int64_t* iter,
            int64_t* ndiv, const int64_t* ieee, int64_t* ttype, double* dmin1, double* dmin2,
            double* dn, double* dn1, double* dn2, double* g, double* tau) {
  lasq3(i0, n0, z, pp, dmin, sigma, desig, qmax, nfail, iter, ndiv, ieee, ttype, dmin1, dmin2,
        dn, dn1, dn2, g, tau);
}
void SLASQ3(const int64_t* i0, int64_t* n0, float* z, int64_t* pp, float* dmin, float* sigma,
            float* desig, float* qmax, int64_t* nfail, int64_t* iter, int64_t* ndiv,
            const int64_t* ieee, int64_t* ttype, float* dmin1, float* dmin2, float* dn,
            float* dn1, float* dn2, float* g, float* tau) {
  lasq3(i0, n0, z, pp, dmin, sigma, desig, qmax, nfail, iter, ndiv, ieee, ttype, dmin1, dmin2,
        dn, dn1, dn2, g, tau);
}

}  // namespace qvn

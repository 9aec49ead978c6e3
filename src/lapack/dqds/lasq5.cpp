// DLASQ5, SLASQ5: one shifted dqds transform of the block I0 ... N0 of the
// qd array, from the current array (PP) into the other one.
//
// Arguments (by address): I0, N0, Z, PP (0 or 1), TAU (in: the shift; set
// to zero when below half of (SIGMA + TAU)*EPS), SIGMA (the shift already
// applied), DMIN, DMIN1, DMIN2 (out: the smallest d over the block, over all
// but the last, over all but the last two), DN, DNM1, DNM2 (out: the last
// three d), IEEE (non-zero: let infinities and NaNs run through instead of
// stopping at the first negative d), EPS (the relative machine precision).
// INFO: none. A block of two rows or fewer is left alone.
//
// With a zero shift, d values below (SIGMA + TAU)*EPS are flushed to zero in
// the main loop (not in the last two rows), which keeps tiny values from
// dragging the iteration. Without IEEE arithmetic the transform returns at
// the first negative d, with DMIN1 = -q(I0) and DMIN the running minimum;
// the caller sees DMIN < 0 and lowers the shift.
#include <cmath>

#include "lapack/dqds/dqds.h"
#include "lapack/svd/gen_prec.h"

namespace qvn {
namespace {

// One loop body per (arithmetic, flush, array) so that no row tests them.
template <class T, bool Ieee, bool Flush, int Pp>
void lasq5_body(int64_t i0, int64_t n0, T* z0, T tau, T dthresh, T& dmin, T& dmin1, T& dmin2,
                T& dn, T& dnm1, T& dnm2) {
  auto Z = [z0](int64_t k) -> T& { return z0[k - 1]; };
  using gen::min_of;
  int64_t j4 = 4 * i0 + Pp - 3;
  T emin = Z(j4 + 4);
  T d = Z(j4) - tau;
  dmin = d;
  dmin1 = -Z(j4);
  for (j4 = 4 * i0; j4 <= 4 * (n0 - 3); j4 += 4) {
    // qn(i) at j4-Pp-2, e(i) at j4+Pp-1, q(i+1) at j4+Pp+1, en(i) at j4-Pp.
    T& qn = Z(j4 - Pp - 2);
    T& en = Z(j4 - Pp);
    const T e = Z(j4 + Pp - 1);
    const T qnext = Z(j4 + Pp + 1);
    qn = d + e;
    if (Ieee) {
      const T temp = qnext / qn;
      d = d * temp - tau;
      if (Flush && d < dthresh) d = T(0);
      dmin = min_of(dmin, d);
      en = e * temp;
      emin = min_of(en, emin);
    } else {
      if (d < T(0)) return;
      en = qnext * (e / qn);
      d = qnext * (d / qn) - tau;
      if (Flush && d < dthresh) d = T(0);
      dmin = min_of(dmin, d);
      emin = min_of(emin, en);
    }
  }
  // The last two rows, unrolled so that DMIN2 and DMIN1 fall out.
  dnm2 = d;
  dmin2 = dmin;
  j4 = 4 * (n0 - 2) - Pp;
  int64_t j4p2 = j4 + 2 * Pp - 1;
  Z(j4 - 2) = dnm2 + Z(j4p2);
  if (!Ieee && dnm2 < T(0)) return;
  Z(j4) = Z(j4p2 + 2) * (Z(j4p2) / Z(j4 - 2));
  dnm1 = Z(j4p2 + 2) * (dnm2 / Z(j4 - 2)) - tau;
  dmin = min_of(dmin, dnm1);
  dmin1 = dmin;
  j4 += 4;
  j4p2 = j4 + 2 * Pp - 1;
  Z(j4 - 2) = dnm1 + Z(j4p2);
  if (!Ieee && dnm1 < T(0)) return;
  Z(j4) = Z(j4p2 + 2) * (Z(j4p2) / Z(j4 - 2));
  dn = Z(j4p2 + 2) * (dnm1 / Z(j4 - 2)) - tau;
  dmin = min_of(dmin, dn);
  Z(j4 + 2) = dn;
  Z(4 * n0 - Pp) = emin;
}

template <class T, bool Ieee, bool Flush>
void lasq5_pp(int64_t pp, int64_t i0, int64_t n0, T* z, T tau, T dthresh, T& dmin, T& dmin1,
              T& dmin2, T& dn, T& dnm1, T& dnm2) {
  if (pp == 0)
    lasq5_body<T, Ieee, Flush, 0>(i0, n0, z, tau, dthresh, dmin, dmin1, dmin2, dn, dnm1, dnm2);
  else
    lasq5_body<T, Ieee, Flush, 1>(i0, n0, z, tau, dthresh, dmin, dmin1, dmin2, dn, dnm1, dnm2);
}

template <class T>
void lasq5(const int64_t* i0p, const int64_t* n0p, T* z, const int64_t* ppp, T* tau,
           const T* sigma, T* dmin, T* dmin1, T* dmin2, T* dn, T* dnm1, T* dnm2,
           const int64_t* ieee, const T* eps) {
  const int64_t i0 = *i0p, n0 = *n0p, pp = *ppp;
  if (n0 - i0 - 1 <= 0) return;
  const T dthresh = *eps * (*sigma + *tau);
  if (*tau < dthresh * T(0.5)) *tau = T(0);
  const T t = *tau;
  if (t != T(0)) {
    if (*ieee)
      lasq5_pp<T, true, false>(pp, i0, n0, z, t, dthresh, *dmin, *dmin1, *dmin2, *dn, *dnm1,
                               *dnm2);
    else
      lasq5_pp<T, false, false>(pp, i0, n0, z, t, dthresh, *dmin, *dmin1, *dmin2, *dn, *dnm1,
                                *dnm2);
  } else {
    if (*ieee)
      lasq5_pp<T, true, true>(pp, i0, n0, z, t, dthresh, *dmin, *dmin1, *dmin2, *dn, *dnm1,
                              *dnm2);
    else
      lasq5_pp<T, false, true>(pp, i0, n0, z, t, dthresh, *dmin, *dmin1, *dmin2, *dn, *dnm1,
                               *dnm2);
  }
}

}  // namespace

void DLASQ5(const int64_t* i0, const int64_t* n0, double* z, const int64_t* pp, double* tau,
            const double* sigma, double* dmin, double* dmin1, double* dmin2, double* dn,
            double* dnm1, double* dnm2, const int64_t* ieee, const double* eps) {
  lasq5(i0, n0, z, pp, tau, sigma, dmin, dmin1, dmin2, dn, dnm1, dnm2, ieee, eps);
}
void SLASQ5(const int64_t* i0, const int64_t* n0, float* z, const int64_t* pp, float* tau,
            const float* sigma, float* dmin, float* dmin1, float* dmin2, float* dn,
            float* dnm1, float* dnm2, const int64_t* ieee, const float* eps) {
  lasq5(i0, n0, z, pp, tau, sigma, dmin, dmin1, dmin2, dn, dnm1, dnm2, ieee, eps);
}

}  // namespace qvn

// DLASQ4, SLASQ4: choose the shift TAU of the next dqds transform from the
// minima the previous one reported and from how many values the current
// step has just deflated (N0IN - N0).
//
// Arguments (by address): I0, N0 (the block), Z (the qd array), PP (the
// current array, 0 or 1), N0IN (N0 when the step began), DMIN, DMIN1,
// DMIN2, DN, DN1, DN2 (the last transform's minima and final d values);
// TAU (out: the shift), TTYPE (in: the previous rule; out: the rule taken,
// -1 ... -12), G (in/out: the damping of rule -6).
// INFO: none.
//
// Where the array does not have the expected shape (an e larger than the q
// beside it) the estimate is abandoned and TAU keeps the previous shift.
#include <cmath>

#include "lapack/dqds/dqds.h"
#include "lapack/svd/gen_prec.h"

namespace qvn {
namespace {

template <class T>
void lasq4(const int64_t* i0p, const int64_t* n0p, const T* z0, const int64_t* ppp,
           const int64_t* n0inp, const T* dminp, const T* dmin1p, const T* dmin2p, const T* dnp,
           const T* dn1p, const T* dn2p, T* tau, int64_t* ttype, T* g) {
  const T cnst1 = T(0.563), cnst2 = T(1.01), cnst3 = T(1.05);
  const T qurtr = T(0.25), third = T(0.333), half = T(0.5), hundrd = T(100);
  auto Z = [z0](int64_t k) { return z0[k - 1]; };
  using gen::max_of;
  using gen::min_of;
  const int64_t i0 = *i0p, n0 = *n0p, pp = *ppp, n0in = *n0inp;
  const T dmin = *dminp, dmin1 = *dmin1p, dmin2 = *dmin2p;
  const T dn = *dnp, dn1 = *dn1p, dn2 = *dn2p;

  if (dmin <= T(0)) {
    *tau = -dmin;
    *ttype = -1;
    return;
  }
  const int64_t nn = 4 * n0 + pp;
  T s = T(0);
  T a2, b1, b2, gam, gap1, gap2;
  if (n0in == n0) {
    // Nothing deflated in this step.
    if (dmin == dn || dmin == dn1) {
      b1 = std::sqrt(Z(nn - 3)) * std::sqrt(Z(nn - 5));
      b2 = std::sqrt(Z(nn - 7)) * std::sqrt(Z(nn - 9));
      a2 = Z(nn - 7) + Z(nn - 5);
      if (dmin == dn && dmin1 == dn1) {
        gap2 = dmin2 - a2 - dmin2 * qurtr;
        if (gap2 > T(0) && gap2 > b2)
          gap1 = a2 - dn - (b2 / gap2) * b2;
        else
          gap1 = a2 - dn - (b1 + b2);
        if (gap1 > T(0) && gap1 > b1) {
          s = max_of(dn - (b1 / gap1) * b1, half * dmin);
          *ttype = -2;
        } else {
          s = T(0);
          if (dn > b1) s = dn - b1;
          if (a2 > (b1 + b2)) s = min_of(s, a2 - (b1 + b2));
          s = max_of(s, third * dmin);
          *ttype = -3;
        }
      } else {
        *ttype = -4;
        s = qurtr * dmin;
        int64_t np;
        if (dmin == dn) {
          gam = dn;
          a2 = T(0);
          if (Z(nn - 5) > Z(nn - 7)) return;
          b2 = Z(nn - 5) / Z(nn - 7);
          np = nn - 9;
        } else {
          np = nn - 2 * pp;
          gam = dn1;
          if (Z(np - 4) > Z(np - 2)) return;
          a2 = Z(np - 4) / Z(np - 2);
          if (Z(nn - 9) > Z(nn - 11)) return;
          b2 = Z(nn - 9) / Z(nn - 11);
          np = nn - 13;
        }
        // What the rows above contribute to the norm, roughly.
        a2 = a2 + b2;
        for (int64_t i4 = np; i4 >= 4 * i0 - 1 + pp; i4 -= 4) {
          if (b2 == T(0)) break;
          b1 = b2;
          if (Z(i4) > Z(i4 - 2)) return;
          b2 = b2 * (Z(i4) / Z(i4 - 2));
          a2 = a2 + b2;
          if (hundrd * max_of(b2, b1) < a2 || cnst1 < a2) break;
        }
        a2 = cnst3 * a2;
        // Rayleigh quotient residual bound.
        if (a2 < cnst1) s = gam * (T(1) - std::sqrt(a2)) / (T(1) + a2);
      }
    } else if (dmin == dn2) {
      *ttype = -5;
      s = qurtr * dmin;
      const int64_t np = nn - 2 * pp;
      b1 = Z(np - 2);
      b2 = Z(np - 6);
      gam = dn2;
      if (Z(np - 8) > b2 || Z(np - 4) > b1) return;
      a2 = (Z(np - 8) / b2) * (T(1) + Z(np - 4) / b1);
      if (n0 - i0 > 2) {
        b2 = Z(nn - 13) / Z(nn - 15);
        a2 = a2 + b2;
        for (int64_t i4 = nn - 17; i4 >= 4 * i0 - 1 + pp; i4 -= 4) {
          if (b2 == T(0)) break;
          b1 = b2;
          if (Z(i4) > Z(i4 - 2)) return;
          b2 = b2 * (Z(i4) / Z(i4 - 2));
          a2 = a2 + b2;
          if (hundrd * max_of(b2, b1) < a2 || cnst1 < a2) break;
        }
        a2 = cnst3 * a2;
      }
      if (a2 < cnst1) s = gam * (T(1) - std::sqrt(a2)) / (T(1) + a2);
    } else {
      // No information to go on: damp from step to step.
      if (*ttype == -6)
        *g = *g + third * (T(1) - *g);
      else if (*ttype == -18)
        *g = qurtr * third;
      else
        *g = qurtr;
      s = *g * dmin;
      *ttype = -6;
    }
  } else if (n0in == n0 + 1) {
    // One value just deflated: DMIN1 and DN1 stand for DMIN and DN.
    if (dmin1 == dn1 && dmin2 == dn2) {
      *ttype = -7;
      s = third * dmin1;
      if (Z(nn - 5) > Z(nn - 7)) return;
      b1 = Z(nn - 5) / Z(nn - 7);
      b2 = b1;
      if (b2 != T(0)) {
        for (int64_t i4 = 4 * n0 - 9 + pp; i4 >= 4 * i0 - 1 + pp; i4 -= 4) {
          a2 = b1;
          if (Z(i4) > Z(i4 - 2)) return;
          b1 = b1 * (Z(i4) / Z(i4 - 2));
          b2 = b2 + b1;
          if (hundrd * max_of(b1, a2) < b2) break;
        }
      }
      b2 = std::sqrt(cnst3 * b2);
      a2 = dmin1 / (T(1) + b2 * b2);
      gap2 = half * dmin2 - a2;
      if (gap2 > T(0) && gap2 > b2 * a2) {
        s = max_of(s, a2 * (T(1) - cnst2 * a2 * (b2 / gap2) * b2));
      } else {
        s = max_of(s, a2 * (T(1) - cnst2 * b2));
        *ttype = -8;
      }
    } else {
      s = qurtr * dmin1;
      if (dmin1 == dn1) s = half * dmin1;
      *ttype = -9;
    }
  } else if (n0in == n0 + 2) {
    // Two values just deflated: DMIN2 and DN2 stand for DMIN and DN.
    if (dmin2 == dn2 && T(2) * Z(nn - 5) < Z(nn - 7)) {
      *ttype = -10;
      s = third * dmin2;
      if (Z(nn - 5) > Z(nn - 7)) return;
      b1 = Z(nn - 5) / Z(nn - 7);
      b2 = b1;
      if (b2 != T(0)) {
        for (int64_t i4 = 4 * n0 - 9 + pp; i4 >= 4 * i0 - 1 + pp; i4 -= 4) {
          if (Z(i4) > Z(i4 - 2)) return;
          b1 = b1 * (Z(i4) / Z(i4 - 2));
          b2 = b2 + b1;
          if (hundrd * b1 < b2) break;
        }
      }
      b2 = std::sqrt(cnst3 * b2);
      a2 = dmin2 / (T(1) + b2 * b2);
      gap2 = Z(nn - 7) + Z(nn - 9) - std::sqrt(Z(nn - 11)) * std::sqrt(Z(nn - 9)) - a2;
      if (gap2 > T(0) && gap2 > b2 * a2)
        s = max_of(s, a2 * (T(1) - cnst2 * a2 * (b2 / gap2) * b2));
      else
        s = max_of(s, a2 * (T(1) - cnst2 * b2));
    } else {
      s = qurtr * dmin2;
      *ttype = -11;
    }
  } else if (n0in > n0 + 2) {
    // More than two deflated: no information.
    s = T(0);
    *ttype = -12;
  }
  *tau = s;
}

}  // namespace

void DLASQ4(const int64_t* i0, const int64_t* n0, const double* z, const int64_t* pp,
            const int64_t* n0in, const double* dmin, const double* dmin1, const double* dmin2,
            const double* dn, const double* dn1, const double* dn2, double* tau,
            int64_t* ttype, double* g) {
  lasq4(i0, n0, z, pp, n0in, dmin, dmin1, dmin2, dn, dn1, dn2, tau, ttype, g);
}
void SLASQ4(const int64_t* i0, const int64_t* n0, const float* z, const int64_t* pp,
            const int64_t* n0in, const float* dmin, const float* dmin1, const float* dmin2,
            const float* dn, const float* dn1, const float* dn2, float* tau, int64_t* ttype,
            float* g) {
  lasq4(i0, n0, z, pp, n0in, dmin, dmin1, dmin2, dn, dn1, dn2, tau, ttype, g);
}

}  // namespace qvn

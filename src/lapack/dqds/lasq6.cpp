// DLASQ6, SLASQ6: one unshifted dqd transform of the block I0 ... N0 of the
// qd array, guarded against underflow and overflow with the safe minimum;
// the fallback of a dqds step when shifted transforms keep failing.
//
// Arguments (by address): I0, N0, Z, PP (0 or 1), DMIN, DMIN1, DMIN2 (out:
// the smallest d over the block, over all but the last, over all but the
// last two), DN, DNM1, DNM2 (out: the last three d).
// INFO: none. A block of two rows or fewer is left alone.
//
// A zero qn restarts the minima there (DMIN the next q, EMIN zero); where
// q(i+1)/qn(i) is safely representable the quotient is formed once and
// reused, otherwise the products are formed in the order that cannot
// overflow.
#include "lapack/dqds/dqds.h"
#include "lapack/svd/gen_prec.h"

namespace qvn {
namespace {

template <class T, int Pp>
void lasq6_body(int64_t i0, int64_t n0, T* z0, T& dmin, T& dmin1, T& dmin2, T& dn, T& dnm1,
                T& dnm2) {
  auto Z = [z0](int64_t k) -> T& { return z0[k - 1]; };
  using gen::min_of;
  const T safmin = gen::lamch<T>("Safe minimum");
  int64_t j4 = 4 * i0 + Pp - 3;
  T emin = Z(j4 + 4);
  T d = Z(j4);
  dmin = d;
  for (j4 = 4 * i0; j4 <= 4 * (n0 - 3); j4 += 4) {
    T& qn = Z(j4 - Pp - 2);
    T& en = Z(j4 - Pp);
    const T e = Z(j4 + Pp - 1);
    const T qnext = Z(j4 + Pp + 1);
    qn = d + e;
    if (qn == T(0)) {
      en = T(0);
      d = qnext;
      dmin = d;
      emin = T(0);
    } else if (safmin * qnext < qn && safmin * qn < qnext) {
      const T temp = qnext / qn;
      en = e * temp;
      d = d * temp;
    } else {
      en = qnext * (e / qn);
      d = qnext * (d / qn);
    }
    dmin = min_of(dmin, d);
    emin = min_of(emin, en);
  }
  // The last two rows, unrolled.
  dnm2 = d;
  dmin2 = dmin;
  j4 = 4 * (n0 - 2) - Pp;
  int64_t j4p2 = j4 + 2 * Pp - 1;
  Z(j4 - 2) = dnm2 + Z(j4p2);
  if (Z(j4 - 2) == T(0)) {
    Z(j4) = T(0);
    dnm1 = Z(j4p2 + 2);
    dmin = dnm1;
    emin = T(0);
  } else if (safmin * Z(j4p2 + 2) < Z(j4 - 2) && safmin * Z(j4 - 2) < Z(j4p2 + 2)) {
    const T temp = Z(j4p2 + 2) / Z(j4 - 2);
    Z(j4) = Z(j4p2) * temp;
    dnm1 = dnm2 * temp;
  } else {
    Z(j4) = Z(j4p2 + 2) * (Z(j4p2) / Z(j4 - 2));
    dnm1 = Z(j4p2 + 2) * (dnm2 / Z(j4 - 2));
  }
  dmin = min_of(dmin, dnm1);
  dmin1 = dmin;
  j4 += 4;
  j4p2 = j4 + 2 * Pp - 1;
  Z(j4 - 2) = dnm1 + Z(j4p2);
  if (Z(j4 - 2) == T(0)) {
    Z(j4) = T(0);
    dn = Z(j4p2 + 2);
    dmin = dn;
    emin = T(0);
  } else if (safmin * Z(j4p2 + 2) < Z(j4 - 2) && safmin * Z(j4 - 2) < Z(j4p2 + 2)) {
    const T temp = Z(j4p2 + 2) / Z(j4 - 2);
    Z(j4) = Z(j4p2) * temp;
    dn = dnm1 * temp;
  } else {
    Z(j4) = Z(j4p2 + 2) * (Z(j4p2) / Z(j4 - 2));
    dn = Z(j4p2 + 2) * (dnm1 / Z(j4 - 2));
  }
  dmin = min_of(dmin, dn);
  Z(j4 + 2) = dn;
  Z(4 * n0 - Pp) = emin;
}

template <class T>
void lasq6(const int64_t* i0, const int64_t* n0, T* z, const int64_t* pp, T* dmin, T* dmin1,
           T* dmin2, T* dn, T* dnm1, T* dnm2) {
  if (*n0 - *i0 - 1 <= 0) return;
  if (*pp == 0)
    lasq6_body<T, 0>(*i0, *n0, z, *dmin, *dmin1, *dmin2, *dn, *dnm1, *dnm2);
  else
    lasq6_body<T, 1>(*i0, *n0, z, *dmin, *dmin1, *dmin2, *dn, *dnm1, *dnm2);
}

}  // namespace

void DLASQ6(const int64_t* i0, const int64_t* n0, double* z, const int64_t* pp, double* dmin,
            double* dmin1, double* dmin2, double* dn, double* dnm1, double* dnm2) {
  lasq6(i0, n0, z, pp, dmin, dmin1, dmin2, dn, dnm1, dnm2);
}
void SLASQ6(const int64_t* i0, const int64_t* n0, float* z, const int64_t* pp, float* dmin,
            float* dmin1, float* dmin2, float* dn, float* dnm1, float* dnm2) {
  lasq6(i0, n0, z, pp, dmin, dmin1, dmin2, dn, dnm1, dnm2);
}

}  // namespace qvn

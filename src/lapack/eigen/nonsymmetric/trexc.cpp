// CTREXC: reorders the Schur factorisation of a single-complex matrix so that
// the diagonal entry of the upper triangular T at row IFST moves to row ILST,
// the entries between shifting by one place. Each swap of two neighbours is
// one plane rotation applied to T and, for COMPQ "V", to the Schur vectors Q.
//
// Arguments: COMPQ ("V" update Q, "N" leave it), N, T, LDT, Q, LDQ, IFST,
// ILST, INFO, the hidden length of COMPQ. The strictly lower triangle of T is
// neither read nor written.
//
// INFO: 0, or -i for a bad argument i (through XERBLA as "CTREXC"; T and Q
// untouched then).
#include <algorithm>
#include <cstdint>

#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/hqr_private.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/rotations/crot.h"
#include "runtime/core.h"

namespace qvn {

void CTREXC(const char* compq, const int64_t* n_, float* t, const int64_t* ldt_, float* q,
            const int64_t* ldq_, const int64_t* ifst_, const int64_t* ilst_, int64_t* info,
            int64_t) {
  const int64_t n = *n_, ldt = *ldt_, ldq = *ldq_;
  *info = 0;
  const bool wantq = LSAME(compq, "V") != 0;
  int64_t bad = 0;
  if (!LSAME(compq, "N") && !wantq)
    bad = 1;
  else if (n < 0)
    bad = 2;
  else if (ldt < std::max<int64_t>(1, n))
    bad = 4;
  else if (ldq < 1 || (wantq && ldq < std::max<int64_t>(1, n)))
    bad = 6;
  else if (n > 0 && (*ifst_ < 1 || *ifst_ > n))
    bad = 7;
  else if (n > 0 && (*ilst_ < 1 || *ilst_ > n))
    bad = 8;
  if (bad != 0) {
    *info = -bad;
    XERBLA("CTREXC", &bad, 6);
    return;
  }
  const int64_t ifst = *ifst_, ilst = *ilst_;
  if (n <= 1 || ifst == ilst) return;

  const int64_t kstep = ifst < ilst ? 1 : -1;
  const int64_t k1 = ifst < ilst ? ifst : ifst - 1;
  const int64_t k2 = ifst < ilst ? ilst - 1 : ilst;
  const int64_t one = 1;
  for (int64_t k = k1; kstep > 0 ? k <= k2 : k >= k2; k += kstep) {
    const hqr::cx t11 = hqr::ld(hqr::at(t, ldt, k, k)), t22 = hqr::ld(hqr::at(t, ldt, k + 1, k + 1));
    // The rotation that takes T(K+1, K+1) - T(K, K) out of the second
    // component of (T(K, K+1), T(K+1, K+1) - T(K, K)).
    const hqr::cx diff = t22 - t11;
    const float g[2] = {diff.r, diff.i};
    float cs, sn[2], r[2];
    CLARTG(hqr::at(t, ldt, k, k + 1), g, &cs, sn, r);
    const float snc[2] = {sn[0], -sn[1]};
    if (k + 2 <= n) {
      const int64_t cnt = n - k - 1;
      crot_dispatch(&cnt, hqr::at(t, ldt, k, k + 2), ldt_, hqr::at(t, ldt, k + 1, k + 2), ldt_,
                    &cs, sn);
    }
    const int64_t above = k - 1;
    crot_dispatch(&above, hqr::at(t, ldt, 1, k), &one, hqr::at(t, ldt, 1, k + 1), &one, &cs, snc);
    hqr::st(hqr::at(t, ldt, k, k), t22);
    hqr::st(hqr::at(t, ldt, k + 1, k + 1), t11);
    if (wantq) crot_dispatch(n_, hqr::at(q, ldq, 1, k), &one, hqr::at(q, ldq, 1, k + 1), &one, &cs, snc);
  }
}

}  // namespace qvn

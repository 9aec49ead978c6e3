// CLAQR4: the multishift QR driver that the early deflation calls on a large
// window (and CLAQR0 on a large trailing submatrix). It is CLAQR0's body
// (laqr0.cpp) under its own name in the tuning queries, deflating with
// CLAQR2 and taking trailing-submatrix eigenvalues from CLAHQR only, so it
// never re-enters CLAQR3 or itself.
//
// Arguments and INFO as CLAQR0.
#include <cstdint>

#include "lapack/eigen/nonsymmetric/hqr_private.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"

namespace qvn {

void CLAQR4(const int64_t* wantt, const int64_t* wantz, const int64_t* n, const int64_t* ilo,
            const int64_t* ihi, float* h, const int64_t* ldh, float* w, const int64_t* iloz,
            const int64_t* ihiz, float* z, const int64_t* ldz, float* work, const int64_t* lwork,
            int64_t* info) {
  hqr::laqr_driver<false>(wantt, wantz, n, ilo, ihi, h, ldh, w, iloz, ihiz, z, ldz, work, lwork,
                          info);
}

}  // namespace qvn

// CLAQR2: aggressive early deflation for CLAQR4. It is CLAQR3's body
// (laqr3.cpp) without the tuning query: the window's Schur form always comes
// from CLAHQR, and the workspace answer has no multishift term.
//
// Arguments as CLAQR3.
#include <cstdint>

#include "lapack/eigen/nonsymmetric/hqr_private.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"

namespace qvn {

void CLAQR2(const int64_t* wantt, const int64_t* wantz, const int64_t* n, const int64_t* ktop,
            const int64_t* kbot, const int64_t* nw, float* h, const int64_t* ldh,
            const int64_t* iloz, const int64_t* ihiz, float* z, const int64_t* ldz, int64_t* ns,
            int64_t* nd, float* sh, float* v, const int64_t* ldv, const int64_t* nh, float* t,
            const int64_t* ldt, const int64_t* nv, float* wv, const int64_t* ldwv, float* work,
            const int64_t* lwork) {
  hqr::laqr_aed<false>(wantt, wantz, n, ktop, kbot, nw, h, ldh, iloz, ihiz, z, ldz, ns, nd, sh,
                       v, ldv, nh, t, ldt, nv, wv, ldwv, work, lwork);
}

}  // namespace qvn

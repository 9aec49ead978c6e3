// CLANGE: the largest modulus ("M"), one ("O", "1"), infinity ("I") or
// Frobenius ("F", "E") norm of a single-complex general M by N matrix,
// through a per-target variant chosen on the first call.
//
// Arguments (by address): NORM (first byte, either case), M, N, A
// (column-major interleaved (re, im) pairs, column stride LDA complex
// elements), LDA, WORK (at least M floats, used by "I" only and left holding
// the row sums), then the NORM length (ignored).
// INFO: none. min(M, N) = 0 gives 0 without reading A or WORK; a negative
// size yields 0; an unknown letter gives 0. A NaN part gives a NaN.
//
// Moduli are formed in double (the squares of single values cannot
// overflow there) and rounded once to single. Sums either add the rounded
// modulus in single ("single step") or add the unrounded modulus to the
// widened sum and round once ("double step"); which step each variant uses
// where follows its target's vector code, so the last bits differ by target.
#include "lapack/lapack.h"
#include "lapack/norm_common.h"
#include "runtime/dispatch.h"

namespace qvn {

namespace {
clange_fn* const k_clange[dt_count] = {
    avx512::clange_avx512,
    avx512_tkr::clange_avx512_tkr,
    avx2::clange_avx2,
    avx::clange_avx,
    mc3::clange_mc3,
    mc::clange_mc,
    def::clange_def,
    nullptr,  // no reproducible variant
};
std::atomic<clange_fn*> g_clange_slot{nullptr};
}  // namespace

float CLANGE(const char* norm, const int64_t* m, const int64_t* n, const float* a,
             const int64_t* lda, float* work, int64_t) {
  return dispatch_get(&g_clange_slot, k_clange)(norm, m, n, a, lda, work, 1);
}

}  // namespace qvn

// CPOTRF small-matrix dispatcher: forwards every call to the kernel of this
// processor's CPU target, chosen on the first call.
//
// Arguments: UPLO, N, A, LDA, INFO and the length of UPLO, passed on
// unchanged. INFO: as the kernel leaves it (0, or the column of the first
// pivot that is not positive). There is no reproducible variant: the def and
// mc targets take their own kernels in every mode. An unsupported CPU-type
// code prints its message and ends the process (dispatch_target_choose).
#include <atomic>

#include "lapack/chol/cchol.h"
#include "runtime/dispatch.h"

namespace qvn {

namespace {
cpotrf_small_fn* const k_cpotrf_small[dt_count] = {
    avx512::cpotrf_small_avx512,
    avx512_tkr::cpotrf_small_avx512_tkr,
    avx2::cpotrf_small_avx2,
    avx::cpotrf_small_avx,
    mc3::cpotrf_small_mc3,
    mc::cpotrf_small_mc,
    def::cpotrf_small_def,
    nullptr,  // no reproducible variant
};
std::atomic<cpotrf_small_fn*> g_cpotrf_small_slot{nullptr};
}  // namespace

void cpotrf_small_dispatch(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                           int64_t* info, int64_t uplo_len) {
  dispatch_get(&g_cpotrf_small_slot, k_cpotrf_small)(uplo, n, a, lda, info, uplo_len);
}

}  // namespace qvn

// SPOTRF small-matrix dispatcher: forwards every call to the kernel of this
// processor's CPU target, chosen on the first call.
//
// Arguments: UPLO, N, A, LDA, INFO and the length of UPLO, passed on
// unchanged. INFO: as the kernel leaves it (0, or the column of the first
// pivot that is not positive). There is no reproducible variant: the def and
// mc targets take their own kernels in every mode. An unsupported CPU-type
// code prints its message and ends the process (dispatch_target_choose).
#include <atomic>

#include "lapack/chol/chol.h"
#include "runtime/dispatch.h"

namespace qvn {

namespace {
spotrf_small_fn* const k_spotrf_small[dt_count] = {
    avx512::spotrf_small_avx512,
    avx512_tkr::spotrf_small_avx512_tkr,
    avx2::spotrf_small_avx2,
    avx::spotrf_small_avx,
    mc3::spotrf_small_mc3,
    mc::spotrf_small_mc,
    def::spotrf_small_def,
    nullptr,  // no reproducible variant
};
std::atomic<spotrf_small_fn*> g_spotrf_small_slot{nullptr};
}  // namespace

void spotrf_small_dispatch(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                           int64_t* info, int64_t uplo_len) {
  dispatch_get(&g_spotrf_small_slot, k_spotrf_small)(uplo, n, a, lda, info, uplo_len);
}

}  // namespace qvn

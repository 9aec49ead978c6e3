// SPOTF2 unblocked-kernel dispatchers: one per triangle, each forwarding to
// the kernel of this processor's CPU target, chosen on the first call.
//
// Arguments: UPLO (not read: the dispatcher already fixes the triangle), N,
// A, LDA, INFO, length of UPLO. INFO is not cleared (the callers do); the
// first failing column j sets INFO = j with its pivot value on the diagonal.
// There is no reproducible variant. An unsupported CPU-type code prints its
// message and ends the process.
#include <atomic>

#include "lapack/chol/chol.h"
#include "runtime/dispatch.h"

namespace qvn {

namespace {
spotrf_small_fn* const k_spotf2_upper[dt_count] = {
    avx512::spotf2_upper_avx512, avx512_tkr::spotf2_upper_avx512_tkr, avx2::spotf2_upper_avx2,
    avx::spotf2_upper_avx,       mc3::spotf2_upper_mc3,               mc::spotf2_upper_mc,
    def::spotf2_upper_def,       nullptr,
};
spotrf_small_fn* const k_spotf2_lower[dt_count] = {
    avx512::spotf2_lower_avx512, avx512_tkr::spotf2_lower_avx512_tkr, avx2::spotf2_lower_avx2,
    avx::spotf2_lower_avx,       mc3::spotf2_lower_mc3,               mc::spotf2_lower_mc,
    def::spotf2_lower_def,       nullptr,
};
std::atomic<spotrf_small_fn*> g_spotf2_upper_slot{nullptr}, g_spotf2_lower_slot{nullptr};
}  // namespace

void spotf2_upper_dispatch(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                           int64_t* info, int64_t uplo_len) {
  dispatch_get(&g_spotf2_upper_slot, k_spotf2_upper)(uplo, n, a, lda, info, uplo_len);
}

void spotf2_lower_dispatch(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                           int64_t* info, int64_t uplo_len) {
  dispatch_get(&g_spotf2_lower_slot, k_spotf2_lower)(uplo, n, a, lda, info, uplo_len);
}

}  // namespace qvn

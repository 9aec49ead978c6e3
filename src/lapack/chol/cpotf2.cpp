// CPOTF2 unblocked-kernel dispatchers: one per triangle, each forwarding to
// the kernel of this processor's CPU target, chosen on the first call.
//
// Arguments: UPLO (not read: the dispatcher already fixes the triangle), N,
// A, LDA, INFO, length of UPLO. INFO is not cleared (the callers do); the
// first failing column j sets INFO = j with its pivot value on the diagonal.
// There is no reproducible variant. An unsupported CPU-type code prints its
// message and ends the process.
#include <atomic>

#include "lapack/chol/cchol.h"
#include "runtime/dispatch.h"

namespace qvn {

namespace {
cpotrf_small_fn* const k_cpotf2_upper[dt_count] = {
    avx512::cpotf2_upper_avx512, avx512_tkr::cpotf2_upper_avx512_tkr, avx2::cpotf2_upper_avx2,
    avx::cpotf2_upper_avx,       mc3::cpotf2_upper_mc3,               mc::cpotf2_upper_mc,
    def::cpotf2_upper_def,       nullptr,
};
cpotrf_small_fn* const k_cpotf2_lower[dt_count] = {
    avx512::cpotf2_lower_avx512, avx512_tkr::cpotf2_lower_avx512_tkr, avx2::cpotf2_lower_avx2,
    avx::cpotf2_lower_avx,       mc3::cpotf2_lower_mc3,               mc::cpotf2_lower_mc,
    def::cpotf2_lower_def,       nullptr,
};
std::atomic<cpotrf_small_fn*> g_cpotf2_upper_slot{nullptr}, g_cpotf2_lower_slot{nullptr};
}  // namespace

void cpotf2_upper_dispatch(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                           int64_t* info, int64_t uplo_len) {
  dispatch_get(&g_cpotf2_upper_slot, k_cpotf2_upper)(uplo, n, a, lda, info, uplo_len);
}

void cpotf2_lower_dispatch(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                           int64_t* info, int64_t uplo_len) {
  dispatch_get(&g_cpotf2_lower_slot, k_cpotf2_lower)(uplo, n, a, lda, info, uplo_len);
}

}  // namespace qvn

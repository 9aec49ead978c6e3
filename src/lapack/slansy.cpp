// SLANSY: the max-abs ("M"), one or infinity ("O", "1", "I"; equal for a
// symmetric matrix) or Frobenius ("F", "E") norm of a real symmetric N by N
// single-precision matrix stored in one triangle, through a per-target
// variant chosen on the first call.
//
// Arguments (by address): NORM, UPLO (first bytes; "U" either case selects the
// upper triangle, anything else the lower), N, A (column-major, stride LDA),
// LDA, WORK (at least N floats, used by the one-norm only), then the two
// string lengths (ignored).
// INFO: none. N = 0 gives 0; a negative N yields 0 without writing WORK; an
// unknown letter gives 0. Only the named triangle is read; a NaN in it makes
// "M" and the one-norm return a NaN as soon as the column (or row) sum that
// holds it is complete.
//
// The variants differ only in how the one-norm column sums are grouped, as
// their target's vector code groups them; the Frobenius path is shared.
#include "lapack/lapack.h"
#include "lapack/norm_common.h"
#include "runtime/dispatch.h"

namespace qvn {

namespace {
slansy_fn* const k_slansy[dt_count] = {
    avx512::slansy_avx512,
    avx512_tkr::slansy_avx512_tkr,
    avx2::slansy_avx2,
    avx::slansy_avx,
    mc3::slansy_mc3,
    mc::slansy_mc,
    def::slansy_def,
    nullptr,  // no reproducible variant
};
std::atomic<slansy_fn*> g_slansy_slot{nullptr};
}  // namespace

float SLANSY(const char* norm, const char* uplo, const int64_t* n, const float* a,
             const int64_t* lda, float* work, int64_t norm_len, int64_t uplo_len) {
  return dispatch_get(&g_slansy_slot, k_slansy)(norm, uplo, n, a, lda, work, norm_len,
                                                  uplo_len);
}

}  // namespace qvn

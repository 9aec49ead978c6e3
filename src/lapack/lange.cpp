// DLANGE, SLANGE: the max-abs ("M"), one ("O", "1"), infinity ("I") or
// Frobenius ("F", "E") norm of a real general M by N matrix, in double and in
// single precision, through a per-target variant chosen on the first call.
//
// Arguments (by address): NORM (first byte read, either case), M, N, A
// (column-major, column stride LDA elements), LDA, WORK (at least M
// elements, used by "I" only and left holding the row sums), then the NORM
// length (ignored).
// INFO: none. min(M, N) = 0 gives 0 without reading A or WORK; a negative
// size yields 0 as well; an unknown letter gives 0. A NaN entry gives a NaN
// for every norm.
//
// The variants differ only in how the one-norm column sums are grouped
// (lanes, blocks, reduction tree, tail) and whether the Frobenius update
// fuses its multiply and add: each reproduces the grouping of its target's
// vector code, so the bits of a result depend on the target and the data
// only.
#include "lapack/lapack.h"
#include "lapack/norm_common.h"
#include "runtime/dispatch.h"

namespace qvn {

namespace {
// No reproducible variant: in that mode the CPU-type code alone decides.
dlange_fn* const k_dlange[dt_count] = {
    avx512::dlange_avx512,
    avx512_tkr::dlange_avx512_tkr,
    avx2::dlange_avx2,
    avx::dlange_avx,
    mc3::dlange_mc3,
    mc::dlange_mc,
    def::dlange_def,
    nullptr,  // no reproducible variant
};
slange_fn* const k_slange[dt_count] = {
    avx512::slange_avx512,
    avx512_tkr::slange_avx512_tkr,
    avx2::slange_avx2,
    avx::slange_avx,
    mc3::slange_mc3,
    mc::slange_mc,
    def::slange_def,
    nullptr,  // no reproducible variant
};
std::atomic<dlange_fn*> g_dlange_slot{nullptr};
std::atomic<slange_fn*> g_slange_slot{nullptr};
}  // namespace

double DLANGE(const char* norm, const int64_t* m, const int64_t* n, const double* a,
              const int64_t* lda, double* work, int64_t) {
  return dispatch_get(&g_dlange_slot, k_dlange)(norm, m, n, a, lda, work, 1);
}

float SLANGE(const char* norm, const int64_t* m, const int64_t* n, const float* a,
             const int64_t* lda, float* work, int64_t) {
  return dispatch_get(&g_slange_slot, k_slange)(norm, m, n, a, lda, work, 1);
}

}  // namespace qvn

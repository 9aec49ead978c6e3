// SGETRS: solves op(A)*X = B with the LU factors of SGETRF (A = P*L*U),
// op(A) = A ("N") or A**T ("T" or "C"), overwriting B with X.
//
// Arguments (by address): TRANS (first character, either case), N, NRHS, A
// (the factors: U on and above the diagonal, L's multipliers below it), LDA,
// IPIV (1-based pivot rows), B (N by NRHS), LDB, INFO, then the length of
// TRANS (ignored).
// INFO: 0, or -i for an invalid argument i (TRANS 1, N 2, NRHS 3, LDA 5,
// LDB 8), reported through XERBLA as "SGETRS" with nothing computed.
// Systems with N and NRHS up to 8 go whole to the processor's small-matrix
// kernel, which makes the same checks; larger ones take the row interchanges
// (SLASWP) and two triangular solves. A zero on U's diagonal is not tested;
// the pivots are trusted: one outside 1 .. LDB is reported by the interchange
// routine as its argument 6 and stops the interchanges, INFO staying 0.
#include <algorithm>
#include <atomic>

#include "blas2/level2.h"
#include "entry/diag.h"
#include "lapack/chol/chol.h"
#include "lapack/lapack.h"
#include "lapack/lu/lu.h"
#include "runtime/core.h"
#include "runtime/dispatch.h"

namespace qvn {

namespace {

sgetrs_small_fn* const k_sgetrs_small[dt_count] = {
    avx512::sgetrs_small_avx512, avx512_tkr::sgetrs_small_avx512_tkr, avx2::sgetrs_small_avx2,
    avx::sgetrs_small_avx,       mc3::sgetrs_small_mc3,               mc::sgetrs_small_mc,
    def::sgetrs_small_def,       nullptr,
};
std::atomic<sgetrs_small_fn*> g_sgetrs_small_slot{nullptr};

}  // namespace

void sgetrs_small_dispatch(const char* trans, const int64_t* n, const int64_t* nrhs,
                           const float* a, const int64_t* lda, const int64_t* ipiv, float* b,
                           const int64_t* ldb, int64_t* info, int64_t trans_len) {
  dispatch_get(&g_sgetrs_small_slot, k_sgetrs_small)(trans, n, nrhs, a, lda, ipiv, b, ldb, info, trans_len);
}

void SGETRS(const char* trans, const int64_t* n, const int64_t* nrhs, const float* a,
            const int64_t* lda, const int64_t* ipiv, float* b, const int64_t* ldb, int64_t* info,
            int64_t) {
  if (*n <= 8 && *nrhs <= 8) {
    sgetrs_small_dispatch(trans, n, nrhs, a, lda, ipiv, b, ldb, info, 1);
    return;
  }
  *info = 0;
  const bool notran = LSAME(trans, "N") != 0;
  const bool t = LSAME(trans, "T") != 0, c = LSAME(trans, "C") != 0;
  if (solve_args_rejected("SGETRS", notran || t || c, n, nrhs, lda, ldb, 8, info)) return;
  if (*n == 0 || *nrhs == 0) return;
  const float one = 1.0f;
  const int64_t inc = 1, back = -1;
  auto tri = [&](const char* uplo, const char* tr, const char* diag) {
    if (*nrhs == 1)
      strsv_dispatch(uplo, tr, diag, n, a, lda, b, &inc, 5, 12, 8);
    else
      strsm_entry("Left", uplo, tr, diag, n, nrhs, &one, a, lda, b, ldb);
  };
  if (notran) {
    slaswp_entry(nrhs, b, ldb, &inc, n, ipiv, &inc);
    tri("Lower", "No transpose", "Unit");
    tri("Upper", "No transpose", "Non-unit");
  } else {
    tri("Upper", "Transpose", "Non-unit");
    tri("Lower", "Transpose", "Unit");
    slaswp_entry(nrhs, b, ldb, &inc, n, ipiv, &back);
  }
}

}  // namespace qvn

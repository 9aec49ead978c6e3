// CGETRS: solves op(A)*X = B with the LU factors of CGETRF (A = P*L*U),
// op(A) = A ("N"), A**T ("T") or A**H ("C"), overwriting B with X.
//
// Arguments (by address): TRANS (first character, either case), N, NRHS, A
// (the factors: U on and above the diagonal, L's multipliers below it), LDA,
// IPIV (1-based pivot rows), B (N by NRHS), LDB, INFO, then the length of
// TRANS (not read). Single-complex data as the address of the first float.
// INFO: 0, or -i for an invalid argument i (TRANS 1, N 2, NRHS 3, LDA 5,
// LDB 8), reported through XERBLA as "CGETRS" with nothing touched.
// Systems with N and NRHS up to 8 (negative values included) go whole to the
// processor's small-matrix kernel, which makes the same checks itself;
// larger ones take the row interchanges and two triangular solves, by the
// matrix-vector solve for one right-hand side. A zero on U's diagonal is not
// tested.
#include <algorithm>
#include <atomic>

#include "blas2/level2_complex.h"
#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/lu/lu.h"
#include "lapack/solve/csolve.h"
#include "runtime/core.h"
#include "runtime/dispatch.h"

namespace qvn {

namespace {

cgetrs_small_fn* const k_cgetrs_small[dt_count] = {
    avx512::cgetrs_small_avx512, avx512_tkr::cgetrs_small_avx512_tkr, avx2::cgetrs_small_avx2,
    avx::cgetrs_small_avx,       mc3::cgetrs_small_mc3,               mc::cgetrs_small_mc,
    def::cgetrs_small_def,       nullptr,
};
std::atomic<cgetrs_small_fn*> g_cgetrs_small_slot{nullptr};

}  // namespace

// No reproducible variant: codes 0 and 2 always take def and mc.
void cgetrs_small_dispatch(const char* trans, const int64_t* n, const int64_t* nrhs,
                           const float* a, const int64_t* lda, const int64_t* ipiv, float* b,
                           const int64_t* ldb, int64_t* info, int64_t trans_len) {
  dispatch_get(&g_cgetrs_small_slot, k_cgetrs_small)(trans, n, nrhs, a, lda, ipiv, b, ldb, info, trans_len);
}

void CGETRS(const char* trans, const int64_t* n, const int64_t* nrhs, const float* a,
            const int64_t* lda, const int64_t* ipiv, float* b, const int64_t* ldb, int64_t* info,
            int64_t) {
  if (*n <= 8 && *nrhs <= 8) {
    cgetrs_small_dispatch(trans, n, nrhs, a, lda, ipiv, b, ldb, info, 1);
    return;
  }
  *info = 0;
  const bool notran = LSAME(trans, "N") != 0;
  const bool option_ok = notran || LSAME(trans, "T") || LSAME(trans, "C");
  if (solve_args_rejected("CGETRS", option_ok, n, nrhs, lda, ldb, 8, info)) return;
  if (*n == 0 || *nrhs == 0) return;
  const float one[2] = {1.0f, 0.0f};
  const int64_t inc = 1, k1 = 1, fwd = 1, bwd = -1;
  // The caller's TRANS letter goes on unchanged (case included) for the
  // transposed solves, with its length 1.
  auto tri = [&](const char* uplo, int64_t uplo_len, const char* tr, int64_t tr_len,
                 const char* diag, int64_t diag_len) {
    if (*nrhs == 1)
      ctrsv_dispatch(uplo, tr, diag, n, a, lda, b, &inc, uplo_len, tr_len, diag_len);
    else
      ctrsm_entry("Left", uplo, tr, diag, n, nrhs, one, a, lda, b, ldb);
  };
  if (notran) {
    claswp_entry(nrhs, b, ldb, &k1, n, ipiv, &fwd);
    tri("Lower", 5, "No transpose", 12, "Unit", 4);
    tri("Upper", 5, "No transpose", 12, "Non-unit", 8);
  } else {
    tri("Upper", 5, trans, 1, "Non-unit", 8);
    tri("Lower", 5, trans, 1, "Unit", 4);
    claswp_entry(nrhs, b, ldb, &k1, n, ipiv, &bwd);
  }
}

}  // namespace qvn

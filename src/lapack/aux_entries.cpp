// Internal entries of the symmetric and Hermitian level-3 products and of
// the blocked application of stored plane-rotation sweeps.
//
// Arguments: the callee's own list, every argument by address, 64-bit
// integers, the hidden option lengths last (passed on unchanged; the
// rotation entries pass 1 for each of theirs).
// INFO: none for the products; the rotation entries hand INFO to the
// callee, which sets nothing.
//
// The products return without calling the dispatcher when the BLAS rules
// leave C unchanged. The scalar tests are exact floating-point equalities,
// so a NaN alpha or beta never compares equal and always reaches the
// dispatcher (which then spreads it into C as the caller asked).
#include "blas3/symmetric/symmetric.h"
#include "lapack/lapack.h"
#include "lapack/rotations/multi_sweep.h"

namespace qvn {

void ssymm_entry(const char* side, const char* uplo, const int64_t* m, const int64_t* n,
                 const float* alpha, const float* a, const int64_t* lda, const float* b,
                 const int64_t* ldb, const float* beta, float* c, const int64_t* ldc,
                 int64_t side_len, int64_t uplo_len) {
  if (*m <= 0 || *n <= 0) return;
  if (*alpha == 0.0f && *beta == 1.0f) return;
  ssymm_dispatch(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc, side_len, uplo_len);
}

namespace {
// C stays as it is when it is empty, or when beta is one and the product
// adds nothing (alpha zero or no inner dimension).
bool rank_k_leaves_c(const int64_t* n, const int64_t* k, const float* alpha, const float* beta) {
  return *n <= 0 || (*beta == 1.0f && (*alpha == 0.0f || *k <= 0));
}
}  // namespace

void ssyrk_entry(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
                 const float* alpha, const float* a, const int64_t* lda, const float* beta,
                 float* c, const int64_t* ldc, int64_t uplo_len, int64_t trans_len) {
  if (rank_k_leaves_c(n, k, alpha, beta)) return;
  ssyrk_dispatch(uplo, trans, n, k, alpha, a, lda, beta, c, ldc, uplo_len, trans_len);
}

void cherk_entry(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
                 const float* alpha, const float* a, const int64_t* lda, const float* beta,
                 float* c, const int64_t* ldc, int64_t uplo_len, int64_t trans_len) {
  if (rank_k_leaves_c(n, k, alpha, beta)) return;
  cherk_dispatch(uplo, trans, n, k, alpha, a, lda, beta, c, ldc, uplo_len, trans_len);
}

void dlasr_multi_entry(const char* side, const char* pivot, const char* direct, const int64_t* m,
                       const int64_t* n, const int64_t* k, const double* rot,
                       const int64_t* ldrot, double* a, const int64_t* lda, double* work,
                       const int64_t* lwork, int64_t* info) {
  dlasr_multi_blocked(side, pivot, direct, m, n, k, rot, ldrot, a, lda, work, lwork, info, 1, 1,
                      1);
}

void slasr_multi_entry(const char* side, const char* pivot, const char* direct, const int64_t* m,
                       const int64_t* n, const int64_t* k, const float* rot, const int64_t* ldrot,
                       float* a, const int64_t* lda, float* work, const int64_t* lwork,
                       int64_t* info) {
  slasr_multi_blocked(side, pivot, direct, m, n, k, rot, ldrot, a, lda, work, lwork, info, 1, 1,
                      1);
}

}  // namespace qvn

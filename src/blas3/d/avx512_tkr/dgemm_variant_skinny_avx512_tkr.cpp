// Skinny DGEMM roads of the avx512_tkr target: NN with two columns and TN with
// column groups of two or three (blas3/framework/l3x_skinny.h).
#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3x_skinny.h"

QVN_TARGET_NS_BEGIN
void dgemm_skinny_nn_kernel_avx512_tkr(const int64_t* m, const int64_t* n, const int64_t* k,
                               const double* alpha, const double* a, const int64_t* lda,
                               const double* b, const int64_t* ldb, const double* beta, double* c,
                               const int64_t* ldc) {
  l3x::skinny_nn_kernel<false>(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
void dgemm_skinny_nn_kernel_beta0_avx512_tkr(const int64_t* m, const int64_t* n, const int64_t* k,
                                     const double* alpha, const double* a, const int64_t* lda,
                                     const double* b, const int64_t* ldb, const double* beta,
                                     double* c, const int64_t* ldc) {
  l3x::skinny_nn_kernel<true>(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
void dgemm_skinny_tn_kernel_avx512_tkr(const int64_t* m, const int64_t* w, const int64_t* k,
                               const double* alpha, const double* a, const int64_t* lda,
                               const double* b, const int64_t* ldb, const double* beta, double* c,
                               const int64_t* ldc) {
  l3x::skinny_tn_kernel<false>(m, w, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
void dgemm_skinny_tn_kernel_beta0_avx512_tkr(const int64_t* m, const int64_t* w, const int64_t* k,
                                     const double* alpha, const double* a, const int64_t* lda,
                                     const double* b, const int64_t* ldb, const double* beta,
                                     double* c, const int64_t* ldc) {
  l3x::skinny_tn_kernel<true>(m, w, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
void dgemm_skinny_nn_avx512_tkr(const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha,
                        const double* a, const int64_t* lda, const double* b, const int64_t* ldb,
                        const double* beta, double* c, const int64_t* ldc) {
  l3x::skinny_nn_entry(dgemm_skinny_nn_kernel_avx512_tkr, dgemm_skinny_nn_kernel_beta0_avx512_tkr, m, n, k,
                       alpha, a, lda, b, ldb, beta, c, ldc);
}
void dgemm_skinny_tn_avx512_tkr(const int64_t* m, const int64_t* n, const int64_t* k, const double* alpha,
                        const double* a, const int64_t* lda, const double* b, const int64_t* ldb,
                        const double* beta, double* c, const int64_t* ldc) {
  l3x::skinny_tn_entry(dgemm_skinny_tn_kernel_avx512_tkr, dgemm_skinny_tn_kernel_beta0_avx512_tkr, m, n, k,
                       alpha, a, lda, b, ldb, beta, c, ldc);
}
QVN_TARGET_NS_END

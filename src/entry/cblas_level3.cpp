// The CBLAS level-3 entries built so far: the real scalars arrive by value
// and go on by the address of the entry's own copy.
#include "blas3/c/cgemm.h"
#include "blas3/framework/gemm_front.h"
#include "blas3/s/sgemm.h"
#include "blas3/z/zgemm.h"
#include "entry/entry.h"
#include "qvn_custom_lumora.h"

extern "C" {

QVN_API void cblas_sgemm(const CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE transa,
                         const CBLAS_TRANSPOSE transb, const int m, const int n, const int k,
                         const float alpha, const float* a, const int lda, const float* b,
                         const int ldb, const float beta, float* c, const int ldc) {
  qvn::cblas_sgemm_to(qvn::sgemm_front, layout, transa, transb, m, n, k, &alpha, a, lda, b, ldb,
                      &beta, c, ldc);
}

QVN_API void cblas_dgemm(const CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE transa,
                         const CBLAS_TRANSPOSE transb, const int m, const int n, const int k,
                         const double alpha, const double* a, const int lda, const double* b,
                         const int ldb, const double beta, double* c, const int ldc) {
  qvn::cblas_dgemm_to(qvn::dgemm_front, layout, transa, transb, m, n, k, &alpha, a, lda, b, ldb,
                      &beta, c, ldc);
}

// The complex scalars arrive by address already and go on unchanged.
QVN_API void cblas_cgemm(const CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE transa,
                         const CBLAS_TRANSPOSE transb, const int m, const int n, const int k,
                         const void* alpha, const void* a, const int lda, const void* b,
                         const int ldb, const void* beta, void* c, const int ldc) {
  qvn::cblas_cgemm_to(qvn::cgemm_front, layout, transa, transb, m, n, k, alpha, a, lda, b, ldb, beta,
                      c, ldc);
}

QVN_API void cblas_zgemm(const CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE transa,
                         const CBLAS_TRANSPOSE transb, const int m, const int n, const int k,
                         const void* alpha, const void* a, const int lda, const void* b,
                         const int ldb, const void* beta, void* c, const int ldc) {
  qvn::cblas_zgemm_to(qvn::zgemm_front, layout, transa, transb, m, n, k, alpha, a, lda, b, ldb,
                      beta, c, ldc);
}

}  // extern "C"

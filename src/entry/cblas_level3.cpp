// The CBLAS level-3 entries built so far: the real scalars arrive by value
// and go on by the address of the entry's own copy.
//
// A C caller may pass any int as a layout or transposition code. Read as the
// C++ enum type, a value outside its range is undefined behaviour (the
// compiler may assume it away and with it the check that rejects it), so the
// codes are taken by their bytes, as plain integers.
#include <cstring>

#include "blas3/c/cgemm.h"
#include "blas3/framework/gemm_front.h"
#include "blas3/s/sgemm.h"
#include "blas3/z/zgemm.h"
#include "entry/entry.h"
#include "qvn_custom_lumora.h"

namespace {

template <class E>
int32_t code_of(const E& e) {
  static_assert(sizeof(E) == sizeof(int32_t), "CBLAS codes are passed as 32-bit integers");
  int32_t v;
  std::memcpy(&v, &e, sizeof v);
  return v;
}

}  // namespace

extern "C" {

QVN_API void cblas_sgemm(const CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE transa,
                         const CBLAS_TRANSPOSE transb, const int m, const int n, const int k,
                         const float alpha, const float* a, const int lda, const float* b,
                         const int ldb, const float beta, float* c, const int ldc) {
  qvn::cblas_sgemm_to(qvn::sgemm_front, code_of(layout), code_of(transa), code_of(transb), m, n, k, &alpha, a, lda, b, ldb,
                      &beta, c, ldc);
}

QVN_API void cblas_dgemm(const CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE transa,
                         const CBLAS_TRANSPOSE transb, const int m, const int n, const int k,
                         const double alpha, const double* a, const int lda, const double* b,
                         const int ldb, const double beta, double* c, const int ldc) {
  qvn::cblas_dgemm_to(qvn::dgemm_front, code_of(layout), code_of(transa), code_of(transb), m, n, k, &alpha, a, lda, b, ldb,
                      &beta, c, ldc);
}

// The complex scalars arrive by address already and go on unchanged.
QVN_API void cblas_cgemm(const CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE transa,
                         const CBLAS_TRANSPOSE transb, const int m, const int n, const int k,
                         const void* alpha, const void* a, const int lda, const void* b,
                         const int ldb, const void* beta, void* c, const int ldc) {
  qvn::cblas_cgemm_to(qvn::cgemm_front, code_of(layout), code_of(transa), code_of(transb), m, n, k, alpha, a, lda, b, ldb, beta,
                      c, ldc);
}

QVN_API void cblas_zgemm(const CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE transa,
                         const CBLAS_TRANSPOSE transb, const int m, const int n, const int k,
                         const void* alpha, const void* a, const int lda, const void* b,
                         const int ldb, const void* beta, void* c, const int ldc) {
  qvn::cblas_zgemm_to(qvn::zgemm_front, code_of(layout), code_of(transa), code_of(transb), m, n, k, alpha, a, lda, b, ldb,
                      beta, c, ldc);
}

}  // extern "C"

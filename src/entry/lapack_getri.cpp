// The exported inversions from LU factors CGETRI, DGETRI and SGETRI: the
// 32-bit wrapper body with the precision's 64-bit driver.
#include "entry/entry.h"
#include "lapack/inverse/inverse.h"
#include "qvn_custom_lumora.h"

namespace {

template <class T, void (*F)(const int64_t*, T*, const int64_t*, const int64_t*, T*, const int64_t*,
                             int64_t*)>
void getri_untyped(const int64_t* n, void* a, const int64_t* lda, const int64_t* ipiv, void* work,
                   const int64_t* lwork, int64_t* info) {
  F(n, static_cast<T*>(a), lda, ipiv, static_cast<T*>(work), lwork, info);
}

}  // namespace

extern "C" {

QVN_API void sgetri_(const int* n, float* a, const int* lda, const int* ipiv, float* work,
                     const int* lwork, int* info) {
  qvn::getri_lp64_wrapper_to(getri_untyped<float, qvn::SGETRI>, "SGETRI", n, a, lda, ipiv, work,
                             lwork, info);
}

QVN_API void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work,
                     const int* lwork, int* info) {
  qvn::getri_lp64_wrapper_to(getri_untyped<double, qvn::DGETRI>, "DGETRI", n, a, lda, ipiv, work,
                             lwork, info);
}

QVN_API void cgetri_(const int* n, void* a, const int* lda, const int* ipiv, void* work,
                     const int* lwork, int* info) {
  qvn::getri_lp64_wrapper_to(getri_untyped<float, qvn::CGETRI>, "CGETRI", n, a, lda, ipiv, work,
                             lwork, info);
}

}  // extern "C"

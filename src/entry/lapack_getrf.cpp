// The exported LU factorisations CGETRF, DGETRF and SGETRF: the 32-bit
// wrapper body with the precision's front and offload-aware entries.
#include "entry/entry.h"
#include "lapack/lu/lu.h"
#include "qvn_custom_lumora.h"

namespace {

template <class T,
          void (*F)(const int64_t*, const int64_t*, T*, const int64_t*, int64_t*, int64_t*)>
void getrf_untyped(const int64_t* m, const int64_t* n, void* a, const int64_t* lda, int64_t* ipiv,
                   int64_t* info) {
  F(m, n, static_cast<T*>(a), lda, ipiv, info);
}

}  // namespace

extern "C" {

QVN_API void sgetrf_(const int* m, const int* n, float* a, const int* lda, int* ipiv,
                     int* info) {
  qvn::getrf_lp64_wrapper_to(getrf_untyped<float, qvn::sgetrf_front>,
                             getrf_untyped<float, qvn::sgetrf_offload>, qvn::progress_callback_set,
                             "SGETRF", m, n, a, lda, ipiv, info);
}

QVN_API void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv,
                     int* info) {
  qvn::getrf_lp64_wrapper_to(getrf_untyped<double, qvn::dgetrf_front>,
                             getrf_untyped<double, qvn::dgetrf_offload>, qvn::progress_callback_set,
                             "DGETRF", m, n, a, lda, ipiv, info);
}

QVN_API void cgetrf_(const int* m, const int* n, void* a, const int* lda, int* ipiv, int* info) {
  qvn::getrf_lp64_wrapper_to(getrf_untyped<float, qvn::cgetrf_front>,
                             getrf_untyped<float, qvn::cgetrf_offload>, qvn::progress_callback_set,
                             "CGETRF", m, n, a, lda, ipiv, info);
}

}  // extern "C"

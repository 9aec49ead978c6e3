// The exported singular value decompositions SGESVD and DGESVD: the 32-bit
// wrapper body with the precision's 64-bit driver.
#include "entry/entry.h"
#include "lapack/svd/svd.h"
#include "qvn_custom_lumora.h"

namespace {

template <class T, void (*F)(const char*, const char*, const int64_t*, const int64_t*, T*,
                             const int64_t*, T*, T*, const int64_t*, T*, const int64_t*, T*,
                             const int64_t*, int64_t*, int64_t, int64_t)>
void gesvd_untyped(const char* jobu, const char* jobvt, const int64_t* m, const int64_t* n, void* a,
                   const int64_t* lda, void* s, void* u, const int64_t* ldu, void* vt,
                   const int64_t* ldvt, void* work, const int64_t* lwork, int64_t* info,
                   int64_t jobu_len, int64_t jobvt_len) {
  F(jobu, jobvt, m, n, static_cast<T*>(a), lda, static_cast<T*>(s), static_cast<T*>(u), ldu,
    static_cast<T*>(vt), ldvt, static_cast<T*>(work), lwork, info, jobu_len, jobvt_len);
}

}  // namespace

extern "C" {

QVN_API void sgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, float* a,
                     const int* lda, float* s, float* u, const int* ldu, float* vt,
                     const int* ldvt, float* work, const int* lwork, int* info) {
  qvn::gesvd_lp64_wrapper_to(gesvd_untyped<float, qvn::SGESVD>, "SGESVD", jobu, jobvt, m, n, a, lda,
                             s, u, ldu, vt, ldvt, work, lwork, info);
}

QVN_API void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
                     const int* lda, double* s, double* u, const int* ldu, double* vt,
                     const int* ldvt, double* work, const int* lwork, int* info) {
  qvn::gesvd_lp64_wrapper_to(gesvd_untyped<double, qvn::DGESVD>, "DGESVD", jobu, jobvt, m, n, a,
                             lda, s, u, ldu, vt, ldvt, work, lwork, info);
}

}  // extern "C"

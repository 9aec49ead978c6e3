// The exported linear-system drivers SGESV, CGESV, SPOSV and CPOSV: the 32-bit
// wrapper bodies with the 64-bit drivers.
#include "entry/entry.h"
#include "lapack/solve/csolve.h"
#include "lapack/solve/solve.h"
#include "qvn_custom_lumora.h"

namespace {

void sgesv_untyped(const int64_t* n, const int64_t* nrhs, void* a, const int64_t* lda,
                   int64_t* ipiv, void* b, const int64_t* ldb, int64_t* info) {
  qvn::SGESV(n, nrhs, static_cast<float*>(a), lda, ipiv, static_cast<float*>(b), ldb, info);
}

// Single-complex data travel as the address of their first float.
void cgesv_untyped(const int64_t* n, const int64_t* nrhs, void* a, const int64_t* lda,
                   int64_t* ipiv, void* b, const int64_t* ldb, int64_t* info) {
  qvn::CGESV(n, nrhs, static_cast<float*>(a), lda, ipiv, static_cast<float*>(b), ldb, info);
}

void sposv_untyped(const char* uplo, const int64_t* n, const int64_t* nrhs, void* a,
                   const int64_t* lda, void* b, const int64_t* ldb, int64_t* info,
                   int64_t uplo_len) {
  qvn::SPOSV(uplo, n, nrhs, static_cast<float*>(a), lda, static_cast<float*>(b), ldb, info,
             uplo_len);
}

void cposv_untyped(const char* uplo, const int64_t* n, const int64_t* nrhs, void* a,
                   const int64_t* lda, void* b, const int64_t* ldb, int64_t* info,
                   int64_t uplo_len) {
  qvn::CPOSV(uplo, n, nrhs, static_cast<float*>(a), lda, static_cast<float*>(b), ldb, info,
             uplo_len);
}

}  // namespace

extern "C" {

QVN_API void sgesv_(const int* n, const int* nrhs, float* a, const int* lda, int* ipiv, float* b,
                    const int* ldb, int* info) {
  qvn::gesv_lp64_wrapper_to(sgesv_untyped, "SGESV", n, nrhs, a, lda, ipiv, b, ldb, info);
}

QVN_API void cgesv_(const int* n, const int* nrhs, void* a, const int* lda, int* ipiv, void* b,
                    const int* ldb, int* info) {
  qvn::gesv_lp64_wrapper_to(cgesv_untyped, "CGESV", n, nrhs, a, lda, ipiv, b, ldb, info);
}

QVN_API void sposv_(const char* uplo, const int* n, const int* nrhs, float* a, const int* lda,
                    float* b, const int* ldb, int* info) {
  qvn::posv_lp64_wrapper_to(sposv_untyped, "SPOSV", uplo, n, nrhs, a, lda, b, ldb, info);
}

QVN_API void cposv_(const char* uplo, const int* n, const int* nrhs, void* a, const int* lda,
                    void* b, const int* ldb, int* info) {
  qvn::posv_lp64_wrapper_to(cposv_untyped, "CPOSV", uplo, n, nrhs, a, lda, b, ldb, info);
}

}  // extern "C"

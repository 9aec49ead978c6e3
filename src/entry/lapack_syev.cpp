// The exported symmetric eigensolver SSYEV: the 32-bit wrapper body with the
// 64-bit driver.
#include "entry/entry.h"
#include "lapack/eigen/symmetric/eigsym.h"
#include "qvn_custom_lumora.h"

namespace {

void syev_untyped(const char* jobz, const char* uplo, const int64_t* n, void* a, const int64_t* lda,
                  void* w, void* work, const int64_t* lwork, int64_t* info, int64_t jobz_len,
                  int64_t uplo_len) {
  qvn::SSYEV(jobz, uplo, n, static_cast<float*>(a), lda, static_cast<float*>(w),
             static_cast<float*>(work), lwork, info, jobz_len, uplo_len);
}

}  // namespace

extern "C" {

QVN_API void ssyev_(const char* jobz, const char* uplo, const int* n, float* a, const int* lda,
                    float* w, float* work, const int* lwork, int* info) {
  qvn::ssyev_lp64_wrapper_to(syev_untyped, jobz, uplo, n, a, lda, w, work, lwork, info);
}

}  // extern "C"

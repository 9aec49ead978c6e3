// The exported nonsymmetric complex eigensolver CGEEV: the 32-bit wrapper
// body with the 64-bit driver.
#include "entry/entry.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "qvn_custom_lumora.h"

namespace {

void geev_untyped(const char* jobvl, const char* jobvr, const int64_t* n, void* a,
                  const int64_t* lda, void* w, void* vl, const int64_t* ldvl, void* vr,
                  const int64_t* ldvr, void* work, const int64_t* lwork, void* rwork, int64_t* info,
                  int64_t jobvl_len, int64_t jobvr_len) {
  qvn::CGEEV(jobvl, jobvr, n, static_cast<float*>(a), lda, static_cast<float*>(w),
             static_cast<float*>(vl), ldvl, static_cast<float*>(vr), ldvr,
             static_cast<float*>(work), lwork, static_cast<float*>(rwork), info, jobvl_len,
             jobvr_len);
}

}  // namespace

extern "C" {

QVN_API void cgeev_(const char* jobvl, const char* jobvr, const int* n, void* a, const int* lda,
                    void* w, void* vl, const int* ldvl, void* vr, const int* ldvr, void* work,
                    const int* lwork, float* rwork, int* info) {
  qvn::cgeev_lp64_wrapper_to(geev_untyped, jobvl, jobvr, n, a, lda, w, vl, ldvl, vr, ldvr, work,
                             lwork, rwork, info);
}

}  // extern "C"

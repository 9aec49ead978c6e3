// The storing packed SGEMM micro-kernel of the avx512_tkr first kernel set
// (B in four-step depth groups; see sgemm_kernel_4fmaps_avx512_tkr.cpp).
#include "blas3/framework/kset/sgemm_ukr_k4.h"
#include "blas3/s/avx512_tkr/sl3_ks_policy_avx512_tkr.h"
#include "blas3/s/avx512_tkr/sl3_members_avx512_tkr.h"

QVN_TARGET_NS_BEGIN
void sgemm_kernel_beta0_4fmaps_avx512_tkr(const int64_t* m, const int64_t* n, const int64_t* k,
                                          const float*, const float* a, const float* b, float* c,
                                          int64_t ldc) {
  dukr4::kernel<sukr_avx512_tkr, true>(m, n, k, a, b, c, ldc);
}
QVN_TARGET_NS_END

// Packed SGEMM micro-kernels and B packs of the avx512_tkr first kernel set
// (B in four-step depth groups): 16 x 28 register block, every element one
// chain of fused multiply-adds in depth order (each four-step multiply-add
// is four of them), so its values equal the second set's.
#include "blas3/framework/kset/sgemm_ukr_k4.h"
#include "blas3/s/avx512_tkr/sl3_ks_policy_avx512_tkr.h"
#include "blas3/s/avx512_tkr/sl3_members_avx512_tkr.h"

QVN_TARGET_NS_BEGIN
// The adding member here, the storing one in its own file (each is some
// thirty tiles of fully unrolled code).
void sgemm_kernel_4fmaps_avx512_tkr(const int64_t* m, const int64_t* n, const int64_t* k,
                                    const float*, const float* a, const float* b, float* c,
                                    int64_t ldc) {
  dukr4::kernel<sukr_avx512_tkr, false>(m, n, k, a, b, c, ldc);
}
void sl3_pack_b_n_4fmaps_avx512_tkr(const int64_t* k, const int64_t* n, const float* src,
                                    const int64_t* ld, const float* s, float* dst) {
  dukr4::pack_b<28, false>(k, n, src, ld, s, dst);
}
void sl3_pack_b_t_4fmaps_avx512_tkr(const int64_t* k, const int64_t* n, const float* src,
                                    const int64_t* ld, const float* s, float* dst) {
  dukr4::pack_b<28, true>(k, n, src, ld, s, dst);
}
QVN_TARGET_NS_END

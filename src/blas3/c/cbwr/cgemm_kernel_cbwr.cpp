// The classic CGEMM driver's inner kernels and C scaling, cbwr names (the
// same code serves the def target and the reproducible mode).
#include "blas3/c/cgemm.h"
#include "blas3/c/cgemm_classic_body.h"

QVN_TARGET_NS_BEGIN

void cgemm_kernel_beta_cbwr(QVN_CGEMM_KERNEL_ARGS) {
  cclassic::kernel<cclassic::form_beta>(m, n, kr, pa, pb, kc_full, c, ldc, bexp, beta8);
}
void cgemm_kernel_beta0_cbwr(QVN_CGEMM_KERNEL_ARGS) {
  cclassic::kernel<cclassic::form_beta0>(m, n, kr, pa, pb, kc_full, c, ldc, bexp, beta8);
}
void cgemm_kernel_beta1_cbwr(QVN_CGEMM_KERNEL_ARGS) {
  cclassic::kernel<cclassic::form_beta1>(m, n, kr, pa, pb, kc_full, c, ldc, bexp, beta8);
}
void cgemm_kernel_cbwr(QVN_CGEMM_KERNEL_ARGS) {
  cclassic::kernel<cclassic::form_plain>(m, n, kr, pa, pb, kc_full, c, ldc, bexp, beta8);
}

void cgemm_beta_cbwr(QVN_GEMM_BETA_PARAMS(float)) { cclassic::beta_scale(m, n, beta, c, ldc); }
void cgemm_zero_cbwr(QVN_CGEMM_ZERO_ARGS) { cclassic::zero(m, n, c, ldc); }
void cgemm_amd_beta_cbwr(QVN_GEMM_BETA_PARAMS(float)) { cclassic::amd_beta(m, n, beta, c, ldc); }

void cgemm_pack_a_n_cbwr(QVN_CGEMM_PACK_A_ARGS) { cclassic::pack_a<cclassic::op_n>(m, kc, src, lda, dest, alpha); }
void cgemm_pack_a_t_cbwr(QVN_CGEMM_PACK_A_ARGS) { cclassic::pack_a<cclassic::op_t>(m, kc, src, lda, dest, alpha); }
void cgemm_pack_a_c_cbwr(QVN_CGEMM_PACK_A_ARGS) { cclassic::pack_a<cclassic::op_c>(m, kc, src, lda, dest, alpha); }
void cgemm_pack_b_n_cbwr(QVN_CGEMM_PACK_B_ARGS) { cclassic::pack_b<cclassic::op_n>(kc, n, src, ldb, dest); }
void cgemm_pack_b_t_cbwr(QVN_CGEMM_PACK_B_ARGS) { cclassic::pack_b<cclassic::op_t>(kc, n, src, ldb, dest); }
void cgemm_pack_b_c_cbwr(QVN_CGEMM_PACK_B_ARGS) { cclassic::pack_b<cclassic::op_c>(kc, n, src, ldb, dest); }

QVN_TARGET_NS_END

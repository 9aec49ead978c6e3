// The inner kernels of the classic SGEMM driver in the reproducible mode.
#include "blas3/s/sgemm.h"
#include "blas3/s/sgemm_packed_body.h"

QVN_TARGET_NS_BEGIN

using sclassic::rule;

void sgemm_kernel_beta_cbwr(QVN_SGEMM_KERNEL_ARGS) {
  sclassic::kernel<rule::beta, false>(m, n, kr, pa, pb, kb_full, c, ldc, bcast, beta4);
}
void sgemm_kernel_beta0_cbwr(QVN_SGEMM_KERNEL_ARGS) {
  sclassic::kernel<rule::beta0, false>(m, n, kr, pa, pb, kb_full, c, ldc, bcast, beta4);
}
void sgemm_kernel_beta1_cbwr(QVN_SGEMM_KERNEL_ARGS) {
  sclassic::kernel<rule::add, false>(m, n, kr, pa, pb, kb_full, c, ldc, bcast, beta4);
}
void sgemm_kernel_cbwr(QVN_SGEMM_KERNEL_ARGS) {
  sclassic::kernel<rule::add, true>(m, n, kr, pa, pb, kb_full, c, ldc, bcast, beta4);
}

QVN_TARGET_NS_END

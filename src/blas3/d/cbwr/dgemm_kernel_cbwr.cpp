// The packed kernels of the classic DGEMM; dgemm_def calls the same code
// under its own names.
#include "blas3/d/classic.h"
#include "blas3/d/classic_packed.h"

QVN_TARGET_NS_BEGIN

void dgemm_kernel_cbwr(QVN_CLASSIC_KERNEL_ARGS) {
  classic::kernel<false>(m, n, kr, pa, pb, zero, c, ldc, work, beta2);
}

void dgemm_kernel_kb128_cbwr(QVN_CLASSIC_KERNEL_ARGS) {
  classic::kernel<true>(m, n, kr, pa, pb, zero, c, ldc, work, beta2);
}

QVN_TARGET_NS_END

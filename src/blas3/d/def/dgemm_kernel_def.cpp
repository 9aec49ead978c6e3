// dgemm_def runs the reproducible packed kernels: one routine, a second
// name for the def driver.
#include "blas3/d/classic.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

void dgemm_kernel_def(QVN_CLASSIC_KERNEL_ARGS) {
  ::qvn::cbwr::dgemm_kernel_cbwr(m, n, kr, pa, pb, zero, c, ldc, work, beta2);
}

void dgemm_kernel_kb128_def(QVN_CLASSIC_KERNEL_ARGS) {
  ::qvn::cbwr::dgemm_kernel_kb128_cbwr(m, n, kr, pa, pb, zero, c, ldc, work, beta2);
}

QVN_TARGET_NS_END

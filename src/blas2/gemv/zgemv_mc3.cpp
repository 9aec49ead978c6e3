// ZGEMV for the mc3 target: the SSE3 kernels shared with the avx target (same
// bits on both), the direct road whenever both strides are 1.
#include "blas2/zgemv.h"
#include "blas2/gemv/zgemv_kernels.h"

QVN_TARGET_NS_BEGIN
namespace {
bool unit_direct(const zgemv_impl::zhead& h, const double*, const double*, const double*) {
  return h.incx == 1 && h.incy == 1;
}
}  // namespace
QVN_ZGEMV_BLOCK_MEMBERS(mc3, 1, unit_direct)
QVN_TARGET_NS_END

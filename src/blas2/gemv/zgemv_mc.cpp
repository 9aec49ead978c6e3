// ZGEMV for the mc target (SSE3): the kernels work on the caller's arrays
// only when both strides are 1 and A, x and y sit on 8-byte boundaries; the N
// kernel's association order then follows the 16-byte alignment of y and A.
#include "blas2/zgemv.h"
#include "blas2/gemv/zgemv_kernels.h"

QVN_TARGET_NS_BEGIN
namespace {
bool mc_direct(const zgemv_impl::zhead& h, const double* a, const double* x, const double* y) {
  const uintptr_t bits = reinterpret_cast<uintptr_t>(a) | reinterpret_cast<uintptr_t>(x) |
                         reinterpret_cast<uintptr_t>(y);
  return h.incx == 1 && h.incy == 1 && bits % 8 == 0;
}
}  // namespace
QVN_ZGEMV_BLOCK_MEMBERS(mc, 0, mc_direct)
QVN_TARGET_NS_END

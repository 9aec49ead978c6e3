// AXPY members of the SSE4.2 target: separate real form; complex pairs in
// two additions, the odd last element and strided walks product first.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_AXPY_AS(float, saxpy_mc3, axpy_member<simd::f32x4, axpy_form::separate, true, axpy_y0::walk>)
QVN_L1B_AXPY_AS(float, caxpy_mc3, caxpy_pairs_member<simd::f32x4>)
QVN_TARGET_NS_END

// AXPY members of the baseline SSE2 target: separate multiply and add; the
// single-precision incy = 0 case sums in two partial sums.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_AXPY_AS(float, saxpy_def, axpy_member<simd::f32x4, axpy_form::separate, true, axpy_y0::pairs>)
QVN_L1B_AXPY_AS(double, daxpy_def, axpy_member<simd::f64x2, axpy_form::separate, true, axpy_y0::walk>)
QVN_L1B_AXPY_AS(float, caxpy_def, caxpy_sv_member<simd::f32x4, true>)
QVN_TARGET_NS_END

// The reproducible CAXPY: no peel, so the form of each element depends only
// on n and its position, never on where the vectors lie.
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_AXPY_AS(float, caxpy_cbwr, caxpy_sv_member<simd::f32x4, false>)
QVN_TARGET_NS_END

// Norm bodies of the baseline targets: the scaled DNRM2 and the SSE2 bodies
// of SNRM2 and SCNRM2 (eight two-lane double accumulators).
#include "blas1/l1b_kernels.h"

QVN_TARGET_NS_BEGIN
QVN_L1B_NRM2(double, double, dnrm2_def) { return dnrm2_scaled(*n, x, *n > 1 ? *incx : 1); }
QVN_L1B_NRM2_AS(float, float, snrm2_def, snrm2_sse2_body)
QVN_L1B_NRM2_AS(float, float, scnrm2_def, scnrm2_sse2_body)
QVN_TARGET_NS_END

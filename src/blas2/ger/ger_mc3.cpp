// The rank-1 update members of the mc3 target. Nothing fused;
// contiguous complex columns go to the complex AXPY members of the target.
#include "blas1/level1_b.h"
#include "blas2/ger/ger_complex.h"
#include "blas2/ger/ger_real.h"

QVN_TARGET_NS_BEGIN

void sger_mc3(QVN_GER_PARAMS(float)) { ger::axpy_columns<float, &saxpy_mc3>(QVN_GER_ARGS); }
void dger_mc3(QVN_GER_PARAMS(double)) { ger::blocked<simd::f64x2, false, false, 4>(QVN_GER_ARGS); }

void cgerc_mc3(QVN_GER_PARAMS(float)) {
  ger::cger<simd::f32x4, ger::mult_plain, ger::form_plain, true, &caxpy_mc3, false>(QVN_GER_ARGS);
}
void cgeru_mc3(QVN_GER_PARAMS(float)) {
  ger::cger<simd::f32x4, ger::mult_plain, ger::form_plain, false, &caxpy_mc3, false>(QVN_GER_ARGS);
}
void zgerc_mc3(QVN_GER_PARAMS(double)) {
  ger::cger<simd::f64x2, ger::mult_plain, ger::form_plain, true, &zaxpy_mc3, false>(QVN_GER_ARGS);
}
void zgeru_mc3(QVN_GER_PARAMS(double)) {
  ger::cger<simd::f64x2, ger::mult_plain, ger::form_plain, false, &zaxpy_mc3, false>(QVN_GER_ARGS);
}

QVN_TARGET_NS_END

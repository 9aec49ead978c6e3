// The rank-1 update members of the avx target. Eight or four lanes,
// nothing fused.
#include "blas1/level1_b.h"
#include "blas2/ger/ger_complex.h"
#include "blas2/ger/ger_real.h"

QVN_TARGET_NS_BEGIN

void sger_avx(QVN_GER_PARAMS(float)) { ger::axpy_columns<float, &saxpy_avx>(QVN_GER_ARGS); }
void dger_avx(QVN_GER_PARAMS(double)) { ger::blocked<simd::f64x4, false, false, 2>(QVN_GER_ARGS); }

void cgerc_avx(QVN_GER_PARAMS(float)) {
  ger::cger<simd::f32x8, ger::mult_plain, ger::form_plain, true, &caxpy_avx, false>(QVN_GER_ARGS);
}
void cgeru_avx(QVN_GER_PARAMS(float)) {
  ger::cger<simd::f32x8, ger::mult_plain, ger::form_plain, false, &caxpy_avx, false>(QVN_GER_ARGS);
}
void zgerc_avx(QVN_GER_PARAMS(double)) {
  ger::cger<simd::f64x4, ger::mult_plain, ger::form_plain, true, &zaxpy_avx, false>(QVN_GER_ARGS);
}
void zgeru_avx(QVN_GER_PARAMS(double)) {
  ger::cger<simd::f64x4, ger::mult_plain, ger::form_plain, false, &zaxpy_avx, false>(QVN_GER_ARGS);
}

QVN_TARGET_NS_END

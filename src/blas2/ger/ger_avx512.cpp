// The rank-1 update members of the avx512 target. 512-bit vectors under
// lane masks and fused multiply-add.
#include "blas1/level1_b.h"
#include "blas2/ger/ger_complex.h"
#include "blas2/ger/ger_real.h"

QVN_TARGET_NS_BEGIN

void sger_avx512(QVN_GER_PARAMS(float)) { ger::axpy_columns<float, &saxpy_avx512>(QVN_GER_ARGS); }
void dger_avx512(QVN_GER_PARAMS(double)) { ger::blocked<simd::f64x8, true, true, 4>(QVN_GER_ARGS); }

void cgerc_avx512(QVN_GER_PARAMS(float)) {
  ger::cger<simd::f32x16, ger::mult_fused, ger::form_xsplit, true, &caxpy_avx512, false>(QVN_GER_ARGS);
}
void cgeru_avx512(QVN_GER_PARAMS(float)) {
  ger::cger<simd::f32x16, ger::mult_fused, ger::form_xsplit, false, &caxpy_avx512, false>(QVN_GER_ARGS);
}
void zgerc_avx512(QVN_GER_PARAMS(double)) {
  ger::cger<simd::f64x8, ger::mult_fused_zc, ger::form_xsplit, true, &zaxpy_avx512, false>(QVN_GER_ARGS);
}
void zgeru_avx512(QVN_GER_PARAMS(double)) {
  ger::cger<simd::f64x8, ger::mult_fused_zc, ger::form_xsplit, false, &zaxpy_avx512, false>(QVN_GER_ARGS);
}

QVN_TARGET_NS_END

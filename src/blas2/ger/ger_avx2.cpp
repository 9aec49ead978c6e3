// The rank-1 update members of the avx2 target. Fused multiply-add
// throughout.
#include "blas1/level1_b.h"
#include "blas2/ger/ger_complex.h"
#include "blas2/ger/ger_real.h"

QVN_TARGET_NS_BEGIN

void sger_avx2(QVN_GER_PARAMS(float)) { ger::axpy_columns<float, &saxpy_avx2>(QVN_GER_ARGS); }
void dger_avx2(QVN_GER_PARAMS(double)) { ger::axpy_columns_all<double, &daxpy_avx2>(QVN_GER_ARGS); }

void cgerc_avx2(QVN_GER_PARAMS(float)) {
  ger::cger<simd::f32x8, ger::mult_fused, ger::form_tsplit, true, &caxpy_avx2, false>(QVN_GER_ARGS);
}
void cgeru_avx2(QVN_GER_PARAMS(float)) {
  ger::cger<simd::f32x8, ger::mult_fused, ger::form_tsplit, false, &caxpy_avx2, false>(QVN_GER_ARGS);
}
void zgerc_avx2(QVN_GER_PARAMS(double)) {
  ger::cger<simd::f64x4, ger::mult_fused_zc, ger::form_xsplit, true, &zaxpy_avx2, false>(QVN_GER_ARGS);
}
void zgeru_avx2(QVN_GER_PARAMS(double)) {
  ger::cger<simd::f64x4, ger::mult_fused_zc, ger::form_xsplit, false, &zaxpy_avx2, false>(QVN_GER_ARGS);
}

QVN_TARGET_NS_END

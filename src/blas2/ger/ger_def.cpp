// The rank-1 update members of the def target. SSE2 only and nothing
// fused; the complex members loop by themselves, four columns a pass when x
// and y are contiguous. The reproducible members are these bodies.
#include "blas1/level1_b.h"
#include "blas2/ger/ger_complex.h"
#include "blas2/ger/ger_real.h"

QVN_TARGET_NS_BEGIN

void sger_def(QVN_GER_PARAMS(float)) { ger::axpy_columns<float, &saxpy_def>(QVN_GER_ARGS); }
void dger_def(QVN_GER_PARAMS(double)) { ger::axpy_columns<double, &daxpy_def>(QVN_GER_ARGS); }

void cgerc_def(QVN_GER_PARAMS(float)) {
  ger::cger<simd::f32x4, ger::mult_plain, ger::form_plain, true, nullptr, true>(QVN_GER_ARGS);
}
void cgeru_def(QVN_GER_PARAMS(float)) {
  ger::cger<simd::f32x4, ger::mult_plain, ger::form_plain, false, nullptr, true>(QVN_GER_ARGS);
}
void zgerc_def(QVN_GER_PARAMS(double)) {
  ger::cger<simd::f64x2, ger::mult_plain, ger::form_plain, true, nullptr, true>(QVN_GER_ARGS);
}
void zgeru_def(QVN_GER_PARAMS(double)) {
  ger::cger<simd::f64x2, ger::mult_plain, ger::form_plain, false, nullptr, true>(QVN_GER_ARGS);
}

QVN_TARGET_NS_END

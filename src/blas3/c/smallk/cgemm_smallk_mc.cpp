// The small-K CGEMM kernels of the mc target (SSSE3: two complex singles
// to a 128-bit vector, the SSE3 add-subtract in every product), depths 1
// to 6, and the table of the ten members by depth; depths 7 to 10 are in
// cgemm_smallk_deep_mc.cpp, so the two halves build in parallel. Depth 1
// folds alpha into each column's op(B) value; every other depth multiplies
// the finished K-sum by alpha (template in cgemm_smallk_body.h).
#include "blas3/c/smallk/cgemm_smallk.h"
#include "blas3/c/smallk/cgemm_smallk_body.h"

QVN_TARGET_NS_BEGIN

QVN_CGEMM_SMALLK_MEMBER(1, mc, scale_b_form, false)
QVN_CGEMM_SMALLK_MEMBER(2, mc, sum_form, false)
QVN_CGEMM_SMALLK_MEMBER(3, mc, sum_form, false)
QVN_CGEMM_SMALLK_MEMBER(4, mc, sum_form, false)
QVN_CGEMM_SMALLK_MEMBER(5, mc, sum_form, false)
QVN_CGEMM_SMALLK_MEMBER(6, mc, sum_form, false)

gemm_small_k_sig<float>* const cgemm_small_k_mc[10] = {
    cgemm_small_k1_mc, cgemm_small_k2_mc, cgemm_small_k3_mc, cgemm_small_k4_mc,
    cgemm_small_k5_mc, cgemm_small_k6_mc, cgemm_small_k7_mc, cgemm_small_k8_mc,
    cgemm_small_k9_mc, cgemm_small_k10_mc};

QVN_TARGET_NS_END

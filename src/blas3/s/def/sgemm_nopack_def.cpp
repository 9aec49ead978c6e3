// The unpacked kernel and the scaling steps of the def target: vector loops start
// on a 16-byte boundary of their deciding stream, so some sums split
// differently with the operands' addresses (the scaling values never do).
#include "blas3/s/sgemm.h"
#include "blas3/s/sgemm_nopack_body.h"

QVN_TARGET_NS_BEGIN

void sgemm_nopack_def(QVN_GEMM_PARAMS(float)) { sclassic::nopack<true>(QVN_GEMM_FWD); }

void sgemm_beta_def(QVN_GEMM_BETA_PARAMS(float)) { sclassic::beta_scale<true>(m, n, beta, c, ldc); }

void sgemm_zero_def(QVN_SGEMM_ZERO_ARGS) { sclassic::zero_fill(m, n, c, ldc); }

QVN_TARGET_NS_END

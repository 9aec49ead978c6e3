// The unpacked kernel and the scaling steps of the reproducible mode: no
// address ever decides how a sum is split.
#include "blas3/s/sgemm.h"
#include "blas3/s/sgemm_nopack_body.h"

QVN_TARGET_NS_BEGIN

void sgemm_nopack_cbwr(QVN_GEMM_PARAMS(float)) { sclassic::nopack<false>(QVN_GEMM_FWD); }

void sgemm_beta_cbwr(QVN_GEMM_BETA_PARAMS(float)) { sclassic::beta_scale<false>(m, n, beta, c, ldc); }

void sgemm_zero_cbwr(QVN_SGEMM_ZERO_ARGS) { sclassic::zero_fill(m, n, c, ldc); }

QVN_TARGET_NS_END

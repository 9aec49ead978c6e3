// The family-10h SGEMM path under the reproducible road's names. Its beta
// step runs every vector loop from the first row of a column, whatever the
// address; its unpacked product is the reproducible unpacked SGEMM, whose
// sums never depend on where the operands lie.
#include "blas3/framework/beta_body.h"
#include "blas3/s/amd/sgemm_amd.h"

QVN_TARGET_NS_BEGIN

void sgemm_amd_fam10h_cbwr(QVN_GEMM_PARAMS(float)) {
  fam10h::sgemm_amd_fam10h_cbwr(QVN_GEMM_FWD);
}

void sgemm_amd_fam10h_direct_cbwr(QVN_GEMM_PARAMS(float)) {
  sgemm_amd_unpacked_cbwr.load(std::memory_order_acquire)(QVN_GEMM_FWD);
}

void sgemm_amd_fam10h_beta_cbwr(QVN_GEMM_BETA_PARAMS(float)) {
  gemm_beta_body<s_elem, simd::f32x4, false>(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END

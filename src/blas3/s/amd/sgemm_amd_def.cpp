// The AMD SGEMM paths under the def road's names: the drivers' code lives in
// the fam10h and fma4 path files, compiled with the instructions those
// processors have; these names forward to it, so nothing here needs more
// than SSE2. The beta step is the def copy (vector steps from a 16-byte
// boundary of each column), which the FMA4 path shares.
#include "blas3/framework/beta_body.h"
#include "blas3/s/amd/sgemm_amd.h"

QVN_TARGET_NS_BEGIN

void sgemm_amd_fam10h_def(QVN_GEMM_PARAMS(float)) {
  fam10h::sgemm_amd_fam10h_def(QVN_GEMM_FWD);
}

void sgemm_amd_fma4_def(QVN_GEMM_PARAMS(float)) {
  fma4::sgemm_amd_fma4_def(QVN_GEMM_FWD);
}

void sgemm_amd_fam10h_direct_def(QVN_GEMM_PARAMS(float)) {
  sgemm_amd_unpacked_def.load(std::memory_order_acquire)(QVN_GEMM_FWD);
}

void sgemm_amd_fam10h_beta_def(QVN_GEMM_BETA_PARAMS(float)) {
  gemm_beta_body<s_elem, simd::f32x4, true>(m, n, beta, c, ldc);
}

void sgemm_amd_fma4_beta_def(QVN_GEMM_BETA_PARAMS(float)) {
  sgemm_amd_fam10h_beta_def(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END

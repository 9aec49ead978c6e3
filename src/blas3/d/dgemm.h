// Double-precision GEMM: the per-target members that other modules call.
//
// Every routine with the GEMM form takes the thirteen GEMM arguments by
// address (see blas3/framework/level3.h). The beta routines take
// (m, n, beta, c, ldc) by address: C := beta*C, a zero beta (either sign)
// stores +0.0 without reading C, any other beta (a NaN included) multiplies.
#pragma once

#include <cstdint>

#include "blas3/framework/level3.h"

namespace qvn {

using dgemm_beta_sig = gemm_beta_sig<double>;

namespace def {
gemm_sig<double> dgemm_def;          // classic SSE2 driver
gemm_sig<double> dgemm_nopack_def;   // unpacked kernel
dgemm_beta_sig dgemm_beta_def;
gemm_sig<double> dgemm_amd_nopack_def;  // the same routines under the AMD paths' names
dgemm_beta_sig dgemm_amd_beta_def;
gemm_sig<double> dgemm_amd_fma4_def;    // AMD drivers the classic driver hands over to
gemm_sig<double> dgemm_amd_fam10h_def;
gemm_k1_sig<double> dgemm_k1_def;
}  // namespace def

namespace cbwr {
gemm_sig<double> dgemm_cbwr;
gemm_sig<double> dgemm_nopack_cbwr;
dgemm_beta_sig dgemm_beta_cbwr;
gemm_sig<double> dgemm_amd_nopack_cbwr;
dgemm_beta_sig dgemm_amd_beta_cbwr;
gemm_sig<double> dgemm_amd_fma4_cbwr;
gemm_sig<double> dgemm_amd_fam10h_cbwr;
gemm_k1_sig<double> dgemm_k1_cbwr;
}  // namespace cbwr

namespace mc {
gemm_sig<double> dgemm_mc;
gemm_sig<double> dgemm_nopack_mc;
dgemm_beta_sig dgemm_beta_mc;
gemm_k1_sig<double> dgemm_k1_mc;
}  // namespace mc

namespace mc3 {
gemm_sig<double> dgemm_mc3;
gemm_sig<double> dgemm_nopack_mc3;
dgemm_beta_sig dgemm_beta_mc3;
gemm_k1_sig<double> dgemm_k1_mc3;
}  // namespace mc3

namespace avx {
gemm_sig<double> dgemm_avx;
gemm_sig<double> dgemm_nopack_avx;
dgemm_beta_sig dgemm_beta_avx;
gemm_k1_sig<double> dgemm_k1_avx;
}  // namespace avx

namespace avx2 {
gemm_k1_sig<double> dgemm_k1_avx2;
gemm_sig<double> dgemm_avx2;  // the framework's variant (blas3/framework/l3x_variant.h)
}  // namespace avx2
namespace avx512 {
gemm_k1_sig<double> dgemm_k1_avx512;
gemm_sig<double> dgemm_avx512;
}  // namespace avx512
namespace avx512_tkr {
gemm_k1_sig<double> dgemm_k1_avx512_tkr;
gemm_sig<double> dgemm_avx512_tkr;
}  // namespace avx512_tkr

// The K = 1 dispatcher (the front end reaches it through dgemm_k1_call).
gemm_k1_sig<double> dgemm_k1_dispatch;

}  // namespace qvn

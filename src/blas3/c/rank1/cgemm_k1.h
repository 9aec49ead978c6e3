// Single-complex GEMM with K = 1: the rank-1 members of every CPU target,
// their dispatcher, and the front end's call into it.
//
// C := alpha*x'*y'^T + beta*C over the m by n matrix C, x' = x (or conj(x)
// when transa is any letter but N, n, T, t), y' likewise by transb. Every
// argument by address, complex values as float pairs (real part first),
// integers and strides in complex elements. The column factor t_j =
// y'_j*alpha is formed once per column, so each element is x'_i*t_j plus
// its beta term. Which operand comes first in each fused complex product,
// and in the final sum, is fixed per member and row step (see the members'
// files and cgemm_k1_ref.h).
#pragma once

#include <cstdint>

#include "blas3/framework/level3.h"

namespace qvn {

// The K = 1 dispatcher (cgemm_k1_call, declared in level3.h, forwards to it).
gemm_k1_sig<float> cgemm_k1_dispatch;

namespace def { gemm_k1_sig<float> cgemm_k1_def; }
namespace cbwr { gemm_k1_sig<float> cgemm_k1_cbwr; }
namespace mc { gemm_k1_sig<float> cgemm_k1_mc; }
namespace mc3 { gemm_k1_sig<float> cgemm_k1_mc3; }
namespace avx { gemm_k1_sig<float> cgemm_k1_avx; }
namespace avx2 { gemm_k1_sig<float> cgemm_k1_avx2; }
namespace avx512 { gemm_k1_sig<float> cgemm_k1_avx512; }
namespace avx512_tkr { gemm_k1_sig<float> cgemm_k1_avx512_tkr; }

}  // namespace qvn

// The small-matrix LU kernels of CGETRF (max(M, N) <= 16), one per CPU
// target, all of one signature so that the small-matrix dispatcher can call
// whichever it chose through one slot.
//
//   M, N   sizes (read); LDA leading dimension in complex elements (read)
//   A      M x N single complex (real part first), column-major;
//          overwritten by L (unit diagonal not stored) and U
//   IPIV   min(M, N) 1-based row interchanges, each written at its step
//   INFO   0, or the first step k whose pivot is exactly zero
//
// Pivots are chosen by |Re| + |Im|. def, mc, mc3 and avx give identical
// results; avx2, avx512 and avx512_tkr fuse the products with the real part
// of the leading factor, and avx512 and avx512_tkr divide the general road's
// small columns in scaled single precision.
#pragma once

#include <cstdint>

namespace qvn {

using cgetrf_small_fn = void(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                             int64_t* ipiv, int64_t* info);

namespace avx512 { cgetrf_small_fn cgetrf_small_avx512; }
namespace avx512_tkr { cgetrf_small_fn cgetrf_small_avx512_tkr; }
namespace avx2 { cgetrf_small_fn cgetrf_small_avx2; }
namespace avx { cgetrf_small_fn cgetrf_small_avx; }
namespace mc3 { cgetrf_small_fn cgetrf_small_mc3; }
namespace mc { cgetrf_small_fn cgetrf_small_mc; }
namespace def { cgetrf_small_fn cgetrf_small_def; }

}  // namespace qvn

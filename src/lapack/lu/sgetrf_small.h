// The small-matrix LU kernels of SGETRF (max(M, N) <= 16), one per CPU
// target, all of one signature so that the small-matrix dispatcher can call
// whichever it chose through one slot.
//
//   M, N   sizes (read); LDA leading dimension (read), LDA >= max(1, M)
//   A      M x N single precision, column-major; overwritten by L (unit
//          diagonal not stored) below the diagonal and U on and above it
//   IPIV   min(M, N) 1-based row interchanges, each written at its step
//   INFO   0, or the first step k whose pivot is exactly zero (the
//          factorisation is completed all the same)
//
// No argument is checked and no work memory is used. avx512 and avx2 give
// identical results, so do avx, mc3 and mc; def differs from mc only in the
// last multiplier of orders 2 to 4 (reciprocal and product instead of one
// division); avx512_tkr differs from avx2 only in its quotients.
#pragma once

#include <cstdint>

namespace qvn {

using sgetrf_small_fn = void(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                             int64_t* ipiv, int64_t* info);

namespace avx512 { sgetrf_small_fn sgetrf_small_avx512; }
namespace avx512_tkr { sgetrf_small_fn sgetrf_small_avx512_tkr; }
namespace avx2 { sgetrf_small_fn sgetrf_small_avx2; }
namespace avx { sgetrf_small_fn sgetrf_small_avx; }
namespace mc3 { sgetrf_small_fn sgetrf_small_mc3; }
namespace mc { sgetrf_small_fn sgetrf_small_mc; }
namespace def { sgetrf_small_fn sgetrf_small_def; }

}  // namespace qvn

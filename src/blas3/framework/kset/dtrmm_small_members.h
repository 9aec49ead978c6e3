// The in-register DTRMM for triangles of order 1 to 10 of the avx2,
// avx512 and avx512_tkr kernel sets (dtrmm_small.h for avx2 and avx512_tkr,
// dtrmm_small_sums.h for avx512): side, uplo,
// transa, diag, m, n and alpha by address, lda, A, ldb by value, B.
#pragma once

#include "blas3/framework/dl3x_members.h"

namespace qvn {
namespace avx2 {
dtrmm_small_sig dtrmm_small_avx2;
}
namespace avx512 {
dtrmm_small_sig dtrmm_small_avx512;
}
namespace avx512_tkr {
dtrmm_small_sig dtrmm_small_avx512_tkr;
}
}  // namespace qvn

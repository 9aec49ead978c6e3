// The in-register DTRMM for triangles of order 1 to 10 of the avx2 and
// avx512 kernel sets (dtrmm_small.h, dtrmm_small_sums.h): side, uplo,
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
}  // namespace qvn

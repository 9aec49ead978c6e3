// Double-precision DTRSM: the per-target members that other modules call.
//
// The unblocked solvers take the eleven DTRSM arguments by address (the
// dtrxm11_sig form) and solve op(A)*X = alpha*B or X*op(A) = alpha*B in B
// with plain column loops: no work memory, no calls. They are the fallback
// of every variant and serve the leftover strips of the leaf drivers. The
// letters are compared directly with both cases ("C" acts as "T"); m = 0 or
// n = 0 returns without reading anything, alpha = 0 stores +0.0 over B
// without reading A, a unit diagonal is never read.
//
// Members differ only in the grouping of the dot products of the two
// transposed left-side cases: avx sums blocks of 16 terms into 16 partial
// sums; mc3 and cbwr blocks of 8 into 8 (bitwise equal to each other,
// independent of addresses); mc and def the same after stepping B to a
// 16-byte boundary (bitwise equal to each other, results depend on that
// alignment).
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"

namespace qvn {

namespace def { dtrxm11_sig dtrsm_unblocked_def; }
namespace cbwr { dtrxm11_sig dtrsm_unblocked_cbwr; }
namespace mc { dtrxm11_sig dtrsm_unblocked_mc; }
namespace mc3 { dtrxm11_sig dtrsm_unblocked_mc3; }
namespace avx { dtrxm11_sig dtrsm_unblocked_avx; }

}  // namespace qvn

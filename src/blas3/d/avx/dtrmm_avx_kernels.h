// The avx target's double-precision TRMM kernels: the unblocked fallback,
// the packing and packed multiply of the left leaf, the right-side small-N
// kernels and their selector, the in-register small path and the recursive
// splitters.
//
// Declarations only; the definitions live in the dtrmm_*_avx.cpp files of
// this folder, compiled with AVX and without FMA.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"

namespace qvn {
namespace avx {

// B := alpha*op(A)*B (side L) or alpha*B*op(A), plain column loops in
// place, every case (the standard eleven arguments by address).
dtrxm11_sig dtrmm_unblocked_avx;

}  // namespace avx
}  // namespace qvn

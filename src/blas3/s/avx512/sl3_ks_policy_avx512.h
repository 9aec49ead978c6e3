// The register block of the single-precision avx512 kernel set's packed
// kernels: 48 x 8 in 16-lane vectors (24 sums in three vectors per column,
// the A vectors and broadcasts in the other eight registers), depth
// unrolled by four, one chain of fused multiply-adds per element
// (framework/kset/dgemm_ukr.h).
#pragma once

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
struct sukr_avx512 {
  using V = simd::f32x16;
  static constexpr int mr = 48, nr = 8, unroll = 4;
  static constexpr bool trmm_first_product = false;
  static constexpr int pf_a = 256, pf_b = 256;
  static constexpr int sums(int, int) { return 1; }
};
QVN_TARGET_NS_END

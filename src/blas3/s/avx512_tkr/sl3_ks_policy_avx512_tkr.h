// The register block of the avx512_tkr single-precision packed kernels
// (see framework/kset/dgemm_ukr.h): 16 rows of one 16-lane vector against
// 28 B values broadcast into 28 sums, depth unrolled by eight. One chain of
// fused multiply-adds per element, whatever tile it falls into.
#pragma once

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
struct sukr_avx512_tkr {
  using V = simd::f32x16;
  static constexpr int mr = 16, nr = 28, unroll = 8;
  static constexpr bool trmm_first_product = false;
  static constexpr int pf_a = 896, pf_b = 3328;
  static constexpr int sums(int, int) { return 1; }
};
QVN_TARGET_NS_END

// The register block of the single-precision avx2 kernel set's packed
// kernels (see framework/kset/dgemm_ukr.h): 24 x 4 in 8-lane vectors, twelve
// sums, three A vectors and one broadcast, as the double block of 12 x 4.
#pragma once

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
struct sukr_avx2 {
  using V = simd::f32x8;
  static constexpr int mr = 24, nr = 4, unroll = 4;
  // Only the right-lower triangle-first kernel starts from a plain product
  // of its diagonal term; this flag is read by the TRMM kernels alone.
  static constexpr bool trmm_first_product = false;
  static constexpr int pf_a = 704, pf_b = 640;
  // A tile whose rows fit in one vector or less and whose columns are 4 or 1
  // would wait on one chain of multiply-adds: it keeps an even-step and an
  // odd-step sum (also the 1 x 1 tile). Wider tiles have enough chains.
  static constexpr int sums(int h, int w) {
    if ((h == 8 || h == 4 || h == 2) && (w == 4 || w == 1)) return 2;
    if (h == 1 && w == 1) return 2;
    return 1;
  }
};
// The right-lower STRMM kernel: its triangle stretch starts from the plain
// product of the diagonal term (the left-upper one from a multiply-add onto
// +0.0).
struct sukr_avx2_first_product : sukr_avx2 {
  static constexpr bool trmm_first_product = true;
};
QVN_TARGET_NS_END

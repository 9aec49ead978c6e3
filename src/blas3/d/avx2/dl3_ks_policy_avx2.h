// The register block of the avx2 kernel set's packed kernels, shared by its
// micro-kernels and its packed triangular kernels (see framework/kset/dgemm_ukr.h).
#pragma once

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
struct ukr_avx2 {
  using V = simd::f64x4;
  static constexpr int mr = 12, nr = 4, unroll = 4;
  // The triangle-first TRMM kernels start each sum with the plain product of
  // its diagonal term (else a fused multiply-add onto +0.0).
  static constexpr bool trmm_first_product = true;
  static constexpr int pf_a = 704, pf_b = 640;
  static constexpr int sums(int h, int w) {
    if ((h == 8 || h == 4) && w == 1) return 4;
    if ((h == 4 && w == 4) || (h == 2 && w == 1) || h == 1) return 2;
    return 1;
  }
};
QVN_TARGET_NS_END

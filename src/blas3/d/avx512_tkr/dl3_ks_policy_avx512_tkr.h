// The register block of the avx512_tkr kernel set's packed kernels, shared by its
// micro-kernels and its packed triangular kernels (see framework/kset/dgemm_ukr.h).
#pragma once

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
struct ukr_avx512_tkr {
  using V = simd::f64x8;
  static constexpr int mr = 8, nr = 28, unroll = 8;
  // The triangle-first TRMM kernels start each sum with the plain product of
  // its diagonal term (else a fused multiply-add onto +0.0).
  static constexpr bool trmm_first_product = false;
  static constexpr int pf_a = 896, pf_b = 3328;
  static constexpr int sums(int, int) { return 1; }
};
QVN_TARGET_NS_END

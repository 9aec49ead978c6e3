// The direct kernels of the avx2 target (see framework/kset/ddirect_kernel.h): an
// 8 x 6 register block in 4-lane vectors (twelve sums, two A vectors, one
// broadcast), a 4-row block for the last rows.
//
// Tiles that would leave the multiply-add unit waiting on one chain keep
// an even-step and an odd-step sum: the 4-row tiles of every width and the
// 8-row tiles of 3 columns or fewer; the 1- and 2-column tails multiply and
// add apart. Which tile an element falls into therefore decides its bits.
#pragma once

#include <cstdint>

#include "blas3/framework/kset/ddirect_kernel.h"

QVN_TARGET_NS_BEGIN
struct ddirect_avx2 {
  using V = simd::f64x4;
  static constexpr int vectors = 2, cols = 6;
  // op(A) = N is copied into the sliver buffer once the row block has more
  // than 18 columns to share the copy and A's columns are not all 32-byte
  // aligned.
  static constexpr int copy_cols = 18;
  static constexpr uintptr_t copy_align = 31;
  // A masked load costs more than copying the rows: the last rows of A as
  // stored, when they end inside a vector, go through the sliver buffer.
  static constexpr bool masked_loads = false;
  static constexpr int pf_a = 8, pf_b = 8, pf_c = 24;
  static constexpr ddirect::form acc(int v, int w) {
    if (w <= 2) return ddirect::form::parity_muladd;
    if (v == 1 || w == 3) return ddirect::form::parity_fused;
    return ddirect::form::chain;
  }
  // Tails: a tile per sum form and width of the 8-row blocks but for one
  // column (done in the 2-column tile); the 4-row blocks run 1 or 2 columns
  // in the 2-column tile and 3 to 5 in the 4- and 6-column ones, whose extra
  // columns hide under the latency of the split sums.
  static constexpr bool tile_width(int v, int w) { return v == 1 ? w == 2 || w == 4 : w >= 2; }
};
QVN_TARGET_NS_END

// The direct kernels of the avx512_tkr target (see framework/kset/ddirect_kernel.h):
// the 24 x 8 register block of the avx512 target (twenty-four sums, three A
// vectors, one broadcast), 16- and 8-row blocks for the last rows. Every
// element is one chain of fused multiply-adds, so no tile changes its bits.
#pragma once

#include <cstdint>

#include "blas3/framework/kset/ddirect_kernel.h"

QVN_TARGET_NS_BEGIN
struct ddirect_avx512_tkr {
  using V = simd::f64x8;
  static constexpr int vectors = 3, cols = 8;
  // op(A) = N is copied into the sliver buffer once the row block has more
  // than 24 columns and A is not 64-byte aligned in every column: the
  // many-core cores pay for every load that splits a cache line.
  static constexpr int copy_cols = 24;
  static constexpr uintptr_t copy_align = 63;
  // A four steps ahead: with 24-row blocks four steps of A already span
  // twelve lines, and the many-core cores keep few misses in flight.
  // Masked loads cost what full ones do: the last rows of A as stored are
  // read in place under a lane mask.
  static constexpr bool masked_loads = true;
  static constexpr int pf_a = 4, pf_b = 16, pf_c = 16;
  static constexpr ddirect::form acc(int, int) { return ddirect::form::chain; }
  // Tails as on avx512: 2-, 4- and 6-column tiles for the 24-row blocks,
  // 4- and 6-column ones for the 16-row blocks, 2- and 4-column ones for the
  // 8-row blocks (5 to 7 columns in the 8-column tile).
  static constexpr bool tile_width(int v, int w) {
    return v == 3 ? w % 2 == 0 : v == 2 ? w == 4 || w == 6 : w == 2 || w == 4;
  }
};
QVN_TARGET_NS_END

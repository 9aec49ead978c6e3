// The constants of the avx2, avx512 and avx512_tkr level-3 targets, one
// table per target and precision, in one place: register blocks, the kernel
// set's packed road minimums, the cache-block rules of the work records, the
// placement of the packed areas and the block-split constants of the direct
// driver.
//
// Each table is a template over the element policy (l3_elem.h) whose
// specialisation for a precision holds that precision's values; the double
// ones are below, the other precisions add theirs beside them. A target
// policy (in each target's set-up header) derives from one of these and
// adds the table of the kernels its kernel set calls.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_elem.h"
#include "runtime/target_ns.h"

// Inside the target's namespace: the tables are inline variables, one copy
// per target.
QVN_TARGET_NS_BEGIN
namespace l3x {

// Block split of one direct-driver loop: a length of at least `lim` takes
// blocks of `blk`; a tail above `half` is cut into two near-equal halves,
// anything else is taken whole.
struct split3 {
  int64_t lim, blk, half;
};
// The direct driver's (depth, row, column) splits of one transposition pair.
struct direct_splits {
  split3 depth, row, col;
};

template <class E>
struct l3x_consts_avx512;
template <class E>
struct l3x_consts_avx512_tkr;
template <class E>
struct l3x_consts_avx2;

// ---- double precision ------------------------------------------------------------------------------
template <>
struct l3x_consts_avx512<d_elem> {
  static constexpr const char* name = "avx512";
  static constexpr int32_t code = 2;  // target code of a packed-operand header
  static constexpr int64_t m_r = 24, n_r = 8, m_r_direct = 8, n_r_direct = 6;
  static constexpr int64_t min_m = 8, min_n = 8, size3 = 4;
  static constexpr int64_t kb_t1 = 384, kb_t2 = 768, kb_t3 = 384;
  static constexpr int64_t mb_cap = 4992, nb_cap = 192;
  static constexpr int64_t trmm_n_limit = 192;  // side L: below it the chunk follows N
  static constexpr int64_t a_offset = 1664, b_offset = 768;
  static constexpr bool b_on_2mib = false;  // kind 3: B on a 4 KiB boundary, A on 2 MiB
  // [op(A) transposed][op(B) transposed]
  static constexpr direct_splits direct[2][2] = {
      {{{768, 384, 384}, {8064, 4032, 6048}, {128, 64, 96}},
       {{768, 384, 384}, {8064, 4032, 6048}, {128, 64, 96}}},
      {{{384, 192, 192}, {8064, 4032, 6048}, {768, 384, 576}},
       {{384, 192, 192}, {8064, 4032, 6048}, {768, 384, 576}}},
  };
};

template <>
struct l3x_consts_avx512_tkr<d_elem> {
  static constexpr const char* name = "avx512_tkr";
  static constexpr int32_t code = 3;
  static constexpr int64_t m_r = 8, n_r = 28, m_r_direct = 24, n_r_direct = 8;
  static constexpr int64_t min_m = 8, min_n = 28, size3 = 4;
  static constexpr int64_t kb_t1 = 336, kb_t2 = 672, kb_t3 = 336;
  static constexpr int64_t mb_cap = 4992, nb_cap = 112;
  static constexpr int64_t trmm_n_limit = 112;
  static constexpr int64_t a_offset = 128, b_offset = 128;
  static constexpr bool b_on_2mib = true;  // the two boundaries exchanged
  static constexpr direct_splits direct[2][2] = {
      {{{256, 128, 128}, {8064, 4032, 6048}, {128, 64, 96}},
       {{192, 96, 96}, {8064, 4032, 6048}, {128, 64, 96}}},
      {{{384, 192, 192}, {8064, 4032, 6048}, {192, 96, 144}},
       {{192, 96, 96}, {8064, 4032, 6048}, {192, 96, 144}}},
  };
};

template <>
struct l3x_consts_avx2<d_elem> {
  static constexpr const char* name = "avx2";
  static constexpr int32_t code = 1;
  static constexpr int64_t m_r = 12, n_r = 4, m_r_direct = 8, n_r_direct = 6;
  static constexpr int64_t min_m = 8, min_n = 4, size3 = 4;
  static constexpr int64_t kb_t1 = 256, kb_t2 = 384, kb_t3 = 192;
  static constexpr int64_t mb_cap = 5000, nb_cap = 192;
  static constexpr int64_t trmm_n_limit = 192;
  static constexpr int64_t a_offset = 1664, b_offset = 768;
  static constexpr bool b_on_2mib = false;
  static constexpr direct_splits direct[2][2] = {
      {{{512, 256, 256}, {8064, 4032, 6048}, {96, 48, 72}},
       {{192, 96, 96}, {8064, 4032, 6048}, {96, 48, 72}}},
      {{{384, 192, 192}, {8064, 4032, 6048}, {192, 96, 144}},
       {{192, 96, 96}, {8064, 4032, 6048}, {192, 96, 144}}},
  };
};

// ---- single precision -------------------------------------------------------------------------------
// avx512_tkr: 16 x 28 register block of 16-lane vectors in both kernel sets
// (the second set, built on the four-step multiply-add, changes the depth
// rules: see s/avx512_tkr/sl3_setup_avx512_tkr.h). The row-block cap is
// 9884 raised to the register block.
template <>
struct l3x_consts_avx512_tkr<s_elem> {
  static constexpr const char* name = "avx512_tkr";
  static constexpr int32_t code = 3;
  static constexpr int64_t m_r = 16, n_r = 28, m_r_direct = 48, n_r_direct = 8;
  static constexpr int64_t min_m = 12, min_n = 28, size3 = 4;
  static constexpr int64_t kb_t1 = 336, kb_t2 = 672, kb_t3 = 336;
  static constexpr int64_t mb_cap = 9888, nb_cap = 224;
  static constexpr int64_t trmm_n_limit = 224;
  static constexpr int64_t a_offset = 128, b_offset = 128;
  static constexpr bool b_on_2mib = true;
  static constexpr direct_splits direct[2][2] = {
      {{{256, 128, 128}, {8064, 4032, 6048}, {128, 64, 96}},
       {{192, 96, 96}, {8064, 4032, 6048}, {128, 64, 96}}},
      {{{384, 192, 192}, {8064, 4032, 6048}, {192, 96, 144}},
       {{192, 96, 96}, {8064, 4032, 6048}, {192, 96, 144}}},
  };
};

// avx512: a 48 x 8 register block (three 16-lane vectors down the rows),
// twice the double block's rows in the same registers; 16 x 6 blocks for
// the direct driver; larger row and column caps at the same bytes.
template <>
struct l3x_consts_avx512<s_elem> {
  static constexpr const char* name = "avx512";
  static constexpr int32_t code = 2;
  static constexpr int64_t m_r = 48, n_r = 8, m_r_direct = 16, n_r_direct = 6;
  static constexpr int64_t min_m = 12, min_n = 8, size3 = 4;
  static constexpr int64_t kb_t1 = 384, kb_t2 = 768, kb_t3 = 384;
  static constexpr int64_t mb_cap = 9984, nb_cap = 384;
  static constexpr int64_t trmm_n_limit = 384;
  static constexpr int64_t a_offset = 1664, b_offset = 768;
  static constexpr bool b_on_2mib = false;
  static constexpr direct_splits direct[2][2] = {
      {{{768, 384, 384}, {8064, 4032, 6048}, {128, 64, 96}},
       {{768, 384, 384}, {8064, 4032, 6048}, {128, 64, 96}}},
      {{{768, 384, 384}, {8064, 4032, 6048}, {768, 384, 576}},
       {{768, 384, 384}, {8064, 4032, 6048}, {768, 384, 576}}},
  };
};

using sl3x_consts_avx512 = l3x_consts_avx512<s_elem>;

using dl3x_consts_avx512 = l3x_consts_avx512<d_elem>;
using dl3x_consts_avx512_tkr = l3x_consts_avx512_tkr<d_elem>;
using dl3x_consts_avx2 = l3x_consts_avx2<d_elem>;

// ---- single precision ------------------------------------------------------------------------------
template <>
struct l3x_consts_avx2<s_elem> {
  static constexpr const char* name = "avx2";
  static constexpr int32_t code = 1;
  static constexpr int64_t m_r = 24, n_r = 4, m_r_direct = 16, n_r_direct = 6;
  static constexpr int64_t min_m = 12, min_n = 4, size3 = 4;
  static constexpr int64_t kb_t1 = 256, kb_t2 = 384, kb_t3 = 192;
  static constexpr int64_t mb_cap = 10000, nb_cap = 384;
  static constexpr int64_t trmm_n_limit = 384;
  static constexpr int64_t a_offset = 1664, b_offset = 768;
  static constexpr bool b_on_2mib = false;
  static constexpr direct_splits direct[2][2] = {
      {{{512, 256, 256}, {8064, 4032, 6048}, {96, 48, 72}},
       {{192, 96, 96}, {8064, 4032, 6048}, {96, 48, 72}}},
      {{{512, 256, 256}, {8064, 4032, 6048}, {192, 96, 144}},
       {{192, 96, 96}, {8064, 4032, 6048}, {192, 96, 144}}},
  };
};

using sl3x_consts_avx2 = l3x_consts_avx2<s_elem>;

}  // namespace l3x
QVN_TARGET_NS_END

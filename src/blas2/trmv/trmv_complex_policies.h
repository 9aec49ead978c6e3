// The policies of the CTRMV members: which factor of a fused complex
// product is split, how a group's dot over the rows outside it is reduced,
// and how a remainder column's dot is summed.
#pragma once

#include "blas2/trmv/trmv_complex_kernel.h"

QVN_TARGET_NS_BEGIN
namespace ctrmv {

// The 4-by-4 triangle products whose split factor is the x value on the
// wide FMA members (the avx512 and many-core kernels): without transpose
// the first superdiagonal (upper) or a20, a21, a32 (lower) and the diagonal;
// transposed, at unit stride nothing above and a10 below, at other strides
// a03, a13, a23 (transpose only) above and a20, a30 below.
inline bool block_splits_x_wide(const ctx& c, int k, int l) {
  if (c.notrans) {
    if (k == l) return true;
    if (c.upper) return l == k + 1;
    return (k == 2 && l == 0) || (k == 2 && l == 1) || (k == 3 && l == 2);
  }
  if (k == l) return false;
  if (c.upper) return !c.unit && !c.conj && l == 3;
  return c.unit ? (k == 1 && l == 0) : (l == 0 && (k == 2 || k == 3));
}

// The avx2 member: without transpose every product splits x except a02,
// a03, a13 (upper) and a10, a30, a31 (lower); transposed as the wide table.
inline bool block_splits_x_avx2(const ctx& c, int k, int l) {
  if (c.notrans) {
    if (c.upper) return !((k == 0 && l == 2) || (k == 0 && l == 3) || (k == 1 && l == 3));
    return !((k == 1 && l == 0) || (k == 3 && l == 0) || (k == 3 && l == 1));
  }
  return block_splits_x_wide(c, k, l);
}

// The AVX-512 member: eight-lane chunks, except the strided transpose
// (four lanes); the unit-stride remainder dot halves its products through
// eight lanes before the diagonal term, the strided one starts from it.
struct pol_avx512 {
  static constexpr bool fused = true;
  static bool split_x(const ctx& c, at where, int k, int l) {
    switch (where) {
      case at::sweep: return !c.unit;
      case at::block: return block_splits_x_wide(c, k, l);
      case at::rem_diag: return false;
      case at::chunk: return c.unit && c.conj;
      case at::partial: return !c.unit && !c.conj && !c.upper;
      case at::rem_off: return c.unit;
    }
    return false;
  }
  template <class P = pol_avx512>
  static void gdot(const ctx& c, cf* s, const rows* r, uintptr_t) {
    if (c.unit || c.conj) chunked8<P, 4>(c, s, r);
    else four_lanes<P, 4>(c, s, r);
  }
  template <class P = pol_avx512>
  static cf rdot(const ctx& c, cf d, const rows& r) {
    if (r.count == 0) return d;
    if (!c.unit) return one_by_one<P>(c, at::rem_off, d, r, 0, r.count);
    cf l[8];
    for (int o = 0; o < 8; ++o) l[o] = {0.0f, 0.0f};
    for (int64_t k = 0; k < r.count; ++k) l[k] = prod<P>(c, at::rem_off, r.a(k), r.x(k));
    return fold8(l) + d;
  }
  static bool last_unit_x3_last(const ctx&) { return false; }
};

// The many-core member: eight-lane chunks at every stride, products led by
// A; a remainder column sums its products before the diagonal term.
struct pol_avx512_tkr {
  static constexpr bool fused = true;
  static bool split_x(const ctx& c, at where, int k, int l) {
    switch (where) {
      case at::sweep: return !c.unit;
      case at::block: return block_splits_x_wide(c, k, l);
      case at::rem_off: return c.unit;
      default: return false;
    }
  }
  template <class P = pol_avx512_tkr>
  static void gdot(const ctx& c, cf* s, const rows* r, uintptr_t) {
    chunked8<P, 4>(c, s, r);
  }
  template <class P = pol_avx512_tkr>
  static cf rdot(const ctx& c, cf d, const rows& r) {
    if (r.count == 0) return d;
    cf p = prod<P>(c, at::rem_off, r.a(0), r.x(0));
    if (r.count > 1) p = p + prod<P>(c, at::rem_off, r.a(1), r.x(1));
    return p + d;
  }
  static bool last_unit_x3_last(const ctx&) { return false; }
};

// The avx2 member: four lanes from the first row, the same on both stride
// paths; only the split factors follow the path.
struct pol_avx2 {
  static constexpr bool fused = true;
  static bool split_x(const ctx& c, at where, int k, int l) {
    switch (where) {
      case at::sweep: return true;
      case at::block: return block_splits_x_avx2(c, k, l);
      case at::rem_diag: return false;
      case at::chunk: return c.conj && c.unit;
      case at::partial: return c.conj || !c.upper;
      case at::rem_off: return c.unit;
    }
    return false;
  }
  template <class P = pol_avx2>
  static void gdot(const ctx& c, cf* s, const rows* r, uintptr_t) {
    four_lanes<P, 4>(c, s, r);
  }
  template <class P = pol_avx2>
  static cf rdot(const ctx& c, cf d, const rows& r) {
    return one_by_one<P>(c, at::rem_off, d, r, 0, r.count);
  }
  static bool last_unit_x3_last(const ctx&) { return false; }
};

// The unfused members. Lanes: W lanes, a peel of at most W - 1 rows up to
// a (16 W)-byte boundary of the group's reference element of A when Peel,
// none otherwise. Pair: the remainder dot takes the two-lane pair rule.
// X3Last: the last row of a lower unit group adds its x term last when the
// stride is not 1.
template <int W, bool Peel, bool Pair, bool X3Last>
struct pol_plain {
  static constexpr bool fused = false;
  static bool split_x(const ctx&, at, int, int) { return false; }
  template <class P = pol_plain>
  static void gdot(const ctx& c, cf* s, const rows* r, uintptr_t ref) {
    int64_t peel = 0;
    if (Peel) {
      const uintptr_t span = 8 * W;
      peel = (r[0].count < W || ref % 8 != 0) ? -1 : static_cast<int64_t>(((span - ref % span) % span) / 8);
    }
    if constexpr (W == 4) peeled_lanes<P, 4, 4>(c, s, r, peel, fold4);
    else peeled_lanes<P, 2, 4>(c, s, r, peel, fold2);
  }
  template <class P = pol_plain>
  static cf rdot(const ctx& c, cf d, const rows& r) {
    if constexpr (Pair) {
      peeled_lanes<P, 2, 1>(c, &d, &r, 0, fold2);
      return d;
    } else {
      return one_by_one<P>(c, at::rem_off, d, r, 0, r.count);
    }
  }
  static bool last_unit_x3_last(const ctx& c) { return X3Last && !c.unit; }
};

}  // namespace ctrmv
QVN_TARGET_NS_END

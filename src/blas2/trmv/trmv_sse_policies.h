// The policies of the SSE real kernels (mc3, mc, def and the reproducible
// variant), which differ only in a few summation orders: every product is
// rounded and then added, nothing is fused, and the column sweep adds each
// row's terms one at a time, so all of them agree there except where mc3
// pairs the first row of an upper group.
#pragma once

#include "blas2/trmv/trmv_real_kernel.h"

QVN_TARGET_NS_BEGIN
namespace trmv {

// Where a grouped dot may split at a 16-byte boundary of its reference
// element (the def and mc kernels) or never looks at an address.
enum class split16 { never, at_boundary };

// Single precision: four partial sums in the grouped dots, eight in the
// strided ones (combined by SOrder; the leftover rows ascending, or from
// the highest row down when SDesc).
template <block_kind B, split16 S, class SOrder, bool SDesc>
struct sse_single {
  using T = float;
  using V = simd::f32x4;
  static constexpr bool has_fma = false, fused = false;
  static constexpr block_kind block = B;
  static constexpr form strided_form = form::plain;
  static plan plan_rows(int64_t m, const T*) { return {0, m, form::plain, form::plain}; }
  static void gdot(T* s, int64_t L, const T* x, const T* const* a, uintptr_t ref, uintptr_t) {
    int64_t h = 0;
    // Rows up to the 16-byte boundary first; an element address that is not
    // even 4-byte aligned never reaches one, so every row goes singly.
    if (S == split16::at_boundary) h = ref % 4 == 0 ? rows_to_boundary<T>(ref, 16) : L;
    dot_lanes<V, false, simd::hs_halves, false>(s, L, h, x, a);
  }
  static T rdot(T s, int nt, const T* x, const T* a) { return rdot_seq(s, nt, x, a); }
  static T sdot(T s, int64_t L, const T* x, int64_t inc, const T* a) {
    return dot_strided<T, 8, false, SOrder, true, false, SDesc>(s, L, 0, x, inc, a);
  }
};

// Double precision: two partial sums in the grouped dots, eight in the
// strided ones; the def and mc kernels split both at a 16-byte boundary.
template <split16 S>
struct sse_double {
  using T = double;
  using V = simd::f64x2;
  static constexpr bool has_fma = false, fused = false;
  static constexpr block_kind block = blk_seq;
  static constexpr form strided_form = form::plain;
  static plan plan_rows(int64_t m, const T*) { return {0, m, form::plain, form::plain}; }
  static int64_t head(uintptr_t ref, int64_t L) {
    if (S == split16::never) return 0;
    return ref % 16 == 0 ? 0 : ref % 16 == 8 ? 1 : L;
  }
  static void gdot(T* s, int64_t L, const T* x, const T* const* a, uintptr_t ref, uintptr_t) {
    dot_lanes<V, false, simd::hs_halves, false>(s, L, head(ref, L), x, a);
  }
  static T rdot(T s, int nt, const T* x, const T* a) { return rdot_seq(s, nt, x, a); }
  static T sdot(T s, int64_t L, const T* x, int64_t inc, const T* a) {
    return dot_strided<T, 8, false, trmv_hs_evenodd8, true, false, false>(
        s, L, head(reinterpret_cast<uintptr_t>(a), L), x, inc, a);
  }
};

}  // namespace trmv
QVN_TARGET_NS_END

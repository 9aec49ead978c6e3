// Operand packing of the real-precision kernel sets of the avx2, avx512
// and avx512_tkr targets: a K x W block of op(X), times a factor, into the
// sliver layout the micro-kernels read. Templates over the element type.
//
// Layout: the W lines (rows of A, columns of B) are cut into slivers of the
// full width while that many remain, then the rest into slivers of the
// remainder widths, largest first, each at most once. A sliver of w lines
// starting at line j0 begins at element j0*K and holds, for each depth
// position p in turn, the w values of its lines. Exactly W*K elements are
// written: nothing is padded and nothing around the panel is touched.
//
// Every member works in 4-lane vectors (256-bit in double precision), the
// AVX-512 targets too. Loads and stores are unaligned, so no placement of
// the source or the destination can fault. Each element is one rounded
// product factor*x.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace l3x {
namespace pack_detail {

// The 4-lane vector of an element type.
template <class F>
struct v4_of;
template <>
struct v4_of<double> {
  using type = simd::f64x4;
};
template <>
struct v4_of<float> {
  using type = simd::f32x4;
};
template <class F>
using v4 = typename v4_of<F>::type;

// One sliver whose w lines are contiguous in the source: line r of depth p
// at src[r + p*ld].
template <int Wd, class F>
QVN_SIMD_INLINE void sliver_lines(int64_t k, const F* src, int64_t ld, F f, v4<F> fv, F* dst) {
  for (int64_t p = 0; p < k; ++p) {
    const F* s = src + p * ld;
    F* d = dst + p * Wd;
    if constexpr (Wd >= 4) {
      for (int r = 0; r < Wd; r += 4) simd::storeu(d + r, simd::mul(fv, simd::loadu<v4<F>>(s + r)));
    } else {
      for (int r = 0; r < Wd; ++r) d[r] = f * s[r];
    }
  }
}

// One sliver whose w lines lie across w source columns: line r of depth p
// at src[p + r*ld]. Groups of four lines and four positions go through a
// 4 x 4 transpose in registers; the rest one element at a time.
template <int Wd, class F>
QVN_SIMD_INLINE void sliver_cross(int64_t k, const F* src, int64_t ld, F f, v4<F> fv, F* dst) {
  using V = v4<F>;
  const int64_t k4 = k / 4 * 4;
  int r = 0;
  if constexpr (Wd >= 4) {
    for (; r + 4 <= Wd; r += 4) {
      const F* s0 = src + (r + 0) * ld;
      const F* s1 = src + (r + 1) * ld;
      const F* s2 = src + (r + 2) * ld;
      const F* s3 = src + (r + 3) * ld;
      int64_t p = 0;
      for (; p < k4; p += 4) {
        V x0 = simd::mul(fv, simd::loadu<V>(s0 + p));
        V x1 = simd::mul(fv, simd::loadu<V>(s1 + p));
        V x2 = simd::mul(fv, simd::loadu<V>(s2 + p));
        V x3 = simd::mul(fv, simd::loadu<V>(s3 + p));
        // Lane q of x_l (line r+l, position p+q) becomes lane l of x_q.
        simd::transpose4(x0, x1, x2, x3);
        F* d = dst + p * Wd + r;
        simd::storeu(d, x0);
        simd::storeu(d + Wd, x1);
        simd::storeu(d + 2 * Wd, x2);
        simd::storeu(d + 3 * Wd, x3);
      }
      for (; p < k; ++p) {
        F* d = dst + p * Wd + r;
        d[0] = f * s0[p];
        d[1] = f * s1[p];
        d[2] = f * s2[p];
        d[3] = f * s3[p];
      }
    }
  }
  for (; r < Wd; ++r) {
    const F* s = src + r * ld;
    for (int64_t p = 0; p < k; ++p) dst[p * Wd + r] = f * s[p];
  }
}

template <bool Cross, int Wd, class F>
QVN_SIMD_INLINE void sliver(int64_t k, const F* src, int64_t ld, F f, v4<F> fv, F* dst) {
  if constexpr (Cross) sliver_cross<Wd>(k, src, ld, f, fv, dst);
  else sliver_lines<Wd>(k, src, ld, f, fv, dst);
}

// Remainder widths, each at most once.
template <bool Cross, class F>
QVN_SIMD_INLINE void rest(int64_t, int64_t&, const F*&, int64_t, int64_t, F, v4<F>, F*&) {}
template <bool Cross, int Wd, int... More, class F>
QVN_SIMD_INLINE void rest(int64_t k, int64_t& left, const F*& src, int64_t ld, int64_t step, F f,
                          v4<F> fv, F*& dst) {
  if (left >= Wd) {
    sliver<Cross, Wd>(k, src, ld, f, fv, dst);
    src += Wd * step;
    dst += Wd * k;
    left -= Wd;
  }
  rest<Cross, More...>(k, left, src, ld, step, f, fv, dst);
}

}  // namespace pack_detail

// (K, W, source, ld, factor, destination), all by address but the two
// pointers. Cross: the lines lie across source columns (A stored T, B
// stored N); otherwise along them (A stored N, B stored T).
template <bool Cross, int Full, int... Rem, class F>
void pack_panel(const int64_t* k_, const int64_t* w_, const F* src, const int64_t* ld_,
                const F* factor, F* dst) {
  using namespace pack_detail;
  const int64_t k = *k_, ld = *ld_;
  int64_t left = *w_;
  if (k <= 0 || left <= 0) return;
  const F f = *factor;
  const v4<F> fv = simd::broadcast<v4<F>>(f);
  // One line further: the next row (along) or the next column (across).
  const int64_t step = Cross ? ld : 1;
  for (; left >= Full; left -= Full) {
    sliver<Cross, Full>(k, src, ld, f, fv, dst);
    src += Full * step;
    dst += Full * k;
  }
  rest<Cross, Rem...>(k, left, src, ld, step, f, fv, dst);
}

}  // namespace l3x
QVN_TARGET_NS_END

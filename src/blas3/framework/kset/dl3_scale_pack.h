// Beta (or alpha) scaling of a column-major block and packing of the B
// operand, for the kernel sets of the real precisions on the avx2, avx512
// and avx512_tkr targets: templates over the vector type (scaling) or the
// element type (packing) and the sliver width. Include only from a file
// compiled for one of those targets.
//
// Scaling: a factor equal to zero (either sign) stores +0.0 and never reads
// the block, so NaNs and infinities in it are cleared; any other factor, NaN
// included, multiplies every element (one rounding). Row tails use masked
// moves: nothing outside rows 0..m-1 of columns 0..n-1 is read or written.
//
// Packing: every stored value is s times its source element, one
// multiplication (also for s = 1 or -1). The panel is exactly k*n elements in
// the sliver layout of the set (whole slivers of NR columns, then one sliver
// per set bit of the remainder, widest first, each depth-major), so a sliver
// may also be written in pieces of consecutive depth ranges. Each source
// element is read once; all offsets are 64-bit products.
#pragma once

#include <cstdint>
#include <type_traits>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace dks {

template <class V>
QVN_SIMD_INLINE void scale(const int64_t* pm, const int64_t* pn, const typename V::elem* ps,
                           typename V::elem* c, const int64_t* pld) {
  using F = typename V::elem;
  const int64_t m = *pm, n = *pn, ld = *pld;
  const F s = *ps;
  if (m <= 0 || n <= 0) return;
  constexpr int64_t L = V::lanes;
  const V z = simd::zero<V>();
  if (s == F(0)) {
    for (int64_t j = 0; j < n; ++j) {
      F* col = c + j * ld;
      int64_t i = 0;
      for (; i + 2 * L <= m; i += 2 * L) simd::storeu(col + i, z), simd::storeu(col + i + L, z);
      for (; i + L <= m; i += L) simd::storeu(col + i, z);
      if (i < m) simd::store_partial(col + i, z, m - i);
    }
    return;
  }
  const V f = simd::broadcast<V>(s);
  for (int64_t j = 0; j < n; ++j) {
    F* col = c + j * ld;
    int64_t i = 0;
    for (; i + 2 * L <= m; i += 2 * L) {
      const V x0 = simd::loadu<V>(col + i), x1 = simd::loadu<V>(col + i + L);
      simd::storeu(col + i, simd::mul(f, x0));
      simd::storeu(col + i + L, simd::mul(f, x1));
    }
    for (; i + L <= m; i += L) simd::storeu(col + i, simd::mul(f, simd::loadu<V>(col + i)));
    if (i < m)
      simd::store_partial(col + i, simd::mul(f, simd::load_partial<V>(col + i, m - i)), m - i);
  }
}

// One sliver of W columns whose first source element is src. The T form
// reads each depth step's W values side by side; the N form reads each
// column down the depth.
// The 4- and 2-lane vectors of an element type (void: none in the layer).
template <class F>
struct pack_vecs;
template <>
struct pack_vecs<double> {
  using v4 = simd::f64x4;
  using v2 = simd::f64x2;
};
template <>
struct pack_vecs<float> {
  using v4 = simd::f32x4;
  using v2 = void;
};

template <int W, bool Trans, class F>
QVN_SIMD_INLINE void pack_sliver(int64_t k, const F* src, int64_t ld, F s, F* dst) {
  using V4 = typename pack_vecs<F>::v4;
  using V2 = typename pack_vecs<F>::v2;
  if constexpr (Trans) {
    if constexpr (W % 4 == 0) {
      const V4 f = simd::broadcast<V4>(s);
      for (int64_t p = 0; p < k; ++p) {
        const F* row = src + p * ld;
#pragma GCC unroll 8
        for (int c = 0; c < W; c += 4)
          simd::storeu(dst + p * W + c, simd::mul(f, simd::loadu<V4>(row + c)));
      }
    } else if constexpr (W == 2 && !std::is_void<V2>::value) {
      const V2 f = simd::broadcast<V2>(s);
      for (int64_t p = 0; p < k; ++p)
        simd::storeu(dst + p * 2, simd::mul(f, simd::loadu<V2>(src + p * ld)));
    } else if constexpr (W == 2) {
      for (int64_t p = 0; p < k; ++p) {
        simd::st(dst + p * 2, s * simd::ld(src + p * ld));
        simd::st(dst + p * 2 + 1, s * simd::ld(src + p * ld + 1));
      }
    } else {
      for (int64_t p = 0; p < k; ++p) simd::st(dst + p, s * simd::ld(src + p * ld));
    }
  } else {
    if constexpr (W == 1) {
      for (int64_t p = 0; p < k; ++p) simd::st(dst + p, s * simd::ld(src + p));
    } else {
      // Four depth steps of every column at a time: each column piece is
      // read contiguously, the products are written W apart.
      int64_t p = 0;
      for (; p + 4 <= k; p += 4)
#pragma GCC unroll 32
        for (int c = 0; c < W; ++c) {
          const F* col = src + c * ld + p;
          F* d = dst + p * W + c;
          d[0] = s * col[0];
          d[W] = s * col[1];
          d[2 * W] = s * col[2];
          d[3 * W] = s * col[3];
        }
      for (; p < k; ++p)
#pragma GCC unroll 32
        for (int c = 0; c < W; ++c) dst[p * W + c] = s * src[c * ld + p];
    }
  }
}

template <int NR, int W, bool Trans, class F>
QVN_SIMD_INLINE void pack_tails(int64_t rem, int64_t k, const F*& src, int64_t ld, F s, F*& dst) {
  if (rem & W) {
    pack_sliver<W, Trans>(k, src, ld, s, dst);
    src += Trans ? W : W * ld;
    dst += W * k;
  }
  if constexpr (W > 1) pack_tails<NR, W / 2, Trans>(rem, k, src, ld, s, dst);
}

constexpr int top_bit_below(int g) {
  int b = 1;
  while (b * 2 < g) b *= 2;
  return b;
}

template <int NR, bool Trans, class F>
QVN_SIMD_INLINE void pack_b(const int64_t* pk, const int64_t* pn, const F* src,
                            const int64_t* pld, const F* ps, F* dst) {
  const int64_t k = *pk, n = *pn, ld = *pld;
  const F s = *ps;
  if (k <= 0 || n <= 0) return;
  int64_t j = 0;
  for (; n - j >= NR; j += NR) {
    pack_sliver<NR, Trans>(k, src, ld, s, dst);
    src += Trans ? NR : NR * ld;
    dst += NR * k;
  }
  pack_tails<NR, top_bit_below(NR), Trans>(n - j, k, src, ld, s, dst);
}

}  // namespace dks
QVN_TARGET_NS_END

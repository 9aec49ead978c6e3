// The unrolled right-side DTRMM product of the avx target: B := B*op(A)
// for a triangle of fixed order N with its coefficients formed once per
// call. Every new element is a left-to-right chain over ascending k:
//   B'(i, j) = (...((t(k1) + t(k2)) + t(k3)) + ...)
// with t(k) = c(k, j)*B(i, k), rounded before it is added, and k from 0 to
// j (op(A) upper, diagonal term last) or from j to N-1 (op(A) lower,
// diagonal term first). In the unit-alpha-one form the diagonal term is
// B(i, j) itself and the column whose sum holds only that term is neither
// computed nor stored. A step reads all N columns of its rows before it
// writes any, so the product can be formed in place.
//
// Include only from files compiled for the avx target.
#pragma once

#include <cstdint>

#include "blas3/d/avx/dgemm_small_blocks.h"

QVN_TARGET_NS_BEGIN
namespace rbody {

using small_blk::run;

// The coefficients of an order-N triangle: c[k][j], only the op(A)
// triangle's entries set (the diagonal unused in the unit-alpha-one form).
template <int N>
struct coefs {
  double c[N][N];
};

template <int N, bool OpUpper>
constexpr int kfirst(int j) { return OpUpper ? 0 : j; }
template <int N, bool OpUpper>
constexpr int klast(int j) { return OpUpper ? j : N - 1; }

// The column that only the diagonal term feeds.
template <int N, bool OpUpper>
constexpr int lone_column() { return OpUpper ? 0 : N - 1; }

// R consecutive lanes of one operand column: contiguous (Lanes = 1) or
// gathered from elements ls apart.
template <int R>
QVN_SIMD_INLINE run<R> lanes_load(const double* p, int64_t ls) {
  if constexpr (R == 0) {
    return {};
  } else {
    constexpr int W = run<R>::W;
    small_blk::vec<W> h;
    if constexpr (W == 4) h.v = _mm256_setr_pd(p[0], p[ls], p[2 * ls], p[3 * ls]);
    else if constexpr (W == 2) h.v = _mm_setr_pd(p[0], p[ls]);
    else h.v = p[0];
    return {h, lanes_load<R - W>(p + W * ls, ls)};
  }
}
template <int R>
QVN_SIMD_INLINE void lanes_store(double* p, int64_t ls, const run<R>& x) {
  if constexpr (R > 0) {
    constexpr int W = run<R>::W;
    if constexpr (W == 4) {
      const __m128d lo = _mm256_castpd256_pd128(x.h.v), hi = _mm256_extractf128_pd(x.h.v, 1);
      _mm_storel_pd(p, lo), _mm_storeh_pd(p + ls, lo);
      _mm_storel_pd(p + 2 * ls, hi), _mm_storeh_pd(p + 3 * ls, hi);
    } else if constexpr (W == 2) {
      _mm_storel_pd(p, x.h.v), _mm_storeh_pd(p + ls, x.h.v);
    } else {
      *p = x.h.v;
    }
    lanes_store<R - W>(p + W * ls, ls, x.t);
  }
}

// One lane of an operand column, alone in lane 0 (scalar moves, so a store
// forwards to the next load of the same element).
QVN_SIMD_INLINE run<4> load_lane(const double* p) {
  run<4> x;
  x.h.v = simd::load_first<simd::f64x4>(p).v;
  return x;
}
QVN_SIMD_INLINE void store_lane(double* p, const run<4>& y) {
  simd::store_first(p, simd::f64x4{y.h.v});
}

// One step over R lanes starting at b (R = 4 and Lane: the first alone).
// Operand column j starts at b + j*js; its lanes lie 1 apart (Gather false:
// rows of B, the right side) or ls apart (Gather true: columns of B, the
// left side seen transposed). Every lane runs the same sums, so a result
// does not depend on the step that takes it.
// GCC 12 fully unrolls these loops and then warns about a coefficient one
// past the triangle on a path the unit-column skip makes unreachable
// (k and j never leave 0 .. N-1); the warning is silenced here only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
template <int N, bool OpUpper, bool UnitOne, int R, bool Gather>
QVN_SIMD_INLINE void step(const coefs<N>& e, double* b, int64_t js, int64_t ls, bool lane = false) {
  run<R> x[N];
  if (R != 4 || !lane) {
#pragma GCC unroll 16
    for (int j = 0; j < N; ++j)
      x[j] = Gather ? lanes_load<R>(b + j * js, ls) : small_blk::rload<R>(b + j * js);
  } else if constexpr (R == 4) {
#pragma GCC unroll 16
    for (int j = 0; j < N; ++j) x[j] = load_lane(b + j * js);
  }
  run<R> y[N];
#pragma GCC unroll 16
  for (int j = 0; j < N; ++j) {
    if (UnitOne && j == lone_column<N, OpUpper>()) continue;
    const int k0 = kfirst<N, OpUpper>(j), k1 = klast<N, OpUpper>(j);
    auto term = [&](int k) {
      return (UnitOne && k == j) ? x[k] : small_blk::rscale(x[k], e.c[k][j]);
    };
    run<R> s = term(k0);
#pragma GCC unroll 16
    for (int k = k0 + 1; k <= k1; ++k) s = small_blk::radd(s, term(k));
    y[j] = s;
  }
  if (R != 4 || !lane) {
#pragma GCC unroll 16
    for (int j = 0; j < N; ++j) {
      if (UnitOne && j == lone_column<N, OpUpper>()) continue;
      if constexpr (Gather) lanes_store(b + j * js, ls, y[j]);
      else small_blk::rto(b + j * js, y[j]);
    }
  } else if constexpr (R == 4) {
#pragma GCC unroll 16
    for (int j = 0; j < N; ++j) {
      if (UnitOne && j == lone_column<N, OpUpper>()) continue;
      store_lane(b + j * js, y[j]);
    }
  }
}
#pragma GCC diagnostic pop

// Lanes in steps of Big (more than 4) while Big remain, then of four,
// then one at a time through the same four-lane body. m lanes in all.
template <int N, bool OpUpper, bool UnitOne, int Big, bool Gather = false>
QVN_SIMD_INLINE void walk(const coefs<N>& e, int64_t m, double* b, int64_t js, int64_t ls = 1) {
  int64_t i = 0;
  if constexpr (Big > 4)
    for (; i + Big <= m; i += Big) step<N, OpUpper, UnitOne, Big, Gather>(e, b + i * ls, js, ls);
  // One loop, so the four-lane body is there once.
  while (i < m) {
    const bool lane = m - i < 4;
    step<N, OpUpper, UnitOne, 4, Gather>(e, b + i * ls, js, ls, lane);
    i += lane ? 1 : 4;
  }
}

// Forms the coefficients from op(A)(k, j) = opa(k, j): alpha folded in
// unless alpha is 1; a unit diagonal gives alpha (unused in the
// unit-alpha-one form, and A's diagonal is never read).
template <int N, bool OpUpper, class OpA>
QVN_SIMD_INLINE coefs<N> form(OpA opa, bool unit, double alpha) {
  coefs<N> e;
  const bool one = alpha == 1.0;
  for (int j = 0; j < N; ++j)
    for (int k = kfirst<N, OpUpper>(j); k <= klast<N, OpUpper>(j); ++k) {
      if (k == j && unit) e.c[k][j] = alpha;
      else e.c[k][j] = one ? opa(k, j) : alpha * opa(k, j);
    }
  return e;
}

}  // namespace rbody
QVN_TARGET_NS_END

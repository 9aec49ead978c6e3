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

// One step over R rows starting at b (row i of column 0).
template <int N, bool OpUpper, bool UnitOne, int R>
QVN_SIMD_INLINE void step(const coefs<N>& e, double* b, int64_t ldb) {
  run<R> x[N];
#pragma GCC unroll 16
  for (int j = 0; j < N; ++j) x[j] = small_blk::rload<R>(b + j * ldb);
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
#pragma GCC unroll 16
  for (int j = 0; j < N; ++j) {
    if (UnitOne && j == lone_column<N, OpUpper>()) continue;
    small_blk::rto(b + j * ldb, y[j]);
  }
}

// Rows in steps of Big while Big remain, then of Mid over what Mid covers,
// then single rows (Mid = 0: none).
template <int N, bool OpUpper, bool UnitOne, int Big, int Mid>
QVN_SIMD_INLINE void walk(const coefs<N>& e, int64_t m, double* b, int64_t ldb) {
  int64_t i = 0;
  for (; i + Big <= m; i += Big) step<N, OpUpper, UnitOne, Big>(e, b + i, ldb);
  if constexpr (Mid > 0)
    for (; i + Mid <= m; i += Mid) step<N, OpUpper, UnitOne, Mid>(e, b + i, ldb);
  for (; i < m; ++i) step<N, OpUpper, UnitOne, 1>(e, b + i, ldb);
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

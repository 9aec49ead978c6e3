// The in-register TRMM of the real precisions for triangles of order 1 to
// 10: B := alpha*op(A)*B (side L, order M) or alpha*B*op(A) (side R, order
// N), in place, with no work memory and no calls. One template over the
// vector type (its element the precision's real type), the order, the
// side, the effective triangle (that of op(A)) and the kind of kernel; the
// entry picks its instance once per call.
//
// Coefficients: alpha is folded into the triangle once per call, each
// c = alpha*op(A)(i, k) one rounded product (no product when alpha is
// exactly 1). A unit diagonal with alpha exactly 1 takes the unit kernel,
// where the old value is the diagonal term; with any other alpha (NaN
// included) the diagonal coefficients are alpha itself and A's diagonal has
// no effect. The other triangle of A is never read.
//
// Arithmetic of every result, the same in the grouped and the single paths:
// the terms in increasing k, the first one a rounded product (the unit
// kernel starts from the old value instead), each further one added by a
// fused multiply-add. The unit kernel leaves the row (side L) or column
// (side R) that has no off-diagonal term unwritten.
//
// Sweep: side L gathers row i of V::lanes columns into one vector while
// that many columns remain and ldb is not 0 (with ldb 0 every column is the
// same storage and the columns are transformed one after another); side R
// loads V::lanes contiguous rows of each column. What is left goes through
// the same vector body: side L one column at a time in lane 0, side R one
// masked slice of the last rows (the lanes are independent, so no result
// depends on its lane). Every element of a column or row is read before
// any of it is written. alpha = 0 (either sign) stores +0.0 over the block
// without reading A or B. Letters: first character, case ignored.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "blas3/framework/dl3x_members.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace dtrmm_small {

// The element type of a member's vectors (the precision's real type).
template <class V>
using fe = typename V::elem;

// Scalar and vector forms of the two operations of a sum.
template <class F, std::enable_if_t<std::is_floating_point<F>::value, int> = 0>
QVN_SIMD_INLINE F mul_t(F c, F x) {
  return c * x;
}
template <class F, std::enable_if_t<std::is_floating_point<F>::value, int> = 0>
QVN_SIMD_INLINE F fma_t(F c, F x, F y) {
  return std::fma(c, x, y);
}
template <class V, std::enable_if_t<!std::is_floating_point<V>::value, int> = 0>
QVN_SIMD_INLINE V mul_t(V c, V x) {
  return simd::mul(c, x);
}
template <class V, std::enable_if_t<!std::is_floating_point<V>::value, int> = 0>
QVN_SIMD_INLINE V fma_t(V c, V x, V y) {
  return simd::fma(c, x, y);
}

// First and last k of the sum of result i.
template <int P, bool Left, bool Lower>
constexpr int k_first(int i) { return Left == Lower ? 0 : i; }
template <int P, bool Left, bool Lower>
constexpr int k_last(int i) { return Left == Lower ? i : P - 1; }
// Whether result i is written (the unit kernel skips the one with no
// off-diagonal term).
template <int P, bool Left, bool Lower, bool Unit>
constexpr bool written(int i) {
  return !Unit || k_first<P, Left, Lower>(i) != k_last<P, Left, Lower>(i);
}

// y(i) from the old values x; c[r][s] is the coefficient of op(A)(r, s).
template <int P, bool Left, bool Lower, bool Unit, class T, class C>
QVN_SIMD_INLINE void apply(const C (&c)[P][P], const T (&x)[P], T (&y)[P]) {
#pragma GCC unroll 10
  for (int i = 0; i < P; ++i) {
    const int k0 = k_first<P, Left, Lower>(i), k1 = k_last<P, Left, Lower>(i);
    T acc = x[i];
    bool started = Unit;
#pragma GCC unroll 10
    for (int k = k0; k <= k1; ++k) {
      if (Unit && k == i) continue;
      const C& cf = Left ? c[i][k] : c[k][i];
      acc = started ? fma_t(cf, x[k], acc) : mul_t(cf, x[k]);
      started = true;
    }
    y[i] = acc;
  }
}

// Side L: V::lanes columns from column j gathered row by row into vectors,
// transformed and written back.
template <class V, int P, class Apply, class Written>
QVN_SIMD_INLINE void left_block(int64_t j, int64_t ldb, fe<V>* b, Apply body, Written written) {
  constexpr int L = V::lanes;
  alignas(64) fe<V> t[P][L];
  for (int q = 0; q < L; ++q)
#pragma GCC unroll 10
    for (int i = 0; i < P; ++i) t[i][q] = b[i + (j + q) * ldb];
  V x[P], y[P];
#pragma GCC unroll 10
  for (int i = 0; i < P; ++i) x[i] = simd::loadu<V>(t[i]);
  body(x, y);
#pragma GCC unroll 10
  for (int i = 0; i < P; ++i) simd::storeu(t[i], y[i]);
  for (int q = 0; q < L; ++q)
#pragma GCC unroll 10
    for (int i = 0; i < P; ++i)
      if (written(i)) b[i + (j + q) * ldb] = t[i][q];
}

// Side L: one column in lane 0 of the vectors, the same instructions as a
// group of columns lane by lane.
template <class V, int P, class Apply, class Written>
QVN_SIMD_INLINE void left_column(fe<V>* col, Apply body, Written written) {
  V x[P], y[P];
#pragma GCC unroll 10
  for (int i = 0; i < P; ++i) x[i] = simd::load_first<V>(col + i);
  body(x, y);
#pragma GCC unroll 10
  for (int i = 0; i < P; ++i)
    if (written(i)) simd::store_first(col + i, y[i]);
}

// Side R: rows r .. r+cnt-1 (cnt <= V::lanes) of every column; a short
// slice is read and written with masked moves.
template <class V, int P, class Apply, class Written>
QVN_SIMD_INLINE void right_block(int64_t r, int64_t cnt, int64_t ldb, fe<V>* b, Apply body,
                                 Written written) {
  V x[P], y[P];
  if (cnt == V::lanes) {
#pragma GCC unroll 10
    for (int k = 0; k < P; ++k) x[k] = simd::loadu<V>(b + r + k * ldb);
  } else {
#pragma GCC unroll 10
    for (int k = 0; k < P; ++k) x[k] = simd::load_partial<V>(b + r + k * ldb, cnt);
  }
  body(x, y);
  if (cnt == V::lanes) {
#pragma GCC unroll 10
    for (int k = 0; k < P; ++k)
      if (written(k)) simd::storeu(b + r + k * ldb, y[k]);
  } else {
#pragma GCC unroll 10
    for (int k = 0; k < P; ++k)
      if (written(k)) simd::store_partial(b + r + k * ldb, y[k], cnt);
  }
}

// The coefficients of an order-P triangle broadcast, c[r][s] at c[r*P + s]
// for the entries op(A)(r, s) of the effective triangle (the diagonal only
// when not Unit); nothing else is read.
template <class V, int P, bool Lower, bool Unit>
QVN_SIMD_INLINE void broadcast_coefs(V (&cv)[P][P], const fe<V>* c) {
#pragma GCC unroll 10
  for (int r = 0; r < P; ++r)
#pragma GCC unroll 10
    for (int s = Lower ? 0 : r; s <= (Lower ? r : P - 1); ++s)
      if (!(Unit && r == s)) cv[r][s] = simd::broadcast<V>(c[r * P + s]);
}

// Every column (side L) or row (side R) goes through the one vector body:
// whole groups of columns, then the last few one at a time in lane 0; rows
// in slices of V::lanes, the last slice masked. The lanes are independent,
// so a result does not depend on the lane it takes. With ldb 0 (side L)
// the columns, all one storage, are transformed one after another.
template <class V, int P, bool Left, bool Lower, bool Unit>
void kernel(const fe<V>* c, int64_t m, int64_t n, int64_t ldb, fe<V>* b) {
  constexpr int L = V::lanes;
  if (Left ? n <= 0 : m <= 0) return;
  V cv[P][P];
  broadcast_coefs<V, P, Lower, Unit>(cv, c);
  auto body = [&](const V (&x)[P], V (&y)[P]) { apply<P, Left, Lower, Unit>(cv, x, y); };
  auto wr = [](int i) { return written<P, Left, Lower, Unit>(i); };
  if (Left) {
    int64_t j = 0;
    if (ldb != 0)
      for (; j + L <= n; j += L) left_block<V, P>(j, ldb, b, body, wr);
    for (; j < n; ++j) left_column<V, P>(b + j * ldb, body, wr);
  } else {
    for (int64_t r = 0; r < m; r += L) right_block<V, P>(r, m - r < L ? m - r : L, ldb, b, body, wr);
  }
}

// Reads the effective triangle of order P and folds alpha in: c[r*P + s]
// for op(A)(r, s). One out-of-line body per order serves every side, kind
// and triangle.
template <int P, class F>
QVN_OUT_OF_LINE void fold(F* c, bool lower, bool unit, bool notrans, bool unit_diag, F alpha,
                          const F* a, int64_t lda) {
  // op(A)(r, s) = a[r*rs + s*cs]
  const int64_t rs = notrans ? 1 : lda, cs = notrans ? lda : 1;
  const bool scale = alpha != 1.0;
  for (int r = 0; r < P; ++r) {
    const int s0 = lower ? 0 : r, s1 = lower ? r : P - 1;
    const F* ar = a + r * rs;
    F* cr = c + r * P;
    if (scale)
      for (int s = s0; s <= s1; ++s) cr[s] = alpha * ar[s * cs];
    else
      for (int s = s0; s <= s1; ++s) cr[s] = ar[s * cs];
  }
  // The diagonal: unused by the unit kernel, alpha itself on any other
  // unit diagonal (A's diagonal has no effect).
  if (!unit && unit_diag)
    for (int r = 0; r < P; ++r) c[r * P + r] = alpha;
}

template <class V, int P, bool Left, bool Lower, bool Unit>
void order_case(bool notrans, bool unit_diag, fe<V> alpha, const fe<V>* a, int64_t lda,
                int64_t m, int64_t n, int64_t ldb, fe<V>* b) {
  fe<V> c[P * P];
  fold<P>(c, Lower, Unit, notrans, unit_diag, alpha, a, lda);
  kernel<V, P, Left, Lower, Unit>(c, m, n, ldb, b);
}

template <class F>
using case_fn = void(bool, bool, F, const F*, int64_t, int64_t, int64_t, int64_t, F*);

// The ten orders of one side, effective triangle and kind.
template <class F>
struct case_row_t {
  case_fn<F>* f[10];
};
// A kernel form names its order cases as Form::fn<V, order, Left, Lower, Unit>.
template <class V, class Form, bool Left, bool Lower, bool Unit, int... I>
constexpr case_row_t<fe<V>> case_row(std::integer_sequence<int, I...>) {
  return case_row_t<fe<V>>{{Form::template fn<V, I + 1, Left, Lower, Unit>...}};
}
struct plain_form {
  template <class V, int P, bool Left, bool Lower, bool Unit>
  static constexpr case_fn<fe<V>>* fn = &order_case<V, P, Left, Lower, Unit>;
};

// The checks and the case table shared by the kernel forms.
template <class V, class Form>
void entry_of(const char* side, const char* uplo, const char* transa, const char* diag,
           const int64_t* mp, const int64_t* np, const fe<V>* alphap, int64_t lda,
           const fe<V>* a, int64_t ldb, fe<V>* b) {
  const int64_t m = *mp, n = *np;
  const fe<V> alpha = *alphap;
  const bool notrans = (*transa & ~0x20) == 'N', up = (*uplo & ~0x20) == 'U';
  const bool lower = notrans != up;
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = 0.0;
    return;
  }
  const bool left = (*side & ~0x20) == 'L';
  const int64_t order = left ? m : n;
  if (order < 1 || order > 10) return;
  const bool unit_diag = (*diag & ~0x20) == 'U';
  const bool unit = unit_diag && alpha == 1.0;
  if (order == 1 && unit) return;
  using seq = std::make_integer_sequence<int, 10>;
  static constexpr case_row_t<fe<V>> t[2][2][2] = {
      {{case_row<V, Form, false, false, false>(seq{}),
        case_row<V, Form, false, false, true>(seq{})},
       {case_row<V, Form, false, true, false>(seq{}),
        case_row<V, Form, false, true, true>(seq{})}},
      {{case_row<V, Form, true, false, false>(seq{}),
        case_row<V, Form, true, false, true>(seq{})},
       {case_row<V, Form, true, true, false>(seq{}),
        case_row<V, Form, true, true, true>(seq{})}}};
  t[left][lower][unit].f[order - 1](notrans, unit_diag, alpha, a, lda, m, n, ldb, b);
}

template <class V>
void entry(const char* side, const char* uplo, const char* transa, const char* diag,
           const int64_t* mp, const int64_t* np, const fe<V>* alphap, int64_t lda,
           const fe<V>* a, int64_t ldb, fe<V>* b) {
  entry_of<V, plain_form>(side, uplo, transa, diag, mp, np, alphap, lda, a, ldb, b);
}

}  // namespace dtrmm_small
QVN_TARGET_NS_END

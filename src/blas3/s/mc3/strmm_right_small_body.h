// The right-side small-triangle STRMM kernels of the mc3 and avx targets,
// B := alpha*B*op(A), one template. Orders 2 to 8 run unrolled row passes
// (a block of rows in one vector per column, then single rows; every entry
// of a row read before any is written) with the coefficients alpha*op(A)
// formed once; orders of 9 and more run column loops. Order 1, and order 2
// with a unit diagonal and alpha 1, go to the level-1 routines. The
// targets differ in the height of the row blocks (4 or 8), which decides
// the rows that take the one exception of the upper, op A member.
// Files compiled for a CPU target only (the code lands in its namespace).
#pragma once

#include "blas1/level1.h"
#include "blas1/level1_entry.h"
#include "blas3/s/mc3/strsm_unblocked_body.h"

QVN_TARGET_NS_BEGIN

namespace strmm_rs {

using V4 = simd::f32x4;
using namespace strsm_unb;
using col_shape = shape<V4, 8, mid::none>;

enum class rk { upper_n, lower_n, upper_t, lower_t };

template <class T> QVN_SIMD_INLINE T vadd(T x, T y) { return simd::add(x, y); }
QVN_SIMD_INLINE float vadd(float x, float y) { return x + y; }

template <rk K>
struct member {
  static constexpr bool trans = K == rk::upper_t || K == rk::lower_t;
  // Column j takes the columns k < j (upper_n, lower_t) or k > j.
  static constexpr bool before = K == rk::upper_n || K == rk::lower_t;
};

// One row group of the unrolled paths. c[k][j] holds the coefficient of
// b_k in new column j (alpha applied unless alpha is 1), dg[j] the diagonal
// factor; plain: unit diagonal with alpha 1 (b_j itself, no factor).
template <rk K, class T>
QVN_SIMD_INLINE void rows(int n, const float (*c)[8], const float* dg, bool plain, bool exc,
                          float* b, int64_t ldb) {
  using M = member<K>;
  T x[8], y[8];
  for (int j = 0; j < n; ++j) x[j] = ld<T>(b + j * ldb);
  for (int j = 0; j < n; ++j) {
    const T diag_term = plain ? x[j] : vmul(bc<T>(dg[j]), x[j]);
    auto p = [&](int k) { return vmul(bc<T>(c[k][j]), x[k]); };
    T t;
    if (M::before) {
      if (j == 0) {
        t = diag_term;
      } else {
        int k0 = 1;
        if (exc && j >= 4) {
          t = vadd(vadd(p(0), p(1)), vadd(p(2), p(3)));
          k0 = 4;
        } else {
          t = p(0);
        }
        for (int k = k0; k < j; ++k) t = vadd(t, p(k));
        t = vadd(t, diag_term);
      }
    } else {
      t = diag_term;
      for (int k = j + 1; k < n; ++k) t = vadd(t, p(k));
    }
    y[j] = t;
  }
  const int skip = plain ? (M::before ? 0 : n - 1) : -1;
  for (int j = 0; j < n; ++j)
    if (j != skip) st(b + j * ldb, y[j]);
}

// y := y + s*x over a column.
QVN_SIMD_INLINE void add_col(int64_t m, float s, const float* x, float* y) {
  each<col_shape>(m, [&](int64_t i, auto t) {
    using T = decltype(t);
    st(y + i, vadd(ld<T>(y + i), vmul(bc<T>(s), ld<T>(x + i))));
  });
}
// y1 += s1*x1 then += s2*x2 (one target, two sources).
QVN_SIMD_INLINE void add_col2(int64_t m, float s1, const float* x1, float s2, const float* x2,
                              float* y) {
  each<col_shape>(m, [&](int64_t i, auto t) {
    using T = decltype(t);
    const T v = vadd(ld<T>(y + i), vmul(bc<T>(s1), ld<T>(x1 + i)));
    st(y + i, vadd(v, vmul(bc<T>(s2), ld<T>(x2 + i))));
  });
}
QVN_SIMD_INLINE void scale_col(int64_t m, float s, float* y) {
  each<col_shape>(m, [&](int64_t i, auto t) {
    using T = decltype(t);
    st(y + i, vmul(bc<T>(s), ld<T>(y + i)));
  });
}

// P: V (the vector of the row blocks: four or eight rows) and scal (the
// level-1 scaling of order 1).
template <class P, rk K>
void kernel(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
            const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  using M = member<K>;
  const int64_t N = *n;
  if (N <= 0) return;
  const int64_t Mr = *m, LDA = *lda, LDB = *ldb;
  const bool nonunit = *diag == 'N' || *diag == 'n';
  const float al = *alpha;
  const bool one = al == 1.0f;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * LDA]; };
  auto op = [&](int64_t k, int64_t j) { return M::trans ? A(j, k) : A(k, j); };
  auto col = [&](int64_t j) { return b + j * LDB; };
  static const int64_t inc = 1;

  if (N == 1) {
    if (!nonunit && one) return;
    const float s = nonunit ? (one ? A(0, 0) : al * A(0, 0)) : al;
    P::scal(m, &s, b, &inc);
    return;
  }
  if (N == 2 && !nonunit && one) {
    // The off-diagonal element times one column into the other.
    const float e = M::trans ? (K == rk::upper_t ? A(0, 1) : A(1, 0))
                             : (K == rk::upper_n ? A(0, 1) : A(1, 0));
    const bool into1 = K == rk::upper_n || K == rk::lower_t;
    saxpy_front(m, &e, into1 ? col(0) : col(1), &inc, into1 ? col(1) : col(0), &inc);
    return;
  }
  if (N <= 8) {
    const int nn = static_cast<int>(N);
    float c[8][8] = {}, dg[8] = {};
    for (int j = 0; j < nn; ++j) {
      for (int k = 0; k < nn; ++k) {
        if (k == j || (M::before ? k > j : k < j)) continue;
        c[k][j] = one ? op(k, j) : al * op(k, j);
      }
      dg[j] = nonunit ? (one ? A(j, j) : al * A(j, j)) : al;
    }
    if (Mr <= 0) return;
    const bool plain = !nonunit && one;
    const bool exc = plain && K == rk::upper_n && nn >= 5;
    // Whole row blocks, then (order 2 only) four rows, then single rows:
    // only the single rows take the exception above.
    using V = typename P::V;
    constexpr int64_t W = V::lanes;
    int64_t i = 0;
    for (; i + W <= Mr; i += W) rows<K, V>(nn, c, dg, plain, false, b + i, LDB);
    if (nn == 2)
      for (; i + 4 <= Mr; i += 4) rows<K, V4>(nn, c, dg, plain, false, b + i, LDB);
    for (; i < Mr; ++i) rows<K, float>(nn, c, dg, plain, exc, b + i, LDB);
    return;
  }
  auto s_of = [&](int64_t j) { return nonunit ? al * A(j, j) : al; };
  if (K == rk::upper_n || K == rk::lower_n) {
    // Target columns in the order that keeps the sources at their entry
    // values: upper from the right, lower from the left.
    for (int64_t t = 0; t < N; ++t) {
      const int64_t j = K == rk::upper_n ? N - 1 - t : t;
      if (!(K == rk::upper_n && !nonunit && one)) scale_col(Mr, s_of(j), col(j));
      const int64_t lo = K == rk::upper_n ? 0 : j + 1, hi = K == rk::upper_n ? j : N;
      int64_t k = lo;
      for (; k + 2 <= hi; k += 2)
        add_col2(Mr, al * A(k, j), col(k), al * A(k + 1, j), col(k + 1), col(j));
      if (k < hi) add_col(Mr, al * A(k, j), col(k), col(j));
    }
  } else {
    // Source columns: each adds into the open targets two at a time, then
    // takes its own factor.
    for (int64_t t = 0; t < N; ++t) {
      const int64_t k = K == rk::upper_t ? t : N - 1 - t;
      const int64_t lo = K == rk::upper_t ? 0 : k + 1, hi = K == rk::upper_t ? k : N;
      int64_t j = lo;
      for (; j + 2 <= hi; j += 2) {
        add_col(Mr, al * A(j, k), col(k), col(j));
        add_col(Mr, al * A(j + 1, k), col(k), col(j + 1));
      }
      if (j < hi) add_col(Mr, al * A(j, k), col(k), col(j));
      const float s = s_of(k);
      if (!(s == 1.0f)) scale_col(Mr, s, col(k));
    }
  }
}

}  // namespace strmm_rs
QVN_TARGET_NS_END

// Reference programs of the unpacked DTRSM and DTRMM of the avx2, avx512 and
// avx512_tkr kernel sets, element by element in plain C++, over the
// precision's real type.
//
// The cases follow the standard loop orders: column updates are fused
// (y - c*x for the solve, y + c*x for the product), the solve divides by
// the diagonal, scalings are single products, alpha == 1 skips the solve's
// scalings and the product's transposed right-side scaling by a factor of 1,
// and the product skips a zero B(k, j) on side L with op(A) = A. Only the
// inner products of the side L transposed cases differ between the sets:
//   avx2 (form 0): from 16 terms, sums q = 0..3 of lanes 0..3 take term
//     16c + 4q + l (the first sum starts with t in lane 0), fused; t =
//     reduce((s0 + s1) + (s2 + s3)); then groups of 4 into lanes starting
//     (t, 0, 0, 0), unfused, reduced; then single terms, unfused; reduce(v)
//     = (v0 + v2) + (v1 + v3);
//   avx512 (form 1): lane l of sum q takes term 32c + 8q + l, fused; the
//     joined (s0 + s1) + (s2 + s3) takes the rest, term 32C + 8r + l in lane
//     l; reduced ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)), then + t;
//   avx512_tkr (form 2): term 16c + l into P(l), 16c + 8 + l into Q(l), the
//     rest into P by lanes; w(l) = (P + Q)(l) + (P + Q)(l + 4); result
//     (w2 + w1) + (w3 + w0), then + t.
#pragma once

#include <cstdint>

#include "simd/reference.h"

namespace qvn {
namespace ref {

// t plus (sub: minus) the sum of x(i)*y(i), i < n, n >= 1.
template <class F>
inline F nopack_dot(int form, bool sub, F t, const F* x, const F* y,
                         int64_t n) {
  auto prod = [&](int64_t i) { return sub ? -x[i] : x[i]; };  // fused with y[i]
  if (form == 0) {
    int64_t i = 0;
    if (n >= 16) {
      F s[16] = {t};
      for (; i + 16 <= n; i += 16)
        for (int e = 0; e < 16; ++e) s[e] = fused(prod(i + e), y[i + e], s[e]);
      F u[4];
      for (int l = 0; l < 4; ++l) u[l] = (s[l] + s[4 + l]) + (s[8 + l] + s[12 + l]);
      t = (u[0] + u[2]) + (u[1] + u[3]);
    }
    if (n - i >= 4) {
      F v[4] = {t, 0.0, 0.0, 0.0};
      for (; n - i >= 4; i += 4)
        for (int l = 0; l < 4; ++l)
          v[l] = sub ? v[l] - x[i + l] * y[i + l] : v[l] + x[i + l] * y[i + l];
      t = (v[0] + v[2]) + (v[1] + v[3]);
    }
    for (; i < n; ++i) t = sub ? t - x[i] * y[i] : t + x[i] * y[i];
    return t;
  }
  if (form == 1) {
    F s[32] = {};
    const int64_t whole = n / 32 * 32;
    for (int64_t i = 0; i < whole; ++i) s[i % 32] = fused(prod(i), y[i], s[i % 32]);
    F j8[8];
    for (int l = 0; l < 8; ++l) j8[l] = (s[l] + s[8 + l]) + (s[16 + l] + s[24 + l]);
    for (int64_t i = whole; i < n; ++i)
      j8[(i - whole) % 8] = fused(prod(i), y[i], j8[(i - whole) % 8]);
    return (((j8[0] + j8[4]) + (j8[2] + j8[6])) + ((j8[1] + j8[5]) + (j8[3] + j8[7]))) + t;
  }
  F p[8] = {}, q[8] = {};
  const int64_t whole = n / 16 * 16;
  for (int64_t i = 0; i < whole; ++i) {
    F& acc = (i % 16) < 8 ? p[i % 8] : q[i % 8];
    acc = fused(prod(i), y[i], acc);
  }
  for (int64_t i = whole; i < n; ++i) p[(i - whole) % 8] = fused(prod(i), y[i], p[(i - whole) % 8]);
  F r[8], w[4];
  for (int l = 0; l < 8; ++l) r[l] = p[l] + q[l];
  for (int l = 0; l < 4; ++l) w[l] = r[l] + r[l + 4];
  return ((w[2] + w[1]) + (w[3] + w[0])) + t;
}

template <class F>
inline void dtrxm_nopack_ref(int form, bool solve, char side, char uplo, char transa, char diag,
                             int64_t m, int64_t n, F alpha, const F* a, int64_t lda,
                             F* b, int64_t ldb) {
  if (n == 0 || (solve && m == 0)) return;
  const bool left = side == 'L', upper = uplo == 'U', notr = transa == 'N', nonunit = diag == 'N';
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto B = [&](int64_t i, int64_t j) -> F& { return b[i + j * ldb]; };
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) B(i, j) = 0.0;
    return;
  }
  // y(:, j) op= c * x(:, k): fused, sign by solve/product.
  auto upd = [&](F& y, F c, F x) { y = fused(solve ? -c : c, x, y); };
  for (int64_t jj = 0; jj < n; ++jj) {
    if (!left) break;
    const int64_t j = jj;
    if (notr) {
      if (solve) {
        if (!(alpha == 1.0))
          for (int64_t i = 0; i < m; ++i) B(i, j) = alpha * B(i, j);
        for (int64_t s = 0; s < m; ++s) {
          const int64_t k = upper ? m - 1 - s : s;
          if (nonunit) B(k, j) = B(k, j) / A(k, k);
          for (int64_t i = upper ? 0 : k + 1; i < (upper ? k : m); ++i)
            upd(B(i, j), B(k, j), A(i, k));
        }
      } else {
        for (int64_t s = 0; s < m; ++s) {
          const int64_t k = upper ? s : m - 1 - s;
          if (B(k, j) == 0.0) continue;
          const F t = alpha * B(k, j);
          if (!upper) B(k, j) = nonunit ? t * A(k, k) : t;
          for (int64_t i = upper ? 0 : k + 1; i < (upper ? k : m); ++i) upd(B(i, j), t, A(i, k));
          if (upper) B(k, j) = nonunit ? t * A(k, k) : t;
        }
      }
    } else {
      for (int64_t s = 0; s < m; ++s) {
        const int64_t i = (upper == solve) ? s : m - 1 - s;
        F t = solve ? alpha * B(i, j) : (nonunit ? B(i, j) * A(i, i) : B(i, j));
        const int64_t lo = upper ? 0 : i + 1, cnt = upper ? i : m - 1 - i;
        if (cnt > 0) t = nopack_dot(form, solve, t, &a[lo + i * lda], &B(lo, j), cnt);
        if (solve && nonunit) t = t / A(i, i);
        B(i, j) = solve ? t : t * alpha;
      }
    }
  }
  if (left) return;
  if (notr) {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = (upper == solve) ? s : n - 1 - s;
      if (solve) {
        if (!(alpha == 1.0))
          for (int64_t i = 0; i < m; ++i) B(i, j) = alpha * B(i, j);
      } else {
        const F f = nonunit ? alpha * A(j, j) : alpha;
        for (int64_t i = 0; i < m; ++i) B(i, j) = f * B(i, j);
      }
      for (int64_t k = upper ? 0 : j + 1; k < (upper ? j : n); ++k) {
        const F c = solve ? A(k, j) : alpha * A(k, j);
        for (int64_t i = 0; i < m; ++i) upd(B(i, j), c, B(i, k));
      }
      if (solve && nonunit)
        for (int64_t i = 0; i < m; ++i) B(i, j) = B(i, j) / A(j, j);
    }
  } else {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t k = (upper == solve) ? n - 1 - s : s;
      if (solve && nonunit)
        for (int64_t i = 0; i < m; ++i) B(i, k) = B(i, k) / A(k, k);
      for (int64_t j = upper ? 0 : k + 1; j < (upper ? k : n); ++j) {
        const F c = solve ? A(j, k) : alpha * A(j, k);
        for (int64_t i = 0; i < m; ++i) upd(B(i, j), c, B(i, k));
      }
      const F f = solve ? alpha : (nonunit ? alpha * A(k, k) : alpha);
      if (!(f == 1.0))
        for (int64_t i = 0; i < m; ++i) B(i, k) = f * B(i, k);
    }
  }
}

}  // namespace ref
}  // namespace qvn

// Unpacked TRSM and TRMM of the real-precision avx2, avx512 and avx512_tkr
// kernel sets: the loop orders of the standard algorithms on the caller's
// arrays, with no work memory (the blocked drivers' fallback, and on avx512
// and avx512_tkr the TRSM safe path for subnormal diagonals). One template
// over the target's vector type (whose element is the precision's real
// type) and its inner-product form. Include only from a
// file compiled for one of those targets.
//
// Every element operation is fixed: column updates are one fused
// multiply-add per element (y - c*x for DTRSM, y + c*x for DTRMM), DTRSM
// divides by the diagonal (never a reciprocal), scalings are single
// products. Only the side L transposed cases take inner products, whose
// bracketing is the target's (policy Dot). Letters: first character, case
// ignored; anything but "L", "U", "N" (transa) and "N" (diag) counts as
// right, lower, transposed and unit.
#pragma once

#include <cstdint>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace dnp {

// The element type of a member's vectors (the precision's real type).
template <class V>
using fe = typename V::elem;

QVN_SIMD_INLINE bool is(const char* p, char c) { return (*p & ~0x20) == c; }

// Column steps over n elements, vectors with a masked tail: nothing outside
// the n elements is read or written.
template <class V>
QVN_SIMD_INLINE void col_scale(fe<V>* x, fe<V> c, int64_t n) {
  constexpr int64_t L = V::lanes;
  const V f = simd::broadcast<V>(c);
  int64_t i = 0;
  for (; i + L <= n; i += L) simd::storeu(x + i, simd::mul(f, simd::loadu<V>(x + i)));
  if (i < n) simd::store_partial(x + i, simd::mul(f, simd::load_partial<V>(x + i, n - i)), n - i);
}
template <class V>
QVN_SIMD_INLINE void col_div(fe<V>* x, fe<V> d, int64_t n) {
  for (int64_t i = 0; i < n; ++i) x[i] = x[i] / d;
}
// y := y + c*x (Sub: y - c*x), one rounding per element.
template <class V, bool Sub>
QVN_SIMD_INLINE void col_update(fe<V>* y, fe<V> c, const fe<V>* x, int64_t n) {
  constexpr int64_t L = V::lanes;
  const V f = simd::broadcast<V>(Sub ? -c : c);
  int64_t i = 0;
  for (; i + L <= n; i += L)
    simd::storeu(y + i, simd::fma(f, simd::loadu<V>(x + i), simd::loadu<V>(y + i)));
  if (i < n)
    simd::store_partial(
        y + i,
        simd::fma(f, simd::load_partial<V>(x + i, n - i), simd::load_partial<V>(y + i, n - i)),
        n - i);
}
template <class V>
QVN_SIMD_INLINE void col_zero(fe<V>* x, int64_t n) {
  for (int64_t i = 0; i < n; ++i) x[i] = 0.0;
}

// The inner products, t := t + sum (Sub: t - sum) of x(i)*y(i), n >= 1
// terms in increasing order, in each target's bracketing. Lanes are kept
// as arrays so that every lane's sequence is exactly the one described.
//
// avx2: from 16 terms on, four 4-lane sums (the first starting as
// (t, 0, 0, 0)) take the q-th group of 4 of every chunk of 16 by fused
// steps, joined as (s0 + s1) + (s2 + s3) and reduced (l0 + l2) + (l1 + l3);
// the next chunks of 4 go into one 4-lane sum starting (t, 0, 0, 0) with
// separate products and sums, reduced the same way; the last n mod 4 terms
// one by one, separate product and sum.
struct dot_avx2 {
  template <bool Sub, class F>
  static F run(F t, const F* x, const F* y, int64_t n) {
    int64_t i = 0;
    auto red = [](const F* l) { return (l[0] + l[2]) + (l[1] + l[3]); };
    if (n >= 16) {
      F s[4][4] = {{t, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
      for (; i + 16 <= n; i += 16)
        for (int q = 0; q < 4; ++q)
          for (int l = 0; l < 4; ++l) {
            const F p = x[i + 4 * q + l], r = y[i + 4 * q + l];
            s[q][l] = simd::sfma(Sub ? -p : p, r, s[q][l]);
          }
      F u[4];
      for (int l = 0; l < 4; ++l) u[l] = (s[0][l] + s[1][l]) + (s[2][l] + s[3][l]);
      t = red(u);
    }
    if (i + 4 <= n) {
      F s[4] = {t, 0, 0, 0};
      for (; i + 4 <= n; i += 4)
        for (int l = 0; l < 4; ++l) {
          const F p = x[i + l] * y[i + l];
          s[l] = Sub ? s[l] - p : s[l] + p;
        }
      t = red(s);
    }
    for (; i < n; ++i) {
      const F p = x[i] * y[i];
      t = Sub ? t - p : t + p;
    }
    return t;
  }
};

// avx512: four 8-lane sums take groups of 8 of every block of 32 terms
// (fused; Sub negates the products), joined as (a0 + a1) + (a2 + a3); the
// remaining n mod 32 terms go into the joined sum in 8-lane steps; lanes
// reduced ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)); then + t.
struct dot_avx512 {
  template <bool Sub, class F>
  static F run(F t, const F* x, const F* y, int64_t n) {
    F a[4][8] = {};
    int64_t i = 0;
    for (; i + 32 <= n; i += 32)
      for (int q = 0; q < 4; ++q)
        for (int l = 0; l < 8; ++l) {
          const F p = x[i + 8 * q + l];
          a[q][l] = simd::sfma(Sub ? -p : p, y[i + 8 * q + l], a[q][l]);
        }
    F s[8];
    for (int l = 0; l < 8; ++l) s[l] = (a[0][l] + a[1][l]) + (a[2][l] + a[3][l]);
    for (int l = 0; i < n; ++i, l = (l + 1) & 7) s[l] = simd::sfma(Sub ? -x[i] : x[i], y[i], s[l]);
    const F r = ((s[0] + s[4]) + (s[2] + s[6])) + ((s[1] + s[5]) + (s[3] + s[7]));
    return r + t;
  }
};

// avx512_tkr: two 8-lane sums P, Q: each block of 16 terms sends its first
// 8 into P and the last 8 into Q (fused; Sub negates the products); the
// remaining terms go into P in 8-lane steps; R = P + Q, w(l) = R(l) +
// R(l + 4), result (w2 + w1) + (w3 + w0); then + t.
struct dot_avx512_tkr {
  template <bool Sub, class F>
  static F run(F t, const F* x, const F* y, int64_t n) {
    F p[8] = {}, q[8] = {};
    int64_t i = 0;
    for (; i + 16 <= n; i += 16)
      for (int l = 0; l < 8; ++l) {
        p[l] = simd::sfma(Sub ? -x[i + l] : x[i + l], y[i + l], p[l]);
        q[l] = simd::sfma(Sub ? -x[i + 8 + l] : x[i + 8 + l], y[i + 8 + l], q[l]);
      }
    for (int l = 0; i < n; ++i, l = (l + 1) & 7) p[l] = simd::sfma(Sub ? -x[i] : x[i], y[i], p[l]);
    F w[4];
    for (int l = 0; l < 4; ++l) w[l] = (p[l] + q[l]) + (p[l + 4] + q[l + 4]);
    return ((w[2] + w[1]) + (w[3] + w[0])) + t;
  }
};

template <class V, class Dot>
void trsm(const char* side, const char* uplo, const char* transa, const char* diag,
          const int64_t* pm, const int64_t* pn, const fe<V>* palpha, const fe<V>* a,
          const int64_t* plda, fe<V>* b, const int64_t* pldb) {
  const int64_t m = *pm, n = *pn, lda = *plda, ldb = *pldb;
  if (m == 0 || n == 0) return;
  const fe<V> alpha = *palpha;
  const bool left = is(side, 'L'), upper = is(uplo, 'U'), notr = is(transa, 'N'),
             nonunit = is(diag, 'N');
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto col = [&](int64_t j) { return b + j * ldb; };
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j) col_zero<V>(col(j), m);
    return;
  }
  const bool scale = !(alpha == 1.0);
  if (left && notr) {
    for (int64_t j = 0; j < n; ++j) {
      fe<V>* x = col(j);
      if (scale) col_scale<V>(x, alpha, m);
      for (int64_t s = 0; s < m; ++s) {
        const int64_t k = upper ? m - 1 - s : s;
        if (nonunit) x[k] = x[k] / A(k, k);
        if (upper)
          col_update<V, true>(x, x[k], a + k * lda, k);
        else
          col_update<V, true>(x + k + 1, x[k], a + k + 1 + k * lda, m - k - 1);
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < n; ++j) {
      fe<V>* x = col(j);
      for (int64_t s = 0; s < m; ++s) {
        const int64_t i = upper ? s : m - 1 - s;
        fe<V> t = alpha * x[i];
        if (upper && i > 0) t = Dot::template run<true>(t, a + i * lda, x, i);
        if (!upper && i < m - 1)
          t = Dot::template run<true>(t, a + i + 1 + i * lda, x + i + 1, m - 1 - i);
        if (nonunit) t = t / A(i, i);
        x[i] = t;
      }
    }
  } else if (notr) {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = upper ? s : n - 1 - s;
      if (scale) col_scale<V>(col(j), alpha, m);
      for (int64_t k = upper ? 0 : j + 1; k < (upper ? j : n); ++k)
        col_update<V, true>(col(j), A(k, j), col(k), m);
      if (nonunit) col_div<V>(col(j), A(j, j), m);
    }
  } else {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t k = upper ? n - 1 - s : s;
      if (nonunit) col_div<V>(col(k), A(k, k), m);
      for (int64_t j = upper ? 0 : k + 1; j < (upper ? k : n); ++j)
        col_update<V, true>(col(j), A(j, k), col(k), m);
      if (scale) col_scale<V>(col(k), alpha, m);
    }
  }
}

template <class V, class Dot>
void trmm(const char* side, const char* uplo, const char* transa, const char* diag,
          const int64_t* pm, const int64_t* pn, const fe<V>* palpha, const fe<V>* a,
          const int64_t* plda, fe<V>* b, const int64_t* pldb) {
  const int64_t m = *pm, n = *pn, lda = *plda, ldb = *pldb;
  if (n == 0) return;
  const fe<V> alpha = *palpha;
  const bool left = is(side, 'L'), upper = is(uplo, 'U'), notr = is(transa, 'N'),
             nonunit = is(diag, 'N');
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto col = [&](int64_t j) { return b + j * ldb; };
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j) col_zero<V>(col(j), m);
    return;
  }
  if (left && notr) {
    for (int64_t j = 0; j < n; ++j) {
      fe<V>* x = col(j);
      for (int64_t s = 0; s < m; ++s) {
        const int64_t k = upper ? s : m - 1 - s;
        if (x[k] == 0.0) continue;
        const fe<V> t = alpha * x[k];
        if (upper) {
          col_update<V, false>(x, t, a + k * lda, k);
          x[k] = nonunit ? t * A(k, k) : t;
        } else {
          x[k] = nonunit ? t * A(k, k) : t;
          col_update<V, false>(x + k + 1, t, a + k + 1 + k * lda, m - k - 1);
        }
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < n; ++j) {
      fe<V>* x = col(j);
      for (int64_t s = 0; s < m; ++s) {
        const int64_t i = upper ? m - 1 - s : s;
        fe<V> t = nonunit ? x[i] * A(i, i) : x[i];
        if (upper && i > 0) t = Dot::template run<false>(t, a + i * lda, x, i);
        if (!upper && i < m - 1)
          t = Dot::template run<false>(t, a + i + 1 + i * lda, x + i + 1, m - 1 - i);
        x[i] = t * alpha;
      }
    }
  } else if (notr) {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = upper ? n - 1 - s : s;
      col_scale<V>(col(j), nonunit ? alpha * A(j, j) : alpha, m);
      for (int64_t k = upper ? 0 : j + 1; k < (upper ? j : n); ++k)
        col_update<V, false>(col(j), alpha * A(k, j), col(k), m);
    }
  } else {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t k = upper ? s : n - 1 - s;
      for (int64_t j = upper ? 0 : k + 1; j < (upper ? k : n); ++j)
        col_update<V, false>(col(j), alpha * A(j, k), col(k), m);
      const fe<V> f = nonunit ? alpha * A(k, k) : alpha;
      if (!(f == 1.0)) col_scale<V>(col(k), f, m);
    }
  }
}

}  // namespace dnp
QVN_TARGET_NS_END

#define QVN_TRXM_NOPACK_MEMBERS(trsm_name, trmm_name, V, Dot)                                \
  void trsm_name(const char* side, const char* uplo, const char* transa, const char* diag,     \
                 const int64_t* m, const int64_t* n, const dnp::fe<V>* alpha,                  \
                 const dnp::fe<V>* a, const int64_t* lda, dnp::fe<V>* b, const int64_t* ldb) { \
    dnp::trsm<V, Dot>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);                  \
  }                                                                                            \
  void trmm_name(const char* side, const char* uplo, const char* transa, const char* diag,     \
                 const int64_t* m, const int64_t* n, const dnp::fe<V>* alpha,                  \
                 const dnp::fe<V>* a, const int64_t* lda, dnp::fe<V>* b, const int64_t* ldb) { \
    dnp::trmm<V, Dot>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);                  \
  }
#define QVN_DTRXM_NOPACK_MEMBERS(trsm_name, trmm_name, V, Dot) \
  QVN_TRXM_NOPACK_MEMBERS(trsm_name, trmm_name, V, Dot)

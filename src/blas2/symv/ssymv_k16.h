// SSYMV on the sixteen-lane targets (avx512 and the many-core avx512_tkr):
// the contiguous-vector kernels, the lower beta-zero panel scheme, the
// four-column schemes for very large orders, the driver that stages strided
// vectors, and the in-place fallback for when no buffer can be had.
//
// One pass over the stored triangle serves both halves of the symmetric
// product: every off-diagonal element a(i,j) feeds the row product
// a(i,j)*x(j) for y(i) and the column product a(i,j)*x(i) for y(j). Columns
// go in panels of eight over row blocks of sixteen; each column's products
// build up in a sixteen-lane accumulator (lane l takes the rows congruent to
// l modulo 16) reduced at the end by the target's lane-sum tree, which is the
// only arithmetic difference between the two targets.
//
// Only AVX-512 foundation instructions (plus AVX/AVX2/FMA on 256 bits or
// fewer) are used, so the same text serves both targets. Every access to the
// end of an operand is masked: nothing past row n-1, x(n-1) or y(n-1) is read
// or written, and outside the full diagonal blocks of the lower kernel
// nothing of the other triangle is read.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "blas2/ssymv.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace k16 {

using v16 = __m512;

inline __attribute__((always_inline)) __mmask16 low(int64_t k) {
  return static_cast<__mmask16>((1u << k) - 1u);
}
inline __attribute__((always_inline)) v16 ld(const float* p) { return _mm512_loadu_ps(p); }
inline __attribute__((always_inline)) v16 ldm(__mmask16 k, const float* p) {
  return _mm512_maskz_loadu_ps(k, p);
}
inline __attribute__((always_inline)) v16 bc(float v) { return _mm512_set1_ps(v); }
inline __attribute__((always_inline)) v16 fma(v16 a, v16 b, v16 c) {
  return _mm512_fmadd_ps(a, b, c);
}
inline __attribute__((always_inline)) v16 mul(v16 a, v16 b) { return _mm512_mul_ps(a, b); }
inline __attribute__((always_inline)) v16 add(v16 a, v16 b) { return _mm512_add_ps(a, b); }
inline __attribute__((always_inline)) v16 keep(__mmask16 k, v16 a) {
  return _mm512_maskz_mov_ps(k, a);
}
// t in lane 0, zeros elsewhere.
inline __attribute__((always_inline)) v16 lane0(float t) {
  return _mm512_maskz_broadcastss_ps(1, _mm_set_ss(t));
}
inline __attribute__((always_inline)) float sfma(float a, float b, float c) {
  return __builtin_fmaf(a, b, c);
}

// The two lane-sum trees. Both first fold the upper eight lanes onto the
// lower eight, p(l) = v(l) + v(l+8).
inline __attribute__((always_inline)) __m256 fold8(v16 v) {
  const __m256 lo = _mm512_castps512_ps256(v);
  const __m256 hi = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1));
  return _mm256_add_ps(lo, hi);
}
// Halves all the way: q(l) = p(l) + p(l+4), then (q0 + q2) + (q1 + q3).
struct halving {
  static float sum(v16 v) {
    const __m256 p = fold8(v);
    const __m128 q = _mm_add_ps(_mm256_castps256_ps128(p), _mm256_extractf128_ps(p, 1));
    const __m128 u = _mm_add_ps(q, _mm_movehl_ps(q, q));
    return _mm_cvtss_f32(_mm_add_ss(u, _mm_shuffle_ps(u, u, 1)));
  }
};
// The many-core tree: q0 = p0 + p6, q1 = p1 + p7, q2 = p2 + p4, q3 = p3 + p5,
// then (q0 + q2) + (q1 + q3).
struct manycore {
  static float sum(v16 v) {
    const __m256 p = fold8(v);
    const __m128 ph = _mm256_extractf128_ps(p, 1);
    const __m128 q = _mm_add_ps(_mm256_castps256_ps128(p), _mm_shuffle_ps(ph, ph, 0x4E));
    const __m128 u = _mm_add_ps(q, _mm_movehl_ps(q, q));
    return _mm_cvtss_f32(_mm_add_ss(u, _mm_shuffle_ps(u, u, 1)));
  }
};

// ---- upper triangle: y := alpha*A*x (Beta0) or y += alpha*A*x ------------------
template <class Sum, bool Beta0>
void upper(int64_t n, float alpha, const float* a, int64_t lda, const float* x, float* y) {
  if (n <= 0) return;
  const int64_t nm = n & ~int64_t(15);
  const v16 va = bc(alpha);
  alignas(64) float d[16];
  for (int64_t s0 = 0; s0 < nm; s0 += 16) {
    v16 chain = _mm512_setzero_ps();
    for (int64_t h = 0; h < 16; h += 8) {
      const int64_t j0 = s0 + h;
      const float* col = a + j0 * lda;
      v16 xb[8], acc[8];
      for (int c = 0; c < 8; ++c) xb[c] = bc(x[j0 + c]), acc[c] = _mm512_setzero_ps();
      for (int64_t b = 0; b < s0; b += 16) {
        const v16 xv = ld(x + b);
        v16 av[8];
        for (int c = 0; c < 8; ++c) av[c] = ld(col + c * lda + b);
        v16 t = mul(xb[0], av[0]);
        for (int c = 1; c < 8; ++c) t = fma(xb[c], av[c], t);
        _mm512_storeu_ps(y + b, fma(t, va, ld(y + b)));
        for (int c = 0; c < 8; ++c) acc[c] = fma(xv, av[c], acc[c]);
      }
      const v16 xd = ld(x + s0);
      for (int c = 0; c < 8; ++c) {
        const v16 v = ldm(low(h + c + 1), col + c * lda + s0);
        acc[c] = fma(xd, v, acc[c]);
        chain = fma(xb[c], keep(low(h + c), v), chain);
      }
      for (int c = 0; c < 8; ++c) d[h + c] = Sum::sum(acc[c]);
    }
    const v16 v = add(chain, _mm512_load_ps(d));
    _mm512_storeu_ps(y + s0, Beta0 ? mul(va, v) : fma(va, v, ld(y + s0)));
  }
  const int64_t r = n - nm;
  if (r == 0) return;
  // The trailing block: columns nm..n-1 in groups of at most eight.
  const __mmask16 mr = low(r);
  const float* tc = a + nm * lda;
  for (int c = 0; c < 16; ++c) d[c] = 0.0f;
  v16 chain = _mm512_setzero_ps(), first_strict = chain;
  const v16 xr = ldm(mr, x + nm);
  for (int64_t g0 = 0; g0 < r; g0 += 8) {
    const int g = static_cast<int>(r - g0 < 8 ? r - g0 : 8);
    v16 xb[8], acc[8];
    for (int c = 0; c < g; ++c) xb[c] = bc(x[nm + g0 + c]), acc[c] = _mm512_setzero_ps();
    for (int64_t b = 0; b < nm; b += 16) {
      const v16 xv = ld(x + b);
      v16 av[8];
      for (int c = 0; c < g; ++c) av[c] = ld(tc + (g0 + c) * lda + b);
      v16 t = mul(xb[0], av[0]);
      for (int c = 1; c < g; ++c) t = fma(xb[c], av[c], t);
      _mm512_storeu_ps(y + b, fma(t, va, ld(y + b)));
      for (int c = 0; c < g; ++c) acc[c] = fma(xv, av[c], acc[c]);
    }
    for (int c = 0; c < g; ++c) {
      const int64_t cc = g0 + c;
      const v16 v = ldm(low(cc + 1), tc + cc * lda + nm);
      acc[c] = fma(xr, v, acc[c]);
      if (cc >= 1) {
        const v16 s = keep(low(cc), v);
        if (cc == 1)
          first_strict = s, chain = mul(xb[c], s);
        else
          chain = fma(xb[c], s, chain);
      }
      d[cc] = Sum::sum(acc[c]);
    }
  }
  const v16 dv = _mm512_load_ps(d);
  v16 v;
  if (r == 1)
    v = dv;
  else if (r == 2)
    v = fma(bc(x[nm + 1]), first_strict, dv);
  else
    v = add(chain, dv);
  _mm512_mask_storeu_ps(y + nm, mr, Beta0 ? mul(va, v) : fma(va, v, ldm(mr, y + nm)));
}

// ---- lower triangle: y += alpha*A*x, or (First) the driver's beta-zero panel
// scheme, whose first panels write y instead of reading it --------------------------
template <class Sum, bool First>
void lower(int64_t m, int64_t n, float alpha, const float* a, int64_t lda, const float* x,
           float* y) {
  if (n <= 0) return;
  const int64_t nm = n & ~int64_t(15), mt = m & 15;
  const v16 va = bc(alpha);
  alignas(64) float d[16];
  v16 chain = _mm512_setzero_ps();
  for (int64_t j = 0; j < nm; j += 8) {
    const int64_t s0 = j & ~int64_t(15), h = j - s0;
    const bool writes_below = First && j == 0, writes_block = First && j == 8;
    const float* col = a + j * lda;
    v16 xb[8], acc[8];
    for (int c = 0; c < 8; ++c) xb[c] = bc(x[j + c]);
    const v16 xd = ld(x + s0);
    for (int c = 0; c < 8; ++c) {
      // The whole 16-row segment is loaded; the lanes above the diagonal are
      // replaced (not multiplied) by zero, so whatever they hold is harmless.
      const v16 v = ld(col + c * lda + s0);
      const __mmask16 dsel = low(h + c);
      acc[c] = mul(xd, keep(static_cast<__mmask16>(~dsel), v));
      const v16 s = keep(static_cast<__mmask16>(~(2 * dsel + 1)), v);
      chain = (writes_below && c == 0) ? mul(xb[0], s) : fma(xb[c], s, chain);
    }
    int64_t i = s0 + 16;
    for (; i + 16 <= m; i += 16) {
      const v16 xi = ld(x + i);
      v16 av[8];
      for (int c = 0; c < 8; ++c) av[c] = ld(col + c * lda + i);
      v16 t = mul(xb[0], av[0]);
      for (int c = 1; c < 8; ++c) t = fma(xb[c], av[c], t);
      _mm512_storeu_ps(y + i, writes_below ? mul(va, t) : fma(va, t, ld(y + i)));
      for (int c = 0; c < 8; ++c) acc[c] = fma(xi, av[c], acc[c]);
    }
    if (mt > 0) {
      const __mmask16 k = low(mt);
      i = m - mt;
      const v16 xi = ldm(k, x + i);
      v16 av[8];
      for (int c = 0; c < 8; ++c) av[c] = ldm(k, col + c * lda + i);
      v16 t = mul(xb[0], av[0]);
      for (int c = 1; c < 8; ++c) t = fma(xb[c], av[c], t);
      _mm512_mask_storeu_ps(y + i, k, writes_below ? mul(va, t) : fma(va, t, ldm(k, y + i)));
      for (int c = 0; c < 8; ++c) acc[c] = fma(xi, av[c], acc[c]);
    }
    for (int c = 0; c < 8; ++c) d[h + c] = Sum::sum(acc[c]);
    if (h == 8) {
      const v16 v = add(chain, _mm512_load_ps(d));
      _mm512_storeu_ps(y + s0, writes_block ? mul(va, v) : fma(va, v, ld(y + s0)));
      chain = _mm512_setzero_ps();
    }
  }
  const int64_t r = n - nm;
  if (r == 0) return;
  // The trailing block: rows and columns nm..n-1, nothing below it.
  const __mmask16 mr = low(r);
  const v16 xr = ldm(mr, x + nm);
  const float* tc = a + nm * lda + nm;
  for (int c = 0; c < 16; ++c) d[c] = 0.0f;
  v16 strict0 = _mm512_setzero_ps();
  for (int64_t c = 0; c < r; ++c) {
    const v16 v = ldm(static_cast<__mmask16>(mr & ~low(c)), tc + c * lda);
    d[c] = Sum::sum(mul(xr, v));
    if (c + 1 < r) {
      const v16 s = keep(static_cast<__mmask16>(~low(c + 1)), v);
      if (c == 0)
        strict0 = s, chain = mul(bc(x[nm]), s);
      else
        chain = fma(bc(x[nm + c]), s, chain);
    }
  }
  const v16 dv = _mm512_load_ps(d);
  v16 v;
  if (r == 1)
    v = dv;
  else if (r == 2)
    v = fma(bc(x[nm]), strict0, dv);
  else
    v = add(chain, dv);
  const bool whole = First && n < 16;
  _mm512_mask_storeu_ps(y + nm, mr, whole ? mul(va, v) : fma(v, va, ldm(mr, y + nm)));
}

// ---- four-column schemes (orders of 6000 and more on avx512) -----------------------
template <class Sum>
void lower_four(int64_t n, float alpha, const float* a, int64_t lda, const float* x, float* y) {
  auto A = [=](int64_t i, int64_t k) { return a[i + k * lda]; };
  const int64_t n4 = n & ~int64_t(3);
  for (int64_t j = 0; j < n4; j += 4) {
    float ax[4], t[4];
    for (int c = 0; c < 4; ++c) ax[c] = alpha * x[j + c];
    y[j] = sfma(A(j, j), ax[0], y[j]);
    y[j + 1] = sfma(ax[0], A(j + 1, j), sfma(A(j + 1, j + 1), ax[1], y[j + 1]));
    y[j + 2] = sfma(ax[0], A(j + 2, j),
                    sfma(ax[1], A(j + 2, j + 1), sfma(A(j + 2, j + 2), ax[2], y[j + 2])));
    y[j + 3] = sfma(ax[0], A(j + 3, j), sfma(A(j + 3, j + 2), ax[2], y[j + 3])) +
               sfma(ax[1], A(j + 3, j + 1), ax[3] * A(j + 3, j + 3));
    t[0] = sfma(A(j + 3, j), x[j + 3], sfma(A(j + 1, j), x[j + 1], x[j + 2] * A(j + 2, j)));
    t[1] = sfma(A(j + 2, j + 1), x[j + 2], x[j + 3] * A(j + 3, j + 1));
    t[2] = x[j + 3] * A(j + 3, j + 2);
    t[3] = 0.0f;
    const float* col = a + j * lda;
    v16 axv[4], acc[4];
    for (int c = 0; c < 4; ++c) axv[c] = bc(ax[c]);
    int64_t i = j + 4;
    if (n - i >= 16) {
      for (int c = 0; c < 4; ++c) acc[c] = lane0(t[c]);
      for (; i + 16 <= n; i += 16) {
        const v16 xv = ld(x + i);
        v16 av[4];
        for (int c = 0; c < 4; ++c) av[c] = ld(col + c * lda + i);
        v16 s = mul(axv[1], av[1]);
        s = fma(av[0], axv[0], s);
        s = fma(av[2], axv[2], s);
        s = fma(av[3], axv[3], s);
        _mm512_storeu_ps(y + i, add(ld(y + i), s));
        for (int c = 0; c < 4; ++c) acc[c] = fma(av[c], xv, acc[c]);
      }
      for (int c = 0; c < 4; ++c) t[c] = Sum::sum(acc[c]);
    }
    if (i < n) {
      const __mmask16 k = low(n - i);
      const v16 xv = ldm(k, x + i);
      v16 av[4];
      for (int c = 0; c < 4; ++c) av[c] = ldm(k, col + c * lda + i);
      v16 s = mul(axv[1], av[1]);
      s = fma(av[0], axv[0], s);
      s = fma(av[2], axv[2], s);
      s = fma(av[3], axv[3], s);
      _mm512_mask_storeu_ps(y + i, k, add(ldm(k, y + i), s));
      for (int c = 0; c < 4; ++c) t[c] = Sum::sum(fma(av[c], xv, lane0(t[c])));
    }
    for (int c = 0; c < 4; ++c) y[j + c] = sfma(t[c], alpha, y[j + c]);
  }
  for (int64_t c = n4; c < n; ++c) {
    float t = x[c] * A(c, c);
    if (c + 1 < n) {
      const __mmask16 k = low(n - 1 - c);
      const v16 av = ldm(k, a + c * lda + c + 1);
      _mm512_mask_storeu_ps(y + c + 1, k, fma(av, bc(alpha * x[c]), ldm(k, y + c + 1)));
      t = Sum::sum(fma(av, ldm(k, x + c + 1), _mm512_setzero_ps())) + t;
    }
    y[c] = sfma(t, alpha, y[c]);
  }
}

template <class Sum>
void upper_four(int64_t n, float alpha, const float* a, int64_t lda, const float* x, float* y) {
  auto A = [=](int64_t i, int64_t k) { return a[i + k * lda]; };
  const int64_t n4 = n & ~int64_t(3);
  const v16 va = bc(alpha);
  for (int64_t j = 0; j < n4; j += 4) {
    const float* col = a + j * lda;
    float xc[4], t[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    v16 xv4[4], acc[4];
    for (int c = 0; c < 4; ++c) xc[c] = x[j + c], xv4[c] = bc(xc[c]);
    const int64_t jf = j & ~int64_t(15), rest = j - jf;
    auto rows = [&](int64_t i, __mmask16 k) {
      const v16 xi = ldm(k, x + i);
      v16 av[4];
      for (int c = 0; c < 4; ++c) av[c] = ldm(k, col + c * lda + i);
      v16 s = mul(xv4[1], av[1]);
      s = fma(av[3], xv4[3], s);
      s = fma(av[2], xv4[2], s);
      s = fma(av[0], xv4[0], s);
      _mm512_mask_storeu_ps(y + i, k, fma(s, va, ldm(k, y + i)));
      for (int c = 0; c < 4; ++c) acc[c] = fma(av[c], xi, acc[c]);
    };
    if (jf > 0) {
      for (int c = 0; c < 4; ++c) acc[c] = _mm512_setzero_ps();
      for (int64_t i = 0; i < jf; i += 16) rows(i, 0xFFFF);
      for (int c = 0; c < 4; ++c) t[c] = Sum::sum(acc[c]);
    }
    if (rest > 4) {
      for (int c = 0; c < 4; ++c) acc[c] = lane0(t[c]);
      rows(jf, low(rest));
      for (int c = 0; c < 4; ++c) t[c] = Sum::sum(acc[c]);
    } else {
      for (int64_t i = jf; i < j; ++i) {
        float p = A(i, j + 2) * xc[2], q = A(i, j + 3) * xc[3];
        p = sfma(xc[0], A(i, j), p);
        q = sfma(xc[1], A(i, j + 1), q);
        y[i] = sfma(p + q, alpha, y[i]);
        for (int c = 0; c < 4; ++c) t[c] = sfma(A(i, j + c), x[i], t[c]);
      }
    }
    static constexpr int order[4] = {3, 2, 0, 1};
    for (int r = 0; r < 4; ++r) {
      for (int c : order) {
        const int64_t lo = r < c ? r : c, hi = r < c ? c : r;
        t[r] = sfma(A(j + lo, j + hi), xc[c], t[r]);
      }
      y[j + r] = sfma(t[r], alpha, y[j + r]);
    }
  }
  for (int64_t c = n4; c < n; ++c) {
    const float* cc = a + c * lda;
    const v16 ax = bc(alpha * x[c]);
    v16 acc1 = _mm512_setzero_ps(), acc2 = acc1;
    int64_t i = 0;
    for (; i + 32 <= c; i += 32) {
      const v16 a1 = ld(cc + i), a2 = ld(cc + i + 16);
      _mm512_storeu_ps(y + i, fma(a1, ax, ld(y + i)));
      _mm512_storeu_ps(y + i + 16, fma(a2, ax, ld(y + i + 16)));
      acc1 = fma(a1, ld(x + i), acc1);
      acc2 = fma(a2, ld(x + i + 16), acc2);
    }
    v16 acc = add(acc1, acc2);
    for (; i < c; i += 16) {
      const __mmask16 k = low(c - i < 16 ? c - i : 16);
      const v16 av = ldm(k, cc + i);
      _mm512_mask_storeu_ps(y + i, k, fma(av, ax, ldm(k, y + i)));
      acc = fma(av, ldm(k, x + i), acc);
    }
    const float t = sfma(x[c], cc[c], Sum::sum(acc));
    y[c] = sfma(t, alpha, y[c]);
  }
}

// ---- in-place fallback ----------------------------------------------------------------
// ManyCore selects the many-core way of summing column 0 of the lower
// triangle when beta is zero; every other step is common.
template <class Sum, bool ManyCore>
void unbuffered(const char* uplo, int64_t n, float alpha, const float* a, int64_t lda,
                const float* x, int64_t incx, float beta, float* y, int64_t incy) {
  if (n <= 0) return;
  const float* xs = x + (incx < 0 ? (1 - n) * incx : 0);
  float* ys = y + (incy < 0 ? (1 - n) * incy : 0);
  auto X = [=](int64_t i) { return xs[i * incx]; };
  auto Y = [=](int64_t i) -> float& { return ys[i * incy]; };
  auto A = [=](int64_t i, int64_t k) { return a[i + k * lda]; };
  const bool upper = (uplo[0] & ~0x20) == 'U';
  if (beta != 1.0f && beta != 0.0f)
    for (int64_t i = 0; i < n; ++i) Y(i) = beta * Y(i);
  if (upper) {
    int64_t j = 0;
    if (beta == 0.0f) Y(0) = (alpha * A(0, 0)) * X(0), j = 1;
    for (; j < n; ++j) {
      float t = 0.0f;
      const float ax = alpha * X(j);
      for (int64_t i = 0; i < j; ++i) {
        Y(i) = sfma(A(i, j), ax, Y(i));
        t = sfma(A(i, j), X(i), t);
      }
      t = sfma(A(j, j), X(j), t);
      Y(j) = beta == 0.0f ? alpha * t : sfma(t, alpha, Y(j));
    }
    return;
  }
  int64_t j = 0;
  if (beta == 0.0f) {
    const float diag = X(0) * A(0, 0);
    float t = diag;
    const int64_t below = n - 1;
    const float* c0 = a;
    if (n == 1) {
    } else if (incy == 0) {
      // Only the final y(0) matters: every write lands on the same element.
      int64_t i = 1;
      v16 acc1 = _mm512_setzero_ps(), acc2 = acc1;
      auto xgather = [&](int64_t i0, int64_t k) {
        alignas(64) float tmp[16] = {};
        for (int64_t l = 0; l < k; ++l) tmp[l] = X(i0 + l);
        return _mm512_load_ps(tmp);
      };
      for (; i + 32 <= n; i += 32) {
        acc1 = fma(ld(c0 + i), xgather(i, 16), acc1);
        acc2 = fma(ld(c0 + i + 16), xgather(i + 16, 16), acc2);
      }
      const v16 acc0 = add(acc1, acc2);
      if (ManyCore) {
        v16 acc = acc0;
        for (; i < n; i += 16) {
          const int64_t k = n - i < 16 ? n - i : 16;
          acc = fma(ldm(low(k), c0 + i), xgather(i, k), acc);
        }
        t = Sum::sum(acc) + diag;
      } else {
        if (below >= 32) t = Sum::sum(acc0) + diag;
        for (; i < n; ++i) t = sfma(A(i, 0), X(i), t);
      }
    } else {
      const float ax = alpha * X(0);
      if (ManyCore) {
        for (int64_t i = 1; i < n; ++i) Y(i) = ax * A(i, 0);
        float w1[8] = {}, w2[8] = {};
        int64_t i = 1;
        for (; i + 16 <= n; i += 16)
          for (int l = 0; l < 8; ++l) {
            w1[l] = sfma(A(i + l, 0), X(i + l), w1[l]);
            w2[l] = sfma(A(i + 8 + l, 0), X(i + 8 + l), w2[l]);
          }
        for (; i < n; ++i) t = sfma(A(i, 0), X(i), t);
        float w[8];
        for (int l = 0; l < 8; ++l) w[l] = w1[l] + w2[l];
        const float W = ((w[0] + w[4]) + (w[2] + w[6])) + ((w[1] + w[5]) + (w[3] + w[7]));
        t = W + t;
      } else {
        float u = 0.0f;
        int64_t i = 1;
        for (; i + 1 < n; i += 2) {
          Y(i) = ax * A(i, 0);
          Y(i + 1) = ax * A(i + 1, 0);
          t = sfma(A(i, 0), X(i), t);
          u = sfma(A(i + 1, 0), X(i + 1), u);
        }
        t = t + u;
        if (i < n) {
          Y(i) = ax * A(i, 0);
          t = sfma(A(i, 0), X(i), t);
        }
      }
    }
    Y(0) = alpha * t;
    j = 1;
  }
  for (; j < n; ++j) {
    float t = X(j) * A(j, j);
    if (j + 1 < n) {
      const float ax = alpha * X(j);
      for (int64_t i = j + 1; i < n; ++i) {
        Y(i) = sfma(A(i, j), ax, Y(i));
        t = sfma(A(i, j), X(i), t);
      }
    }
    Y(j) = sfma(t, alpha, Y(j));
  }
}

// ---- the driver ------------------------------------------------------------------------
// K names the target's members: K::upper0, K::upper, K::lower (the kernels),
// K::unbuffered, K::sum, K::four_col (orders from 6000 take the four-column
// schemes) and K::align (of the work buffers).
template <class K>
void driver(const char* uplo, const int64_t* pn, const float* palpha, const float* a,
            const int64_t* plda, const float* x, const int64_t* pincx, const float* pbeta, float* y,
            const int64_t* pincy) {
  const int64_t n = *pn, lda = *plda, incx = *pincx, incy = *pincy;
  const float alpha = *palpha, beta = *pbeta;
  if (n <= 0) return;
  float* ys = y + (incy < 0 ? (1 - n) * incy : 0);
  if (alpha == 0.0f) {
    if (beta == 0.0f) {
      for (int64_t i = 0; i < n; ++i) ys[i * incy] = 0.0f;
    } else if (incy == 0) {
      // n factors of beta, formed in sixteen running products.
      float v[16];
      for (int l = 0; l < 16; ++l) v[l] = 1.0f;
      for (int64_t i = 0; i < n; ++i) v[i & 15] = v[i & 15] * beta;
      float p[8], q[4];
      for (int l = 0; l < 8; ++l) p[l] = v[l] * v[l + 8];
      for (int l = 0; l < 4; ++l) q[l] = p[l] * p[l + 4];
      const float s = (q[0] * q[2]) * (q[1] * q[3]);
      y[0] = y[0] * s;
    } else {
      for (int64_t i = 0; i < n; ++i) ys[i * incy] = ys[i * incy] * beta;
    }
    return;
  }
  const float* xw = x;
  float* xbuf = nullptr;
  if (incx != 1) {
    xbuf = static_cast<float*>(mem_buffer_alloc(static_cast<uint64_t>(4 * n), K::align));
    if (alloc_failed(xbuf, "SSYMV")) {
      K::unbuffered(uplo, n, n, alpha, a, lda, x, incx, beta, y, incy);
      return;
    }
    const float* xs = x + (incx < 0 ? (1 - n) * incx : 0);
    for (int64_t i = 0; i < n; ++i) xbuf[i] = xs[i * incx];
    xw = xbuf;
  }
  float* yw = y;
  if (incy != 1) {
    yw = static_cast<float*>(mem_buffer_alloc(static_cast<uint64_t>(4 * n), K::align));
    if (alloc_failed(yw, "SSYMV")) {
      K::unbuffered(uplo, n, n, alpha, a, lda, x, incx, beta, y, incy);
      if (xbuf) mem_buffer_free(xbuf);
      return;
    }
    for (int64_t i = 0; i < n; ++i) yw[i] = ys[i * incy];
  }
  const bool upper = (uplo[0] & ~0x20) == 'U';
  auto scale = [&] {
    int64_t i = 0;
    const v16 vb = bc(beta);
    for (; i + 16 <= n; i += 16) _mm512_storeu_ps(yw + i, mul(ld(yw + i), vb));
    if (i < n) {
      const __mmask16 k = low(n - i);
      _mm512_mask_storeu_ps(yw + i, k, mul(ldm(k, yw + i), vb));
    }
  };
  if (K::four_col && n >= 6000) {
    if (beta == 0.0f)
      for (int64_t i = 0; i < n; ++i) yw[i] = 0.0f;
    else if (beta != 1.0f)
      scale();
    if (upper)
      upper_four<typename K::sum>(n, alpha, a, lda, xw, yw);
    else
      lower_four<typename K::sum>(n, alpha, a, lda, xw, yw);
  } else if (beta == 0.0f) {
    if (upper)
      K::upper0(n, n, alpha, a, lda, xw, yw, 0);
    else
      lower<typename K::sum, true>(n, n, alpha, a, lda, xw, yw);
  } else {
    if (beta != 1.0f) scale();
    if (upper)
      K::upper(n, n, alpha, a, lda, xw, yw, 0);
    else
      K::lower(n, n, alpha, a, lda, xw, yw);
  }
  if (xbuf) mem_buffer_free(xbuf);
  if (incy != 1) {
    for (int64_t i = 0; i < n; ++i) ys[i * incy] = yw[i];
    mem_buffer_free(yw);
  }
}

}  // namespace k16
QVN_TARGET_NS_END

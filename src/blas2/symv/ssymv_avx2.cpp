// SSYMV of the avx2 target: eight lanes with fused multiply-add.
//
// The driver stages strided vectors in work buffers and cuts matrices of
// order 2400 and more into blocks of 1024, so that no kernel call spans more
// than 1024 elements of x or y. Diagonal blocks go to the diagonal-block
// kernels (8x8 tiles on the diagonal, taken in steps of four columns, a
// corner of n mod 8), the blocks off the diagonal to the off-diagonal
// kernels, which serve both halves of the symmetric product from one pass
// over the block. Without a buffer the whole call runs in place on the
// caller's strides.
#include <immintrin.h>

#include <cstdint>

#include "blas2/ssymv.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

using v8 = __m256;

// Entry k enables the first k of eight lanes (k = 0..8).
alignas(32) constexpr int32_t k_lane_masks[9][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {INT32_MIN, 0, 0, 0, 0, 0, 0, 0},
    {INT32_MIN, INT32_MIN, 0, 0, 0, 0, 0, 0},
    {INT32_MIN, INT32_MIN, INT32_MIN, 0, 0, 0, 0, 0},
    {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 0, 0, 0, 0},
    {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 0, 0, 0},
    {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 0, 0},
    {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 0},
    {-1, -1, -1, -1, -1, -1, -1, -1},
};

inline __m256i lanes_below(int64_t k) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(k_lane_masks[k]));
}
// Lanes lo..hi-1.
inline __m256i lanes_between(int64_t lo, int64_t hi) {
  return _mm256_andnot_si256(lanes_below(lo), lanes_below(hi));
}
inline v8 keep(__m256i m, v8 v) {
  return _mm256_and_ps(_mm256_castsi256_ps(_mm256_srai_epi32(m, 31)), v);
}
inline v8 ld(const float* p) { return _mm256_loadu_ps(p); }
inline v8 ldm(__m256i m, const float* p) { return _mm256_maskload_ps(p, m); }
inline void stm(float* p, __m256i m, v8 v) { _mm256_maskstore_ps(p, m, v); }
inline v8 bc(float v) { return _mm256_set1_ps(v); }
inline v8 fma(v8 a, v8 b, v8 c) { return _mm256_fmadd_ps(a, b, c); }
inline v8 mul(v8 a, v8 b) { return _mm256_mul_ps(a, b); }
inline v8 add(v8 a, v8 b) { return _mm256_add_ps(a, b); }
inline v8 zero() { return _mm256_setzero_ps(); }

// The sums of four eight-lane accumulators side by side, each as
// ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)).
inline __m128 reduce4(const v8* acc) {
  const v8 h = _mm256_hadd_ps(_mm256_hadd_ps(acc[0], acc[1]), _mm256_hadd_ps(acc[2], acc[3]));
  return _mm_add_ps(_mm256_castps256_ps128(h), _mm256_extractf128_ps(h, 1));
}
inline v8 in_low(__m128 d) { return _mm256_insertf128_ps(zero(), d, 0); }
inline v8 in_high(__m128 d) { return _mm256_insertf128_ps(zero(), d, 1); }

// One row group of a column step: the mirrored products into the column
// accumulators and the row chain into y (written when `write`).
template <int P>
inline void row_group(const float* const* col, const v8* xb, int64_t i, const float* x, float* y,
                      v8 va, v8* acc, bool write) {
  const v8 xv = ld(x + i);
  v8 av[P];
  for (int k = 0; k < P; ++k) av[k] = ld(col[k] + i), acc[k] = fma(xv, av[k], acc[k]);
  v8 t = mul(xb[0], av[0]);
  for (int k = 1; k < P; ++k) t = fma(xb[k], av[k], t);
  _mm256_storeu_ps(y + i, write ? mul(va, t) : fma(va, t, ld(y + i)));
}
inline void row_group_masked(const float* const* col, const v8* xb, int p, int64_t i, __m256i m,
                             const float* x, float* y, v8 va, v8* acc, bool write) {
  const v8 xv = ldm(m, x + i);
  v8 av[4] = {};  // p >= 1 of them are loaded
  for (int k = 0; k < p; ++k) av[k] = ldm(m, col[k] + i), acc[k] = fma(xv, av[k], acc[k]);
  v8 t = mul(xb[0], av[0]);
  for (int k = 1; k < p; ++k) t = fma(xb[k], av[k], t);
  stm(y + i, m, write ? mul(va, t) : fma(va, t, ldm(m, y + i)));
}

// ---- diagonal blocks ------------------------------------------------------------------
template <bool Beta0>
void lower_diag(int64_t n, float alpha, const float* a, int64_t lda, const float* xg, float* yg,
                int64_t off) {
  if (n <= 0) return;
  const float* x = xg + off;
  float* y = yg + off;
  const int64_t r = n & 7, nt = n - r;
  const v8 va = bc(alpha);
  const __m256i mr = lanes_below(r);
  for (int64_t t0 = 0; t0 < nt; t0 += 8) {
    const v8 xt = ld(x + t0);
    v8 carry = zero();
    for (int half = 0; half < 2; ++half) {
      const int64_t c0 = t0 + 4 * half;
      const bool writes_below = Beta0 && c0 == 0;
      const float* col[4];
      v8 xb[4], acc[4];
      for (int k = 0; k < 4; ++k) {
        const int kk = 4 * half + k;
        col[k] = a + (c0 + k) * lda;
        xb[k] = bc(x[c0 + k]);
        const v8 v = ld(col[k] + t0);
        acc[k] = mul(xt, keep(lanes_between(kk, 8), v));
        const v8 s = keep(lanes_between(kk + 1, 8), v);
        carry = (half == 0 && k == 0) ? mul(xb[0], s) : fma(xb[k], s, carry);
      }
      int64_t i = t0 + 8;
      for (; i < nt; i += 8) row_group<4>(col, xb, i, x, y, va, acc, writes_below);
      if (r) row_group_masked(col, xb, 4, nt, mr, x, y, va, acc, writes_below);
      const __m128 d = reduce4(acc);
      if (half == 0) {
        carry = add(carry, in_low(d));
      } else {
        const v8 v = add(carry, in_high(d));
        _mm256_storeu_ps(y + t0, (Beta0 && t0 == 0) ? mul(va, v) : fma(va, v, ld(y + t0)));
      }
    }
  }
  if (r == 0) return;
  // The corner: rows and columns nt..n-1, nothing below it.
  const v8 xt = ldm(mr, x + nt);
  v8 carry = zero(), strict0 = zero(), value;
  __m128 d[2];
  for (int step = 0; step < (r > 4 ? 2 : 1); ++step) {
    const int64_t k0 = 4 * step, p = step == 0 ? (r < 4 ? r : 4) : r - 4;
    v8 acc[4] = {zero(), zero(), zero(), zero()};
    for (int64_t k = 0; k < p; ++k) {
      const int64_t kk = k0 + k;
      const v8 v = ldm(lanes_between(kk, r), a + nt + (nt + kk) * lda);
      acc[k] = mul(xt, v);
      const v8 s = keep(lanes_between(kk + 1, 8), v);
      const v8 xk = bc(x[nt + kk]);
      if (kk == 0)
        strict0 = s, carry = mul(xk, s);
      else
        carry = fma(xk, s, carry);
    }
    d[step] = reduce4(acc);
    if (step == 0 && r > 4) carry = add(carry, in_low(d[0]));
  }
  if (r > 4)
    value = add(carry, in_high(d[1]));
  else if (r == 2)
    value = fma(bc(x[nt]), strict0, in_low(d[0]));
  else
    value = add(carry, in_low(d[0]));
  stm(y + nt, mr, (Beta0 && nt == 0) ? mul(va, value) : fma(va, value, ldm(mr, y + nt)));
}

template <bool Beta0>
void upper_diag(int64_t n, float alpha, const float* a, int64_t lda, const float* xg, float* yg,
                int64_t off) {
  if (n <= 0) return;
  const float* x = xg + off;
  float* y = yg + off;
  const int64_t r = n & 7, nt = n - r;
  const v8 va = bc(alpha);
  const __m256i mr = lanes_below(r);
  for (int64_t t0 = 0; t0 < nt; t0 += 8) {
    const v8 xt = ld(x + t0);
    v8 carry = zero();
    for (int half = 0; half < 2; ++half) {
      const int64_t c0 = t0 + 4 * half;
      const float* col[4];
      v8 xb[4], acc[4];
      for (int k = 0; k < 4; ++k)
        col[k] = a + (c0 + k) * lda, xb[k] = bc(x[c0 + k]), acc[k] = zero();
      for (int64_t i = 0; i < t0; i += 8) row_group<4>(col, xb, i, x, y, va, acc, false);
      for (int k = 0; k < 4; ++k) {
        const int kk = 4 * half + k;
        const v8 v = ld(col[k] + t0);
        acc[k] = fma(xt, keep(lanes_below(kk + 1), v), acc[k]);
        const v8 s = keep(lanes_below(kk), v);
        carry = (half == 0 && k == 0) ? mul(xb[0], s) : fma(xb[k], s, carry);
      }
      const __m128 d = reduce4(acc);
      if (half == 0) {
        carry = add(carry, in_low(d));
      } else {
        const v8 v = add(carry, in_high(d));
        _mm256_storeu_ps(y + t0, Beta0 ? mul(va, v) : fma(va, v, ld(y + t0)));
      }
    }
  }
  if (r == 0) return;
  // The corner: its own rows' values are fused from the step-A columns in
  // decreasing order, then the step-B columns in increasing order.
  const v8 xt = ldm(mr, x + nt);
  v8 value = zero();
  for (int step = 0; step < (r > 4 ? 2 : 1); ++step) {
    const int64_t k0 = 4 * step, p = step == 0 ? (r < 4 ? r : 4) : r - 4;
    const float* col[4];
    v8 xb[4], acc[4], strict[4];
    for (int64_t k = 0; k < p; ++k)
      col[k] = a + (nt + k0 + k) * lda, xb[k] = bc(x[nt + k0 + k]), acc[k] = zero();
    for (int64_t k = p; k < 4; ++k) acc[k] = zero();
    for (int64_t i = 0; i < nt; i += 8) {
      const v8 xv = ld(x + i);
      v8 av[4];
      for (int64_t k = 0; k < p; ++k) av[k] = ld(col[k] + i), acc[k] = fma(xv, av[k], acc[k]);
      v8 t = mul(xb[0], av[0]);
      for (int64_t k = 1; k < p; ++k) t = fma(xb[k], av[k], t);
      _mm256_storeu_ps(y + i, fma(va, t, ld(y + i)));
    }
    for (int64_t k = 0; k < p; ++k) {
      const int64_t kk = k0 + k;
      const v8 v = ldm(lanes_below(kk + 1), col[k] + nt);
      acc[k] = fma(xt, v, acc[k]);
      strict[k] = keep(lanes_below(kk), v);
    }
    const __m128 d = reduce4(acc);
    if (step == 0) {
      value = in_low(d);
      for (int64_t k = p - 1; k >= 1; --k) value = fma(xb[k], strict[k], value);
    } else {
      for (int64_t k = 0; k < p; ++k) value = fma(xb[k], strict[k], value);
      value = add(value, in_high(d));
    }
  }
  stm(y + nt, mr, Beta0 ? mul(va, value) : fma(va, value, ldm(mr, y + nt)));
}

// ---- off-diagonal blocks ----------------------------------------------------------------
// WriteRows: the first group of columns writes the row half (the lower
// writing kernel); WriteCols: the column half is written (the upper one).
template <bool WriteRows, bool WriteCols>
void offdiag(int64_t m, int64_t cn, float alpha, const float* b, int64_t lda, const float* xg,
             float* yg, int64_t r, int64_t c) {
  if (m <= 0 || cn <= 0) return;
  const float* xr = xg + r;
  const float* xc = xg + c;
  float* yr = yg + r;
  float* yc = yg + c;
  const int64_t mk = m & 7, mf = m - mk;
  const __m256i mm = lanes_below(mk);
  const v8 va = bc(alpha);
  auto group = [&](int64_t g, int p) {
    const float* col[4];
    v8 xb[4], acc[4] = {zero(), zero(), zero(), zero()};
    for (int k = 0; k < p; ++k) col[k] = b + (g + k) * lda, xb[k] = bc(xc[g + k]);
    const bool write = WriteRows && g == 0;
    for (int64_t i = 0; i < mf; i += 8) {
      if (p == 4)
        row_group<4>(col, xb, i, xr, yr, va, acc, write);
      else
        row_group_masked(col, xb, p, i, lanes_below(8), xr, yr, va, acc, write);
    }
    if (mk) row_group_masked(col, xb, p, mf, mm, xr, yr, va, acc, write);
    return reduce4(acc);
  };
  auto put = [&](int64_t j, v8 w, __m256i mask) {
    stm(yc + j, mask, WriteCols ? mul(va, w) : fma(va, w, ldm(mask, yc + j)));
  };
  const int64_t cf = cn & ~int64_t(7), rem = cn - cf;
  for (int64_t j = 0; j < cf; j += 8) {
    const __m128 lo = group(j, 4), hi = group(j + 4, 4);
    const v8 w = _mm256_insertf128_ps(in_low(lo), hi, 1);
    _mm256_storeu_ps(yc + j, WriteCols ? mul(va, w) : fma(va, w, ld(yc + j)));
  }
  if (rem) {
    v8 w;
    if (rem <= 4) {
      w = in_low(group(cf, static_cast<int>(rem)));
    } else {
      const __m128 lo = group(cf, 4), hi = group(cf + 4, static_cast<int>(rem - 4));
      w = _mm256_insertf128_ps(in_low(lo), hi, 1);
    }
    put(cf, w, lanes_below(rem));
  }
}

}  // namespace

void ssymv_lower_diag_avx2(int64_t, int64_t n, float alpha, const float* a, int64_t lda,
                           const float* x, float* y, int64_t off) {
  lower_diag<false>(n, alpha, a, lda, x, y, off);
}
void ssymv_lower_diag_beta0_avx2(int64_t, int64_t n, float alpha, const float* a, int64_t lda,
                                 const float* x, float* y, int64_t off) {
  lower_diag<true>(n, alpha, a, lda, x, y, off);
}
void ssymv_upper_diag_avx2(int64_t, int64_t n, float alpha, const float* a, int64_t lda,
                           const float* x, float* y, int64_t, int64_t coff) {
  upper_diag<false>(n, alpha, a, lda, x, y, coff);
}
void ssymv_upper_diag_beta0_avx2(int64_t, int64_t n, float alpha, const float* a, int64_t lda,
                                 const float* x, float* y, int64_t, int64_t coff) {
  upper_diag<true>(n, alpha, a, lda, x, y, coff);
}
void ssymv_lower_offdiag_avx2(int64_t m, int64_t n, float alpha, const float* b, int64_t lda,
                              const float* x, float* y, int64_t r, int64_t c) {
  offdiag<false, false>(m, n, alpha, b, lda, x, y, r, c);
}
void ssymv_lower_offdiag_beta0_avx2(int64_t m, int64_t n, float alpha, const float* b, int64_t lda,
                                    const float* x, float* y, int64_t r, int64_t c) {
  offdiag<true, false>(m, n, alpha, b, lda, x, y, r, c);
}
void ssymv_upper_offdiag_avx2(int64_t m, int64_t n, float alpha, const float* b, int64_t lda,
                              const float* x, float* y, int64_t r, int64_t c) {
  offdiag<false, false>(m, n, alpha, b, lda, x, y, r, c);
}
void ssymv_upper_offdiag_beta0_avx2(int64_t m, int64_t n, float alpha, const float* b, int64_t lda,
                                    const float* x, float* y, int64_t r, int64_t c) {
  offdiag<false, true>(m, n, alpha, b, lda, x, y, r, c);
}

// ---- in place, on the caller's strides -------------------------------------------------------
void ssymv_unbuffered_avx2(const char* uplo, int64_t, int64_t n, float alpha, const float* a,
                           int64_t lda, const float* x, int64_t incx, float beta, float* y,
                           int64_t incy) {
  if (n <= 0) return;
  const float* xs = x + (incx < 0 ? (1 - n) * incx : 0);
  float* ys = y + (incy < 0 ? (1 - n) * incy : 0);
  auto X = [=](int64_t i) { return xs[i * incx]; };
  auto Y = [=](int64_t i) -> float& { return ys[i * incy]; };
  auto A = [=](int64_t i, int64_t k) { return a[i + k * lda]; };
  if (beta != 0.0f && beta != 1.0f)
    for (int64_t i = 0; i < n; ++i) Y(i) = beta * Y(i);
  const char u = static_cast<char>(uplo[0] & ~0x20);
  if (u == 'U') {
    for (int64_t j = 0; j < n; ++j) {
      if (beta == 0.0f && j == 0) {
        Y(0) = (alpha * A(0, 0)) * X(0);
        continue;
      }
      const float t1 = alpha * X(j);
      float s = 0.0f;
      for (int64_t i = 0; i < j; ++i) {
        Y(i) = __builtin_fmaf(A(i, j), t1, Y(i));
        s = s + A(i, j) * X(i);
      }
      const float d = __builtin_fmaf(A(j, j), X(j), s);
      Y(j) = beta == 0.0f ? alpha * d : __builtin_fmaf(alpha, d, Y(j));
    }
  } else if (u == 'L') {
    int64_t j = 0;
    if (beta == 0.0f) {
      const float t1 = alpha * X(0);
      for (int64_t i = 1; i < n; ++i) Y(i) = t1 * A(i, 0);
      float s = X(0) * A(0, 0);
      int64_t i = 1;
      if (n - 1 >= 16) {
        float p[8] = {s, 0, 0, 0, 0, 0, 0, 0}, q[8] = {};
        for (; i + 16 <= n; i += 16)
          for (int l = 0; l < 8; ++l) {
            p[l] = __builtin_fmaf(X(i + l), A(i + l, 0), p[l]);
            q[l] = __builtin_fmaf(X(i + 8 + l), A(i + 8 + l, 0), q[l]);
          }
        float rr[8];
        for (int l = 0; l < 8; ++l) rr[l] = p[l] + q[l];
        s = ((rr[0] + rr[4]) + (rr[2] + rr[6])) + ((rr[1] + rr[5]) + (rr[3] + rr[7]));
      }
      for (; i < n; ++i) s = s + A(i, 0) * X(i);
      Y(0) = alpha * s;
      j = 1;
    }
    for (; j < n; ++j) {
      float s = X(j) * A(j, j);
      const float t1 = alpha * X(j);
      for (int64_t i = j + 1; i < n; ++i) {
        Y(i) = __builtin_fmaf(A(i, j), t1, Y(i));
        s = s + A(i, j) * X(i);
      }
      Y(j) = __builtin_fmaf(alpha, s, Y(j));
    }
  }
}

// ---- the driver ----------------------------------------------------------------------------
void ssymv_avx2(const char* uplo, const int64_t* pn, const float* palpha, const float* a,
                const int64_t* plda, const float* x, const int64_t* pincx, const float* pbeta,
                float* y, const int64_t* pincy, int32_t) {
  const int64_t n = *pn, lda = *plda, incx = *pincx, incy = *pincy;
  const float alpha = *palpha, beta = *pbeta;
  if (n <= 0) return;
  float* ys = y + (incy < 0 ? (1 - n) * incy : 0);
  if (alpha == 0.0f) {
    for (int64_t i = 0; i < n; ++i) ys[i * incy] = beta == 0.0f ? 0.0f : beta * ys[i * incy];
    return;
  }
  const float* xw = x;
  float* xbuf = nullptr;
  if (incx != 1) {
    xbuf = static_cast<float*>(mem_buffer_alloc(static_cast<uint64_t>(4 * n), 64));
    if (alloc_failed(xbuf, "SSYMV")) {
      ssymv_unbuffered_avx2(uplo, n, n, alpha, a, lda, x, incx, beta, y, incy);
      return;
    }
    const float* xs = x + (incx < 0 ? (1 - n) * incx : 0);
    for (int64_t i = 0; i < n; ++i) xbuf[i] = xs[i * incx];
    xw = xbuf;
  }
  float* yw = y;
  if (incy != 1) {
    yw = static_cast<float*>(mem_buffer_alloc(static_cast<uint64_t>(4 * n), 64));
    if (alloc_failed(yw, "SSYMV")) {
      ssymv_unbuffered_avx2(uplo, n, n, alpha, a, lda, x, incx, beta, y, incy);
      if (xbuf) mem_buffer_free(xbuf);
      return;
    }
    for (int64_t i = 0; i < n; ++i) yw[i] = ys[i * incy];
  }
  const bool beta0 = beta == 0.0f;
  if (!beta0 && beta != 1.0f)
    for (int64_t i = 0; i < n; ++i) yw[i] = beta * yw[i];
  const char u = static_cast<char>(uplo[0] & ~0x20);
  constexpr int64_t bs = 1024;
  if (u == 'L' || u == 'U') {
    const bool upper = u == 'U';
    if (n < 2400) {
      if (upper)
        (beta0 ? ssymv_upper_diag_beta0_avx2 : ssymv_upper_diag_avx2)(n, n, alpha, a, lda, xw, yw,
                                                                      0, 0);
      else
        (beta0 ? ssymv_lower_diag_beta0_avx2 : ssymv_lower_diag_avx2)(n, n, alpha, a, lda, xw, yw,
                                                                      0);
    } else {
      const int64_t nb = (n + bs - 1) / bs;
      auto order = [&](int64_t k) { return k + 1 < nb ? bs : n - bs * (nb - 1); };
      auto blk = [&](int64_t i, int64_t j) { return a + bs * i + bs * j * lda; };
      for (int64_t j = 0; j < nb; ++j) {
        const bool first = beta0 && j == 0;
        if (upper) {
          for (int64_t i = 0; i < j; ++i)
            (beta0 && i == 0 ? ssymv_upper_offdiag_beta0_avx2 : ssymv_upper_offdiag_avx2)(
                bs, order(j), alpha, blk(i, j), lda, xw, yw, bs * i, bs * j);
          (first ? ssymv_upper_diag_beta0_avx2 : ssymv_upper_diag_avx2)(
              order(j), order(j), alpha, blk(j, j), lda, xw, yw, bs * j, bs * j);
        } else {
          (first ? ssymv_lower_diag_beta0_avx2 : ssymv_lower_diag_avx2)(
              order(j), order(j), alpha, blk(j, j), lda, xw, yw, bs * j);
          for (int64_t i = j + 1; i < nb; ++i)
            (first ? ssymv_lower_offdiag_beta0_avx2 : ssymv_lower_offdiag_avx2)(
                order(i), bs, alpha, blk(i, j), lda, xw, yw, bs * i, bs * j);
        }
      }
    }
  }
  if (xbuf) mem_buffer_free(xbuf);
  if (incy != 1) {
    for (int64_t i = 0; i < n; ++i) ys[i * incy] = yw[i];
    mem_buffer_free(yw);
  }
}

QVN_TARGET_NS_END

// Kernel templates of the tridiagonal-reduction members. Included only by
// the per-target member files, inside nothing: everything here opens the
// target's own namespace, so each target gets its own copy compiled with its
// own flags.
//
// The dot products of the column sweep follow one of five schemes (the
// width, how many rows one main step takes, fused or not, and how the two
// accumulators are folded); the updates of y and of A are element-wise, so
// their block sizes only decide speed, never bits.
#pragma once

#include <cstdint>
#include <cstring>

#include "blas2/trd/trd.h"
#include "runtime/cpu.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace trd {

using namespace simd;

inline bool upper_letter(const char* uplo) { return *uplo == 'U' || *uplo == 'u'; }

// ---- SSYMV: schemes ----------------------------------------------------------
//   V       the accumulator register (4, 8 or 16 lanes)
//   fused   updates of y and dot-product steps are fused multiply-adds
//   seeded  (8-lane fused) one more 8-row step seeded with the folded sum
//   masked  (16-lane) leftover rows in masked steps of 16: into P before
//           P + Q (pre_fold = false) or into R after it (pre_fold = true)
//   Fold    the bracketing of the final horizontal sum
struct four_lane {
  using V = f32x4;
  static constexpr bool fused = false, seeded = false, masked = false, pre_fold = false;
  using Fold = hs_halves;  // (R0 + R2) + (R1 + R3)
};
#ifdef __AVX__
struct eight_lane {
  using V = f32x8;
  static constexpr bool fused = false, seeded = false, masked = false, pre_fold = false;
  using Fold = hs_halves;  // ((R0 + R4) + (R2 + R6)) + ((R1 + R5) + (R3 + R7))
};
#endif
#if defined(__AVX2__) && defined(__FMA__)
struct eight_fused {
  using V = f32x8;
  static constexpr bool fused = true, seeded = true, masked = false, pre_fold = false;
  using Fold = hs_halves;
};
#endif
#ifdef __AVX512F__
// Halves onto the lower eight lanes, then the eight sums folded outside in.
struct tkr16 {
  using V = f32x16;
  static constexpr bool fused = true, seeded = false, masked = true, pre_fold = false;
  using Fold = hs_halves_to<8, hs_mirror8>;
};
struct wide16 {
  using V = f32x16;
  static constexpr bool fused = true, seeded = false, masked = true, pre_fold = true;
  using Fold = hs_halves;
};
#endif

// y[p] receives t * acol[p] and the products x[p] * acol[p] are summed, for
// p = 0 .. len - 1; returns the folded sum.
template <class S>
inline float range(int64_t len, float t, const float* x, const float* acol, float* y) {
  using V = typename S::V;
  constexpr int w = V::lanes;
  const V tv = broadcast<V>(t);
  V P = zero<V>(), Q = zero<V>();
  auto step = [&](int64_t p, V& acc) {
    const V av = loadu<V>(acol + p), xv = loadu<V>(x + p);
    const V yv = loadu<V>(y + p);
    if constexpr (S::fused) {
      storeu(y + p, fma(tv, av, yv));
      acc = fma(av, xv, acc);
    } else {
      storeu(y + p, add(yv, mul(tv, av)));
      acc = add(acc, mul(xv, av));
    }
  };
  int64_t p = 0;
  for (; p + 2 * w <= len; p += 2 * w) {
    step(p, P);
    step(p + w, Q);
  }
  if constexpr (S::masked) {
    // The rows left over, at most two masked steps of 16. Lanes past the end
    // load 0 and add 0 * 0: every sum here is +0 or non-zero (a fused step
    // that cancels exactly gives +0), so those lanes keep their value.
    V R = S::pre_fold ? add(P, Q) : zero<V>();
    V& acc = S::pre_fold ? R : P;
    for (; p < len; p += w) {
      const int64_t c = len - p < w ? len - p : w;
      const V av = load_partial<V>(acol + p, c), xv = load_partial<V>(x + p, c);
      const V yv = load_partial<V>(y + p, c);
      store_partial(y + p, fma(tv, av, yv), c);
      acc = fma(av, xv, acc);
    }
    if constexpr (!S::pre_fold) R = add(P, Q);
    return hsum<typename S::Fold>(R);
  } else {
    float sum = hsum<typename S::Fold>(add(P, Q));
    if constexpr (S::seeded) {
      if (len - p >= w) {
        alignas(32) float seed[w] = {};
        seed[0] = sum;
        V acc = loadu<V>(seed);
        step(p, acc);
        sum = hsum<typename S::Fold>(acc);
        p += w;
      }
    }
    for (; p < len; ++p) {
      const float ap = acol[p];
      if constexpr (S::fused)
        y[p] = sfma(t, ap, y[p]);
      else
        y[p] = y[p] + t * ap;
      sum = sum + x[p] * ap;
    }
    return sum;
  }
}

// beta*y on the n elements: 1 leaves y, 0 clears it without reading it.
inline void prescale(int64_t n, float beta, float* y) {
  if (beta == 0.0f) {
    std::memset(y, 0, static_cast<size_t>(n) * sizeof(float));
  } else if (!(beta == 1.0f)) {
    for (int64_t i = 0; i < n; ++i) y[i] = beta * y[i];
  }
}

// The column sweep, after the quick return and the pre-scaling.
template <class S>
inline void sweep_body(bool up, int64_t n, int64_t k, float alpha, const float* a, int64_t lda,
                       const float* x, float* y) {
  if (up) {
    for (int64_t j = n - 1; j >= n - k; --j) {
      const float* col = a + j * lda;
      const float t = alpha * x[j];
      const float s = range<S>(j, t, x, col, y);
      if constexpr (S::fused)
        y[j] = sfma(t, col[j], sfma(s, alpha, y[j]));
      else
        y[j] = (t * col[j]) + ((alpha * s) + y[j]);
    }
  } else {
    for (int64_t j = 0; j < k; ++j) {
      const float* col = a + j * lda;
      const float t = alpha * x[j];
      if constexpr (S::fused)
        y[j] = sfma(t, col[j], y[j]);
      else
        y[j] = (t * col[j]) + y[j];
      const float s = range<S>(n - 1 - j, t, x + j + 1, col + j + 1, y + j + 1);
      if constexpr (S::fused)
        y[j] = sfma(s, alpha, y[j]);
      else
        y[j] = (alpha * s) + y[j];
    }
  }
}

template <class S>
inline void ssymv_sweep(QVN_SSYMV_TRD_ARGS) {
  (void)incx, (void)incy, (void)uplo_len;
  if (*n < 1 || *k < 1) return;
  prescale(*n, *beta, y);
  sweep_body<S>(upper_letter(uplo), *n, *k, *alpha, a, *lda, x, y);
}

// ---- SSYR2: one column ---------------------------------------------------------
// A(i) := (A(i) + x(i) t1) + y(i) t2 for the len rows, fused or not (x first
// in both forms). Main steps of `unroll` vectors of V, then 4-lane steps on
// the 8-lane targets or masked steps on the 16-lane ones, then single rows.
template <class V, bool F, int unroll>
inline void syr2_column(int64_t len, float t1, float t2, const float* x, const float* y,
                        float* a) {
  constexpr int w = V::lanes;
  auto elem = [&](auto t1v, auto t2v, auto xv, auto yv, auto av) {
    if constexpr (F)
      return fma(t2v, yv, fma(xv, t1v, av));
    else
      return add(add(av, mul(xv, t1v)), mul(yv, t2v));
  };
  const V t1v = broadcast<V>(t1), t2v = broadcast<V>(t2);
  int64_t p = 0;
  for (; p + unroll * w <= len; p += unroll * w)
    for (int u = 0; u < unroll; ++u) {
      const int64_t q = p + u * w;
      storeu(a + q, elem(t1v, t2v, loadu<V>(x + q), loadu<V>(y + q), loadu<V>(a + q)));
    }
#ifdef __AVX512F__
  if constexpr (w == 16) {
    for (; p < len; p += w) {
      const int64_t c = len - p < w ? len - p : w;
      store_partial(a + p, elem(t1v, t2v, load_partial<V>(x + p, c), load_partial<V>(y + p, c),
                                load_partial<V>(a + p, c)),
                    c);
    }
    return;
  }
#endif
  if constexpr (w == 8) {
    const f32x4 h1 = broadcast<f32x4>(t1), h2 = broadcast<f32x4>(t2);
    for (; p + 4 <= len; p += 4)
      storeu(a + p, elem(h1, h2, loadu<f32x4>(x + p), loadu<f32x4>(y + p), loadu<f32x4>(a + p)));
  }
  for (; p < len; ++p) {
    if constexpr (F) {
      a[p] = sfma(t2, y[p], sfma(x[p], t1, a[p]));
    } else {
      const float s = a[p] + x[p] * t1;
      a[p] = s + y[p] * t2;
    }
  }
}

// The reproducible road: one column at a time from the column's first row.
template <class V, bool F, int unroll>
inline void ssyr2_columns(QVN_SSYR2_TRD_ARGS) {
  (void)incx, (void)incy, (void)uplo_len;
  const int64_t mm = *m, nn = *n, ld = *lda;
  if (mm < 1 || nn < 1) return;
  const float al = *alpha;
  const bool up = upper_letter(uplo);
  for (int64_t c = 0; c < nn; ++c) {
    const int64_t j = up ? mm - 1 - c : c;
    if (j < 0 || j >= mm) continue;
    const float t1 = al * y[j], t2 = al * x[j];
    if (up)
      syr2_column<V, F, unroll>(j + 1, t1, t2, x, y, a + j * ld);
    else
      syr2_column<V, F, unroll>(mm - j, t1, t2, x + j, y + j, a + j * ld + j);
  }
}

// A target's members: the SSYMV kernel (scheme S) and the SSYR2 kernel
// (vector V, fused F, main step of `unroll` vectors). SYR2_OFF names the
// road the rank-2 kernel takes with the reproducibility mode off.
#define QVN_TRD_MEMBERS_OF(t, S, V, F, unroll, SYR2_OFF)                                     \
  void ssymv_trd_##t(QVN_SSYMV_TRD_ARGS) {                                                   \
    (void)incx, (void)incy, (void)uplo_len;                                                  \
    if (*n < 1 || *k < 1) return;                                                            \
    trd::prescale(*n, *beta, y);                                                             \
    /* Both modes sweep column by column: the order of the sums depends */                  \
    /* on the sizes alone. */                                                                \
    (void)cbwr_mode_get(1);                                                                  \
    trd::sweep_body<trd::S>(trd::upper_letter(uplo), *n, *k, *alpha, a, *lda, x, y);       \
  }                                                                                          \
  void ssymv_trd_sweep_##t(QVN_SSYMV_TRD_ARGS) {                                             \
    trd::ssymv_sweep<trd::S>(uplo, n, k, alpha, a, lda, x, incx, beta, y, incy, uplo_len);  \
  }                                                                                          \
  void ssyr2_trd_cbwr_path_##t(QVN_SSYR2_TRD_ARGS) {                                         \
    trd::ssyr2_columns<simd::V, F, unroll>(uplo, m, n, alpha, x, incx, y, incy, a, lda,     \
                                           uplo_len);                                        \
  }                                                                                          \
  void ssyr2_trd_##t(QVN_SSYR2_TRD_ARGS) {                                                   \
    if (*m < 1 || *n < 1) return;                                                            \
    if (cbwr_mode_get(1) == cbwr_off)                                                        \
      return SYR2_OFF(uplo, m, n, alpha, x, incx, y, incy, a, lda, uplo_len);                \
    return ssyr2_trd_cbwr_path_##t(uplo, m, n, alpha, x, incx, y, incy, a, lda, uplo_len);  \
  }

}  // namespace trd
QVN_TARGET_NS_END

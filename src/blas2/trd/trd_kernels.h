// Kernel templates of the tridiagonal-reduction members, for the per-target
// member files only: everything here lives in the target's own namespace, so
// each target gets its own copy compiled with its own flags.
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

// How a kernel moves its vectors: aligned-access instructions (operands on
// vector boundaries), unaligned ones, or, for 8-float vectors, two 4-float
// halves (which the first AVX processors run faster on data that may cross
// a cache line). The bits never depend on it.
enum move_mode { mv_aligned, mv_unaligned, mv_halves };

template <class V, int M>
inline V vld(const float* p) {
#ifdef __AVX__
  if constexpr (M == mv_halves && V::lanes == 8)
    return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 4), 1)};
#endif
  if constexpr (M == mv_aligned) return load<V>(p);
  return loadu<V>(p);
}
template <int M, class V>
inline void vst(float* p, V v) {
#ifdef __AVX__
  if constexpr (M == mv_halves && V::lanes == 8) {
    _mm_storeu_ps(p, _mm256_castps256_ps128(v.v));
    _mm_storeu_ps(p + 4, _mm256_extractf128_ps(v.v, 1));
    return;
  }
#endif
  if constexpr (M == mv_aligned)
    store(p, v);
  else
    storeu(p, v);
}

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
  static constexpr int moves = mv_unaligned;
  using Fold = hs_halves;  // (R0 + R2) + (R1 + R3)
};
#ifdef __AVX__
struct eight_lane {
  using V = f32x8;
  static constexpr bool fused = false, seeded = false, masked = false, pre_fold = false;
  static constexpr int moves = mv_halves;
  using Fold = hs_halves;  // ((R0 + R4) + (R2 + R6)) + ((R1 + R5) + (R3 + R7))
};
#endif
#if defined(__AVX2__) && defined(__FMA__)
struct eight_fused {
  using V = f32x8;
  static constexpr bool fused = true, seeded = true, masked = false, pre_fold = false;
  static constexpr int moves = mv_unaligned;
  using Fold = hs_halves;
};
#endif
#ifdef __AVX512F__
// Halves onto the lower eight lanes, then the eight sums folded outside in.
struct tkr16 {
  using V = f32x16;
  static constexpr bool fused = true, seeded = false, masked = true, pre_fold = false;
  static constexpr int moves = mv_unaligned;
  using Fold = hs_halves_to<8, hs_mirror8>;
};
struct wide16 {
  using V = f32x16;
  static constexpr bool fused = true, seeded = false, masked = true, pre_fold = true;
  static constexpr int moves = mv_unaligned;
  using Fold = hs_halves;
};
#endif

// A vector whose lane 0 is v and whose other lanes are 0.
template <class V>
inline V lane0(float v) {
  alignas(64) float l[V::lanes] = {};
  l[0] = v;
  return loadu<V>(l);
}

// y[p] receives t * acol[p] and the products x[p] * acol[p] are summed, for
// p = 0 .. len - 1; returns the folded sum.
// seed (4- and 8-lane schemes): a partial sum of rows already done, which
// lane 0 of P starts from when there is a main step and which the later
// steps start from otherwise.
template <class S>
inline float range(int64_t len, float t, const float* x, const float* acol, float* y,
                   float seed = 0.0f) {
  using V = typename S::V;
  constexpr int w = V::lanes;
  const V tv = broadcast<V>(t);
  V P = zero<V>(), Q = zero<V>();
  const bool main_step = len >= 2 * w;
  if (main_step) P = lane0<V>(seed);
  auto step = [&](int64_t p, V& acc) {
    constexpr int M = S::moves;
    const V av = vld<V, M>(acol + p), xv = vld<V, M>(x + p);
    const V yv = vld<V, M>(y + p);
    if constexpr (S::fused) {
      vst<M>(y + p, fma(tv, av, yv));
      acc = fma(av, xv, acc);
    } else {
      vst<M>(y + p, add(yv, mul(tv, av)));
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
    float sum = main_step ? hsum<typename S::Fold>(add(P, Q)) : seed;
    if constexpr (S::seeded) {
      if (len - p >= w) {
        V acc = lane0<V>(sum);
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
template <class V, bool F, int unroll, int M = mv_unaligned>
inline void syr2_column(int64_t len, float t1, float t2, const float* x, const float* y, float* a) {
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
      vst<M>(a + q, elem(t1v, t2v, vld<V, M>(x + q), vld<V, M>(y + q), vld<V, M>(a + q)));
    }
#ifdef __AVX512F__
  if constexpr (w == 16) {
    for (; p < len; p += w) {
      const int64_t c = len - p < w ? len - p : w;
      store_partial(a + p,
                    elem(t1v, t2v, load_partial<V>(x + p, c), load_partial<V>(y + p, c),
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
template <class V, bool F, int unroll, int M = mv_unaligned>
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
      syr2_column<V, F, unroll, M>(j + 1, t1, t2, x, y, a + j * ld);
    else
      syr2_column<V, F, unroll, M>(mm - j, t1, t2, x + j, y + j, a + j * ld + j);
  }
}

// ---- SSYR2 with the mode off: columns in pairs ---------------------------------
// Two columns share one pass over their common rows, so x and y are loaded
// once for both; when lda is a multiple of 4 and A, x and y lie at the same
// offset from a 16-byte boundary, the first rows up to that boundary are
// peeled so that every vector block is aligned. Where the element sits (a
// vector block, a single row, a pair's lone diagonal) decides its grouping,
// so the bits may depend on the placement; the reproducible road never pairs.

enum { g_x = 0, g_y = 1, g_p = 2 };  // x first, y first, products first

inline float f_add(float a, float b) { return a + b; }
inline float f_mul(float a, float b) { return a * b; }
template <class V>
inline V f_add(V a, V b) {
  return add(a, b);
}
template <class V>
inline V f_mul(V a, V b) {
  return mul(a, b);
}
#ifdef __FMA__
inline float f_fma(float a, float b, float c) { return sfma(a, b, c); }
template <class V>
inline V f_fma(V a, V b, V c) {
  return fma(a, b, c);
}
#endif

template <int G, bool F, class T>
inline T group(T a, T x, T y, T t1, T t2) {
  if constexpr (G == g_p) {
    return f_add(f_add(f_mul(x, t1), f_mul(y, t2)), a);
  } else if constexpr (F) {
#ifdef __FMA__
    if constexpr (G == g_x) return f_fma(t2, y, f_fma(x, t1, a));
    return f_fma(t1, x, f_fma(y, t2, a));
#endif
  } else {
    if constexpr (G == g_x) return f_add(f_add(a, f_mul(x, t1)), f_mul(y, t2));
    return f_add(f_add(a, f_mul(y, t2)), f_mul(x, t1));
  }
}

// Alignment code of an address: floats up to the next 16-byte boundary, or
// -1 when the address is not a multiple of 4 bytes.
inline int align_code(const void* p) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(p);
  if (u % 4 != 0) return -1;
  return static_cast<int>((16 - u % 16) % 16 / 4);
}

// One column pair over rows r0 .. r0 + len - 1 (x, y and both columns
// point at row r0): head rows, blocks of V::lanes rows, single rows.
// GS/GV: groupings of single rows and of block rows; M: the blocks' moves.
template <class V, bool F, int M, int GS, int GV>
inline void pair_rows(int64_t len, int64_t head, const float* x, const float* y, float* c0,
                      float t10, float t20, float* c1, float t11, float t21) {
  constexpr int w = V::lanes;
  auto single = [&](int64_t i) {
    c0[i] = group<GS, F>(c0[i], x[i], y[i], t10, t20);
    c1[i] = group<GS, F>(c1[i], x[i], y[i], t11, t21);
  };
  int64_t p = 0;
  for (; p < head; ++p) single(p);
  const V a10 = broadcast<V>(t10), a20 = broadcast<V>(t20);
  const V a11 = broadcast<V>(t11), a21 = broadcast<V>(t21);
  for (; p + w <= len; p += w) {
    const V xv = vld<V, M>(x + p), yv = vld<V, M>(y + p);
    vst<M>(c0 + p, group<GV, F>(vld<V, M>(c0 + p), xv, yv, a10, a20));
    vst<M>(c1 + p, group<GV, F>(vld<V, M>(c1 + p), xv, yv, a11, a21));
  }
  for (; p < len; ++p) single(p);
}

// V: the pair blocks' vector; Col: the odd column's vector, unrolled twice;
// MA, MM: the moves of the aligned classes' and the mixed class's blocks.
template <class V, class Col, bool F, int MA, int MM>
inline void ssyr2_pairs(QVN_SSYR2_TRD_ARGS) {
  (void)incx, (void)incy, (void)uplo_len;
  const int64_t mm = *m, nn = *n, ld = *lda;
  if (mm < 1 || nn < 1) return;
  const float al = *alpha;
  const bool up = upper_letter(uplo);
  int cls = -1;
  if (ld % 4 == 0) {
    const int ca = align_code(a);
    if (ca >= 0 && ca == align_code(x) && ca == align_code(y)) cls = ca;
  }
  auto head_of = [&](int64_t r0, int64_t len) -> int64_t {
    if (cls < 0) return 0;
    const int64_t h = (((cls - r0) % 4) + 4) % 4;
    return h < len ? h : len;
  };
  constexpr int GS = F ? g_x : g_p;
  // The odd column, element by element as the reproducible road.
  auto odd = [&](int64_t len, float t1, float t2, const float* xx, const float* yy, float* aa) {
    if (cls < 0)
      syr2_column<Col, F, 2, MM>(len, t1, t2, xx, yy, aa);
    else
      syr2_column<Col, F, 2, mv_unaligned>(len, t1, t2, xx, yy, aa);
  };
  const int64_t pairs = nn / 2;
  if (up) {
    for (int64_t t = 0; t < pairs; ++t) {
      const int64_t c = mm - 1 - 2 * t;
      float* cr = a + c * ld;
      float* cl = cr - ld;
      const float t1r = al * y[c], t2r = al * x[c], t1l = al * y[c - 1], t2l = al * x[c - 1];
      const int64_t h = head_of(0, c);
      if (cls >= 0)
        pair_rows<V, F, MA, GS, F ? g_y : g_p>(c, h, x, y, cr, t1r, t2r, cl, t1l, t2l);
      else
        pair_rows<V, F, MM, GS, g_x>(c, 0, x, y, cr, t1r, t2r, cl, t1l, t2l);
      if (cls >= 0)
        cr[c] = group<g_x, F>(cr[c], x[c], y[c], t1r, t2r);
      else
        cr[c] = group<g_y, F>(cr[c], x[c], y[c], t1r, t2r);
    }
    if (nn % 2) {
      const int64_t f = mm - 2 * pairs - 1;
      if (f >= 0) odd(f + 1, al * y[f], al * x[f], x, y, a + f * ld);
    }
  } else {
    for (int64_t t = 0; t < pairs; ++t) {
      const int64_t j = 2 * t;
      float* cl = a + j * ld;
      float* cr = cl + ld;
      const float t1l = al * y[j], t2l = al * x[j], t1r = al * y[j + 1], t2r = al * x[j + 1];
      cl[j] = group < F ? g_y : g_p, F > (cl[j], x[j], y[j], t1l, t2l);
      const int64_t r0 = j + 1, len = mm - r0;
      if (cls >= 0)
        pair_rows<V, F, MA, GS, g_x>(len, head_of(r0, len), x + r0, y + r0, cl + r0, t1l, t2l,
                                     cr + r0, t1r, t2r);
      else
        pair_rows<V, F, MM, GS, g_x>(len, 0, x + r0, y + r0, cl + r0, t1l, t2l, cr + r0, t1r, t2r);
    }
    if (nn % 2 && nn - 1 < mm) {
      const int64_t j = nn - 1;
      odd(mm - j, al * y[j], al * x[j], x + j, y + j, a + j * ld + j);
    }
  }
}

// A target's members: the SSYMV kernel (scheme S) and the SSYR2 kernel
// (vector V, fused F, main step of `unroll` vectors). SYMV_OFF (the body
// after the pre-scaling) and SYR2_OFF name the roads the two take with the
// reproducibility mode off.
#define QVN_TRD_MEMBERS_OF(t, S, V, F, unroll, SYMV_OFF, SYR2_OFF)                                \
  void ssymv_trd_##t(QVN_SSYMV_TRD_ARGS) {                                                        \
    (void)incx, (void)incy, (void)uplo_len;                                                       \
    if (*n < 1 || *k < 1) return;                                                                 \
    trd::prescale(*n, *beta, y);                                                                  \
    if (cbwr_mode_get(1) == cbwr_off)                                                             \
      return SYMV_OFF(trd::upper_letter(uplo), *n, *k, *alpha, a, *lda, x, y);                    \
    trd::sweep_body<trd::S>(trd::upper_letter(uplo), *n, *k, *alpha, a, *lda, x, y);              \
  }                                                                                               \
  void ssymv_trd_sweep_##t(QVN_SSYMV_TRD_ARGS) {                                                  \
    trd::ssymv_sweep<trd::S>(uplo, n, k, alpha, a, lda, x, incx, beta, y, incy, uplo_len);        \
  }                                                                                               \
  void ssyr2_trd_cbwr_path_##t(QVN_SSYR2_TRD_ARGS) {                                              \
    trd::ssyr2_columns<simd::V, F, unroll, trd::S::moves>(uplo, m, n, alpha, x, incx, y, incy, a, \
                                                          lda, uplo_len);                         \
  }                                                                                               \
  void ssyr2_trd_##t(QVN_SSYR2_TRD_ARGS) {                                                        \
    if (*m < 1 || *n < 1) return;                                                                 \
    if (cbwr_mode_get(1) == cbwr_off)                                                             \
      return SYR2_OFF(uplo, m, n, alpha, x, incx, y, incy, a, lda, uplo_len);                     \
    return ssyr2_trd_cbwr_path_##t(uplo, m, n, alpha, x, incx, y, incy, a, lda, uplo_len);        \
  }

}  // namespace trd
QVN_TARGET_NS_END

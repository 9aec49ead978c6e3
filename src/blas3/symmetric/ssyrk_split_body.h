// The SSYRK pieces of the avx, mc3 and mc targets as templates over a
// target policy: one table-driven splitter engine (both levels, both
// triangles), the blocked rank-k kernel and the 4 x 4 direct kernel. The
// including file is compiled for one CPU target: everything lands in its
// per-target namespace.
//
// Policy P: lanes (8 avx, 4 mc3/mc), mc (the mc splitter counts and shapes,
// the mc direct kernel's sums), gemm, and the piece entry points.
#pragma once

#include <cstdint>

#include "blas3/framework/level3.h"
#include "blas3/symmetric/symmetric.h"
#include "runtime/core.h"
#include "runtime/target_ns.h"
#include "simd/ops_wide.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace syrk_split {

// Part counts by n: counts[p - 1] is the largest n (inclusive) that takes p
// parts; larger n take the table's last count. A count equal to the one
// before it is never chosen.
struct count_table {
  int64_t bound[5];
  int nbounds;  // the maximal count is nbounds + 1
};
// [level][upper][notrans] for the avx and mc3 splitters.
constexpr count_table kCounts[2][2][2] = {
    {{{{100, 400, 900, 1999, 4000}, 5}, {{100, 300, 600, 999, 4999}, 5}},
     {{{128, 512, 800, 3999, 0}, 4}, {{199, 512, 799, 1999, 0}, 4}}},
    {{{{63, 99, 127, 200, 600}, 5}, {{64, 100, 100, 200, 600}, 5}},
     {{{32, 99, 127, 256, 748}, 5}, {{63, 127, 127, 256, 600}, 5}}},
};
// [level][upper] for the mc splitters, whatever trans.
constexpr int64_t kCountsMc[2][2] = {{5, 3}, {6, 4}};

inline int64_t part_count(bool mc, int level, bool upper, bool notrans, int64_t n) {
  if (mc) return kCountsMc[level][upper];
  const count_table &t = kCounts[level][upper][notrans];
  for (int i = 0; i < t.nbounds; ++i)
    if (n <= t.bound[i]) return i + 1;
  return t.nbounds + 1;
}

inline bool is_transposed_letter(char c) { return c == 'T' || c == 't' || c == 'C' || c == 'c'; }

template <class P, int Level, bool Upper>
void split(QVN_SYRK_PIECE_ARGS) {
  const int64_t nn = *n, ld_a = *lda, ld_c = *ldc;
  const bool notrans = (*trans & ~0x20) == 'N';
  const int64_t p = part_count(P::mc, Level, Upper, notrans, nn);
  ssyrk_piece_fn *const next =
      Level == 0 ? (Upper ? P::split2_upper : P::split2_lower) : P::blocked;
  const int64_t w = nn / p / 4 * 4;
  if (nn == 4) return P::small(QVN_SYRK_PIECE_FWD);
  if (nn < 4 * p) return next(QVN_SYRK_PIECE_FWD);
  const bool tr = is_transposed_letter(*trans);
  const char *l2 = tr ? "N" : "C";
  const int64_t d = tr ? w * ld_a : w;
  for (int64_t i = 0; i + 1 < p; ++i) {
    next(uplo, trans, &w, k, alpha, a + i * d, lda, beta, c + i * w * (1 + ld_c), ldc);
    const int64_t t = (i + 1) * w;
    const int64_t r = i + 2 == p ? nn - t : w;
    if (!Upper) {
      P::gemm(trans, l2, &r, &t, k, alpha, a + (i + 1) * d, lda, a, lda, beta, c + t, ldc);
    } else if (P::mc && Level == 0) {
      // The block row right of diagonal part i.
      const int64_t rest = nn - t;
      P::gemm(trans, l2, &w, &rest, k, alpha, a + i * d, lda, a + (i + 1) * d, lda, beta,
              c + i * w + t * ld_c, ldc);
    } else {
      P::gemm(trans, l2, &t, &r, k, alpha, a, lda, a + (i + 1) * d, lda, beta, c + t * ld_c, ldc);
    }
  }
  const int64_t s = (p - 1) * w;
  const int64_t last = nn - s;
  (last == 4 ? P::small : next)(uplo, trans, &last, k, alpha, a + (p - 1) * d, lda, beta,
                                c + s * (1 + ld_c), ldc);
}

// ---- blocked rank-k kernel ---------------------------------------------------------------

constexpr int64_t kBlock = 32, kChunk = 72;


// n floats from src to dst, four at a time (a library copy of a few hundred
// bytes costs more than the copying).
QVN_SIMD_INLINE void copy_floats(float *dst, const float *src, int64_t n) {
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) simd::storeu(dst + i, simd::loadu<simd::f32x4>(src + i));
  for (; i < n; ++i) dst[i] = src[i];
}

// Dot products of a 4 x 2 tile (rows x .. x + 3 of the work area against
// the rows ya and yb): per element W lanes over the first W*floor(kc/W)
// values, lane l taking t = l mod W in increasing t, folded l with l + W/2
// down to one lane, then the other products added one by one. The eight
// sums run side by side in vectors of W lanes.
template <class V>
QVN_SIMD_INLINE void tile_dots(const float *x, const float *ya, const float *yb, int64_t kc,
                               float out[8]) {
  constexpr int W = V::lanes;
  V a0 = simd::zero<V>(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
  const int64_t v = kc - kc % W;
  for (int64_t t = 0; t < v; t += W) {
    const V y0 = simd::load<V>(ya + t), y1 = simd::load<V>(yb + t);
    const V x0 = simd::load<V>(x + t), x1 = simd::load<V>(x + kChunk + t);
    a0 = simd::add(a0, simd::mul(x0, y0));
    b0 = simd::add(b0, simd::mul(x0, y1));
    a1 = simd::add(a1, simd::mul(x1, y0));
    b1 = simd::add(b1, simd::mul(x1, y1));
    const V x2 = simd::load<V>(x + 2 * kChunk + t), x3 = simd::load<V>(x + 3 * kChunk + t);
    a2 = simd::add(a2, simd::mul(x2, y0));
    b2 = simd::add(b2, simd::mul(x2, y1));
    a3 = simd::add(a3, simd::mul(x3, y0));
    b3 = simd::add(b3, simd::mul(x3, y1));
  }
  const V acc[8] = {a0, a1, a2, a3, b0, b1, b2, b3};
  for (int e = 0; e < 8; ++e) {
    const float *xr = x + (e % 4) * kChunk, *y = e < 4 ? ya : yb;
    float s = simd::hsum<simd::hs_halves>(acc[e]);
    for (int64_t t = v; t < kc; ++t) s = s + xr[t] * y[t];
    out[e] = s;
  }
}

// Single rows and diagonal elements: the products in pairs, each pair
// summed first. Over the first 8*floor(kc/8) values the four pair sums of
// every group of eight go to four lanes (lane q the pair 2q, 2q + 1 of the
// group), folded (l0 + l2) + (l1 + l3); the pairs left are added one at a
// time, an odd last product last. Without a group of eight the first pair
// sum starts the sum.
QVN_SIMD_INLINE float pair_dot(const float *x, const float *y, int64_t kc) {
  using simd::f32x4;
  int64_t t = 0;
  float s = 0.0f;
  bool have = false;
  if (kc >= 8) {
    f32x4 acc = simd::zero<f32x4>();
    for (; t + 8 <= kc; t += 8) {
      const f32x4 p = simd::mul(simd::load<f32x4>(x + t), simd::load<f32x4>(y + t));
      const f32x4 q = simd::mul(simd::load<f32x4>(x + t + 4), simd::load<f32x4>(y + t + 4));
      acc = simd::add(acc, simd::add(simd::even_lanes(p, q), simd::odd_lanes(p, q)));
    }
    s = simd::hsum<simd::hs_halves>(acc);
    have = true;
  }
  for (; t + 2 <= kc; t += 2) {
    const float ps = x[t] * y[t] + x[t + 1] * y[t + 1];
    s = have ? s + ps : ps;
    have = true;
  }
  if (t < kc) s = have ? s + x[t] * y[t] : x[t] * y[t];
  return s;
}

inline void tri_beta(bool upper, int64_t n, float be, float *c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    float *col = c + j * ldc;
    const int64_t i0 = upper ? 0 : j, i1 = upper ? j + 1 : n;
    for (int64_t i = i0; i < i1; ++i) col[i] = be == 0.0f ? 0.0f : col[i] * be;
  }
}

// The chunk [k0, k0 + kc) of operand rows s .. s + nb - 1 into the work area,
// row i at work + i*kChunk: for trans N row s + i of A (elements lda apart),
// else kc consecutive elements of column s + i.
inline void fill_work(bool notrans, const float *a, int64_t lda, int64_t s, int64_t k0, int64_t nb,
                      int64_t kc, float *work) {
  if (notrans) {
    // Blocks of 4 rows by 4 values transposed in registers, then the rows
    // and values left one by one.
    using simd::f32x4;
    const int64_t t4 = kc - kc % 4, i4 = nb - nb % 4;
    for (int64_t t = 0; t < t4; t += 4) {
      const float *col = a + s + (k0 + t) * lda;
      for (int64_t i = 0; i < i4; i += 4) {
        f32x4 r0 = simd::loadu<f32x4>(col + i), r1 = simd::loadu<f32x4>(col + lda + i);
        f32x4 r2 = simd::loadu<f32x4>(col + 2 * lda + i), r3 = simd::loadu<f32x4>(col + 3 * lda + i);
        simd::transpose4(r0, r1, r2, r3);
        simd::store(work + i * kChunk + t, r0);
        simd::store(work + (i + 1) * kChunk + t, r1);
        simd::store(work + (i + 2) * kChunk + t, r2);
        simd::store(work + (i + 3) * kChunk + t, r3);
      }
      for (int64_t i = i4; i < nb; ++i)
        for (int q = 0; q < 4; ++q) work[i * kChunk + t + q] = col[q * lda + i];
    }
    for (int64_t t = t4; t < kc; ++t) {
      const float *col = a + s + (k0 + t) * lda;
      for (int64_t i = 0; i < nb; ++i) work[i * kChunk + t] = col[i];
    }
  } else {
    for (int64_t i = 0; i < nb; ++i) copy_floats(work + i * kChunk, a + k0 + (s + i) * lda, kc);
  }
}

template <class P>
void blocked(QVN_SYRK_PIECE_ARGS) {
  const int64_t nn = *n, kk = *k, ld_a = *lda, ld_c = *ldc;
  const float al = *alpha, be = *beta;
  const bool upper = LSAME(uplo, "U") != 0;
  if (nn == 0) return;
  if ((al == 0.0f || kk == 0) && be == 1.0f) return;
  if (al == 0.0f || kk == 0) {
    tri_beta(upper, nn, be, c, ld_c);
    return;
  }
  if (nn < 0) return;
  const bool notrans = LSAME(trans, "N") != 0;
  alignas(32) float work[kBlock * kChunk];
  using V = typename simd::native::vf;
  static_assert(V::lanes == P::lanes, "the tile sums use the target's widest float vector");
  auto block = [&](int64_t s, int64_t nb) {
    for (int64_t k0 = 0; k0 < kk; k0 += kChunk) {
      const int64_t kc = kk - k0 < kChunk ? kk - k0 : kChunk;
      const float h = k0 == 0 ? be : 1.0f;
      fill_work(notrans, a, ld_a, s, k0, nb, kc, work);
      float *cb = c + s + s * ld_c;
      auto put = [&](int64_t r, int64_t cc, float d) {
        float &e = cb[r + cc * ld_c];
        e = h == 0.0f ? al * d : h * e + al * d;
      };
      auto row = [&](int64_t r) { return work + r * kChunk; };
      auto tiles = [&](int64_t r0, int64_t r1, int64_t c0) {
        float d[8];
        for (int64_t r = r0; r < r1; r += 4) {
          tile_dots<V>(row(r), row(c0), row(c0 + 1), kc, d);
          for (int e = 0; e < 4; ++e) {
            put(r + e, c0, d[e]);
            put(r + e, c0 + 1, d[4 + e]);
          }
        }
      };
      auto singles = [&](int64_t r0, int64_t r1, int64_t c0) {
        for (int64_t r = r0; r < r1; ++r) {
          put(r, c0, pair_dot(row(r), row(c0), kc));
          put(r, c0 + 1, pair_dot(row(r), row(c0 + 1), kc));
        }
      };
      auto diag = [&](int64_t cc) { put(cc, cc, pair_dot(row(cc), row(cc), kc)); };
      if (upper) {
        // Pairs (c - 1, c) from the right; a lone column 0 when nb is odd.
        for (int64_t cr = nb - 1; cr >= 1; cr -= 2) {
          const int64_t t = 4 * ((cr - 1) / 4);
          tiles(0, t, cr - 1);
          singles(t, cr, cr - 1);
          diag(cr);
        }
        if (nb % 2 == 1) diag(0);
      } else {
        // Pairs (c, c + 1) from the left; a lone column nb - 1 when nb is odd.
        for (int64_t cl = 0; cl + 1 < nb; cl += 2) {
          const int64_t q = nb - 1 - cl;
          diag(cl);
          singles(cl + 1, cl + 1 + q % 4, cl);
          tiles(cl + 1 + q % 4, nb, cl);
        }
        if (nb % 2 == 1) diag(nb - 1);
      }
    }
  };
  if (upper) {
    for (int64_t s = 0; s < nn; s += kBlock) {
      const int64_t nb = nn - s < kBlock ? nn - s : kBlock;
      if (s > 0) {
        if (notrans)
          P::gemm("N", "T", &s, &nb, k, alpha, a, lda, a + s, lda, beta, c + s * ld_c, ldc);
        else
          P::gemm("T", "N", &s, &nb, k, alpha, a, lda, a + s * ld_a, lda, beta, c + s * ld_c, ldc);
      }
      block(s, nb);
    }
  } else {
    for (int64_t e = nn; e > 0; e -= kBlock) {
      const int64_t s = e - kBlock > 0 ? e - kBlock : 0;
      const int64_t nb = e - s;
      block(s, nb);
      if (e < nn) {
        const int64_t m = nn - e;
        if (notrans)
          P::gemm("N", "T", &m, &nb, k, alpha, a + e, lda, a + s, lda, beta, c + e + s * ld_c, ldc);
        else
          P::gemm("T", "N", &m, &nb, k, alpha, a + e * ld_a, lda, a + s * ld_a, lda, beta,
                  c + e + s * ld_c, ldc);
      }
    }
  }
}

// ---- 4 x 4 direct kernel -------------------------------------------------------------------

// The ten sums S(i, j), i <= j, of a 4-column block over t(l) = x_i(l)*x_j(l)
// (x_i row i of A for trans N, column i for trans T), into s[i][j].

// In order, ((t(0) + t(1)) + t(2)) + ..., for every sum. Trans N: lane i of
// sum vector j takes A(i, l)*A(j, l) for l = 0, 1, ..., so the sixteen sums
// of the block run side by side, each in sequence.
inline void small_sums_seq(bool notrans, const float *a, int64_t lda, int64_t k,
                           float s[4][4]) {
  using simd::f32x4;
  if (!notrans) {
    for (int64_t j = 0; j < 4; ++j)
      for (int64_t i = 0; i <= j; ++i) {
        const float *x = a + i * lda, *y = a + j * lda;
        float t = x[0] * y[0];
        for (int64_t l = 1; l < k; ++l) t = t + x[l] * y[l];
        s[i][j] = t;
      }
    return;
  }
  f32x4 col = simd::loadu<f32x4>(a);
  f32x4 acc[4];
  for (int j = 0; j < 4; ++j) acc[j] = simd::mul(col, simd::broadcast<f32x4>(a[j]));
  for (int64_t l = 1; l < k; ++l) {
    const float *al = a + l * lda;
    col = simd::loadu<f32x4>(al);
    for (int j = 0; j < 4; ++j)
      acc[j] = simd::add(acc[j], simd::mul(col, simd::broadcast<f32x4>(al[j])));
  }
  for (int j = 0; j < 4; ++j) {
    alignas(16) float r[4];
    simd::store(r, acc[j]);
    for (int i = 0; i <= j; ++i) s[i][j] = r[i];
  }
}

// Operand rows 0 .. 3 at l .. l + W - 1 into x[0 .. 3]: for trans N four (or
// eight) columns of A transposed, for trans T straight from the columns.
template <class V>
QVN_SIMD_INLINE void small_rows(bool notrans, const float *a, int64_t lda, int64_t l, V x[4]);
template <>
QVN_SIMD_INLINE void small_rows(bool notrans, const float *a, int64_t lda, int64_t l,
                                simd::f32x4 x[4]) {
  using simd::f32x4;
  if (notrans) {
    for (int q = 0; q < 4; ++q) x[q] = simd::loadu<f32x4>(a + (l + q) * lda);
    simd::transpose4(x[0], x[1], x[2], x[3]);
  } else {
    for (int i = 0; i < 4; ++i) x[i] = simd::loadu<f32x4>(a + l + i * lda);
  }
}
#ifdef __AVX__
template <>
QVN_SIMD_INLINE void small_rows(bool notrans, const float *a, int64_t lda, int64_t l,
                                simd::f32x8 x[4]) {
  using simd::f32x4;
  using simd::f32x8;
  if (notrans) {
    f32x4 lo[4], hi[4];
    small_rows<f32x4>(true, a, lda, l, lo);
    small_rows<f32x4>(true, a, lda, l + 4, hi);
    for (int i = 0; i < 4; ++i) x[i] = simd::join_halves(lo[i], hi[i]);
  } else {
    for (int i = 0; i < 4; ++i) x[i] = simd::loadu<f32x8>(a + l + i * lda);
  }
}
#endif

// t(0), with the peeled products l = 1 .. peel added to it in order, starts
// lane 0; blocks of W from l = 1 + peel give l = 1 + peel + W*m + q to lane
// q; the lanes folded l with l + W/2 down to one; the rest added in order.
// The caller has checked that at least peel + W values follow t(0).
template <class V>
QVN_SIMD_INLINE void small_sums_lanes(bool notrans, const float *a, int64_t lda, int64_t k,
                                      int64_t peel, float s[4][4]) {
  constexpr int W = V::lanes;
  const int64_t inc = notrans ? lda : 1, step = notrans ? 1 : lda;
  auto x = [&](int64_t i, int64_t l) { return a[i * step + l * inc]; };
  V acc[10];
  int idx = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i <= j; ++i, ++idx) {
      float t = x(i, 0) * x(j, 0);
      for (int64_t l = 1; l <= peel; ++l) t = t + x(i, l) * x(j, l);
      alignas(32) float lane[W] = {};
      lane[0] = t;
      acc[idx] = simd::load<V>(lane);
    }
  const int64_t blocks = (k - 1 - peel) / W;
  int64_t l = 1 + peel;
  for (int64_t m = 0; m < blocks; ++m, l += W) {
    V r[4];
    small_rows<V>(notrans, a, lda, l, r);
    acc[0] = simd::add(acc[0], simd::mul(r[0], r[0]));
    acc[1] = simd::add(acc[1], simd::mul(r[0], r[1]));
    acc[2] = simd::add(acc[2], simd::mul(r[1], r[1]));
    acc[3] = simd::add(acc[3], simd::mul(r[0], r[2]));
    acc[4] = simd::add(acc[4], simd::mul(r[1], r[2]));
    acc[5] = simd::add(acc[5], simd::mul(r[2], r[2]));
    acc[6] = simd::add(acc[6], simd::mul(r[0], r[3]));
    acc[7] = simd::add(acc[7], simd::mul(r[1], r[3]));
    acc[8] = simd::add(acc[8], simd::mul(r[2], r[3]));
    acc[9] = simd::add(acc[9], simd::mul(r[3], r[3]));
  }
  idx = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i <= j; ++i, ++idx) {
      float t = simd::hsum<simd::hs_halves>(acc[idx]);
      for (int64_t r = l; r < k; ++r) t = t + x(i, r) * x(j, r);
      s[i][j] = t;
    }
}

template <class P>
void small(QVN_SYRK_PIECE_ARGS) {
  if (*n == 0) return;
  const int64_t kk = *k, ld_a = *lda, ld_c = *ldc;
  const float al = *alpha, be = *beta;
  const bool upper = (*uplo & ~0x20) == 'U';
  const bool notrans = (*trans & ~0x20) == 'N';
  if ((al == 0.0f || kk == 0) && be == 1.0f) return;
  if (al == 0.0f || kk == 0) {
    tri_beta(upper, 4, be, c, ld_c);
    return;
  }
  // The mc kernel: trans N strictly sequential; trans T blocks after a peel
  // that brings A(1, 3) to a 16-byte boundary.
  bool sequential = false;
  int64_t peel = 0;
  if (P::mc) {
    if (notrans) {
      sequential = true;
    } else {
      const uintptr_t addr = reinterpret_cast<uintptr_t>(a + 1 + 3 * ld_a);
      if (addr % 4 != 0) sequential = true;
      else peel = static_cast<int64_t>((16 - addr % 16) % 16 / 4);
    }
  }
  using V = typename simd::native::vf;
  static_assert(V::lanes == P::lanes, "the direct kernel's lanes are the target's widest vector");
  float s[4][4];
  if (sequential || kk - 1 < peel + P::lanes) small_sums_seq(notrans, a, ld_a, kk, s);
  else small_sums_lanes<V>(notrans, a, ld_a, kk, peel, s);
  for (int64_t j = 0; j < 4; ++j) {
    const int64_t i0 = upper ? 0 : j, i1 = upper ? j + 1 : 4;
    for (int64_t i = i0; i < i1; ++i) {
      const float sum = i <= j ? s[i][j] : s[j][i];
      float &e = c[i + j * ld_c];
      if (be != 0.0f && be != 1.0f) e = e * be + sum * al;
      else if (be == 1.0f && al == -1.0f) e = e - sum;
      else if (be == 1.0f) e = sum * al + e;
      else e = sum * al;
    }
  }
}

// The variant: k = 0 to the blocked kernel (beta alone), k < 0 nothing,
// otherwise the first-level splitter of the triangle with the whole k.
template <class P>
void variant(QVN_SYRK_ARGS) {
  (void)luplo;
  (void)ltrans;
  if (*k == 0) return P::blocked(QVN_SYRK_PIECE_FWD);
  if (*k < 0) return;
  ((*uplo & ~0x20) == 'U' ? P::split_upper : P::split_lower)(QVN_SYRK_PIECE_FWD);
}

}  // namespace syrk_split
QVN_TARGET_NS_END

// The pieces of target t: W lanes, mc rules or not.
#define QVN_SSYRK_TARGET(t, W, MC)                                                           \
  QVN_TARGET_NS_BEGIN                                                                        \
  namespace {                                                                                \
  struct policy {                                                                            \
    static constexpr int lanes = W;                                                          \
    static constexpr bool mc = MC;                                                           \
    static constexpr gemm_sig<float> *gemm = &sgemm_##t;                                     \
    static constexpr ssyrk_piece_fn *split_upper = &ssyrk_split_upper_##t;                   \
    static constexpr ssyrk_piece_fn *split_lower = &ssyrk_split_lower_##t;                   \
    static constexpr ssyrk_piece_fn *split2_upper = &ssyrk_split2_upper_##t;                 \
    static constexpr ssyrk_piece_fn *split2_lower = &ssyrk_split2_lower_##t;                 \
    static constexpr ssyrk_piece_fn *blocked = &ssyrk_blocked_##t;                           \
    static constexpr ssyrk_piece_fn *small = &ssyrk_small_##t;                               \
  };                                                                                         \
  }                                                                                          \
  void ssyrk_split_upper_##t(QVN_SYRK_PIECE_ARGS) {                                          \
    syrk_split::split<policy, 0, true>(QVN_SYRK_PIECE_FWD);                                  \
  }                                                                                          \
  void ssyrk_split_lower_##t(QVN_SYRK_PIECE_ARGS) {                                          \
    syrk_split::split<policy, 0, false>(QVN_SYRK_PIECE_FWD);                                 \
  }                                                                                          \
  void ssyrk_split2_upper_##t(QVN_SYRK_PIECE_ARGS) {                                         \
    syrk_split::split<policy, 1, true>(QVN_SYRK_PIECE_FWD);                                  \
  }                                                                                          \
  void ssyrk_split2_lower_##t(QVN_SYRK_PIECE_ARGS) {                                         \
    syrk_split::split<policy, 1, false>(QVN_SYRK_PIECE_FWD);                                 \
  }                                                                                          \
  void ssyrk_blocked_##t(QVN_SYRK_PIECE_ARGS) { syrk_split::blocked<policy>(QVN_SYRK_PIECE_FWD); } \
  void ssyrk_small_##t(QVN_SYRK_PIECE_ARGS) { syrk_split::small<policy>(QVN_SYRK_PIECE_FWD); }     \
  void ssyrk_##t(QVN_SYRK_ARGS) { syrk_split::variant<policy>(QVN_SYRK_FWD); }                     \
  QVN_TARGET_NS_END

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

// Dot product of a 4 x 2 tile element: W lanes over the first W*floor(kc/W)
// values (lane l taking t = l mod W), folded pairwise, then the rest in order.
template <int W>
inline float tile_dot(const float *x, const float *y, int64_t kc) {
  float lane[W] = {};
  const int64_t v = kc - kc % W;
  for (int64_t t = 0; t < v; t += W)
    for (int l = 0; l < W; ++l) lane[l] = lane[l] + x[t + l] * y[t + l];
  for (int h = W / 2; h >= 1; h /= 2)
    for (int l = 0; l < h; ++l) lane[l] = lane[l] + lane[l + h];
  float s = lane[0];
  for (int64_t t = v; t < kc; ++t) s = s + x[t] * y[t];
  return s;
}

// Single rows and diagonal elements: the products in pairs, each pair summed
// first, the pair sums added in order, an odd last product added last.
inline float pair_dot(const float *x, const float *y, int64_t kc) {
  if (kc == 1) return x[0] * y[0];
  float s = x[0] * y[0] + x[1] * y[1];
  int64_t t = 2;
  for (; t + 2 <= kc; t += 2) s = s + (x[t] * y[t] + x[t + 1] * y[t + 1]);
  if (t < kc) s = s + x[t] * y[t];
  return s;
}

inline void tri_beta(bool upper, int64_t n, float be, float *c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    float *col = c + j * ldc;
    const int64_t i0 = upper ? 0 : j, i1 = upper ? j + 1 : n;
    for (int64_t i = i0; i < i1; ++i) col[i] = be == 0.0f ? 0.0f : col[i] * be;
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
  auto block = [&](int64_t s, int64_t nb) {
    for (int64_t k0 = 0; k0 < kk; k0 += kChunk) {
      const int64_t kc = kk - k0 < kChunk ? kk - k0 : kChunk;
      const float h = k0 == 0 ? be : 1.0f;
      for (int64_t i = 0; i < nb; ++i)
        for (int64_t t = 0; t < kc; ++t)
          work[i * kChunk + t] = notrans ? a[s + i + (k0 + t) * ld_a] : a[k0 + t + (s + i) * ld_a];
      for (int64_t cc = 0; cc < nb; ++cc) {
        // Whether (r, cc) lies in a 4 x 2 tile of its column pair.
        int64_t tile_lo, tile_hi;  // rows [tile_lo, tile_hi) are tiles
        if (upper) {
          const bool lone = nb % 2 == 1 && cc == 0;
          const int64_t cr = (cc % 2 == (nb % 2 == 0 ? 1 : 0)) ? cc : cc + 1;
          tile_lo = 0;
          tile_hi = lone ? 0 : 4 * ((cr - 1) / 4);
        } else {
          const bool lone = nb % 2 == 1 && cc == nb - 1;
          const int64_t cl = cc - cc % 2;
          const int64_t q = nb - 1 - cl;
          tile_lo = lone ? nb : cl + 1 + q % 4;
          tile_hi = nb;
        }
        const int64_t r0 = upper ? 0 : cc, r1 = upper ? cc + 1 : nb;
        float *col = c + s + (s + cc) * ld_c;
        for (int64_t r = r0; r < r1; ++r) {
          const float *x = work + r * kChunk, *y = work + cc * kChunk;
          // In the lower triangle the diagonal element of a pair's right
          // column falls in the first tile when no single rows precede it.
          const bool tile = r >= tile_lo && r < tile_hi;
          const float dsum = tile ? tile_dot<P::lanes>(x, y, kc) : pair_dot(x, y, kc);
          col[r] = h == 0.0f ? al * dsum : h * col[r] + al * dsum;
        }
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

// S over t(l) = x(l)*y(l), l = 0 .. k-1 (x, y strided by inc): t(0) taken
// apart as the start of lane 0, then blocks of W from l = 1 + peel (the
// peeled products added to t(0) first), lanes folded, the rest in order;
// sequential when fewer than peel + W values follow t(0).
template <int W>
inline float small_sum(const float *x, const float *y, int64_t inc, int64_t k, int64_t peel,
                       bool sequential) {
  auto t = [&](int64_t l) { return x[l * inc] * y[l * inc]; };
  float s = t(0);
  if (sequential || k - 1 < peel + W) {
    for (int64_t l = 1; l < k; ++l) s = s + t(l);
    return s;
  }
  for (int64_t l = 1; l <= peel; ++l) s = s + t(l);
  float lane[W] = {};
  lane[0] = s;
  const int64_t blocks = (k - 1 - peel) / W;
  int64_t l = 1 + peel;
  for (int64_t m = 0; m < blocks; ++m, l += W)
    for (int q = 0; q < W; ++q) lane[q] = lane[q] + t(l + q);
  float r;
  if constexpr (W == 4) {
    r = (lane[0] + lane[2]) + (lane[1] + lane[3]);
  } else {
    r = ((lane[0] + lane[4]) + (lane[2] + lane[6])) + ((lane[1] + lane[5]) + (lane[3] + lane[7]));
  }
  for (; l < k; ++l) r = r + t(l);
  return r;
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
  for (int64_t j = 0; j < 4; ++j) {
    const int64_t i0 = upper ? 0 : j, i1 = upper ? j + 1 : 4;
    for (int64_t i = i0; i < i1; ++i) {
      const float *x = notrans ? a + i : a + i * ld_a;
      const float *y = notrans ? a + j : a + j * ld_a;
      const float s = small_sum<P::lanes>(x, y, notrans ? ld_a : 1, kk, peel, sequential);
      float &e = c[i + j * ld_c];
      if (be != 0.0f && be != 1.0f) e = e * be + s * al;
      else if (be == 1.0f && al == -1.0f) e = e - s;
      else if (be == 1.0f) e = s * al + e;
      else e = s * al;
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

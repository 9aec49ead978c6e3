// The packed SGEMM kernels of the avx target: the micro-kernels over whole
// 8-row panels and the edge-row kernel over a partial panel, both on the
// packed blocks of sl3_ko_pack_avx.cpp.
//
// Micro-kernels: register tiles of 8 rows by 4, 8 or 12 columns, one
// accumulator lane per element summing from +0 in ascending depth; the
// general kernel then adds the old C once. Nothing is read past the packed
// depth.
//
// Edge rows: each element is a dot product along the depth in eight lane
// chains (lane l: depths congruent to l mod 8) over the first whole groups,
// reduced by ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)), the rest added
// one at a time. Groups are of 8 depths, except in the last N mod 4 columns
// when at most 3 rows are left: groups of 16 there, and for the one-row
// block and row 0 of the two-row block the two halves of each group in
// chains of their own, added before the tree.
#include "blas3/framework/l3_kobj.h"
#include "blas3/s/avx/avx_transpose.h"
#include "blas3/s/avx/sgemm_avx_kernels.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

// A tile is 8 rows by one to three groups of 4 columns. Per depth step the
// 8 A values x and their pair-exchanged copy x' meet each group's 4 B values
// repeated in both 128-bit halves (y0..3 | y0..3) and the same with the two
// pairs of each half exchanged: lane i of a group's four accumulators holds
// row i or i^1 against column h or h^2 of the group (h = i mod 4), so every
// element takes one product per step in its own lane.
//
// Two sources for the B groups: the panel itself (three permutes a step
// for 8 columns: the pair exchanges of x, y0..3 and y4..7), or a copy in this
// kernel's own stack area, where every step already holds its groups in
// both orders (one permute a step, for x'). Permutes share the execution
// ports of the multiplies and adds, so the copy pays for itself from the
// second tile that reads it. The element sums are the same either way.
//
// A group, its two products and their sums: y := the 128-bit group at p in
// both halves, then acc0 += x*y and acc1 += x'*y, each product rounded.
// Written out as one block so the compiler neither hoists the loads of later
// steps (and spills sums to make room) nor reorders the operands (a NaN
// keeps the bits of the first one).
QVN_SIMD_INLINE void group2(__m256& acc0, __m256& acc1, __m256 x, __m256 xs, const float* p) {
  simd::f32x8 a0{acc0}, a1{acc1};
  simd::add_mul_pair(a0, a1, simd::f32x8{x}, simd::f32x8{xs}, p);
  acc0 = a0.v, acc1 = a1.v;
}

// The depth steps the stack copy of the B groups holds; deeper blocks read
// the panels themselves.
constexpr int64_t copy_depth = 256;

// Where the 4-column group g (columns 4g .. 4g+3) of the packed B block
// lies: its values at step t are p[step*t .. step*t+3]. The 8-column panels
// hold two groups each; the 4-column panel and the last 1 to 3 columns
// (zero slots after them) one each.
struct bgroup {
  const float* p;
  int64_t step;
};
QVN_SIMD_INLINE bgroup group_at(const float* b, int64_t sb, int64_t N, int64_t g) {
  const int64_t full = N / 8, j8 = 8 * full;
  if (4 * g < j8) return {b + (g / 2) * sb + 4 * (g % 2), 8};
  const float* p = b + full * sb;
  if (N - j8 >= 4 && 4 * g > j8) p += sb / 2;
  return {p, 4};
}

// The stack copy of G groups from g0: per step and group its 4 values, then
// the same with the two pairs exchanged (8G floats a step).
template <int G>
QVN_SIMD_INLINE void copy_groups(int64_t K, const float* b, int64_t sb, int64_t N, int64_t g0,
                                 float* bd) {
  bgroup src[G];
  for (int h = 0; h < G; ++h) src[h] = group_at(b, sb, N, g0 + h);
  // Step by step through all groups, so the panels stream in address order;
  // the lines 16 steps ahead are asked for early (a hint only: it reads
  // nothing).
  for (int64_t t = 0; t < K; ++t)
    for (int h = 0; h < G; ++h) {
      const float* p = src[h].p + src[h].step * t;
      simd::prefetch(p, 64 * src[h].step);
      const __m128 y = _mm_loadu_ps(p);
      _mm_store_ps(bd + 8 * G * t + 8 * h, y);
      _mm_store_ps(bd + 8 * G * t + 8 * h + 4, _mm_shuffle_ps(y, y, 0x4E));
    }
}

// Four columns of C from the sums of one group: P = x*y, Q = x*y with y's
// pairs exchanged, P' and Q' the same with x'. Exchange lanes 2, 3, 6, 7
// between P and Q (and P' and Q'); order each half 0, 2, 1, 3; then the
// columns are lo(P, P'), hi(P', P), lo(Q, Q'), hi(Q', Q).
template <bool Beta0>
QVN_SIMD_INLINE void group_store(__m256 P, __m256 Q, __m256 Ps, __m256 Qs, float* c, int64_t ldc,
                                 int64_t cols) {
  const __m256 p = _mm256_permute_ps(_mm256_blend_ps(P, Q, 0xCC), 0xD8);
  const __m256 q = _mm256_permute_ps(_mm256_blend_ps(Q, P, 0xCC), 0xD8);
  const __m256 ps = _mm256_permute_ps(_mm256_blend_ps(Ps, Qs, 0xCC), 0xD8);
  const __m256 qs = _mm256_permute_ps(_mm256_blend_ps(Qs, Ps, 0xCC), 0xD8);
  const __m256 col[4] = {_mm256_unpacklo_ps(p, ps), _mm256_unpackhi_ps(ps, p),
                         _mm256_unpacklo_ps(q, qs), _mm256_unpackhi_ps(qs, q)};
  for (int64_t j = 0; j < 4 && j < cols; ++j) {
    float* cp = c + j * ldc;
    _mm256_storeu_ps(cp, Beta0 ? col[j] : _mm256_add_ps(col[j], _mm256_loadu_ps(cp)));
  }
}

// One tile of 8 rows by G groups from the stack copy bd (8G floats a
// step). The sums live in named locals (the compiler keeps an array, even a
// local one, in memory around the asm blocks); with G = 3 the twelve sums,
// x, x' and the two products take all sixteen registers.
template <bool Beta0, int G>
QVN_SIMD_INLINE void tile_copy(int64_t K, const float* ap, const float* bd, float* c, int64_t ldc,
                               int64_t cols) {
  __m256 p0 = _mm256_setzero_ps(), q0 = p0, ps0 = p0, qs0 = p0, p1 = p0, q1 = p0, ps1 = p0,
         qs1 = p0, p2 = p0, q2 = p0, ps2 = p0, qs2 = p0;
  for (int64_t q = 0; q < cols; ++q) simd::prefetch(c + q * ldc, 32);
#define QVN_SK_STEP(t)                             \
  {                                                \
    const __m256 x = _mm256_load_ps(ap + 8 * (t)); \
    const __m256 xs = _mm256_permute_ps(x, 0xB1);  \
    const float* y = bd + 8 * G * (t);             \
    group2(p0, ps0, x, xs, y);                     \
    group2(q0, qs0, x, xs, y + 4);                 \
    if (G > 1) {                                   \
      group2(p1, ps1, x, xs, y + 8);               \
      group2(q1, qs1, x, xs, y + 12);              \
    }                                              \
    if (G > 2) {                                   \
      group2(p2, ps2, x, xs, y + 16);              \
      group2(q2, qs2, x, xs, y + 20);              \
    }                                              \
  }
  // Four steps a pass (the packed depth is a multiple of 4); A 16 steps
  // ahead, two lines a pass.
  int64_t t = 0;
  for (; t + 4 <= K; t += 4) {
    simd::prefetch(ap + 8 * t, 512);
    simd::prefetch(ap + 8 * t, 576);
    QVN_SK_STEP(t) QVN_SK_STEP(t + 1) QVN_SK_STEP(t + 2) QVN_SK_STEP(t + 3)
  }
  for (; t < K; ++t) QVN_SK_STEP(t)
#undef QVN_SK_STEP
  group_store<Beta0>(p0, q0, ps0, qs0, c, ldc, cols);
  if (G > 1) group_store<Beta0>(p1, q1, ps1, qs1, c + 4 * ldc, ldc, cols - 4);
  if (G > 2) group_store<Beta0>(p2, q2, ps2, qs2, c + 8 * ldc, ldc, cols - 8);
}

// The rows [0, M) (whole panels) against the G groups from g0. While the
// tiles run, the B lines of the next G groups (up to `next` groups) are
// asked into the second-level cache a few per tile, so their copy does not
// wait on memory (a hint only: it reads nothing).
template <bool Beta0, int G>
void groups_pass(int64_t M, int64_t K, const float* a, int64_t sa, const float* b, int64_t sb,
                 int64_t N, int64_t g0, int64_t next, float* bd, float* c, int64_t lc) {
  copy_groups<G>(K, b, sb, N, g0, bd);
  const int64_t j = 4 * g0, cols = N - j < 4 * G ? N - j : 4 * G;
  const char* ahead = nullptr;
  int64_t lines = 0, per_tile = 0;
  if (next > 0) {
    const bgroup first = group_at(b, sb, N, g0 + G), last = group_at(b, sb, N, g0 + G + next - 1);
    ahead = reinterpret_cast<const char*>(first.p);
    lines = (reinterpret_cast<const char*>(last.p + last.step * (K - 1) + 4) - ahead + 63) / 64;
    per_tile = (lines + M / 8 - 1) / (M / 8);
  }
  for (int64_t i = 0; i + 8 <= M; i += 8) {
    for (int64_t l = 0; l < per_tile && lines > 0; ++l, --lines, ahead += 64)
      _mm_prefetch(ahead, _MM_HINT_T1);
    tile_copy<Beta0, G>(K, a + (i / 8) * sa, bd, c + i + j * lc, lc, cols);
  }
}

// group2 with the group already in a register.
QVN_SIMD_INLINE void group2r(__m256& acc0, __m256& acc1, __m256 x, __m256 xs, __m256 y) {
  simd::f32x8 a0{acc0}, a1{acc1};
  simd::add_mul_pair(a0, a1, simd::f32x8{x}, simd::f32x8{xs}, simd::f32x8{y});
  acc0 = a0.v, acc1 = a1.v;
}

// The tile straight from the B panel (W values a step), its groups'
// exchanged copies made per step.
template <bool Beta0, int W>
QVN_SIMD_INLINE void tile(int64_t K, const float* ap, const float* bp, float* c, int64_t ldc,
                          int64_t cols) {
  __m256 p0 = _mm256_setzero_ps(), q0 = p0, ps0 = p0, qs0 = p0, p1 = p0, q1 = p0, ps1 = p0,
         qs1 = p0;
  for (int64_t q = 0; q < W && q < cols; ++q) simd::prefetch(c + q * ldc, 32);
#define QVN_SK_STEP(t)                                                                        \
  {                                                                                           \
    const __m256 x = _mm256_load_ps(ap + 8 * (t));                                            \
    const __m256 xs = _mm256_permute_ps(x, 0xB1);                                             \
    const __m256 y0 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(bp + W * (t)));     \
    group2r(p0, ps0, x, xs, y0);                                                              \
    group2r(q0, qs0, x, xs, _mm256_permute_ps(y0, 0x4E));                                     \
    if (W == 8) {                                                                             \
      const __m256 y4 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(bp + 8 * (t) + 4)); \
      group2r(p1, ps1, x, xs, y4);                                                            \
      group2r(q1, qs1, x, xs, _mm256_permute_ps(y4, 0x4E));                                   \
    }                                                                                         \
  }
  int64_t t = 0;
  for (; t + 4 <= K; t += 4) {
    simd::prefetch(ap + 8 * t, 512);
    simd::prefetch(ap + 8 * t, 576);
    QVN_SK_STEP(t) QVN_SK_STEP(t + 1) QVN_SK_STEP(t + 2) QVN_SK_STEP(t + 3)
  }
  for (; t < K; ++t) QVN_SK_STEP(t)
#undef QVN_SK_STEP
  group_store<Beta0>(p0, q0, ps0, qs0, c, ldc, cols);
  if (W == 8) group_store<Beta0>(p1, q1, ps1, qs1, c + 4 * ldc, ldc, cols - 4);
}

// The A rows one pass over the B groups takes: about this many bytes of
// packed A, so they stay in a second-level cache of 512 KiB or more while
// the groups pass. Each group is copied once per pass, so smaller passes
// lose more to the copies than they gain (measured on a Zen-class core).
constexpr int64_t a_pass_bytes = 524288;

template <bool Beta0>
void micro(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb, (void)alpha, (void)beta;
  const int64_t M = *m / 8 * 8, N = *n, K = *k, sa = *lda, sb = *ldb, lc = *ldc;
  if (M <= 0 || N <= 0) return;
  if (K > copy_depth || M <= 8) {
    // Straight from the panels: deep blocks, or one tile a panel.
    const float* bp = b;
    int64_t j = 0;
    for (; j + 8 <= N; j += 8, bp += sb)
      for (int64_t i = 0; i < M; i += 8) tile<Beta0, 8>(K, a + (i / 8) * sa, bp, c + i + j * lc, lc, 8);
    if (N - j >= 4) {
      for (int64_t i = 0; i < M; i += 8) tile<Beta0, 4>(K, a + (i / 8) * sa, bp, c + i + j * lc, lc, 4);
      bp += sb / 2, j += 4;
    }
    if (j < N)
      for (int64_t i = 0; i < M; i += 8)
        tile<Beta0, 4>(K, a + (i / 8) * sa, bp, c + i + j * lc, lc, N - j);
    return;
  }
  alignas(32) float bd[24 * copy_depth];
  const int64_t panel_bytes = 4 * (sa > 8 * K ? sa : 8 * K);
  int64_t rows = 8 * (a_pass_bytes / (panel_bytes > 0 ? panel_bytes : 1));
  if (rows < 8) rows = 8;
  const int64_t groups = (N + 3) / 4;
  for (int64_t i0 = 0; i0 < M; i0 += rows) {
    const int64_t mi = M - i0 < rows ? M - i0 : rows;
    const float* ai = a + (i0 / 8) * sa;
    float* ci = c + i0;
    // Three groups a tile; four left go as two and two.
    auto width = [](int64_t left) -> int64_t {
      return left >= 3 && left != 4 ? 3 : left >= 2 ? 2 : left;
    };
    for (int64_t g = 0; g < groups;) {
      const int64_t w = width(groups - g), next = g + w < groups ? width(groups - g - w) : 0;
      if (w == 3) groups_pass<Beta0, 3>(mi, K, ai, sa, b, sb, N, g, next, bd, ci, lc);
      else if (w == 2) groups_pass<Beta0, 2>(mi, K, ai, sa, b, sb, N, g, next, bd, ci, lc);
      else groups_pass<Beta0, 1>(mi, K, ai, sa, b, sb, N, g, next, bd, ci, lc);
      g += w;
    }
  }
}

// ---- edge rows -----------------------------------------------------------------------------------
// The depth runs along the lanes: a group of 8 steps of the partial A panel
// (8 slots a step) and of the B panel (w = 8 or 4 values a step) is
// transposed in registers into one vector per row and per column, lane l
// holding step k0 + l, and each element's vector adds their product. So
// lane l of an element chains its products of the steps congruent to l
// mod 8, in ascending depth; groups of 16 (E16) add both halves into one
// vector, or (split) the second half into a vector of its own. The panel's
// slots beyond the edge rows are loaded with their step and dropped; their
// values never reach a result.

// Row vectors of the 8 steps from t0: av[r] lane l = a[8(t0 + l) + r].
QVN_SIMD_INLINE void edge_rows(const float* a, int64_t t0, __m256* av) {
  for (int l = 0; l < 8; ++l) av[l] = _mm256_loadu_ps(a + 8 * (t0 + l));
  avx_tr::transpose8(av);
}
// Column vectors of the 8 steps from t0 of a panel of w values a step.
QVN_SIMD_INLINE void edge_cols(const float* bp, int64_t w, int64_t t0, __m256* bv) {
  if (w == 8) {
    for (int l = 0; l < 8; ++l) bv[l] = _mm256_loadu_ps(bp + 8 * (t0 + l));
    avx_tr::transpose8(bv);
  } else {
    for (int l = 0; l < 4; ++l)
      bv[l] = _mm256_set_m128(_mm_loadu_ps(bp + 4 * (t0 + l + 4)), _mm_loadu_ps(bp + 4 * (t0 + l)));
    avx_tr::transpose8x4(bv);
    for (int l = 4; l < 8; ++l) bv[l] = _mm256_setzero_ps();
  }
}

// ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)).
QVN_SIMD_INLINE float edge_tree(__m256 v) {
  alignas(32) float s[8];
  _mm256_store_ps(s, v);
  return ((s[0] + s[4]) + (s[2] + s[6])) + ((s[1] + s[5]) + (s[3] + s[7]));
}

// `rows` edge rows against the first `cols` columns of one B panel (w
// values a step). block 8 or 16; split_rows: how many leading
// rows keep the second half of each 16-step group apart.
void edge_block(int64_t rows, int64_t K, const float* a, const float* bp, int64_t w,
                int64_t cols, int64_t block, int64_t split_rows, float* c, int64_t ldc,
                bool beta0) {
  __m256 u[7][8], v[7][8];
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t q = 0; q < cols; ++q) u[r][q] = v[r][q] = _mm256_setzero_ps();
  const int64_t kv = K <= 0 ? 0 : K / block * block;
  for (int64_t k0 = 0; k0 < kv; k0 += 8) {
    __m256 av[8], bv[8];
    edge_rows(a, k0, av);
    edge_cols(bp, w, k0, bv);
    const bool second = block == 16 && ((k0 >> 3) & 1);
    for (int64_t r = 0; r < rows; ++r) {
      const bool apart = second && r < split_rows;
      for (int64_t q = 0; q < cols; ++q) {
        const __m256 p = _mm256_mul_ps(av[r], bv[q]);
        if (apart) v[r][q] = _mm256_add_ps(v[r][q], p);
        else u[r][q] = _mm256_add_ps(u[r][q], p);
      }
    }
  }
  for (int64_t q = 0; q < cols; ++q)
    for (int64_t r = 0; r < rows; ++r) {
      const __m256 lanes = r < split_rows && block == 16 ? _mm256_add_ps(u[r][q], v[r][q]) : u[r][q];
      float s = edge_tree(lanes);
      for (int64_t t = kv; t < K; ++t) s = s + a[8 * t + r] * bp[w * t + q];
      float* cp = c + r + q * ldc;
      *cp = beta0 ? s : s + *cp;
    }
}

}  // namespace

void sgemm_kernel_avx(QVN_GEMM_PARAMS(float), int64_t) { micro<false>(QVN_GEMM_FWD); }
void sgemm_kernel_beta0_avx(QVN_GEMM_PARAMS(float), int64_t) { micro<true>(QVN_GEMM_FWD); }

void sgemm_kernel_tail_avx(QVN_GEMM_PARAMS(float), int32_t mode) {
  (void)transa, (void)transb, (void)alpha, (void)lda;
  const int64_t rows = *m, N = *n;
  if (rows < 1 || N < 1 || rows > 7) return;
  if (mode != kernel_b_packed) return;
  const int64_t K = *k, sb = *ldb, lc = *ldc;
  const bool beta0 = *beta == 0.0f;
  const float* bp = b;
  int64_t j = 0;
  for (; j + 8 <= N; j += 8, bp += sb) edge_block(rows, K, a, bp, 8, 8, 8, 0, c + j * lc, lc, beta0);
  if (N - j >= 4) {
    edge_block(rows, K, a, bp, 4, 4, 8, 0, c + j * lc, lc, beta0);
    bp += sb / 2, j += 4;
  }
  // The last N mod 4 columns: up to 3 rows take groups of 16 steps, the
  // one-row block and row 0 of the two-row block in two chains per lane.
  if (j < N)
    edge_block(rows, K, a, bp, 4, N - j, rows >= 4 ? 8 : 16, rows == 1 || rows == 2 ? 1 : 0,
               c + j * lc, lc, beta0);
}

QVN_TARGET_NS_END

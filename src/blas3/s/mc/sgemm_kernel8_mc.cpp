// The 8-row kernels behind the two mc kernel entries.
//
// Both rows compute an 8 by 4 block of C in eight 4-lane accumulators, one
// column group at a time: the group's values of B are first laid out in the
// scratch area for all K steps (once per group, shared by every 8-row panel
// of A), then each panel runs its K loop. Every lane holds one element of C
// and adds its products in increasing K from +0, zero padding steps
// included (they add +0 and change nothing), so the sum does not depend on
// the row, the layout or the member; the adding members then store C + S,
// the beta-zero members S without reading C.
//
// Row 0: A panels in natural row order; every B value broadcast to four
// lanes (16 bytes per value); edge groups of 1 to 3 columns compute just
// their columns.
// Row 1: A panels in the order 0, 2, 1, 3 | 4, 6, 5, 7; B values laid out
// so that four unaligned reads give the four rotations of the column
// group, each multiplied against the panel; at the end of a block the
// columns are gathered back from the four sums. Edge groups of 3 and 1
// columns compute a zero fourth or second column and drop it.
//
// B arrives packed (4-column panels ldb apart, K a multiple of 4, a last
// narrower panel for the leftover columns in the row's width) or as stored
// (transb N: B[k + j*ldb], otherwise B[j + k*ldb]; exactly K steps read,
// the scratch padded with zero steps up to a multiple of 4).
#include <emmintrin.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cstdint>

#include "blas3/framework/l3_util.h"
#include "blas3/s/mc/sl3_kobj_mc.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using l3::pad4;

inline void prefetch_t0(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0); }
inline void prefetch_nta(const void* p) {
  _mm_prefetch(static_cast<const char*>(p), _MM_HINT_NTA);
}

// Element (kk, j) of B as stored, for the as-stored members.
struct b_stored {
  const float* b;
  int64_t ldb;
  bool n;
  float at(int64_t kk, int64_t j) const { return n ? b[kk + j * ldb] : b[j + kk * ldb]; }
};

template <bool Aligned>
inline __m128 load_c(const float* p) {
  return Aligned ? _mm_load_ps(p) : _mm_loadu_ps(p);
}
template <bool Aligned>
inline void store_c(float* p, __m128 v) {
  if (Aligned) _mm_store_ps(p, v);
  else _mm_storeu_ps(p, v);
}
// Rows 0-3 and 4-7 of one column of the block.
template <bool Aligned, bool Beta0>
inline void put_column(float* col, __m128 lo, __m128 hi) {
  if (!Beta0) {
    lo = _mm_add_ps(load_c<Aligned>(col), lo);
    hi = _mm_add_ps(load_c<Aligned>(col + 4), hi);
  }
  store_c<Aligned>(col, lo);
  store_c<Aligned>(col + 4, hi);
}

// ==== row 0 ================================================================================

// Lays out e columns of B (from column j) for `steps` steps: per step e
// vectors, each one value in all four lanes.
template <int E, bool PackedB>
inline void expand_row0(float* work, const float* panel, int64_t width, const b_stored& src,
                        int64_t j, int64_t k, int64_t steps) {
  for (int64_t s = 0; s < steps; ++s) {
    for (int c = 0; c < E; ++c) {
      float v;
      if (PackedB) v = panel[width * s + c];
      else v = s < k ? src.at(s, j + c) : 0.0f;
      _mm_store_ps(work + 4 * (E * s + c), _mm_set1_ps(v));
    }
  }
}

template <int E, bool Aligned, bool Beta0>
inline void panels_row0(int64_t m, const float* a, int64_t lda, const float* work, int64_t steps,
                        float* c, int64_t ldc) {
  for (int64_t p = 0; p < m / 8; ++p) {
    const float* ap = a + p * lda;
    float* cp = c + 8 * p;
    for (int t = 0; t < E; ++t) prefetch_t0(cp + t * ldc + 10);
    __m128 lo[E], hi[E];
    for (int t = 0; t < E; ++t) lo[t] = hi[t] = _mm_setzero_ps();
    for (int64_t s = 0; s < steps; ++s) {
      if ((s & 3) == 0) prefetch_t0(ap + 8 * s + 384), prefetch_t0(ap + 8 * s + 400);
      const __m128 alo = _mm_load_ps(ap + 8 * s), ahi = _mm_load_ps(ap + 8 * s + 4);
      const float* ws = work + 4 * E * s;
      for (int t = 0; t < E; ++t) {
        const __m128 bv = _mm_load_ps(ws + 4 * t);
        lo[t] = _mm_add_ps(lo[t], _mm_mul_ps(alo, bv));
        hi[t] = _mm_add_ps(hi[t], _mm_mul_ps(ahi, bv));
      }
    }
    for (int t = 0; t < E; ++t) put_column<Aligned, Beta0>(cp + t * ldc, lo[t], hi[t]);
  }
}

template <int E, bool PackedB, bool Aligned, bool Beta0>
inline void group_row0(int64_t m, const float* a, int64_t lda, const float* panel, int64_t width,
                       const b_stored& src, int64_t j, int64_t k, int64_t steps, float* c,
                       int64_t ldc, float* work) {
  expand_row0<E, PackedB>(work, panel, width, src, j, k, steps);
  panels_row0<E, Aligned, Beta0>(m, a, lda, work, steps, c + j * ldc, ldc);
}

template <bool PackedB, bool Aligned, bool Beta0>
void body_row0(QVN_GEMM_PARAMS(float), float* work) {
  (void)transa, (void)alpha, (void)beta;
  const int64_t M = *m, N = *n, K = *k, LDA = *lda, LDB = *ldb, LDC = *ldc;
  const int64_t steps = PackedB ? K : pad4(K);
  const b_stored src{b, LDB, l3::letter_is_n(transb)};
  int64_t j = 0;
  for (; j + 4 <= N; j += 4)
    group_row0<4, PackedB, Aligned, Beta0>(M, a, LDA, b + (j / 4) * LDB, 4, src, j, K, steps, c,
                                           LDC, work);
  const int64_t e = N - j;
  const float* last = b + (j / 4) * LDB;
  switch (e) {
    case 3: group_row0<3, PackedB, Aligned, Beta0>(M, a, LDA, last, 3, src, j, K, steps, c, LDC, work); break;
    case 2: group_row0<2, PackedB, Aligned, Beta0>(M, a, LDA, last, 2, src, j, K, steps, c, LDC, work); break;
    case 1: group_row0<1, PackedB, Aligned, Beta0>(M, a, LDA, last, 1, src, j, K, steps, c, LDC, work); break;
    default: break;
  }
}

template <bool PackedB, bool Beta0>
void kernel_row0(QVN_GEMM_PARAMS(float), float* work) {
  if (*n <= 0) return;
  const bool aligned = (reinterpret_cast<uintptr_t>(c) & 15) == 0 && (*ldc & 3) == 0;
  if (aligned) body_row0<PackedB, true, Beta0>(QVN_GEMM_FWD, work);
  else body_row0<PackedB, false, Beta0>(QVN_GEMM_FWD, work);
}

// ==== row 1 ================================================================================

// Row 1 keeps its B values as rotations: a step's scratch holds
// b0 b1 b2 b3 b0 b1 b2 (and a zero), so the 16-byte reads at offsets 0 to 3
// are (b0 b1 b2 b3), (b1 b2 b3 b0), (b2 b3 b0 b1) and (b3 b0 b1 b2) with no
// shuffle in the K loop (shuffles would take the multiply and add pipes).
// Lane l of a panel half holds row q(l) of it (q = 0, 2, 1, 3), so sum o of
// that half collects, in lane l, the products of row q(l) and column
// (o + l) mod 4; the block's end gathers each column back from the four
// sums. Every step's eight values lie in one 32-byte slot: no read crosses
// into the next step or past the scratch area.
constexpr int k_rot = 8;

template <bool PackedB>
inline void expand_row1(float* work, const float* panel, int64_t width, int cols,
                        const b_stored& src, int64_t j, int64_t k, int64_t steps) {
  for (int64_t s = 0; s < steps; ++s) {
    float* ws = work + k_rot * s;
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (PackedB) {
      // width 4: four values (a group of 3 computes a fourth column and
      // drops it); width 2: two (the second the packer's zero for a single
      // column).
      prefetch_t0(panel + width * s + 128);
      for (int t = 0; t < width; ++t) v[t] = panel[width * s + t];
    } else if (s < k) {
      for (int t = 0; t < cols; ++t) v[t] = src.at(s, j + t);
    }
    _mm_store_ps(ws, _mm_setr_ps(v[0], v[1], v[2], v[3]));
    _mm_store_ps(ws + 4, _mm_setr_ps(v[0], v[1], v[2], 0.0f));
  }
}

// One K step of the 8-row block: A rows at ap, the step's rotations at ws.
inline void row1_step(simd::f32x4* acc, const float* ap, const float* ws) {
  const __m128 alo = _mm_load_ps(ap), ahi = _mm_load_ps(ap + 4);
#pragma GCC unroll 4
  for (int o = 0; o < 4; ++o) {
    const __m128 b = _mm_loadu_ps(ws + o);
    acc[o].v = _mm_add_ps(acc[o].v, _mm_mul_ps(alo, b));
    acc[4 + o].v = _mm_add_ps(acc[4 + o].v, _mm_mul_ps(ahi, b));
  }
}

template <int Cols, bool Aligned, bool Beta0>
inline void panels_row1(int64_t m, const float* a, int64_t lda, const float* work, int64_t steps,
                        float* c, int64_t ldc) {
  for (int64_t p = 0; p < m / 8; ++p) {
    const float* ap = a + p * lda;
    float* cp = c + 8 * p;
    for (int t = 0; t < Cols; ++t) prefetch_nta(cp + t * ldc + 8);
    // [o]: rows 0-3 against rotation o, [4 + o]: rows 4-7.
    simd::f32x4 acc[8];
    for (int i = 0; i < 8; ++i) acc[i].v = _mm_setzero_ps();
    int64_t s = 0;
    // Four steps per pass, the sums pinned to registers after each step:
    // the next step's loads cannot move above the pin, so the sixteen
    // registers hold the sums and one step's operands and nothing spills;
    // the loop carries one counter and one prefetch test per four steps.
    for (; s + 4 <= steps; s += 4) {
      prefetch_t0(ap + 8 * s + 384), prefetch_t0(ap + 8 * s + 400);
      for (int t = 0; t < 4; ++t) {
        row1_step(acc, ap + 8 * (s + t), work + k_rot * (s + t));
        simd::keep_fenced(acc[0], acc[1], acc[2], acc[3]);
        simd::keep_fenced(acc[4], acc[5], acc[6], acc[7]);
      }
    }
    for (; s < steps; ++s) row1_step(acc, ap + 8 * s, work + k_rot * s);
    alignas(16) float sum[8][4];
    for (int i = 0; i < 8; ++i) _mm_store_ps(sum[i], acc[i].v);
    for (int col = 0; col < Cols; ++col) {
      alignas(16) float lo[4], hi[4];
      for (int r = 0; r < 4; ++r) {
        const int l = r == 1 ? 2 : r == 2 ? 1 : r;  // the lane of row r
        const int o = (col - l + 4) & 3;
        lo[r] = sum[o][l];
        hi[r] = sum[4 + o][l];
      }
      put_column<Aligned, Beta0>(cp + col * ldc, _mm_load_ps(lo), _mm_load_ps(hi));
    }
  }
}

template <int Cols, bool PackedB, bool Aligned, bool Beta0>
inline void group_row1(int64_t m, const float* a, int64_t lda, const float* panel,
                       const b_stored& src, int64_t j, int64_t k, int64_t steps, float* c,
                       int64_t ldc, float* work) {
  constexpr int64_t width = Cols >= 3 ? 4 : 2;
  expand_row1<PackedB>(work, panel, width, Cols, src, j, k, steps);
  prefetch_t0(a + 1024);
  prefetch_t0(work + 1024);
  panels_row1<Cols, Aligned, Beta0>(m, a, lda, work, steps, c + j * ldc, ldc);
}

template <bool PackedB, bool Aligned, bool Beta0>
void kernel_row1(QVN_GEMM_PARAMS(float), float* work) {
  (void)transa, (void)alpha, (void)beta;
  const int64_t M = *m, N = *n, K = *k, LDA = *lda, LDB = *ldb, LDC = *ldc;
  if (N <= 0) return;
  const int64_t steps = PackedB ? K : pad4(K);
  const b_stored src{b, LDB, l3::letter_is_n(transb)};
  int64_t j = 0;
  for (; j + 4 <= N; j += 4)
    group_row1<4, PackedB, Aligned, Beta0>(M, a, LDA, b + (j / 4) * LDB, src, j, K, steps, c,
                                           LDC, work);
  const float* last = b + (j / 4) * LDB;
  switch (N - j) {
    case 3: group_row1<3, PackedB, Aligned, Beta0>(M, a, LDA, last, src, j, K, steps, c, LDC, work); break;
    case 2: group_row1<2, PackedB, Aligned, Beta0>(M, a, LDA, last, src, j, K, steps, c, LDC, work); break;
    case 1: group_row1<1, PackedB, Aligned, Beta0>(M, a, LDA, last, src, j, K, steps, c, LDC, work); break;
    default: break;
  }
}

}  // namespace

#define QVN_SK8(name, impl) \
  void name(QVN_GEMM_PARAMS(float), float* work) { impl(QVN_GEMM_FWD, work); }

QVN_SK8(sgemm_kernel_nopackb_mc, (kernel_row0<false, false>))
QVN_SK8(sgemm_kernel_beta0_nopackb_mc, (kernel_row0<false, true>))
QVN_SK8(sgemm_kernel_packedb_mc, (kernel_row0<true, false>))
QVN_SK8(sgemm_kernel_beta0_packedb_mc, (kernel_row0<true, true>))

QVN_SK8(sgemm_kernel_nopackb_sse41_mc, (kernel_row1<false, true, false>))
QVN_SK8(sgemm_kernel_nopackb_sse41_unaligned_mc, (kernel_row1<false, false, false>))
QVN_SK8(sgemm_kernel_beta0_nopackb_sse41_mc, (kernel_row1<false, true, true>))
QVN_SK8(sgemm_kernel_beta0_nopackb_sse41_unaligned_mc, (kernel_row1<false, false, true>))
QVN_SK8(sgemm_kernel_packedb_sse41_mc, (kernel_row1<true, true, false>))
QVN_SK8(sgemm_kernel_packedb_sse41_unaligned_mc, (kernel_row1<true, false, false>))
QVN_SK8(sgemm_kernel_beta0_packedb_sse41_mc, (kernel_row1<true, true, true>))
QVN_SK8(sgemm_kernel_beta0_packedb_sse41_unaligned_mc, (kernel_row1<true, false, true>))

#undef QVN_SK8

QVN_TARGET_NS_END

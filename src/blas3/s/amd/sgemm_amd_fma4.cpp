// SGEMM for AMD processors with FMA4: K blocks outermost, then row blocks
// (one packed A block each, alpha inside), then column blocks (one packed B
// block each); a 24 by 4 register tile of 256-bit accumulators; each tile's
// sums are formed by fused multiply-adds in ascending k and added to C once
// per K block.
//
// Compiled with AVX and fused multiply-add (this file's name gives it the
// fma4 path flags): FMA4's VFMADDPS and FMA3's VFMADD231PS both compute
// a*b + c with a single rounding, so the FMA3 form gives the same bits on
// every processor that runs this file, and the path is tested on any
// processor with FMA3.
#include <immintrin.h>

#include <cstring>
#include <type_traits>

#include "blas3/framework/l3_util.h"
#include "blas3/s/amd/sgemm_amd.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f32x4;
using simd::f32x8;

using l3::letter_is_n;
using l3::max64;
using l3::min64;
inline uintptr_t up4096(uintptr_t p) { return l3::align_up(p, 12); }

// ---- panel shapes --------------------------------------------------------------------

// The row panels of an A block: 24s first, then one of each power of two
// in the rest, largest first. Calls f(row, height) in packing order.
template <class F>
QVN_SIMD_INLINE void for_row_panels(int64_t mc, F f) {
  int64_t i = 0;
  for (; mc - i >= 24; i += 24) f(i, int64_t{24});
  for (int64_t h = 16; h >= 1; h /= 2)
    if ((mc - i) & h) {
      f(i, h);
      i += h;
    }
}
// The column panels of a B block: 4s, then a 2 and a 1 where nc mod 4 has
// them.
template <class F>
QVN_SIMD_INLINE void for_col_panels(int64_t nc, F f) {
  int64_t j = 0;
  for (; nc - j >= 4; j += 4) f(j, int64_t{4});
  for (int64_t w = 2; w >= 1; w /= 2)
    if ((nc - j) & w) {
      f(j, w);
      j += w;
    }
}

// ---- packs ---------------------------------------------------------------------------

// Four runs of 4 consecutive values (run q at src + q*ld) times the scale,
// stored turned round: value t of run q to dst[t*ld_dst + q].
QVN_SIMD_INLINE void transpose4_scaled(const float* src, int64_t ld, float* dst, int64_t ld_dst,
                                       f32x4 s4) {
  __m128 r0 = simd::mul(simd::loadu<f32x4>(src), s4).v;
  __m128 r1 = simd::mul(simd::loadu<f32x4>(src + ld), s4).v;
  __m128 r2 = simd::mul(simd::loadu<f32x4>(src + 2 * ld), s4).v;
  __m128 r3 = simd::mul(simd::loadu<f32x4>(src + 3 * ld), s4).v;
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  _mm_storeu_ps(dst, r0);
  _mm_storeu_ps(dst + ld_dst, r1);
  _mm_storeu_ps(dst + 2 * ld_dst, r2);
  _mm_storeu_ps(dst + 3 * ld_dst, r3);
}

// Group k of the panel at row i holds scale*op(A)(i + r, k), r < h, read as
// src[r*sr + k*sk] from op(A)(i, 0). One rounded product per value.
void pack_panels(int64_t kc, int64_t mc, const float* a, int64_t sr, int64_t sk, float scale,
                 float* pa) {
  if (kc <= 0 || mc <= 0) return;
  for_row_panels(mc, [&](int64_t i, int64_t h) {
    float* dst = pa + i * kc;
    const float* src = a + i * sr;
    const f32x4 s4 = simd::broadcast<f32x4>(scale);
    if (sr == 1 && h >= 4) {
      // A run of h rows of one stored column per group.
      for (int64_t k = 0; k < kc; ++k)
        for (int64_t r = 0; r < h; r += 4)
          simd::storeu(dst + k * h + r, simd::mul(simd::loadu<f32x4>(src + k * sk + r), s4));
      return;
    }
    int64_t k = 0;
    if (sk == 1 && h >= 4) {
      // Each row is a stored column: 4 rows by 4 values of k turned round
      // in registers into 4 groups.
      for (; k + 4 <= kc; k += 4)
        for (int64_t r = 0; r < h; r += 4) transpose4_scaled(src + r * sr + k, sr, dst + k * h + r, h, s4);
    }
    for (; k < kc; ++k)
      for (int64_t r = 0; r < h; ++r) dst[k * h + r] = scale * src[r * sr + k * sk];
  });
}

// Group k of the panel at column j holds scale*op(B)(k, j + c), c < w, read
// as src[k*sk + c*sc] from op(B)(0, j).
void pack_b_panels(int64_t kc, int64_t nc, const float* b, int64_t sk, int64_t sc, float scale,
                   float* pb) {
  if (kc <= 0 || nc <= 0) return;
  for_col_panels(nc, [&](int64_t j, int64_t w) {
    float* dst = pb + j * kc;
    const float* src = b + j * sc;
    int64_t k = 0;
    if (w == 4) {
      const f32x4 s4 = simd::broadcast<f32x4>(scale);
      if (sc == 1) {
        // Group k is a run of 4 values of stored column k.
        for (; k < kc; ++k) simd::storeu(dst + 4 * k, simd::mul(simd::loadu<f32x4>(src + k * sk), s4));
      } else {
        // 4 stored columns by 4 values of k turned round into 4 groups.
        for (; k + 4 <= kc; k += 4) transpose4_scaled(src + k, sc, dst + 4 * k, 4, s4);
      }
    }
    for (; k < kc; ++k)
      for (int64_t c = 0; c < w; ++c) dst[k * w + c] = scale * src[k * sk + c * sc];
  });
}

// ---- kernel --------------------------------------------------------------------------

// The tiles that split the steps of 4 over two sets of accumulators (even
// and odd steps); every other tile keeps one accumulator per element.
constexpr bool two_sums(int h, int w) {
  return (w == 4 || w == 1) && (h == 8 || h == 4 || h == 2 || (h == 1 && w == 1));
}

// The rows of an h-row panel as vectors: three, two or one 8-wide for 24,
// 16 and 8 rows; one 4-wide for 4, 2 and 1 rows, of which only the first h
// lanes are loaded from memory and stored back.
template <int H>
struct rows {
  using V = typename std::conditional<(H >= 8), f32x8, f32x4>::type;
  static constexpr int R = H >= 8 ? H / 8 : 1;
  static QVN_SIMD_INLINE V load(const float* p) {
    if constexpr (H >= 4) return simd::loadu<V>(p);
    else if constexpr (H == 2) {
      double two;  // one 8-byte move; the rows need only a float's alignment
      std::memcpy(&two, p, sizeof two);
      return {_mm_castpd_ps(_mm_set_sd(two))};
    }
    else return {_mm_load_ss(p)};
  }
  static QVN_SIMD_INLINE void store(float* p, V v) {
    if constexpr (H >= 4) simd::storeu(p, v);
    else if constexpr (H == 2) {
      const double two = _mm_cvtsd_f64(_mm_castps_pd(v.v));
      std::memcpy(p, &two, sizeof two);
    }
    else _mm_store_ss(p, v.v);
  }
};

// One step of depth: every column's broadcast B value times the A group,
// fused into that column's accumulators.
template <int H, int W>
QVN_SIMD_INLINE void step(typename rows<H>::V (&acc)[W][rows<H>::R], const float* ag,
                          const float* bg) {
  using Rw = rows<H>;
  using V = typename Rw::V;
  constexpr int L = V::lanes;
  V va[Rw::R];
  for (int r = 0; r < Rw::R; ++r) va[r] = Rw::load(ag + r * L);
  for (int c = 0; c < W; ++c) {
    const V vb = simd::broadcast<V>(bg[c]);
    for (int r = 0; r < Rw::R; ++r) acc[c][r] = simd::fma(va[r], vb, acc[c][r]);
  }
}

template <int H, int W>
void tile(int64_t kc, const float* ap, const float* bp, float* c, int64_t ldc) {
  using Rw = rows<H>;
  using V = typename Rw::V;
  constexpr int R = Rw::R;
  constexpr int L = V::lanes;
  constexpr bool split = two_sums(H, W);
  V acc[W][R], acc2[W][R];
  for (int j = 0; j < W; ++j)
    for (int r = 0; r < R; ++r) acc[j][r] = acc2[j][r] = simd::zero<V>();
  for (int j = 0; j < W; ++j) _mm_prefetch(reinterpret_cast<const char*>(c + j * ldc), _MM_HINT_ET0);
  const int64_t k4 = kc / 4 * 4;
  int64_t k = 0;
  for (; k < k4; k += 4) {
    const float* ag = ap + k * H;
    const float* bg = bp + k * W;
    simd::prefetch(ag, 512);
    simd::prefetch(ag, 576);
    if constexpr (split) {
      step<H, W>(acc, ag, bg);
      step<H, W>(acc2, ag + H, bg + W);
      step<H, W>(acc, ag + 2 * H, bg + 2 * W);
      step<H, W>(acc2, ag + 3 * H, bg + 3 * W);
    } else {
      step<H, W>(acc, ag, bg);
      step<H, W>(acc, ag + H, bg + W);
      step<H, W>(acc, ag + 2 * H, bg + 2 * W);
      step<H, W>(acc, ag + 3 * H, bg + 3 * W);
    }
  }
  if constexpr (split)
    for (int j = 0; j < W; ++j)
      for (int r = 0; r < R; ++r) acc[j][r] = simd::add(acc[j][r], acc2[j][r]);
  for (; k < kc; ++k) step<H, W>(acc, ap + k * H, bp + k * W);
  for (int j = 0; j < W; ++j)
    for (int r = 0; r < R; ++r) {
      float* cp = c + j * ldc + r * L;
      Rw::store(cp, simd::add(Rw::load(cp), acc[j][r]));
    }
}

template <int H>
void row_panel(int64_t nc, int64_t kc, const float* ap, const float* pb, float* c, int64_t ldc) {
  for_col_panels(nc, [&](int64_t j, int64_t w) {
    const float* bp = pb + j * kc;
    float* cj = c + j * ldc;
    if (w == 4) tile<H, 4>(kc, ap, bp, cj, ldc);
    else if (w == 2) tile<H, 2>(kc, ap, bp, cj, ldc);
    else tile<H, 1>(kc, ap, bp, cj, ldc);
  });
}

void kernel(int64_t mc, int64_t nc, int64_t kc, const float* pa, const float* pb, float* c,
            int64_t ldc) {
  if (mc <= 0 || nc <= 0) return;
  for_row_panels(mc, [&](int64_t i, int64_t h) {
    const float* ap = pa + i * kc;
    float* ci = c + i;
    switch (h) {
      case 24: row_panel<24>(nc, kc, ap, pb, ci, ldc); break;
      case 16: row_panel<16>(nc, kc, ap, pb, ci, ldc); break;
      case 8: row_panel<8>(nc, kc, ap, pb, ci, ldc); break;
      case 4: row_panel<4>(nc, kc, ap, pb, ci, ldc); break;
      case 2: row_panel<2>(nc, kc, ap, pb, ci, ldc); break;
      default: row_panel<1>(nc, kc, ap, pb, ci, ldc); break;
    }
  });
}

using pack_a_fn = void (*)(const int64_t*, const int64_t*, const float*, const int64_t*, float*,
                           const float*);
using pack_b_fn = void (*)(const int64_t*, const int64_t*, const float*, const int64_t*, float*);

}  // namespace

void sgemm_amd_fma4_blocking_def(const int64_t* m, const int64_t* n, const int64_t* k,
                                 int64_t* mb, int64_t* nb, int64_t* kb) {
  const int64_t K = *k;
  if (*kb == 0) *kb = K < 256 ? max64(K, 128) : (K <= 511 && K != 256 ? K / 2 : 256);
  if (*mb == 0) *mb = min64(l3::round_up(*m, 24), 10000);
  if (*nb == 0) *nb = min64(max64(*n, 4), 512);
}

void sgemm_amd_fma4_work_alloc_def(const int64_t* mb, const int64_t* nb, const int64_t* kb,
                                   void** raw, float** a_area, float** b_area) {
  *raw = nullptr;
  if (*mb == 0 || *nb == 0 || *kb == 0) return;
  void* p = mem_buffer_alloc(static_cast<uint64_t>((4 * *mb + 8 * *nb) * *kb + 16896), 128);
  if (!p) return;
  *raw = p;
  const uintptr_t a0 = up4096(reinterpret_cast<uintptr_t>(p));
  *a_area = reinterpret_cast<float*>(a0);
  *b_area = reinterpret_cast<float*>(up4096(a0 + static_cast<uintptr_t>(4 * *mb * *kb)));
}

void sl3_pack_a_n_amd_fma4_def(const int64_t* kc, const int64_t* mc, const float* a,
                               const int64_t* lda, const float* scale, float* pa) {
  pack_panels(*kc, *mc, a, 1, *lda, *scale, pa);
}
void sl3_pack_a_t_amd_fma4_def(const int64_t* kc, const int64_t* mc, const float* a,
                               const int64_t* lda, const float* scale, float* pa) {
  pack_panels(*kc, *mc, a, *lda, 1, *scale, pa);
}
void sl3_pack_b_n_amd_fma4_def(const int64_t* kc, const int64_t* nc, const float* b,
                               const int64_t* ldb, const float* scale, float* pb) {
  pack_b_panels(*kc, *nc, b, 1, *ldb, *scale, pb);
}
void sl3_pack_b_t_amd_fma4_def(const int64_t* kc, const int64_t* nc, const float* b,
                               const int64_t* ldb, const float* scale, float* pb) {
  pack_b_panels(*kc, *nc, b, *ldb, 1, *scale, pb);
}

void sgemm_amd_fma4_pack_a_n_def(const int64_t* mc, const int64_t* kc, const float* a,
                                 const int64_t* lda, float* pa, const float* alpha) {
  sl3_pack_a_n_amd_fma4_def(kc, mc, a, lda, alpha, pa);
}
void sgemm_amd_fma4_pack_a_t_def(const int64_t* mc, const int64_t* kc, const float* a,
                                 const int64_t* lda, float* pa, const float* alpha) {
  sl3_pack_a_t_amd_fma4_def(kc, mc, a, lda, alpha, pa);
}
void sgemm_amd_fma4_pack_b_n_def(const int64_t* kc, const int64_t* nc, const float* b,
                                 const int64_t* ldb, float* pb) {
  const float one = 1.0f;
  sl3_pack_b_n_amd_fma4_def(kc, nc, b, ldb, &one, pb);
}
void sgemm_amd_fma4_pack_b_t_def(const int64_t* kc, const int64_t* nc, const float* b,
                                 const int64_t* ldb, float* pb) {
  const float one = 1.0f;
  sl3_pack_b_t_amd_fma4_def(kc, nc, b, ldb, &one, pb);
}

void sgemm_amd_fma4_kernel_def(const int64_t* mc, const int64_t* nc, const int64_t* kc,
                               const float* pa, const float* pb, float* c, int64_t ldc) {
  kernel(*mc, *nc, *kc, pa, pb, c, ldc);
}

void sgemm_amd_fma4_def(QVN_GEMM_PARAMS(float)) {
  const float one = 1.0f;
  const int64_t M = *m, N = *n, K = *k;
  // An empty C: nothing to scale and nothing to add to.
  if (M <= 0 || N <= 0) return;
  // Beta first, once; everything after adds to the scaled C.
  if (!(*beta == 1.0f)) def::sgemm_amd_fma4_beta_def(m, n, beta, c, ldc);
  if (*alpha == 0.0f) return;
  gemm_sig<float>* const unpacked = sgemm_amd_unpacked_def.load(std::memory_order_acquire);
  if (M < 12 || N < 4 || K < 2) {
    unpacked(transa, transb, m, n, k, alpha, a, lda, b, ldb, &one, c, ldc);
    return;
  }
  int64_t mb = 0, nb = 0, kb = 0;
  sgemm_amd_fma4_blocking_def(m, n, k, &mb, &nb, &kb);
  void* raw = nullptr;
  float *pa = nullptr, *pb = nullptr;
  sgemm_amd_fma4_work_alloc_def(&mb, &nb, &kb, &raw, &pa, &pb);
  if (alloc_failed_report(raw, "xdgemm")) {
    unpacked(transa, transb, m, n, k, alpha, a, lda, b, ldb, &one, c, ldc);
    return;
  }
  const bool an = letter_is_n(transa), bn = letter_is_n(transb);
  const pack_a_fn pack_a_op = an ? &sgemm_amd_fma4_pack_a_n_def : &sgemm_amd_fma4_pack_a_t_def;
  const pack_b_fn pack_b_op = bn ? &sgemm_amd_fma4_pack_b_n_def : &sgemm_amd_fma4_pack_b_t_def;
  const int64_t LDA = *lda, LDB = *ldb, LDC = *ldc;
  for (int64_t k0 = 0; k0 < K; k0 += kb) {
    const int64_t kc = min64(kb, K - k0);
    for (int64_t i0 = 0; i0 < M; i0 += mb) {
      const int64_t mc = min64(mb, M - i0);
      pack_a_op(&mc, &kc, an ? a + i0 + k0 * LDA : a + k0 + i0 * LDA, lda, pa, alpha);
      for (int64_t j0 = 0; j0 < N; j0 += nb) {
        const int64_t nc = min64(nb, N - j0);
        pack_b_op(&kc, &nc, bn ? b + k0 + j0 * LDB : b + j0 + k0 * LDB, ldb, pb);
        sgemm_amd_fma4_kernel_def(&mc, &nc, &kc, pa, pb, c + i0 + j0 * LDC, LDC);
      }
    }
  }
  mem_buffer_free_call(raw);
}

QVN_TARGET_NS_END

// SGEMM for AMD family-10h processors: an 8 by 4 register block of four-lane
// SSE accumulators over panels packed per (column block, K block, row
// block). Every element of C gets, per K block, one running sum started at
// +0 (a rounded product and a rounded add per depth, nothing fused), which is
// then added to C once.
//
// Compiled with SSE3 (load-and-duplicate of the doubled B values) and the
// prefetch for writing: this file's name gives it the fam10h path flags.
//
// The two twins share every routine here; their packs give identical panels,
// so on the packed path the _def and _cbwr drivers agree bit for bit and
// differ only where the unpacked product runs.
#include <immintrin.h>

#include <cstring>

#include "blas3/framework/amd_fam10h_driver.h"
#include "blas3/framework/l3_util.h"
#include "blas3/s/amd/sgemm_amd.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f32x4;

using l3::letter_is_n;
using l3::max64;
using l3::min64;
using l3::pad4;
inline uintptr_t up4096(uintptr_t p) { return l3::align_up(p, 12); }
inline uintptr_t up128(uintptr_t p) { return l3::align_up(p, 7); }
inline float* as_floats(uintptr_t p) { return reinterpret_cast<float*>(p); }

// The value pair (b, b) at p in all four lanes, from one 64-bit
// load-and-duplicate (the pair needs only a float's alignment).
QVN_SIMD_INLINE f32x4 loaddup_pair(const float* p) {
  double pair;
  std::memcpy(&pair, p, sizeof pair);
  return {_mm_castpd_ps(_mm_set1_pd(pair))};
}
// Two floats from p into the low lanes, in one 8-byte move (no alignment).
QVN_SIMD_INLINE __m128 load_half(__m128 v, const float* p, bool high) {
  const __m64* q = reinterpret_cast<const __m64*>(p);
  return high ? _mm_loadh_pi(v, q) : _mm_loadl_pi(v, q);
}

inline void prefetch_nta(const void* p, uintptr_t bytes) {
  // Formed as an integer: the line may lie beyond the operand.
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + bytes),
               _MM_HINT_NTA);
}
inline void prefetch_w(const void* p, uintptr_t bytes) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + bytes),
               _MM_HINT_ET0);
}

// ---- packs ---------------------------------------------------------------------------

// One 8-row panel column: 8 source values read as four 8-byte halves, times
// alpha, into the aligned 8 floats at dst.
QVN_SIMD_INLINE void panel_column(const float* src, float* dst, f32x4 al) {
  __m128 lo = _mm_setzero_ps(), hi = _mm_setzero_ps();
  lo = load_half(lo, src, false);
  lo = load_half(lo, src + 2, true);
  hi = load_half(hi, src + 4, false);
  hi = load_half(hi, src + 6, true);
  simd::store(dst, simd::mul(f32x4{lo}, al));
  simd::store(dst + 4, simd::mul(f32x4{hi}, al));
}

// The whole panels of a block of A as stored, column groups of 4 outermost
// and the panels (in pairs where two remain) inside. The 1 to 3 columns
// past the last group fill their block with zero columns.
void pack_panels(int64_t m, int64_t k, const float* a, int64_t lda, float* packed, int64_t ldp,
                 float alpha) {
  const int64_t panels = m / 8;
  if (panels <= 0 || k <= 0) return;
  const f32x4 al = simd::broadcast<f32x4>(alpha);
  const f32x4 z = simd::zero<f32x4>();
  const int64_t groups = (k + 3) / 4;
  for (int64_t g = 0; g < groups; ++g) {
    const int64_t cols = min64(4, k - 4 * g);
    const bool whole = cols == 4;
    const float* src = a + 4 * g * lda;
    for (int64_t p = 0; p < panels;) {
      const int64_t step = panels - p >= 2 ? 2 : 1;
      if (whole) {
        for (int64_t c = 0; c < 4; ++c) prefetch_nta(src + c * lda + 8 * p, 64);
        for (int64_t q = 0; q < step; ++q) simd::prefetch(packed + (p + q) * ldp + 32 * g, 64);
      }
      for (int64_t q = 0; q < step; ++q) {
        float* blk = packed + (p + q) * ldp + 32 * g;
        for (int64_t c = 0; c < cols; ++c) panel_column(src + c * lda + 8 * (p + q), blk + 8 * c, al);
        for (int64_t c = cols; c < 4; ++c) {
          simd::store(blk + 8 * c, z);
          simd::store(blk + 8 * c + 4, z);
        }
      }
      p += step;
    }
  }
}

// The zero groups of a packed sliver of `width` floats per depth, from depth
// kc up to the next multiple of 4.
inline void zero_tail(float* sliver, int64_t width, int64_t kc) {
  for (int64_t i = width * kc; i < width * pad4(kc); ++i) sliver[i] = 0.0f;
}

// The last 1 to 7 rows of an op(A) = A block: per depth the rows times
// alpha, then zeros to 8.
void pack_a_partial(int64_t rem, int64_t kc, const float* a, int64_t lda, float* dst,
                    float alpha) {
  for (int64_t d = 0; d < kc; ++d) {
    for (int64_t r = 0; r < rem; ++r) dst[8 * d + r] = alpha * a[r + d * lda];
    for (int64_t r = rem; r < 8; ++r) dst[8 * d + r] = 0.0f;
  }
  zero_tail(dst, 8, kc);
}

void pack_a_n(int64_t mc, int64_t kc, const float* a, const int64_t* lda, float* pa,
              const int64_t* a_stride, const float* alpha,
              void (*panels)(const int64_t*, const int64_t*, const float*, const int64_t*, float*,
                             const int64_t*, const float*)) {
  if (mc <= 0 || kc <= 0) return;
  const int64_t whole = mc / 8 * 8;
  if (whole > 0) panels(&whole, &kc, a, lda, pa, a_stride, alpha);
  if (whole < mc)
    pack_a_partial(mc - whole, kc, a + whole, *lda, pa + (whole / 8) * *a_stride, *alpha);
}

// op(A)(i, d) = A[d + i*lda]: each sliver row is one stored column, read
// along its depths.
void pack_a_t(int64_t mc, int64_t kc, const float* a, int64_t lda, float* pa, int64_t a_stride,
              float alpha) {
  if (mc <= 0 || kc <= 0) return;
  for (int64_t s = 0; 8 * s < mc; ++s) {
    float* dst = pa + s * a_stride;
    const int64_t rows = min64(8, mc - 8 * s);
    for (int64_t r = 0; r < rows; ++r) {
      const float* col = a + (8 * s + r) * lda;
      for (int64_t d = 0; d < kc; ++d) dst[8 * d + r] = alpha * col[d];
    }
    for (int64_t r = rows; r < 8; ++r)
      for (int64_t d = 0; d < kc; ++d) dst[8 * d + r] = 0.0f;
    zero_tail(dst, 8, kc);
  }
}

// op(B)(d, j) = b[d*sd + j*sj]. Whole groups of 4 columns b_stride apart,
// every value twice, then the narrow group once per value.
void pack_b(int64_t kc, int64_t nc, const float* b, int64_t sd, int64_t sj, float* pb,
            int64_t b_stride) {
  if (kc <= 0 || nc <= 0) return;
  const int64_t whole = nc / 4, w = nc % 4;
  for (int64_t g = 0; g < whole; ++g) {
    float* dst = pb + g * b_stride;
    const float* src = b + 4 * g * sj;
    for (int64_t d = 0; d < kc; ++d)
      for (int64_t c = 0; c < 4; ++c) {
        const float v = src[d * sd + c * sj];
        dst[8 * d + 2 * c] = v;
        dst[8 * d + 2 * c + 1] = v;
      }
    zero_tail(dst, 8, kc);
  }
  if (w == 0) return;
  float* dst = pb + whole * b_stride;
  const float* src = b + 4 * whole * sj;
  for (int64_t d = 0; d < kc; ++d)
    for (int64_t c = 0; c < w; ++c) dst[w * d + c] = src[d * sd + c * sj];
  zero_tail(dst, w, kc);
}

// ---- kernel --------------------------------------------------------------------------

// C rows [0, rows) of one column (rows 1 to 8) plus the two accumulators.
QVN_SIMD_INLINE void add_into(float* cj, int64_t rows, f32x4 lo, f32x4 hi) {
  if (rows == 8) {
    simd::storeu(cj, simd::add(simd::loadu<f32x4>(cj), lo));
    simd::storeu(cj + 4, simd::add(simd::loadu<f32x4>(cj + 4), hi));
    return;
  }
  const int64_t first = min64(rows, 4);
  simd::store_partial(cj, simd::add(simd::load_partial<f32x4>(cj, first), lo), first);
  if (rows > 4)
    simd::store_partial(cj + 4, simd::add(simd::load_partial<f32x4>(cj + 4, rows - 4), hi),
                        rows - 4);
}

// One section of W columns: every row sliver of 8 against B values either
// loaded and duplicated from a full group (Dup, value (d, c) as the pair at
// bsrc[8d + 2c]) or read from the broadcast area (value (d, c) in the four
// lanes at bsrc[4(Wd + c)]). A partial sliver is computed whole, its zero
// rows never stored.
template <int W, bool Dup>
void section(int64_t m, int64_t k, const float* pa, int64_t a_stride, const float* bsrc, float* c,
             int64_t ldc) {
  for (int64_t s = 0; 8 * s < m; ++s) {
    const float* ap = pa + s * a_stride;
    float* cp = c + 8 * s;
    f32x4 acc[W][2];
    for (int j = 0; j < W; ++j) acc[j][0] = acc[j][1] = simd::zero<f32x4>();
    for (int j = 0; j < W; ++j) prefetch_w(cp + j * ldc, 40);
    for (int64_t d = 0; d < k; ++d) {
      if (!Dup && !(d & 1)) _mm_prefetch(reinterpret_cast<const char*>(ap + 8 * d) + 192, _MM_HINT_T2);
      const f32x4 a0 = simd::load<f32x4>(ap + 8 * d);
      const f32x4 a1 = simd::load<f32x4>(ap + 8 * d + 4);
      for (int j = 0; j < W; ++j) {
        const f32x4 bb = Dup ? loaddup_pair(bsrc + 8 * d + 2 * j) : simd::load<f32x4>(bsrc + 4 * (W * d + j));
        acc[j][0] = simd::add(acc[j][0], simd::mul(a0, bb));
        acc[j][1] = simd::add(acc[j][1], simd::mul(a1, bb));
      }
    }
    const int64_t rows = min64(8, m - 8 * s);
    for (int j = 0; j < W; ++j) add_into(cp + j * ldc, rows, acc[j][0], acc[j][1]);
  }
}

void kernel(int64_t m, int64_t n, int64_t k, const float* pa, int64_t a_stride, const float* pb,
            int64_t b_stride, float* c, int64_t ldc, float* x_area) {
  if (m <= 0 || n <= 0) return;
  const int64_t whole = n / 4, r = n % 4;
  for (int64_t g = 0; g < whole; ++g)
    section<4, true>(m, k, pa, a_stride, pb + g * b_stride, c + 4 * g * ldc, ldc);
  if (r == 0) return;
  // The narrow group is spread into four lanes once and then serves every
  // row sliver.
  const float* narrow = pb + whole * b_stride;
  for (int64_t i = 0; i < r * k; ++i) simd::store(x_area + 4 * i, simd::broadcast<f32x4>(narrow[i]));
  float* cn = c + whole * 4 * ldc;
  if (r == 1) section<1, false>(m, k, pa, a_stride, x_area, cn, ldc);
  if (r == 2) section<2, false>(m, k, pa, a_stride, x_area, cn, ldc);
  if (r == 3) section<3, false>(m, k, pa, a_stride, x_area, cn, ldc);
}

// ---- driver --------------------------------------------------------------------------

// The shape of the single-precision road for the shared driver.
struct fam10h_shape {
  static void blocking(const int64_t* m, const int64_t* n, const int64_t* k, int64_t* mb, int64_t* nb,
                       int64_t* kb, int64_t* mr, int64_t* nr, int64_t* ku) {
    sgemm_amd_fam10h_blocking_cbwr(m, n, k, mb, nb, kb, mr, nr, ku);
  }
  static bool unpacked(int64_t m, int64_t n, int64_t k) { return m <= 4 || n <= 2 || k <= 2; }
  static int64_t b_stride(int64_t nr, int64_t k_rounded, int64_t kb) { return 2 * nr * min64(k_rounded, kb); }
};
using fam10h_twin = amd_fam10h_twin<float>;

}  // namespace

void sgemm_amd_fam10h_blocking_cbwr(const int64_t* m, const int64_t* n, const int64_t* k,
                                    int64_t* mb, int64_t* nb, int64_t* kb, int64_t* mr,
                                    int64_t* nr, int64_t* ku) {
  *mr = 8;
  *nr = 4;
  *ku = 4;
  if (*mb == 0) *mb = min64(l3::round_up(*m, 8), 256);
  if (*nb == 0) *nb = min64(max64(*n, 4), 512);
  if (*kb == 0) *kb = l3::k_block(*k, 4);
}

void sgemm_amd_fam10h_work_alloc_cbwr(const int64_t* mb_, const int64_t* nb_, const int64_t* kb_,
                                      void** raw, float** a_area, float** b_area,
                                      float** x_area) {
  *raw = nullptr;
  const int64_t mb = *mb_, nb = *nb_, kb = *kb_;
  void* p = mem_buffer_alloc(static_cast<uint64_t>((4 * mb + 8 * nb + 64) * kb + 21760), 128);
  if (!p) return;
  *raw = p;
  // Packed A, then at least 128 bytes of room for the kernel's read-ahead,
  // the broadcast area (64kb + 512 bytes against at most 48kb used), then
  // packed B.
  const uintptr_t a0 = up4096(reinterpret_cast<uintptr_t>(p));
  const uintptr_t t = up128(a0 + static_cast<uintptr_t>(4 * mb * kb));
  *a_area = as_floats(a0);
  *x_area = as_floats(t + 128);
  *b_area = as_floats(up4096(t + static_cast<uintptr_t>(64 * kb) + 640));
}
void sgemm_amd_fam10h_work_alloc_def(const int64_t* mb, const int64_t* nb, const int64_t* kb,
                                     void** raw, float** a_area, float** b_area, float** x_area) {
  sgemm_amd_fam10h_work_alloc_cbwr(mb, nb, kb, raw, a_area, b_area, x_area);
}

void sgemm_amd_fam10h_pack_a_panels_cbwr(const int64_t* m, const int64_t* k, const float* a,
                                         const int64_t* lda, float* packed, const int64_t* ldp,
                                         const float* alpha) {
  pack_panels(*m, *k, a, *lda, packed, *ldp, *alpha);
}
void sgemm_amd_fam10h_pack_a_panels_def(const int64_t* m, const int64_t* k, const float* a,
                                        const int64_t* lda, float* packed, const int64_t* ldp,
                                        const float* alpha) {
  sgemm_amd_fam10h_pack_a_panels_cbwr(m, k, a, lda, packed, ldp, alpha);
}

void sgemm_amd_fam10h_pack_a_n_cbwr(const int64_t* mc, const int64_t* kc, const float* a,
                                    const int64_t* lda, float* pa, const int64_t* a_stride,
                                    const float* alpha) {
  pack_a_n(*mc, *kc, a, lda, pa, a_stride, alpha, &sgemm_amd_fam10h_pack_a_panels_cbwr);
}
void sgemm_amd_fam10h_pack_a_n_def(const int64_t* mc, const int64_t* kc, const float* a,
                                   const int64_t* lda, float* pa, const int64_t* a_stride,
                                   const float* alpha) {
  pack_a_n(*mc, *kc, a, lda, pa, a_stride, alpha, &sgemm_amd_fam10h_pack_a_panels_def);
}
void sgemm_amd_fam10h_pack_a_t_cbwr(const int64_t* mc, const int64_t* kc, const float* a,
                                    const int64_t* lda, float* pa, const int64_t* a_stride,
                                    const float* alpha) {
  pack_a_t(*mc, *kc, a, *lda, pa, *a_stride, *alpha);
}
void sgemm_amd_fam10h_pack_a_t_def(const int64_t* mc, const int64_t* kc, const float* a,
                                   const int64_t* lda, float* pa, const int64_t* a_stride,
                                   const float* alpha) {
  sgemm_amd_fam10h_pack_a_t_cbwr(mc, kc, a, lda, pa, a_stride, alpha);
}

void sgemm_amd_fam10h_pack_b_n_cbwr(const int64_t* kc, const int64_t* nc, const float* b,
                                    const int64_t* ldb, float* pb, const int64_t* b_stride,
                                    const void*) {
  pack_b(*kc, *nc, b, 1, *ldb, pb, *b_stride);
}
void sgemm_amd_fam10h_pack_b_n_def(const int64_t* kc, const int64_t* nc, const float* b,
                                   const int64_t* ldb, float* pb, const int64_t* b_stride,
                                   const void* unused) {
  sgemm_amd_fam10h_pack_b_n_cbwr(kc, nc, b, ldb, pb, b_stride, unused);
}
void sgemm_amd_fam10h_pack_b_t_cbwr(const int64_t* kc, const int64_t* nc, const float* b,
                                    const int64_t* ldb, float* pb, const int64_t* b_stride,
                                    const void*) {
  pack_b(*kc, *nc, b, *ldb, 1, pb, *b_stride);
}
void sgemm_amd_fam10h_pack_b_t_def(const int64_t* kc, const int64_t* nc, const float* b,
                                   const int64_t* ldb, float* pb, const int64_t* b_stride,
                                   const void* unused) {
  sgemm_amd_fam10h_pack_b_t_cbwr(kc, nc, b, ldb, pb, b_stride, unused);
}

void sgemm_amd_fam10h_kernel_cbwr(const void*, const void*, const int64_t* m, const int64_t* n,
                                  const int64_t* k, const void*, const float* pa,
                                  const int64_t* a_stride, const float* pb,
                                  const int64_t* b_stride, const void*, float* c,
                                  const int64_t* ldc, float* x_area) {
  kernel(*m, *n, *k, pa, *a_stride, pb, *b_stride, c, *ldc, x_area);
}
void sgemm_amd_fam10h_kernel_def(const void* ta, const void* tb, const int64_t* m,
                                 const int64_t* n, const int64_t* k, const void* alpha,
                                 const float* pa, const int64_t* a_stride, const float* pb,
                                 const int64_t* b_stride, const void* beta, float* c,
                                 const int64_t* ldc, float* x_area) {
  sgemm_amd_fam10h_kernel_cbwr(ta, tb, m, n, k, alpha, pa, a_stride, pb, b_stride, beta, c, ldc,
                               x_area);
}

void sgemm_amd_fam10h_cbwr(QVN_GEMM_PARAMS(float)) {
  static constexpr fam10h_twin tw{
      &cbwr::sgemm_amd_fam10h_beta_cbwr,   &cbwr::sgemm_amd_fam10h_direct_cbwr,
      &sgemm_amd_fam10h_work_alloc_cbwr, &sgemm_amd_fam10h_pack_a_n_cbwr,
      &sgemm_amd_fam10h_pack_a_t_cbwr,   &sgemm_amd_fam10h_pack_b_n_cbwr,
      &sgemm_amd_fam10h_pack_b_t_cbwr,   &sgemm_amd_fam10h_kernel_cbwr};
  amd_fam10h_driver<s_elem, fam10h_shape>(tw, QVN_GEMM_FWD);
}

void sgemm_amd_fam10h_def(QVN_GEMM_PARAMS(float)) {
  static constexpr fam10h_twin tw{
      &def::sgemm_amd_fam10h_beta_def,    &def::sgemm_amd_fam10h_direct_def,
      &sgemm_amd_fam10h_work_alloc_def, &sgemm_amd_fam10h_pack_a_n_def,
      &sgemm_amd_fam10h_pack_a_t_def,   &sgemm_amd_fam10h_pack_b_n_def,
      &sgemm_amd_fam10h_pack_b_t_def,   &sgemm_amd_fam10h_kernel_def};
  amd_fam10h_driver<s_elem, fam10h_shape>(tw, QVN_GEMM_FWD);
}

QVN_TARGET_NS_END

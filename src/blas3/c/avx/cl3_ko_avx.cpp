// The slots of the avx single-complex kernel object: blocking, work sizing
// and placement, the packs of A (alpha folded in) and B, and the kernel
// entry that splits a block's rows between the 4-row kernels and the tail.
//
// Packed A: slivers of 4 rows `a_stride` elements apart; step p holds rows
// 0..3 of the sliver (32 bytes), alpha*op(A), zeros beyond the block's rows
// and beyond its depth up to a multiple of 4. Packed B: slivers of 4
// columns in split pair order (re b0, re b1, im b0, im b1, re b2, re b3,
// im b2, im b3 per step), the last 1 or 2 columns in a 16-byte-per-step
// sliver, 3 columns in a full-width one; B is copied bit for bit (op C
// flips each imaginary sign), its padding is +0.
#include <cstdint>

#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/framework/kernel_table.h"
#include "blas3/framework/ko_block_clip.h"
#include "blas3/framework/l3_elem.h"
#include "blas3/framework/l3_util.h"
#include "runtime/cpu.h"
#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// ---- blocking, sizing, placement ---------------------------------------------------------------------
// About a thirtieth of the last cache level per packed A block. A processor
// that reports no cache gets the block of an 8 MiB last level, and a cache
// too small for one register block still gets one: the driver's M loop
// needs a positive block.
int64_t cl3_ko_mb_avx(int64_t llc, int64_t mr) {
  if (llc <= 0) return 272;
  const int64_t mb = mr * ((llc / 30720) / mr);
  return mb >= mr ? mb : mr;
}

void cl3_ko_blocking_avx(const int64_t*, const int64_t* n, const int64_t* k, ckobj* obj) {
  if (obj->kb == 0) obj->kb = l3::k_block(*k, obj->kr);
  if (obj->mb == 0) obj->mb = cl3_ko_mb_avx(cpu_cache_size_get(0), obj->mr);
  // The N block follows every problem, also when preset.
  int64_t x = *n > obj->nr ? *n : obj->nr;
  if (x > 5000) x = 5000;
  obj->nb = l3::round_up(x, obj->nr);
}

int32_t cl3_ko_work_size_avx(int32_t request, int32_t sizing, const int64_t* m, const int64_t* n,
                             const int64_t* k, ckobj* obj) {
  return ko_block_clip<c_elem, 512>(request, sizing, m, n, k, obj);
}

int32_t cl3_ko_work_alloc_avx(int32_t request, void** buffer, ckobj* obj) {
  return l3::work_place(request, buffer, obj, false);
}

// ---- packs of A --------------------------------------------------------------------------------------
namespace {

using simd::f32x4;
using simd::f32x8;

// alpha*x (Conj: alpha*conj(x)) for four elements: every product rounded,
// then one subtraction (real part) or addition (imaginary part).
template <bool Conj>
QVN_SIMD_INLINE f32x8 scale4(f32x8 x, f32x8 ar, f32x8 ai) {
  if (Conj) x = simd::flip_im(x);
  return simd::addsub(simd::mul(ar, x), simd::mul(ai, simd::swap_pairs(x)));
}
template <bool Conj>
QVN_SIMD_INLINE void scale1(const float* x, const float* alpha, float* d) {
  const float xr = simd::ld(x), xi = Conj ? -simd::ld(x + 1) : simd::ld(x + 1);
  d[0] = alpha[0] * xr - alpha[1] * xi;
  d[1] = alpha[1] * xr + alpha[0] * xi;
}

QVN_SIMD_INLINE f32x8 gather4(const float* p, int64_t stride) {
  const f32x4 lo = simd::load_c2(p, p + stride), hi = simd::load_c2(p + 2 * stride, p + 3 * stride);
  return {_mm256_insertf128_ps(_mm256_castps128_ps256(lo.v), hi.v, 1)};
}

// Op: 0 N (rows of op(A) down a column of X), 1 T, 2 C (along columns).
template <int Op>
void pack_a(QVN_L3_PACK_PARAMS(float)) {
  const int64_t m = *rows, k = *cols;
  if (m <= 0 || k <= 0) return;
  const int64_t kp = l3::pad4(k), sa = 2 * *stride, ldf = 2 * *ld;
  const f32x8 ar = simd::broadcast<f32x8>(alpha[0]), ai = simd::broadcast<f32x8>(alpha[1]);
  constexpr bool conj = Op == 2;
  for (int64_t i0 = 0; i0 < m; i0 += 4) {
    float* d = dst + (i0 / 4) * sa;
    const int64_t r = m - i0 < 4 ? m - i0 : 4;
    for (int64_t p = 0; p < k; ++p, d += 8) {
      // Element (i0 + q, p) of op(A): X + (i0 + q + p*ld) for N, X + (p + (i0 + q)*ld) otherwise.
      const float* x = Op == 0 ? src + 2 * i0 + p * ldf : src + 2 * p + i0 * ldf;
      if (r == 4) {
        const f32x8 v = Op == 0 ? simd::loadu<f32x8>(x) : gather4(x, ldf);
        simd::store(d, scale4<conj>(v, ar, ai));
        continue;
      }
      int64_t q = 0;
      for (; q < r; ++q) scale1<conj>(Op == 0 ? x + 2 * q : x + q * ldf, alpha, d + 2 * q);
      for (; q < 4; ++q) d[2 * q] = 0.0f, d[2 * q + 1] = 0.0f;
    }
    for (int64_t p = k; p < kp; ++p, d += 8) simd::store(d, simd::zero<f32x8>());
  }
}

// ---- packs of B --------------------------------------------------------------------------------------
// Op: 0 N (a row of op(B) across the columns of X), 1 T, 2 C (along a column).
template <int Op>
void pack_b(QVN_L3_PACK_PARAMS(float)) {
  (void)alpha;  // B is copied unscaled
  const int64_t k = *rows, n = *cols;
  if (k <= 0 || n <= 0) return;
  const int64_t kp = l3::pad4(k), sb = 2 * *stride, ldf = 2 * *ld;
  for (int64_t j0 = 0; j0 < n; j0 += 4) {
    float* d = dst + (j0 / 4) * sb;
    const int64_t w = n - j0 < 4 ? n - j0 : 4;
    const int64_t step = w >= 3 ? 8 : 4;
    for (int64_t p = 0; p < k; ++p, d += step) {
      const float* x = Op == 0 ? src + 2 * p + j0 * ldf : src + 2 * j0 + p * ldf;
      if (w == 4) {
        f32x8 v = Op == 0 ? gather4(x, ldf) : simd::loadu<f32x8>(x);
        if (Op == 2) v = simd::flip_im(v);
        // (r0 i0 r1 i1 | r2 i2 r3 i3) -> (r0 r1 i0 i1 | r2 r3 i2 i3)
        simd::storeu(d, f32x8{_mm256_permute_ps(v.v, 0xD8)});
        continue;
      }
      float re[4] = {0.0f, 0.0f, 0.0f, 0.0f}, im[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int64_t q = 0; q < w; ++q) {
        const float* e = Op == 0 ? x + q * ldf : x + 2 * q;
        re[q] = simd::ld(e);
        im[q] = Op == 2 ? -simd::ld(e + 1) : simd::ld(e + 1);
      }
      for (int h = 0; h < step / 4; ++h) {
        d[4 * h] = re[2 * h], d[4 * h + 1] = re[2 * h + 1];
        d[4 * h + 2] = im[2 * h], d[4 * h + 3] = im[2 * h + 1];
      }
    }
    for (int64_t p = k; p < kp; ++p, d += step)
      for (int64_t q = 0; q < step; ++q) d[q] = 0.0f;
  }
}

// [beta class: any, zero]
using main_kernel = void(QVN_GEMM_PARAMS(float), float*);
constexpr kernel_table<main_kernel, 1, 2> main_kernels = {{{{cgemm_kernel_avx}, {cgemm_kernel_beta0_avx}}}};

}  // namespace

void cl3_ko_pack_a_n_avx(QVN_L3_PACK_PARAMS(float)) { pack_a<0>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_a_t_avx(QVN_L3_PACK_PARAMS(float)) { pack_a<1>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_a_c_avx(QVN_L3_PACK_PARAMS(float)) { pack_a<2>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_b_n_avx(QVN_L3_PACK_PARAMS(float)) { pack_b<0>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_b_t_avx(QVN_L3_PACK_PARAMS(float)) { pack_b<1>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_b_c_avx(QVN_L3_PACK_PARAMS(float)) { pack_b<2>(rows, cols, src, ld, dst, stride, alpha); }

// ---- kernel entry ---------------------------------------------------------------------------------------
void cl3_ko_kernel_avx(QVN_GEMM_PARAMS(float), float* work, int32_t mode) {
  const int64_t m4 = *m / 4 * 4, rest = *m - m4;
  const bool zero = l3::is_zero<c_elem>(beta);  // a NaN part is not zero
  if (m4 > 0)
    l3::kernel_at(main_kernels, 0, zero ? l3::beta_zero : l3::beta_any)(
        transa, transb, &m4, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work);
  if (rest > 0)
    cgemm_kernel_tail_avx(transa, transb, &rest, n, k, alpha, a + 2 * (m4 / 4) * *lda, lda, b, ldb,
                          beta, c + 2 * m4, ldc, mode);
}

QVN_TARGET_NS_END

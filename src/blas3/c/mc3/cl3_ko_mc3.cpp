// The slots of the mc3 single-complex kernel object: blocking, work sizing
// and placement (the same rules as the avx object, instantiated for this
// target), the packs of A (alpha folded in) and B, and the kernel entry.
//
// Packed A: slivers of 2 rows `a_stride` elements apart; step p holds rows
// 0 and 1 (16 bytes), alpha*op(A), zeros beyond the block's rows and depth
// up to a multiple of 4. Packed B: slivers of 4 columns, each step the four
// elements in column order; the last n mod 4 columns form a sliver of their
// own width. B is copied bit for bit (op C flips each imaginary sign); its
// padding is +0.
#include <cstdint>

#include "blas3/c/mc3/cgemm_mc3.h"
#include "blas3/framework/ko_block_clip.h"
#include "blas3/framework/l3_elem.h"
#include "blas3/framework/l3_util.h"
#include "runtime/cpu.h"
#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// A last level of at most 4 MiB (or none reported beside a known first
// level) keeps A blocks of 320 rows; larger caches, or no cache table at
// all, take 512.
int64_t cl3_ko_mb_mc3(const int64_t table[5]) {
  return table[0] >= 1 && table[3] <= 4194304 ? 320 : 512;
}

// Each block is chosen only while it is 0, so a caller's presets stay.
void cl3_ko_blocking_mc3(const int64_t*, const int64_t* n, const int64_t* k, ckobj* obj) {
  if (obj->kb == 0) {
    const int64_t kk = *k;
    obj->kb = kk < 256 ? l3::max64(l3::round_up(kk, obj->kr), 128) : kk <= 1024 ? 128 : 256;
  }
  if (obj->mb == 0) {
    int64_t table[5] = {0, 0, 0, 0, 0};
    cpu_cache_sizes_get(table);
    obj->mb = cl3_ko_mb_mc3(table);
  }
  if (obj->nb == 0) {
    int64_t x = *n > obj->nr ? *n : obj->nr;
    if (x > 5000) x = 5000;
    obj->nb = l3::round_up(x, obj->nr);
  }
}

int32_t cl3_ko_work_size_mc3(int32_t request, int32_t sizing, const int64_t* m, const int64_t* n,
                             const int64_t* k, ckobj* obj) {
  return ko_block_clip<c_elem, 512>(request, sizing, m, n, k, obj);
}

int32_t cl3_ko_work_alloc_mc3(int32_t request, void** buffer, ckobj* obj) {
  return l3::work_place(request, buffer, obj, false);
}

namespace {

using simd::f32x4;

template <bool Conj>
QVN_SIMD_INLINE f32x4 scale2(f32x4 x, f32x4 ar, f32x4 ai) {
  if (Conj) x = simd::flip_im(x);
  return simd::addsub(simd::mul(ar, x), simd::mul(ai, simd::swap_pairs(x)));
}

// Op: 0 N (two rows down a column of X), 1 T, 2 C (along two columns).
template <int Op>
void pack_a(QVN_L3_PACK_PARAMS(float)) {
  const int64_t m = *rows, k = *cols;
  if (m <= 0 || k <= 0) return;
  const int64_t kp = l3::pad4(k), sa = 2 * *stride, ldf = 2 * *ld;
  const f32x4 ar = simd::broadcast<f32x4>(alpha[0]), ai = simd::broadcast<f32x4>(alpha[1]);
  for (int64_t i0 = 0; i0 < m; i0 += 2) {
    float* d = dst + (i0 / 2) * sa;
    const bool two = m - i0 >= 2;
    for (int64_t p = 0; p < k; ++p, d += 4) {
      const float* x = Op == 0 ? src + 2 * i0 + p * ldf : src + 2 * p + i0 * ldf;
      f32x4 v;
      if (two) v = Op == 0 ? simd::loadu<f32x4>(x) : simd::load_c2(x, x + ldf);
      else v = simd::load_c1(x);  // the second row of an odd last sliver is zero
      v = scale2<Op == 2>(v, ar, ai);
      if (!two) v = f32x4{_mm_movelh_ps(v.v, _mm_setzero_ps())};
      simd::store(d, v);
    }
    for (int64_t p = k; p < kp; ++p, d += 4) simd::store(d, simd::zero<f32x4>());
  }
}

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
    for (int64_t p = 0; p < k; ++p, d += 2 * w)
      for (int64_t q = 0; q < w; ++q) {
        const float* e = Op == 0 ? src + 2 * p + (j0 + q) * ldf : src + 2 * (j0 + q) + p * ldf;
        d[2 * q] = simd::ld(e);
        d[2 * q + 1] = Op == 2 ? -simd::ld(e + 1) : simd::ld(e + 1);
      }
    for (int64_t p = k; p < kp; ++p, d += 2 * w)
      for (int64_t q = 0; q < 2 * w; ++q) d[q] = 0.0f;
  }
}

}  // namespace

void cl3_ko_pack_a_n_mc3(QVN_L3_PACK_PARAMS(float)) { pack_a<0>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_a_t_mc3(QVN_L3_PACK_PARAMS(float)) { pack_a<1>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_a_c_mc3(QVN_L3_PACK_PARAMS(float)) { pack_a<2>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_b_n_mc3(QVN_L3_PACK_PARAMS(float)) { pack_b<0>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_b_t_mc3(QVN_L3_PACK_PARAMS(float)) { pack_b<1>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_b_c_mc3(QVN_L3_PACK_PARAMS(float)) { pack_b<2>(rows, cols, src, ld, dst, stride, alpha); }

void cl3_ko_kernel_mc3(QVN_GEMM_PARAMS(float), float* expand, int32_t mode) {
  const int64_t m2 = *m / 2 * 2, rest = *m - m2;
  if (m2 > 0) {
    // The main kernels only add: a zero beta would leave the old C (NaNs
    // included) in the result, so their rows are zeroed first.
    if (l3::is_zero<c_elem>(beta))
      for (int64_t j = 0; j < *n; ++j)
        for (int64_t i = 0; i < 2 * m2; ++i) c[i + 2 * j * *ldc] = 0.0f;
    const bool aligned = (reinterpret_cast<uintptr_t>(c) & 15) == 0 && (*ldc & 1) == 0;
    (aligned ? cgemm_kernel_mc3 : cgemm_kernel_unaligned_mc3)(transa, transb, &m2, n, k, alpha, a,
                                                              lda, b, ldb, beta, c, ldc, expand);
  }
  if (rest > 0)
    cgemm_kernel_tail_mc3(transa, transb, &rest, n, k, alpha, a + 2 * (m2 / 2) * *lda, lda, b, ldb,
                          beta, c + 2 * m2, ldc, mode);
}

QVN_TARGET_NS_END

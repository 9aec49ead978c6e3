// The row-0 kernels behind the single-complex mc kernel entry: C += A*B
// for packed A (4-row slivers) and packed B (column pairs, an odd last
// column one column wide).
//
// Main kernels: for each column pair the B sliver is first expanded into
// the third area, every float four times (16 bytes): re b0, im b0, re b1,
// im b1 per K step, so the inner loop runs on aligned loads, multiplies
// and adds alone. A 4 x 2 block keeps eight accumulators: for rows 0-1 and
// 2-3 and each column, the products with re b and with im b, each one
// running sum from zero over increasing k (no split sums, nothing fused).
// At the end the im-b sum has its lanes swapped and add-subtract combines:
// (S ar*br - S ai*bi, S ai*br + S ar*bi), then C += that (aligned 16-byte
// accesses when C and 8*ldc are multiples of 16, else 8-byte halves; the
// same sums either way).
//
// Remainder kernel: scalar; per element re += ar*br, re -= ai*bi, im +=
// ar*bi, im += ai*br over increasing k from zero, then one addition to C.
#include "blas3/c/mc/cl3_kobj_mc.h"
#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

#include <xmmintrin.h>

QVN_TARGET_NS_BEGIN

namespace {

using simd::f32x4;

// C(rows 0-1) += v at p: aligned or as two 8-byte halves.
template <bool Aligned>
QVN_SIMD_INLINE void add_to_c(float* p, f32x4 v) {
  if constexpr (Aligned) {
    simd::store(p, simd::add(simd::load<f32x4>(p), v));
  } else {
    simd::store_c2(p, p + 2, simd::add(simd::load_c2(p, p + 2), v));
  }
}

QVN_SIMD_INLINE f32x4 combine(f32x4 re_b, f32x4 im_b) {
  return simd::addsub(re_b, simd::swap_pairs(im_b));
}

// Rows in groups of 4 against one expanded column pair (Cols 2) or single
// column (Cols 1); KFixed > 0 fixes the depth at compile time.
template <int Cols, bool Aligned, int64_t KFixed>
QVN_SIMD_INLINE void row_groups(int64_t m4, int64_t kk, const float* a, int64_t lda,
                                const float* x, float* c, int64_t ldc) {
  const int64_t K = KFixed > 0 ? KFixed : kk;
  for (int64_t g = 0; g < m4; g += 4) {
    const float* ap = a + 2 * (g / 4) * lda;
    float* c0 = c + 2 * g;
    float* c1 = c0 + 2 * ldc;
    _mm_prefetch(reinterpret_cast<const char*>(c0 + 8), _MM_HINT_NTA);
    if (Cols == 2) _mm_prefetch(reinterpret_cast<const char*>(c1 + 8), _MM_HINT_NTA);
    f32x4 r0 = simd::zero<f32x4>(), i0 = r0, r1 = r0, i1 = r0;  // rows 0-1
    f32x4 s0 = r0, j0 = r0, s1 = r0, j1 = r0;                   // rows 2-3
    const float* xp = x;
#pragma GCC unroll 4
    for (int64_t q = 0; q < K; ++q, ap += 8, xp += 8 * Cols) {
      const f32x4 a01 = simd::loadu<f32x4>(ap), a23 = simd::loadu<f32x4>(ap + 4);
      const f32x4 br0 = simd::load<f32x4>(xp), bi0 = simd::load<f32x4>(xp + 4);
      r0 = simd::add(r0, simd::mul(a01, br0));
      s0 = simd::add(s0, simd::mul(a23, br0));
      i0 = simd::add(i0, simd::mul(a01, bi0));
      j0 = simd::add(j0, simd::mul(a23, bi0));
      if (Cols == 2) {
        const f32x4 br1 = simd::load<f32x4>(xp + 8), bi1 = simd::load<f32x4>(xp + 12);
        r1 = simd::add(r1, simd::mul(a01, br1));
        s1 = simd::add(s1, simd::mul(a23, br1));
        i1 = simd::add(i1, simd::mul(a01, bi1));
        j1 = simd::add(j1, simd::mul(a23, bi1));
      }
    }
    add_to_c<Aligned>(c0, combine(r0, i0));
    add_to_c<Aligned>(c0 + 4, combine(s0, j0));
    if (Cols == 2) {
      add_to_c<Aligned>(c1, combine(r1, i1));
      add_to_c<Aligned>(c1 + 4, combine(s1, j1));
    }
  }
}

template <bool Aligned, int64_t KFixed>
void main_kernel(int64_t m4, int64_t n, int64_t kk, const float* a, int64_t lda, const float* b,
                 int64_t ldb, float* c, int64_t ldc, float* x) {
  const int64_t K = KFixed > 0 ? KFixed : kk;
  int64_t t = 0;
  for (; t + 2 <= n; t += 2) {
    const float* bp = b + 2 * (t / 2) * ldb;
    for (int64_t q = 0; q < K; ++q)
      for (int e = 0; e < 4; ++e) simd::store(x + 16 * q + 4 * e, simd::broadcast<f32x4>(bp[4 * q + e]));
    row_groups<2, Aligned, KFixed>(m4, K, a, lda, x, c + 2 * t * ldc, ldc);
  }
  if (t < n) {
    const float* bp = b + 2 * (t / 2) * ldb;
    for (int64_t q = 0; q < K; ++q)
      for (int e = 0; e < 2; ++e) simd::store(x + 8 * q + 4 * e, simd::broadcast<f32x4>(bp[2 * q + e]));
    row_groups<1, Aligned, KFixed>(m4, K, a, lda, x, c + 2 * t * ldc, ldc);
  }
}

template <int64_t KFixed>
void main_entry(QVN_GEMM_PARAMS(float), float* third) {
  (void)transa, (void)transb, (void)alpha, (void)beta;
  const int64_t m4 = *m, N = *n, LDC = *ldc;
  if (m4 < 4 || N <= 0) return;
  const bool aligned = (reinterpret_cast<uintptr_t>(c) & 15) == 0 && (LDC & 1) == 0;
  if (aligned) main_kernel<true, KFixed>(m4, N, *k, a, *lda, b, *ldb, c, LDC, third);
  else main_kernel<false, KFixed>(m4, N, *k, a, *lda, b, *ldb, c, LDC, third);
}

}  // namespace

void cgemm_kernel_kb128_mc(QVN_GEMM_PARAMS(float), float* third) {
  main_entry<128>(QVN_GEMM_FWD, third);
}

void cgemm_kernel_mc(QVN_GEMM_PARAMS(float), float* third) { main_entry<0>(QVN_GEMM_FWD, third); }

void cgemm_kernel_tail_mc(QVN_GEMM_PARAMS(float), int32_t mode) {
  (void)transa, (void)transb, (void)alpha, (void)beta, (void)lda;
  const int64_t rows = *m, N = *n, K = *k, LDB = *ldb, LDC = *ldc;
  if (rows < 1 || rows > 3 || N <= 0 || mode != 2) return;
  // Columns: the pairs, then an odd last column (one element per K step).
  for (int64_t jc = 0; jc < N; jc += 2) {
    const int64_t width = jc + 1 < N ? 2 : 1;
    const float* bp = b + 2 * (jc / 2) * LDB;
    for (int64_t cc = 0; cc < width; ++cc)
      for (int64_t r = 0; r < rows; ++r) {
        float re = 0.0f, im = 0.0f;
        for (int64_t q = 0; q < K; ++q) {
          const float ar = a[8 * q + 2 * r], ai = a[8 * q + 2 * r + 1];
          const float* bq = bp + 2 * (width * q + cc);
          const float br = bq[0], bi = bq[1];
          re = re + ar * br;
          re = re - ai * bi;
          im = im + ar * bi;
          im = im + ai * br;
        }
        float* z = c + 2 * (r + (jc + cc) * LDC);
        z[0] = z[0] + re;
        z[1] = z[1] + im;
      }
  }
}

QVN_TARGET_NS_END

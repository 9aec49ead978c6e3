// The micro-kernels of the SSE4.1 single-complex row of the mc kernel
// object: four rows by two columns of C per register block, and the scalar
// edge kernel for the last one to three rows.
//
// Each two-column B sliver is first copied into the expansion buffer with
// every element in both halves of 16 bytes. Per depth step the two halves
// of the A step (rows 0-1, rows 2-3) meet each expanded b and its swapped
// form (im b, re b, im b, re b): the direct accumulator of a row pair and
// column sums (ar0 br, ai0 bi, ar1 br, ai1 bi), the crossed one (ar0 bi,
// ai0 br, ar1 bi, ai1 br), every product and sum rounded on its own; HSUBPS
// and HADDPS join them once after the depth.
#include <cstdint>

#include "blas3/c/mc/cgemm_kernel_sse41_mc.h"
#include "blas3/c/mc3/cgemm_kernel_sse3_body.h"
#include "blas3/framework/l3_kobj.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

template <bool Aligned>
void kernel_main(const int64_t* m, const int64_t* n, const int64_t* k, const float* a,
                 const int64_t* lda, const float* b, const int64_t* ldb, float* c,
                 const int64_t* ldc, float* x) {
  const int64_t rows = *m, cols = *n, depth = *k;
  const int64_t sa = 2 * *lda, sb = 2 * *ldb, ldcf = 2 * *ldc;
  for (int64_t j0 = 0; j0 < cols; j0 += 2) {
    const int w = cols - j0 < 2 ? 1 : 2;  // an odd last sliver is padded; only column 0 is stored
    csse3::expand(b + (j0 / 2) * sb, 2 * depth, x);
    float* cp = c + j0 * ldcf;
    const float* ap = a;
    for (int64_t i = 0; i + 4 <= rows; i += 4, ap += sa, cp += 8) {
      for (int j = 0; j < w; ++j) _mm_prefetch(reinterpret_cast<const char*>(cp + j * ldcf) + 32, _MM_HINT_NTA);
      // Named sums and a barrier per step that passes the operand pointers
      // through: later steps' loads are not hoisted and nothing is spilled.
      simd::f32x4 d00 = simd::zero<simd::f32x4>(), d01 = d00, d10 = d00, d11 = d00, r00 = d00,
                  r01 = d00, r10 = d00, r11 = d00;
      const float* xp = x;
      const float* aq = ap;
#define QVN_CK_COL(j, dlo, rlo, dhi, rhi, s)                       \
  {                                                              \
    const __m128 bj = _mm_load_ps(xp + 8 * (s) + 4 * (j));       \
    const __m128 sw = _mm_shuffle_ps(bj, bj, 0xB1);              \
    dlo.v = _mm_add_ps(dlo.v, _mm_mul_ps(a0, bj));               \
    rlo.v = _mm_add_ps(rlo.v, _mm_mul_ps(a0, sw));               \
    dhi.v = _mm_add_ps(dhi.v, _mm_mul_ps(a1, bj));               \
    rhi.v = _mm_add_ps(rhi.v, _mm_mul_ps(a1, sw));               \
  }
#define QVN_CK_STEP(s)                                                           \
  {                                                                              \
    const __m128 a0 = _mm_load_ps(aq + 8 * (s)), a1 = _mm_load_ps(aq + 8 * (s) + 4); \
    QVN_CK_COL(0, d00, r00, d10, r10, s)                                            \
    QVN_CK_COL(1, d01, r01, d11, r11, s)                                            \
    simd::keep(d00, d01, d10, d11, aq, xp);                                      \
    simd::keep(r00, r01, r10, r11);                                              \
  }
      for (int64_t s0 = 0; s0 < depth; s0 += 4) {
        QVN_CK_STEP(s0) QVN_CK_STEP(s0 + 1) QVN_CK_STEP(s0 + 2) QVN_CK_STEP(s0 + 3)
      }
#undef QVN_CK_STEP
#undef QVN_CK_COL
      const __m128 res[2][2] = {{csse3::join<false>(d00.v, r00.v), csse3::join<false>(d10.v, r10.v)},
                                {csse3::join<false>(d01.v, r01.v), csse3::join<false>(d11.v, r11.v)}};
      for (int j = 0; j < w; ++j)
        for (int h = 0; h < 2; ++h) {
          float* q = cp + j * ldcf + 4 * h;
          if (Aligned) _mm_store_ps(q, _mm_add_ps(res[j][h], _mm_load_ps(q)));
          else _mm_storeu_ps(q, _mm_add_ps(res[j][h], _mm_loadu_ps(q)));
        }
    }
  }
}

}  // namespace

void cgemm_kernel_sse41_mc(QVN_GEMM_PARAMS(float), float* expand) {
  (void)transa, (void)transb, (void)alpha, (void)beta;  // alpha lives in packed A
  kernel_main<true>(m, n, k, a, lda, b, ldb, c, ldc, expand);
}

void cgemm_kernel_sse41_unaligned_mc(QVN_GEMM_PARAMS(float), float* expand) {
  (void)transa, (void)transb, (void)alpha, (void)beta;  // alpha lives in packed A
  kernel_main<false>(m, n, k, a, lda, b, ldb, c, ldc, expand);
}

void cgemm_kernel_sse41_tail_mc(QVN_GEMM_PARAMS(float), int32_t mode) {
  (void)transa, (void)transb, (void)alpha, (void)lda;
  const int64_t rows = *m, cols = *n, depth = *k;
  if (rows <= 0 || rows > 3 || cols <= 0 || mode != kernel_b_packed) return;
  const bool overwrite = beta[0] == 0.0f && beta[1] == 0.0f;
  const int64_t sb = 2 * *ldb, ldcf = 2 * *ldc;
  for (int64_t j = 0; j < cols; ++j) {
    const float* bp = b + (j / 2) * sb + 2 * (j % 2);
    for (int64_t i = 0; i < rows; ++i) {
      csse3::csum s = {0.0f, 0.0f};
      for (int64_t p = 0; p < depth; ++p) s = csse3::chain(s, a + 8 * p + 2 * i, bp + 4 * p);
      float* cp = c + 2 * i + j * ldcf;
      if (overwrite) cp[0] = s.re, cp[1] = s.im;
      else cp[0] = cp[0] + s.re, cp[1] = cp[1] + s.im;
    }
  }
}

QVN_TARGET_NS_END

// The micro-kernels of the mc3 single-complex kernel object: two rows by up
// to four columns of C per register block, and the scalar edge kernel for
// an odd last row.
//
// Each B sliver is first copied into the expansion buffer with every
// element in both halves of 16 bytes. Per depth step the sliver's step
// (a0, a1) and its reversal (im a1, re a1, im a0, re a0) meet each expanded
// b: the direct accumulator of a column sums (ar0 br, ai0 bi, ar1 br,
// ai1 bi), the crossed one (ai1 br, ar1 bi, ai0 br, ar0 bi), every product
// and sum rounded on its own, and HSUBPS / HADDPS join them once after the
// depth.
#include <cstdint>

#include "blas3/c/mc3/cgemm_kernel_sse3_body.h"
#include "blas3/c/mc3/cgemm_mc3.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f32x4;

template <bool Aligned>
QVN_SIMD_INLINE void put(float* cj, f32x4 d, f32x4 r) {
  const __m128 old = Aligned ? _mm_load_ps(cj) : _mm_loadu_ps(cj);
  _mm_storeu_ps(cj, _mm_add_ps(csse3::join<true>(d.v, r.v), old));
}

// One panel of W columns: expand it, then every row pair. The sums live in
// named locals, and a barrier after each step passes the operand pointers
// through, so later steps' loads are not hoisted and nothing is spilled.
template <int W, bool Aligned>
void panel(const float* a, int64_t sa, const float* b, int64_t rows, int64_t depth, float* x,
           float* c, int64_t ldcf) {
  csse3::expand(b, W * depth, x);
  for (int64_t i = 0; i + 2 <= rows; i += 2, c += 4) {
    const float* ap = a + (i / 2) * sa;
    const float* xp = x;
    for (int j = 0; j < W; ++j) simd::prefetch(c + j * ldcf, 16);
    f32x4 d0 = simd::zero<f32x4>(), d1 = d0, d2 = d0, d3 = d0, r0 = d0, r1 = d0, r2 = d0, r3 = d0;
#define QVN_CK_COL(d, r, j, s)                                    \
  {                                                             \
    const __m128 bj = _mm_load_ps(xp + 4 * (W * (s) + (j)));   \
    d.v = _mm_add_ps(d.v, _mm_mul_ps(av, bj));                  \
    r.v = _mm_add_ps(r.v, _mm_mul_ps(rv, bj));                  \
  }
#define QVN_CK_STEP(s)                                  \
  {                                                     \
    const __m128 av = _mm_load_ps(ap + 4 * (s));        \
    const __m128 rv = _mm_shuffle_ps(av, av, 0x1B);     \
    QVN_CK_COL(d0, r0, 0, s)                               \
    if (W > 1) QVN_CK_COL(d1, r1, 1, s)                    \
    if (W > 2) QVN_CK_COL(d2, r2, 2, s)                    \
    if (W > 3) QVN_CK_COL(d3, r3, 3, s)                    \
    simd::keep(d0, d1, d2, d3, ap, xp);                 \
    simd::keep(r0, r1, r2, r3);                         \
  }
    int64_t s0 = 0;
    for (; s0 + 8 <= depth; s0 += 8) {
      QVN_CK_STEP(s0) QVN_CK_STEP(s0 + 1) QVN_CK_STEP(s0 + 2) QVN_CK_STEP(s0 + 3)
      QVN_CK_STEP(s0 + 4) QVN_CK_STEP(s0 + 5) QVN_CK_STEP(s0 + 6) QVN_CK_STEP(s0 + 7)
    }
    if (s0 < depth) {
      QVN_CK_STEP(s0) QVN_CK_STEP(s0 + 1) QVN_CK_STEP(s0 + 2) QVN_CK_STEP(s0 + 3)
    }
#undef QVN_CK_STEP
#undef QVN_CK_COL
    put<Aligned>(c, d0, r0);
    if (W > 1) put<Aligned>(c + ldcf, d1, r1);
    if (W > 2) put<Aligned>(c + 2 * ldcf, d2, r2);
    if (W > 3) put<Aligned>(c + 3 * ldcf, d3, r3);
  }
}

template <bool Aligned>
void kernel_main(const int64_t* m, const int64_t* n, const int64_t* k, const float* a,
                 const int64_t* lda, const float* b, const int64_t* ldb, float* c,
                 const int64_t* ldc, float* x) {
  const int64_t rows = *m, cols = *n, depth = *k;
  const int64_t sa = 2 * *lda, sb = 2 * *ldb, ldcf = 2 * *ldc;
  for (int64_t j0 = 0; j0 < cols; j0 += 4) {
    const float* bp = b + (j0 / 4) * sb;
    float* cp = c + j0 * ldcf;
    switch (cols - j0 < 4 ? cols - j0 : 4) {
      case 4: panel<4, Aligned>(a, sa, bp, rows, depth, x, cp, ldcf); break;
      case 3: panel<3, Aligned>(a, sa, bp, rows, depth, x, cp, ldcf); break;
      case 2: panel<2, Aligned>(a, sa, bp, rows, depth, x, cp, ldcf); break;
      default: panel<1, Aligned>(a, sa, bp, rows, depth, x, cp, ldcf); break;
    }
  }
}

}  // namespace

void cgemm_kernel_mc3(QVN_GEMM_PARAMS(float), float* expand) {
  (void)transa, (void)transb, (void)alpha, (void)beta;  // alpha lives in packed A
  kernel_main<true>(m, n, k, a, lda, b, ldb, c, ldc, expand);
}

void cgemm_kernel_unaligned_mc3(QVN_GEMM_PARAMS(float), float* expand) {
  (void)transa, (void)transb, (void)alpha, (void)beta;  // alpha lives in packed A
  kernel_main<false>(m, n, k, a, lda, b, ldb, c, ldc, expand);
}

void cgemm_kernel_tail_mc3(QVN_GEMM_PARAMS(float), int32_t mode) {
  (void)transa, (void)transb, (void)alpha, (void)lda;
  const int64_t cols = *n, depth = *k;
  if (*m != 1 || cols <= 0 || mode != kernel_b_packed) return;
  const bool overwrite = beta[0] == 0.0f && beta[1] == 0.0f;
  const int64_t sb = 2 * *ldb, ldcf = 2 * *ldc;
  for (int64_t j = 0; j < cols; ++j) {
    const int64_t j0 = j / 4 * 4, w = cols - j0 < 4 ? cols - j0 : 4;
    const float* bp = b + (j0 / 4) * sb + 2 * (j - j0);
    csse3::csum s = {0.0f, 0.0f};
    int64_t p = 0;
    if (w < 4) {
      // The narrow last sliver: four chains over the steps mod 4.
      csse3::csum l[4] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
      for (; p + 4 <= depth; p += 4)
        for (int q = 0; q < 4; ++q) l[q] = csse3::chain(l[q], a + 4 * (p + q), bp + 2 * w * (p + q));
      s = {(l[0].re + l[2].re) + (l[1].re + l[3].re), (l[0].im + l[2].im) + (l[1].im + l[3].im)};
    }
    for (; p < depth; ++p) s = csse3::chain(s, a + 4 * p, bp + 2 * w * p);
    float* cp = c + j * ldcf;
    if (overwrite) cp[0] = s.re, cp[1] = s.im;
    else cp[0] = cp[0] + s.re, cp[1] = cp[1] + s.im;
  }
}

QVN_TARGET_NS_END

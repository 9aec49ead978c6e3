// The four-row block kernels of the mc3 kernel slot: 4*floor(m/4) rows of C
// from 4-row slivers of packed A (rows in the order 0, 2, 1, 3, alpha
// applied) and op(B) read in place (transb, ldb; k the true depth, the
// padded steps adding zero products) or from packed B (k the padded depth,
// ldb the distance S of the 8-column slivers). Per element the products
// are summed from +0 in ascending depth; the accumulating members then add
// the old C once (aligned or unaligned loads), the storing members write
// the sum without reading C. The B strip scratch is not needed: the op(B)
// values are broadcast straight from where they lie.
#include "blas3/framework/l3_util.h"
#include "blas3/s/mc3/sgemm_mc3_kernels.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f32x4;

// Where column j of op(B) lies: value at depth k is base[k*step].
struct bcol {
  const float* base;
  int64_t step;
};

struct b_in_place {
  const float* b;
  int64_t ldb;
  bool as_stored;
  bcol col(int64_t j) const { return as_stored ? bcol{b + j * ldb, 1} : bcol{b + j, ldb}; }
};

// The packed B block: 8-column slivers S apart, a 4-column sliver, then the
// narrow sliver of the last n mod 4 columns (4 floats a step for 3
// columns, 2 for 1 or 2) right after it.
struct b_packed {
  const float* b;
  int64_t s, k, n;
  bcol col(int64_t j) const {
    const int64_t full = n / 8, j8 = 8 * full;
    if (j < j8) return {b + (j / 8) * s + j % 8, 8};
    const float* p = b + full * s;
    const int64_t left = n - j8;
    if (left >= 4) {
      if (j < j8 + 4) return {p + (j - j8), 4};
      p += 4 * k;
    }
    const int64_t j0 = left >= 4 ? j8 + 4 : j8, w = (n - j0) == 3 ? 4 : 2;
    return {p + (j - j0), w};
  }
};

template <bool Beta0, bool Aligned, int W, class B>
QVN_SIMD_INLINE void sliver_cols(const float* as, int64_t kk, const B& bsrc, int64_t j, int64_t cols,
                                 float* c, int64_t ldc) {
  bcol bc[W];
  for (int q = 0; q < W; ++q) bc[q] = bsrc.col(j + (q < cols ? q : 0));
  f32x4 acc[W];
  for (int q = 0; q < W; ++q) acc[q] = simd::zero<f32x4>();
  for (int64_t t = 0; t < kk; ++t) {
    const f32x4 x = simd::load<f32x4>(as + 4 * t);
    for (int q = 0; q < W; ++q)
      acc[q] = simd::add(acc[q], simd::mul(x, simd::broadcast<f32x4>(bc[q].base[t * bc[q].step])));
  }
  for (int q = 0; q < W && q < cols; ++q) {
    // Lanes hold rows 0, 2, 1, 3: back to row order.
    const f32x4 s = {_mm_shuffle_ps(acc[q].v, acc[q].v, _MM_SHUFFLE(3, 1, 2, 0))};
    float* cp = c + (j + q) * ldc;
    if (Beta0) simd::storeu(cp, s);
    else simd::storeu(cp, simd::add(s, Aligned ? simd::load<f32x4>(cp) : simd::loadu<f32x4>(cp)));
  }
}

template <bool Beta0, bool Aligned, class B>
void four_rows(int64_t m, int64_t n, int64_t kk, const float* a, int64_t L, const B& bsrc,
               float* c, int64_t ldc) {
  for (int64_t s = 0; s < m / 4; ++s) {
    const float* as = a + s * L;
    float* cs = c + 4 * s;
    int64_t j = 0;
    for (; j + 4 <= n; j += 4) sliver_cols<Beta0, Aligned, 4>(as, kk, bsrc, j, 4, cs, ldc);
    if (j < n) sliver_cols<Beta0, Aligned, 4>(as, kk, bsrc, j, n - j, cs, ldc);
  }
}

template <bool Beta0, bool Aligned>
void in_place(QVN_GEMM_PARAMS(float), float*) {
  (void)transa, (void)alpha, (void)beta;
  const int64_t M = *m, N = *n, K = *k;
  if (M < 4 || N <= 0 || K <= 0) return;
  const b_in_place bs{b, *ldb, l3::letter_is_n(transb)};
  four_rows<Beta0, Aligned>(M, N, K, a, *lda, bs, c, *ldc);
}

template <bool Beta0, bool Aligned>
void from_packed(QVN_GEMM_PARAMS(float), float*) {
  (void)transa, (void)transb, (void)alpha, (void)beta;
  const int64_t M = *m, N = *n, K = *k;
  if (M < 4 || N <= 0 || K <= 0) return;
  const b_packed bs{b, *ldb, K, N};
  four_rows<Beta0, Aligned>(M, N, K, a, *lda, bs, c, *ldc);
}

}  // namespace

void sgemm_kernel_m4_mc3(QVN_GEMM_PARAMS(float), float* s) { in_place<false, true>(QVN_GEMM_FWD, s); }
void sgemm_kernel_m4_unaligned_mc3(QVN_GEMM_PARAMS(float), float* s) {
  in_place<false, false>(QVN_GEMM_FWD, s);
}
void sgemm_kernel_m4_beta0_mc3(QVN_GEMM_PARAMS(float), float* s) { in_place<true, false>(QVN_GEMM_FWD, s); }
void sgemm_kernel_m4_packed_b_mc3(QVN_GEMM_PARAMS(float), float* s) {
  from_packed<false, true>(QVN_GEMM_FWD, s);
}
void sgemm_kernel_m4_packed_b_unaligned_mc3(QVN_GEMM_PARAMS(float), float* s) {
  from_packed<false, false>(QVN_GEMM_FWD, s);
}
void sgemm_kernel_m4_packed_b_beta0_mc3(QVN_GEMM_PARAMS(float), float* s) {
  from_packed<true, false>(QVN_GEMM_FWD, s);
}

// The storing members never read C: one routine serves both alignments.
sgemm_m4_kernel_mc3& sgemm_kernel_m4_beta0_unaligned_mc3 = sgemm_kernel_m4_beta0_mc3;
sgemm_m4_kernel_mc3& sgemm_kernel_m4_packed_b_beta0_unaligned_mc3 = sgemm_kernel_m4_packed_b_beta0_mc3;

QVN_TARGET_NS_END

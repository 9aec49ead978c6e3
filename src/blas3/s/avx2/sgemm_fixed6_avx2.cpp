// The fixed kernels of the avx2 target for NN products with m = k = 6 and
// any n: each column of A in one 8-lane vector under a 6-lane mask (nothing
// past row 6 is read or written), B broadcast.
//
// Column sum, by columns of C: while four or more columns remain,
//   fma(A0, b0, fma(A2, b2, A4*b4)) + fma(A1, b1, fma(A3, b3, A5*b5));
// the last n mod 4 columns
//   (fma(A1, b1, A4*b4) + fma(A3, b3, A5*b5)) + fma(A0, b0, A2*b2).
// Then C := fma(sum, alpha, beta*C), or alpha*sum when beta is zero (C not
// read).
#include "blas3/s/avx2/sl3_avx2.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace {

using v8 = simd::f32x8;

QVN_SIMD_INLINE v8 bc(const float* p) { return simd::broadcast<v8>(*p); }

QVN_SIMD_INLINE v8 sum_of_four(const v8 (&a)[6], const float* b) {
  const v8 e = simd::fma(a[0], bc(b), simd::fma(a[2], bc(b + 2), simd::mul(a[4], bc(b + 4))));
  const v8 o = simd::fma(a[1], bc(b + 1), simd::fma(a[3], bc(b + 3), simd::mul(a[5], bc(b + 5))));
  return simd::add(e, o);
}
QVN_SIMD_INLINE v8 sum_of_rest(const v8 (&a)[6], const float* b) {
  const v8 p = simd::fma(a[1], bc(b + 1), simd::mul(a[4], bc(b + 4)));
  const v8 q = simd::fma(a[3], bc(b + 3), simd::mul(a[5], bc(b + 5)));
  const v8 r = simd::fma(a[0], bc(b), simd::mul(a[2], bc(b + 2)));
  return simd::add(simd::add(p, q), r);
}

template <bool Beta0>
QVN_SIMD_INLINE void finish(v8 s, v8 alpha, v8 beta, float* c) {
  const v8 r = Beta0 ? simd::mul(alpha, s)
                     : simd::fma(s, alpha, simd::mul(beta, simd::load_partial<v8>(c, 6)));
  simd::store_partial(c, r, 6);
}

template <bool Beta0>
void fixed6(const int64_t* n_, const float* alpha_, const float* a, const int64_t* lda_,
            const float* b, const int64_t* ldb_, const float* beta_, float* c,
            const int64_t* ldc_) {
  const int64_t n = *n_, lda = *lda_, ldb = *ldb_, ldc = *ldc_;
  const v8 alpha = simd::broadcast<v8>(*alpha_);
  const v8 beta = simd::broadcast<v8>(Beta0 ? 0.0f : *beta_);
  v8 cols[6];
  for (int q = 0; q < 6; ++q) cols[q] = simd::load_partial<v8>(a + q * lda, 6);
  const int64_t n4 = n - n % 4;
  int64_t j = 0;
  for (; j < n4; ++j) finish<Beta0>(sum_of_four(cols, b + j * ldb), alpha, beta, c + j * ldc);
  for (; j < n; ++j) finish<Beta0>(sum_of_rest(cols, b + j * ldb), alpha, beta, c + j * ldc);
  _mm256_zeroupper();
}

}  // namespace

void sgemm_fixed6_nn_avx2(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb, (void)m, (void)k;
  fixed6<false>(n, alpha, a, lda, b, ldb, beta, c, ldc);
}
void sgemm_fixed6_nn_beta0_avx2(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb, (void)m, (void)k;
  fixed6<true>(n, alpha, a, lda, b, ldb, beta, c, ldc);
}
QVN_TARGET_NS_END

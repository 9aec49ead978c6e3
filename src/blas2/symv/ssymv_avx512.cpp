// SSYMV of the avx512 target: the sixteen-lane kernels with the halving
// lane sum, 64-byte work buffers, and the four-column schemes from order 6000
// on, where a panel's eight accumulators would no longer pay for themselves.
#include "blas2/symv/ssymv_k16.h"

QVN_TARGET_NS_BEGIN

void ssymv_upper_beta0_avx512(int64_t, int64_t n, float alpha, const float* a, int64_t lda,
                              const float* x, float* y, int64_t) {
  k16::upper<k16::halving, true>(n, alpha, a, lda, x, y);
}
void ssymv_upper_avx512(int64_t, int64_t n, float alpha, const float* a, int64_t lda,
                        const float* x, float* y, int64_t) {
  k16::upper<k16::halving, false>(n, alpha, a, lda, x, y);
}
void ssymv_lower_avx512(int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                        const float* x, float* y) {
  k16::lower<k16::halving, false>(m, n, alpha, a, lda, x, y);
}
void ssymv_unbuffered_avx512(const char* uplo, int64_t, int64_t n, float alpha, const float* a,
                             int64_t lda, const float* x, int64_t incx, float beta, float* y,
                             int64_t incy) {
  k16::unbuffered<k16::halving, false>(uplo, n, alpha, a, lda, x, incx, beta, y, incy);
}

namespace {
struct members {
  using sum = k16::halving;
  static constexpr bool four_col = true;
  static constexpr int32_t align = 64;
  static constexpr auto upper0 = &ssymv_upper_beta0_avx512;
  static constexpr auto upper = &ssymv_upper_avx512;
  static constexpr auto lower = &ssymv_lower_avx512;
  static constexpr auto unbuffered = &ssymv_unbuffered_avx512;
};
}  // namespace

void ssymv_avx512(const char* uplo, const int64_t* n, const float* alpha, const float* a,
                  const int64_t* lda, const float* x, const int64_t* incx, const float* beta,
                  float* y, const int64_t* incy, int32_t) {
  k16::driver<members>(uplo, n, alpha, a, lda, x, incx, beta, y, incy);
}

QVN_TARGET_NS_END

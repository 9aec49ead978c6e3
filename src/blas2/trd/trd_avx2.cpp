// The tridiagonal-reduction kernels of the avx2 target.
#include "blas2/trd/trd_fourcol.h"

QVN_TARGET_NS_BEGIN

// With the mode off the update pairs columns and peels rows to a 16-byte
// boundary.
void ssyr2_trd_pairs_avx2(QVN_SSYR2_TRD_ARGS) {
  trd::ssyr2_pairs<simd::f32x8, simd::f32x8, true, trd::mv_unaligned, trd::mv_unaligned>(
      uplo, m, n, alpha, x, incx, y, incy, a, lda, uplo_len);
}

// With the mode off the product sweeps four columns per pass.
static void fourcol_avx2(bool up, int64_t n, int64_t k, float alpha, const float* a, int64_t lda,
                         const float* x, float* y) {
  trd::fourcol_body<trd::eight_fused, trd::mv_unaligned, trd::mv_unaligned>(up, n, k, alpha, a, lda,
                                                                            x, y);
}
void ssymv_trd_fourcol_avx2(QVN_SSYMV_TRD_ARGS) {
  (void)incx, (void)incy, (void)uplo_len;
  if (*n < 1 || *k < 1) return;
  trd::prescale(*n, *beta, y);
  fourcol_avx2(trd::upper_letter(uplo), *n, *k, *alpha, a, *lda, x, y);
}

QVN_TRD_MEMBERS_OF(avx2, eight_fused, f32x8, true, 2, fourcol_avx2, ssyr2_trd_pairs_avx2)

QVN_TARGET_NS_END

// The tridiagonal-reduction kernels of the mc target.
#include "blas2/trd/trd_fourcol.h"

QVN_TARGET_NS_BEGIN

// With the mode off the update pairs columns and peels rows to a 16-byte
// boundary.
void ssyr2_trd_pairs_mc(QVN_SSYR2_TRD_ARGS) {
  trd::ssyr2_pairs<simd::f32x4, simd::f32x4, false, trd::mv_aligned, trd::mv_unaligned>(
      uplo, m, n, alpha, x, incx, y, incy, a, lda, uplo_len);
}

// With the mode off the product sweeps four columns per pass.
static void fourcol_mc(bool up, int64_t n, int64_t k, float alpha, const float* a, int64_t lda,
                       const float* x, float* y) {
  trd::fourcol_body<trd::four_lane, trd::mv_aligned, trd::mv_unaligned>(up, n, k, alpha, a, lda, x,
                                                                        y);
}
void ssymv_trd_fourcol_mc(QVN_SSYMV_TRD_ARGS) {
  (void)incx, (void)incy, (void)uplo_len;
  if (*n < 1 || *k < 1) return;
  trd::prescale(*n, *beta, y);
  fourcol_mc(trd::upper_letter(uplo), *n, *k, *alpha, a, *lda, x, y);
}

QVN_TRD_MEMBERS_OF(mc, four_lane, f32x4, false, 2, fourcol_mc, ssyr2_trd_pairs_mc)

QVN_TARGET_NS_END

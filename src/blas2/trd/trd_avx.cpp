// The tridiagonal-reduction kernels of the avx target.
#include "blas2/trd/trd_kernels.h"

QVN_TARGET_NS_BEGIN

// With the mode off the update pairs columns and peels rows to a 16-byte
// boundary.
void ssyr2_trd_pairs_avx(QVN_SSYR2_TRD_ARGS) {
  trd::ssyr2_pairs<simd::f32x8, simd::f32x8, false, false>(uplo, m, n, alpha, x, incx, y, incy, a, lda,
                                                      uplo_len);
}

QVN_TRD_MEMBERS_OF(avx, eight_lane, f32x8, false, 2, ssyr2_trd_pairs_avx)

QVN_TARGET_NS_END

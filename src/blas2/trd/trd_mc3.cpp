// The tridiagonal-reduction kernels of the mc3 target.
#include "blas2/trd/trd_kernels.h"

QVN_TARGET_NS_BEGIN

// With the mode off the update pairs columns and peels rows to a 16-byte
// boundary.
void ssyr2_trd_pairs_mc3(QVN_SSYR2_TRD_ARGS) {
  trd::ssyr2_pairs<simd::f32x4, simd::f32x4, false, false>(uplo, m, n, alpha, x, incx, y, incy, a, lda,
                                                      uplo_len);
}

QVN_TRD_MEMBERS_OF(mc3, four_lane, f32x4, false, 2, ssyr2_trd_pairs_mc3)

QVN_TARGET_NS_END

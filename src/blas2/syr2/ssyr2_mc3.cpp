// SSYR2 of the mc3 target: nothing fused, strided columns in vector steps with
// x and y fetched element by element. With the reproducibility mode on, the
// call goes to the reproducible road, which differs only in A(n,n) of an
// odd-order lower triangle on unit strides (doubled-x product there,
// doubled-alpha product on the normal road).
#include "blas2/syr2/syr2_body.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

void ssyr2_cbwr_path_mc3(QVN_SSYR2_PARAMS) {
  syr2::run<syr2::unfused_road<simd::f32x4, syr2::dbl_x_prod, syr2::fetch_lanes>>(QVN_SSYR2_ARGS);
}

void ssyr2_mc3(QVN_SSYR2_PARAMS) {
  if (*n <= 0 || *alpha == 0.0f) return;
  if (cbwr_mode_get(1) != 1) return ssyr2_cbwr_path_mc3(uplo, n, alpha, x, incx, y, incy, a, lda, 1);
  syr2::run<syr2::unfused_road<simd::f32x4, syr2::dbl_alpha_prod, syr2::fetch_lanes>>(QVN_SSYR2_ARGS);
}

QVN_TARGET_NS_END

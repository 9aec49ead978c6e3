// SSYR2 of the def target: SSE2, nothing fused, strided columns row by row.
#include "blas2/syr2/syr2_body.h"

QVN_TARGET_NS_BEGIN

void ssyr2_def(QVN_SSYR2_PARAMS) {
  syr2::run<syr2::unfused_road<simd::f32x4, syr2::dbl_x_prod, syr2::fetch_none>>(QVN_SSYR2_ARGS);
}

QVN_TARGET_NS_END

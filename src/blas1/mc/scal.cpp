// Scale members of the mc target; dscal_mc also serves mc3 and avx.
#define QVN_L1_CSCAL_BODY cscal_kernel_mc
#include "blas1/kern/sse_scal.inc"

QVN_TARGET_NS_BEGIN

void cscal_mc(const int64_t* n, const float* alpha, float* x, const int64_t* incx) {
  cscal_kernel_mc(n, alpha, x, incx);
}

// alpha == 1 (an ordered comparison: a NaN alpha still multiplies) leaves x
// exactly as it was, signalling NaNs and denormals included.
void dscal_mc(const int64_t* n, const double* alpha, double* x, const int64_t* incx) {
  if (*n <= 0 || *alpha == 1.0) return;
  l1k::scal_member<simd::f64x2>(n, alpha, x, incx);
}

QVN_TARGET_NS_END

// Scale members of the def target (also the reproducible ones).
#include "blas1/kern/sse_scal.inc"

QVN_TARGET_NS_BEGIN

// Multiplies for every alpha, 1 included.
void dscal_def(const int64_t* n, const double* alpha, double* x, const int64_t* incx) {
  l1k::scal_member<simd::f64x2>(n, alpha, x, incx);
}

QVN_TARGET_NS_END

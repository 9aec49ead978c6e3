// Dot products of the mc3 target (sdot_mc3 also serves avx).
#include "blas1/kern/cdot.h"
#include "blas1/kern/reduce.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

float sdot_mc3(const int64_t* n, const float* x, const int64_t* incx, const float* y,
               const int64_t* incy) {
  using namespace l1k;
  const int64_t nn = *n;
  if (nn <= 0) return 0.0f;
  if (*incx == 1 && *incy == 1) return sweep4x4<64>(nn, dot_term<f32x4, false>{x, y});
  return dot_seq(nn, x, *incx, y, *incy);
}

void cdotc_mc3(float* r, const int64_t* n, const float* x, const int64_t* incx, const float* y,
               const int64_t* incy) {
  using namespace l1k;
  cdot_mc3<true>(r, n, x, incx, y, incy);
}
void cdotu_mc3(float* r, const int64_t* n, const float* x, const int64_t* incx, const float* y,
               const int64_t* incy) {
  using namespace l1k;
  cdot_mc3<false>(r, n, x, incx, y, incy);
}

QVN_TARGET_NS_END

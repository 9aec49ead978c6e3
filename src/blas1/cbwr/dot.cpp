// Reproducible dot products: no peel, so the result depends only on the
// count, the values and the increments, never on the addresses.
#include "blas1/kern/cdot.h"
#include "blas1/kern/reduce.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

float sdot_cbwr(const int64_t* n, const float* x, const int64_t* incx, const float* y,
                const int64_t* incy) {
  using namespace l1k;
  const int64_t nn = *n;
  if (nn <= 0) return 0.0f;
  if (!unit_pair(*incx, *incy)) return dot_seq(nn, x, *incx, y, *incy);
  return sweep32_sse<hs_halves>(nn, dot_term<f32x4, false>{x, y}, nullptr);
}

void cdotc_cbwr(float* r, const int64_t* n, const float* x, const int64_t* incx,
                const float* y, const int64_t* incy) {
  using namespace l1k;
  cdot_pq<true>(r, n, x, incx, y, incy, false);
}
void cdotu_cbwr(float* r, const int64_t* n, const float* x, const int64_t* incx,
                const float* y, const int64_t* incy) {
  using namespace l1k;
  cdot_pq<false>(r, n, x, incx, y, incy, false);
}

QVN_TARGET_NS_END

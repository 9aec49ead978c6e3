// Dot products of the def target. They peel elements to reach 16-byte
// boundaries, so a result depends on where the vectors lie.
#include "blas1/kern/cdot.h"
#include "blas1/kern/reduce.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

float sdot_def(const int64_t* n, const float* x, const int64_t* incx, const float* y,
               const int64_t* incy) {
  using namespace l1k;
  const int64_t nn = *n;
  if (nn <= 0) return 0.0f;
  if (!unit_pair(*incx, *incy)) return dot_seq(nn, x, *incx, y, *incy);
  const dot_term<f32x4, false> t{x, y};
  if (reinterpret_cast<uintptr_t>(x) % 16 == reinterpret_cast<uintptr_t>(y) % 16)
    return sweep32_sse<hs_halves>(nn, t, x);
  // Different offsets: singles until y lies on a boundary, one group of
  // four, then singles again, all in accumulator 0.
  f32x4 a = zero<f32x4>();
  int64_t i = 0;
  for (; i < nn && reinterpret_cast<uintptr_t>(y + i) % 16 != 0; ++i) a = t.lane0(a, i);
  if (nn - i >= 4) {
    a = t.acc(a, i);
    i += 4;
  }
  for (; i < nn; ++i) a = t.lane0(a, i);
  return hsum<hs_halves>(a);
}

void cdotc_def(float* r, const int64_t* n, const float* x, const int64_t* incx, const float* y,
               const int64_t* incy) {
  using namespace l1k;
  cdot_pq<true>(r, n, x, incx, y, incy, true);
}
void cdotu_def(float* r, const int64_t* n, const float* x, const int64_t* incx, const float* y,
               const int64_t* incy) {
  using namespace l1k;
  cdot_pq<false>(r, n, x, incx, y, incy, true);
}

QVN_TARGET_NS_END

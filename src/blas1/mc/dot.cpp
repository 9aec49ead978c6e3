// Dot products of the mc target.
#include "blas1/kern/cdot.h"
#include "blas1/kern/reduce.h"
#include "blas1/level1.h"

QVN_TARGET_NS_BEGIN

// Contiguous vectors on 4-byte boundaries: every product joins the lane of
// its index modulo 8, and the eight lanes are added in index order, so the
// result does not depend on the offsets of the vectors. Anything else: two
// running sums, even elements in the first, odd ones in the second.
float sdot_mc(const int64_t* n, const float* x, const int64_t* incx, const float* y,
              const int64_t* incy) {
  using namespace l1k;
  const int64_t nn = *n;
  if (nn <= 0) return 0.0f;
  const bool same = reinterpret_cast<uintptr_t>(x) % 16 == reinterpret_cast<uintptr_t>(y) % 16;
  const float* ref = same ? x : y;
  if (unit_pair(*incx, *incy) && reinterpret_cast<uintptr_t>(ref) % 4 == 0) {
    const dot_term<f32x4, false> t{x, y};
    f32x4 lo = zero<f32x4>(), hi = zero<f32x4>();
    int64_t i = 0;
    for (; i + 8 <= nn; i += 8) {
      lo = t.acc(lo, i);
      hi = t.acc(hi, i + 4);
    }
    if (nn - i >= 4) {
      lo = t.acc(lo, i);
      if (nn - i > 4) hi = t.part(hi, i + 4, nn - i - 4);
    } else if (i < nn) {
      lo = t.part(lo, i, nn - i);
    }
    float l[8];
    to_lanes(l, lo);
    to_lanes(l + 4, hi);
    return hs_seq::reduce<float, 8>(l);
  }
  walk wx = walk_of(nn, *incx), wy = walk_of(nn, *incy);
  float s[2] = {0.0f, 0.0f};
  for (int64_t i = 0; i < nn; ++i) s[i & 1] = s[i & 1] + ld(x + wx.next()) * ld(y + wy.next());
  return s[0] + s[1];
}

void cdotc_kernel_mc(float* r, const int64_t* n, const float* x, const int64_t* incx,
                     const float* y, const int64_t* incy) {
  using namespace l1k;
  cdot_ri<true>(r, n, x, incx, y, incy);
}
void cdotu_kernel_mc(float* r, const int64_t* n, const float* x, const int64_t* incx,
                     const float* y, const int64_t* incy) {
  using namespace l1k;
  cdot_ri<false>(r, n, x, incx, y, incy);
}
void cdotc_mc(float* r, const int64_t* n, const float* x, const int64_t* incx, const float* y,
              const int64_t* incy) {
  using namespace l1k;
  cdotc_kernel_mc(r, n, x, incx, y, incy);
}
void cdotu_mc(float* r, const int64_t* n, const float* x, const int64_t* incx, const float* y,
              const int64_t* incy) {
  using namespace l1k;
  cdotu_kernel_mc(r, n, x, incx, y, incy);
}

QVN_TARGET_NS_END

// The complex rotation of the def target (also the reproducible member):
// form U, pairs of elements in 128-bit registers once cy is 16-byte
// aligned.
#include "lapack/rotations/crot.h"
#include "lapack/rotations/crot_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_CROT_KERNEL(crot_def) {
  using namespace crot_k;
  using V = simd::f32x4;
  const int64_t n = *n_;
  if (n <= 0) return;
  const coef k{*c_, s_[0], s_[1]};
  if (*incx_ != 1 || *incy_ != 1) return walk(elem_u, k, n, x, *incx_, y, *incy_);
  if (n >= 2 && addr_mod(y, 8) == 0) {
    const int64_t peel = addr_mod(y, 16) == 0 ? 0 : 1;
    if (n >= peel + 2) {
      const vcoef<V> kv(k);
      int64_t i = 0;
      for (; i < peel; ++i) elem_u(k, x + 2 * i, y + 2 * i);
      const int64_t end = n - (n - peel) % 2;
      for (; i < end; i += 2) full<form::U>(kv, x, y, i);
      for (; i < n; ++i) elem_u(k, x + 2 * i, y + 2 * i);
      return;
    }
  }
  for (int64_t i = 0; i < n; ++i) elem_u(k, x + 2 * i, y + 2 * i);
}

QVN_TARGET_NS_END

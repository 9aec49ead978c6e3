// The complex rotation of the AVX-512 target: form B in full blocks of
// eight elements (one 512-bit register per array), masked passes for the
// head and the tail (see crot_kernel.h for their arithmetic), and form A
// element by element for other strides. From 116 elements on, a masked peel
// brings an 8-byte aligned cy to a 64-byte boundary first.
#include "lapack/rotations/crot.h"
#include "lapack/rotations/crot_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_CROT_KERNEL(crot_avx512) {
  using namespace crot_k;
  using V = simd::f32x16;
  const int64_t n = *n_;
  if (n <= 0) return;
  const coef k{*c_, s_[0], s_[1]};
  if (*incx_ != 1 || *incy_ != 1) return walk(elem_a, k, n, x, *incx_, y, *incy_);
  const vcoef<V> kv(k);
  int64_t i = 0;
  if (n >= 116) {
    const int64_t m64 = addr_mod(y, 64);
    int64_t peel = (m64 == 0 || addr_mod(y, 8) != 0) ? 0 : (64 - m64) / 8;
    if (peel > n) peel = n;
    if (peel > 0) {
      part<form::peel512>(kv, x, y, 0, peel);
      if (peel == n) return;
      i = peel;
    }
  }
  const int64_t end = n - (n - i) % 8;
  for (; i < end; i += 8) full<form::B>(kv, x, y, i);
  if (i < n) part<form::tail512>(kv, x, y, i, n - i);
}

QVN_TARGET_NS_END

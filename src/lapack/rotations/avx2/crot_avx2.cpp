// The complex rotation of the AVX2 target: form A on every element, blocks
// of eight elements (two 256-bit registers per array) once cy is 32-byte
// aligned, pairs otherwise.
#include "lapack/rotations/crot.h"
#include "lapack/rotations/crot_kernel.h"

QVN_TARGET_NS_BEGIN

QVN_CROT_KERNEL(crot_avx2) {
  using namespace crot_k;
  const int64_t n = *n_;
  if (n <= 0) return;
  const coef k{*c_, s_[0], s_[1]};
  if (*incx_ != 1 || *incy_ != 1) return walk(elem_a, k, n, x, *incx_, y, *incy_);
  const vcoef<simd::f32x4> k4(k);
  int64_t i = 0;
  if (n >= 8 && addr_mod(y, 8) == 0) {
    const int64_t m32 = addr_mod(y, 32);
    const int64_t peel = m32 == 0 ? 0 : (32 - m32) / 8;
    if (n >= peel + 8) {
      const vcoef<simd::f32x8> k8(k);
      for (; i < peel; ++i) elem_a(k, x + 2 * i, y + 2 * i);
      const int64_t end = n - (n - peel) % 8;
      for (; i < end; i += 8) {
        full<form::A>(k8, x, y, i);
        full<form::A>(k8, x, y, i + 4);
      }
    }
  }
  for (; i + 2 <= n; i += 2) full<form::A>(k4, x, y, i);
  if (i < n) elem_a(k, x + 2 * i, y + 2 * i);
}

QVN_TARGET_NS_END

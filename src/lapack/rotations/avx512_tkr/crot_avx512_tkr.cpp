// The complex rotation of the many-core target: form U, blocks of sixteen
// elements (two 512-bit registers per array), masked passes of up to eight
// elements elsewhere (c*y formed there as the complex product with (c, 0)).
// From 726 elements on, a masked peel brings an 8-byte aligned cy to a
// 64-byte boundary first; an unaligned cy then goes all through masked
// passes.
#include "lapack/rotations/crot.h"
#include "lapack/rotations/crot_kernel.h"

QVN_TARGET_NS_BEGIN

namespace {
void masked_run(const crot_k::vcoef<simd::f32x16>& kv, float* x, float* y, int64_t i, int64_t n) {
  for (; i < n; i += 8) crot_k::part<crot_k::form::masked_tkr>(kv, x, y, i, n - i < 8 ? n - i : 8);
}
}  // namespace

QVN_CROT_KERNEL(crot_avx512_tkr) {
  using namespace crot_k;
  using V = simd::f32x16;
  const int64_t n = *n_;
  if (n <= 0) return;
  const coef k{*c_, s_[0], s_[1]};
  if (*incx_ != 1 || *incy_ != 1) return walk(elem_u, k, n, x, *incx_, y, *incy_);
  const vcoef<V> kv(k);
  int64_t i = 0;
  if (n >= 726) {
    if (addr_mod(y, 8) != 0) return masked_run(kv, x, y, 0, n);
    const int64_t m64 = addr_mod(y, 64);
    int64_t peel = m64 == 0 ? 0 : (64 - m64) / 8;
    if (peel > n) peel = n;
    if (peel > 0) part<form::masked_tkr>(kv, x, y, 0, peel);
    i = peel;
  }
  const int64_t end = n - (n - i) % 16;
  for (; i < end; i += 16) {
    full<form::U>(kv, x, y, i);
    full<form::U>(kv, x, y, i + 8);
  }
  masked_run(kv, x, y, i, n);
}

QVN_TARGET_NS_END

// Unpacked STRSM and STRMM of the single-precision avx512 kernel set (the
// blocked drivers' fallback without work memory and the STRSM road of a
// subnormal diagonal), with the set's 16-lane inner products.
#include "blas3/framework/kset/dtrxm_nopack.h"
#include "blas3/s/sl3x_members.h"

QVN_TARGET_NS_BEGIN
namespace {
// t + sum (Sub: t - sum) of x(i)*y(i): two 16-lane sums P, Q from +0, each
// block of 32 terms sending its first 16 into P and the last 16 into Q by
// fused steps (Sub negates the products); P += Q lane by lane when a block
// ran; the rest into P, 16 terms at a time; P reduced by halving (l + l+8,
// l + l+4, l + l+2, l0 + l1); then + t.
struct dot16_halving {
  template <bool Sub, class F>
  static F run(F t, const F* x, const F* y, int64_t n) {
    F p[16] = {}, q[16] = {};
    int64_t i = 0;
    for (; i + 32 <= n; i += 32)
      for (int l = 0; l < 16; ++l) {
        p[l] = simd::sfma(Sub ? -x[i + l] : x[i + l], y[i + l], p[l]);
        q[l] = simd::sfma(Sub ? -x[i + 16 + l] : x[i + 16 + l], y[i + 16 + l], q[l]);
      }
    if (i > 0)
      for (int l = 0; l < 16; ++l) p[l] = p[l] + q[l];
    for (int l = 0; i < n; ++i, l = (l + 1) & 15) p[l] = simd::sfma(Sub ? -x[i] : x[i], y[i], p[l]);
    for (int w = 8; w >= 1; w /= 2)
      for (int l = 0; l < w; ++l) p[l] = p[l] + p[l + w];
    return p[0] + t;
  }
};
}  // namespace
QVN_TRXM_NOPACK_MEMBERS(strsm_nopack_avx512, strmm_nopack_avx512, simd::f32x16, dot16_halving)
QVN_TARGET_NS_END

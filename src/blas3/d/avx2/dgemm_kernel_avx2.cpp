// Packed DGEMM micro-kernels of the avx2 kernel set: 12 x 4 register block
// in 4-lane vectors (twelve sums, three A vectors, one broadcast: all sixteen
// registers), depth unrolled by four.
//
// Tiles that would leave the multiply-add unit waiting on one chain keep
// several partial sums over the unrolled steps: 4 in the 8 x 1 and 4 x 1
// tiles, 2 in the 4 x 4, 2 x 1, 1 x 4, 1 x 2 and 1 x 1 tiles, one chain in
// all others. Which tile an element falls into therefore decides its bits.
#include "blas3/d/kset/dgemm_ukr.h"
#include "blas3/d/kset/dl3_kset.h"

QVN_TARGET_NS_BEGIN
namespace {
struct ukr_avx2 {
  using V = simd::f64x4;
  static constexpr int mr = 12, nr = 4, unroll = 4;
  static constexpr int pf_a = 704, pf_b = 640;
  static constexpr int sums(int h, int w) {
    if ((h == 8 || h == 4) && w == 1) return 4;
    if ((h == 4 && w == 4) || (h == 2 && w == 1) || h == 1) return 2;
    return 1;
  }
};
}  // namespace

QVN_DGEMM_UKR_MEMBERS(dgemm_kernel_avx2, dgemm_kernel_beta0_avx2, ukr_avx2)
QVN_TARGET_NS_END

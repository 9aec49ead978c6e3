// Packed DGEMM micro-kernels of the avx512 kernel set: 24 x 8 register block
// in 8-lane vectors (24 sums, A vectors and broadcasts in the other eight of
// the 32 registers), depth unrolled by four. Every element is one chain of
// fused multiply-adds in depth order, whatever tile it falls into.
#include "blas3/d/kset/dgemm_ukr.h"
#include "blas3/d/kset/dl3_kset.h"

QVN_TARGET_NS_BEGIN
namespace {
struct ukr_avx512 {
  using V = simd::f64x8;
  static constexpr int mr = 24, nr = 8, unroll = 4;
  static constexpr int pf_a = 128, pf_b = 512;
  static constexpr int sums(int, int) { return 1; }
};
}  // namespace

QVN_DGEMM_UKR_MEMBERS(dgemm_kernel_avx512, dgemm_kernel_beta0_avx512, ukr_avx512)
QVN_TARGET_NS_END

// Packed DGEMM micro-kernels of the avx2 kernel set: 12 x 4 register block
// in 4-lane vectors (twelve sums, three A vectors, one broadcast: all sixteen
// registers), depth unrolled by four.
//
// Tiles that would leave the multiply-add unit waiting on one chain keep
// several partial sums over the unrolled steps: 4 in the 8 x 1 and 4 x 1
// tiles, 2 in the 4 x 4, 2 x 1, 1 x 4, 1 x 2 and 1 x 1 tiles, one chain in
// all others. Which tile an element falls into therefore decides its bits.
#include "blas3/d/avx2/dl3_ks_policy_avx2.h"
#include "blas3/framework/kset/dgemm_ukr.h"
#include "blas3/framework/kset/dl3_kset.h"

QVN_TARGET_NS_BEGIN
QVN_DGEMM_UKR_MEMBERS(dgemm_kernel_avx2, dgemm_kernel_beta0_avx2, ukr_avx2)
QVN_TARGET_NS_END

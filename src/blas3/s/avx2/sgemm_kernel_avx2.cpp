// Packed SGEMM micro-kernels of the single-precision avx2 kernel set: 24 x 4
// register block in 8-lane vectors, depth unrolled by four.
//
// The 8-, 4- and 2-row tiles of 4 or 1 columns and the 1 x 1 tile keep two
// partial sums (even and odd steps of the unrolled loop), every other tile
// one chain: which tile an element falls into decides its bits.
#include "blas3/framework/kset/dgemm_ukr.h"
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/s/avx2/sl3_ks_policy_avx2.h"

QVN_TARGET_NS_BEGIN
QVN_GEMM_UKR_MEMBERS(sgemm_kernel_avx2, sgemm_kernel_beta0_avx2, sukr_avx2)
QVN_TARGET_NS_END

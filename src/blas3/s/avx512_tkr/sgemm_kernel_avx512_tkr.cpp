// Packed SGEMM micro-kernels of the avx512_tkr second kernel set (plain
// packed B): 16 x 28 register block, every element one chain of fused
// multiply-adds in depth order. Rows below a whole sliver (8, 4, 2, 1) are
// read and written as exactly that many values.
#include "blas3/framework/kset/dgemm_ukr.h"
#include "blas3/s/avx512_tkr/sl3_ks_policy_avx512_tkr.h"
#include "blas3/s/avx512_tkr/sl3_members_avx512_tkr.h"

QVN_TARGET_NS_BEGIN
QVN_GEMM_UKR_MEMBERS(sgemm_kernel_avx512_tkr, sgemm_kernel_beta0_avx512_tkr, sukr_avx512_tkr)
QVN_TARGET_NS_END

// Packed SGEMM micro-kernels of the avx512 kernel set: 48 x 8 register block,
// then row slivers of 32, 16, 8, 4, 2, 1 and column slivers of 4, 2, 1; every
// element one chain of fused multiply-adds in depth order.
#include "blas3/framework/kset/dgemm_ukr.h"
#include "blas3/s/avx512/sl3_ks_policy_avx512.h"
#include "blas3/s/sl3x_members.h"

QVN_TARGET_NS_BEGIN
QVN_GEMM_UKR_MEMBERS(sgemm_kernel_avx512, sgemm_kernel_beta0_avx512, sukr_avx512)
QVN_TARGET_NS_END

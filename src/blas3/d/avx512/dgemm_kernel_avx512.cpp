// Packed DGEMM micro-kernels of the avx512 kernel set: 24 x 8 register block
// in 8-lane vectors (24 sums, A vectors and broadcasts in the other eight of
// the 32 registers), depth unrolled by four. Every element is one chain of
// fused multiply-adds in depth order, whatever tile it falls into.
#include "blas3/d/avx512/dl3_ks_policy_avx512.h"
#include "blas3/framework/kset/dgemm_ukr.h"
#include "blas3/framework/kset/dl3_kset.h"

QVN_TARGET_NS_BEGIN
QVN_DGEMM_UKR_MEMBERS(dgemm_kernel_avx512, dgemm_kernel_beta0_avx512, ukr_avx512)
QVN_TARGET_NS_END

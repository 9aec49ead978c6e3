// Packed DGEMM micro-kernels of the many-core kernel set: 8 x 28 register
// block, one 8-lane vector of A per step against 28 B values broadcast from
// memory into 28 sums, depth unrolled by eight. Every element is one chain of
// fused multiply-adds in depth order, whatever tile it falls into.
//
// Rows below a whole sliver (4, 2, 1) are read as exactly that many values:
// no full-width load runs into the following steps or past the panel.
#include "blas3/d/avx512_tkr/dl3_ks_policy_avx512_tkr.h"
#include "blas3/framework/kset/dgemm_ukr.h"
#include "blas3/framework/kset/dl3_kset.h"

QVN_TARGET_NS_BEGIN
QVN_DGEMM_UKR_MEMBERS(dgemm_kernel_avx512_tkr, dgemm_kernel_beta0_avx512_tkr, ukr_avx512_tkr)
QVN_TARGET_NS_END

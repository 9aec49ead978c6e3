// The mc3 target's double-complex kernel-object pieces that the tests reach
// directly: the row's slot routines, the inner kernel, the blocked driver
// and the small-K kernel table.
#pragma once

#include <atomic>
#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/kobj_variant_road.h"
#include "blas3/z/zgemm.h"

namespace qvn {
namespace mc3 {

void zl3_kobj_init_mc3(l3_kobj<double>* obj);
void zl3_ko_blocking_mc3(const int64_t* m, const int64_t* n, const int64_t* k, l3_kobj<double>* obj);
int32_t zl3_ko_block_clip_mc3(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                              const int64_t* k, l3_kobj<double>* obj);
int32_t zl3_ko_work_alloc_mc3(int32_t request, void** buffer, l3_kobj<double>* obj);
void zl3_ko_pack_a_n_mc3(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_a_t_mc3(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_a_c_mc3(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_b_n_mc3(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_b_t_mc3(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_b_c_mc3(QVN_L3_PACK_PARAMS(double));
// The kernel slot: every row to the inner kernel, which adds the product.
void zl3_ko_kernel_mc3(QVN_GEMM_PARAMS(double), double* extra, int32_t mode);
void zgemm_kernel_mc3(QVN_GEMM_PARAMS(double), double* extra);

int32_t zgemm_blocked_mc3(QVN_GEMM_BLOCKED_PARAMS(double));

// The small-K kernels of K = 1 .. 10 (index K - 1), installed by their own
// module; an empty slot leaves the call to the variant's other roads.
extern std::atomic<gemm_sig<double>*> zgemm_small_k_mc3[10];

}  // namespace mc3
}  // namespace qvn

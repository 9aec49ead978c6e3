// The mc target's double-complex kernel-object pieces that the tests reach
// directly: the two rows' slot routines, the inner kernels, the blocked
// driver and the small-K kernel table.
#pragma once

#include <atomic>
#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/kobj_variant_road.h"
#include "blas3/z/zgemm.h"

namespace qvn {
namespace mc {

// Row 1 when cpu_sse41_path_allowed() answers non-zero, else row 0.
void zl3_kobj_init_mc(l3_kobj<double>* obj);
// The fill of one row by its index, for the tests of both rows.
void zl3_kobj_fill_row_mc(l3_kobj<double>* obj, int32_t row);
void zl3_ko_blocking_mc(const int64_t* m, const int64_t* n, const int64_t* k, l3_kobj<double>* obj);
void zl3_ko_blocking_alt_mc(const int64_t* m, const int64_t* n, const int64_t* k, l3_kobj<double>* obj);
int32_t zl3_ko_block_clip_mc(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                             const int64_t* k, l3_kobj<double>* obj);
int32_t zl3_ko_work_alloc_mc(int32_t request, void** buffer, l3_kobj<double>* obj);
void zl3_ko_pack_a_n_mc(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_a_t_mc(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_a_c_mc(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_b_n_mc(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_b_t_mc(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_b_c_mc(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_a_n_alt_mc(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_a_t_alt_mc(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_a_c_alt_mc(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_b_n_alt_mc(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_b_t_alt_mc(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_b_c_alt_mc(QVN_L3_PACK_PARAMS(double));
void zl3_ko_kernel_mc(QVN_GEMM_PARAMS(double), double* extra, int32_t mode);
void zl3_ko_kernel_alt_mc(QVN_GEMM_PARAMS(double), double* extra, int32_t mode);

int32_t zgemm_blocked_mc(QVN_GEMM_BLOCKED_PARAMS(double));

// The small-K kernels of K = 1 .. 10 (index K - 1), installed by their own
// module; an empty slot leaves the call to the variant's other roads.
extern std::atomic<gemm_sig<double>*> zgemm_small_k_mc[10];

}  // namespace mc
}  // namespace qvn

// The avx target's double-complex kernel-object pieces that the tests reach
// directly: the row's slot routines, the inner kernels, the blocked driver
// and the small-K kernel table.
#pragma once

#include <atomic>
#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/kobj_variant_road.h"
#include "blas3/z/zgemm.h"

// The inner kernels: the fourteen kernel-slot arguments (the last one the
// extra area for the pair kernels, the mode for the tail).
#define QVN_ZKO_KERNEL_PARAMS                                                                     \
  const char *transa, const char *transb, const int64_t *m, const int64_t *n, const int64_t *k,  \
      const double *alpha, const double *pa, const int64_t *a_ld, const double *pb,              \
      const int64_t *b_ld, const double *beta, double *c, const int64_t *ldc

namespace qvn {
namespace avx {

void zl3_kobj_init_avx(l3_kobj<double>* obj);
void zl3_ko_blocking_avx(const int64_t* m, const int64_t* n, const int64_t* k, l3_kobj<double>* obj);
int32_t zl3_ko_block_clip_avx(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                              const int64_t* k, l3_kobj<double>* obj);
int32_t zl3_ko_work_alloc_avx(int32_t request, void** buffer, l3_kobj<double>* obj);
void zl3_ko_pack_a_n_avx(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_a_t_avx(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_a_c_avx(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_b_n_avx(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_b_t_avx(QVN_L3_PACK_PARAMS(double));
void zl3_ko_pack_b_c_avx(QVN_L3_PACK_PARAMS(double));
void zl3_ko_kernel_avx(QVN_GEMM_PARAMS(double), double* extra, int32_t mode);

void zgemm_kernel_avx(QVN_ZKO_KERNEL_PARAMS, double* extra);
void zgemm_kernel_beta0_avx(QVN_ZKO_KERNEL_PARAMS, double* extra);
void zgemm_kernel_tail_avx(QVN_ZKO_KERNEL_PARAMS, int32_t mode);

int32_t zgemm_blocked_avx(QVN_GEMM_BLOCKED_PARAMS(double));

// The small-K kernels of K = 1 .. 10 (index K - 1). They belong to their own
// module; a slot stays empty until its kernel is installed, and the variant
// then takes its other roads, which compute the same product.
extern std::atomic<gemm_sig<double>*> zgemm_small_k_avx[10];

}  // namespace avx
}  // namespace qvn

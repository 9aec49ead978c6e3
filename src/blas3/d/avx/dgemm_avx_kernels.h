// The avx target's double-precision GEMM kernels and kernel-object methods.
//
// Declarations only: the definitions live in the files of this folder,
// compiled with AVX and without FMA. The names are in qvn::avx, the
// namespace those files define them in.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "blas3/d/dgemm.h"

namespace qvn {

// Inner kernels over a packed A block and a packed B panel: (m, n, k, alpha
// (not read: alpha lives in packed A), packed A, packed B, C, ldc by value).
using dgemm_inner_sig = void(const int64_t* m, const int64_t* n, const int64_t* k,
                             const double* alpha, const double* a, const double* b, double* c,
                             int64_t ldc);

namespace avx {

// C := C + A*B (k below 64 and from 64 on: the same arithmetic, different
// prefetching of C), and C := A*B without reading C.
dgemm_inner_sig dgemm_kernel_avx;
dgemm_inner_sig dgemm_kernel_beta0_avx;
dgemm_inner_sig dgemm_kernel_k64_avx;
dgemm_inner_sig dgemm_kernel_k64_beta0_avx;

// Kernel-object methods (the slots of the avx row).
void dl3_ko_blocking_avx(const int64_t* m, const int64_t* n, const int64_t* k,
                         l3_kobj<double>* obj);
int32_t dl3_ko_block_clip_avx(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                              const int64_t* k, l3_kobj<double>* obj);
int32_t dl3_ko_work_alloc_avx(int32_t request, void** buffer, l3_kobj<double>* obj);
l3_pack_sig<double> dl3_ko_pack_a_n_avx, dl3_ko_pack_a_t_avx, dl3_ko_pack_b_n_avx,
    dl3_ko_pack_b_t_avx;
void dl3_ko_kernel_avx(QVN_GEMM_PARAMS(double), double* work, int32_t mode);
int32_t dl3_ko_pack_a_mixed_avx(int32_t op, const char* letter, ...);
int32_t dl3_ko_pack_b_mixed_avx(int32_t op, const char* letter, ...);

// The row and the table of row indexes the fill takes it by.
extern const l3_kobj_row<double> dl3_kobj_rows_avx[1];
extern const int32_t dl3_kobj_row_index_avx[1];

}  // namespace avx
}  // namespace qvn

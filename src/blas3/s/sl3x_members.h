// The single-precision members of the wide level-3 framework (avx2, avx512,
// avx512_tkr) that other modules and the tests call: the SGEMM variants,
// their roads' kernels (unpacked, skinny), the parameter-record
// initialisers, blocking callbacks, kernel-set set-ups and the kernel
// set's own members, and the single-precision types they share. The avx512
// block is below; avx2 and avx512_tkr keep theirs in their target's folder
// (sl3_avx2.h, sl3_members_avx512_tkr.h), on top of this header.
#pragma once

#include <cstdint>

#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/kset/dl3_kset.h"
#include "blas3/framework/l3_kernel_set.h"
#include "blas3/framework/level3.h"
#include "blas3/s/strxm.h"

namespace qvn {

using sl3_problem = l3_problem<s_elem>;
using sl3_kernel_set = l3_kernel_set<s_elem>;

// The skinny kernels' list: (m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
// the TN kernels read n as the group width (2 or 3).
using sgemm_skinny_sig = void(const int64_t* m, const int64_t* n, const int64_t* k,
                              const float* alpha, const float* a, const int64_t* lda,
                              const float* b, const int64_t* ldb, const float* beta, float* c,
                              const int64_t* ldc);

// The in-register small STRMM of a kernel set: (side, uplo, transa, diag,
// m, n, alpha by address, lda by value, A, ldb by value, B).
using strmm_small_sig = void(const char* side, const char* uplo, const char* transa,
                             const char* diag, const int64_t* m, const int64_t* n,
                             const float* alpha, int64_t lda, const float* a, int64_t ldb,
                             float* b);

namespace avx512 {
gemm_sig<float> sgemm_avx512;
gemm_sig<float> sgemm_nopack_avx512;
// The road of an SGEMM call with m, n >= 1 (the list of dgemm_road_fn; the
// control-register value is not read).
dgemm_road sgemm_road_avx512(const char*, const char*, int64_t, int64_t, int64_t, double, double,
                             uint32_t);
void sl3_params_init_avx512(l3_params* p);
int32_t sl3_blocking_avx512(l3_params* p, const l3_matrix* a, const l3_matrix* b,
                            const l3_matrix* c);
void sl3_setup_avx512(const sl3_problem* p, const l3_matrix* a, const l3_matrix* b,
                      const l3_matrix* c, const l3_params* tmpl, sl3_kernel_set* set);
l3_kernel_sigs<float>::pack sl3_pack_a_n_avx512, sl3_pack_a_t_avx512, sl3_pack_b_n_avx512,
    sl3_pack_b_t_avx512;
l3_scale_sig<float> sl3_scale_avx512;
gemm_ukr_sig<float> sgemm_kernel_avx512, sgemm_kernel_beta0_avx512;
sgemm_skinny_sig sgemm_skinny_tn_avx512;
sgemm_skinny_sig sgemm_skinny_tn_kernel_avx512;
sgemm_skinny_sig sgemm_skinny_tn_kernel_beta0_avx512;
// The STRSM and STRMM kernel set's members (the variants are in
// blas3/s/strxm.h).
trsm_ukr_sig<float> strsm_kernel_left_upper_avx512, strsm_kernel_left_lower_avx512,
    strsm_kernel_right_upper_avx512, strsm_kernel_right_lower_avx512;
trmm_ukr_sig<float> strmm_kernel_left_upper_avx512, strmm_kernel_left_lower_avx512,
    strmm_kernel_right_upper_avx512, strmm_kernel_right_lower_avx512;
trxm_nopack_sig<float> strsm_nopack_avx512, strmm_nopack_avx512;
syrk_diag_sig<float> ssyrk_diag_upper_avx512, ssyrk_diag_upper_beta0_avx512,
    ssyrk_diag_lower_avx512, ssyrk_diag_lower_beta0_avx512;
}  // namespace avx512

}  // namespace qvn

// The single-precision level-3 members of the avx2 target that its set-up,
// its variants, other modules and the tests call (baseline-visible
// declarations; the definitions are compiled for the avx2 target).
#pragma once

#include <cstdint>

#include "blas3/s/sl3x_members.h"

namespace qvn {

// The road of an SGEMM call with m, n >= 1 on the avx2 target (the mxcsr
// argument is not read).
dgemm_road sgemm_road_avx2(const char* transa, const char* transb, int64_t m, int64_t n,
                           int64_t k, double alpha, double beta, uint32_t mxcsr);

namespace avx2 {
gemm_sig<float> sgemm_avx2;         // the variant: road choice and records
gemm_sig<float> sgemm_nopack_avx2;  // the unpacked road (and the direct stand-ins)
// The fixed kernels of NN products with m = k = 6 (any n): C := alpha*A*B +
// beta*C, the beta0 form never reads C.
gemm_sig<float> sgemm_fixed6_nn_avx2, sgemm_fixed6_nn_beta0_avx2;

void sl3_params_init_avx2(l3_params* p);
int32_t sl3_blocking_avx2(l3_params* p, const l3_matrix* a, const l3_matrix* b,
                          const l3_matrix* c);
void sl3_setup_avx2(const sl3_problem* p, const l3_matrix* a, const l3_matrix* b,
                    const l3_matrix* c, const l3_params* tmpl, sl3_kernel_set* set);

// Packed kernels (framework/kset/dl3_kset.h gives the signatures): 24 x 4
// register block; A slivers 24, 16, 8, 4, 2, 1 rows, B slivers 4, 2, 1
// columns.
gemm_ukr_sig<float> sgemm_kernel_avx2, sgemm_kernel_beta0_avx2;
l3_scale_sig<float> sl3_scale_avx2;
l3_kernel_sigs<float>::pack sl3_pack_a_n_avx2, sl3_pack_a_t_avx2, sl3_pack_b_n_avx2,
    sl3_pack_b_t_avx2;

// STRMM: the variant (the dispatcher's fifteen-argument form), the packed
// triangular kernels, the unpacked STRSM and STRMM (the blocked drivers'
// road without work memory) and the small STRMM of orders up to 10.
void strmm_avx2(const char* side, const char* uplo, const char* transa, const char* diag,
                const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                const int64_t* lda, float* b, const int64_t* ldb, int32_t, int32_t, int32_t,
                int32_t);
trmm_ukr_sig<float> strmm_kernel_left_upper_avx2, strmm_kernel_left_lower_avx2,
    strmm_kernel_right_upper_avx2, strmm_kernel_right_lower_avx2;
trxm_nopack_sig<float> strsm_nopack_avx2, strmm_nopack_avx2;
// Diagonal blocks of the SYRK-type operations (adding and storing forms).
syrk_diag_sig<float> ssyrk_diag_upper_avx2, ssyrk_diag_upper_beta0_avx2, ssyrk_diag_lower_avx2,
    ssyrk_diag_lower_beta0_avx2;
trsm_ukr_sig<float> strsm_kernel_left_upper_avx2, strsm_kernel_left_lower_avx2,
    strsm_kernel_right_upper_avx2, strsm_kernel_right_lower_avx2;
strmm_small_sig strmm_small_avx2;
}  // namespace avx2

}  // namespace qvn

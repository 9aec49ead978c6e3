// The single-precision members of the avx512_tkr level-3 kernel sets that
// the set-up, the SGEMM variant and the tests call. The packed panels are
// those of framework/kset/dl3_kset.h with a 16 x 28 register block (row
// slivers 16, 8, 4, 2, 1; column slivers 28, 16, 8, 4, 2, 1); the second
// kernel set's packed B groups the depth in fours (sl3_pack_b_*_4fmaps).
#pragma once

#include <cstdint>

#include "blas3/s/sl3x_members.h"

namespace qvn {

namespace avx512_tkr {
gemm_sig<float> sgemm_avx512_tkr;
strxm_sig strsm_avx512_tkr, strmm_avx512_tkr;
trmm_ukr_sig<float> strmm_kernel_left_upper_avx512_tkr, strmm_kernel_left_lower_avx512_tkr,
    strmm_kernel_right_upper_avx512_tkr, strmm_kernel_right_lower_avx512_tkr;
trsm_ukr_sig<float> strsm_kernel_left_upper_avx512_tkr, strsm_kernel_left_lower_avx512_tkr,
    strsm_kernel_right_upper_avx512_tkr, strsm_kernel_right_lower_avx512_tkr;
trxm_nopack_sig<float> strsm_nopack_avx512_tkr, strmm_nopack_avx512_tkr;
gemm_sig<float> sgemm_nopack_avx512_tkr;
dgemm_road sgemm_road_avx512_tkr(const char*, const char*, int64_t, int64_t, int64_t, double,
                                 double, uint32_t);
// Skinny TN road (n = 2..7): column groups of two or three, 16-lane sums.
sgemm_skinny_sig sgemm_skinny_tn_avx512_tkr;
sgemm_skinny_sig sgemm_skinny_tn_kernel_avx512_tkr;        // n is the group width w
sgemm_skinny_sig sgemm_skinny_tn_kernel_beta0_avx512_tkr;

void sl3_params_init_avx512_tkr(l3_params* p);
int32_t sl3_blocking_avx512_tkr(l3_params* p, const l3_matrix* a, const l3_matrix* b,
                                const l3_matrix* c);
void sl3_setup_avx512_tkr(const sl3_problem* p, const l3_matrix* a, const l3_matrix* b,
                          const l3_matrix* c, const l3_params* tmpl, sl3_kernel_set* set);

l3_scale_sig<float> sl3_scale_avx512_tkr;
l3_kernel_sigs<float>::pack sl3_pack_a_n_avx512_tkr, sl3_pack_a_t_avx512_tkr;
// Kernel set 2: one row of w values per depth step in a column sliver.
l3_pack_b_sig<float> sl3_pack_b_n_avx512_tkr, sl3_pack_b_t_avx512_tkr;
gemm_ukr_sig<float> sgemm_kernel_avx512_tkr, sgemm_kernel_beta0_avx512_tkr;
// Kernel set 1: the depth of a column sliver in groups of four (then a pair,
// then a single); a group holds each column's values side by side.
l3_pack_b_sig<float> sl3_pack_b_n_4fmaps_avx512_tkr, sl3_pack_b_t_4fmaps_avx512_tkr;
gemm_ukr_sig<float> sgemm_kernel_4fmaps_avx512_tkr, sgemm_kernel_beta0_4fmaps_avx512_tkr;
}  // namespace avx512_tkr

}  // namespace qvn

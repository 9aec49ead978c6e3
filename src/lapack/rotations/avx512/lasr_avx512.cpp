// Left-side rotation-sequence kernels of the avx512 target: every group of
// four columns in scalar fused multiply-add code; 512-bit masked gathers and
// scatters serve only the single-precision tails.
#include "lapack/rotations/lasr_kernel.h"

QVN_TARGET_NS_BEGIN
using simd::f32x16;
using simd::f64x2;

// Double V: pattern C, the tail pair in two lanes. T: pattern C. B: pattern S.
QVN_LASR_MEMBER(
    d, double, vf, avx512,
    plan<double, piv_v, dir_f, no_vec, 0, tail_vpair_single, f64x2, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(
    d, double, vb, avx512,
    plan<double, piv_v, dir_b, no_vec, 0, tail_vpair_single, f64x2, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(
    d, double, tf, avx512,
    plan<double, piv_t, dir_f, no_vec, 0, tail_pair_single, no_vec, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(
    d, double, tb, avx512,
    plan<double, piv_t, dir_b, no_vec, 0, tail_pair_single, no_vec, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(
    d, double, bf, avx512,
    plan<double, piv_b, dir_f, no_vec, 0, tail_pair_single, no_vec, pat_s, pat_s, pat_s>)
QVN_LASR_MEMBER(
    d, double, bb, avx512,
    plan<double, piv_b, dir_b, no_vec, 0, tail_pair_single, no_vec, pat_s, pat_s, pat_s>)

// Single: V takes its whole tail in one masked unit (pattern C) after
// pattern-S groups; T (pattern C) and B (pattern S) a scalar pair, then the
// last odd column as a one-lane masked unit in pattern C.
QVN_LASR_MEMBER(s, float, vf, avx512,
                plan<float, piv_v, dir_f, no_vec, 0, tail_masked_all, f32x16, pat_c, pat_s, pat_s>)
QVN_LASR_MEMBER(s, float, vb, avx512,
                plan<float, piv_v, dir_b, no_vec, 0, tail_masked_all, f32x16, pat_c, pat_s, pat_s>)
QVN_LASR_MEMBER(
    s, float, tf, avx512,
    plan<float, piv_t, dir_f, no_vec, 0, tail_pair_msingle, f32x16, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(
    s, float, tb, avx512,
    plan<float, piv_t, dir_b, no_vec, 0, tail_pair_msingle, f32x16, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(
    s, float, bf, avx512,
    plan<float, piv_b, dir_f, no_vec, 0, tail_pair_msingle, f32x16, pat_c, pat_s, pat_s>)
QVN_LASR_MEMBER(
    s, float, bb, avx512,
    plan<float, piv_b, dir_b, no_vec, 0, tail_pair_msingle, f32x16, pat_c, pat_s, pat_s>)

QVN_TARGET_NS_END

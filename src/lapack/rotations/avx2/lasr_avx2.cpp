// Left-side rotation-sequence kernels of the avx2 target: fused multiply-add,
// passes of two groups in 128-bit vectors (double) or eight groups in 256-bit
// vectors (single). Every pass fuses both cosine products (pattern C); the
// scalar units use the pattern of their case.
#include "lapack/rotations/lasr_kernel.h"

QVN_TARGET_NS_BEGIN
using simd::f32x8;
using simd::f64x2;

// Double V and T: pattern C throughout, V's tail pair in two lanes. B: the
// scalar groups, pair and column fuse the sine product of x' (pattern S).
QVN_LASR_MEMBER(d, double, vf, avx2,
                plan<double, piv_v, dir_f, f64x2, 0, tail_vpair_single, f64x2, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(d, double, vb, avx2,
                plan<double, piv_v, dir_b, f64x2, 0, tail_vpair_single, f64x2, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(d, double, tf, avx2,
                plan<double, piv_t, dir_f, f64x2, 0, tail_pair_single, no_vec, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(d, double, tb, avx2,
                plan<double, piv_t, dir_b, f64x2, 0, tail_pair_single, no_vec, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(d, double, bf, avx2,
                plan<double, piv_b, dir_f, f64x2, 0, tail_pair_single, no_vec, pat_c, pat_s, pat_s>)
QVN_LASR_MEMBER(d, double, bb, avx2,
                plan<double, piv_b, dir_b, f64x2, 0, tail_pair_single, no_vec, pat_c, pat_s, pat_s>)

// Single: scalar units in pattern D (V forward), S (V backward, B) or C (T).
QVN_LASR_MEMBER(s, float, vf, avx2,
                plan<float, piv_v, dir_f, f32x8, 0, tail_singles, no_vec, pat_c, pat_d, pat_d>)
QVN_LASR_MEMBER(s, float, vb, avx2,
                plan<float, piv_v, dir_b, f32x8, 0, tail_singles, no_vec, pat_c, pat_s, pat_s>)
QVN_LASR_MEMBER(s, float, tf, avx2,
                plan<float, piv_t, dir_f, f32x8, 0, tail_pair_single, no_vec, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(s, float, tb, avx2,
                plan<float, piv_t, dir_b, f32x8, 0, tail_pair_single, no_vec, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(s, float, bf, avx2,
                plan<float, piv_b, dir_f, f32x8, 0, tail_pair_single, no_vec, pat_c, pat_s, pat_s>)
QVN_LASR_MEMBER(s, float, bb, avx2,
                plan<float, piv_b, dir_b, f32x8, 0, tail_pair_single, no_vec, pat_c, pat_s, pat_s>)

QVN_TARGET_NS_END

// Left-side rotation-sequence kernels of the many-core avx512_tkr target:
// passes of 8 (double) or 16 (single) groups whose lanes are filled by masked
// gathers and emptied by masked scatters, a masked pass for 5 to 7 (double)
// or 8 to 15 (single) leftover groups, fewer in scalar code. Every pass fuses
// both cosine products (pattern C); scalar groups and pairs of pivot B (and
// single V) fuse the sine product of x' (pattern S).
#include "lapack/rotations/lasr_kernel.h"

QVN_TARGET_NS_BEGIN
using simd::f32x16;
using simd::f64x8;

// Double V: the tail columns as the lanes of one masked pass. T and B: a
// scalar pair, then the last odd column as a one-lane masked pass.
QVN_LASR_MEMBER(d, double, vf, avx512_tkr,
                plan<double, piv_v, dir_f, f64x8, 5, tail_masked_all, f64x8, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(d, double, vb, avx512_tkr,
                plan<double, piv_v, dir_b, f64x8, 5, tail_masked_all, f64x8, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(d, double, tf, avx512_tkr,
                plan<double, piv_t, dir_f, f64x8, 5, tail_pair_msingle, f64x8, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(d, double, tb, avx512_tkr,
                plan<double, piv_t, dir_b, f64x8, 5, tail_pair_msingle, f64x8, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(d, double, bf, avx512_tkr,
                plan<double, piv_b, dir_f, f64x8, 5, tail_pair_msingle, f64x8, pat_c, pat_s, pat_s>)
QVN_LASR_MEMBER(d, double, bb, avx512_tkr,
                plan<double, piv_b, dir_b, f64x8, 5, tail_pair_msingle, f64x8, pat_c, pat_s, pat_s>)

// Single V: the tail columns as the lanes of one masked pass. T and B: the
// pair as a one-lane pass of two sub-columns, then the last odd column.
QVN_LASR_MEMBER(s, float, vf, avx512_tkr,
                plan<float, piv_v, dir_f, f32x16, 8, tail_masked_all, f32x16, pat_c, pat_s, pat_s>)
QVN_LASR_MEMBER(s, float, vb, avx512_tkr,
                plan<float, piv_v, dir_b, f32x16, 8, tail_masked_all, f32x16, pat_c, pat_s, pat_s>)
QVN_LASR_MEMBER(
    s, float, tf, avx512_tkr,
    plan<float, piv_t, dir_f, f32x16, 8, tail_mpair_msingle, f32x16, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(
    s, float, tb, avx512_tkr,
    plan<float, piv_t, dir_b, f32x16, 8, tail_mpair_msingle, f32x16, pat_c, pat_c, pat_c>)
QVN_LASR_MEMBER(
    s, float, bf, avx512_tkr,
    plan<float, piv_b, dir_f, f32x16, 8, tail_mpair_msingle, f32x16, pat_c, pat_s, pat_s>)
QVN_LASR_MEMBER(
    s, float, bb, avx512_tkr,
    plan<float, piv_b, dir_b, f32x16, 8, tail_mpair_msingle, f32x16, pat_c, pat_s, pat_s>)

QVN_TARGET_NS_END

// Left-side rotation-sequence kernels of the mc3 target: SSE4.1, every product and sum rounded.
#include "lapack/rotations/lasr_kernel.h"

QVN_TARGET_NS_BEGIN
using simd::f64x2;

// Double: pairs of groups in two lanes (columns four apart); V takes its
// tail pair in two lanes too, T and B as scalars.
QVN_LASR_MEMBER(d, double, vf, mc3,
                plan<double, piv_v, dir_f, f64x2, 0, tail_vpair_single, f64x2, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, vb, mc3,
                plan<double, piv_v, dir_b, f64x2, 0, tail_vpair_single, f64x2, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, tf, mc3,
                plan<double, piv_t, dir_f, f64x2, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, tb, mc3,
                plan<double, piv_t, dir_b, f64x2, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, bf, mc3,
                plan<double, piv_b, dir_f, f64x2, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, bb, mc3,
                plan<double, piv_b, dir_b, f64x2, 0, tail_pair_single, no_vec, sep, sep, sep>)

// Single: blocks of four groups in four lanes (element inserts and extracts), the groups left
// scalar; V then takes its tail columns one at a time, T and B a pair and a single column.
QVN_LASR_MEMBER(s, float, vf, mc3,
                plan<float, piv_v, dir_f, simd::f32x4, 0, tail_singles, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, vb, mc3,
                plan<float, piv_v, dir_b, simd::f32x4, 0, tail_singles, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, tf, mc3,
                plan<float, piv_t, dir_f, simd::f32x4, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, tb, mc3,
                plan<float, piv_t, dir_b, simd::f32x4, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, bf, mc3,
                plan<float, piv_b, dir_f, simd::f32x4, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, bb, mc3,
                plan<float, piv_b, dir_b, simd::f32x4, 0, tail_pair_single, no_vec, sep, sep, sep>)

QVN_TARGET_NS_END

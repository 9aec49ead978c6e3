// Left-side rotation-sequence kernels of the def target: SSE2, every product and sum rounded.
#include "lapack/rotations/lasr_kernel.h"

QVN_TARGET_NS_BEGIN
using simd::f64x2;

// Double: pairs of groups in two lanes (columns four apart); V takes its
// tail pair in two lanes too, T and B as scalars.
QVN_LASR_MEMBER(d, double, vf, def,
                plan<double, piv_v, dir_f, f64x2, 0, tail_vpair_single, f64x2, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, vb, def,
                plan<double, piv_v, dir_b, f64x2, 0, tail_vpair_single, f64x2, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, tf, def,
                plan<double, piv_t, dir_f, f64x2, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, tb, def,
                plan<double, piv_t, dir_b, f64x2, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, bf, def,
                plan<double, piv_b, dir_f, f64x2, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, bb, def,
                plan<double, piv_b, dir_b, f64x2, 0, tail_pair_single, no_vec, sep, sep, sep>)

// Single: every group of four columns scalar; V then takes its tail columns one at a time, T and B
// a pair and a single column.
QVN_LASR_MEMBER(s, float, vf, def,
                plan<float, piv_v, dir_f, no_vec, 0, tail_singles, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, vb, def,
                plan<float, piv_v, dir_b, no_vec, 0, tail_singles, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, tf, def,
                plan<float, piv_t, dir_f, no_vec, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, tb, def,
                plan<float, piv_t, dir_b, no_vec, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, bf, def,
                plan<float, piv_b, dir_f, no_vec, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, bb, def,
                plan<float, piv_b, dir_b, no_vec, 0, tail_pair_single, no_vec, sep, sep, sep>)

QVN_TARGET_NS_END

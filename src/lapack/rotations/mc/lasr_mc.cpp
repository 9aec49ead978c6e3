// Left-side rotation-sequence kernels of the mc target: SSE3, every product and sum rounded (the
// def scheme).
#include "lapack/rotations/lasr_kernel.h"

QVN_TARGET_NS_BEGIN
using simd::f64x2;

// Double: pairs of groups in two lanes (columns four apart); V takes its
// tail pair in two lanes too, T and B as scalars.
QVN_LASR_MEMBER(d, double, vf, mc,
                plan<double, piv_v, dir_f, f64x2, 0, tail_vpair_single, f64x2, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, vb, mc,
                plan<double, piv_v, dir_b, f64x2, 0, tail_vpair_single, f64x2, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, tf, mc,
                plan<double, piv_t, dir_f, f64x2, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, tb, mc,
                plan<double, piv_t, dir_b, f64x2, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, bf, mc,
                plan<double, piv_b, dir_f, f64x2, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(d, double, bb, mc,
                plan<double, piv_b, dir_b, f64x2, 0, tail_pair_single, no_vec, sep, sep, sep>)

// Single: every group of four columns scalar; V then takes its tail columns one at a time, T and B
// a pair and a single column.
QVN_LASR_MEMBER(s, float, vf, mc,
                plan<float, piv_v, dir_f, no_vec, 0, tail_singles, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, vb, mc,
                plan<float, piv_v, dir_b, no_vec, 0, tail_singles, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, tf, mc,
                plan<float, piv_t, dir_f, no_vec, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, tb, mc,
                plan<float, piv_t, dir_b, no_vec, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, bf, mc,
                plan<float, piv_b, dir_f, no_vec, 0, tail_pair_single, no_vec, sep, sep, sep>)
QVN_LASR_MEMBER(s, float, bb, mc,
                plan<float, piv_b, dir_b, no_vec, 0, tail_pair_single, no_vec, sep, sep, sep>)

QVN_TARGET_NS_END

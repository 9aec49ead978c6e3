// Left-side rotation-sequence kernels of the avx target: 256-bit passes (four
// groups in double, eight in single), every product and sum rounded.
#include "lapack/rotations/lasr_kernel.h"

QVN_TARGET_NS_BEGIN
using simd::f32x8;
using simd::f64x4;

// Double: blocks of four groups in four lanes, the groups left scalar; V
// takes its tail columns one at a time, T and B a pair and a single column.
template <int Piv, int Dir, int Tail>
using dplan =
    lasr::plan<double, Piv, Dir, f64x4, 0, Tail, lasr::no_vec, lasr::sep, lasr::sep, lasr::sep>;
QVN_LASR_MEMBER(d, double, vf, avx, dplan<piv_v, dir_f, tail_singles>)
QVN_LASR_MEMBER(d, double, vb, avx, dplan<piv_v, dir_b, tail_singles>)
QVN_LASR_MEMBER(d, double, tf, avx, dplan<piv_t, dir_f, tail_pair_single>)
QVN_LASR_MEMBER(d, double, tb, avx, dplan<piv_t, dir_b, tail_pair_single>)
QVN_LASR_MEMBER(d, double, bf, avx, dplan<piv_b, dir_f, tail_pair_single>)
QVN_LASR_MEMBER(d, double, bb, avx, dplan<piv_b, dir_b, tail_pair_single>)

// Single: blocks of eight groups in eight lanes, then as double.
template <int Piv, int Dir, int Tail>
using splan =
    lasr::plan<float, Piv, Dir, f32x8, 0, Tail, lasr::no_vec, lasr::sep, lasr::sep, lasr::sep>;
QVN_LASR_MEMBER(s, float, vf, avx, splan<piv_v, dir_f, tail_singles>)
QVN_LASR_MEMBER(s, float, vb, avx, splan<piv_v, dir_b, tail_singles>)
QVN_LASR_MEMBER(s, float, tf, avx, splan<piv_t, dir_f, tail_pair_single>)
QVN_LASR_MEMBER(s, float, tb, avx, splan<piv_t, dir_b, tail_pair_single>)
QVN_LASR_MEMBER(s, float, bf, avx, splan<piv_b, dir_f, tail_pair_single>)
QVN_LASR_MEMBER(s, float, bb, avx, splan<piv_b, dir_b, tail_pair_single>)

QVN_TARGET_NS_END

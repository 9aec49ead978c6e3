// Left-side rotation-sequence kernels of DLASR and SLASR, one member per CPU
// target for each of the twelve cases (precision d/s, pivot v/t/b, direction
// f/b), and the twelve dispatchers that choose them.
//
// Every kernel takes (M, N, C, S, A, LDA), all by address, and applies the
// M - 1 rotations of its case to every column of the M x N matrix A from the
// left: rotation k (cosine C(k), sine S(k)) mixes the rows p < q of each
// column (pivot V: k and k + 1; T: 1 and k + 1; B: k and M) as
//   x' = c*x + s*y,  y' = c*y - s*x      (x = A(p, j), y = A(q, j)),
// for k = 1 .. M - 1 (direction F) or M - 1 .. 1 (B). M <= 1 or N <= 0 returns
// before anything is read. No value of c or s is tested: an identity rotation
// is applied like any other, so an infinity or NaN in one row of a pair makes
// the other row's new value NaN. Only rows 1..M of columns 1..N are touched;
// C and S are read, never written. Nothing is checked (DLASR / SLASR check
// the arguments before they dispatch).
//
// The members round differently: the SSE and AVX members round every
// product and every sum; the avx2, avx512 and avx512_tkr members fuse one
// product of each formula, which one depending on the member and, for some,
// on the part of the matrix a column falls in (see lasr_kernel.h).
#pragma once

#include <cstdint>

namespace qvn {

using dlasr_l_fn = void(const int64_t* m, const int64_t* n, const double* c, const double* s,
                        double* a, const int64_t* lda);
using slasr_l_fn = void(const int64_t* m, const int64_t* n, const float* c, const float* s,
                        float* a, const int64_t* lda);

#define QVN_LASR_DECLARE_TARGET(t)                                             \
  namespace t {                                                                \
  dlasr_l_fn dlasr_l_vf_##t, dlasr_l_vb_##t, dlasr_l_tf_##t, dlasr_l_tb_##t,   \
      dlasr_l_bf_##t, dlasr_l_bb_##t;                                          \
  slasr_l_fn slasr_l_vf_##t, slasr_l_vb_##t, slasr_l_tf_##t, slasr_l_tb_##t,   \
      slasr_l_bf_##t, slasr_l_bb_##t;                                          \
  }
QVN_LASR_DECLARE_TARGET(avx512)
QVN_LASR_DECLARE_TARGET(avx512_tkr)
QVN_LASR_DECLARE_TARGET(avx2)
QVN_LASR_DECLARE_TARGET(avx)
QVN_LASR_DECLARE_TARGET(mc3)
QVN_LASR_DECLARE_TARGET(mc)
QVN_LASR_DECLARE_TARGET(def)
#undef QVN_LASR_DECLARE_TARGET

// Which targets have their own member built, per case, in the column order
// of runtime/dispatch_table.h: (avx512, avx512_tkr, avx2, avx, mc3, mc, cbwr).
// 0 sends that CPU type to the def member; N: no reproducible member (the
// reproducibility mode never changes the choice).
#define QVN_DISPATCH_BUILT_dlasr_l_vf (1, 1, 1, 1, 1, 1, N)
#define QVN_DISPATCH_BUILT_dlasr_l_vb (1, 1, 1, 1, 1, 1, N)
#define QVN_DISPATCH_BUILT_dlasr_l_tf (1, 1, 1, 1, 1, 1, N)
#define QVN_DISPATCH_BUILT_dlasr_l_tb (1, 1, 1, 1, 1, 1, N)
#define QVN_DISPATCH_BUILT_dlasr_l_bf (1, 1, 1, 1, 1, 1, N)
#define QVN_DISPATCH_BUILT_dlasr_l_bb (1, 1, 1, 1, 1, 1, N)
#define QVN_DISPATCH_BUILT_slasr_l_vf (1, 1, 1, 1, 1, 1, N)
#define QVN_DISPATCH_BUILT_slasr_l_vb (1, 1, 1, 1, 1, 1, N)
#define QVN_DISPATCH_BUILT_slasr_l_tf (1, 1, 1, 1, 1, 1, N)
#define QVN_DISPATCH_BUILT_slasr_l_tb (1, 1, 1, 1, 1, 1, N)
#define QVN_DISPATCH_BUILT_slasr_l_bf (1, 1, 1, 1, 1, 1, N)
#define QVN_DISPATCH_BUILT_slasr_l_bb (1, 1, 1, 1, 1, 1, N)

// The dispatchers: on the first call, the member of this processor's CPU
// type (7 avx512, 6 avx512_tkr, 5 avx2, 4 avx, 3 mc3, 2 mc, 0 def) is stored
// in the case's slot; every call then hands its six arguments to it. Any
// other code prints catalog message 1213 and ends the process (exit code 1).
dlasr_l_fn dlasr_lvf_dispatch, dlasr_lvb_dispatch, dlasr_ltf_dispatch, dlasr_ltb_dispatch,
    dlasr_lbf_dispatch, dlasr_lbb_dispatch;
slasr_l_fn slasr_l_vf_dispatch, slasr_l_vb_dispatch, slasr_l_tf_dispatch, slasr_l_tb_dispatch,
    slasr_l_bf_dispatch, slasr_l_bb_dispatch;

}  // namespace qvn

// Single-precision GEMM kernels of the avx target. Declarations only, so
// baseline code (tests, the variant's routing) can name the per-target
// members; the definitions are compiled for avx. No kernel here uses a
// fused multiply-add: every product is rounded before it is added.
//
// Packed blocks (written by the avx packers, read by the packed kernels;
// kp = depth rounded up to 4, the added steps zero):
//  - A: panels of 8 rows, `a_stride` floats apart; step t of a panel holds
//    alpha*op(A)(8q + r, t) at 8t + r. In a partial last panel the slots of
//    the missing rows are not written (their zero fill steps are).
//  - B: panels of 8 columns, `b_stride` floats apart, 8 values per step;
//    then a 4-column panel (4 to 7 columns left), then the last 1 to 3
//    columns in a 4-wide panel with zero slots, placed b_stride/2 after the
//    4-column panel when there is one.
#pragma once

#include <cstdint>

#include "blas3/framework/kobj_variant_road.h"
#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/level3.h"

namespace qvn {
namespace avx {

// ---- small K (1 .. 10), beta one --------------------------------------------------------------
// C := alpha*op(A)*op(B) + C with the kernel's own depth; K is only tested
// for zero. Per element, p_k = op(B)(k,j)*op(A)(i,k) rounded alone:
//   alpha == 1: C + p0 + ... + p(K-1), C first;
//   otherwise:  C + alpha*(p0 + ... + p(K-1)); the rows a kernel does one at
//               a time start with (p0 + p1) + (p2 + p3) for K >= 4 except
//               when only B is transposed;
//   K = 1:      C + (alpha*b)*a.
// Alpha zero or K zero leaves only the beta scaling. A beta other than one
// (which the road never passes) scales C first, then the product is added.
gemm_small_k_sig<float> sgemm_small_k1_avx, sgemm_small_k2_avx, sgemm_small_k3_avx,
    sgemm_small_k4_avx, sgemm_small_k5_avx, sgemm_small_k6_avx, sgemm_small_k7_avx,
    sgemm_small_k8_avx, sgemm_small_k9_avx, sgemm_small_k10_avx;

// ---- unpacked small-matrix kernels (alpha not zero, any size) ----------------------------------
// C := (beta*C) + (alpha*S), or alpha*S without reading C (beta0), S the
// element's sum:
//   NN, NT: columns in blocks of 4 sum from +0 in ascending depth; the last
//           N mod 4 columns sum even and odd depths apart, then E + O (+ an
//           odd last product);
//   TN:     eight lane chains along K, ((s0+s1)+(s4+s5))+((s2+s3)+(s6+s7));
//   TT:     from +0 in ascending depth;
//   fixed6 (NN, M = K = 6): blocks of 4 columns p0+...+p5 from p0, the rest
//           ((p0+p2)+p4)+((p1+p3)+p5).
gemm_sig<float> sgemm_nopack_nn_avx, sgemm_nopack_nt_avx, sgemm_nopack_tn_avx,
    sgemm_nopack_tt_avx, sgemm_fixed6_nn_avx;
gemm_sig<float> sgemm_nopack_nn_beta0_avx, sgemm_nopack_nt_beta0_avx,
    sgemm_nopack_tn_beta0_avx, sgemm_nopack_tt_beta0_avx, sgemm_fixed6_nn_beta0_avx;

// ---- the unpacked kernel below the kernel object's minimums ------------------------------------
// Plain A: C scaled by beta (zero stored, one left alone), then
// C += A(i,l)*(alpha*op(B)(l,j)) in ascending l. Transposed A: a dot
// product whose grouping depends on the column's place (see the source),
// then (beta*C) + (alpha*s), or alpha*s for beta zero.
gemm_sig<float> sgemm_nopack_avx;

// ---- packed kernels ----------------------------------------------------------------------------
// m rows (a multiple of 8) by n columns of C from packed A and B of depth k
// (a multiple of 4); lda and ldb are the panel strides. Each element is the
// sum from +0 in ascending depth; sgemm_kernel_avx adds C to it once at the
// end, sgemm_kernel_beta0_avx stores it without reading C. The last
// argument is not read.
void sgemm_kernel_avx(QVN_GEMM_PARAMS(float), int64_t unused);
void sgemm_kernel_beta0_avx(QVN_GEMM_PARAMS(float), int64_t unused);
// The 1 .. 7 rows of a partial A panel (a at the panel): sums of eight
// lane chains and a fixed tree (E8, or E16 / E16x2 in the last N mod 4
// columns when m <= 3); stores when *beta compares equal to 0, adds to C
// otherwise. Computes only in mode 2 (B packed).
void sgemm_kernel_tail_avx(QVN_GEMM_PARAMS(float), int32_t mode);

// ---- panel packers (the pack slots of the avx kernel object) ----------------------------------
l3_pack_sig<float> sl3_ko_pack_a_n_avx, sl3_ko_pack_a_t_avx, sl3_ko_pack_b_n_avx,
    sl3_ko_pack_b_t_avx;

}  // namespace avx
}  // namespace qvn

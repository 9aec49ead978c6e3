// The avx target's DGEMM kernels that work straight on the caller's arrays:
// the twelve unpacked kernels of small and skinny shapes (eight general
// ones, one per op(A), op(B) and beta class, and four of fixed order
// m = k = 6, 9, 12 with op N, N) and the ten small-K kernels (K = 1 .. 10).
//
// Declarations only; the definitions live in dgemm_small_avx.cpp and
// dgemm_smallk_avx.cpp, compiled with AVX and without FMA.
#pragma once

#include <cstdint>

#include "blas3/framework/kobj_variant_road.h"
#include "blas3/framework/level3.h"

namespace qvn {
namespace avx {

// C := beta*C + alpha*op(A)*op(B) (beta non-zero), C := alpha*op(A)*op(B)
// (the _beta0 kernels, C not read). The letters are fixed by the kernel and
// not read; the fixed-order kernels read neither m nor k.
gemm_sig<double> dgemm_nopack_nn_avx;
gemm_sig<double> dgemm_nopack_nn_beta0_avx;
gemm_sig<double> dgemm_nopack_nt_avx;
gemm_sig<double> dgemm_nopack_nt_beta0_avx;
gemm_sig<double> dgemm_nopack_tn_avx;
gemm_sig<double> dgemm_nopack_tn_beta0_avx;
gemm_sig<double> dgemm_nopack_tt_avx;
gemm_sig<double> dgemm_nopack_tt_beta0_avx;
gemm_sig<double> dgemm_nopack_nn_m6k6_avx;
gemm_sig<double> dgemm_nopack_nn_m6k6_beta0_avx;
gemm_sig<double> dgemm_nopack_nn_m9k9_beta0_avx;
gemm_sig<double> dgemm_nopack_nn_m12k12_beta0_avx;

// The small-K kernels, one per depth: the thirteen GEMM arguments and the
// two letter lengths (not read).
dgemm_small_k_sig dgemm_small_k1_avx;
dgemm_small_k_sig dgemm_small_k2_avx;
dgemm_small_k_sig dgemm_small_k3_avx;
dgemm_small_k_sig dgemm_small_k4_avx;
dgemm_small_k_sig dgemm_small_k5_avx;
dgemm_small_k_sig dgemm_small_k6_avx;
dgemm_small_k_sig dgemm_small_k7_avx;
dgemm_small_k_sig dgemm_small_k8_avx;
dgemm_small_k_sig dgemm_small_k9_avx;
dgemm_small_k_sig dgemm_small_k10_avx;

// The kernels in the shape the road templates take them
// (dgemm_nopack_select_plan's K, dgemm_small_k_select's P::small_k).
struct dgemm_nopack_kernels_avx {
  static constexpr gemm_sig<double>* nn = dgemm_nopack_nn_avx;
  static constexpr gemm_sig<double>* nt = dgemm_nopack_nt_avx;
  static constexpr gemm_sig<double>* tn = dgemm_nopack_tn_avx;
  static constexpr gemm_sig<double>* tt = dgemm_nopack_tt_avx;
  static constexpr gemm_sig<double>* nn_m6k6 = dgemm_nopack_nn_m6k6_avx;
  static constexpr gemm_sig<double>* nn_beta0 = dgemm_nopack_nn_beta0_avx;
  static constexpr gemm_sig<double>* nt_beta0 = dgemm_nopack_nt_beta0_avx;
  static constexpr gemm_sig<double>* tn_beta0 = dgemm_nopack_tn_beta0_avx;
  static constexpr gemm_sig<double>* tt_beta0 = dgemm_nopack_tt_beta0_avx;
  static constexpr gemm_sig<double>* nn_m6k6_beta0 = dgemm_nopack_nn_m6k6_beta0_avx;
  static constexpr gemm_sig<double>* nn_m9k9_beta0 = dgemm_nopack_nn_m9k9_beta0_avx;
  static constexpr gemm_sig<double>* nn_m12k12_beta0 = dgemm_nopack_nn_m12k12_beta0_avx;
};
struct dgemm_small_k_kernels_avx {
  static constexpr dgemm_small_k_sig* small_k[10] = {
      dgemm_small_k1_avx, dgemm_small_k2_avx, dgemm_small_k3_avx, dgemm_small_k4_avx,
      dgemm_small_k5_avx, dgemm_small_k6_avx, dgemm_small_k7_avx, dgemm_small_k8_avx,
      dgemm_small_k9_avx, dgemm_small_k10_avx};
};

}  // namespace avx
}  // namespace qvn

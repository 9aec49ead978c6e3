// Fully unrolled small-K DGEMM kernels of the mc3 target, one per depth
// K = 1 .. 10, and their selector.
//
// Each kernel takes the thirteen GEMM arguments and the two letter lengths
// (never read) and computes C := alpha*op(A)*op(B) + C for its own depth
// straight on the caller's arrays; the K argument is only tested for zero.
// The bits of every result are fixed:
//   alpha == 1:  C + p0 + p1 + ... + p(K-1), C first, one rounding per step;
//   otherwise:   C + alpha*(p0 + p1 + ... + p(K-1)), the terms summed alone;
//   K = 1:       C + a*(b*alpha), alpha applied to the op(B) value first;
// with p_k = op(A)(i,k)*op(B)(k,j) rounded on its own (no fused steps).
// Alpha zero or K zero leaves only the beta scaling (beta 1: C untouched).
// With a beta other than 1 the kernels scale C by beta first and then add
// the product (their road never sends such a call, but a direct call gets
// the whole GEMM update rather than a silently skipped one).
#pragma once

#include <cstdint>

#include "blas3/framework/kobj_variant_road.h"
#include "blas3/framework/level3.h"

namespace qvn {
namespace mc3 {

dgemm_small_k_sig dgemm_small_k1_mc3;
dgemm_small_k_sig dgemm_small_k2_mc3;
dgemm_small_k_sig dgemm_small_k3_mc3;
dgemm_small_k_sig dgemm_small_k4_mc3;
dgemm_small_k_sig dgemm_small_k5_mc3;
dgemm_small_k_sig dgemm_small_k6_mc3;
dgemm_small_k_sig dgemm_small_k7_mc3;
dgemm_small_k_sig dgemm_small_k8_mc3;
dgemm_small_k_sig dgemm_small_k9_mc3;
dgemm_small_k_sig dgemm_small_k10_mc3;

// Calls the kernel whose depth equals *k (1 .. 10) with the thirteen
// arguments unchanged and both lengths 1; any other depth returns at once.
gemm_sig<double> dgemm_small_k_select_mc3;

}  // namespace mc3
}  // namespace qvn

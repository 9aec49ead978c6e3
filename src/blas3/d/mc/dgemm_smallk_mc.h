// The small-K DGEMM kernels of the mc target: one member for each depth K
// from 1 to 10, the loop over K written out, for C := alpha*op(A)*op(B) + C
// with M and N at most 10 and beta exactly 1. The mc DGEMM variant reaches
// them through dgemm_small_k_select (blas3/framework/kobj_variant_road.h),
// which passes the thirteen GEMM arguments and two letter lengths on
// unchanged.
//
// Arithmetic of one element, every product and sum rounded on its own,
// p(l) = op(A)(i, l)*op(B)(l, j):
//   alpha == 1:  C := ((p(0) + C) + p(1)) + ... + p(K-1)
//   otherwise:   C := (((p(0) + p(1)) + ...) + p(K-1))*alpha + C
//   K = 1, alpha != 1: C := (alpha*op(B)(0, j))*op(A)(i, 0) + C
// alpha == 0 (either sign) returns without reading A, B or C; a NaN alpha
// takes the general form.
//
// Declarations only: the members are compiled for the mc target and live
// in qvn::mc.
#pragma once

#include <cstdint>

#include "blas3/framework/kobj_variant_road.h"

namespace qvn {
namespace mc {

dgemm_small_k_sig dgemm_small_k1_mc, dgemm_small_k2_mc, dgemm_small_k3_mc, dgemm_small_k4_mc,
    dgemm_small_k5_mc, dgemm_small_k6_mc, dgemm_small_k7_mc, dgemm_small_k8_mc,
    dgemm_small_k9_mc, dgemm_small_k10_mc;

// The ten members by depth (index K - 1), for the selector's table.
extern dgemm_small_k_sig* const dgemm_small_k_mc[10];

}  // namespace mc
}  // namespace qvn

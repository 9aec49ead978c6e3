// The small-K SGEMM kernels of the mc target: one member for each depth K
// from 1 to 10, the loop over K written out, for C := alpha*op(A)*op(B) +
// beta*C on tiny blocks. The mc SGEMM variant sends them the products with
// M and N at most 10 and beta exactly 1, through the small-K selector
// (blas3/framework/kobj_variant_road.h), which passes the thirteen GEMM
// arguments and two letter lengths (both 1, never read) on unchanged.
//
// Arithmetic of one element, every product and sum a single-precision
// operation rounded on its own (nothing fused, widened or reassociated),
// p(l) = op(A)(i, l)*op(B)(l, j):
//   alpha == 1:  C := ((p(0) + C) + p(1)) + ... + p(K-1)
//   otherwise:   C := (((p(0) + p(1)) + ...) + p(K-1))*alpha + C
//   K = 1, alpha != 1: C := (alpha*op(B)(0, j))*op(A)(i, 0) + C, the scaled
//                B value rounded once per column
// A NaN alpha takes the general form. The value behind k is only tested
// for zero: any other value runs the member's own depth.
//
// alpha == 0 (either sign) or k == 0: C := beta*C without reading A or B
// (beta 1 leaves C alone, beta 0 stores +0.0 without reading C). With a
// non-zero alpha and a beta other than 1 C is first scaled the same way and
// the product then added as above, so a call off the variant's road still
// gets the full GEMM.
//
// Declarations only: the members are compiled for the mc target and live
// in qvn::mc.
#pragma once

#include <cstdint>

#include "blas3/framework/kobj_variant_road.h"

namespace qvn {
namespace mc {

gemm_small_k_sig<float> sgemm_small_k1_mc, sgemm_small_k2_mc, sgemm_small_k3_mc, sgemm_small_k4_mc,
    sgemm_small_k5_mc, sgemm_small_k6_mc, sgemm_small_k7_mc, sgemm_small_k8_mc,
    sgemm_small_k9_mc, sgemm_small_k10_mc;

// The ten members by depth (index K - 1), for the selector's table.
extern gemm_small_k_sig<float>* const sgemm_small_k_mc[10];

}  // namespace mc
}  // namespace qvn

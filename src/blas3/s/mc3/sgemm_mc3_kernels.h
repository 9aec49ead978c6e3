// Single-precision GEMM kernels of the mc3 target. Declarations only, so
// baseline code (tests, the variant's routing, the kernel slot) can name
// the per-target members; the definitions are compiled for mc3. No fused
// steps: every product is rounded before it is added.
//
// Packed A of the mc3 kernel object: slivers of 4 rows, L floats apart,
// k-major, 4 floats per depth step with alpha applied; a full sliver holds
// its rows in the order 0, 2, 1, 3, a partial last one its 1 to 3 rows in
// natural order followed by zeros. Packed B: 8-column slivers S floats
// apart (8 floats per step), then a 4-column sliver (4 floats per step),
// then a narrow sliver of the last N mod 4 columns right after it (4
// floats per step for 3 columns, 2 for 2 or 1; the fill floats are never
// read). The depth steps added up to a multiple of 4 hold zeros.
#pragma once

#include <cstdint>

#include "blas3/framework/kobj_variant_road.h"
#include "blas3/framework/level3.h"

namespace qvn {
namespace mc3 {

// ---- small K (1 .. 10), beta one --------------------------------------------------------------
// As the avx members (blas3/s/avx/sgemm_avx_kernels.h) with 4-row steps:
// the last m mod 4 rows are the rows done one at a time.
gemm_small_k_sig<float> sgemm_small_k1_mc3, sgemm_small_k2_mc3, sgemm_small_k3_mc3,
    sgemm_small_k4_mc3, sgemm_small_k5_mc3, sgemm_small_k6_mc3, sgemm_small_k7_mc3,
    sgemm_small_k8_mc3, sgemm_small_k9_mc3, sgemm_small_k10_mc3;

// ---- four-row block kernels of the kernel slot ------------------------------------------------
// 4*floor(m/4) rows by n columns: P(i,j) = +0 + p0 + ... in ascending depth
// (the padded depth's zero steps included), then C := P + C, or C := P
// without reading C (beta0). lda = L; the fourteenth argument is the B
// strip scratch. In place (the first four): B read with transb and ldb, k
// the true depth. Packed B (the others): ldb = S, k the padded depth.
// The aligned accumulating members need C(0,0) 16-byte aligned and ldc a
// multiple of 4. The storing members never read C, so their aligned and
// unaligned names are one routine each.
using sgemm_m4_kernel_mc3 = void(QVN_GEMM_PARAMS(float), float* scratch);
sgemm_m4_kernel_mc3 sgemm_kernel_m4_mc3, sgemm_kernel_m4_unaligned_mc3, sgemm_kernel_m4_beta0_mc3;
extern sgemm_m4_kernel_mc3& sgemm_kernel_m4_beta0_unaligned_mc3;
sgemm_m4_kernel_mc3 sgemm_kernel_m4_packed_b_mc3, sgemm_kernel_m4_packed_b_unaligned_mc3,
    sgemm_kernel_m4_packed_b_beta0_mc3;
extern sgemm_m4_kernel_mc3& sgemm_kernel_m4_packed_b_beta0_unaligned_mc3;

// ---- the 1 to 3 leftover rows -----------------------------------------------------------------
// Each element a dot product along k: four lane chains, (s0 + s2) + (s1 + s3),
// the rest one by one (see the source for which elements take 8 depths per
// pass and two chains); then C := P + C, or P for a beta value of 0.
// mode 2: B packed (k the packed depth, ldb = S); otherwise B in place.
void sgemm_kernel_mc3(QVN_GEMM_PARAMS(float), int32_t mode);

}  // namespace mc3
}  // namespace qvn

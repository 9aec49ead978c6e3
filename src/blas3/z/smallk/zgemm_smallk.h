// The small-K ZGEMM kernels of the mc, mc3 and avx targets: one member for
// each depth K from 1 to 10 and target, the loop over K written out, for
// C := alpha*op(A)*op(B) + beta*C on tiny double-complex blocks. The
// targets' ZGEMM variants send them the products with 3 <= M, N <= 10,
// 1 <= K <= 10 and beta exactly 1 + 0i, through their small-K selectors,
// which pass the thirteen GEMM arguments (complex scalars and arrays as
// pairs of doubles, real part first) on unchanged.
//
// Arithmetic of one element, every product and sum a double-precision
// operation rounded on its own (nothing fused, widened or reassociated),
// p(l) = op(A)(i, l)*op(B)(l, j), each complex product four rounded real
// products, then one rounded difference and one rounded sum:
//   alpha == 1 + 0i:  C := ((C + p(0)) + p(1)) + ... + p(K-1), C first
//   otherwise:        C := C + alpha*(((p(0) + p(1)) + ...) + p(K-1))
//   K = 1, alpha != 1: C := C + op(A)(i, 0)*(alpha*op(B)(0, j)), the scaled
//                     op(B) value rounded once per column
// Conjugation flips the sign bit of the imaginary part of an operand as it
// is read (+0 enters as -0); no product is conjugated. Letters: N and C in
// either case, anything else (or a null letter) is a transpose. The value
// behind k is only tested for zero: any other value runs the member's own
// depth. Every target gives the same bits (a NaN's payload aside).
//
// Around the product: M or N zero returns before anything else is read; a
// beta other than 1 + 0i makes C beta*C first (a zero beta stores +0
// without reading C, so NaNs go); alpha zero (either sign) or k zero then
// returns without reading A or B; with a non-zero alpha the product is
// added to that C, so a call off the selectors' road still gets the full
// GEMM rather than a C left as it was. Negative sizes read and write
// nothing. Only the M x N block of C is written, and only the parts of A
// and B that op(A) and op(B) cover are read: nothing past them.
//
// The members are the double-complex instance of the complex small-K
// template (blas3/framework/smallk_complex.h). Declarations only: each
// target's members are compiled for that target and live in its namespace.
#pragma once

#include <cstdint>

#include "blas3/framework/level3.h"

namespace qvn {
namespace mc {
gemm_sig<double> zgemm_small_k1_mc, zgemm_small_k2_mc, zgemm_small_k3_mc,
    zgemm_small_k4_mc, zgemm_small_k5_mc, zgemm_small_k6_mc, zgemm_small_k7_mc,
    zgemm_small_k8_mc, zgemm_small_k9_mc, zgemm_small_k10_mc;
}  // namespace mc

namespace mc3 {
gemm_sig<double> zgemm_small_k1_mc3, zgemm_small_k2_mc3, zgemm_small_k3_mc3,
    zgemm_small_k4_mc3, zgemm_small_k5_mc3, zgemm_small_k6_mc3, zgemm_small_k7_mc3,
    zgemm_small_k8_mc3, zgemm_small_k9_mc3, zgemm_small_k10_mc3;
}  // namespace mc3

namespace avx {
gemm_sig<double> zgemm_small_k1_avx, zgemm_small_k2_avx, zgemm_small_k3_avx,
    zgemm_small_k4_avx, zgemm_small_k5_avx, zgemm_small_k6_avx, zgemm_small_k7_avx,
    zgemm_small_k8_avx, zgemm_small_k9_avx, zgemm_small_k10_avx;
}  // namespace avx

}  // namespace qvn

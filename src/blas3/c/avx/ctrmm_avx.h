// Single-complex triangular multiply (CTRMM) of the avx target: what its
// kernels add to the shared declarations of the recursive CTRMM
// (ctrmm.h). Complex data are interleaved floats, real part first;
// sizes and leading dimensions count complex elements. Nothing here fuses a
// multiply with an add: every complex product is (pr*qr - pi*qi,
// pr*qi + pi*qr) with each real product and each sum rounded on its own,
// and conjugation flips the sign bit of the imaginary part.
//
// Side R, triangles of order 1 to 8 (ctrmm_right_small_*_avx): each result
// element is the sum over the columns k of B that feed it, in increasing k
// strictly from the left, the diagonal term in its place; the multipliers
// are op(A)(k, j)*alpha, or op(A)(k, j) as stored when alpha is exactly
// one. n = 1 goes to cscal_avx, and n = 2 with a unit diagonal and alpha
// one to caxpy_front.
//
// Side L leaves (ctrmm_case_left_*_avx): B := op(A)*B, alpha not read.
// Columns go in groups of four, then one at a time; the two paths associate
// some sums differently.
#pragma once

#include "blas3/c/ctrmm.h"

// Scalar reference programs of the small-K CGEMM kernels (mc, mc3, avx):
// the single-complex instance of the complex small-K references
// (blas3/framework/smallk_complex_ref.h), under the names the CGEMM tests
// use. Depth 1 is scale_b_first, every other depth sum_then_scale, both on
// the separately rounded product.
//
// Header-only and target-free: included by tests, never by a target file.
#pragma once

#include "blas3/framework/smallk_complex_ref.h"

namespace qvn {
namespace csmallk_ref {

using cf = smallk_ref::cplx<float>;
using prod_sep = smallk_ref::prod_sep<float>;
template <class Prod>
using sum_then_scale = smallk_ref::sum_then_scale<Prod>;
template <class Prod>
using scale_b_first = smallk_ref::scale_b_first<Prod>;
using smallk_ref::add;
using smallk_ref::conj;
using smallk_ref::decode;
using smallk_ref::form_op;
using smallk_ref::run;

}  // namespace csmallk_ref
}  // namespace qvn

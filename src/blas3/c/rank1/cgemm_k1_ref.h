// Scalar reference program of the single-complex rank-1 (K = 1) members:
// the single-complex instance of the complex rank-1 reference
// (blas3/framework/rank1_complex_ref.h), under the names the CGEMM tests use.
// Baseline code (namespace qvn::ref) for the tests.
//
// The members' forms (cxref::form):
//   sep_neg  re = fl(fl(u.re*v.re) + fl(u.im*(-v.im)))   the SSE2 members
//            im = fl(fl(u.re*v.im) + fl(u.im*v.re))
//   sep      re = fl(fl(u.re*v.re) - fl(u.im*v.im))      add-subtract members
//            im = fl(fl(u.re*v.im) + fl(u.im*v.re))
//   fused    re = fma(u.re, v.re, -fl(u.im*v.im))         u is the first operand:
//            im = fma(u.re, v.im,  fl(u.im*v.re))         u o v != v o u in im
//
// (sep_neg and sep agree under round-to-nearest and differ in the directed
// modes.) A row step's form bits say which operand comes first where the
// order matters: the column factor or x' in the product, beta or C in the
// beta term, the product or C in the beta-one sum. The column factor is
// y'_j o alpha on every member, y conjugated or not.
#pragma once

#include <cstdint>

#include "blas3/framework/rank1_complex_ref.h"

namespace qvn {
namespace ref {

using cprod_form = cxref::form;

template <class FormOf>
void cgemm_k1_ref(cprod_form f, FormOf form_of, bool conj_x, bool conj_y, int64_t m, int64_t n,
                  const float* alpha, const float* x, int64_t incx, const float* y, int64_t incy,
                  const float* beta, float* c, int64_t ldc) {
  gemm_k1c_ref<float>(f, form_of, false, conj_x, conj_y, m, n, alpha, x, incx, y, incy, beta, c, ldc);
}

}  // namespace ref
}  // namespace qvn

// Scalar reference programs of the complex small-K GEMM kernels (single and
// double complex; mc, mc3, avx): for one element, the exact sequence of
// roundings in the real type T that every member of the family performs,
// written element by element with no vectors, so that the tests can hold
// each member to it bit for bit.
//
// Two arithmetic forms share the product and the frame:
//   sum_then_scale (depths 2 .. 10):
//     alpha == 1:  C := (((C + p0) + p1) + ...) + p(K-1), C first
//     otherwise:   S := ((p0 + p1) + ...) + p(K-1);  C := C + alpha*S
//   scale_b_first (depth 1):
//     alpha == 1:  C := C + a*b
//     otherwise:   C := C + a*(alpha*b), alpha*b rounded once per column
// with p_l = op(A)(i, l)*op(B)(l, j). A conjugated operand enters with the
// sign bit of its imaginary part flipped as it is read; no product or sum
// is ever conjugated. The complex product is a policy: the four real
// products rounded alone, then one rounded subtraction (real part) and one
// rounded addition (imaginary part), nothing fused.
//
// The frame (every member): the letters are compared with N and C (any
// other character, or none, is a transpose); M or N zero returns before
// anything else is read; a beta other than 1 + 0i first makes C beta*C (a
// zero beta stores +0 without reading C); alpha zero or k zero then returns
// without reading A or B; otherwise the product is added with the alpha-one
// form when alpha is 1 + 0i (either sign of zero) and the general form for
// any other alpha, a NaN one included. Negative sizes touch nothing.
//
// Header-only and target-free: included by tests, never by a target file.
#pragma once

#include <cstdint>

#include "blas3/framework/complex_ref.h"
#include "runtime/core.h"

namespace qvn {
namespace smallk_ref {

template <class T>
using cplx = cxref::cx<T>;

// Four products rounded alone, then the difference and the sum
// (cxref::form::sep).
template <class T>
struct prod_sep : cxref::prod<cxref::form::sep, T> {
  using real = T;
  using cf = cplx<T>;
};

using cxref::add;
// Conjugation as the kernels do it: the sign bit of the imaginary part.
using cxref::conj;

template <class Prod>
struct sum_then_scale {
  using prod = Prod;
  using cf = typename Prod::cf;
  static cf general(int K, const cf* x, const cf* y, cf alpha, cf c) {
    cf s = Prod::mul(x[0], y[0]);
    for (int l = 1; l < K; ++l) s = add(s, Prod::mul(x[l], y[l]));
    return add(c, Prod::mul(alpha, s));
  }
  static cf unit(int K, const cf* x, const cf* y, cf c) {
    for (int l = 0; l < K; ++l) c = add(c, Prod::mul(x[l], y[l]));
    return c;
  }
};

template <class Prod>
struct scale_b_first {
  using prod = Prod;
  using cf = typename Prod::cf;
  static cf general(int, const cf* x, const cf* y, cf alpha, cf c) {
    return add(c, Prod::mul(x[0], Prod::mul(y[0], alpha)));
  }
  static cf unit(int, const cf* x, const cf* y, cf c) { return add(c, Prod::mul(x[0], y[0])); }
};

enum class form_op { n, t, c };

inline form_op decode(const char* letter) {
  if (LSAME(letter, "N")) return form_op::n;
  if (LSAME(letter, "C")) return form_op::c;
  return form_op::t;
}

// The whole member for depth K: the thirteen GEMM arguments, complex
// scalars and arrays as pairs of reals.
template <class Form, class T = typename Form::prod::real>
void run(int K, const char* transa, const char* transb, int64_t m, int64_t n, int64_t k,
         const T* alpha, const T* a, int64_t lda, const T* b, int64_t ldb, const T* beta, T* c,
         int64_t ldc) {
  using cf = cplx<T>;
  const form_op oa = decode(transa), ob = decode(transb);
  if (m == 0 || n == 0) return;
  const cf al{alpha[0], alpha[1]}, be{beta[0], beta[1]};
  const bool azero = al.re == T(0) && al.im == T(0);
  if (!(be.re == T(1) && be.im == T(0))) {
    const bool bzero = be.re == T(0) && be.im == T(0);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) {
        T* e = c + 2 * (i + j * ldc);
        const cf r = bzero ? cf{T(0), T(0)} : Form::prod::mul(be, cf{e[0], e[1]});
        e[0] = r.re;
        e[1] = r.im;
      }
  }
  if (azero || k == 0) return;
  const bool one = al.re == T(1) && al.im == T(0);
  cf x[16], y[16];
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      for (int l = 0; l < K; ++l) {
        const T* pa = oa == form_op::n ? a + 2 * (i + l * lda) : a + 2 * (l + i * lda);
        const T* pb = ob == form_op::n ? b + 2 * (l + j * ldb) : b + 2 * (j + l * ldb);
        x[l] = cf{pa[0], pa[1]};
        y[l] = cf{pb[0], pb[1]};
        if (oa == form_op::c) x[l] = conj(x[l]);
        if (ob == form_op::c) y[l] = conj(y[l]);
      }
      T* e = c + 2 * (i + j * ldc);
      const cf r = one ? Form::unit(K, x, y, cf{e[0], e[1]})
                       : Form::general(K, x, y, al, cf{e[0], e[1]});
      e[0] = r.re;
      e[1] = r.im;
    }
}

}  // namespace smallk_ref
}  // namespace qvn

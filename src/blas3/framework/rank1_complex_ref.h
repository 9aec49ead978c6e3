// Scalar reference program of the complex rank-1 (K = 1) GEMM members, one
// for both complex precisions (T = float, double): element by element the
// roundings the vector members (blas3/framework/rank1_complex.h) must
// reproduce bit for bit. Baseline code (namespace qvn::ref) for the tests.
//
// C := alpha*x'*y'^T + beta*C, x' = x (conj(x) for a letter other than N, n,
// T, t), y' likewise. The complex product is the member's form
// (cxref::form: sep_neg, sep or fused; u o v below is u times v in that
// form, u the first operand, which matters for the fused form only in
// value and for every form in which NaN survives).
//
// Per element, with the column factor t_j formed once per column
//   t_j = y'_j o alpha, or alpha o y'_j when y is conjugated and the member
//         puts alpha first there (alpha_first_conj_y),
// and p = t_j o x'_i (or x'_i o t_j, by the row step's form bits):
//   alpha != 0, beta == 0   p                    C not read
//   alpha != 0, beta == 1   C + p  (or p + C)
//   alpha != 0, other beta  q + p, q = C o beta (or beta o C)
//   alpha == 0, beta == 0   +0.0, C not read
//   alpha == 0, beta == 1   C untouched
//   alpha == 0, other beta  q
// The first operand of a sum is the NaN that survives when both terms are
// NaN. Tests of alpha and beta are ordered IEEE equalities on both parts:
// -0.0 is zero, a NaN part makes a scalar neither zero nor one.
#pragma once

#include <cstdint>

#include "blas3/framework/complex_ref.h"

namespace qvn {
namespace ref {

// Form bits of a row step (the same meaning as the members' k1c bits).
enum : int { k1c_scalar_first = 1, k1c_beta_first = 2, k1c_product_first = 4 };

enum class k1c_case { store, update, general, scale };

// form_of(row i, m, case, x strided, address of C(0, j)) gives the form bits
// of the row step that computes row i of that column.
template <class T, class FormOf>
void gemm_k1c_ref(cxref::form f, FormOf form_of, bool alpha_first_conj_y, bool conj_x, bool conj_y,
                  int64_t m, int64_t n, const T* alpha, const T* x, int64_t incx, const T* y,
                  int64_t incy, const T* beta, T* c, int64_t ldc) {
  using cf = cxref::cx<T>;
  if (m <= 0 || n <= 0) return;
  const cf b = cxref::load(beta);
  if (cxref::is_zero(alpha)) {
    if (cxref::is_one(beta)) return;
    for (int64_t j = 0; j < n; ++j) {
      T* cj = c + 2 * j * ldc;
      for (int64_t i = 0; i < m; ++i) {
        cf r{T(0), T(0)};
        if (!cxref::is_zero(beta)) {
          const cf old = cxref::load(cj + 2 * i);
          r = (form_of(i, m, k1c_case::scale, false, cj) & k1c_beta_first) ? cxref::mul(f, b, old)
                                                                              : cxref::mul(f, old, b);
        }
        cxref::store(cj + 2 * i, r);
      }
    }
    return;
  }
  const k1c_case k = cxref::is_zero(beta)  ? k1c_case::store
                     : cxref::is_one(beta) ? k1c_case::update
                                           : k1c_case::general;
  const cf a = cxref::load(alpha);
  for (int64_t j = 0; j < n; ++j) {
    cf yj = cxref::load(y + 2 * j * incy);
    if (conj_y) yj = cxref::conj(yj);
    const cf t = conj_y && alpha_first_conj_y ? cxref::mul(f, a, yj) : cxref::mul(f, yj, a);
    T* cj = c + 2 * j * ldc;
    for (int64_t i = 0; i < m; ++i) {
      const int fb = form_of(i, m, k, incx != 1, cj);
      cf xi = cxref::load(x + 2 * i * incx);
      if (conj_x) xi = cxref::conj(xi);
      const cf p = (fb & k1c_scalar_first) ? cxref::mul(f, t, xi) : cxref::mul(f, xi, t);
      cf r = p;
      if (k != k1c_case::store) {
        const cf old = cxref::load(cj + 2 * i);
        if (k == k1c_case::update) {
          r = (fb & k1c_product_first) ? cxref::add_first(p, old) : cxref::add_first(old, p);
        } else {
          const cf q = (fb & k1c_beta_first) ? cxref::mul(f, b, old) : cxref::mul(f, old, b);
          r = cxref::add_first(q, p);
        }
      }
      cxref::store(cj + 2 * i, r);
    }
  }
}

}  // namespace ref
}  // namespace qvn

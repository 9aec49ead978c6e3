// Scalar reference programs of the avx CTRMM kernels, written from their
// arithmetic rules: each complex product is four rounded real products and
// one rounded difference or sum (no fusion), conjugation flips a sign bit,
// and each kernel's sums are associated exactly as that kernel fixes them.
#pragma once

#include <cstdint>
#include <vector>

#include "blas1/level1_entry.h"
#include "blas3/c/ctrsm_test_ref.h"

namespace ctrmm_avx_ref {

using ctrsm_ref::add;
using ctrsm_ref::conj;
using ctrsm_ref::cx;
using ctrsm_ref::mul;

inline cx ld(const float* p) { return {p[0], p[1]}; }
inline void st(float* p, cx v) { p[0] = v.re, p[1] = v.im; }
inline bool is_one(cx v) { return v.re == 1.0f && v.im == 0.0f; }

enum op_kind { op_n = 0, op_t = 1, op_c = 2 };

// op(A)(k, j) of the triangle as stored.
inline cx op_elem(const float* a, int64_t lda, int op, int64_t k, int64_t j) {
  const int64_t r = op == op_n ? k : j, c = op == op_n ? j : k;
  const cx v = ld(a + 2 * (r + c * lda));
  return op == op_c ? conj(v) : v;
}

// ---- side R, order n: B := alpha*B*op(A) -----------------------------------------------------
// n = 2 .. 8: new B(r, j) = sum over k in increasing order, strictly from the
// left, of t(k, j)*B(r, k) with t = op(A)(k, j)*alpha (op(A)(k, j) when alpha
// is one); the diagonal term is t(j, j)*B (non-unit), alpha*B (unit) or B
// itself (unit, alpha one). n = 1 is the scaling of column 0 by its factor
// (none for unit, alpha one); n = 2, unit, alpha one is the column update
// through caxpy_front. n > 8: the column-by-column walk (diagonal term
// first, the others away from the diagonal, every multiplier with alpha, a
// factor of exactly one skipped).
inline void right_small(bool upper, int op, bool nonunit, int64_t m, int64_t n, cx al,
                        const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 0) return;
  const bool op_upper = upper == (op == op_n), one = is_one(al);
  auto B = [&](int64_t i, int64_t j) { return b + 2 * (i + j * ldb); };
  if (n == 1) {
    if (!nonunit && one) return;
    const cx s = nonunit ? (one ? op_elem(a, lda, op, 0, 0) : mul(op_elem(a, lda, op, 0, 0), al)) : al;
    for (int64_t i = 0; i < m; ++i) st(B(i, 0), mul(s, ld(B(i, 0))));
    return;
  }
  if (n == 2 && !nonunit && one) {
    const int64_t src = op_upper ? 0 : 1, dst = 1 - src, inc = 1;
    const cx s = op_elem(a, lda, op, src, dst);
    qvn::caxpy_front(&m, &s.re, B(0, src), &inc, B(0, dst), &inc);
    return;
  }
  if (n <= 8) {
    std::vector<cx> in(static_cast<size_t>(n));
    for (int64_t i = 0; i < m; ++i) {
      for (int64_t k = 0; k < n; ++k) in[k] = ld(B(i, k));
      for (int64_t j = 0; j < n; ++j) {
        if (!nonunit && one && j == (op_upper ? 0 : n - 1)) continue;
        const int64_t lo = op_upper ? 0 : j, hi = op_upper ? j : n - 1;
        cx s{};
        for (int64_t k = lo; k <= hi; ++k) {
          cx term;
          if (k == j && !nonunit) term = one ? in[k] : mul(al, in[k]);
          else {
            const cx e = op_elem(a, lda, op, k, j);
            term = mul(one ? e : mul(e, al), in[k]);
          }
          s = k == lo ? term : add(s, term);
        }
        st(B(i, j), s);
      }
    }
    return;
  }
  auto step = [&](int64_t k) {
    const int64_t j0 = op_upper ? k + 1 : 0, j1 = op_upper ? n : k;
    for (int64_t j = j0; j < j1; ++j) {
      const cx t = mul(op_elem(a, lda, op, k, j), al);
      for (int64_t i = 0; i < m; ++i) st(B(i, j), add(ld(B(i, j)), mul(t, ld(B(i, k)))));
    }
    const cx s = nonunit ? mul(op_elem(a, lda, op, k, k), al) : al;
    if (!is_one(s))
      for (int64_t i = 0; i < m; ++i) st(B(i, k), mul(s, ld(B(i, k))));
  };
  if (op_upper)
    for (int64_t k = n - 1; k >= 0; --k) step(k);
  else
    for (int64_t k = 0; k < n; ++k) step(k);
}

}  // namespace ctrmm_avx_ref

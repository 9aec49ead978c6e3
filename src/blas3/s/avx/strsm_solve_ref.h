// Scalar reference programs of the avx STRSM leaf pieces: the packed form
// of a diagonal block and the solve of its kernels, read from A directly.
// Baseline code (namespace qvn::ref) for the tests.
//
// Solve index s, physical index p(s) = s (forward) or n-1-s (backward).
// Side L is forward when op(A) is lower, side R when op(A) is upper.
// c(s, t), t < s:
//   L lower A, L upper A, R upper A^T, R lower A^T:  A(p(s), p(t))
//   L upper A^T, L lower A^T, R upper A, R lower A:  A(p(t), p(s))
// Each solution: b(p(s)) minus c(s, t)*x(t) for t = 0 .. s-1 rising, each
// product and difference rounded, then times the reciprocal 1/d(s) (one
// rounded division), divided by d(s), or left (unit).
#pragma once

#include <cstdint>
#include <vector>

namespace qvn {
namespace ref {

enum class strsm_diag_form { inv, div, unit };

struct strsm_solve_order {
  bool left, upper, trans;
  int64_t n;
  bool forward() const { return left ? (upper == trans) : (upper != trans); }
  int64_t p(int64_t s) const { return forward() ? s : n - 1 - s; }
  float c(const float* a, int64_t lda, int64_t s, int64_t t) const {
    const bool s_row = left ? !trans : trans;
    return s_row ? a[p(s) + p(t) * lda] : a[p(t) + p(s) * lda];
  }
};

// The packed buffer: blocks of 8 (side L) or 4 then single rows (side R);
// per block the earlier variables' coefficients (block rows innermost),
// then the triangle row by row with its diagonal slot (non-unit).
inline std::vector<float> strsm_pack_ref(bool left, bool upper, bool trans, strsm_diag_form d,
                                         int64_t n, const float* a, int64_t lda) {
  const strsm_solve_order o{left, upper, trans, n};
  std::vector<float> v;
  auto slot = [&](int64_t s) {
    const float x = a[o.p(s) * (lda + 1)];
    if (d == strsm_diag_form::inv) v.push_back(1.0f / x);
    else if (d == strsm_diag_form::div) v.push_back(x);
  };
  const int64_t blk = left ? 8 : 4;
  for (int64_t s0 = 0; s0 + blk <= n; s0 += blk) {
    for (int64_t t = 0; t < s0; ++t)
      for (int64_t u = 0; u < blk; ++u) v.push_back(o.c(a, lda, s0 + u, t));
    for (int64_t u = 0; u < blk; ++u) {
      for (int64_t w = 0; w < u; ++w) v.push_back(o.c(a, lda, s0 + u, s0 + w));
      slot(s0 + u);
    }
  }
  for (int64_t s = n / blk * blk; s < n; ++s) {
    for (int64_t t = 0; t < s; ++t) v.push_back(o.c(a, lda, s, t));
    slot(s);
  }
  return v;
}

// The kernels' solve of rows 0..m-1 / columns 0..n-1 of B: side L one
// column at a time (order m), side R one row at a time (order n).
inline void strsm_solve_ref(bool left, bool upper, bool trans, strsm_diag_form d, int64_t m,
                            int64_t n, const float* a, int64_t lda, float* b, int64_t ldb) {
  const int64_t k = left ? m : n;
  const strsm_solve_order o{left, upper, trans, k};
  std::vector<float> x(static_cast<size_t>(k));
  for (int64_t v = 0; v < (left ? n : m); ++v) {
    auto B = [&](int64_t s) -> float& {
      return left ? b[o.p(s) + v * ldb] : b[v + o.p(s) * ldb];
    };
    for (int64_t s = 0; s < k; ++s) {
      float t = B(s);
      for (int64_t q = 0; q < s; ++q) t = t - o.c(a, lda, s, q) * x[q];
      const float dd = a[o.p(s) * (lda + 1)];
      if (d == strsm_diag_form::inv) t = t * (1.0f / dd);
      else if (d == strsm_diag_form::div) t = t / dd;
      x[s] = t;
      B(s) = t;
    }
  }
}

}  // namespace ref
}  // namespace qvn

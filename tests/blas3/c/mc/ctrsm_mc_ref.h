// Scalar reference programs of the mc CTRSM kernels, written from their
// arithmetic rules: the complex product with four rounded products and no
// fusion, quotients and reciprocals formed in double, the order in which
// each element receives its terms, and where the layout of B decides that
// order. Plus the small fixtures the mc CTRSM tests share.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/c/ctrsm_test_ref.h"

namespace ctrsm_mc_ref {

using ctrsm_ref::conj;
using ctrsm_ref::cx;
using ctrsm_ref::mul;
using ctrsm_ref::quot;
using ctrsm_ref::sub;

inline cx at(const float* p, int64_t ld, int64_t i, int64_t j) {
  return {p[2 * (i + j * ld)], p[2 * (i + j * ld) + 1]};
}
inline void put(float* p, int64_t ld, int64_t i, int64_t j, cx v) {
  p[2 * (i + j * ld)] = v.re;
  p[2 * (i + j * ld) + 1] = v.im;
}
inline bool is_one(cx a) { return a.re == 1.0f && a.im == 0.0f; }

// ---- right side, diagonal blocks ----------------------------------------------------------------
// op 'N', 'T' or 'C'. The columns of X are found first to last when op(A)
// is upper triangular.
inline bool forward(bool upper, char op) { return upper == (op == 'N'); }
// The factor of x_k in the equation of column j: op(A)(k, j).
inline cx factor(const float* a, int64_t lda, char op, int64_t j, int64_t k) {
  if (op == 'N') return at(a, lda, k, j);
  const cx v = at(a, lda, j, k);
  return op == 'C' ? conj(v) : v;
}
// Rows that the one-row step takes: s = 2 and the peel decided by the
// address of B's last column; too few rows, or an address off the 8-byte
// grid, sends every row there.
inline std::vector<bool> single_rows(int64_t m, const void* last_col) {
  std::vector<bool> one(m > 0 ? m : 0, true);
  const uintptr_t ad = reinterpret_cast<uintptr_t>(last_col);
  const int64_t p = ad % 16 == 8 ? 1 : 0;
  if (m < 2 || ad % 8 != 0 || m < p + 2) return one;
  const int64_t r = m - (m - p) % 2;
  for (int64_t i = p; i < r; ++i) one[i] = false;
  return one;
}

// X*op(A) = alpha*B in place, as the diagonal-block kernels compute it.
inline void right_case(bool upper, char op, bool unit, int64_t m, int64_t n, cx alpha,
                       const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 0 || m <= 0) return;
  const bool fw = forward(upper, op), one = is_one(alpha);
  auto col = [&](int64_t s) { return fw ? s : n - 1 - s; };
  auto diag = [&](int64_t j) { return factor(a, lda, op, j, j); };
  const int64_t written = op == 'C' ? 4 : 8;
  if (n > written && op != 'N') {
    // Column loop: reciprocal in single, pushes, alpha last.
    for (int64_t s = 0; s < n; ++s) {
      const int64_t k = col(s);
      if (!unit) {
        const cx r = quot({1.0f, 0.0f}, diag(k));
        for (int64_t i = 0; i < m; ++i) put(b, ldb, i, k, mul(r, at(b, ldb, i, k)));
      }
      for (int64_t u = s + 1; u < n; ++u) {
        const int64_t j = col(u);
        const cx f = factor(a, lda, op, j, k);
        for (int64_t i = 0; i < m; ++i)
          put(b, ldb, i, j, sub(at(b, ldb, i, j), mul(f, at(b, ldb, i, k))));
      }
      if (!one)
        for (int64_t i = 0; i < m; ++i) put(b, ldb, i, k, mul(alpha, at(b, ldb, i, k)));
    }
    return;
  }
  // Row solve; the forward unit unscaled one-row step takes the last
  // column's nearest term first (orders 4 to 8 of upper N, 4 of lower T/C).
  const bool front_order =
      fw && unit && one && (op == 'N' ? (n >= 4 && n <= 8) : n == 4);
  const std::vector<bool> single = single_rows(m, b + 2 * (n - 1) * ldb);
  std::vector<cx> x(n);
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = col(s);
      const cx v = at(b, ldb, i, j);
      x[s] = one ? v : mul(alpha, v);
    }
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = col(s);
      cx t = x[s];
      std::vector<int64_t> ord;
      if (front_order && single[i] && s == n - 1) {
        ord.push_back(s - 1);
        for (int64_t u = 0; u < s - 1; ++u) ord.push_back(u);
      } else {
        for (int64_t u = 0; u < s; ++u) ord.push_back(u);
      }
      for (int64_t u : ord) t = sub(t, mul(factor(a, lda, op, j, col(u)), x[u]));
      x[s] = unit ? t : quot(t, diag(j));
    }
    for (int64_t s = 0; s < n; ++s) put(b, ldb, i, col(s), x[s]);
  }
}

// ---- fixtures -------------------------------------------------------------------------------------
// Values of varied magnitude, so that a different order of the same terms
// rounds differently.
inline void fill(float* v, int64_t count, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-3, 3);
  for (int64_t i = 0; i < count; ++i) v[i] = std::ldexp(u(g), e(g));
}
// A triangle-friendly matrix: diagonal well away from zero.
inline void fill_tri(float* a, int64_t n, int64_t lda, uint32_t seed) {
  fill(a, 2 * lda * n, seed);
  for (int64_t j = 0; j < n; ++j) {
    a[2 * (j + j * lda)] = 2.0f + std::fabs(a[2 * (j + j * lda)]);
  }
}

// A float buffer whose data start `offset` bytes past a 64-byte boundary.
struct placed {
  std::vector<float> mem;
  float* p;
  placed(int64_t floats, int offset_bytes) : mem(floats + 32) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(mem.data());
    const uintptr_t al = (base + 63) / 64 * 64;
    p = reinterpret_cast<float*>(al + offset_bytes);
  }
};

inline bool same(const float* x, const float* y, int64_t count) {
  return std::memcmp(x, y, 4 * count) == 0;
}

}  // namespace ctrsm_mc_ref

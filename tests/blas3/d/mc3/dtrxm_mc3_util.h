// Helpers of the mc3 DTRMM and DTRSM tests: triangular operands whose
// unused parts hold NaN, a long double product, and the check of a result
// against it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "support/arrays.h"

namespace dtrxm_test {

const double nan_ = std::numeric_limits<double>::quiet_NaN();
const double inf_ = std::numeric_limits<double>::infinity();

struct tri_case {
  bool left, upper, trans, unit;
};

// The sixteen combinations of side, triangle, transposition and diagonal.
inline std::vector<tri_case> all_cases() {
  std::vector<tri_case> v;
  for (int s = 0; s < 16; ++s) v.push_back({(s & 8) != 0, (s & 4) != 0, (s & 2) != 0, (s & 1) != 0});
  return v;
}
inline std::string name(const tri_case& c) {
  return std::string(c.left ? "L" : "R") + (c.upper ? "U" : "L") + (c.trans ? "T" : "N") +
         (c.unit ? "U" : "N");
}

// An order-n triangle with leading dimension lda: the named triangle from
// `fill` (the diagonal kept away from zero), everything else NaN, and NaN
// on the diagonal when it is unit.
struct tri {
  int64_t n, lda;
  std::vector<double> a;
  template <class F>
  tri(int64_t n_, int64_t lda_, bool upper, bool unit, F fill) : n(n_), lda(lda_) {
    a.assign(static_cast<size_t>(lda * n + 1), nan_);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) {
        if (upper ? i > j : i < j) continue;
        if (i == j && unit) continue;
        a[i + j * lda] = fill(i, j);
      }
  }
  // Element (i, j) of op(A) with the unit diagonal counted as 1.
  double op(int64_t i, int64_t j, bool upper, bool trans, bool unit) const {
    if (trans) std::swap(i, j);
    if (i == j) return unit ? 1.0 : a[i + j * lda];
    if (upper ? i > j : i < j) return 0.0;
    return a[i + j * lda];
  }
};

inline tri wild_tri(int64_t n, int64_t lda, bool upper, bool unit, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(0.5, 2.0), s(-1.0, 1.0);
  return tri(n, lda, upper, unit, [&](int64_t i, int64_t j) { return i == j ? u(g) : s(g); });
}

// alpha*op(A)*B or alpha*B*op(A) in long double, with the absolute sums
// for the error bound.
struct product {
  std::vector<long double> v, mag;
};
inline product trmm_ld(const tri_case& c, int64_t m, int64_t n, double alpha, const tri& t,
                       const double* b, int64_t ldb) {
  product p;
  p.v.assign(static_cast<size_t>(m * n), 0.0L);
  p.mag.assign(static_cast<size_t>(m * n), 0.0L);
  const int64_t k = c.left ? m : n;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0, g = 0;
      for (int64_t q = 0; q < k; ++q) {
        const long double x = c.left ? static_cast<long double>(t.op(i, q, c.upper, c.trans, c.unit)) * b[q + j * ldb]
                                     : static_cast<long double>(b[i + q * ldb]) * t.op(q, j, c.upper, c.trans, c.unit);
        s += x;
        g += std::fabs(x);
      }
      p.v[i + j * m] = alpha * s;
      p.mag[i + j * m] = std::fabs(alpha) * g;
    }
  return p;
}

// The m x n block of b agrees with p within a bound for k terms.
inline void expect_close(const product& p, int64_t m, int64_t n, int64_t k, const double* b,
                         int64_t ldb, const std::string& what) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const long double want = p.v[i + j * m];
      const long double tol = p.mag[i + j * m] * (k + 3) * 0x1p-52L + 1e-300L;
      ASSERT_LE(std::fabs(b[i + j * ldb] - want), tol)
          << what << " at (" << i << "," << j << "): " << b[i + j * ldb] << " vs "
          << static_cast<double>(want);
    }
}

// A padded m x n matrix (ldb >= m), rows past m and the column after n
// holding a sentinel.
struct mat {
  int64_t m, n, ld;
  std::vector<double> v;
  mat(int64_t m_, int64_t n_, int64_t ld_, uint32_t seed) : m(m_), n(n_), ld(ld_) {
    v.assign(static_cast<size_t>(ld * (n + 1)), -3.75);
    std::vector<double> w(static_cast<size_t>(m * n) + 1);
    qvn_test::fill_wide(w.data(), m * n, seed, -3, 3);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) v[i + j * ld] = w[i + j * m];
  }
  double* p() { return v.data(); }
  // Everything outside the m x n block still holds the sentinel.
  bool outside_intact() const {
    for (int64_t j = 0; j <= n; ++j)
      for (int64_t i = 0; i < ld; ++i)
        if ((i >= m || j >= n) && !qvn_test::same_bits(v[i + j * ld], -3.75)) return false;
    return true;
  }
};

}  // namespace dtrxm_test

// Helpers of the single-precision triangular tests of the mc3 and avx
// targets: triangles whose unused parts hold NaN, matrices with a sentinel
// border, values of widely spread magnitude (so that other orders of the
// sums round differently), and the long double residual of a solve.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace strxm_test {

const float nan_ = std::numeric_limits<float>::quiet_NaN();
const float inf_ = std::numeric_limits<float>::infinity();

inline bool same_bits(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }

struct tri_case {
  bool left, upper, trans, unit;
};
inline std::vector<tri_case> all_cases() {
  std::vector<tri_case> v;
  for (int s = 0; s < 16; ++s) v.push_back({(s & 8) != 0, (s & 4) != 0, (s & 2) != 0, (s & 1) != 0});
  return v;
}
inline std::string name(const tri_case& c) {
  return std::string(c.left ? "L" : "R") + (c.upper ? "U" : "L") + (c.trans ? "T" : "N") +
         (c.unit ? "U" : "N");
}

// Spread values: a random sign, mantissa and a binary exponent in
// [emin, emax].
inline float wide(std::mt19937& g, int emin, int emax) {
  std::uniform_real_distribution<float> u(1.0f, 2.0f);
  std::uniform_int_distribution<int> e(emin, emax), s(0, 1);
  const float v = std::ldexp(u(g), e(g));
  return s(g) ? -v : v;
}

// An order-n triangle (leading dimension lda): the named triangle with
// spread off-diagonal values scaled by 1/n and a diagonal in [1, 2) of
// either sign; everything else NaN, and NaN on a unit diagonal.
struct tri {
  int64_t n, lda;
  bool upper, unit;
  std::vector<float> a;
  tri(int64_t n_, int64_t lda_, bool upper_, bool unit_, uint32_t seed)
      : n(n_), lda(lda_), upper(upper_), unit(unit_) {
    std::mt19937 g(seed);
    a.assign(static_cast<size_t>(lda * n + 1), nan_);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) {
        if (upper ? i > j : i < j) continue;
        if (i == j) {
          if (!unit) a[i + j * lda] = wide(g, 0, 0);
        } else {
          a[i + j * lda] = wide(g, -3, 1) / static_cast<float>(n);
        }
      }
  }
  // Element (i, j) of op(A), the unit diagonal counted as 1.
  long double op(int64_t i, int64_t j, bool trans) const {
    if (trans) std::swap(i, j);
    if (i == j) return unit ? 1.0L : a[i + j * lda];
    if (upper ? i > j : i < j) return 0.0L;
    return a[i + j * lda];
  }
};

// An m x n matrix with leading dimension ld >= m; rows past m and one
// column past n hold a sentinel.
struct mat {
  int64_t m, n, ld;
  std::vector<float> v;
  mat(int64_t m_, int64_t n_, int64_t ld_, uint32_t seed) : m(m_), n(n_), ld(ld_) {
    std::mt19937 g(seed);
    v.assign(static_cast<size_t>(ld * (n + 1)), -3.75f);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) v[i + j * ld] = wide(g, -4, 4);
  }
  float* p() { return v.data(); }
  float at(int64_t i, int64_t j) const { return v[i + j * ld]; }
  bool outside_intact() const {
    for (int64_t j = 0; j <= n; ++j)
      for (int64_t i = 0; i < ld; ++i)
        if ((i >= m || j >= n) && !same_bits(v[i + j * ld], -3.75f)) return false;
    return true;
  }
};

// The m x n block of x and y bitwise equal.
inline void expect_same(const mat& x, const mat& y, const std::string& what) {
  for (int64_t j = 0; j < x.n; ++j)
    for (int64_t i = 0; i < x.m; ++i)
      ASSERT_TRUE(same_bits(x.at(i, j), y.at(i, j)))
          << what << " at (" << i << "," << j << "): " << x.at(i, j) << " vs " << y.at(i, j);
  EXPECT_TRUE(x.outside_intact()) << what;
}

// x solves op(A)*x = alpha*b0 (left) or x*op(A) = alpha*b0: the residual
// in long double, bounded relative to |op(A)|*|x| + |alpha*b0|.
inline void expect_solves(const tri_case& c, const tri& t, float alpha, const mat& b0,
                          const mat& x, const std::string& what) {
  const int64_t m = x.m, n = x.n, k = c.left ? m : n;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0, g = 0;
      for (int64_t q = 0; q < k; ++q) {
        const long double p = c.left ? t.op(i, q, c.trans) * x.at(q, j)
                                     : static_cast<long double>(x.at(i, q)) * t.op(q, j, c.trans);
        s += p;
        g += std::fabs(p);
      }
      const long double rhs = static_cast<long double>(alpha) * b0.at(i, j);
      const long double tol = (g + std::fabs(rhs)) * (4 * k + 8) * 0x1p-24L;
      ASSERT_LE(std::fabs(s - rhs), tol) << what << " at (" << i << "," << j << ")";
    }
  EXPECT_TRUE(x.outside_intact()) << what;
}

// alpha*op(A)*B (left) or alpha*B*op(A) in long double, compared within a
// bound for k terms.
inline void expect_product(const tri_case& c, const tri& t, float alpha, const mat& b0, const mat& x,
                    const std::string& what) {
  const int64_t m = x.m, n = x.n, k = c.left ? m : n;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0, g = 0;
      for (int64_t q = 0; q < k; ++q) {
        const long double p = c.left ? t.op(i, q, c.trans) * b0.at(q, j)
                                     : static_cast<long double>(b0.at(i, q)) * t.op(q, j, c.trans);
        s += p;
        g += std::fabs(p);
      }
      const long double want = alpha * s, tol = std::fabs(alpha) * g * (k + 4) * 0x1p-23L;
      ASSERT_LE(std::fabs(x.at(i, j) - want), tol) << what << " at (" << i << "," << j << ")";
    }
  EXPECT_TRUE(x.outside_intact()) << what;
}

}  // namespace strxm_test

// Shared helpers of the DTRSM tests: the sixteen option cases, a triangular
// A that is well conditioned and holds NaN wherever the solver must not
// read (the other triangle; the diagonal when it is unit), and the
// long-double residual check of a solution.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/sanitized.h"

namespace qvn_test {

struct trsm_case {
  char side, uplo, trans, diag;
  std::string name() const { return std::string{side, uplo, trans, diag}; }
  bool left() const { return side == 'L' || side == 'l'; }
  bool upper() const { return uplo == 'U' || uplo == 'u'; }
  bool transposed() const { return !(trans == 'N' || trans == 'n'); }
  bool unit() const { return !(diag == 'N' || diag == 'n'); }
};

inline std::vector<trsm_case> all_trsm_cases() {
  std::vector<trsm_case> v;
  for (char s : {'L', 'R'})
    for (char u : {'U', 'L'})
      for (char t : {'N', 'T'})
        for (char d : {'N', 'U'}) v.push_back({s, u, t, d});
  return v;
}

const double kTrsmNaN = std::numeric_limits<double>::quiet_NaN();

// A of order k with leading dimension lda: the named triangle holds values
// below 1/k in magnitude off the diagonal and 1.5 .. 2.5 (random sign) on a
// non-unit diagonal, so every solve is well conditioned; the other triangle
// and a unit diagonal hold NaN.
inline std::vector<double> make_tri(const trsm_case& c, int64_t k, int64_t lda, uint32_t seed) {
  std::vector<double> a(static_cast<size_t>(lda * (k > 0 ? k : 1)), kTrsmNaN);
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int64_t j = 0; j < k; ++j)
    for (int64_t i = 0; i < k; ++i) {
      double& x = a[static_cast<size_t>(i + j * lda)];
      if (i == j) {
        if (!c.unit()) x = (2.0 + 0.5 * u(g)) * (u(g) < 0 ? -1.0 : 1.0);
      } else if ((i < j) == c.upper()) {
        x = u(g) / static_cast<double>(k);
      }
    }
  return a;
}

inline std::vector<double> make_b(int64_t m, int64_t n, int64_t ldb, uint32_t seed) {
  std::vector<double> b(static_cast<size_t>(ldb * (n > 0 ? n : 1)), -777.0);
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(-3, 3);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) b[static_cast<size_t>(i + j * ldb)] = std::ldexp(u(g), e(g));
  return b;
}

// Checks op(A)*X = alpha*B0 (left) or X*op(A) = alpha*B0 (right) entry by
// entry in long double, each within 4*(k+2)*eps of the sum of the
// magnitudes involved; rows m .. ldb-1 of X must still hold b0's values.
inline void expect_trsm_residual(const trsm_case& c, int64_t m, int64_t n, double alpha,
                                 const double* a, int64_t lda, const double* b0, const double* x,
                                 int64_t ldb, const std::string& what) {
  const int64_t k = c.left() ? m : n;
  const long double eps = std::numeric_limits<double>::epsilon();
  auto op = [&](int64_t i, int64_t j) -> long double {
    if (i == j) return c.unit() ? 1.0L : a[i + i * lda];
    const int64_t r = c.transposed() ? j : i, s = c.transposed() ? i : j;
    if ((r < s) != c.upper()) return 0.0L;
    return a[r + s * lda];
  };
  int64_t bad = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      if (i == 0)
        for (int64_t r = m; r < ldb; ++r)
          if (std::memcmp(&x[r + j * ldb], &b0[r + j * ldb], sizeof(double)) != 0 && bad++ < 3)
            ADD_FAILURE() << what << ": row " << r << " of column " << j << " written";
      if (!check_entry(i, j, m, n, m * n * k)) continue;
      long double sum = 0, mag = 0;
      for (int64_t l = 0; l < k; ++l) {
        const long double p = c.left() ? op(i, l) * x[l + j * ldb] : x[i + l * ldb] * op(l, j);
        sum += p;
        mag += std::fabs(p);
      }
      const long double rhs = static_cast<long double>(alpha) * b0[i + j * ldb];
      const long double tol = 4.0L * (k + 2) * eps * (mag + std::fabs(rhs)) + 1e-300L;
      if (!(std::fabs(sum - rhs) <= tol) && bad++ < 3)
        ADD_FAILURE() << what << ": residual at (" << i << "," << j << ") " << double(sum - rhs)
                      << " > " << double(tol);
    }
}

// The largest relative residual over B, in long double:
// |op(A)*X - alpha*B0| / (|op(A)|*|X| + |alpha*B0|) (left), or the same with
// X*op(A) (right). Triangle and diagonal as the flags say; the other
// triangle (and a unit diagonal) are never read.
inline double trsm_residual_ratio(bool left, bool up, bool nt, bool unit, int64_t m, int64_t n,
                                  const double* a, int64_t lda, const double* x, const double* b0,
                                  int64_t ldb, double alpha) {
  const int64_t order = left ? m : n;
  auto opa = [&](int64_t i, int64_t k) -> long double {
    if (i == k) return unit ? 1.0L : static_cast<long double>(a[i + i * lda]);
    const bool in_upper = nt ? i < k : k < i;
    if (in_upper != up) return 0.0L;
    return nt ? a[i + k * lda] : a[k + i * lda];
  };
  double worst = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      if (!check_entry(i, j, m, n, m * n * order)) continue;
      long double s = 0, mag = 0;
      for (int64_t k = 0; k < order; ++k) {
        const long double p = left ? opa(i, k) * static_cast<long double>(x[k + j * ldb])
                                   : static_cast<long double>(x[i + k * ldb]) * opa(k, j);
        s += p;
        mag += std::fabs(p);
      }
      const long double rhs = static_cast<long double>(alpha) * b0[i + j * ldb];
      const long double r = std::fabs(s - rhs) / (mag + std::fabs(rhs) + 1e-300L);
      if (r > worst) worst = static_cast<double>(r);
    }
  return worst;
}

}  // namespace qvn_test

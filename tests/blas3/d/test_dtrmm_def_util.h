// Shared pieces of the DTRMM tests of the def target and the reproducible
// mode: the sixteen cases, triangles whose unread parts hold NaN, and the
// long-double check of a result.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/arrays.h"

namespace dtrmm_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct tcase {
  bool left, upper, trans, unit;
  const char* side() const { return left ? "L" : "R"; }
  const char* uplo() const { return upper ? "U" : "L"; }
  const char* transa() const { return trans ? "T" : "N"; }
  const char* diag() const { return unit ? "U" : "N"; }
  std::string name() const {
    return std::string(side()) + uplo() + transa() + diag();
  }
};

inline std::vector<tcase> all_cases() {
  std::vector<tcase> v;
  for (int s = 0; s < 2; ++s)
    for (int u = 0; u < 2; ++u)
      for (int t = 0; t < 2; ++t)
        for (int d = 0; d < 2; ++d) v.push_back({s == 0, u == 0, t == 1, d == 1});
  return v;
}

// A triangle of order k in an lda by k array: wide values in the triangle,
// NaN in the opposite triangle and, for a unit diagonal, on the diagonal,
// so that reading either poisons the result.
inline void fill_triangle(double* a, int64_t k, int64_t lda, bool upper, bool unit,
                          uint32_t seed) {
  qvn_test::fill_wide(a, lda * k, seed, -2, 2);
  for (int64_t j = 0; j < k; ++j)
    for (int64_t i = 0; i < k; ++i) {
      const bool strict_other = upper ? i > j : i < j;
      if (strict_other || (i == j && unit)) a[i + j * lda] = kNaN;
    }
}

// Checks B (m by n, ldb) against alpha*op(A)*B0 or alpha*B0*op(A) formed in
// long double, within a bound of the order of the depth times the unit
// roundoff on the sum of the products' magnitudes.
inline ::testing::AssertionResult close_to_exact(const tcase& c, int64_t m, int64_t n,
                                                 double alpha, const double* a, int64_t lda,
                                                 const double* b0, const double* b,
                                                 int64_t ldb) {
  const int64_t k = c.left ? m : n;
  auto opa = [&](int64_t r, int64_t s) -> long double {
    const int64_t i = c.trans ? s : r, j = c.trans ? r : s;  // stored A(i, j)
    if (i == j) return c.unit ? 1.0L : a[i + j * lda];
    if (c.upper ? i > j : i < j) return 0.0L;
    return a[i + j * lda];
  };
  const long double u = std::ldexp(1.0L, -53);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0, mag = 0;
      for (int64_t t = 0; t < k; ++t) {
        const long double p = c.left ? opa(i, t) * b0[t + j * ldb] : b0[i + t * ldb] * opa(t, j);
        s += p;
        mag += std::fabs(p);
      }
      s *= alpha;
      mag *= std::fabs(alpha);
      const long double err = std::fabs(s - b[i + j * ldb]);
      if (!(err <= 2 * (k + 4) * u * mag + 1e-300L))
        return ::testing::AssertionFailure()
               << c.name() << " m=" << m << " n=" << n << " at (" << i << "," << j
               << "): got " << b[i + j * ldb] << " want " << static_cast<double>(s);
    }
  return ::testing::AssertionSuccess();
}

}  // namespace dtrmm_test

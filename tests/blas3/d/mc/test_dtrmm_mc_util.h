// What the mc DTRMM tests share: the sixteen cases, triangles whose
// unread parts hold NaN, and the accuracy check against a long-double
// product.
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
constexpr double kInf = std::numeric_limits<double>::infinity();

struct trmm_case {
  char side, uplo, trans, diag;
  std::string name() const { return std::string{side, uplo, trans, diag}; }
};

// Side L and R, upper and lower, N and T, non-unit and unit.
inline std::vector<trmm_case> all_cases() {
  std::vector<trmm_case> v;
  for (char s : {'L', 'R'})
    for (char u : {'U', 'L'})
      for (char t : {'N', 'T'})
        for (char d : {'N', 'U'}) v.push_back({s, u, t, d});
  return v;
}

inline bool is(char c, char letter) { return (c & ~0x20) == letter; }

// An order-k triangle in an lda by k array: wide values in the named
// triangle, NaN in the other one, and NaN on the diagonal when it is unit
// (so a read of anything the routine must not read shows in the result).
inline void fill_triangle(double* a, int64_t k, int64_t lda, bool upper, bool unit, uint32_t seed) {
  qvn_test::fill_wide(a, lda * k, seed, -2, 2);
  for (int64_t j = 0; j < k; ++j)
    for (int64_t i = 0; i < lda; ++i) {
      const bool in = i < k && (upper ? i < j : i > j);
      if (i == j) {
        if (unit) a[i + j * lda] = kNaN;
      } else if (!in) {
        a[i + j * lda] = kNaN;
      }
    }
}

// Checks every element of the m by n result against alpha*op(A)*B (side L)
// or alpha*B*op(A) (side R) of the original B, computed in long double:
// |got - exact| <= 8 * eps * (k + 2) * sum |terms|.
inline ::testing::AssertionResult close_to_exact(const trmm_case& c, int64_t m, int64_t n,
                                                 double alpha, const double* a, int64_t lda,
                                                 const double* b0, const double* got, int64_t ldb) {
  const bool left = is(c.side, 'L'), upper = is(c.uplo, 'U'), nt = is(c.trans, 'N');
  const bool unit = !is(c.diag, 'N');
  const int64_t k = left ? m : n;
  auto op = [&](int64_t i, int64_t l) -> long double {  // op(A)(i, l)
    const int64_t r = nt ? i : l, q = nt ? l : i;
    if (r == q) return unit ? 1.0L : a[r + q * lda];
    if (upper ? r < q : r > q) return a[r + q * lda];
    return 0.0L;
  };
  const long double eps = std::numeric_limits<double>::epsilon();
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0, mag = 0;
      for (int64_t l = 0; l < k; ++l) {
        const long double t = left ? op(i, l) * b0[l + j * ldb] : b0[i + l * ldb] * op(l, j);
        s += t;
        mag += std::fabs(t);
      }
      s *= alpha;
      mag *= std::fabs(alpha);
      const long double g = got[i + j * ldb];
      if (!(std::fabs(g - s) <= 8 * eps * (k + 2) * mag))
        return ::testing::AssertionFailure()
               << c.name() << " m=" << m << " n=" << n << " element (" << i << "," << j
               << ") got " << static_cast<double>(g) << " exact " << static_cast<double>(s);
    }
  return ::testing::AssertionSuccess();
}

}  // namespace dtrmm_test

// Shared pieces of the avx DGEMM tests: operand values that round
// differently in different orders, guarded storage, bitwise comparison, and
// a long-double product for accuracy checks.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace dgemm_avx_test {

// Full-width mantissas over several binades and both signs: sums of such
// terms change their last bits when the order of additions changes.
inline void fill(double* v, int64_t len, uint32_t seed) { qvn_test::fill_wide(v, len, seed); }
inline std::vector<double> filled(int64_t len, uint32_t seed) {
  std::vector<double> v(static_cast<size_t>(len > 0 ? len : 0));
  fill(v.data(), len, seed);
  return v;
}

using qvn_test::same_bits;

// Storage whose data ends right at a page with no access (or starts right
// after one), so a read past the end (or before the start) faults. One
// spare readable page lies behind data placed at the start.
struct guarded : qvn_test::guarded_array<double> {
  guarded(int64_t count, bool at_end)
      : guarded_array(static_cast<size_t>(count), at_end, qvn_test::page_size()) {}
};

// alpha*op(A)*op(B) + beta*C0 in long double, column-major, ldc = m.
inline std::vector<long double> product_ld(char ta, char tb, int64_t m, int64_t n, int64_t k,
                                          double alpha, const double* a, int64_t lda,
                                          const double* b, int64_t ldb, double beta,
                                          const double* c0, int64_t ldc) {
  std::vector<long double> r(static_cast<size_t>(m * n));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0;
      for (int64_t l = 0; l < k; ++l) {
        const double x = ta == 'N' ? a[i + l * lda] : a[l + i * lda];
        const double y = tb == 'N' ? b[l + j * ldb] : b[j + l * ldb];
        s += static_cast<long double>(x) * y;
      }
      r[i + j * m] = static_cast<long double>(alpha) * s +
                     (beta == 0.0 ? 0.0L : static_cast<long double>(beta) * c0[i + j * ldc]);
    }
  return r;
}

// |C - exact| within a few units of the sum of absolute terms.
inline void expect_close(const double* c, int64_t ldc, const std::vector<long double>& exact,
                         int64_t m, int64_t n, int64_t k, long double scale) {
  const long double tol = (k + 4) * 2.3e-16L * scale;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i)
      ASSERT_LE(std::fabs(static_cast<long double>(c[i + j * ldc]) - exact[i + j * m]), tol)
          << "i=" << i << " j=" << j;
}

}  // namespace dgemm_avx_test

// Shared pieces of the avx DTRSM and DTRMM kernel tests: triangles whose
// unread parts hold NaN, a long-double product for accuracy checks.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace dtrxm_avx_test {

using qvn_test::first_diff;
using qvn_test::same_bits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

inline std::vector<double> filled(int64_t len, uint32_t seed) {
  std::vector<double> v(static_cast<size_t>(len > 0 ? len : 0));
  qvn_test::fill_wide(v.data(), len, seed);
  return v;
}

// Storage of count doubles ending right at an inaccessible page.
struct guarded : qvn_test::guarded_array<double> {
  explicit guarded(int64_t count, bool at_end = true)
      : guarded_array(static_cast<size_t>(count > 0 ? count : 1), at_end, qvn_test::page_size()) {}
};

// An order-n triangle in an lda x n array: the named triangle holds wide
// values (the diagonal between 1 and 2 in magnitude, so solves stay tame),
// everything outside it NaN, and the diagonal NaN too when unit.
inline std::vector<double> triangle(int64_t n, int64_t lda, bool upper, bool unit, uint32_t seed) {
  std::vector<double> a = filled(lda * (n > 0 ? n : 1), seed);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < lda; ++i) {
      double& x = a[i + j * lda];
      if (i >= n || (upper ? i > j : i < j)) x = kNaN;
      else if (i == j) x = unit ? kNaN : std::copysign(1.0 + std::fabs(x) / 64.0, x);
      else x = x / 4.0;
    }
  return a;
}

// op(A)(i, k) of a stored triangle, with the diagonal 1 when unit and the
// other triangle 0.
inline long double op_tri(const std::vector<double>& a, int64_t lda, bool upper, bool trans,
                          bool unit, int64_t i, int64_t k) {
  const int64_t r = trans ? k : i, c = trans ? i : k;
  if (r == c) return unit ? 1.0L : a[r + c * lda];
  if (upper ? r > c : r < c) return 0.0L;
  return a[r + c * lda];
}

// alpha*op(A)*B (left) or alpha*B*op(A) in long double, m x n, ld m.
inline std::vector<long double> trmm_ld(bool left, bool upper, bool trans, bool unit, int64_t m,
                                        int64_t n, double alpha, const std::vector<double>& a,
                                        int64_t lda, const double* b, int64_t ldb) {
  std::vector<long double> r(static_cast<size_t>(m * n));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0;
      if (left)
        for (int64_t k = 0; k < m; ++k) s += op_tri(a, lda, upper, trans, unit, i, k) * b[k + j * ldb];
      else
        for (int64_t k = 0; k < n; ++k) s += b[i + k * ldb] * op_tri(a, lda, upper, trans, unit, k, j);
      r[i + j * m] = s * alpha;
    }
  return r;
}

}  // namespace dtrxm_avx_test

// Shared pieces of the symmetric and Hermitian level-3 tests: wide-exponent
// operands (sums round differently in different orders), C with its other
// triangle NaN-filled, long-double accuracy checks and bitwise comparison.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "blas3/symmetric/symmetric.h"
#include "support/targets.h"

namespace sym_test {

using qvn_test::target;

inline std::vector<float> wide(int64_t len, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-5, 5);
  std::vector<float> v(static_cast<size_t>(len));
  for (auto& x : v) x = std::ldexp(u(g), e(g));
  return v;
}

inline bool same_bits(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }
inline bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
}

// Whether element (i, j) of an n by n matrix lies in the uplo triangle.
inline bool in_tri(bool upper, int64_t i, int64_t j) { return upper ? i <= j : i >= j; }

// C of n columns (leading dimension ldc, `w` floats per element): the uplo
// triangle from `seed`, every other float (other triangle and the rows past
// n) a quiet NaN with a payload, so a stray read or write shows.
inline std::vector<float> c_with_nan(bool upper, int64_t n, int64_t ldc, int w, uint32_t seed) {
  std::vector<float> c = wide(ldc * n * w, seed);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < ldc; ++i)
      if (i >= n || !in_tri(upper, i, j))
        for (int p = 0; p < w; ++p) c[(i + j * ldc) * w + p] = nan;
  return c;
}

// Every float outside the uplo triangle kept its bits.
inline ::testing::AssertionResult outside_kept(bool upper, int64_t n, int64_t ldc, int w,
                                               const std::vector<float>& before,
                                               const std::vector<float>& after) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < ldc; ++i)
      if (i >= n || !in_tri(upper, i, j))
        for (int p = 0; p < w; ++p) {
          const size_t x = static_cast<size_t>((i + j * ldc) * w + p);
          if (!same_bits(before[x], after[x]))
            return ::testing::AssertionFailure() << "element (" << i << ", " << j << ") changed";
        }
  return ::testing::AssertionSuccess();
}

// Operand row p of X (p < n) at step l: X(p, l) for trans N, X(l, p) otherwise.
inline float op_at(const std::vector<float>& x, int64_t ld, bool notrans, int64_t p, int64_t l) {
  return notrans ? x[p + l * ld] : x[l + p * ld];
}

// alpha*sum_l X(i,l)Y(j,l) [+ the same with X and Y swapped] + beta*C0 in
// long double against the result, on the uplo triangle; the bound is a few
// roundings per term of the absolute sums.
inline ::testing::AssertionResult real_accurate(bool upper, bool notrans, int64_t n, int64_t k,
                                                float alpha, const std::vector<float>& a,
                                                int64_t lda, const std::vector<float>* b,
                                                int64_t ldb, float beta,
                                                const std::vector<float>& c0,
                                                const std::vector<float>& c, int64_t ldc) {
  const long double eps = std::numeric_limits<float>::epsilon();
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (!in_tri(upper, i, j)) continue;
      long double s = 0, mag = 0;
      for (int64_t l = 0; l < k; ++l) {
        long double t = static_cast<long double>(op_at(a, lda, notrans, i, l)) *
                        (b ? op_at(*b, ldb, notrans, j, l) : op_at(a, lda, notrans, j, l));
        if (b) t += static_cast<long double>(op_at(*b, ldb, notrans, i, l)) *
                    op_at(a, lda, notrans, j, l);
        s += t;
        mag += std::fabs(t) * 2;
      }
      long double ref = alpha * s, m = std::fabs(alpha) * mag;
      if (beta != 0.0f) {
        ref += static_cast<long double>(beta) * c0[i + j * ldc];
        m += std::fabs(static_cast<long double>(beta) * c0[i + j * ldc]);
      }
      const long double got = c[i + j * ldc];
      if (!(std::fabs(got - ref) <= (k + 4) * eps * m + 1e-30L))
        return ::testing::AssertionFailure()
               << "C(" << i << ", " << j << ") = " << static_cast<double>(got) << ", expected "
               << static_cast<double>(ref);
    }
  return ::testing::AssertionSuccess();
}

}  // namespace sym_test

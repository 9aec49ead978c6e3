// Helpers of the SGEMM tests: data on which other summation orders round
// differently, operands placed at chosen offsets from a 16-byte boundary,
// bitwise comparison with the first differing element named, and the
// long-double check of a product.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/sanitized.h"

namespace sgemm_test {

// Values spread over binades with full mantissas: sums of a few dozen of
// them round differently in almost any other order.
inline std::vector<float> spread(size_t count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  std::uniform_int_distribution<int> e(-8, 8);
  std::vector<float> v(count);
  for (float& d : v) d = std::ldexp(1 + u(rng), e(rng)) * (u(rng) < 0 ? -1.0f : 1.0f);
  return v;
}

// A copy of v whose first element lies `shift` floats past a 64-byte
// boundary (the storage keeps it alive).
struct placed {
  std::vector<float> store;
  float* p = nullptr;
  placed(const std::vector<float>& v, int64_t shift) : store(v.size() + 32) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(store.data());
    p = store.data() + ((64 - base % 64) % 64) / 4 + shift;
    if (!v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(float));
  }
};

inline ::testing::AssertionResult same_bits(const float* got, const float* want, size_t count,
                                            int64_t ld, const std::string& what) {
  for (size_t e = 0; e < count; ++e)
    if (std::memcmp(got + e, want + e, 4) != 0)
      return ::testing::AssertionFailure() << what << ": element " << e << " (row " << int64_t(e) % ld
                                           << ", column " << int64_t(e) / ld << ") is " << got[e]
                                           << ", reference " << want[e];
  return ::testing::AssertionSuccess();
}

inline bool letter_n(const char* t) { return (*t & ~0x20) == 'N'; }

// |C - (alpha op(A) op(B) + beta C0)| within a few units of the sum of
// magnitudes, per element, in long double.
inline ::testing::AssertionResult close_to_exact(const char* ta, const char* tb, int64_t m, int64_t n,
                                                 int64_t k, float alpha, const float* a, int64_t lda,
                                                 const float* b, int64_t ldb, float beta, const float* c0,
                                                 const float* c, int64_t ldc) {
  const bool an = letter_n(ta), bn = letter_n(tb);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      if (!qvn_test::check_entry(i, j, m, n, m * n * k)) continue;
      long double s = 0, mag = 0;
      for (int64_t q = 0; q < k; ++q) {
        const long double p = (long double)(an ? a[i + q * lda] : a[q + i * lda]) *
                              (bn ? b[q + j * ldb] : b[j + q * ldb]);
        s += p;
        mag += std::fabs(p);
      }
      const long double cv = beta == 0.0f ? 0.0L : (long double)beta * c0[i + j * ldc];
      const long double want = (long double)alpha * s + cv;
      const long double tol =
          (std::fabs((long double)alpha) * mag + std::fabs(cv)) * (k + 4) * 1.2e-7L + 1e-30L;
      const long double got = c[i + j * ldc];
      if (!(std::fabs(got - want) <= tol))
        return ::testing::AssertionFailure() << "C(" << i << ", " << j << ") = " << (double)got << ", exact "
                                             << (double)want << ", tolerance " << (double)tol;
    }
  return ::testing::AssertionSuccess();
}

}  // namespace sgemm_test

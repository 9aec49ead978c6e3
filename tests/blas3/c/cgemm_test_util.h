// Helpers of the CGEMM tests: complex data on which other summation orders
// round differently, operands placed at chosen offsets from a 16-byte
// boundary, a problem record with its letters and leading dimensions,
// bitwise comparison naming the first differing element, and the
// long-double check of a product.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace cgemm_test {

// Floats spread over binades with full mantissas (two per complex element).
inline std::vector<float> spread(size_t count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  std::uniform_int_distribution<int> e(-8, 8);
  std::vector<float> v(count);
  for (float& d : v) d = std::ldexp(1 + u(rng), e(rng)) * (u(rng) < 0 ? -1.0f : 1.0f);
  return v;
}

// A copy of v whose first float lies `shift` floats past a 64-byte boundary
// (shift 2: 8 bytes past a 16-byte boundary; 1: 4 bytes, neither).
struct placed {
  std::vector<float> store;
  float* p = nullptr;
  placed(const std::vector<float>& v, int64_t shift) : store(v.size() + 40) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(store.data());
    p = store.data() + ((64 - base % 64) % 64) / 4 + shift;
    if (!v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(float));
  }
  std::vector<float> values(size_t count) const { return std::vector<float>(p, p + count); }
};

inline char op_letter(const char* t) {
  const char l = static_cast<char>(*t & ~0x20);
  return l == 'N' ? 'N' : l == 'T' ? 'T' : 'C';
}

inline ::testing::AssertionResult same_bits(const float* got, const float* want, size_t count, int64_t ldc,
                                            const std::string& what) {
  for (size_t e = 0; e < count; ++e)
    if (std::memcmp(got + e, want + e, 4) != 0) {
      const int64_t el = int64_t(e) / 2;
      return ::testing::AssertionFailure() << what << ": float " << e << " (row " << el % ldc << ", column "
                                           << el / ldc << (e % 2 ? ", imaginary" : ", real") << ") is "
                                           << got[e] << ", reference " << want[e];
    }
  return ::testing::AssertionSuccess();
}

// One product's operands: op(A) is m x k, op(B) k x n, C m x n, with leading
// dimensions a little above the minimum; C optionally NaN-filled.
struct problem {
  const char *ta, *tb;
  int64_t m, n, k, lda, ldb, ldc;
  std::vector<float> a, b, c0;
  problem(const char* ta_, const char* tb_, int64_t m_, int64_t n_, int64_t k_, bool nan_c = false)
      : ta(ta_), tb(tb_), m(m_), n(n_), k(k_) {
    const bool an = op_letter(ta) == 'N', bn = op_letter(tb) == 'N';
    const int64_t ar = an ? m : k, ac = an ? k : m, br = bn ? k : n, bc = bn ? n : k;
    lda = (ar > 0 ? ar : 1) + 2;
    ldb = (br > 0 ? br : 1) + 1;
    ldc = (m > 0 ? m : 1) + 3;
    a = spread(size_t(2 * lda * (ac > 0 ? ac : 1)), uint64_t(m * 31 + k + 7));
    b = spread(size_t(2 * ldb * (bc > 0 ? bc : 1)), uint64_t(n * 17 + k + 3));
    c0 = spread(size_t(2 * ldc * (n > 0 ? n : 1)), uint64_t(m + n + 11));
    if (nan_c)
      for (size_t e = 0; e < c0.size(); e += 2) c0[e] = std::nanf("");
  }
  std::string name() const {
    return std::string(ta) + tb + " " + std::to_string(m) + "x" + std::to_string(n) + "x" + std::to_string(k);
  }
};

// |C - (alpha op(A) op(B) + beta C0)| per part within a few units of the
// sum of magnitudes, in long double.
inline ::testing::AssertionResult close_to_exact(const problem& p, const float* alpha, const float* beta,
                                                 const float* a, const float* b, const float* c) {
  const char la = op_letter(p.ta), lb = op_letter(p.tb);
  using ld = long double;
  const bool beta_zero = beta[0] == 0 && beta[1] == 0;
  for (int64_t j = 0; j < p.n; ++j)
    for (int64_t i = 0; i < p.m; ++i) {
      ld sr = 0, si = 0, mag = 0;
      for (int64_t q = 0; q < p.k; ++q) {
        const float* x = la == 'N' ? a + 2 * (i + q * p.lda) : a + 2 * (q + i * p.lda);
        const float* y = lb == 'N' ? b + 2 * (q + j * p.ldb) : b + 2 * (j + q * p.ldb);
        const ld xr = x[0], xi = la == 'C' ? -x[1] : x[1], yr = y[0], yi = lb == 'C' ? -y[1] : y[1];
        sr += xr * yr - xi * yi;
        si += xr * yi + xi * yr;
        mag += std::fabs(xr * yr) + std::fabs(xi * yi) + std::fabs(xr * yi) + std::fabs(xi * yr);
      }
      const float* c0 = p.c0.data() + 2 * (i + j * p.ldc);
      const ld cr = beta_zero ? 0 : (ld)beta[0] * c0[0] - (ld)beta[1] * c0[1];
      const ld ci = beta_zero ? 0 : (ld)beta[0] * c0[1] + (ld)beta[1] * c0[0];
      const ld wr = (ld)alpha[0] * sr - (ld)alpha[1] * si + cr, wi = (ld)alpha[0] * si + (ld)alpha[1] * sr + ci;
      const ld am = std::fabs((ld)alpha[0]) + std::fabs((ld)alpha[1]);
      const ld cm = beta_zero ? 0 : (std::fabs((ld)beta[0]) + std::fabs((ld)beta[1])) * (std::fabs((ld)c0[0]) + std::fabs((ld)c0[1]));
      const ld tol = (am * mag * 2 + cm * 2) * (p.k + 6) * 1.2e-7L + 1e-30L;
      const float* g = c + 2 * (i + j * p.ldc);
      if (!(std::fabs(g[0] - wr) <= tol && std::fabs(g[1] - wi) <= tol))
        return ::testing::AssertionFailure() << p.name() << ": C(" << i << ", " << j << ") = (" << g[0] << ", "
                                             << g[1] << "), exact (" << (double)wr << ", " << (double)wi
                                             << "), tolerance " << (double)tol;
    }
  return ::testing::AssertionSuccess();
}

}  // namespace cgemm_test

// Helpers shared by the SSYMV tests: problems with data spread over many
// binades (so that a different order of sums rounds differently), placement
// at chosen offsets from a 64-byte boundary, the unreferenced triangle and
// the rows past n poisoned with NaN, and an accuracy check in long double.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blas2/ssymv.h"
#include "support/targets.h"

namespace symv_test {

const float qnan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

inline std::vector<float> values(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-12, 12);
  std::vector<float> v(count);
  for (float& s : v) s = std::ldexp(u(rng), e(rng));
  return v;
}

inline int64_t span(int64_t n, int64_t inc) {
  return n <= 0 ? 0 : 1 + (n - 1) * (inc < 0 ? -inc : inc);
}

// One SSYMV call's data, stored as the caller holds it.
struct problem {
  char uplo = 'U';
  int64_t n = 1, lda = 1, incx = 1, incy = 1;
  float alpha = 1.25f, beta = 0.75f;
  int ash = 0, xsh = 0, ysh = 0;  // floats past a 64-byte boundary
  std::vector<float> a, x, y;

  bool upper() const { return uplo == 'U' || uplo == 'u'; }

  // Random data; the unreferenced triangle and the rows n..lda-1 hold NaN.
  problem& fill(uint32_t seed) {
    a = values(static_cast<size_t>(lda * (n > 0 ? n : 0)), seed);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < lda; ++i)
        if (i >= n || (upper() ? i > j : i < j)) a[i + j * lda] = qnan;
    x = values(static_cast<size_t>(span(n, incx)), seed + 1);
    y = values(static_cast<size_t>(span(n, incy)), seed + 2);
    return *this;
  }

  static float* place(std::vector<float>& store, const std::vector<float>& v, int shift) {
    store.assign(v.size() + 32, 0.0f);
    const uintptr_t base = reinterpret_cast<uintptr_t>(store.data());
    float* p = reinterpret_cast<float*>((base + 63) & ~uintptr_t(63)) + shift;
    if (!v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(float));
    return p;
  }

  template <class F>
  std::vector<float> run(F&& fn) const {
    std::vector<float> sa, sx, sy;
    const float* pa = place(sa, a, ash);
    const float* px = place(sx, x, xsh);
    float* py = place(sy, y, ysh);
    const char u[2] = {uplo, 0};
    fn(u, &n, &alpha, pa, &lda, px, &incx, &beta, py, &incy, 1);
    return std::vector<float>(py, py + y.size());
  }

  std::string name() const {
    return std::string("uplo ") + uplo + " n " + std::to_string(n) + " lda " + std::to_string(lda) +
           " incx " + std::to_string(incx) + " incy " + std::to_string(incy) + " alpha " +
           std::to_string(alpha) + " beta " + std::to_string(beta) + " shifts " +
           std::to_string(ash) + "/" + std::to_string(xsh) + "/" + std::to_string(ysh);
  }

  // The exact product in long double, with the bound of a float sum of n
  // terms: |result - exact| <= tol * (|alpha| |A| |x| + |beta y|).
  ::testing::AssertionResult accurate(const std::vector<float>& got) const {
    const int64_t kx = incx < 0 ? (1 - n) * incx : 0, ky = incy < 0 ? (1 - n) * incy : 0;
    const long double tol = 4.0L * (n + 4) * std::numeric_limits<float>::epsilon();
    for (int64_t i = 0; i < n; ++i) {
      long double s = 0, m = 0;
      for (int64_t k = 0; k < n; ++k) {
        const int64_t r = upper() ? (i < k ? i : k) : (i > k ? i : k);
        const int64_t c = upper() ? (i < k ? k : i) : (i > k ? k : i);
        const long double p = (long double)a[r + c * lda] * x[kx + k * incx];
        s += p, m += std::fabs(p);
      }
      const long double by = beta == 0.0f ? 0.0L : (long double)beta * y[ky + i * incy];
      const long double want = (long double)alpha * s + by;
      const long double bound = tol * (std::fabs((long double)alpha) * m + std::fabs(by)) +
                                std::numeric_limits<float>::denorm_min();
      const float g = got[ky + i * incy];
      if (!(std::fabs((long double)g - want) <= bound))
        return ::testing::AssertionFailure()
               << name() << ": y(" << i << ") = " << g << ", exact " << (double)want;
    }
    return ::testing::AssertionSuccess();
  }
};

// Bitwise equality of two results, with the first differing element named.
inline ::testing::AssertionResult same_bits(const std::vector<float>& got,
                                            const std::vector<float>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (size_t i = 0; i < got.size(); ++i)
    if (std::memcmp(&got[i], &want[i], sizeof(float)) != 0)
      return ::testing::AssertionFailure()
             << "element " << i << ": " << got[i] << " where the reference gives " << want[i];
  return ::testing::AssertionSuccess();
}

}  // namespace symv_test

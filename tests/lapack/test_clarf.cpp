// CLARF against a direct long-double computation of H*C and C*H, and the
// trimming rules (zero tau, zero v, trailing zero rows or columns untouched).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "lapack/lapack.h"

namespace test_clarf {

using namespace qvn;

namespace {

using cld = std::complex<long double>;

std::vector<float> random_c(int64_t count, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> a(2 * count);
  for (auto& v : a) v = u(gen);
  return a;
}

cld at(const std::vector<float>& a, int64_t idx) { return cld(a[2 * idx], a[2 * idx + 1]); }

// H*C or C*H with H = I - tau v v^H, directly.
std::vector<cld> direct(bool left, int64_t m, int64_t n, const std::vector<float>& v, int64_t incv,
                        cld tau, const std::vector<float>& c, int64_t ldc) {
  const int64_t k = left ? m : n;
  std::vector<cld> vv(k);
  for (int64_t i = 0; i < k; ++i) vv[i] = at(v, incv > 0 ? i * incv : (k - 1 - i) * (-incv));
  std::vector<cld> out(m * n);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      cld s = at(c, j * ldc + i);
      if (left) {
        for (int64_t p = 0; p < m; ++p) s -= tau * vv[i] * std::conj(vv[p]) * at(c, j * ldc + p);
      } else {
        for (int64_t p = 0; p < n; ++p) s -= at(c, p * ldc + i) * tau * vv[p] * std::conj(vv[j]);
      }
      out[j * m + i] = s;
    }
  return out;
}

TEST(ComplexReflector, MatchesDirectProductBothSidesAndStrides) {
  struct shape {
    const char* side;
    int64_t m, n, incv;
  };
  const shape shapes[] = {{"L", 5, 4, 1},  {"l", 17, 9, 2},  {"L", 8, 3, -1}, {"R", 6, 5, 1},
                          {"r", 9, 13, 3}, {"R", 4, 7, -2},  {"L", 1, 1, 1},  {"R", 33, 40, 1}};
  for (const shape& s : shapes) {
    const bool left = s.side[0] == 'L' || s.side[0] == 'l';
    const int64_t k = left ? s.m : s.n;
    const int64_t ldc = s.m + 2;
    const int64_t absinc = s.incv < 0 ? -s.incv : s.incv;
    std::vector<float> v = random_c(1 + (k - 1) * absinc, 11);
    // A trailing zero of v (in logical order) is trimmed but changes nothing.
    const int64_t last_idx = s.incv > 0 ? (k - 1) * s.incv : 0;
    if (k > 2) v[2 * last_idx] = v[2 * last_idx + 1] = 0.0f;
    std::vector<float> c = random_c(ldc * s.n, 12);
    const float tau[2] = {1.3f, -0.4f};
    const std::vector<cld> want = direct(left, s.m, s.n, v, s.incv, cld(tau[0], tau[1]), c, ldc);
    std::vector<float> work(2 * (left ? s.n : s.m), std::nanf(""));
    CLARF(s.side, &s.m, &s.n, v.data(), &s.incv, tau, c.data(), &ldc, work.data());
    for (int64_t j = 0; j < s.n; ++j) {
      for (int64_t i = 0; i < s.m; ++i) {
        const cld got = at(c, j * ldc + i);
        EXPECT_LT(std::abs(got - want[j * s.m + i]), 1e-5L * (1 + k))
            << s.side << " " << s.m << "x" << s.n << " inc " << s.incv << " (" << i << "," << j << ")";
      }
      for (int64_t i = s.m; i < ldc; ++i) EXPECT_FALSE(std::isnan(c[2 * (j * ldc + i)]));
    }
  }
}

TEST(ComplexReflector, TrimmingAndQuickReturns) {
  const int64_t m = 3, n = 3, ldc = 3, one = 1;
  const float nanv = std::numeric_limits<float>::quiet_NaN();
  // Zero tau: V is not read (NaN there) and C is unchanged.
  {
    std::vector<float> c = random_c(9, 3), c0 = c;
    float v[6] = {nanv, nanv, nanv, nanv, nanv, nanv};
    const float tau[2] = {0.0f, -0.0f};
    float work[6];
    CLARF("L", &m, &n, v, &one, tau, c.data(), &ldc, work);
    EXPECT_EQ(c, c0);
  }
  // Zero v: C is not read.
  {
    std::vector<float> c(18, nanv);
    float v[6] = {0, 0, 0, -0.0f, 0, 0};
    const float tau[2] = {1, 0};
    float work[6];
    CLARF("R", &m, &n, v, &one, tau, c.data(), &ldc, work);
    for (float x : c) EXPECT_TRUE(std::isnan(x));
  }
  // From the left with v = (1, 0, 0): only row 1 changes. Rows 2 and 3 hold
  // NaN, which the trimmed update must never touch.
  {
    std::vector<float> c(18, nanv);
    for (int j = 0; j < 3; ++j) {
      c[2 * (j * 3)] = static_cast<float>(j + 1);
      c[2 * (j * 3) + 1] = 1.0f;
    }
    float v[6] = {1, 0, 0, 0, 0, 0};
    const float tau[2] = {2, 0};
    float work[6];
    CLARF("L", &m, &n, v, &one, tau, c.data(), &ldc, work);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(c[2 * (j * 3)], -static_cast<float>(j + 1));
      EXPECT_EQ(c[2 * (j * 3) + 1], -1.0f);
      for (int i = 1; i < 3; ++i) EXPECT_TRUE(std::isnan(c[2 * (j * 3 + i)]));
    }
  }
  // From the right with a zero last row: the scan stops above it, and the
  // WORK entry of that row is never written.
  {
    std::vector<float> c = random_c(9, 5);
    for (int j = 0; j < 3; ++j) c[2 * (j * 3 + 2)] = c[2 * (j * 3 + 2) + 1] = 0.0f;
    std::vector<float> c0 = c;
    std::vector<float> v = random_c(3, 6);
    const float tau[2] = {0.5f, 0.25f};
    float work[6] = {7, 7, 7, 7, 7, 7};
    CLARF("R", &m, &n, v.data(), &one, tau, c.data(), &ldc, work);
    EXPECT_EQ(work[4], 7.0f);
    EXPECT_EQ(work[5], 7.0f);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(c[2 * (j * 3 + 2)], 0.0f);
      EXPECT_NE(c[2 * (j * 3)], c0[2 * (j * 3)]);
    }
  }
}

}  // namespace

}  // namespace test_clarf

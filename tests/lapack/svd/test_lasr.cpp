// DLASR and SLASR: the argument checks (order, position codes, message, A
// untouched), the quick returns, and every side x pivot x direction (upper
// and lower case letters) against a long-double program of the rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "entry/diag.h"
#include "lapack/svd/svd.h"
#include "support/child.h"
#include "support/xerbla_text.h"

namespace test_lasr {

using namespace qvn;

namespace {

template <class T>
void lasr(const char* side, const char* pivot, const char* direct, int64_t m, int64_t n, const T* c,
          const T* s, T* a, int64_t lda) {
  if constexpr (sizeof(T) == 8)
    DLASR(side, pivot, direct, &m, &n, c, s, a, &lda);
  else
    SLASR(side, pivot, direct, &m, &n, c, s, a, &lda);
}

// The long-double program: rotation k (c, s) on the pair (x, y) of rows (side
// L) or columns (side R) p < q gives x' = c x + s y, y' = c y - s x.
void ref_lasr(char side, char pivot, char direct, int64_t m, int64_t n, const long double* c,
              const long double* s, std::vector<long double>& a, int64_t lda) {
  const bool left = side == 'L' || side == 'l';
  const int64_t z = left ? m : n;
  const char pv = static_cast<char>(pivot & ~0x20), dr = static_cast<char>(direct & ~0x20);
  for (int64_t i = 0; i < z - 1; ++i) {
    const int64_t k = dr == 'F' ? i : z - 2 - i;
    const int64_t p = pv == 'T' ? 0 : k, q = pv == 'B' ? z - 1 : k + 1;
    const int64_t len = left ? n : m;
    for (int64_t t = 0; t < len; ++t) {
      long double& x = left ? a[p + t * lda] : a[t + p * lda];
      long double& y = left ? a[q + t * lda] : a[t + q * lda];
      const long double x0 = x, y0 = y;
      x = c[k] * x0 + s[k] * y0;
      y = c[k] * y0 - s[k] * x0;
    }
  }
}

template <class T>
void check_all_cases() {
  const int64_t m = 7, n = 9, lda = 10;
  const char* sides[] = {"L", "r", "R", "l"};
  const char* pivots[] = {"V", "t", "B"};
  const char* directs[] = {"f", "B"};
  uint32_t seed = 7;
  auto next = [&] { return ((seed = seed * 1664525u + 1013904223u) >> 8) * 0x1p-24 * 2.0 - 1.0; };
  for (int si = 0; si < 4; ++si)
    for (const char* pv : pivots)
      for (const char* dr : directs) {
        const int64_t z = (sides[si][0] | 0x20) == 'r' ? n : m;
        std::vector<T> c(z - 1), s(z - 1), a(lda * n);
        std::vector<long double> cl(z - 1), sl(z - 1), al(lda * n);
        for (int64_t k = 0; k < z - 1; ++k) {
          const double th = 3.0 * next();
          c[k] = static_cast<T>(std::cos(th)), s[k] = static_cast<T>(std::sin(th));
          cl[k] = c[k], sl[k] = s[k];
        }
        for (int64_t i = 0; i < lda * n; ++i) a[i] = static_cast<T>(next()), al[i] = a[i];
        const std::vector<T> a0 = a;
        lasr(sides[si], pv, dr, m, n, c.data(), s.data(), a.data(), lda);
        ref_lasr(sides[si][0], pv[0], dr[0], m, n, cl.data(), sl.data(), al, lda);
        const double tol = 4.0 * z * std::numeric_limits<T>::epsilon();
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < lda; ++i) {
            const std::string where = std::string(sides[si]) + pv + dr + " (" +
                                      std::to_string(i + 1) + "," + std::to_string(j + 1) + ")";
            if (i >= m) {
              EXPECT_EQ(a[i + j * lda], a0[i + j * lda]) << where;
            } else {
              EXPECT_NEAR(static_cast<double>(a[i + j * lda]), static_cast<double>(al[i + j * lda]),
                          tol)
                  << where;
            }
          }
      }
}

TEST(Lasr, EverySidePivotDirectionDouble) { check_all_cases<double>(); }
TEST(Lasr, EverySidePivotDirectionSingle) { check_all_cases<float>(); }

// One row (side L) or one column (side R): nothing changes, for every pivot.
// A side-L identity rotation next to an infinity is applied, not skipped.
TEST(Lasr, SingleRowOrColumnAndIdentityRotations) {
  for (const char* pv : {"V", "T", "B"}) {
    double a[6] = {1, 2, 3, 4, 5, 6};
    const double c[5] = {0.6, 0.6, 0.6, 0.6, 0.6}, s[5] = {0.8, 0.8, 0.8, 0.8, 0.8};
    lasr("L", pv, "F", 1, 6, c, s, a, 1);  // M = 1
    lasr("R", pv, "B", 6, 1, c, s, a, 6);  // N = 1
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], i + 1.0) << pv;
  }
  const double inf = std::numeric_limits<double>::infinity();
  for (const char* dr : {"F", "B"}) {
    double a[6] = {1.0, 2.0, inf, -1.0, 3.0, 0.5};  // 3 x 2
    const double c[2] = {1.0, 1.0}, s[2] = {0.0, 0.0};
    lasr("L", "V", dr, 3, 2, c, s, a, 3);
    // Column 1: rows 2 and 3 meet the infinity; row 1 only when row 2 is NaN
    // by then (direction B runs rotation 2 first).
    EXPECT_TRUE(std::isnan(a[1]) && a[2] == inf) << dr;
    EXPECT_EQ(std::isnan(a[0]), dr[0] == 'B') << dr;
    EXPECT_EQ(a[3], -1.0);
    EXPECT_EQ(a[4], 3.0);
    EXPECT_EQ(a[5], 0.5);
  }
  float f[4] = {1.0f, std::numeric_limits<float>::infinity(), 2.0f, 3.0f};
  const float cf = 1.0f, sf = 0.0f;
  lasr("L", "V", "F", 2, 2, &cf, &sf, f, 2);
  EXPECT_TRUE(std::isnan(f[0]) && std::isinf(f[1]) && f[2] == 2.0f && f[3] == 3.0f);
}

// The checks in order: the first failure alone is reported, once, with the
// routine's six-character name, and A is left as it was. Valid empty calls
// say nothing.
TEST(Lasr, ArgumentChecks) {
  struct bad {
    const char *side, *pivot, *direct;
    int64_t m, n, lda, info;
  };
  const bad cases[] = {
      {"X", "V", "F", -1, 2, 1, 1},  // SIDE before M
      {"L", "Q", "F", -1, 2, 1, 2}, {"R", "V", "Z", 3, -1, 3, 3}, {"L", "T", "B", -1, 2, 1, 4},
      {"L", "B", "B", 2, -1, 2, 5}, {"L", "V", "F", 0, 3, 0, 9},  {"R", "V", "F", 4, 3, 3, 9},
  };
  for (int prec = 0; prec < 2; ++prec) {
    const auto run = qvn_test::run_in_child([&] {
      xerbla_install_default(xerbla_default_call);
      for (const bad& b : cases) {
        double a[16];
        float f[16];
        for (int i = 0; i < 16; ++i) a[i] = f[i] = 2.0f;
        const double c[4] = {0.6, 0.6, 0.6, 0.6};
        const float cf[4] = {0.6f, 0.6f, 0.6f, 0.6f};
        if (prec == 0)
          lasr(b.side, b.pivot, b.direct, b.m, b.n, c, c, a, b.lda);
        else
          lasr(b.side, b.pivot, b.direct, b.m, b.n, cf, cf, f, b.lda);
        bool same = true;
        for (int i = 0; i < 16; ++i) same = same && a[i] == 2.0 && f[i] == 2.0f;
        std::printf("same=%d\n", same ? 1 : 0);
      }
      // Quick returns: no message, nothing touched (null operands).
      lasr<double>("L", "V", "F", 0, 3, nullptr, nullptr, nullptr, 1);
      lasr<double>("R", "B", "B", 3, 0, nullptr, nullptr, nullptr, 3);
      lasr<float>("l", "t", "b", 0, 0, nullptr, nullptr, nullptr, 1);
    });
    std::string want;
    for (const bad& b : cases)
      want += qvn_test::xerbla_text(prec == 0 ? "DLASR " : "SLASR ", b.info) + "same=1\n";
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, want);
  }
}

}  // namespace

}  // namespace test_lasr

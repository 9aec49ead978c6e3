// SPOTRS: solves with either triangle's factor (residual in long double),
// quick returns and the argument checks with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lapack/chol/chol.h"
#include "support/child.h"

namespace test_chol_real_solve {

using namespace qvn;

namespace {

uint32_t next(uint32_t& s) { return s = s * 1103515245u + 12345u; }
float rnd(uint32_t& s) { return static_cast<float>((next(s) >> 8) * 0x1p-23 - 1.0); }

// A positive definite matrix (full storage, leading dimension lda) and its
// Cholesky factor in the requested triangle, factored in long double.
void make(int64_t n, int64_t lda, bool upper, uint32_t seed, std::vector<float>& a,
          std::vector<float>& f) {
  std::vector<float> m(n * n);
  for (auto& v : m) v = rnd(seed);
  a.assign(lda * n, 0.0f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      long double s = i == j ? n : 0;
      for (int64_t k = 0; k < n; ++k) s += (long double)m[i + k * n] * m[j + k * n];
      a[i + j * lda] = static_cast<float>(s);
    }
  std::vector<long double> l(n * n, 0.0L);  // lower factor
  for (int64_t j = 0; j < n; ++j) {
    long double d = a[j + j * lda];
    for (int64_t k = 0; k < j; ++k) d -= l[j + k * n] * l[j + k * n];
    l[j + j * n] = std::sqrt(d);
    for (int64_t i = j + 1; i < n; ++i) {
      long double t = a[i + j * lda];
      for (int64_t k = 0; k < j; ++k) t -= l[i + k * n] * l[j + k * n];
      l[i + j * n] = t / l[j + j * n];
    }
  }
  f.assign(lda * n, 999.0f);  // the other triangle must not be read
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = j; i < n; ++i)
      (upper ? f[j + i * lda] : f[i + j * lda]) = static_cast<float>(l[i + j * n]);
}

TEST(CholRealSolve, SolvesWithEitherFactor) {
  struct shape {
    const char* uplo;
    int64_t n, nrhs;
  };
  const shape shapes[] = {{"U", 1, 1}, {"L", 1, 2}, {"u", 7, 3}, {"l", 7, 1},
                          {"U", 40, 5}, {"L", 40, 5}, {"L", 130, 2}};
  for (const shape& s : shapes) {
    const int64_t lda = s.n + 2, ldb = s.n + 1;
    std::vector<float> a, f;
    make(s.n, lda, s.uplo[0] == 'U' || s.uplo[0] == 'u', 7 + s.n, a, f);
    uint32_t seed = 3;
    std::vector<float> b(ldb * s.nrhs, -5.0f);
    for (int64_t j = 0; j < s.nrhs; ++j)
      for (int64_t i = 0; i < s.n; ++i) b[i + j * ldb] = rnd(seed);
    std::vector<float> x = b;
    int64_t info = -9;
    SPOTRS(s.uplo, &s.n, &s.nrhs, f.data(), &lda, x.data(), &ldb, &info, 1);
    ASSERT_EQ(info, 0);
    for (int64_t j = 0; j < s.nrhs; ++j) {
      long double err = 0, xn = 0, bn = 0;
      for (int64_t i = 0; i < s.n; ++i) {
        long double r = -(long double)b[i + j * ldb];
        for (int64_t k = 0; k < s.n; ++k) r += (long double)a[i + k * lda] * x[k + j * ldb];
        err = std::fmax(err, std::fabs(r));
        xn = std::fmax(xn, std::fabs((long double)x[i + j * ldb]));
        bn = std::fmax(bn, std::fabs((long double)b[i + j * ldb]));
      }
      long double an = 0;
      for (float v : a) an = std::fmax(an, std::fabs((long double)v));
      EXPECT_LT(err / ((an * xn + bn) * s.n * 0x1p-24L), 8.0L) << s.uplo << " n=" << s.n;
      // The padding row below the solution is not written.
      EXPECT_EQ(x[s.n + j * ldb], -5.0f);
    }
  }
}

TEST(CholRealSolve, NothingToSolveLeavesBUntouched) {
  const int64_t zero = 0, one = 1, three = 3;
  float a = 2.0f, b[3] = {1, 2, 3};
  int64_t info = -9;
  SPOTRS("U", &zero, &three, &a, &one, b, &one, &info, 1);
  EXPECT_EQ(info, 0);
  SPOTRS("L", &three, &zero, &a, &three, b, &three, &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(b[0], 1.0f);
  EXPECT_EQ(b[2], 3.0f);
}

TEST(CholRealSolve, InvalidArgumentsAreReported) {
  struct bad {
    const char* uplo;
    int64_t n, nrhs, lda, ldb, info;
  };
  const bad cases[] = {
      {"x", 2, 1, 2, 2, -1}, {"U", -1, 1, 1, 1, -2}, {"L", 2, -1, 2, 2, -3},
      {"U", 3, 1, 2, 3, -5}, {"L", 3, 1, 3, 2, -7},  {"U", 0, 1, 1, 0, -7},
  };
  for (const bad& c : cases) {
    const auto run = qvn_test::run_in_child([&] {
      float a[9] = {4, 0, 0, 0, 4, 0, 0, 0, 4}, b[3] = {8, 8, 8};
      int64_t info = 0;
      SPOTRS(c.uplo, &c.n, &c.nrhs, a, &c.lda, b, &c.ldb, &info, 1);
      std::printf("info=%lld b=%g", static_cast<long long>(info), b[0]);
    });
    char want[160];
    std::snprintf(want, sizeof want,
                  "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to SPOTRS.\n"
                  "info=%lld b=8",
                  static_cast<long long>(-c.info), static_cast<long long>(c.info));
    EXPECT_EQ(run.out, want);
  }
}

}  // namespace

}  // namespace test_chol_real_solve

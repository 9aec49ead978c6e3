// CPOTRS: the residual of A*X = B with a Cholesky factor in either triangle
// (the other triangle never read), and the argument checks with the exact
// report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "lapack/solve/csolve.h"
#include "support/child.h"

namespace test_csolve_potrs {

using namespace qvn;

namespace {

using cld = std::complex<long double>;

uint32_t next(uint32_t& s) { return s = s * 1103515245u + 12345u; }
float rnd(uint32_t& s) { return static_cast<float>((next(s) >> 8) * 0x1p-23 - 1.0); }

TEST(CSolvePotrs, ResidualWithEitherTriangle) {
  const int64_t shapes[][2] = {{1, 1}, {5, 3}, {9, 1}, {40, 7}};
  for (const auto& s : shapes)
    for (const char* uplo : {"U", "l", "u", "L"}) {
      const int64_t n = s[0], nrhs = s[1], lda = n + 1, ldb = n + 3;
      const bool upper = (uplo[0] & ~0x20) == 'U';
      uint32_t seed = static_cast<uint32_t>(n * 3 + nrhs);
      // The factor F (U upper or L lower, positive real diagonal); NaN in
      // the other triangle would show if it were read.
      std::vector<float> f(2 * lda * n, std::nanf(""));
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < n; ++i) {
          if (upper ? i > j : i < j) continue;
          f[2 * (i + j * lda)] = i == j ? 2.0f + rnd(seed) : rnd(seed);
          f[2 * (i + j * lda) + 1] = i == j ? 0.0f : rnd(seed);
        }
      auto F = [&](int64_t i, int64_t j) {
        if (upper ? i > j : i < j) return cld(0, 0);
        return cld(f[2 * (i + j * lda)], f[2 * (i + j * lda) + 1]);
      };
      // A = U**H*U or L*L**H, exactly in long double.
      std::vector<cld> A(n * n);
      for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
          for (int64_t k = 0; k < n; ++k)
            A[i + j * n] += upper ? std::conj(F(k, i)) * F(k, j) : F(i, k) * std::conj(F(j, k));
      std::vector<float> b0(2 * ldb * nrhs, -2.5f);
      for (int64_t j = 0; j < nrhs; ++j)
        for (int64_t i = 0; i < 2 * n; ++i) b0[i + 2 * j * ldb] = rnd(seed);
      std::vector<float> x = b0;
      int64_t info = -9;
      CPOTRS(uplo, &n, &nrhs, f.data(), &lda, x.data(), &ldb, &info, 1);
      ASSERT_EQ(info, 0);
      long double anorm = 0, worst = 0;
      for (int64_t i = 0; i < n; ++i) {
        long double row = 0;
        for (int64_t k = 0; k < n; ++k) row += std::abs(A[i + k * n]);
        anorm = std::max(anorm, row);
      }
      for (int64_t j = 0; j < nrhs; ++j) {
        long double rn = 0, xn = 0;
        for (int64_t i = 0; i < n; ++i) {
          cld r(-b0[2 * (i + j * ldb)], -b0[2 * (i + j * ldb) + 1]);
          for (int64_t k = 0; k < n; ++k)
            r += A[i + k * n] * cld(x[2 * (k + j * ldb)], x[2 * (k + j * ldb) + 1]);
          rn = std::max(rn, std::abs(r));
          xn = std::max(xn, std::abs(cld(x[2 * (i + j * ldb)], x[2 * (i + j * ldb) + 1])));
        }
        worst = std::max(worst, rn / (anorm * xn * n * 0x1p-24L));
        EXPECT_EQ(x[2 * (n + j * ldb)], -2.5f);  // padding row untouched
      }
      EXPECT_LT(worst, 30.0L) << "n=" << n << " nrhs=" << nrhs << " " << uplo;
    }
}

TEST(CSolvePotrs, ArgumentChecks) {
  struct bad {
    const char* uplo;
    int64_t n, nrhs, lda, ldb, pos;
  };
  const bad cases[] = {
      {"X", -1, 1, 1, 1, 1}, {"U", -1, 1, 1, 1, 2},  {"l", 3, -1, 3, 3, 3},
      {"L", 3, 0, 2, 3, 5},  {"U", 0, 1, 0, 1, 5},   {"U", 20, 1, 20, 19, 7},
  };
  for (const bad& c : cases) {
    const auto run = qvn_test::run_in_child([&] {
      float a[800] = {}, b[80] = {7};
      int64_t info = 0;
      CPOTRS(c.uplo, &c.n, &c.nrhs, a, &c.lda, b, &c.ldb, &info, 1);
      std::printf("info=%lld b=%g", static_cast<long long>(info), b[0]);
    });
    char want[160];
    std::snprintf(want, sizeof want,
                  "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to CPOTRS.\n"
                  "info=%lld b=7",
                  static_cast<long long>(c.pos), static_cast<long long>(-c.pos));
    EXPECT_EQ(run.out, want) << c.uplo << " n=" << c.n;
  }
  // Nothing to solve: INFO 0, A not read (null), B untouched.
  const int64_t shapes[][2] = {{0, 5}, {20, 0}};
  for (const auto& s : shapes) {
    const int64_t ld = std::max<int64_t>(s[0], 1);
    float b[2] = {3, 4};
    int64_t info = -9;
    CPOTRS("L", &s[0], &s[1], nullptr, &ld, b, &ld, &info, 1);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(b[0], 3.0f);
  }
}

}  // namespace

}  // namespace test_csolve_potrs

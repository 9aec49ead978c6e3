// CGETRS: the residual of op(A)*X = B for every TRANS on the small-kernel,
// single-vector and matrix roads, with factors from CGETRF that needed
// pivoting, and the argument checks of both roads with the exact report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "lapack/lu/lu.h"
#include "lapack/solve/csolve.h"
#include "support/child.h"

namespace test_csolve_getrs {

using namespace qvn;

namespace {

using cld = std::complex<long double>;

uint32_t next(uint32_t& s) { return s = s * 1103515245u + 12345u; }
float rnd(uint32_t& s) { return static_cast<float>((next(s) >> 8) * 0x1p-23 - 1.0); }

TEST(CSolveGetrs, ResidualOnEveryRoad) {
  struct shape {
    int64_t n, nrhs;
  };
  // small kernel; single vector; matrix solve (N or NRHS above 8)
  const shape shapes[] = {{1, 1}, {5, 3}, {8, 8}, {9, 1}, {40, 1}, {9, 2}, {4, 9}, {33, 5}};
  for (const shape& s : shapes)
    for (const char* tr : {"N", "t", "C", "c"}) {
      const int64_t n = s.n, nrhs = s.nrhs, lda = n + 2, ldb = n + 1;
      uint32_t seed = static_cast<uint32_t>(n * 7 + nrhs);
      std::vector<float> a0(2 * lda * n), b0(2 * ldb * nrhs, -3.25f);
      for (float& v : a0) v = rnd(seed);
      for (int64_t j = 0; j < nrhs; ++j)
        for (int64_t i = 0; i < 2 * n; ++i) b0[i + 2 * j * ldb] = rnd(seed);
      std::vector<float> a = a0, x = b0;
      std::vector<int64_t> ipiv(n);
      int64_t info = -9;
      cgetrf_front(&n, &n, a.data(), &lda, ipiv.data(), &info);
      ASSERT_EQ(info, 0);
      CGETRS(tr, &n, &nrhs, a.data(), &lda, ipiv.data(), x.data(), &ldb, &info, 1);
      ASSERT_EQ(info, 0);
      const char op = static_cast<char>(tr[0] & ~0x20);
      auto A = [&](int64_t i, int64_t k) {
        const int64_t r = op == 'N' ? i : k, c = op == 'N' ? k : i;
        const cld e(a0[2 * (r + c * lda)], a0[2 * (r + c * lda) + 1]);
        return op == 'C' ? std::conj(e) : e;
      };
      long double anorm = 0, worst = 0;
      for (int64_t i = 0; i < n; ++i) {
        long double row = 0;
        for (int64_t k = 0; k < n; ++k) row += std::abs(A(i, k));
        anorm = std::max(anorm, row);
      }
      for (int64_t j = 0; j < nrhs; ++j) {
        long double xnorm = 0, rnorm = 0;
        for (int64_t i = 0; i < n; ++i) {
          cld r(-b0[2 * (i + j * ldb)], -b0[2 * (i + j * ldb) + 1]);
          for (int64_t k = 0; k < n; ++k)
            r += A(i, k) * cld(x[2 * (k + j * ldb)], x[2 * (k + j * ldb) + 1]);
          rnorm = std::max(rnorm, std::abs(r));
          xnorm = std::max(xnorm, std::abs(cld(x[2 * (i + j * ldb)], x[2 * (i + j * ldb) + 1])));
        }
        worst = std::max(worst, rnorm / (anorm * xnorm * n * 0x1p-24L));
        // The padding row below N is not written.
        EXPECT_EQ(x[2 * (n + j * ldb)], -3.25f);
      }
      EXPECT_LT(worst, 30.0L) << "n=" << n << " nrhs=" << nrhs << " " << tr;
    }
}

TEST(CSolveGetrs, ArgumentChecksOnBothRoads) {
  struct bad {
    const char* tr;
    int64_t n, nrhs, lda, ldb, pos;
  };
  // Small sizes (N and NRHS up to 8, negative ones too) are checked by the
  // kernel, larger ones by CGETRS itself: the same positions either way.
  const bad cases[] = {
      {"X", -1, 2, 1, 1, 1}, {"x", 10, 1, 10, 10, 1}, {"N", -1, 2, 1, 1, 2}, {"n", -1, 9, 1, 1, 2},
      {"T", 3, -1, 3, 3, 3}, {"C", 9, -1, 9, 9, 3},   {"N", 5, 3, 4, 5, 5},  {"N", 0, 5, 0, 1, 5},
      {"T", 3, 0, 2, 3, 5},  {"N", 4, 2, 4, 3, 8},    {"C", 20, 1, 20, 19, 8},
  };
  for (const bad& c : cases) {
    const auto run = qvn_test::run_in_child([&] {
      float a[800] = {}, b[80] = {7};
      int64_t ipiv[20] = {}, info = 0;
      CGETRS(c.tr, &c.n, &c.nrhs, a, &c.lda, ipiv, b, &c.ldb, &info, 1);
      std::printf("info=%lld b=%g", static_cast<long long>(info), b[0]);
    });
    char want[160];
    std::snprintf(want, sizeof want,
                  "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to CGETRS.\n"
                  "info=%lld b=7",
                  static_cast<long long>(c.pos), static_cast<long long>(-c.pos));
    EXPECT_EQ(run.out, want) << c.tr << " n=" << c.n << " nrhs=" << c.nrhs;
  }
  // Nothing to solve: INFO 0 and nothing read or written, on both roads
  // (null A and IPIV would fault if read).
  const int64_t shapes[][2] = {{0, 5}, {3, 0}, {0, 20}, {20, 0}};
  for (const auto& s : shapes) {
    const int64_t ld = std::max<int64_t>(s[0], 1);
    float b[2] = {3, 4};
    int64_t info = -9;
    CGETRS("N", &s[0], &s[1], nullptr, &ld, nullptr, b, &ld, &info, 1);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(b[0], 3.0f);
  }
}

}  // namespace

}  // namespace test_csolve_getrs

// Scaling and balancing: CLASCL's shapes, its multi-pass ratio and its
// errors; CGEBAL's stated cases (the two-by-two scaling witness, JOB "N",
// an upper triangular matrix, the NaN stop) and agreement with the
// reference cgebal_; CGEBAK as the inverse map of the balancing, for right
// and left vectors, and agreement with the reference cgebak_.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "eighess_check.h"
#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "support/child.h"
#include "support/xerbla_text.h"

namespace test_eighess_balance {

using namespace qvn;
using eighess_test::cld;

namespace {

using qvn_test::xerbla_text;

// Which entries each TYPE scales, on a 4 by 4 array (band types read it as
// band storage), all ones scaled by 2.
TEST(Clascl, ShapesAndPasses) {
  struct shape {
    const char* type;
    int64_t kl, ku, m, n;
    const char* mask;  // row by row, '2' scaled
  } shapes[] = {
      {"G", 0, 0, 4, 4, "2222" "2222" "2222" "2222"},
      {"l", 0, 0, 4, 4, "2111" "2211" "2221" "2222"},
      {"U", 0, 0, 4, 4, "2222" "1222" "1122" "1112"},
      {"H", 0, 0, 4, 4, "2222" "2222" "1222" "1122"},
      {"B", 1, 1, 4, 4, "2222" "2221" "1111" "1111"},
      {"Q", 1, 1, 4, 4, "1222" "2222" "1111" "1111"},
      {"Z", 1, 1, 4, 4, "1111" "1222" "2222" "2221"},
  };
  for (const shape& s : shapes) {
    const int64_t lda = 4;
    std::vector<float> a(2 * 16, 1.0f);
    const float from = 1, to = 2;
    int64_t info = 9;
    CLASCL(s.type, &s.kl, &s.ku, &from, &to, &s.m, &s.n, a.data(), &lda, &info);
    EXPECT_EQ(info, 0);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const float want = s.mask[4 * i + j] - '0';
        EXPECT_EQ(a[2 * (i + 4 * j)], want) << s.type << " " << i << " " << j;
        EXPECT_EQ(a[2 * (i + 4 * j) + 1], want) << s.type << " " << i << " " << j;
      }
  }
  // A ratio beyond the single range: bignum first, then the rest, with no
  // overflow on the way.
  float e[2] = {1e-40f, -1e-40f};
  const float from = 1e-30f, to = 1e30f;
  const int64_t one = 1, zero = 0;
  int64_t info = 9;
  CLASCL("G", &zero, &zero, &from, &to, &one, &one, e, &one, &info);
  EXPECT_EQ(info, 0);
  EXPECT_NEAR(e[0] / 1e20f, 1.0f, 2e-5f);  // 1e-40 is subnormal: few bits
  EXPECT_NEAR(e[1] / -1e20f, 1.0f, 2e-5f);
  // An infinite CTO: the factor itself, in one pass.
  float f[2] = {2.0f, 0.0f};
  const float inf = std::numeric_limits<float>::infinity();
  CLASCL("G", &zero, &zero, &from, &inf, &one, &one, f, &one, &info);
  EXPECT_EQ(f[0], inf);
  EXPECT_TRUE(std::isnan(f[1]));
}

TEST(Clascl, ArgumentErrors) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct bad {
    const char* type;
    int64_t kl, ku;
    float from, to;
    int64_t m, n, lda, pos;
  } cases[] = {
      {"X", 0, 0, 1, 2, 2, 2, 2, 1}, {"G", 0, 0, 0, 2, 2, 2, 2, 4},  {"G", 0, 0, nan, 2, 2, 2, 2, 4},
      {"G", 0, 0, 1, nan, 2, 2, 2, 5}, {"G", 0, 0, 1, 2, -1, 2, 2, 6}, {"G", 0, 0, 1, 2, 2, -1, 2, 7},
      {"B", 1, 1, 1, 2, 2, 3, 2, 7}, {"G", 0, 0, 1, 2, 3, 2, 2, 9},  {"Z", 2, 0, 1, 2, 2, 2, 4, 2},
      {"Q", 1, 0, 1, 2, 2, 2, 2, 3}, {"Z", 1, 1, 1, 2, 2, 2, 3, 9},
  };
  // One child for all cases: the reports and results in order.
  const auto run = qvn_test::run_in_child([&] {
    xerbla_install_default(xerbla_default_call);
    for (const bad& b : cases) {
      std::vector<float> a(32, 2.0f);
      int64_t info = 0;
      CLASCL(b.type, &b.kl, &b.ku, &b.from, &b.to, &b.m, &b.n, a.data(), &b.lda, &info);
      bool same = true;
      for (float x : a) same = same && x == 2.0f;
      std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
    }
  });
  std::string want;
  for (const bad& b : cases)
    want += qvn_test::xerbla_rejected("CLASCL", b.pos);
  EXPECT_EQ(run.out, want);
}

TEST(Cgebal, StatedCases) {
  // The scaling witness: three sweeps, the third applying nothing.
  {
    float a[8] = {1, 0, 0.001f, 0, 1000, 0, 1, 0};
    const int64_t n = 2, lda = 2;
    int64_t ilo = 0, ihi = 0, info = 9;
    float scale[2];
    CGEBAL("S", &n, a, &lda, &ilo, &ihi, scale, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(ilo, 1);
    EXPECT_EQ(ihi, 2);
    EXPECT_EQ(scale[0], 64.0f);
    EXPECT_EQ(scale[1], 0.125f);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[2], 0.001f * 512.0f);
    EXPECT_EQ(a[4], 1.953125f);
    EXPECT_EQ(a[6], 1.0f);
  }
  const int64_t n = 5, lda = 6;
  // JOB "N": ones, full range, A untouched.
  {
    std::vector<float> a = eighess_test::random_matrix(n, n, lda, 1), a0 = a;
    float scale[n];
    int64_t ilo, ihi, info;
    CGEBAL("n", &n, a.data(), &lda, &ilo, &ihi, scale, &info);
    EXPECT_EQ(ilo, 1);
    EXPECT_EQ(ihi, n);
    for (float s : scale) EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(a, a0);
  }
  // Upper triangular, "P" and "B": every row isolated from the bottom in
  // place; SCALE(j) = j.
  for (const char* job : {"P", "B"}) {
    std::vector<float> a = eighess_test::random_matrix(n, n, lda, 2);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = j + 1; i < n; ++i) a[2 * (i + j * lda)] = a[2 * (i + j * lda) + 1] = 0;
    const std::vector<float> a0 = a;
    float scale[n];
    int64_t ilo, ihi, info;
    CGEBAL(job, &n, a.data(), &lda, &ilo, &ihi, scale, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(ilo, 1);
    EXPECT_EQ(ihi, 1);
    for (int64_t j = 0; j < n; ++j) EXPECT_EQ(scale[j], j + 1.0f) << job;
    EXPECT_EQ(a, a0);
  }
  // N = 0.
  {
    const int64_t zero = 0, one = 1;
    int64_t ilo = 5, ihi = 5, info = 9;
    CGEBAL("B", &zero, nullptr, &one, &ilo, &ihi, nullptr, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(ilo, 1);
    EXPECT_EQ(ihi, 0);
  }
}

// A NaN that reaches the scaling loop stops it with INFO = -3 and code 3;
// ILO and IHI stay unwritten. Argument errors are reported with nothing done.
TEST(Cgebal, NanAndArgumentErrors) {
  const auto run = qvn_test::run_in_child([] {
    xerbla_install_default(xerbla_default_call);
    float a[8] = {1, 0, 1e-3f, 0, std::numeric_limits<float>::quiet_NaN(), 0, 1, 0};
    const int64_t n = 2, lda = 2;
    int64_t ilo = -7, ihi = -7, info = 0;
    float scale[2];
    CGEBAL("S", &n, a, &lda, &ilo, &ihi, scale, &info);
    std::printf("info=%lld ilo=%lld ihi=%lld", static_cast<long long>(info),
                static_cast<long long>(ilo), static_cast<long long>(ihi));
  });
  EXPECT_EQ(run.out, xerbla_text("CGEBAL", 3) + "info=-3 ilo=-7 ihi=-7");
  // NaN next to infinities: the scaling bounds end both loops before their
  // NaN test with no change made, so without the up-front stop the sweep
  // repeated forever.
  const auto hang = qvn_test::run_in_child([] {
    xerbla_install_default(xerbla_default_call);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float a[18] = {-0x1.cc0092p+95f, -0x1.ad7fc4p+94f, 0x1.6cef7ep+98f, nan,
                   inf,              -0x1.7a88c6p+99f, 0x1.e32b0ep+97f, 0x1.63c3f8p+96f,
                   -0x1.50d12p+99f,  0x1.bc6344p+95f,  -0x1.2c7c76p+99f, 0x1.238f3ap+99f,
                   nan,              -0x1.99e29ep+98f, 0x1.23e434p+98f, 0x1.278a3p+99f,
                   -0x1.6ab56ap+99f, inf};
    const int64_t n = 3, lda = 3;
    int64_t ilo = -7, ihi = -7, info = 0;
    float scale[3];
    CGEBAL("B", &n, a, &lda, &ilo, &ihi, scale, &info);
    std::printf("info=%lld", static_cast<long long>(info));
  });
  EXPECT_EQ(hang.out, xerbla_text("CGEBAL", 3) + "info=-3");
  struct bad {
    const char* job;
    int64_t n, lda, pos;
  } cases[] = {{"x", 2, 2, 1}, {"B", -1, 2, 2}, {"S", 3, 2, 4}};
  const auto r = qvn_test::run_in_child([&] {
    xerbla_install_default(xerbla_default_call);
    for (const bad& b : cases) {
      float a[18] = {0};
      float scale[3] = {5, 5, 5};
      int64_t ilo = -7, ihi = -7, info = 0;
      CGEBAL(b.job, &b.n, a, &b.lda, &ilo, &ihi, scale, &info);
      std::printf("info=%lld %g", static_cast<long long>(info), scale[0]);
    }
  });
  std::string want;
  for (const bad& b : cases)
    want += xerbla_text("CGEBAL", b.pos) + "info=" + std::to_string(-b.pos) + " 5";
  EXPECT_EQ(r.out, want);
}

// A badly scaled matrix with rows and columns that can be isolated.
std::vector<float> unbalanced(int64_t n, int64_t lda, uint32_t seed) {
  std::vector<float> a = eighess_test::random_matrix(n, n, lda, seed);
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> ex(-12, 12);
  auto zero = [&](int64_t i, int64_t j) { a[2 * (i + j * lda)] = a[2 * (i + j * lda) + 1] = 0; };
  for (int64_t j = 0; j < n; ++j)
    if (j != 2) zero(2, j);  // row 3 isolated
  for (int64_t i = 0; i < n; ++i)
    if (i != n - 3) zero(i, n - 3);  // column n-2 isolated
  for (int64_t i = 0; i < n; ++i) {
    const float s = std::ldexp(1.0f, ex(gen));
    for (int64_t j = 0; j < n; ++j) {
      for (int part = 0; part < 2; ++part) {
        a[2 * (i + j * lda) + part] *= s;
        a[2 * (j + i * lda) + part] /= s;
      }
    }
  }
  return a;
}

TEST(Cgebal, AgreesWithReference) {
  const eighess_test::ref_hess& ref = eighess_test::ref_hess_get();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  const int64_t n = 9, lda = 10;
  for (const char* job : {"P", "S", "B"})
    for (uint32_t seed : {1u, 2u, 3u}) {
      std::vector<float> a = unbalanced(n, lda, seed), b = a;
      float scale[n], rscale[n];
      int64_t ilo, ihi, info;
      CGEBAL(job, &n, a.data(), &lda, &ilo, &ihi, scale, &info);
      const int rn = n, rlda = lda;
      int rilo, rihi, rinfo;
      ref.cgebal(job, &rn, b.data(), &rlda, &rilo, &rihi, rscale, &rinfo, 1);
      EXPECT_EQ(info, rinfo);
      EXPECT_EQ(ilo, rilo) << job << seed;
      EXPECT_EQ(ihi, rihi) << job << seed;
      for (int64_t i = 0; i < n; ++i) EXPECT_EQ(scale[i], rscale[i]) << job << seed << " " << i;
      EXPECT_EQ(a, b) << job << seed;
      if (job[0] == 'B') {
        EXPECT_GT(ilo, 1);
        EXPECT_LT(ihi, n);
      }
    }
}

// y = op-mapped x through CGEBAK, n by m.
std::vector<float> back(const char* side, int64_t n, int64_t ilo, int64_t ihi, const float* scale,
                        std::vector<float> v, int64_t m) {
  int64_t info;
  CGEBAK("B", side, &n, &ilo, &ihi, scale, &m, v.data(), &n, &info);
  EXPECT_EQ(info, 0);
  return v;
}

// With B = D^-1 P^T A P D from CGEBAL "B": A * back_R(V) = back_R(B * V) and
// back_L(W)^H * A = back_L(B^H * W)^H, the maps that carry eigenvectors of B
// to those of A. Also bitwise agreement with cgebak_.
TEST(Cgebak, InvertsTheBalancing) {
  const int64_t n = 9, lda = n, m = 3;
  const std::vector<float> a = unbalanced(n, lda, 4);
  std::vector<float> b = a;
  float scale[n];
  int64_t ilo, ihi, info;
  CGEBAL("B", &n, b.data(), &lda, &ilo, &ihi, scale, &info);
  ASSERT_EQ(info, 0);
  const std::vector<float> v = eighess_test::random_matrix(n, m, n, 8);
  auto mul = [&](const std::vector<float>& x, const std::vector<float>& y, bool conj_x) {
    std::vector<cld> r(n * m);
    for (int64_t j = 0; j < m; ++j)
      for (int64_t i = 0; i < n; ++i) {
        cld s = 0;
        for (int64_t k = 0; k < n; ++k)
          s += (conj_x ? std::conj(eighess_test::at(x.data(), n, k, i))
                       : eighess_test::at(x.data(), n, i, k)) *
               eighess_test::at(y.data(), n, k, j);
        r[i + j * n] = s;
      }
    return r;
  };
  auto narrow = [&](const std::vector<cld>& x) {
    std::vector<float> f(2 * n * m);
    for (int64_t i = 0; i < n * m; ++i) f[2 * i] = x[i].real(), f[2 * i + 1] = x[i].imag();
    return f;
  };
  for (const char* side : {"R", "L"}) {
    const bool right = side[0] == 'R';
    const std::vector<float> bv = back(side, n, ilo, ihi, scale, v, m);
    // right: A * back(V); left: A^H * back(W).
    const std::vector<cld> lhs = mul(a, bv, !right);
    const std::vector<cld> rhs =
        eighess_test::widen(back(side, n, ilo, ihi, scale, narrow(mul(b, v, !right)), m).data(),
                            n, n, m);
    long double worst = 0, big = 0;
    for (int64_t i = 0; i < n * m; ++i) {
      worst = std::max(worst, std::abs(lhs[i] - rhs[i]));
      big = std::max(big, std::abs(rhs[i]));
    }
    EXPECT_LT(worst / big, 1e-5L) << side;

    const eighess_test::ref_hess& ref = eighess_test::ref_hess_get();
    if (!ref.ok) continue;
    std::vector<float> rv = v;
    const int rn = n, rm = m, rilo = ilo, rihi = ihi;
    int rinfo;
    ref.cgebak("B", side, &rn, &rilo, &rihi, scale, &rm, rv.data(), &rn, &rinfo, 1, 1);
    EXPECT_EQ(bv, rv) << side;
  }
}

TEST(Cgebak, QuickReturnsAndArgumentErrors) {
  // JOB "N" and M = 0 change nothing.
  const int64_t n = 3, one = 1, zero = 0;
  const float scale[3] = {4, 4, 4};
  std::vector<float> v(6, 1.0f);
  int64_t info = 9;
  const int64_t three = 3;
  CGEBAK("N", "R", &n, &one, &three, scale, &one, v.data(), &n, &info);
  CGEBAK("S", "R", &n, &one, &three, scale, &zero, v.data(), &n, &info);
  EXPECT_EQ(info, 0);
  for (float x : v) EXPECT_EQ(x, 1.0f);
  struct bad {
    const char* job;
    const char* side;
    int64_t n, ilo, ihi, m, ldv, pos;
  } cases[] = {{"x", "R", 3, 1, 3, 1, 3, 1}, {"B", "x", 3, 1, 3, 1, 3, 2},
               {"B", "L", -1, 1, 0, 1, 3, 3}, {"B", "L", 3, 0, 3, 1, 3, 4},
               {"B", "L", 3, 4, 3, 1, 3, 4}, {"B", "R", 3, 2, 1, 1, 3, 5},
               {"B", "R", 3, 1, 4, 1, 3, 5}, {"B", "R", 3, 1, 3, -1, 3, 7},
               {"B", "R", 3, 1, 3, 1, 2, 9}};
  const auto r = qvn_test::run_in_child([&] {
    xerbla_install_default(xerbla_default_call);
    for (const bad& b : cases) {
      float vv[6] = {1, 1, 1, 1, 1, 1};
      int64_t inf = 0;
      CGEBAK(b.job, b.side, &b.n, &b.ilo, &b.ihi, scale, &b.m, vv, &b.ldv, &inf);
      std::printf("info=%lld %g", static_cast<long long>(inf), vv[0]);
    }
  });
  std::string want;
  for (const bad& b : cases)
    want += xerbla_text("CGEBAK", b.pos) + "info=" + std::to_string(-b.pos) + " 1";
  EXPECT_EQ(r.out, want);
}

}  // namespace

}  // namespace test_eighess_balance

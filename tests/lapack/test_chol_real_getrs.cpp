// SGETRS and its small-matrix kernels: every member bit for bit against its
// reference (orders 1 to 8, both paths, up to 8 right-hand sides), the
// residual of the solution, and the argument checks of both paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chol_real_getrs_ref.h"
#include "lapack/chol/chol.h"
#include "support/child.h"
#include "support/targets.h"

namespace test_chol_real_getrs {

using namespace qvn;

namespace {

struct kernel {
  qvn_test::target t;
  sgetrs_small_fn* fn;
  getrs_ref::member m;
};

const kernel k_kernels[] = {
    {qvn_test::target::def, def::sgetrs_small_def, getrs_ref::member::plain},
    {qvn_test::target::mc, mc::sgetrs_small_mc, getrs_ref::member::plain},
    {qvn_test::target::mc3, mc3::sgetrs_small_mc3, getrs_ref::member::plain},
    {qvn_test::target::avx, avx::sgetrs_small_avx, getrs_ref::member::plain},
    {qvn_test::target::avx2, avx2::sgetrs_small_avx2, getrs_ref::member::avx2},
    {qvn_test::target::avx512_tkr, avx512_tkr::sgetrs_small_avx512_tkr, getrs_ref::member::tkr},
    {qvn_test::target::avx512, avx512::sgetrs_small_avx512, getrs_ref::member::avx512},
};

uint32_t next(uint32_t& s) { return s = s * 1103515245u + 12345u; }
float rnd(uint32_t& s) { return static_cast<float>((next(s) >> 8) * 0x1p-23 - 1.0); }

// LU factors of order n (unit-diagonal L below, U with a dominant diagonal
// on and above), pivots in k .. n, and right-hand sides with padding rows.
struct problem {
  int64_t n, nrhs, lda, ldb;
  std::vector<float> a, b;
  std::vector<int64_t> ipiv;
};

problem make(int64_t n, int64_t nrhs, uint32_t seed) {
  problem p{n, nrhs, n + 1, n + 2, {}, {}, {}};
  p.a.assign(p.lda * n, 31.0f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i)
      p.a[i + j * p.lda] = i == j ? (2.0f + rnd(seed)) * (next(seed) & 1 ? 1 : -1) : rnd(seed) * 3;
  for (int64_t k = 0; k < n; ++k) p.ipiv.push_back(k + 1 + static_cast<int64_t>(next(seed) >> 16) % (n - k));
  p.b.assign(p.ldb * std::max<int64_t>(nrhs, 1), -4.5f);
  for (int64_t j = 0; j < nrhs; ++j)
    for (int64_t i = 0; i < n; ++i) p.b[i + j * p.ldb] = rnd(seed) * 10;
  return p;
}

bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
  return std::memcmp(x.data(), y.data(), 4 * x.size()) == 0;
}

TEST(CholRealGetrs, KernelsMatchTheirReferenceBitwise) {
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.t, "member", qvn_test::target_name(k.t))) continue;
    for (int64_t n = 1; n <= 8; ++n)
      for (int64_t nrhs : {1, 3, 8})
        for (const char* tr : {"N", "t", "C"}) {
          problem p = make(n, nrhs, static_cast<uint32_t>(n * 97 + nrhs));
          std::vector<float> want = p.b;
          const bool trans = tr[0] != 'N';
          getrs_ref::solve(k.m, trans, n, nrhs, p.a.data(), p.lda, p.ipiv.data(), want.data(), p.ldb);
          const std::vector<float> a0 = p.a;
          int64_t info = -9;
          k.fn(tr, &n, &nrhs, p.a.data(), &p.lda, p.ipiv.data(), p.b.data(), &p.ldb, &info, 1);
          ASSERT_EQ(info, 0);
          ASSERT_TRUE(same_bits(p.b, want)) << qvn_test::target_name(k.t) << " n=" << n << " nrhs=" << nrhs << " " << tr;
          ASSERT_TRUE(same_bits(p.a, a0));
        }
  }
}

// The member forms differ on these inputs, so a kernel with another
// member's arithmetic would not pass.
TEST(CholRealGetrs, MembersGiveDifferentBits) {
  using getrs_ref::member;
  const member ms[] = {member::plain, member::avx2, member::avx512, member::tkr};
  for (int x = 0; x < 4; ++x)
    for (int y = x + 1; y < 4; ++y)
      for (bool trans : {false, true}) {
        bool differ = false;
        for (int64_t n : {7, 8})
          for (uint32_t seed = 0; seed < 8; ++seed) {
            problem p = make(n, 8, seed);
            std::vector<float> u = p.b, v = p.b;
            getrs_ref::solve(ms[x], trans, n, 8, p.a.data(), p.lda, p.ipiv.data(), u.data(), p.ldb);
            getrs_ref::solve(ms[y], trans, n, 8, p.a.data(), p.lda, p.ipiv.data(), v.data(), p.ldb);
            differ = differ || !same_bits(u, v);
          }
        // The avx512 and many-core no-transpose paths round alike (the same
        // row-7 grouping, quotients equal unless subnormal).
        const bool alike = !trans && ms[x] == member::avx512 && ms[y] == member::tkr;
        EXPECT_EQ(differ, !alike) << x << " " << y << " " << trans;
      }
}

// A X = B (or A**T X = B) with A = P L U rebuilt in long double, through
// SGETRS on both the small and the general path.
TEST(CholRealGetrs, SolutionHasSmallResidual) {
  const int64_t shapes[][2] = {{1, 1}, {5, 2}, {8, 8}, {9, 1}, {3, 9}, {20, 1}, {20, 4}, {40, 3}};
  for (const auto& s : shapes)
    for (const char* tr : {"N", "T"}) {
      const int64_t n = s[0], nrhs = s[1];
      problem p = make(n, nrhs, static_cast<uint32_t>(n + 5 * nrhs));
      // A = P L U: LU product, then the interchanges undone from the last.
      std::vector<long double> A(n * n, 0.0L);
      for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j)
          for (int64_t k = 0; k <= std::min(i, j); ++k)
            A[i + j * n] += (k == i ? 1.0L : (long double)p.a[i + k * p.lda]) * p.a[k + j * p.lda];
      for (int64_t k = n - 1; k >= 0; --k)
        for (int64_t j = 0; j < n; ++j) std::swap(A[k + j * n], A[p.ipiv[k] - 1 + j * n]);
      const std::vector<float> b0 = p.b;
      int64_t info = -9;
      SGETRS(tr, &n, &nrhs, p.a.data(), &p.lda, p.ipiv.data(), p.b.data(), &p.ldb, &info, 1);
      ASSERT_EQ(info, 0);
      for (int64_t j = 0; j < nrhs; ++j) {
        long double err = 0, xn = 0, an = 0;
        for (int64_t i = 0; i < n; ++i) {
          long double r = -(long double)b0[i + j * p.ldb];
          for (int64_t k = 0; k < n; ++k)
            r += (tr[0] == 'N' ? A[i + k * n] : A[k + i * n]) * p.b[k + j * p.ldb];
          err = std::fmax(err, std::fabs(r));
          xn = std::fmax(xn, std::fabs((long double)p.b[i + j * p.ldb]));
          for (int64_t k = 0; k < n; ++k) an = std::fmax(an, std::fabs(A[i + k * n]));
        }
        EXPECT_LT(err / (an * xn * n * 0x1p-24L), 64.0L) << n << " " << nrhs << " " << tr;
        EXPECT_EQ(p.b[n + j * p.ldb], -4.5f);  // rows below n untouched
      }
    }
}

// The many-core quotient differs from the IEEE one only where the quotient
// is subnormal (rounded twice); its special operands follow IEEE rules.
TEST(CholRealGetrs, ManyCoreQuotient) {
  if (!qvn_test::can_run_case(qvn_test::target::avx512_tkr, "member", "avx512_tkr")) return;
  const float inf = INFINITY;
  const float cases[][2] = {{1, 3},     {-7, 0.1f}, {1, 0},     {-1, 0},   {0, 0},    {inf, inf},
                            {2, inf},   {0, -5},    {0x1p-126f, 3}, {0x1.3p-140f, 0x1.7p1f}, {0x1p100f, 0x1p-30f}};
  for (const auto& c : cases) {
    const int64_t n = 1, one = 1, ipiv = 1;
    float a = c[1], b = c[0];
    int64_t info = -1;
    avx512_tkr::sgetrs_small_avx512_tkr("N", &n, &one, &a, &one, &ipiv, &b, &one, &info, 1);
    const float want = getrs_ref::tkr_div(c[0], c[1]);
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(b)) << c[0] << "/" << c[1];
    else
      EXPECT_EQ(std::memcmp(&b, &want, 4), 0) << c[0] << "/" << c[1] << " " << b << " " << want;
    if (std::isnormal(want)) {
      EXPECT_EQ(b, c[0] / c[1]);
    }
  }
}

TEST(CholRealGetrs, ArgumentChecksOnBothPaths) {
  struct bad {
    const char* tr;
    int64_t n, nrhs, lda, ldb, info;
  };
  const bad cases[] = {
      {"X", 10, 1, 10, 10, -1}, {"X", 5, 1, 5, 5, -1},  {"q", -1, 1, 1, 1, -1},
      {"N", -1, 9, 1, 1, -2},   {"N", -1, 1, 1, 1, -2}, {"t", 0, -1, 1, 1, -3},
      {"N", 3, 1, 2, 3, -5},    {"N", 3, 1, 3, 2, -8},  {"T", 20, 0, 20, 19, -8},
  };
  for (const bad& c : cases) {
    const auto run = qvn_test::run_in_child([&] {
      float a[400] = {}, b[40] = {7};
      int64_t ipiv[20] = {}, info = 0;
      SGETRS(c.tr, &c.n, &c.nrhs, a, &c.lda, ipiv, b, &c.ldb, &info, 1);
      std::printf("info=%lld b=%g", static_cast<long long>(info), b[0]);
    });
    char want[160];
    std::snprintf(want, sizeof want,
                  "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to SGETRS.\ninfo=%lld b=7",
                  static_cast<long long>(-c.info), static_cast<long long>(c.info));
    EXPECT_EQ(run.out, want) << c.tr << " " << c.n;
  }
  // Nothing to solve: info 0, B untouched, on both paths.
  for (int64_t n : {0, 20}) {
    const int64_t nrhs = n == 0 ? 8 : 0, ld = std::max<int64_t>(n, 1);
    float a[400] = {}, b[20] = {3};
    int64_t ipiv[20] = {}, info = -9;
    SGETRS("N", &n, &nrhs, a, &ld, ipiv, b, &ld, &info, 1);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(b[0], 3.0f);
  }
  // Pivots are trusted, but one beyond LDB never moves memory outside B: the
  // interchange routine reports it as its own argument 6 and stops there,
  // while SGETRS keeps INFO = 0 and goes on with the solves (identity U).
  const auto bad_pivot = qvn_test::run_in_child([] {
    const int64_t n = 9, nrhs = 1;
    float a[81] = {}, b[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 9; ++i) a[i * 10] = 1.0f;
    int64_t ipiv[9] = {2, 2, 3, 40, 5, 6, 7, 8, 9}, info = -9;
    SGETRS("N", &n, &nrhs, a, &n, ipiv, b, &n, &info, 1);
    std::printf("info=%lld b=%g %g %g", static_cast<long long>(info), b[0], b[1], b[3]);
  });
  EXPECT_EQ(bad_pivot.out,
            "\nOrvex QVN ERROR: Parameter 6 was incorrect on entry to SLASWP.\ninfo=0 b=1 2 4");
}

}  // namespace

}  // namespace test_chol_real_getrs

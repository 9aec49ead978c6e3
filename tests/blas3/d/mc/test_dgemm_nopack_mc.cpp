// The unpacked DGEMM kernels of the mc3 and mc targets: bit for bit against
// their reference program over shapes, letters and operand placements (the
// mc kernel's dot products start where the operand's address says), the
// edge values of beta and K, and accuracy against long double.
#include <gtest/gtest.h>

#include <cmath>

#include "blas3/d/dgemm.h"
#include "blas3/d/mc3/ref_mc3.h"
#include "blas3/mc3_util.h"
#include "support/targets.h"

namespace test_dgemm_nopack_mc {

namespace {

using namespace mc3_test;

struct member {
  const char* name;
  qvn::gemm_sig<double>* fn;
  qvn::ref::nopack_flavour flavour;
  qvn_test::target isa;
};
const member k_members[] = {
    {"mc3", qvn::mc3::dgemm_nopack_mc3, qvn::ref::nopack_mc3_flavour, qvn_test::target::mc3},
    {"mc", qvn::mc::dgemm_nopack_mc, qvn::ref::nopack_mc_flavour, qvn_test::target::mc},
};

class NopackMc : public testing::TestWithParam<member> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

struct run_case {
  char ta, tb;
  int64_t m, n, k;
  int64_t aphase, bphase, cphase, extra_ld;
  double alpha, beta;
};

// Runs the member and the reference on the same operands; true when the
// results agree bit for bit.
bool agrees(const member& mb, const run_case& rc, uint32_t seed, std::string* why) {
  const bool an = (rc.ta & ~0x20) == 'N', bn = (rc.tb & ~0x20) == 'N';
  const int64_t lda = (an ? rc.m : rc.k) + rc.extra_ld, ldb = (bn ? rc.k : rc.n) + rc.extra_ld;
  const int64_t ldc = rc.m + rc.extra_ld;
  const int64_t na = lda * (an ? rc.k : rc.m) + 1, nb = ldb * (bn ? rc.n : rc.k) + 1, nc = ldc * rc.n + 1;
  abuf a(na, rc.aphase), b(nb, rc.bphase), c1(nc, rc.cphase), c2(nc, rc.cphase);
  fill_wild(a.p, na, seed);
  fill_wild(b.p, nb, seed + 1);
  fill_wild(c1.p, nc, seed + 2);
  std::memcpy(c2.p, c1.p, nc * 8);
  mb.fn(&rc.ta, &rc.tb, &rc.m, &rc.n, &rc.k, &rc.alpha, a.p, &lda, b.p, &ldb, &rc.beta, c1.p, &ldc);
  qvn::ref::nopack(mb.flavour, rc.ta, rc.tb, rc.m, rc.n, rc.k, rc.alpha, a.p, lda, b.p, ldb, rc.beta, c2.p, ldc);
  if (same_bits(c1.p, c2.p, nc)) return true;
  *why = std::string(mb.name) + " " + rc.ta + rc.tb + " m=" + std::to_string(rc.m) + " n=" + std::to_string(rc.n) +
         " k=" + std::to_string(rc.k) + " phases " + std::to_string(rc.aphase) + std::to_string(rc.bphase) +
         std::to_string(rc.cphase) + " extra_ld=" + std::to_string(rc.extra_ld);
  return false;
}

TEST_P(NopackMc, MatchesReferenceBitwise) {
  const int64_t shapes[][3] = {{1, 1, 1}, {3, 2, 7}, {5, 3, 8}, {4, 5, 9}, {7, 1, 16}, {9, 4, 17},
                               {6, 7, 40}, {13, 3, 41}, {2, 9, 33}, {11, 5, 70}, {8, 8, 3}, {3, 3, 0}};
  const char letters[][2] = {{'N', 'N'}, {'N', 'T'}, {'T', 'N'}, {'T', 'T'}, {'n', 'c'}, {'C', 'n'}};
  const double ab[][2] = {{0.7 + 1e-9, 1.3}, {1.0, 0.0}, {-1.1, 1.0}};
  uint32_t seed = 1;
  std::string why;
  for (const auto& s : shapes)
    for (const auto& l : letters)
      for (int64_t aph : {0, 1})
        for (int64_t bph : {0, 1})
          for (int64_t extra : {0, 1})
            for (const auto& x : ab) {
              const run_case rc{l[0], l[1], s[0], s[1], s[2], aph, bph, (aph + bph) & 1, extra, x[0], x[1]};
              ASSERT_TRUE(agrees(GetParam(), rc, seed++, &why)) << why;
            }
}

// The mc kernel peels a leading product for vectors at 8 mod 16; with these
// inputs that shows in the last bits, and the mc3 kernel never does it.
TEST(NopackMcOrders, PlacementChangesOnlyTheMcDotProducts) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  int differ_mc = 0, differ_mc3 = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const int64_t m = 6, n = 3, k = 9, lda = 10, ldb = 9, ldc = 6;
    const char ta = 'T', tb = 'N';
    const double alpha = 1.0, beta = 0.0;
    abuf a0(lda * m), a1(lda * m, 1), b(ldb * n);
    fill_wild(a0.p, lda * m, seed);
    std::memcpy(a1.p, a0.p, lda * m * 8);
    fill_wild(b.p, ldb * n, seed + 50);
    for (auto fn : {qvn::mc::dgemm_nopack_mc, qvn::mc3::dgemm_nopack_mc3}) {
      std::vector<double> c0(ldc * n), c1(ldc * n);
      fn(&ta, &tb, &m, &n, &k, &alpha, a0.p, &lda, b.p, &ldb, &beta, c0.data(), &ldc);
      fn(&ta, &tb, &m, &n, &k, &alpha, a1.p, &lda, b.p, &ldb, &beta, c1.data(), &ldc);
      const bool same = same_bits(c0.data(), c1.data(), ldc * n);
      (fn == qvn::mc::dgemm_nopack_mc ? differ_mc : differ_mc3) += same ? 0 : 1;
    }
  }
  EXPECT_GT(differ_mc, 5);
  EXPECT_EQ(differ_mc3, 0);
}

TEST_P(NopackMc, BetaAndDepthEdges) {
  const member& mb = GetParam();
  const double nan = std::nan("");
  for (char ta : {'N', 'T'}) {
    const int64_t m = 5, n = 3, k = 4, ld = 5;
    std::vector<double> a(25, 0.5), b(25, 0.25), c(15, nan);
    const double alpha = 2.0, zero = 0.0, mzero = -0.0, bnan = nan;
    // beta 0 (either sign): C is not read.
    mb.fn(&ta, "N", &m, &n, &k, &alpha, a.data(), &ld, b.data(), &ld, &zero, c.data(), &ld);
    for (int64_t i = 0; i < 15; ++i) EXPECT_EQ(c[i], 1.0) << ta;
    std::fill(c.begin(), c.end(), nan);
    mb.fn(&ta, "T", &m, &n, &k, &alpha, a.data(), &ld, b.data(), &ld, &mzero, c.data(), &ld);
    for (int64_t i = 0; i < 15; ++i) EXPECT_EQ(c[i], 1.0) << ta;
    // beta NaN: every element NaN.
    std::fill(c.begin(), c.end(), 1.0);
    mb.fn(&ta, "N", &m, &n, &k, &alpha, a.data(), &ld, b.data(), &ld, &bnan, c.data(), &ld);
    for (int64_t i = 0; i < 15; ++i) EXPECT_TRUE(std::isnan(c[i])) << ta;
    // K = 0: C := beta * C (the dot form adds alpha * 0).
    const int64_t k0 = 0;
    const double three = 3.0;
    std::fill(c.begin(), c.end(), 2.0);
    mb.fn(&ta, "N", &m, &n, &k0, &alpha, a.data(), &ld, b.data(), &ld, &three, c.data(), &ld);
    for (int64_t i = 0; i < 15; ++i) EXPECT_EQ(c[i], 6.0) << ta;
    // M or N not positive: nothing touched.
    const int64_t zero_i = 0, neg = -2;
    mb.fn(&ta, "N", &zero_i, &n, &k, &alpha, nullptr, &ld, nullptr, &ld, &three, c.data(), &ld);
    mb.fn(&ta, "N", &m, &neg, &k, &alpha, nullptr, &ld, nullptr, &ld, &three, c.data(), &ld);
    for (int64_t i = 0; i < 15; ++i) EXPECT_EQ(c[i], 6.0) << ta;
  }
}

TEST_P(NopackMc, AccurateAgainstLongDouble) {
  const member& mb = GetParam();
  const int64_t m = 37, n = 29, k = 70;
  for (char ta : {'N', 'T'})
    for (char tb : {'N', 'T'}) {
      const int64_t lda = ta == 'N' ? m : k, ldb = tb == 'N' ? k : n, ldc = m;
      std::vector<double> a(lda * (ta == 'N' ? k : m)), b(ldb * (tb == 'N' ? n : k)), c(ldc * n);
      fill_wild(a.data(), a.size(), 3);
      fill_wild(b.data(), b.size(), 4);
      fill_wild(c.data(), c.size(), 5);
      std::vector<double> c0 = c;
      const double alpha = -1.25, beta = 0.5;
      mb.fn(&ta, &tb, &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &ldc);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          long double s = 0, mag = 0;
          for (int64_t p = 0; p < k; ++p) {
            const long double x = ta == 'N' ? a[i + p * lda] : a[p + i * lda];
            const long double y = tb == 'N' ? b[p + j * ldb] : b[j + p * ldb];
            s += x * y, mag += std::fabs(x * y);
          }
          const long double want = alpha * s + beta * (long double)c0[i + j * ldc];
          const long double tol = (k + 3) * 1.2e-16L * (std::fabs(alpha) * mag + std::fabs(beta * c0[i + j * ldc]));
          ASSERT_LE(std::fabs(c[i + j * ldc] - want), tol) << mb.name << " " << ta << tb << " " << i << "," << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, NopackMc, testing::ValuesIn(k_members),
                         [](const testing::TestParamInfo<member>& i) { return std::string(i.param.name); });

}  // namespace

}  // namespace test_dgemm_nopack_mc

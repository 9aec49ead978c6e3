// The left-side in-register DTRMM of the mc target (orders 1 to 8): bit for
// bit against its reference program in all eight cases (plus lower-case
// letters and op C) for column counts that go through blocks, pairs and the
// single-column pass; close to the long-double product; what it must not
// read or write; and B against guard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blas3/d/mc/dtrmm_mc.h"
#include "blas3/d/mc/dtrmm_ref_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_dtrmm_mc_util.h"

namespace test_dtrmm_mc_small {

namespace {

using namespace dtrmm_test;

class DtrmmSmallMc : public ::testing::Test {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

void run(const trmm_case& c, int64_t m, int64_t n, double alpha, int64_t extra, uint32_t seed) {
  const int64_t lda = m + extra, ldb = m + extra + 1;
  std::vector<double> a(lda * m);
  fill_triangle(a.data(), m, lda, is(c.uplo, 'U'), !is(c.diag, 'N'), seed);
  const int64_t len = ldb * (n > 0 ? n : 0) + 5;
  std::vector<double> b(len), r;
  qvn_test::fill_wide(b.data(), len, seed + 1);
  r = b;
  const std::vector<double> b0 = b;
  qvn::mc::dtrmm_small_mc(&c.side, &c.uplo, &c.trans, &c.diag, &m, &n, &alpha, lda, a.data(), ldb,
                          b.data());
  qvn::ref::dtrmm_small(c.uplo, c.trans, c.diag, m, n, alpha, a.data(), lda, r.data(), ldb);
  ASSERT_EQ(qvn_test::first_diff(b.data(), r.data(), len), -1)
      << c.name() << " m=" << m << " n=" << n << " alpha=" << alpha << " extra=" << extra;
  if (n > 0 && !std::isnan(alpha)) {
    ASSERT_TRUE(close_to_exact(c, m, n, alpha, a.data(), lda, b0.data(), b.data(), ldb));
  }
}

TEST_F(DtrmmSmallMc, EveryCaseOrderAndColumnCountMatchesTheReference) {
  uint32_t seed = 3;
  std::vector<trmm_case> cases;
  for (const trmm_case& c : all_cases())
    if (c.side == 'L') cases.push_back(c);
  for (const trmm_case& c : {trmm_case{'l', 'u', 'c', 'n'}, trmm_case{'l', 'l', 't', 'u'},
                             trmm_case{'L', 'l', 'C', 'x'}})
    cases.push_back(c);
  for (const trmm_case& c : cases)
    for (int64_t m = 1; m <= 8; ++m)
      for (int64_t n : {0, 1, 2, 7, 8, 9, 10, 17})
        for (double alpha : {1.0, -0.7 + 1e-9})
          for (int64_t extra : {0, 2}) run(c, m, n, alpha, extra, seed++);
}

TEST_F(DtrmmSmallMc, NanAlphaCountsAsNotOne) {
  for (const trmm_case& c : all_cases())
    if (c.side == 'L')
      for (int64_t m = 1; m <= 8; ++m) run(c, m, 9, kNaN, 0, 4);
}

// Nothing to do: N = 0 reads no B; order 1 with a unit diagonal and alpha 1
// reads neither A nor B; an order outside 1..8 returns.
TEST_F(DtrmmSmallMc, QuickReturnsTouchNothing) {
  auto* none = const_cast<double*>(static_cast<const double*>(qvn_test::no_access_page()));
  ASSERT_NE(none, nullptr);
  const double one = 1.0, two = 2.0;
  for (const trmm_case& c : all_cases()) {
    if (c.side != 'L') continue;
    for (int64_t m = 1; m <= 8; ++m) {
      const int64_t n = 0;
      qvn::mc::dtrmm_small_mc(&c.side, &c.uplo, &c.trans, &c.diag, &m, &n, &two, m, none, m, none);
    }
    const int64_t m1 = 1, n = 5;
    if (c.diag == 'U')
      qvn::mc::dtrmm_small_mc(&c.side, &c.uplo, &c.trans, &c.diag, &m1, &n, &one, 1, none, 1, none);
    for (int64_t m : {0, 9, -1})
      qvn::mc::dtrmm_small_mc(&c.side, &c.uplo, &c.trans, &c.diag, &m, &n, &two, 9, none, 9, none);
  }
}

// B flush against a guard page at either end (ldb = m): the pairs and the
// last single column stay inside.
TEST_F(DtrmmSmallMc, BAgainstGuardPages) {
  for (const trmm_case& c : all_cases()) {
    if (c.side != 'L') continue;
    for (int64_t m = 1; m <= 8; ++m)
      for (int64_t n : {9, 10})
        for (bool at_end : {false, true}) {
          std::vector<double> a(m * m);
          fill_triangle(a.data(), m, m, is(c.uplo, 'U'), c.diag == 'U', 8);
          qvn_test::guarded_array<double> b(m * n, at_end);
          qvn_test::fill_wide(b.data, m * n, 9);
          std::vector<double> r(b.data, b.data + m * n);
          const double alpha = 1.0;
          qvn::mc::dtrmm_small_mc(&c.side, &c.uplo, &c.trans, &c.diag, &m, &n, &alpha, m, a.data(),
                                  m, b.data);
          qvn::ref::dtrmm_small(c.uplo, c.trans, c.diag, m, n, alpha, a.data(), m, r.data(), m);
          ASSERT_EQ(qvn_test::first_diff(b.data, r.data(), m * n), -1) << c.name() << m << n;
        }
  }
}

// The documented chain for order 3: upper, B(0,j) = (c00*b0 + c01*b1) +
// c02*b2 with the sum rounded before the last term; lower with a unit
// diagonal and alpha 1, B(2,j) = (c20*b0 + c21*b1) + b2.
TEST_F(DtrmmSmallMc, OrderThreeChains) {
  const int64_t m = 3, n = 1;
  const double one = 1.0;
  {
    const double a[9] = {1, kNaN, kNaN, 1, 1, kNaN, 1, 1, 1};  // upper, all ones
    double b[3] = {1, 1e16, -1e16};
    qvn::mc::dtrmm_small_mc("L", "U", "N", "N", &m, &n, &one, 3, a, 3, b);
    EXPECT_EQ(b[0], 0.0);  // (1 + 1e16) rounds to 1e16 first
  }
  {
    const double a[9] = {kNaN, 1, 1, kNaN, kNaN, 1, kNaN, kNaN, kNaN};  // lower, unit
    double b[3] = {1e16, 1, -1e16};
    qvn::mc::dtrmm_small_mc("L", "L", "N", "U", &m, &n, &one, 3, a, 3, b);
    EXPECT_EQ(b[0], 1e16);  // row 0 is kept
    EXPECT_EQ(b[2], 0.0);   // (1e16 + 1) - 1e16
  }
}

}  // namespace

}  // namespace test_dtrmm_mc_small

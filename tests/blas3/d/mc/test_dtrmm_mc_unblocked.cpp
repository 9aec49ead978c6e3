// The unblocked DTRMM of the mc target: all sixteen cases bit for bit
// against the reference program (operand phases move the dot products'
// partial sums) and close to the long-double product; the quick exits, the
// zero tests of the left op-N cases and the untested zeros of the right
// cases; and the bounds of B and A against guard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blas3/d/mc/dtrmm_mc.h"
#include "blas3/d/mc/dtrmm_ref_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_dtrmm_mc_util.h"

namespace test_dtrmm_mc_unblocked {

namespace {

using namespace dtrmm_test;
using qvn_test::aligned_doubles;

class DtrmmUnblockedMc : public ::testing::Test {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

void run(const trmm_case& c, int64_t m, int64_t n, double alpha, int64_t bshift, int64_t extra,
         uint32_t seed, bool check_accuracy) {
  const int64_t k = is(c.side, 'L') ? m : n;
  const int64_t lda = k + extra + 1, ldb = m + extra;
  aligned_doubles a(lda * k + 1, (bshift + 1) % 2), b(ldb * n + 4, bshift), r(ldb * n + 4, bshift);
  fill_triangle(a.p, k, lda, is(c.uplo, 'U'), !is(c.diag, 'N'), seed);
  qvn_test::fill_wide(b.p, ldb * n + 4, seed + 7);
  std::memcpy(r.p, b.p, (ldb * n + 4) * sizeof(double));
  const std::vector<double> b0(b.p, b.p + ldb * n + 4);
  qvn::mc::dtrmm_unblocked_mc(&c.side, &c.uplo, &c.trans, &c.diag, &m, &n, &alpha, a.p, &lda, b.p,
                              &ldb);
  qvn::ref::dtrmm_unblocked(c.side, c.uplo, c.trans, c.diag, m, n, alpha, a.p, lda, r.p, ldb);
  const int64_t d = qvn_test::first_diff(b.p, r.p, ldb * n + 4);
  ASSERT_EQ(d, -1) << c.name() << " m=" << m << " n=" << n << " shift=" << bshift
                   << " extra=" << extra << " alpha=" << alpha;
  if (check_accuracy) {
    ASSERT_TRUE(close_to_exact(c, m, n, alpha, a.p, lda, b0.data(), b.p, ldb));
  }
}

TEST_F(DtrmmUnblockedMc, AllCasesMatchTheReferenceAndTheExactProduct) {
  const int64_t shapes[][2] = {{1, 1}, {3, 5}, {8, 3}, {9, 2}, {20, 4}, {33, 7}, {5, 19}, {2, 9}};
  uint32_t seed = 11;
  for (const trmm_case& c : all_cases())
    for (const auto& s : shapes)
      for (int64_t shift : {0, 1})
        for (int64_t extra : {0, 1})
          for (double alpha : {1.0, -0.7 + 1e-9}) {
            run(c, s[0], s[1], alpha, shift, extra, seed++, true);
          }
  // Lower-case letters and op C take the upper-case and op T roads.
  for (const trmm_case& c : {trmm_case{'l', 'u', 'c', 'n'}, trmm_case{'r', 'l', 'c', 'u'},
                             trmm_case{'l', 'l', 't', 'u'}, trmm_case{'x', 'u', 'n', 'n'}})
    run(c, 21, 6, 1.5, 0, 0, seed++, true);
}

// Left op T, lower, m = 20: the dot product of row 0 has 19 terms starting
// at 8 mod 16 (one peeled, 16 in partial sums, 2 alone); with B shifted by
// one double the partial sums change places and the bits may change.
TEST_F(DtrmmUnblockedMc, TransposedLeftDotsDependOnTheAddressOfB) {
  const trmm_case c{'L', 'L', 'T', 'N'};
  for (uint32_t seed = 1; seed < 6; ++seed)
    for (int64_t shift : {0, 1, 2, 3}) run(c, 20, 3, 1.0, shift, 0, seed, false);
}

TEST_F(DtrmmUnblockedMc, NZeroReadsNothing) {
  const auto* none = static_cast<const double*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  const int64_t n = 0;
  const auto* mp = reinterpret_cast<const int64_t*>(none);
  for (const trmm_case& c : all_cases())
    qvn::mc::dtrmm_unblocked_mc(&c.side, &c.uplo, &c.trans, &c.diag, mp, &n, none, none, mp,
                                const_cast<double*>(none), mp);
}

TEST_F(DtrmmUnblockedMc, AlphaZeroStoresPositiveZerosWithoutReadingAOrB) {
  const auto* none = static_cast<const double*>(qvn_test::no_access_page());
  for (int64_t m : {3, 20}) {
    const int64_t n = 3, ldb = m + 2;
    std::vector<double> b(ldb * n);
    for (size_t i = 0; i < b.size(); ++i) b[i] = i % 3 == 0 ? kNaN : (i % 3 == 1 ? -0.0 : kInf);
    const std::vector<double> before = b;
    const double alpha = -0.0;
    const char c = 'L';
    qvn::mc::dtrmm_unblocked_mc(&c, &c, &c, &c, &m, &n, &alpha, none, &m, b.data(), &ldb);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < ldb; ++i) {
        const double want = i < m ? 0.0 : before[i + j * ldb];
        ASSERT_TRUE(qvn_test::same_bits(b[i + j * ldb], want)) << m << " " << i << "," << j;
      }
  }
}

// Left op N tests B(k,j) for zero: an infinite A(i,k) does not meet it and
// -0.0 stays; the right cases multiply by every entry, so a zero in A meets
// an infinite B and gives NaN.
TEST_F(DtrmmUnblockedMc, ZeroTestsOfTheLeftAndNoneOnTheRight) {
  const int64_t m = 3, n = 3, ld = 3;
  const double one = 1.0;
  {
    // Upper, N: A(0,2) infinite, B(2,0) = -0.0.
    double a[9] = {1, kNaN, kNaN, 2, 1, kNaN, kInf, 3, 1};
    double b[9] = {1, 2, -0.0, 1, 1, 1, 1, 1, 1};
    const char s = 'L', u = 'U', t = 'N', d = 'N';
    qvn::mc::dtrmm_unblocked_mc(&s, &u, &t, &d, &m, &n, &one, a, &ld, b, &ld);
    EXPECT_EQ(b[0], 1.0 + 2.0 * 2.0);
    EXPECT_TRUE(qvn_test::same_bits(b[2], -0.0));
    EXPECT_TRUE(std::isinf(b[3]));  // column 1 has B(2,1) = 1, which meets the infinity
  }
  for (char t : {'N', 'T'}) {
    // Right, upper: A(0,1) = 0 and column 0 (op N) / column 1 (op T) of B infinite.
    double a[9] = {1, kNaN, kNaN, 0.0, 1, kNaN, 0.0, 0.0, 1};
    double b[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const int64_t src = t == 'N' ? 0 : 1, dst = t == 'N' ? 1 : 0;
    b[src * ld] = kInf;
    const char s = 'R', u = 'U', d = 'U';
    qvn::mc::dtrmm_unblocked_mc(&s, &u, &t, &d, &m, &n, &one, a, &ld, b, &ld);
    EXPECT_TRUE(std::isnan(b[dst * ld])) << t;
    EXPECT_EQ(b[dst * ld + 1], 1.0) << t;
  }
}

// B and A flush against guard pages at both ends: the vector loops and the
// dot products read nothing outside the operands.
TEST_F(DtrmmUnblockedMc, OperandsAgainstGuardPages) {
  for (const trmm_case& c : all_cases())
    for (bool at_end : {false, true})
      for (int64_t m : {9, 17}) {
        const int64_t n = 10, k = is(c.side, 'L') ? m : n;
        qvn_test::guarded_array<double> a(k * k, at_end), b(m * n, at_end);
        fill_triangle(a.data, k, k, is(c.uplo, 'U'), false, 3);
        for (int64_t i = 0; i < k * k; ++i)
          if (std::isnan(a.data[i])) a.data[i] = 0.5;
        qvn_test::fill_wide(b.data, m * n, 4);
        // The reference at the same phase: the dot products follow the address.
        aligned_doubles r(m * n, (reinterpret_cast<uintptr_t>(b.data) >> 3) & 1);
        std::memcpy(r.p, b.data, m * n * sizeof(double));
        const double alpha = 0.75;
        qvn::mc::dtrmm_unblocked_mc(&c.side, &c.uplo, &c.trans, &c.diag, &m, &n, &alpha, a.data,
                                    &k, b.data, &m);
        qvn::ref::dtrmm_unblocked(c.side, c.uplo, c.trans, c.diag, m, n, alpha, a.data, k,
                                  r.p, m);
        ASSERT_EQ(qvn_test::first_diff(b.data, r.p, m * n), -1) << c.name();
      }
}

}  // namespace

}  // namespace test_dtrmm_mc_unblocked

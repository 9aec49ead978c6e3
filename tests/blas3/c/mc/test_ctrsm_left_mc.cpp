// The left side of the mc CTRSM: the six leaf kernels bitwise against
// their scalar reference program (orders, column groups and single
// columns, placements of B that change the two-lane sums), their edge
// values and bounds; the six recursive solvers against a long-double
// residual across their splits and column chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "blas3/c/mc/ctrsm_mc.h"
#include "blas3/c/mc/ctrsm_mc_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrsm_left_mc {

namespace {

using namespace qvn::mc;
using namespace ctrsm_mc_ref;
using qvn_test::target;

struct lcase {
  const char* name;
  ctrsm_left_sig* leaf;
  ctrsm_left_sig* rec;
  bool upper;
  char op;
};
const lcase cases[] = {
    {"upper_n", ctrsm_case_left_upper_n_mc, ctrsm_recursive_left_upper_n_mc, true, 'N'},
    {"lower_n", ctrsm_case_left_lower_n_mc, ctrsm_recursive_left_lower_n_mc, false, 'N'},
    {"upper_t", ctrsm_case_left_upper_t_mc, ctrsm_recursive_left_upper_t_mc, true, 'T'},
    {"lower_t", ctrsm_case_left_lower_t_mc, ctrsm_recursive_left_lower_t_mc, false, 'T'},
    {"upper_c", ctrsm_case_left_upper_c_mc, ctrsm_recursive_left_upper_c_mc, true, 'C'},
    {"lower_c", ctrsm_case_left_lower_c_mc, ctrsm_recursive_left_lower_c_mc, false, 'C'},
};

TEST(CtrsmLeftMc, LeafBitwiseAgainstReference) {
  QVN_REQUIRE_TARGET(target::mc);
  uint32_t seed = 100;
  for (const lcase& c : cases)
    for (int64_t m = 1; m <= 12; ++m)
      for (int64_t n : {1, 4, 6})
        for (char diag : {'u', 'N'})
          for (int off : {0, 8, 4}) {
            const int64_t lda = m + 1, ldb = m + (off == 8 ? 1 : 2);
            std::vector<float> a(2 * lda * m);
            fill_tri(a.data(), m, lda, seed);
            placed got(2 * ldb * n, off), want(2 * ldb * n, off);
            fill(got.p, 2 * ldb * n, seed + 1);
            std::copy(got.p, got.p + 2 * ldb * n, want.p);
            left_case(c.upper, c.op, diag == 'u', m, n, a.data(), lda, want.p, ldb);
            c.leaf(&diag, &m, &n, a.data(), &lda, got.p, &ldb);
            EXPECT_TRUE(same(got.p, want.p, 2 * ldb * n))
                << c.name << " m " << m << " n " << n << " diag " << diag << " off " << off;
            ++seed;
          }
}

// The worked sums: upper T, m = 5, one column group, row 4 is
// ((b - p0) - p2) + ((0 - p1) - p3) with B(0, 3) on 16 bytes and
// (((b - p0) - p1) + (0 - p2)) - p3 at 8 past; terms 1e8, 1, -1e8, 1 and
// b = 0 give -2 and -1 (1e8 + 1 rounds to 1e8 in single).
TEST(CtrsmLeftMc, TwoLaneSumFollowsPlacement) {
  QVN_REQUIRE_TARGET(target::mc);
  for (const lcase& c : cases) {
    if (c.op == 'N' || !c.upper) continue;
    const int64_t m = 5, n = 4, lda = 5, ldb = 6;
    std::vector<float> a(2 * lda * m, 0.0f);
    for (int64_t k = 0; k < 4; ++k) a[2 * (k + 4 * lda)] = -1.0f;  // op(A)(4, k) = -1
    for (int64_t k = 0; k < 5; ++k) a[2 * (k + k * lda)] = 1.0f;
    const float x[4] = {1e8f, 1.0f, -1e8f, 1.0f};
    for (int off : {0, 8}) {
      placed b(2 * ldb * n, off);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i)
          b.p[2 * (i + j * ldb)] = i < 4 ? -x[i] : 0.0f, b.p[2 * (i + j * ldb) + 1] = 0.0f;
      c.leaf("U", &m, &n, a.data(), &lda, b.p, &ldb);
      // Rows 0 to 3 solve to -x; the terms of row 4 are x(k).
      EXPECT_EQ(b.p[2 * 4], off == 0 ? -2.0f : -1.0f) << c.name << " off " << off;
    }
  }
}

TEST(CtrsmLeftMc, LeafEdges) {
  QVN_REQUIRE_TARGET(target::mc);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const lcase& c : cases) {
    // m or n not positive: nothing read (null A) or written.
    float b[4] = {1, 2, 3, 4};
    const int64_t zero = 0, two = 2, ld = 2;
    c.leaf("N", &zero, &two, nullptr, &ld, b, &ld);
    c.leaf("N", &two, &zero, nullptr, &ld, b, &ld);
    EXPECT_EQ(b[0], 1.0f);
    // The other triangle, the unit diagonal and rows past m: never read or
    // written.
    const int64_t m = 7, n = 5, lda = 7, ldb = 9;
    std::vector<float> a(2 * lda * m), a2;
    fill_tri(a.data(), m, lda, 21);
    a2 = a;
    for (int64_t j = 0; j < m; ++j)
      for (int64_t i = 0; i < m; ++i)
        if (c.upper ? i >= j : i <= j) a2[2 * (i + j * lda)] = a2[2 * (i + j * lda) + 1] = nan;
    std::vector<float> b1(2 * ldb * n), b2;
    fill(b1.data(), 2 * ldb * n, 22);
    b2 = b1;
    c.leaf("U", &m, &n, a.data(), &lda, b1.data(), &ldb);
    c.leaf("U", &m, &n, a2.data(), &lda, b2.data(), &ldb);
    EXPECT_TRUE(same(b1.data(), b2.data(), 2 * ldb * n)) << c.name;
  }
}

TEST(CtrsmLeftMc, LeafStaysInsideOperands) {
  QVN_REQUIRE_TARGET(target::mc);
  for (const lcase& c : cases)
    for (int64_t m : {1, 5, 8})
      for (int64_t n : {1, 5}) {
        const size_t ab = 8 * m * m, bb = 8 * m * n;
        qvn_test::guard_pages ga(ab), gb(bb);
        ASSERT_NE(ga.map, nullptr);
        float* a = reinterpret_cast<float*>(ga.map + ga.page + ga.span - ab);
        float* b = reinterpret_cast<float*>(gb.map + gb.page + gb.span - bb);
        fill_tri(a, m, m, 23);
        fill(b, 2 * m * n, 24);
        c.leaf("N", &m, &n, a, &m, b, &m);
      }
}

// The recursive solvers: splits of 8, halves, 128 and column chunks of
// 1000 all solve to rounding; up to 8 rows they are the leaf itself.
TEST(CtrsmLeftMc, RecursiveSolves) {
  QVN_REQUIRE_TARGET(target::mc);
  const struct {
    int64_t m, n;
  } sizes[] = {{8, 3}, {9, 2}, {17, 5}, {100, 7}, {129, 4}, {300, 3}, {20, 1001}};
  uint32_t seed = 300;
  for (const lcase& c : cases)
    for (const auto& sz : sizes)
      for (char diag : {'N', 'U'}) {
        const int64_t m = sz.m, n = sz.n, lda = m + 3, ldb = m + 1;
        std::vector<float> a(2 * lda * m), b(2 * ldb * n), b0;
        fill_tame(a.data(), m, lda, seed++);
        fill(b.data(), 2 * ldb * n, seed++);
        b0 = b;
        c.rec(&diag, &m, &n, a.data(), &lda, b.data(), &ldb);
        EXPECT_TRUE(solves(true, c.upper, c.op, diag == 'U', m, n, {1.0f, 0.0f}, a.data(), lda,
                           b0.data(), ldb, b.data(), ldb))
            << c.name << " m " << m << " n " << n << " diag " << diag;
        if (m <= 8) {
          std::vector<float> leaf = b0;
          c.leaf(&diag, &m, &n, a.data(), &lda, leaf.data(), &ldb);
          EXPECT_TRUE(same(leaf.data(), b.data(), 2 * ldb * n)) << c.name;
        }
      }
}

}  // namespace

}  // namespace test_ctrsm_left_mc

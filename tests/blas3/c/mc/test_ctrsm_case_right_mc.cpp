// The right-side diagonal-block kernels of the mc CTRSM, bitwise against
// their scalar reference program: every case, both diagonals, alpha one and
// not, each written order and the first orders of the column loops, at row
// counts and placements of B that move rows between the two-row and the
// one-row steps; then the edge values and the bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "blas3/c/mc/ctrsm_mc.h"
#include "blas3/c/mc/ctrsm_mc_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrsm_case_right_mc {

namespace {

using namespace qvn::mc;
using namespace ctrsm_mc_ref;
using qvn_test::target;

struct kcase {
  const char* name;
  ctrsm_case_right_sig* fn;
  bool upper;
  char op;
};
const kcase kernels[] = {
    {"upper_n", ctrsm_case_right_upper_n_mc, true, 'N'},
    {"lower_n", ctrsm_case_right_lower_n_mc, false, 'N'},
    {"upper_t", ctrsm_case_right_upper_t_mc, true, 'T'},
    {"lower_t", ctrsm_case_right_lower_t_mc, false, 'T'},
    {"upper_c", ctrsm_case_right_upper_c_mc, true, 'C'},
    {"lower_c", ctrsm_case_right_lower_c_mc, false, 'C'},
};

// Runs one kernel and its reference on the same data; B placed `off` bytes
// past a 64-byte boundary.
::testing::AssertionResult agree(const kcase& k, char diag, int64_t m, int64_t n, cx alpha,
                                 int64_t ldb, int off, uint32_t seed) {
  const int64_t lda = n + 1;
  std::vector<float> a(2 * lda * n);
  fill_tri(a.data(), n, lda, seed);
  placed got(2 * ldb * n, off), want(2 * ldb * n, off);
  fill(got.p, 2 * ldb * n, seed + 1);
  std::copy(got.p, got.p + 2 * ldb * n, want.p);
  const bool unit = diag == 'U' || diag == 'u';
  right_case(k.upper, k.op, unit, m, n, alpha, a.data(), lda, want.p, ldb);
  const float al[2] = {alpha.re, alpha.im};
  k.fn(&diag, &m, &n, al, a.data(), &lda, got.p, &ldb);
  for (int64_t i = 0; i < 2 * ldb * n; ++i)
    if (std::memcmp(&got.p[i], &want.p[i], 4) != 0)
      return ::testing::AssertionFailure()
             << k.name << " diag " << diag << " m " << m << " n " << n << " alpha (" << alpha.re
             << "," << alpha.im << ") ldb " << ldb << " off " << off << ": float " << i
             << " got " << got.p[i] << " want " << want.p[i];
  return ::testing::AssertionSuccess();
}

TEST(CtrsmCaseRightMc, BitwiseAgainstReference) {
  QVN_REQUIRE_TARGET(target::mc);
  const cx alphas[] = {{1.0f, -0.0f}, {0.75f, -1.25f}};
  const int64_t ms[] = {1, 2, 3, 5, 8, 9};
  const int offs[] = {0, 8, 4};
  uint32_t seed = 1;
  for (const kcase& k : kernels)
    for (int64_t n = 1; n <= 10; ++n)
      for (char diag : {'U', 'N'})
        for (const cx& al : alphas)
          for (int64_t m : ms)
            for (int off : offs) {
              const int64_t ldb = m + (off == 8 ? 1 : 2);
              EXPECT_TRUE(agree(k, diag, m, n, al, ldb, off, seed++));
            }
}

// The forward kernels' unit unscaled one-row step of order 4 takes the
// last column's nearest term first: with terms 1e8, -1e8 and 1 the sum is
// -1 in a two-row step and 0 in a one-row step, so a peeled row shows it.
TEST(CtrsmCaseRightMc, OneRowOrderFollowsPlacement) {
  QVN_REQUIRE_TARGET(target::mc);
  for (const kcase& k : kernels) {
    if (!forward(k.upper, k.op)) continue;
    const int64_t n = 4, m = 4, ldb = 4, lda = 4;
    std::vector<float> a(2 * lda * n, 0.0f);
    for (int64_t kk = 0; kk < 3; ++kk) {
      const int64_t r = k.op == 'N' ? kk : 3, c = k.op == 'N' ? 3 : kk;
      a[2 * (r + c * lda)] = 1.0f;
    }
    for (int off : {0, 8}) {
      placed b(2 * ldb * n, off);
      const float x[4] = {1e8f, -1e8f, 1.0f, 0.0f};
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) b.p[2 * (i + j * ldb)] = x[j], b.p[2 * (i + j * ldb) + 1] = 0.0f;
      const float one[2] = {1.0f, 0.0f};
      k.fn("U", &m, &n, one, a.data(), &lda, b.p, &ldb);
      // Aligned: rows 0-1 and 2-3 in two-row steps. 8 past: rows 0 and 3 alone.
      const float row0 = b.p[2 * (0 + 3 * ldb)], row1 = b.p[2 * (1 + 3 * ldb)];
      EXPECT_EQ(row0, off == 0 ? -1.0f : 0.0f) << k.name << " off " << off;
      EXPECT_EQ(row1, -1.0f) << k.name << " off " << off;
    }
  }
}

TEST(CtrsmCaseRightMc, EdgeValues) {
  QVN_REQUIRE_TARGET(target::mc);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const kcase& k : kernels) {
    // n = 0 and negative m leave B alone, whatever diag points at.
    {
      float b[4] = {1, 2, 3, 4};
      const int64_t m = 2, n0 = 0, mneg = -1, n2 = 2, ld = 2;
      const float al[2] = {2, 0}, a[8] = {1, 0, 1, 0, 1, 0, 1, 0};
      k.fn(nullptr, &m, &n0, al, a, &ld, b, &ld);
      k.fn("N", &mneg, &n2, al, a, &ld, b, &ld);
      EXPECT_EQ(b[0], 1.0f);
      EXPECT_EQ(b[3], 4.0f);
    }
    // Unit diagonal, alpha 1 - 0i, order 1: B untouched, NaN included.
    {
      float b[2] = {nan, inf};
      const int64_t m = 1, n = 1, ld = 1;
      const float al[2] = {1.0f, -0.0f}, a[2] = {nan, nan};
      k.fn("U", &m, &n, al, a, &ld, b, &ld);
      EXPECT_TRUE(std::isnan(b[0]));
      EXPECT_EQ(b[1], inf);
    }
    // Large and tiny diagonals divide in double: 1e30 / 1e30 = 1.
    for (float v : {1e30f, 1e-30f}) {
      float b[2] = {v, 0.0f};
      const int64_t m = 1, n = 1, ld = 1;
      const float al[2] = {1.0f, 0.0f}, a[2] = {v, 0.0f};
      k.fn("n", &m, &n, al, a, &ld, b, &ld);
      EXPECT_EQ(b[0], 1.0f) << k.name << " " << v;
      EXPECT_EQ(b[1], 0.0f) << k.name << " " << v;
    }
    // A NaN outside the triangle read (the other triangle, and the unit
    // diagonal) changes nothing.
    for (int64_t n : {3, 6, 9}) {
      const int64_t m = 5, lda = n, ldb = m;
      std::vector<float> a(2 * lda * n), a2;
      fill_tri(a.data(), n, lda, 3);
      a2 = a;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < n; ++i)
          if (k.upper ? i >= j : i <= j) a2[2 * (i + j * lda)] = a2[2 * (i + j * lda) + 1] = nan;
      std::vector<float> b(2 * ldb * n), b2;
      fill(b.data(), 2 * ldb * n, 4);
      b2 = b;
      const float al[2] = {0.5f, 0.25f};
      k.fn("U", &m, &n, al, a.data(), &lda, b.data(), &ldb);
      k.fn("U", &m, &n, al, a2.data(), &lda, b2.data(), &ldb);
      EXPECT_TRUE(same(b.data(), b2.data(), 2 * ldb * n)) << k.name << " n " << n;
    }
  }
}

// A zero diagonal element: NaN in its column and the columns solved after
// it, the columns solved before it untouched by the NaN.
TEST(CtrsmCaseRightMc, ZeroDiagonal) {
  QVN_REQUIRE_TARGET(target::mc);
  for (const kcase& k : kernels)
    for (int64_t n : {4, 9}) {
      const int64_t m = 3, lda = n, ldb = m, z = 1;
      std::vector<float> a(2 * lda * n), b(2 * ldb * n);
      fill_tri(a.data(), n, lda, 5);
      a[2 * (z + z * lda)] = a[2 * (z + z * lda) + 1] = 0.0f;
      fill(b.data(), 2 * ldb * n, 6);
      const float al[2] = {1.0f, 0.0f};
      k.fn("N", &m, &n, al, a.data(), &lda, b.data(), &ldb);
      const bool fw = forward(k.upper, k.op);
      for (int64_t j = 0; j < n; ++j) {
        const bool after = fw ? j >= z : j <= z;
        for (int64_t i = 0; i < m; ++i)
          EXPECT_EQ(std::isnan(b[2 * (i + j * ldb)]), after) << k.name << " n " << n << " j " << j;
      }
    }
}

// Operands flush against guard pages: no access past either end.
TEST(CtrsmCaseRightMc, StaysInsideOperands) {
  QVN_REQUIRE_TARGET(target::mc);
  for (const kcase& k : kernels)
    for (int64_t n : {1, 2, 5, 8, 9})
      for (int64_t m : {1, 3, 6}) {
        const int64_t lda = n, ldb = m;
        const size_t abytes = 8 * lda * n, bbytes = 8 * ldb * n;
        qvn_test::guard_pages ga(abytes), gb(bbytes);
        ASSERT_NE(ga.map, nullptr);
        ASSERT_NE(gb.map, nullptr);
        float* a = reinterpret_cast<float*>(ga.map + ga.page + ga.span - abytes);
        float* b = reinterpret_cast<float*>(gb.map + gb.page + gb.span - bbytes);
        fill_tri(a, n, lda, 9);
        fill(b, 2 * ldb * n, 10);
        const float one[2] = {1.0f, 0.0f}, two[2] = {2.0f, 1.0f}, half[2] = {0.5f, 0.0f};
        for (const float* al : {one, two}) {
          k.fn("N", &m, &n, al, a, &lda, b, &ldb);
          k.fn("U", &m, &n, al, a, &lda, b, &ldb);
        }
        // And with B starting right after the guard page before it.
        float* b0 = reinterpret_cast<float*>(gb.map + gb.page);
        fill(b0, 2 * ldb * n, 11);
        k.fn("N", &m, &n, half, a, &lda, b0, &ldb);
      }
}

}  // namespace

}  // namespace test_ctrsm_case_right_mc

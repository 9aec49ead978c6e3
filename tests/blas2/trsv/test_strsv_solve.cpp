// STRSV through the variant of every target and through the dispatcher:
// solutions against long double for every option, order and increment, the
// other triangle and a unit diagonal never read, n <= 0 touching nothing,
// and the LU use of one array holding both factors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "blas2/level2.h"
#include "blas2/trsv/trsv.h"
#include "strsv_cases.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_strsv_solve {

namespace {

using namespace strsv_test;

void solve(qvn::strsv_fn f, char uplo, char trans, char diag, problem& p) {
  f(&uplo, &trans, &diag, &p.n, p.a.p, &p.lda, p.x.p, &p.incx, 1, 1, 1);
}

// Every option (either case), order across the block boundaries and
// increment: the residual against long double is a few units of rounding
// per row, with NaN in the other triangle (and on a unit diagonal).
TEST(StrsvSolve, EveryVariantSolves) {
  for (const member& m : members()) {
    if (!qvn_test::can_run_case(m.t, "strsv variant", qvn_test::target_name(m.t))) continue;
    for (char uplo : {'U', 'l'})
      for (char trans : {'N', 't', 'C'})
        for (char diag : {'n', 'U'})
          for (int64_t n : {1, 9, 31, 32, 33, 64, 70, 100, 129})
            for (int64_t inc : {1, -2, 3}) {
              const bool up = uplo == 'U', un = diag == 'U', tr = trans != 'N';
              problem p(n, n + 2, inc, up, un, static_cast<uint32_t>(n + inc));
              std::vector<float> b(n);
              for (int64_t i = 0; i < n; ++i) b[i] = p.xe(i);
              solve(m.driver, uplo, trans, diag, p);
              EXPECT_LE(residual(p, tr, b), 16 * n * 6e-8L)
                  << qvn_test::target_name(m.t) << " " << uplo << trans << diag << " n " << n
                  << " incx " << inc;
              // Nothing between or around the entries of x was written.
              const int64_t span = (n - 1) * (inc < 0 ? -inc : inc) + 1;
              for (int64_t k = 0; k < span; ++k)
                if (k % (inc < 0 ? -inc : inc) != 0) { ASSERT_EQ(p.x.p[k], kGap); }
            }
  }
}

// trans C is the transpose for real data, and option letters count in
// either case: the same bits.
TEST(StrsvSolve, OptionLettersGiveTheSameBits) {
  for (const member& m : members()) {
    if (!qvn_test::can_run(m.t)) continue;
    for (int up = 0; up < 2; ++up)
      for (int un = 0; un < 2; ++un) {
        const char U = up ? 'U' : 'L', D = un ? 'U' : 'N';
        problem t(70, 70, 1, up, un, 4), c(70, 70, 1, up, un, 4), l(70, 70, 1, up, un, 4);
        solve(m.driver, U, 'T', D, t);
        solve(m.driver, U, 'C', D, c);
        solve(m.driver, static_cast<char>(U + 32), 't', static_cast<char>(D + 32), l);
        EXPECT_EQ(std::memcmp(t.x.p, c.x.p, 70 * sizeof(float)), 0) << qvn_test::target_name(m.t);
        EXPECT_EQ(std::memcmp(t.x.p, l.x.p, 70 * sizeof(float)), 0) << qvn_test::target_name(m.t);
      }
  }
}

// The LU use: unit lower then non-unit upper (and, transposed, upper then
// lower) on one array holding both factors gives the bits of two separate
// arrays; n <= 0 reads and writes nothing.
TEST(StrsvSolve, SharedFactorsAndEmptyOrders) {
  const void* nowhere = qvn_test::no_access_page();
  ASSERT_NE(nowhere, nullptr);
  for (const member& m : members()) {
    if (!qvn_test::can_run(m.t)) continue;
    for (int64_t n : {0, -5}) {
      const int64_t one = 1;
      for (char tr : {'N', 'T'})
        m.driver("U", &tr, "N", &n, static_cast<const float*>(nowhere), &one,
                 const_cast<float*>(static_cast<const float*>(nowhere)), &one, 1, 1, 1);
    }
    for (bool trans : {false, true}) {
      const int64_t n = 45;
      problem lo(n, n, 1, false, true, 6), up(n, n, 1, true, false, 7);
      problem both(n, n, 1, true, false, 7);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = j + 1; i < n; ++i) both.at(i, j) = lo.at(i, j);
      for (int64_t i = 0; i < n; ++i) lo.xe(i) = both.xe(i) = up.xe(i);
      const char tr = trans ? 'T' : 'N';
      if (!trans) {
        solve(m.driver, 'L', tr, 'U', lo);
        solve(m.driver, 'L', tr, 'U', both);
        for (int64_t i = 0; i < n; ++i) up.xe(i) = lo.xe(i);
        solve(m.driver, 'U', tr, 'N', up);
        solve(m.driver, 'U', tr, 'N', both);
        EXPECT_EQ(std::memcmp(both.x.p, up.x.p, n * sizeof(float)), 0) << qvn_test::target_name(m.t);
      } else {
        solve(m.driver, 'U', tr, 'N', up);
        solve(m.driver, 'U', tr, 'N', both);
        for (int64_t i = 0; i < n; ++i) lo.xe(i) = up.xe(i);
        solve(m.driver, 'L', tr, 'U', lo);
        solve(m.driver, 'L', tr, 'U', both);
        EXPECT_EQ(std::memcmp(both.x.p, lo.x.p, n * sizeof(float)), 0) << qvn_test::target_name(m.t);
      }
    }
  }
}

}  // namespace

}  // namespace test_strsv_solve

// CTRSV through the variant of every target: solutions against long double
// for every option, order and increment, with the other triangle and a unit
// diagonal never read; option letters in either case; the LU use of one
// array holding both factors; n <= 0 touching nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ctrsv_cases.h"
#include "support/guard_pages.h"

namespace test_ctrsv_solve {

namespace {

using namespace ctrsv_test;

void solve(qvn::ctrsv_fn f, char uplo, char trans, char diag, problem& p) {
  f(&uplo, &trans, &diag, &p.n, p.a.p, &p.lda, p.x.p, &p.incx, 1, 1, 1);
}

TEST(CtrsvSolve, EveryVariantSolves) {
  for (const member& m : members()) {
    if (!qvn_test::can_run_case(m.t, "ctrsv variant", qvn_test::target_name(m.t))) continue;
    for (char uplo : {'u', 'L'})
      for (char trans : {'N', 't', 'C'})
        for (char diag : {'N', 'u'})
          for (int64_t n : {1, 9, 31, 32, 33, 64, 70, 129})
            for (int64_t inc : {1, -2, 3}) {
              const bool up = uplo == 'u', un = diag == 'u';
              const int op = trans == 'N' ? 0 : trans == 't' ? 1 : 2;
              problem p(n, n + 1, inc, up, un, static_cast<uint32_t>(3 * n + inc));
              std::vector<std::complex<float>> b(n);
              for (int64_t i = 0; i < n; ++i) b[i] = {p.xe(i)[0], p.xe(i)[1]};
              solve(m.driver, uplo, trans, diag, p);
              EXPECT_LE(residual(p, op, b), 16 * n * 6e-8L)
                  << qvn_test::target_name(m.t) << " " << uplo << trans << diag << " n " << n
                  << " incx " << inc;
              const int64_t st = inc < 0 ? -inc : inc;
              for (int64_t k = 0; k < p.span() / 2; ++k)
                if (k % st != 0) { ASSERT_EQ(p.x.p[2 * k], kGap); }
            }
  }
}

TEST(CtrsvSolve, LettersAndSharedFactors) {
  const void* nowhere = qvn_test::no_access_page();
  ASSERT_NE(nowhere, nullptr);
  for (const member& m : members()) {
    if (!qvn_test::can_run(m.t)) continue;
    const char* tn = qvn_test::target_name(m.t);
    for (int64_t n : {0, -4}) {
      const int64_t one = 1;
      for (char tr : {'N', 'C'})
        m.driver("L", &tr, "N", &n, static_cast<const float*>(nowhere), &one,
                 const_cast<float*>(static_cast<const float*>(nowhere)), &one, 1, 1, 1);
    }
    for (char tr : {'N', 'T', 'C'}) {
      problem U(70, 70, 1, true, false, 2), u(70, 70, 1, true, false, 2);
      solve(m.driver, 'U', tr, 'N', U);
      solve(m.driver, 'u', static_cast<char>(tr + 32), 'n', u);
      EXPECT_EQ(std::memcmp(U.x.p, u.x.p, U.span() * sizeof(float)), 0) << tn << " " << tr;
    }
    // Unit lower then non-unit upper (transposed: upper then lower) on one
    // array holding both factors, against two separate arrays.
    for (char tr : {'N', 'C'}) {
      const int64_t n = 45;
      problem lo(n, n, 1, false, true, 6), up(n, n, 1, true, false, 7), both(n, n, 1, true, false, 7);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = j + 1; i < n; ++i) {
          both.a.p[2 * (i + j * n)] = lo.a.p[2 * (i + j * n)];
          both.a.p[2 * (i + j * n) + 1] = lo.a.p[2 * (i + j * n) + 1];
        }
      std::memcpy(lo.x.p, up.x.p, up.span() * sizeof(float));
      std::memcpy(both.x.p, up.x.p, up.span() * sizeof(float));
      problem& first = tr == 'N' ? lo : up;
      problem& second = tr == 'N' ? up : lo;
      const char f_uplo = tr == 'N' ? 'L' : 'U', f_diag = tr == 'N' ? 'U' : 'N';
      const char s_uplo = tr == 'N' ? 'U' : 'L', s_diag = tr == 'N' ? 'N' : 'U';
      solve(m.driver, f_uplo, tr, f_diag, first);
      solve(m.driver, f_uplo, tr, f_diag, both);
      std::memcpy(second.x.p, first.x.p, first.span() * sizeof(float));
      solve(m.driver, s_uplo, tr, s_diag, second);
      solve(m.driver, s_uplo, tr, s_diag, both);
      EXPECT_EQ(std::memcmp(both.x.p, second.x.p, n * 2 * sizeof(float)), 0) << tn << " " << tr;
    }
  }
}

}  // namespace

}  // namespace test_ctrsv_solve

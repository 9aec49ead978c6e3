// Unblocked real Cholesky kernels: every target bit for bit against its
// reference (both triangles, both regimes of the lower inline form, failing
// pivots, sentinels around the triangle) and accuracy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chol_real_unblocked_ref.h"
#include "lapack/chol/chol.h"
#include "support/targets.h"

namespace test_chol_real_unblocked {

using namespace qvn;

namespace {

struct member {
  qvn_test::target t;
  const char* level;
  spotrf_small_fn* upper;
  spotrf_small_fn* lower;
  chol2_ref::form form;
};

const member k_members[] = {
    {qvn_test::target::def, "0", def::spotf2_upper_def, def::spotf2_lower_def, chol2_ref::form::calling},
    {qvn_test::target::mc, "2", mc::spotf2_upper_mc, mc::spotf2_lower_mc, chol2_ref::form::inline_plain},
    {qvn_test::target::mc3, "3", mc3::spotf2_upper_mc3, mc3::spotf2_lower_mc3, chol2_ref::form::inline_plain},
    {qvn_test::target::avx, "4", avx::spotf2_upper_avx, avx::spotf2_lower_avx, chol2_ref::form::inline_plain},
    {qvn_test::target::avx2, "5", avx2::spotf2_upper_avx2, avx2::spotf2_lower_avx2, chol2_ref::form::inline_avx2},
    {qvn_test::target::avx512_tkr, "8", avx512_tkr::spotf2_upper_avx512_tkr, avx512_tkr::spotf2_lower_avx512_tkr, chol2_ref::form::calling},
    {qvn_test::target::avx512, "7", avx512::spotf2_upper_avx512, avx512::spotf2_lower_avx512, chol2_ref::form::calling},
};

uint32_t next(uint32_t& s) { return s = s * 1103515245u + 12345u; }

// Positive definite, entries of mixed magnitude; padding rows hold a sentinel.
std::vector<float> spd(int64_t n, int64_t lda, uint32_t seed) {
  std::vector<double> m(n * n);
  for (auto& v : m) v = ((next(seed) >> 8) * 0x1p-24 - 0.5) * (1 + (next(seed) >> 29));
  std::vector<float> a(lda * n, -777.25f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      double s = i == j ? 0.25 * n : 0.0;
      for (int64_t k = 0; k < n; ++k) s += m[i + k * n] * m[j + k * n];
      a[i + j * lda] = static_cast<float>(s);
    }
  return a;
}

bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
  return std::memcmp(x.data(), y.data(), 4 * x.size()) == 0;
}

TEST(CholRealUnblocked, MembersMatchTheirReferenceBitwise) {
  struct run_case {
    int64_t n;
    int64_t fail;  // 0: positive definite; else this column's pivot is negated
  };
  const run_case cases[] = {{17, 0}, {17, 1}, {22, 13}, {33, 0}, {49, 0}, {49, 30},
                            {50, 0}, {50, 30}, {64, 64}, {75, 61}, {100, 0}, {128, 0}};
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "member", qvn_test::target_name(mb.t))) continue;
    for (const run_case& c : cases)
      for (bool upper : {true, false}) {
        const int64_t lda = c.n + 2;
        std::vector<float> a = spd(c.n, lda, static_cast<uint32_t>(c.n + 17 * c.fail));
        if (c.fail > 0) a[(c.fail - 1) * (lda + 1)] = -a[(c.fail - 1) * (lda + 1)];
        std::vector<float> want = a;
        const int64_t want_info = chol2_ref::factor(mb.form, upper, c.n, want.data(), lda);
        int64_t info = 0;
        (upper ? mb.upper : mb.lower)(upper ? "U" : "L", &c.n, a.data(), &lda, &info, 1);
        ASSERT_EQ(want_info, c.fail);
        ASSERT_EQ(info, c.fail) << qvn_test::target_name(mb.t) << " n=" << c.n;
        ASSERT_TRUE(same_bits(a, want))
            << qvn_test::target_name(mb.t) << " n=" << c.n << (upper ? " U" : " L") << " fail=" << c.fail;
      }
  }
}

// The inputs tell the forms apart (avx2 from the plain inline form in the
// lower grouped regime and the upper single columns, the calling form from
// the inline one), and the two lower regimes of the plain form agree.
TEST(CholRealUnblocked, FormsGiveDifferentBits) {
  auto run = [](chol2_ref::form f, bool upper, int64_t n) {
    std::vector<float> a = spd(n, n, 23);
    chol2_ref::factor(f, upper, n, a.data(), n);
    return a;
  };
  using chol2_ref::form;
  for (bool upper : {true, false}) {
    EXPECT_FALSE(same_bits(run(form::inline_avx2, upper, 49), run(form::inline_plain, upper, 49)));
    EXPECT_FALSE(same_bits(run(form::calling, upper, 49), run(form::inline_plain, upper, 49)));
  }
  EXPECT_TRUE(same_bits(run(form::inline_avx2, false, 50), run(form::inline_plain, false, 50)));
}

// What the failing row or column holds past the diagonal: the inline form's
// updated values, the calling form's values on entry.
TEST(CholRealUnblocked, FailingColumnKeepsItsFormsValues) {
  const int64_t n = 20, f = 7;
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "member", qvn_test::target_name(mb.t))) continue;
    for (bool upper : {true, false}) {
      std::vector<float> a = spd(n, n, 41);
      a[(f - 1) * (n + 1)] = std::nanf("");
      const std::vector<float> a0 = a;
      int64_t info = 0;
      (upper ? mb.upper : mb.lower)("?", &n, a.data(), &n, &info, 1);
      ASSERT_EQ(info, f);
      EXPECT_TRUE(std::isnan(a[(f - 1) * (n + 1)]));
      const int64_t off = upper ? (f - 1) + f * n : f + (f - 1) * n;  // first entry past the diagonal
      if (mb.form == chol2_ref::form::calling)
        EXPECT_EQ(a[off], a0[off]) << qvn_test::target_name(mb.t);
      else
        EXPECT_NE(a[off], a0[off]) << qvn_test::target_name(mb.t);
      // Later rows (columns) are as on entry.
      const int64_t later = upper ? f + (n - 1) * n : (n - 1) + f * n;
      EXPECT_EQ(a[later], a0[later]);
    }
  }
}

TEST(CholRealUnblocked, FactorReproducesTheMatrix) {
  const int64_t n = 100;
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "member", qvn_test::target_name(mb.t))) continue;
    for (bool upper : {true, false}) {
      const std::vector<float> a0 = spd(n, n, 5);
      std::vector<float> a = a0;
      int64_t info = 0;
      (upper ? mb.upper : mb.lower)("U", &n, a.data(), &n, &info, 1);
      ASSERT_EQ(info, 0);
      auto x = [&](int64_t k, int64_t j) -> long double {
        return k > j ? 0.0L : (upper ? a[k + j * n] : a[j + k * n]);
      };
      long double err = 0, nrm = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i <= j; ++i) {
          long double s = 0;
          for (int64_t k = 0; k <= i; ++k) s += x(k, i) * x(k, j);
          err = std::fmax(err, std::fabs(s - a0[i + j * n]));
          nrm = std::fmax(nrm, std::fabs((long double)a0[i + j * n]));
        }
      EXPECT_LT(err / (nrm * n * 0x1p-24L), 2.0L) << qvn_test::target_name(mb.t);
    }
    // n <= 0: nothing read or written, info kept.
    int64_t info = 77;
    for (int64_t m : {0, -3}) {
      mb.upper("U", &m, nullptr, nullptr, &info, 1);
      mb.lower("L", &m, nullptr, nullptr, &info, 1);
    }
    EXPECT_EQ(info, 77);
  }
}

}  // namespace

}  // namespace test_chol_real_unblocked

// The right-side small-order STRSM kernels of the mc target (orders 1 to 8
// and the plain loop above, four cases): bit for bit against the reference
// program for every order, diagonal form, alpha form, row count, byte phase
// of B and ldb; the residual in long double; the documented values; what is
// never read or written; and B and A against guard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blas3/s/mc/strsm_mc.h"
#include "blas3/s/mc/strsm_ref_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_strsm_mc_util.h"

namespace test_strsm_mc_right_small {

namespace {

using namespace strsm_test;
using qvn::ref::strsm_case;

struct kernel {
  const char* name;
  qvn::mc::strsm_right_small_sig* fn;
  strsm_case rc;
  char uplo, trans;
};
const kernel k_kernels[] = {
    {"upper_n", qvn::mc::strsm_right_small_upper_n_mc, strsm_case::upper_n, 'U', 'N'},
    {"lower_n", qvn::mc::strsm_right_small_lower_n_mc, strsm_case::lower_n, 'L', 'N'},
    {"upper_t", qvn::mc::strsm_right_small_upper_t_mc, strsm_case::upper_t, 'U', 'T'},
    {"lower_t", qvn::mc::strsm_right_small_lower_t_mc, strsm_case::lower_t, 'L', 'T'},
};

class StrsmRightSmallMc : public ::testing::TestWithParam<kernel> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

// B placed `shift` bytes past a 64-byte boundary (2: not even on a float
// boundary), the reference on a plain copy.
void run(const kernel& kn, char diag, int64_t m, int64_t n, float alpha, int64_t ldb,
         size_t shift, uint32_t seed) {
  const int64_t lda = n + 2;
  std::vector<float> a(lda * n + 1);
  const bool unit = diag == 'U' || diag == 'u';
  fill_triangle(a.data(), n, lda, kn.uplo == 'U', unit, seed);
  const int64_t len = ldb * n + 3;
  std::vector<float> b0(len);
  fill(b0.data(), len, seed + 7);
  placed pb(len, shift);
  std::memcpy(pb.p, b0.data(), len * 4);
  std::vector<float> r = b0;
  kn.fn(&diag, &m, &n, &alpha, a.data(), &lda, pb.p, &ldb);
  qvn::ref::strsm_right_small(kn.rc, diag, m, n, alpha, a.data(), lda, r.data(), ldb);
  std::vector<float> got(len);
  std::memcpy(got.data(), pb.p, len * 4);
  ASSERT_EQ(first_diff(got.data(), r.data(), len), -1)
      << kn.name << " diag=" << diag << " m=" << m << " n=" << n << " alpha=" << alpha
      << " ldb=" << ldb << " shift=" << shift;
  if (m > 0 && alpha == alpha) {
    ASSERT_TRUE(residual_ok('R', kn.uplo, kn.trans, diag, m, n, alpha, a.data(), lda, b0.data(),
                            got.data(), ldb))
        << kn.name << " diag=" << diag << " m=" << m << " n=" << n;
  }
}

TEST_P(StrsmRightSmallMc, EveryFormRowCountAndPlacementMatchesTheReference) {
  uint32_t seed = 11;
  for (int64_t n = 1; n <= 10; ++n)
    for (char diag : {'N', 'U', 'u', 'x'})
      for (float alpha : {1.0f, -0.7f, 2.5f})
        for (int64_t m : {0, 1, 3, 4, 5, 7, 8, 9, 12, 13, 17, 24, 31})
          for (int64_t ldb : {m + 1, (m + 4) / 4 * 4 + 4, m + 61})
            for (size_t shift : {0, 4, 8, 12, 2}) run(GetParam(), diag, m, n, alpha, ldb, shift, seed++);
}

TEST_P(StrsmRightSmallMc, NanAlphaMakesEverySolvedElementNan) {
  const kernel& kn = GetParam();
  for (int64_t n = 1; n <= 8; ++n)
    for (char diag : {'N', 'U'}) {
      const int64_t m = 13, ldb = 13, lda = n;
      std::vector<float> a(lda * n), b(ldb * n);
      fill_triangle(a.data(), n, lda, kn.uplo == 'U', diag == 'U', 3);
      fill(b.data(), ldb * n, 4);
      kn.fn(&diag, &m, &n, &kNaN, a.data(), &lda, b.data(), &ldb);
      for (float v : b) ASSERT_TRUE(std::isnan(v)) << kn.name << " n=" << n << " " << diag;
    }
}

// The documented small cases, by value.
TEST(StrsmRightSmallMcValues, UnitOrderOneAndOrderTwoByHand) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  const int64_t m = 1, one = 1, two = 2, lda = 2, ldb = 1;
  const float a[4] = {4.0f, kNaN, 3.0f, 2.0f};  // upper: a00 = 4, a01 = 3, a11 = 2
  float b[2] = {8.0f, 7.0f};
  const float alpha = 0.5f, one_f = 1.0f, two_half = 2.5f;
  // Non-unit upper N: x0 = 0.5*8/4 = 1, x1 = (0.5*7 - 3*1)/2 = 0.25.
  qvn::mc::strsm_right_small_upper_n_mc("N", &m, &two, &alpha, a, &lda, b, &ldb);
  EXPECT_EQ(b[0], 1.0f);
  EXPECT_EQ(b[1], 0.25f);
  // Unit, order 1, alpha 1: B untouched even when it is NaN-free garbage.
  float c[3] = {3.0f, -1.0f, 9.0f};
  const int64_t m3 = 3;
  qvn::mc::strsm_right_small_lower_t_mc("U", &m3, &one, &one_f, a, &lda, c, &m3);
  EXPECT_EQ(c[0], 3.0f);
  qvn::mc::strsm_right_small_lower_t_mc("u", &m3, &one, &two_half, a, &lda, c, &m3);
  EXPECT_EQ(c[0], 7.5f);
  EXPECT_EQ(c[1], -2.5f);
  EXPECT_EQ(c[2], 22.5f);
}

TEST_P(StrsmRightSmallMc, ZeroDiagonalTurnsItsColumnAndLaterOnesNonFinite) {
  const kernel& kn = GetParam();
  const int64_t n = 5, m = 9, lda = 5, ldb = 9;
  std::vector<float> a(lda * n), b(ldb * n);
  fill_triangle(a.data(), n, lda, kn.uplo == 'U', false, 21);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i)
      if (i != j && ((i < j) == (kn.uplo == 'U'))) a[i + j * lda] = 0.25f;
  a[2 + 2 * lda] = 0.0f;
  fill(b.data(), ldb * n, 22, 0, 1);
  const float alpha = 1.0f;
  kn.fn("N", &m, &n, &alpha, a.data(), &lda, b.data(), &ldb);
  const bool forward = kn.rc == strsm_case::upper_n || kn.rc == strsm_case::lower_t;
  for (int64_t j = 0; j < n; ++j) {
    const bool after = forward ? j >= 2 : j <= 2;
    for (int64_t i = 0; i < m; ++i)
      ASSERT_EQ(std::isfinite(b[i + j * ldb]), !after) << kn.name << " column " << j;
  }
}

TEST_P(StrsmRightSmallMc, NonPositiveOrderOrRowsTouchNothing) {
  const kernel& kn = GetParam();
  auto* none = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  ASSERT_NE(none, nullptr);
  const float alpha = 2.0f;
  const int64_t lda = 8, ldb = 8;
  for (int64_t n : {0, -3}) {
    const int64_t m = 5;
    kn.fn("N", &m, &n, &alpha, none, &lda, none, &ldb);
  }
  // m <= 0: B is not touched (A may be read for the coefficients).
  std::vector<float> a(64, 0.5f);
  for (int64_t n = 1; n <= 8; ++n)
    for (int64_t m : {0, -1}) kn.fn("N", &m, &n, &alpha, a.data(), &lda, none, &ldb);
}

TEST_P(StrsmRightSmallMc, OperandsFlushAgainstGuardPages) {
  const kernel& kn = GetParam();
  for (int64_t n = 1; n <= 8; ++n)
    for (int64_t m : {1, 5, 13, 21})
      for (bool at_end : {true, false}) {
        const int64_t lda = n, ldb = m;
        qvn_test::guarded_array<float> ga(lda * n, at_end), gb(ldb * n, at_end);
        ASSERT_NE(ga.g.map, nullptr);
        fill_triangle(ga.data, n, lda, kn.uplo == 'U', false, 31);
        fill(gb.data, ldb * n, 32);
        std::vector<float> r(gb.data, gb.data + ldb * n);
        const float alpha = -1.5f;
        kn.fn("N", &m, &n, &alpha, ga.data, &lda, gb.data, &ldb);
        qvn::ref::strsm_right_small(kn.rc, 'N', m, n, alpha, ga.data, lda, r.data(), ldb);
        ASSERT_EQ(first_diff(gb.data, r.data(), ldb * n), -1) << kn.name << " n=" << n << " m=" << m;
      }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrsmRightSmallMc, ::testing::ValuesIn(k_kernels),
                         [](const ::testing::TestParamInfo<kernel>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace

}  // namespace test_strsm_mc_right_small

// The right-side small-order CTRMM kernels of the mc target (six cases,
// orders 1 to 8): bit for bit against the reference program for every
// order, diagonal letter, alpha form, row count, placement of B and ldb;
// close to the long-double product; the documented special values; what is
// never read or written; B against guard pages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ctrmm_mc_ref.h"
#include "ctrmm_mc_test_util.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrmm_right_small_mc {

namespace {

using namespace ctrmm_mc_test;
using ctrmm_mc_ref::cx;
using ctrmm_mc_ref::fill;
using ctrmm_mc_ref::fill_triangle;
using ctrmm_mc_ref::first_diff;

class CtrmmRightSmallMc : public ::testing::TestWithParam<right_kernel> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

void run(const right_kernel& kn, char diag, int64_t m, int64_t n, cx alpha, int64_t ldb,
         size_t shift, uint32_t seed) {
  const int64_t lda = n + 1;
  std::vector<float> a(2 * lda * n);
  fill_triangle(a.data(), n, lda, kn.uplo == 'U', !(diag == 'N' || diag == 'n'), seed);
  const int64_t len = 2 * ldb * n + 2;
  std::vector<float> b0(len);
  fill(b0.data(), len, seed + 7);
  placed pb(len, shift);
  std::memcpy(pb.p, b0.data(), len * 4);
  std::vector<float> r = b0;
  const float al[2] = {alpha.re, alpha.im};
  kn.fn(&diag, &m, &n, al, a.data(), &lda, pb.p, &ldb);
  ctrmm_mc_ref::right_small(kn.uplo, kn.op, diag, m, n, alpha, a.data(), lda, r.data(), ldb);
  ASSERT_EQ(first_diff(pb.p, r.data(), len), -1)
      << kn.name << " diag=" << diag << " m=" << m << " n=" << n << " alpha=" << alpha.re << ","
      << alpha.im << " ldb=" << ldb << " shift=" << shift;
  const bool unit = !(diag == 'N' || diag == 'n');
  ASSERT_TRUE(ctrmm_mc_ref::close_to_product(false, kn.uplo, kn.op, unit, m, n, alpha, a.data(),
                                             lda, b0.data(), pb.p, ldb))
      << kn.name << " diag=" << diag << " m=" << m << " n=" << n;
}

TEST_P(CtrmmRightSmallMc, EveryOrderRoadRowCountAndPlacementMatchesTheReference) {
  uint32_t seed = 100;
  for (int64_t n = 1; n <= 9; ++n)
    for (char diag : {'N', 'n', 'U', 'x'})
      for (cx alpha : {cx{1.0f, 0.0f}, cx{1.0f, -0.0f}, cx{-0.7f, 0.35f}})
        for (int64_t m : {0, 1, 2, 5, 6, 7, 13})
          for (int64_t ldb : {m + 1, m + 2})
            for (size_t shift : {0, 8, 4}) run(GetParam(), diag, m, n, alpha, ldb, shift, seed++);
}

TEST_P(CtrmmRightSmallMc, NanAlphaIsNotOneAndReachesEveryOutput) {
  const right_kernel& kn = GetParam();
  const float nan = std::nanf("");
  for (int64_t n = 2; n <= 8; ++n)
    for (char diag : {'N', 'U'}) {
      const int64_t m = 5, ldb = 5, lda = n;
      std::vector<float> a(2 * lda * n), b(2 * ldb * n);
      fill_triangle(a.data(), n, lda, kn.uplo == 'U', diag == 'U', 3);
      fill(b.data(), 2 * ldb * n, 4);
      const float al[2] = {1.0f, nan};
      kn.fn(&diag, &m, &n, al, a.data(), &lda, b.data(), &ldb);
      for (float v : b) ASSERT_TRUE(std::isnan(v)) << kn.name << " n=" << n << " " << diag;
    }
}

// Unit diagonal, alpha one, order 2: a zero coupling element leaves B alone,
// infinities included; with another alpha a zero coefficient still
// multiplies them.
TEST_P(CtrmmRightSmallMc, OrderTwoUnitZeroCouplingAtAlphaOneLeavesB) {
  const right_kernel& kn = GetParam();
  const int64_t m = 3, n = 2, lda = 2, ldb = 3;
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  const float a[8] = {nan, nan, -0.0f, 0.0f, -0.0f, 0.0f, nan, nan};
  std::vector<float> b(12, inf);
  std::vector<float> b1 = b;
  const float one[2] = {1.0f, 0.0f}, two[2] = {2.0f, 0.0f};
  kn.fn("U", &m, &n, one, a, &lda, b.data(), &ldb);
  EXPECT_EQ(first_diff(b.data(), b1.data(), 12), -1) << kn.name;
  kn.fn("U", &m, &n, two, a, &lda, b1.data(), &ldb);
  bool any_nan = false;
  for (float v : b1) any_nan |= std::isnan(v);
  EXPECT_TRUE(any_nan) << kn.name;
}

TEST_P(CtrmmRightSmallMc, NothingOutsideTheOperandsIsTouched) {
  const right_kernel& kn = GetParam();
  auto* none = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  ASSERT_NE(none, nullptr);
  const float alpha[2] = {2.0f, 0.5f};
  const int64_t lda = 8, ldb = 8;
  for (int64_t n : {0, -3}) {
    const int64_t m = 5;
    kn.fn("N", &m, &n, alpha, none, &lda, none, &ldb);
  }
  std::vector<float> a(2 * 64, 0.5f);
  for (int64_t n = 2; n <= 8; ++n)
    for (int64_t m : {0, -1}) kn.fn("N", &m, &n, alpha, a.data(), &lda, none, &ldb);
  // B flush against a guard page at either end, every order.
  for (int64_t n = 1; n <= 8; ++n)
    for (int64_t m : {1, 6, 11})
      for (bool at_end : {true, false}) {
        const int64_t ldn = n, ldm = m;
        std::vector<float> ta(2 * ldn * n);
        fill_triangle(ta.data(), n, ldn, kn.uplo == 'U', false, 31);
        qvn_test::guarded_array<float> gb(2 * ldm * n, at_end);
        fill(gb.data, 2 * ldm * n, 32);
        std::vector<float> r(gb.data, gb.data + 2 * ldm * n);
        kn.fn("N", &m, &n, alpha, ta.data(), &ldn, gb.data, &ldm);
        ctrmm_mc_ref::right_small(kn.uplo, kn.op, 'N', m, n, cx{2.0f, 0.5f}, ta.data(), ldn,
                                  r.data(), ldm);
        ASSERT_EQ(first_diff(gb.data, r.data(), 2 * ldm * n), -1) << kn.name << " n=" << n;
      }
}

// Order 1: under a unit diagonal and a unit alpha neither A nor B is read;
// a non-unit order 1 scales even by a coefficient of exactly one, so an
// infinite part turns the other into NaN.
TEST_P(CtrmmRightSmallMc, OrderOneRoads) {
  const right_kernel& kn = GetParam();
  auto* none = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  const int64_t m = 4, n = 1, lda = 1, ldb = 4;
  const float one[2] = {1.0f, -0.0f};
  kn.fn("U", &m, &n, one, none, &lda, none, &ldb);
  const float a[2] = {1.0f, 0.0f};
  float b[8] = {std::numeric_limits<float>::infinity(), 2.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  kn.fn("N", &m, &n, one, a, &lda, b, &ldb);
  EXPECT_TRUE(std::isnan(b[1])) << kn.name;
  EXPECT_EQ(b[2], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CtrmmRightSmallMc, ::testing::ValuesIn(right_kernels),
                         [](const ::testing::TestParamInfo<right_kernel>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace

}  // namespace test_ctrmm_right_small_mc

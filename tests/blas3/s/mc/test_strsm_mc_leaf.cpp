// The left-side STRSM leaf kernels of the mc target: bit for bit against
// the reference program over orders 1 to 20, column counts around the group
// of four, every diagonal letter, the byte phase of B and ldb (which fix the
// dot form's summation); the long-double residual; the documented values;
// nothing touched for empty shapes; operands against guard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blas3/s/mc/strsm_mc.h"
#include "blas3/s/mc/strsm_ref_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_strsm_mc_util.h"

namespace test_strsm_mc_leaf {

namespace {

using namespace strsm_test;
using qvn::ref::strsm_case;

struct kernel {
  const char* name;
  qvn::mc::strsm_left_sig* fn;
  strsm_case rc;
  char uplo, trans;
};
const kernel k_kernels[] = {
    {"upper_n", qvn::mc::strsm_leaf_left_upper_n_mc, strsm_case::upper_n, 'U', 'N'},
    {"lower_n", qvn::mc::strsm_leaf_left_lower_n_mc, strsm_case::lower_n, 'L', 'N'},
    {"upper_t", qvn::mc::strsm_leaf_left_upper_t_mc, strsm_case::upper_t, 'U', 'T'},
    {"lower_t", qvn::mc::strsm_leaf_left_lower_t_mc, strsm_case::lower_t, 'L', 'T'},
};

class StrsmLeafMc : public ::testing::TestWithParam<kernel> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

void run(const kernel& kn, char diag, int64_t m, int64_t n, int64_t ldb, size_t shift,
         uint32_t seed) {
  const int64_t lda = m + 1;
  std::vector<float> a(lda * m + 1);
  fill_triangle(a.data(), m, lda, kn.uplo == 'U', diag == 'U' || diag == 'u', seed);
  const int64_t len = ldb * n;
  std::vector<float> b0(len);
  fill(b0.data(), len, seed + 5);
  // Kernel and reference on the same address: the dot form's split follows it.
  placed pb(len, shift);
  std::memcpy(pb.p, b0.data(), len * 4);
  kn.fn(&diag, &m, &n, a.data(), &lda, pb.p, &ldb);
  std::vector<float> got(pb.p, pb.p + len);
  std::memcpy(pb.p, b0.data(), len * 4);
  qvn::ref::strsm_leaf_left(kn.rc, diag, m, n, a.data(), lda, pb.p, ldb);
  ASSERT_EQ(first_diff(got.data(), pb.p, len), -1)
      << kn.name << " diag=" << diag << " m=" << m << " n=" << n << " ldb=" << ldb
      << " shift=" << shift;
  ASSERT_TRUE(residual_ok('L', kn.uplo, kn.trans, diag, m, n, 1.0f, a.data(), lda, b0.data(),
                          got.data(), ldb))
      << kn.name << " diag=" << diag << " m=" << m << " n=" << n;
}

TEST_P(StrsmLeafMc, OrdersColumnsAndPlacementMatchTheReference) {
  uint32_t seed = 100;
  for (int64_t m = 1; m <= 20; ++m)
    for (int64_t n : {1, 2, 3, 4, 5, 7, 8, 9})
      for (char diag : {'N', 'U', 'u', 'x'})
        for (int64_t ldb : {m, m + 1, (m + 3) / 4 * 4 + 4})
          for (size_t shift : {0, 4, 8, 12, 2}) run(GetParam(), diag, m, n, ldb, shift, seed++);
}

TEST(StrsmLeafMcPlacement, PlacementChangesTheLastBitsOfTheDotForm) {
  // The same data at another byte phase is its own reference case; for the
  // dot form at least one phase must round differently, or the split would
  // not be reproduced at all.
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  for (const kernel& kn : k_kernels) {
    if (kn.trans != 'T') continue;
    const int64_t m = 16, n = 8, ldb = 16, lda = 16;
    std::vector<float> a(lda * m), b0(ldb * n);
    fill_triangle(a.data(), m, lda, kn.uplo == 'U', false, 9);
    for (int64_t j = 0; j < m; ++j)
      for (int64_t i = 0; i < m; ++i)
        if (i != j && ((i < j) == (kn.uplo == 'U'))) a[i + j * lda] *= 8.0f;
    fill(b0.data(), ldb * n, 10, -8, 8);
    std::vector<std::vector<float>> outs;
    for (size_t shift : {0, 4, 8, 12}) {
      placed pb(ldb * n, shift);
      std::memcpy(pb.p, b0.data(), ldb * n * 4);
      kn.fn("N", &m, &n, a.data(), &lda, pb.p, &ldb);
      outs.emplace_back(pb.p, pb.p + ldb * n);
    }
    bool differ = false;
    for (size_t i = 1; i < outs.size(); ++i)
      differ |= first_diff(outs[0].data(), outs[i].data(), ldb * n) != -1;
    EXPECT_TRUE(differ) << kn.name;
  }
}

TEST(StrsmLeafMcValues, OrderOneAndTwoByHand) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  const int64_t one = 1, two = 2, n = 1, lda = 2, ldb = 2;
  float b[2] = {6.0f, 5.0f};
  const float a1[1] = {4.0f};
  qvn::mc::strsm_leaf_left_lower_n_mc("U", &one, &n, a1, &one, b, &ldb);
  EXPECT_EQ(b[0], 6.0f);
  qvn::mc::strsm_leaf_left_lower_n_mc("N", &one, &n, a1, &one, b, &ldb);
  EXPECT_EQ(b[0], 1.5f);
  // Upper: a00 = 2, a01 = 1, a11 = 4; B = (6, 8). op N: x1 = 2, x0 = (6 - 2)/2 = 2.
  const float a[4] = {2.0f, kNaN, 1.0f, 4.0f};
  float c[2] = {6.0f, 8.0f};
  qvn::mc::strsm_leaf_left_upper_n_mc("N", &two, &n, a, &lda, c, &ldb);
  EXPECT_EQ(c[0], 2.0f);
  EXPECT_EQ(c[1], 2.0f);
  // op T: x0 = 6/2 = 3, x1 = (8 - 1*3)/4 = 1.25.
  float d[2] = {6.0f, 8.0f};
  qvn::mc::strsm_leaf_left_upper_t_mc("n", &two, &n, a, &lda, d, &ldb);
  EXPECT_EQ(d[0], 3.0f);
  EXPECT_EQ(d[1], 1.25f);
}

TEST_P(StrsmLeafMc, EmptyShapesTouchNothing) {
  const kernel& kn = GetParam();
  auto* none = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  ASSERT_NE(none, nullptr);
  const int64_t ld = 4;
  for (auto [m, n] : {std::pair<int64_t, int64_t>{0, 5}, {-1, 5}, {5, 0}, {5, -2}})
    kn.fn("N", &m, &n, none, &ld, none, &ld);
}

TEST_P(StrsmLeafMc, OperandsFlushAgainstGuardPages) {
  const kernel& kn = GetParam();
  for (int64_t m : {1, 2, 5, 9, 16})
    for (int64_t n : {1, 3, 4, 6})
      for (bool at_end : {true, false}) {
        const int64_t lda = m, ldb = m;
        qvn_test::guarded_array<float> ga(lda * m, at_end), gb(ldb * n, at_end);
        ASSERT_NE(gb.g.map, nullptr);
        fill_triangle(ga.data, m, lda, kn.uplo == 'U', false, 12);
        fill(gb.data, ldb * n, 13);
        std::vector<float> b0(gb.data, gb.data + ldb * n);
        kn.fn("N", &m, &n, ga.data, &lda, gb.data, &ldb);
        std::vector<float> got(gb.data, gb.data + ldb * n);
        std::memcpy(gb.data, b0.data(), ldb * n * 4);
        qvn::ref::strsm_leaf_left(kn.rc, 'N', m, n, ga.data, lda, gb.data, ldb);
        ASSERT_EQ(first_diff(got.data(), gb.data, ldb * n), -1) << kn.name << " m=" << m;
      }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrsmLeafMc, ::testing::ValuesIn(k_kernels),
                         [](const ::testing::TestParamInfo<kernel>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace

}  // namespace test_strsm_mc_leaf

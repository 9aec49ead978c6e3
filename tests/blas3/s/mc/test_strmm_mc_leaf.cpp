// The left-side STRMM leaf kernels of the mc target: bit for bit against
// the reference program over orders 1 to 20, column counts around the group
// of four, every diagonal letter, the byte phase of B and of A and their
// leading dimensions (which fix the peel, body and tail split); the
// long-double product; the documented values; nothing touched for empty
// shapes; operands against guard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "blas3/s/mc/strmm_mc.h"
#include "blas3/s/mc/strmm_ref_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_strsm_mc_util.h"

namespace test_strmm_mc_leaf {

namespace {

using namespace strsm_test;
using qvn::ref::strmm_case;

struct kernel {
  const char* name;
  qvn::mc::strmm_left_sig* fn;
  strmm_case rc;
  char uplo, trans;
};
const kernel k_kernels[] = {
    {"upper_n", qvn::mc::strmm_leaf_left_upper_n_mc, strmm_case::upper_n, 'U', 'N'},
    {"lower_n", qvn::mc::strmm_leaf_left_lower_n_mc, strmm_case::lower_n, 'L', 'N'},
    {"upper_t", qvn::mc::strmm_leaf_left_upper_t_mc, strmm_case::upper_t, 'U', 'T'},
    {"lower_t", qvn::mc::strmm_leaf_left_lower_t_mc, strmm_case::lower_t, 'L', 'T'},
};

class StrmmLeafMc : public ::testing::TestWithParam<kernel> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

void run(const kernel& kn, char diag, int64_t m, int64_t n, int64_t lda, size_t ashift,
         int64_t ldb, size_t shift, uint32_t seed) {
  const bool unit = diag == 'U' || diag == 'u';
  placed pa(lda * m + 1, ashift);
  fill_triangle(pa.p, m, lda, kn.uplo == 'U', unit, seed);
  const int64_t len = ldb * n;
  std::vector<float> b0(len);
  fill(b0.data(), len, seed + 5);
  placed pb(len, shift);
  std::memcpy(pb.p, b0.data(), len * 4);
  kn.fn(&diag, &m, &n, pa.p, &lda, pb.p, &ldb);
  std::vector<float> got(pb.p, pb.p + len);
  std::memcpy(pb.p, b0.data(), len * 4);
  qvn::ref::strmm_leaf_left(kn.rc, diag, m, n, pa.p, lda, pb.p, ldb);
  ASSERT_EQ(first_diff(got.data(), pb.p, len), -1)
      << kn.name << " diag=" << diag << " m=" << m << " n=" << n << " lda=" << lda
      << " ashift=" << ashift << " ldb=" << ldb << " shift=" << shift;
  ASSERT_TRUE(product_ok('L', kn.uplo, kn.trans, unit ? 'U' : 'N', m, n, 1.0f, pa.p, lda,
                         b0.data(), got.data(), ldb))
      << kn.name << " diag=" << diag << " m=" << m << " n=" << n;
}

TEST_P(StrmmLeafMc, OrdersColumnsAndPlacementMatchTheReference) {
  uint32_t seed = 1100;
  for (int64_t m = 1; m <= 20; ++m)
    for (int64_t n : {1, 2, 3, 4, 5, 7, 8, 9})
      for (char diag : {'N', 'U', 'u', 'x'})
        for (int64_t ldb : {m, m + 1, (m + 3) / 4 * 4 + 4})
          for (size_t shift : {0, 4, 8, 12, 2}) {
            const int64_t lda = m + static_cast<int64_t>(seed % 4);
            run(GetParam(), diag, m, n, lda, (seed % 5) * 4 % 16, ldb, shift, seed);
            ++seed;
          }
}

TEST_P(StrmmLeafMc, PlacementChangesTheLastBits) {
  // Every kernel has a split that shows in the group steps; across the four
  // byte phases of B (update form) or A (dot form) some result must differ.
  const kernel& kn = GetParam();
  const int64_t m = 16, n = 4, ld = 16;
  std::vector<float> a0(ld * m), b0(ld * n);
  fill_triangle(a0.data(), m, ld, kn.uplo == 'U', false, 9);
  for (float& v : a0)
    if (v == v) v *= 8.0f;
  fill(b0.data(), ld * n, 10, -8, 8);
  std::vector<std::vector<float>> outs;
  for (size_t shift : {0, 4, 8, 12}) {
    placed pa(ld * m, kn.trans == 'T' ? shift : 0), pb(ld * n, kn.trans == 'T' ? 0 : shift);
    std::memcpy(pa.p, a0.data(), ld * m * 4);
    std::memcpy(pb.p, b0.data(), ld * n * 4);
    kn.fn("N", &m, &n, pa.p, &ld, pb.p, &ld);
    outs.emplace_back(pb.p, pb.p + ld * n);
  }
  bool differ = false;
  for (size_t i = 1; i < outs.size(); ++i)
    differ |= first_diff(outs[0].data(), outs[i].data(), ld * n) != -1;
  EXPECT_TRUE(differ) << kn.name;
}

TEST(StrmmLeafMcValues, SmallOrdersByHand) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  const int64_t one = 1, two = 2, n = 1, lda = 2, ldb = 2;
  const float a1[1] = {4.0f};
  float b[2] = {1.5f, 0.0f};
  qvn::mc::strmm_leaf_left_lower_n_mc("U", &one, &n, a1, &one, b, &ldb);
  EXPECT_EQ(b[0], 1.5f);
  qvn::mc::strmm_leaf_left_lower_n_mc("N", &one, &n, a1, &one, b, &ldb);
  EXPECT_EQ(b[0], 6.0f);
  // Upper: a00 = 2, a01 = 1, a11 = 4; B = (3, 5).
  const float a[4] = {2.0f, kNaN, 1.0f, 4.0f};
  float c[2] = {3.0f, 5.0f};
  qvn::mc::strmm_leaf_left_upper_n_mc("N", &two, &n, a, &lda, c, &ldb);  // (2*3 + 5, 20)
  EXPECT_EQ(c[0], 11.0f);
  EXPECT_EQ(c[1], 20.0f);
  float d[2] = {3.0f, 5.0f};
  qvn::mc::strmm_leaf_left_upper_t_mc("n", &two, &n, a, &lda, d, &ldb);  // (6, 3 + 20)
  EXPECT_EQ(d[0], 6.0f);
  EXPECT_EQ(d[1], 23.0f);
  // The upper dot form's lone row in a group: a product of -0 becomes +0.
  const float am[1] = {-1.0f};
  float g[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  const int64_t four = 4;
  qvn::mc::strmm_leaf_left_upper_t_mc("N", &one, &four, am, &one, g, &one);
  EXPECT_FALSE(std::signbit(g[0]));
  float s1[1] = {0.0f};
  qvn::mc::strmm_leaf_left_upper_t_mc("N", &one, &one, am, &one, s1, &one);
  EXPECT_TRUE(std::signbit(s1[0]));
}

TEST_P(StrmmLeafMc, InfinityInAReachesThroughAZeroOfB) {
  const kernel& kn = GetParam();
  const int64_t m = 6, n = 5, lda = 6, ldb = 6;
  std::vector<float> a(lda * m), b(ldb * n, 0.0f);
  fill_triangle(a.data(), m, lda, kn.uplo == 'U', false, 14);
  a[kn.uplo == 'U' ? 1 + 4 * lda : 4 + 1 * lda] = std::numeric_limits<float>::infinity();
  kn.fn("N", &m, &n, a.data(), &lda, b.data(), &ldb);
  for (int64_t j = 0; j < n; ++j) {
    bool nan = false;
    for (int64_t i = 0; i < m; ++i) nan |= std::isnan(b[i + j * ldb]);
    EXPECT_TRUE(nan) << kn.name << " column " << j;
  }
}

TEST_P(StrmmLeafMc, EmptyShapesTouchNothing) {
  const kernel& kn = GetParam();
  auto* none = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  ASSERT_NE(none, nullptr);
  const int64_t ld = 4;
  for (auto [m, n] : {std::pair<int64_t, int64_t>{0, 5}, {-1, 5}, {5, 0}, {5, -2}})
    kn.fn("N", &m, &n, none, &ld, none, &ld);
}

TEST_P(StrmmLeafMc, OperandsFlushAgainstGuardPages) {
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
        qvn::ref::strmm_leaf_left(kn.rc, 'N', m, n, ga.data, lda, gb.data, ldb);
        ASSERT_EQ(first_diff(got.data(), gb.data, ldb * n), -1) << kn.name << " m=" << m;
      }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrmmLeafMc, ::testing::ValuesIn(k_kernels),
                         [](const ::testing::TestParamInfo<kernel>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace

}  // namespace test_strmm_mc_leaf

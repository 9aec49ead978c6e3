// The unblocked STRSM of the mc target: all eight cases of side, triangle
// and operation, both diagonals, bit for bit against the reference program
// at every byte phase of B (which fixes the transposed left-side dot
// products), with the long-double residual; alpha = 0 zeros B without
// reading A; zeros never skip an update; B against guard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blas3/s/mc/strsm_mc.h"
#include "blas3/s/mc/strsm_ref_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_strsm_mc_util.h"

namespace test_strsm_mc_unblocked {

namespace {

using namespace strsm_test;

struct shape_case {
  char side, uplo, trans;
};
const shape_case k_cases[] = {{'L', 'U', 'N'}, {'L', 'L', 'N'}, {'L', 'U', 'T'}, {'L', 'L', 'C'},
                              {'R', 'U', 'N'}, {'R', 'L', 'N'}, {'R', 'U', 'T'}, {'R', 'L', 'T'}};

class StrsmUnblockedMc : public ::testing::TestWithParam<shape_case> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

void run(const shape_case& sc, char diag, int64_t m, int64_t n, float alpha, int64_t ldb,
         size_t shift, uint32_t seed) {
  const int64_t order = sc.side == 'L' ? m : n, lda = order + 1;
  std::vector<float> a(lda * order + 1);
  fill_triangle(a.data(), order, lda, sc.uplo == 'U', diag == 'U', seed);
  const int64_t len = ldb * n;
  std::vector<float> b0(len);
  fill(b0.data(), len, seed + 1);
  placed pb(len, shift), pr(len, shift);
  std::memcpy(pb.p, b0.data(), len * 4);
  std::memcpy(pr.p, b0.data(), len * 4);
  qvn::mc::strsm_unblocked_mc(&sc.side, &sc.uplo, &sc.trans, &diag, &m, &n, &alpha, a.data(),
                              &lda, pb.p, &ldb);
  qvn::ref::strsm_unblocked(sc.side, sc.uplo, sc.trans, diag, m, n, alpha, a.data(), lda, pr.p,
                            ldb);
  ASSERT_EQ(first_diff(pb.p, pr.p, len), -1)
      << sc.side << sc.uplo << sc.trans << diag << " m=" << m << " n=" << n << " alpha=" << alpha
      << " ldb=" << ldb << " shift=" << shift;
  const char tr = sc.trans == 'C' ? 'T' : sc.trans;
  if (alpha != 0.0f) {
    ASSERT_TRUE(residual_ok(sc.side, sc.uplo, tr, diag, m, n, alpha, a.data(), lda, b0.data(),
                            pb.p, ldb))
        << sc.side << sc.uplo << sc.trans << diag << " m=" << m << " n=" << n;
  }
}

TEST_P(StrsmUnblockedMc, ShapesDiagonalsAndPlacementMatchTheReference) {
  uint32_t seed = 500;
  for (int64_t m : {1, 2, 7, 9, 16, 25, 40})
    for (int64_t n : {1, 2, 3, 8, 13})
      for (char diag : {'N', 'U'})
        for (float alpha : {1.0f, -0.7f})
          for (size_t shift : {0, 4, 8, 12, 2})
            {
              run(GetParam(), diag, m, n, alpha, m + (seed % 3), shift, seed);
              ++seed;
            }
}

TEST_P(StrsmUnblockedMc, ZeroAlphaClearsBWithoutReadingA) {
  const shape_case& sc = GetParam();
  auto* none = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  for (int64_t m : {3, 24, 25, 40}) {
    const int64_t n = 3, ldb = m + 2, lda = 50;
    std::vector<float> b(ldb * n, kNaN);
    const float zero = 0.0f;
    qvn::mc::strsm_unblocked_mc(&sc.side, &sc.uplo, &sc.trans, "N", &m, &n, &zero, none, &lda,
                                b.data(), &ldb);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < ldb; ++i)
        if (i < m) ASSERT_EQ(b[i + j * ldb], 0.0f) << "m=" << m;
        else ASSERT_TRUE(std::isnan(b[i + j * ldb]));
  }
}

TEST_P(StrsmUnblockedMc, ZerosInBDoNotSkipAnUpdate) {
  // B all zero, one NaN off the diagonal of A: 0*NaN reaches B.
  const shape_case& sc = GetParam();
  const int64_t m = 6, n = 6, lda = 6, ldb = 6;
  std::vector<float> a(lda * 6), b(ldb * n, 0.0f);
  fill_triangle(a.data(), 6, lda, sc.uplo == 'U', false, 5);
  a[sc.uplo == 'U' ? 1 + 4 * lda : 4 + 1 * lda] = kNaN;
  const float alpha = 1.0f;
  qvn::mc::strsm_unblocked_mc(&sc.side, &sc.uplo, &sc.trans, "N", &m, &n, &alpha, a.data(), &lda,
                              b.data(), &ldb);
  bool any_nan = false;
  for (float v : b) any_nan |= std::isnan(v);
  EXPECT_TRUE(any_nan);
}

TEST_P(StrsmUnblockedMc, EmptyShapesTouchNothingAndBAgainstGuardPages) {
  const shape_case& sc = GetParam();
  auto* none = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  const float alpha = 2.0f;
  for (auto [m, n] : {std::pair<int64_t, int64_t>{0, 4}, {4, 0}, {-1, 4}}) {
    const int64_t ld = 4;
    qvn::mc::strsm_unblocked_mc(&sc.side, &sc.uplo, &sc.trans, "N", &m, &n, &alpha, none, &ld,
                                none, &ld);
  }
  for (int64_t m : {5, 19})
    for (bool at_end : {true, false}) {
      const int64_t n = 7, ldb = m, order = sc.side == 'L' ? m : n, lda = order;
      std::vector<float> a(lda * order);
      fill_triangle(a.data(), order, lda, sc.uplo == 'U', false, 6);
      qvn_test::guarded_array<float> gb(ldb * n, at_end);
      fill(gb.data, ldb * n, 7);
      std::vector<float> b0(gb.data, gb.data + ldb * n);
      qvn::mc::strsm_unblocked_mc(&sc.side, &sc.uplo, &sc.trans, "N", &m, &n, &alpha, a.data(),
                                  &lda, gb.data, &ldb);
      std::vector<float> got(gb.data, gb.data + ldb * n);
      std::memcpy(gb.data, b0.data(), ldb * n * 4);
      qvn::ref::strsm_unblocked(sc.side, sc.uplo, sc.trans, 'N', m, n, alpha, a.data(), lda,
                                gb.data, ldb);
      ASSERT_EQ(first_diff(got.data(), gb.data, ldb * n), -1) << "m=" << m;
    }
}

std::string case_name(const ::testing::TestParamInfo<shape_case>& i) {
  return std::string(1, i.param.side) + i.param.uplo + i.param.trans;
}
INSTANTIATE_TEST_SUITE_P(Cases, StrsmUnblockedMc, ::testing::ValuesIn(k_cases), case_name);

}  // namespace

}  // namespace test_strsm_mc_unblocked

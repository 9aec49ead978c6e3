// The avx small-K SGEMM kernels: every depth, case and alpha form bit for
// bit against the scalar reference (the rows done one at a time start with
// the four-term dot product), the quick returns and the bounds of
// transposed operands.
#include <gtest/gtest.h>

#include "blas3/s/avx/sgemm_avx_kernels.h"
#include "support/targets.h"
#include "blas3/s/mc3/smallk_check.h"

namespace test_sgemm_smallk_avx {

namespace {

using namespace qvn_test;
using qvn_test::target;

qvn::gemm_small_k_sig<float>* const members[10] = {
    qvn::avx::sgemm_small_k1_avx, qvn::avx::sgemm_small_k2_avx, qvn::avx::sgemm_small_k3_avx,
    qvn::avx::sgemm_small_k4_avx, qvn::avx::sgemm_small_k5_avx, qvn::avx::sgemm_small_k6_avx,
    qvn::avx::sgemm_small_k7_avx, qvn::avx::sgemm_small_k8_avx, qvn::avx::sgemm_small_k9_avx,
    qvn::avx::sgemm_small_k10_avx};

// Column pairs: 8-row steps, the last M mod 8 rows alone. The lone last
// column of K = 4 also takes 4-row steps (only M mod 4 rows alone); from
// K = 5 on it steps as the pairs. (K below 4 has no paired start.)
bool single_avx(int64_t M, int64_t N, int64_t K, int64_t i, int64_t j) {
  const bool last = (N & 1) && j == N - 1;
  if (last && K == 4) return i >= M / 4 * 4;
  return i >= M / 8 * 8;
}

TEST(SgemmSmallKAvx, EveryMemberBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  check_smallk_all(members, single_avx);
}

TEST(SgemmSmallKAvx, QuickReturnsAndBeta) {
  QVN_REQUIRE_TARGET(target::avx);
  check_smallk_scalars(members);
}

TEST(SgemmSmallKAvx, NothingReadPastOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  check_smallk_guards(members);
}

// alpha 2, K = 4, M = 9, N = 3, NN: rows 0 to 7 left to right, row 8 (the
// lone column included) pairs first; NT sums every row left to right.
TEST(SgemmSmallKAvx, NinthRowPairsFirst) {
  QVN_REQUIRE_TARGET(target::avx);
  const float tiny = std::ldexp(1.0f, -24);
  for (bool tb : {false, true}) {
    const int64_t M = 9, N = 3, K = 4, lda = 9, ldb = tb ? 3 : 4, ldc = 9;
    float a[36], b[12], c[27] = {};
    for (float& x : a) x = 1.0f;
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 4; ++l) b[tb ? j + 3 * l : l + 4 * j] = l == 0 ? 1.0f : tiny;
    const float alpha = 2.0f, beta = 1.0f;
    qvn::avx::sgemm_small_k4_avx("N", tb ? "T" : "N", &M, &N, &K, &alpha, a, &lda, b, &ldb, &beta,
                                 c, &ldc, 1, 1);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 9; ++i)
        EXPECT_EQ(c[i + 9 * j], (i == 8 && !tb) ? 2.0f + std::ldexp(1.0f, -22) : 2.0f) << i << j;
  }
}

}  // namespace

}  // namespace test_sgemm_smallk_avx

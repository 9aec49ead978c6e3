// The mc3 small-K SGEMM kernels: every depth, case and alpha form bit for
// bit against the scalar reference (the last m mod 4 rows start with the
// four-term dot product), the documented values, the quick returns and
// the bounds of transposed operands.
#include <gtest/gtest.h>

#include "blas3/s/mc3/sgemm_mc3_kernels.h"
#include "support/targets.h"
#include "blas3/s/mc3/smallk_check.h"

namespace test_sgemm_smallk_mc3 {

namespace {

using namespace qvn_test;
using qvn_test::target;

qvn::gemm_small_k_sig<float>* const members[10] = {
    qvn::mc3::sgemm_small_k1_mc3, qvn::mc3::sgemm_small_k2_mc3, qvn::mc3::sgemm_small_k3_mc3,
    qvn::mc3::sgemm_small_k4_mc3, qvn::mc3::sgemm_small_k5_mc3, qvn::mc3::sgemm_small_k6_mc3,
    qvn::mc3::sgemm_small_k7_mc3, qvn::mc3::sgemm_small_k8_mc3, qvn::mc3::sgemm_small_k9_mc3,
    qvn::mc3::sgemm_small_k10_mc3};

bool single_mc3(int64_t M, int64_t, int64_t, int64_t i, int64_t) { return i >= M / 4 * 4; }

TEST(SgemmSmallKMc3, EveryMemberBitwise) {
  QVN_REQUIRE_TARGET(target::mc3);
  check_smallk_all(members, single_mc3);
}

TEST(SgemmSmallKMc3, QuickReturnsAndBeta) {
  QVN_REQUIRE_TARGET(target::mc3);
  check_smallk_scalars(members);
}

TEST(SgemmSmallKMc3, NothingReadPastOperands) {
  QVN_REQUIRE_TARGET(target::mc3);
  check_smallk_guards(members);
}

// K = 4, m = 5, n = 2, op(A) ones, op(B) columns (1, 2^-24, 2^-24, 2^-24):
// rows 0 to 3 sum left to right (2.0), row 4 pairs first (2 + 2^-22),
// except when only B is transposed; alpha 1 gives 1.0 everywhere.
TEST(SgemmSmallKMc3, DotProductStartOfTheLastRows) {
  QVN_REQUIRE_TARGET(target::mc3);
  const float tiny = std::ldexp(1.0f, -24);
  for (int cs = 0; cs < 4; ++cs)
    for (float alpha : {2.0f, 1.0f}) {
      const bool ta = cs & 1, tb = cs & 2;
      float a[20], b[8], c[10] = {};
      for (float& x : a) x = 1.0f;
      for (int j = 0; j < 2; ++j)
        for (int l = 0; l < 4; ++l) b[tb ? j + 2 * l : l + 4 * j] = l == 0 ? 1.0f : tiny;
      const int64_t M = 5, N = 2, K = 4, lda = ta ? 4 : 5, ldb = tb ? 2 : 4, ldc = 5;
      const float beta = 1.0f;
      members[3](ta ? "T" : "N", tb ? "T" : "N", &M, &N, &K, &alpha, a, &lda, b, &ldb, &beta, c,
                 &ldc, 1, 1);
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 5; ++i) {
          const float want = alpha == 1.0f ? 1.0f
                             : (i == 4 && !(!ta && tb)) ? 2.0f + std::ldexp(1.0f, -22)
                                                        : 2.0f;
          EXPECT_EQ(c[i + 5 * j], want) << cs << " " << alpha << " " << i;
        }
    }
}

// K = 2, one element, op(A) = (1, 1), op(B) = (2^-24, 2^-24), C = 1.
TEST(SgemmSmallKMc3, UnitAlphaAddsToCFirst) {
  QVN_REQUIRE_TARGET(target::mc3);
  const float tiny = std::ldexp(1.0f, -24);
  const float a[2] = {1.0f, 1.0f}, b[2] = {tiny, tiny};
  const int64_t one = 1, K = 2, ld2 = 1;
  for (float alpha : {1.0f, 1.0f + std::ldexp(1.0f, -23)}) {
    float c = 1.0f;
    const float beta = 1.0f;
    members[1]("N", "N", &one, &one, &K, &alpha, a, &ld2, b, &K, &beta, &c, &one, 1, 1);
    EXPECT_EQ(c, alpha == 1.0f ? 1.0f : 1.0f + std::ldexp(1.0f, -23));
  }
}

}  // namespace

}  // namespace test_sgemm_smallk_mc3

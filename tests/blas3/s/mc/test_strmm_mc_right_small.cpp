// The right-side small-order STRMM kernels of the mc target (orders 1 to 8
// and the plain loop above, four cases): bit for bit against the reference
// program for every order, diagonal letter, alpha form, row count, byte
// phase of B and ldb; close to the long-double product; the documented
// values; what is never read or written; B against guard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "blas3/s/mc/strmm_mc.h"
#include "blas3/s/mc/strmm_ref_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_strsm_mc_util.h"

namespace test_strmm_mc_right_small {

namespace {

using namespace strsm_test;
using qvn::ref::strmm_case;

struct kernel {
  const char* name;
  qvn::mc::strmm_right_small_sig* fn;
  strmm_case rc;
  char uplo, trans;
};
const kernel k_kernels[] = {
    {"upper_n", qvn::mc::strmm_case_right_upper_n_mc, strmm_case::upper_n, 'U', 'N'},
    {"lower_n", qvn::mc::strmm_right_small_lower_n_mc, strmm_case::lower_n, 'L', 'N'},
    {"upper_t", qvn::mc::strmm_right_small_upper_t_mc, strmm_case::upper_t, 'U', 'T'},
    {"lower_t", qvn::mc::strmm_right_small_lower_t_mc, strmm_case::lower_t, 'L', 'T'},
};

// max |B_new - alpha*B*op(A)| in long double against a few ulps of the
// magnitude of the terms.
bool product_ok(const kernel& kn, char diag, int64_t m, int64_t n, float alpha, const float* a,
                int64_t lda, const float* b0, const float* got, int64_t ldb) {
  const bool unit = !(diag == 'N' || diag == 'n');
  auto op = [&](int64_t k, int64_t j) -> long double {
    const int64_t r = kn.trans == 'N' ? k : j, c = kn.trans == 'N' ? j : k;
    if (r == c) return unit ? 1.0L : a[r + c * lda];
    if ((r < c) != (kn.uplo == 'U')) return 0.0L;
    return a[r + c * lda];
  };
  const long double eps = std::ldexp(1.0L, -23);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t j = 0; j < n; ++j) {
      long double s = 0, mag = 0;
      for (int64_t k = 0; k < n; ++k) {
        const long double t = static_cast<long double>(alpha) * b0[i + k * ldb] * op(k, j);
        s += t;
        mag += std::fabs(t);
      }
      if (!(std::fabs(got[i + j * ldb] - s) <= 4 * eps * (n + 2) * mag + 1e-30L)) return false;
    }
  return true;
}

class StrmmRightSmallMc : public ::testing::TestWithParam<kernel> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

void run(const kernel& kn, char diag, int64_t m, int64_t n, float alpha, int64_t ldb,
         size_t shift, uint32_t seed) {
  const int64_t lda = n + 2;
  std::vector<float> a(lda * n + 1);
  fill_triangle(a.data(), n, lda, kn.uplo == 'U', !(diag == 'N' || diag == 'n'), seed);
  const int64_t len = ldb * n + 3;
  std::vector<float> b0(len);
  fill(b0.data(), len, seed + 7);
  placed pb(len, shift);
  std::memcpy(pb.p, b0.data(), len * 4);
  std::vector<float> r = b0;
  kn.fn(&diag, &m, &n, &alpha, a.data(), &lda, pb.p, &ldb);
  qvn::ref::strmm_right_small(kn.rc, diag, m, n, alpha, a.data(), lda, r.data(), ldb);
  std::vector<float> got(pb.p, pb.p + len);
  ASSERT_EQ(first_diff(got.data(), r.data(), len), -1)
      << kn.name << " diag=" << diag << " m=" << m << " n=" << n << " alpha=" << alpha
      << " ldb=" << ldb << " shift=" << shift;
  ASSERT_TRUE(product_ok(kn, diag, m, n, alpha, a.data(), lda, b0.data(), got.data(), ldb))
      << kn.name << " diag=" << diag << " m=" << m << " n=" << n;
}

TEST_P(StrmmRightSmallMc, EveryFormRowCountAndPlacementMatchesTheReference) {
  uint32_t seed = 700;
  for (int64_t n = 1; n <= 10; ++n)
    for (char diag : {'N', 'n', 'U', 'x'})
      for (float alpha : {1.0f, -0.7f})
        for (int64_t m : {0, 1, 3, 5, 7, 8, 12, 13, 17, 37})
          for (int64_t ldb : {m + 1, (m + 4) / 4 * 4 + 4})
            for (size_t shift : {0, 4, 8, 12, 2}) run(GetParam(), diag, m, n, alpha, ldb, shift, seed++);
}

TEST_P(StrmmRightSmallMc, NanAlphaMakesEveryResultNan) {
  const kernel& kn = GetParam();
  for (int64_t n = 1; n <= 8; ++n)
    for (char diag : {'N', 'U'}) {
      const int64_t m = 9, ldb = 9, lda = n;
      std::vector<float> a(lda * n), b(ldb * n);
      fill_triangle(a.data(), n, lda, kn.uplo == 'U', diag == 'U', 3);
      fill(b.data(), ldb * n, 4);
      kn.fn(&diag, &m, &n, &kNaN, a.data(), &lda, b.data(), &ldb);
      for (float v : b) ASSERT_TRUE(std::isnan(v)) << kn.name << " n=" << n << " " << diag;
    }
}

TEST_P(StrmmRightSmallMc, OrderTwoUnitZeroCouplingFormsNoProductAtAlphaOne) {
  const kernel& kn = GetParam();
  const int64_t m = 5, n = 2, lda = 2, ldb = 5;
  const float a[4] = {kNaN, 0.0f, 0.0f, kNaN};  // both off-diagonal slots zero
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> b(10, 1.0f);
  for (int64_t i = 0; i < m; ++i) b[i] = b[i + ldb] = inf;
  b[0] = 3.0f, b[ldb] = 3.0f;  // a finite row for the check below
  std::vector<float> b1 = b;
  const float one = 1.0f, two = 2.0f;
  kn.fn("U", &m, &n, &one, a, &lda, b.data(), &ldb);
  EXPECT_EQ(first_diff(b.data(), b1.data(), 10), -1) << kn.name;
  kn.fn("U", &m, &n, &two, a, &lda, b1.data(), &ldb);
  EXPECT_TRUE(std::isnan(b1[1]) || std::isnan(b1[1 + ldb])) << kn.name;
  EXPECT_EQ(b1[0], 6.0f);
}

TEST_P(StrmmRightSmallMc, NonPositiveOrderOrRowsTouchNothing) {
  const kernel& kn = GetParam();
  auto* none = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  ASSERT_NE(none, nullptr);
  const float alpha = 2.0f;
  const int64_t lda = 8, ldb = 8;
  for (int64_t n : {0, -3}) {
    const int64_t m = 5;
    kn.fn("N", &m, &n, &alpha, none, &lda, none, &ldb);
  }
  std::vector<float> a(64, 0.5f);
  for (int64_t n = 1; n <= 8; ++n)
    for (int64_t m : {0, -1}) kn.fn("N", &m, &n, &alpha, a.data(), &lda, none, &ldb);
}

TEST_P(StrmmRightSmallMc, BFlushAgainstGuardPages) {
  const kernel& kn = GetParam();
  for (int64_t n = 1; n <= 8; ++n)
    for (int64_t m : {1, 5, 13, 21})
      for (bool at_end : {true, false}) {
        const int64_t lda = n, ldb = m;
        std::vector<float> a(lda * n);
        fill_triangle(a.data(), n, lda, kn.uplo == 'U', false, 31);
        qvn_test::guarded_array<float> gb(ldb * n, at_end);
        fill(gb.data, ldb * n, 32);
        std::vector<float> r(gb.data, gb.data + ldb * n);
        const float alpha = -1.5f;
        kn.fn("N", &m, &n, &alpha, a.data(), &lda, gb.data, &ldb);
        qvn::ref::strmm_right_small(kn.rc, 'N', m, n, alpha, a.data(), lda, r.data(), ldb);
        ASSERT_EQ(first_diff(gb.data, r.data(), ldb * n), -1) << kn.name << " n=" << n;
      }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrmmRightSmallMc, ::testing::ValuesIn(k_kernels),
                         [](const ::testing::TestParamInfo<kernel>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace

}  // namespace test_strmm_mc_right_small

// The right-side small-order DTRMM kernels of the mc target (orders 1 to 8,
// four cases): bit for bit against their reference program for every
// order, diagonal form, alpha form, row count, alignment of B and parity of
// ldb; close to the long-double product; the documented values that fix
// the folding of alpha and the order of the additions; what is never read
// or written; and B against guard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blas3/d/mc/dtrmm_mc.h"
#include "blas3/d/mc/dtrmm_ref_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_dtrmm_mc_util.h"

namespace test_dtrmm_mc_right_small {

namespace {

using namespace dtrmm_test;
using qvn::ref::trmm_rcase;

struct kernel {
  const char* name;
  qvn::mc::dtrmm_right_small_sig* fn;
  trmm_rcase rc;
  char uplo, trans;
};
const kernel k_kernels[] = {
    {"upper_n", qvn::mc::dtrmm_right_small_upper_n_mc, trmm_rcase::upper_n, 'U', 'N'},
    {"lower_n", qvn::mc::dtrmm_right_small_lower_n_mc, trmm_rcase::lower_n, 'L', 'N'},
    {"upper_t", qvn::mc::dtrmm_right_small_upper_t_mc, trmm_rcase::upper_t, 'U', 'T'},
    {"lower_t", qvn::mc::dtrmm_right_small_lower_t_mc, trmm_rcase::lower_t, 'L', 'T'},
};

class DtrmmRightSmallMc : public ::testing::TestWithParam<kernel> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

// B placed `byte_shift` bytes past a 64-byte boundary (0, 8 or 4), the
// reference on an aligned copy: the kernel's result may not depend on
// where B lies.
void run(const kernel& kn, char diag, int64_t m, int64_t n, double alpha, int64_t ldb,
         size_t byte_shift, uint32_t seed) {
  const int64_t lda = n + 1;
  std::vector<double> a(lda * n + 1);
  fill_triangle(a.data(), n, lda, kn.uplo == 'U', (diag & ~0x20) != 'N', seed);
  const int64_t len = ldb * n + 3;
  std::vector<double> b0(len);
  qvn_test::fill_wide(b0.data(), len, seed + 3);
  std::vector<char> raw(len * 8 + 128);
  const uintptr_t at = (reinterpret_cast<uintptr_t>(raw.data()) + 63) & ~uintptr_t{63};
  char* base = reinterpret_cast<char*>(at);
  double* b = reinterpret_cast<double*>(base + byte_shift);
  std::memcpy(b, b0.data(), len * 8);
  std::vector<double> r = b0;
  kn.fn(&diag, &m, &n, &alpha, a.data(), &lda, b, &ldb);
  qvn::ref::dtrmm_right_small(kn.rc, diag, m, n, alpha, a.data(), lda, r.data(), ldb);
  std::vector<double> got(len);
  std::memcpy(got.data(), b, len * 8);
  const int64_t d = qvn_test::first_diff(got.data(), r.data(), len);
  ASSERT_EQ(d, -1) << kn.name << " diag=" << diag << " m=" << m << " n=" << n
                   << " alpha=" << alpha << " ldb=" << ldb << " shift=" << byte_shift;
  if (m > 0 && !std::isnan(alpha)) {
    ASSERT_TRUE(close_to_exact({'R', kn.uplo, kn.trans, diag}, m, n, alpha, a.data(), lda,
                               b0.data(), got.data(), ldb));
  }
}

TEST_P(DtrmmRightSmallMc, EveryFormRowCountAndPlacementMatchesTheReference) {
  uint32_t seed = 5;
  for (int64_t n = 1; n <= 8; ++n)
    for (char diag : {'N', 'U', 'n', 'x'})
      for (double alpha : {1.0, -0.7 + 1e-9})
        for (int64_t m : {0, 1, 2, 3, 8, 9, 10, 17, 24})
          for (int64_t extra : {0, 1})
            for (size_t shift : {0, 8, 4}) {
              run(GetParam(), diag, m, n, alpha, m + extra + 1, shift, seed++);
            }
}

TEST_P(DtrmmRightSmallMc, NanAlphaTurnsEveryWrittenElementNan) {
  for (int64_t n = 1; n <= 8; ++n)
    for (char diag : {'N', 'U'}) run(GetParam(), diag, 5, n, kNaN, 6, 0, 9);
}

TEST_P(DtrmmRightSmallMc, NonPositiveOrderReadsNothing) {
  const auto* none = static_cast<const double*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  const int64_t m = 4, ld = 4;
  for (int64_t n : {0, -3})
    GetParam().fn("N", &m, &n, none, none, &ld, const_cast<double*>(none), &ld);
}

// Order 1 with nothing to multiply: unit with alpha 1, or a(0,0)*alpha = 1.
TEST_P(DtrmmRightSmallMc, OrderOneWithFactorOneLeavesBAlone) {
  const auto* none = static_cast<const double*>(qvn_test::no_access_page());
  const int64_t m = 6, n = 1, ld = 6;
  const double one = 1.0, a = 1.0;
  GetParam().fn("U", &m, &n, &one, none, &ld, const_cast<double*>(none), &ld);
  GetParam().fn("N", &m, &n, &one, &a, &ld, const_cast<double*>(none), &ld);
}

// Unit, order 2, alpha 1: a zero weight leaves the target column exactly as
// it was even where the other column is infinite; with alpha 2 the weight
// is multiplied like any other and the infinity gives NaN.
TEST_P(DtrmmRightSmallMc, OrderTwoZeroWeight) {
  const kernel& kn = GetParam();
  const bool fwd = kn.rc == trmm_rcase::upper_n || kn.rc == trmm_rcase::lower_t;
  const int64_t m = 3, n = 2, ld = 3, lda = 2;
  const double a[4] = {kNaN, 0.0, 0.0, kNaN};  // both off-diagonal places 0
  for (double alpha : {1.0, 2.0}) {
    double b[6] = {kInf, kNaN, 1.0, kInf, kNaN, 1.0};
    const int64_t src = fwd ? 0 : 1, dst = 1 - src;
    b[src * ld + 2] = kInf;
    b[dst * ld + 0] = 5.0, b[dst * ld + 1] = -0.0, b[dst * ld + 2] = 7.0;
    kn.fn("U", &m, &n, &alpha, a, &lda, b, &ld);
    if (alpha == 1.0) {
      EXPECT_EQ(b[dst * ld + 0], 5.0) << kn.name;
      EXPECT_TRUE(qvn_test::same_bits(b[dst * ld + 1], -0.0)) << kn.name;
      EXPECT_EQ(b[dst * ld + 2], 7.0) << kn.name;
    } else {
      EXPECT_TRUE(std::isnan(b[dst * ld + 0])) << kn.name;
      EXPECT_TRUE(std::isnan(b[dst * ld + 2])) << kn.name;
    }
  }
}

// B flush against a guard page at either end, every order, odd and even
// ldb equal to m: the two-row steps and their halves stay inside B.
TEST_P(DtrmmRightSmallMc, BAgainstGuardPages) {
  const kernel& kn = GetParam();
  for (int64_t n = 2; n <= 8; ++n)
    for (int64_t m : {9, 10, 19})
      for (bool at_end : {false, true})
        for (char diag : {'N', 'U'}) {
          const int64_t lda = n;
          std::vector<double> a(n * n);
          fill_triangle(a.data(), n, lda, kn.uplo == 'U', diag == 'U', 2);
          qvn_test::guarded_array<double> b(m * n, at_end);
          qvn_test::fill_wide(b.data, m * n, 3);
          std::vector<double> r(b.data, b.data + m * n);
          const double alpha = 1.0;
          kn.fn(&diag, &m, &n, &alpha, a.data(), &lda, b.data, &m);
          qvn::ref::dtrmm_right_small(kn.rc, diag, m, n, alpha, a.data(), lda, r.data(), m);
          ASSERT_EQ(qvn_test::first_diff(b.data, r.data(), m * n), -1) << kn.name << n << m;
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, DtrmmRightSmallMc, ::testing::ValuesIn(k_kernels),
                         [](const auto& info) { return std::string(info.param.name); });

// Values that fix the arithmetic: alpha folded into the weight before it
// meets B; the chain order of upper_n (diagonal term last); the own term
// first in the other kernels.
TEST(DtrmmRightSmallMcValues, FoldingAndOrderOfAdditions) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  {
    const int64_t m = 1, n = 1, ld = 1;
    const double alpha = 0.1, a = 3.0;
    double b = 10.0;
    qvn::mc::dtrmm_right_small_upper_n_mc("N", &m, &n, &alpha, &a, &ld, &b, &ld);
    EXPECT_EQ(b, 3.0000000000000004);
  }
  struct order_case {
    qvn::mc::dtrmm_right_small_sig* fn;
    char diag;
    double a[9];      // 3 by 3, column-major
    double row[3];
    int col;          // the column to check
  };
  const order_case cases[] = {
      // upper_n, non-unit: column 2 = (1 + 1e16) - 1e16 = 0.
      {qvn::mc::dtrmm_right_small_upper_n_mc, 'N', {1, kNaN, kNaN, 0, 1, kNaN, 1, 1, 1},
       {1, 1e16, -1e16}, 2},
      // upper_t, unit: column 0 = (1e16 + 1) - 1e16 = 0.
      {qvn::mc::dtrmm_right_small_upper_t_mc, 'U', {kNaN, kNaN, kNaN, 1, kNaN, kNaN, 1, 0, kNaN},
       {1e16, 1, -1e16}, 0},
      // lower_n, unit: column 0 = (1e16 + 1) - 1e16 = 0.
      {qvn::mc::dtrmm_right_small_lower_n_mc, 'U', {kNaN, 1, 1, kNaN, kNaN, 0, kNaN, kNaN, kNaN},
       {1e16, 1, -1e16}, 0},
      // lower_t, non-unit: column 2 = (1 + 1e16) - 1e16 = 0.
      {qvn::mc::dtrmm_right_small_lower_t_mc, 'N', {1, 0, 1, kNaN, 1, 1, kNaN, kNaN, 1},
       {1, 1e16, -1e16}, 2},
  };
  for (const auto& c : cases)
    for (int64_t m : {1, 2, 3}) {  // a single row and two-row steps alike
      const int64_t n = 3, lda = 3;
      std::vector<double> b(m * 3);
      for (int64_t i = 0; i < m; ++i)
        for (int j = 0; j < 3; ++j) b[i + j * m] = c.row[j];
      const double alpha = 1.0;
      c.fn(&c.diag, &m, &n, &alpha, c.a, &lda, b.data(), &m);
      for (int64_t i = 0; i < m; ++i) EXPECT_EQ(b[i + c.col * m], 0.0) << c.diag << " m=" << m;
    }
}

// Unit, alpha 1, orders 3 to 8: the kept column keeps its exact bits (NaN
// payloads and -0.0 included), since it is never stored.
TEST(DtrmmRightSmallMcValues, KeptColumnIsNeverStored) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  for (const kernel& kn : k_kernels)
    for (int64_t n = 3; n <= 8; ++n)
      for (int64_t m : {1, 5, 8}) {
        const bool fwd = kn.rc == trmm_rcase::upper_n || kn.rc == trmm_rcase::lower_t;
        const int64_t kept = fwd ? 0 : n - 1;
        std::vector<double> a(n * n, 0.25), b(m * n, 1.0);
        for (int64_t i = 0; i < m; ++i) b[i + kept * m] = i % 2 ? -0.0 : 3.0;
        const double alpha = 1.0;
        kn.fn("U", &m, &n, &alpha, a.data(), &n, b.data(), &m);
        for (int64_t i = 0; i < m; ++i)
          EXPECT_TRUE(qvn_test::same_bits(b[i + kept * m], i % 2 ? -0.0 : 3.0)) << kn.name << n;
      }
}

}  // namespace

}  // namespace test_dtrmm_mc_right_small

// The small-K DGEMM kernels of the mc target: every member equals its
// reference program bit for bit (values whose sums round differently in any
// other order, both alpha forms, all four letter cases, C at both 16-byte
// phases and with odd leading dimensions), is accurate against a
// long-double product, honours the documented special values, and reads
// and writes nothing outside its operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/d/mc/dgemm_smallk_mc.h"
#include "blas3/d/mc/dgemm_smallk_ref_mc.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dgemm_smallk_mc {

using qvn_test::aligned_doubles;
using qvn_test::target;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

void call(int64_t K, const char* ta, const char* tb, int64_t m, int64_t n, double alpha,
          const double* a, int64_t lda, const double* b, int64_t ldb, double* c, int64_t ldc,
          int64_t k_arg = -1) {
  const double beta = 1.0;
  const int64_t k = k_arg < 0 ? K : k_arg;
  qvn::mc::dgemm_small_k_mc[K - 1](ta, tb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc,
                                   1, 1);
}

bool is_n(const char* t) { return *t == 'N' || *t == 'n'; }

struct shape {
  int64_t m, n;
};

// One case against the reference: A and B with one spare row each, C with
// ldc = m + ldc_extra at the given element phase past a 64-byte boundary;
// every element of C's buffer (the rows past m included) must match.
::testing::AssertionResult same_as_reference(int64_t K, const char* ta, const char* tb, shape s,
                                             double alpha, int64_t c_phase, int64_t ldc_extra) {
  const int64_t m = s.m, n = s.n;
  const bool an = is_n(ta), bn = is_n(tb);
  const int64_t lda = (an ? m : K) + 1, ldb = (bn ? K : n) + 1, ldc = m + ldc_extra;
  std::vector<double> a(size_t(lda * (an ? K : m))), b(size_t(ldb * (bn ? n : K)));
  qvn_test::fill_wide(a.data(), int64_t(a.size()), uint32_t(17 + K * 31 + m), -20, 20);
  qvn_test::fill_wide(b.data(), int64_t(b.size()), uint32_t(91 + K * 7 + n), -20, 20);
  aligned_doubles c(ldc * n, c_phase);
  qvn_test::fill_wide(c.p, c.len, uint32_t(5 + m * n), -10, 30);
  std::vector<double> want(c.p, c.p + c.len);
  qvn::ref::dgemm_small_k_mc(an, bn, m, n, K, alpha, a.data(), lda, b.data(), ldb, want.data(),
                             ldc);
  call(K, ta, tb, m, n, alpha, a.data(), lda, b.data(), ldb, c.p, ldc);
  const int64_t d = qvn_test::first_diff(c.p, want.data(), c.len);
  if (d < 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "K=" << K << " " << ta << tb << " m=" << m << " n=" << n << " alpha=" << alpha
         << " phase=" << c_phase << " ldc+" << ldc_extra << ": element " << d << " is "
         << c.p[d] << ", reference " << want[size_t(d)];
}

TEST(SmallKMc, MembersEqualTheReferenceBitForBit) {
  QVN_REQUIRE_TARGET(target::mc);
  const shape shapes[] = {{2, 2}, {3, 5}, {7, 4}, {10, 10}, {9, 3}, {2, 9}};
  const char* letters[][2] = {{"N", "N"}, {"N", "T"}, {"T", "N"}, {"T", "T"}};
  for (int64_t K = 1; K <= 10; ++K)
    for (auto& l : letters)
      for (double alpha : {1.0, 0.75, -3.1})
        for (shape s : shapes)
          for (int64_t phase : {0, 1})
            for (int64_t ldc_extra : {0, 1})
              EXPECT_TRUE(same_as_reference(K, l[0], l[1], s, alpha, phase, ldc_extra));
}

// Lower-case letters and "C" select the same cases as "N" and "T".
TEST(SmallKMc, LettersDecodeWithoutRegardToCase) {
  QVN_REQUIRE_TARGET(target::mc);
  for (int64_t K : {1, 4, 7, 10})
    for (const char* ta : {"n", "t", "C", "c"})
      for (const char* tb : {"n", "T", "c", "C"})
        EXPECT_TRUE(same_as_reference(K, ta, tb, {5, 6}, 0.5, 1, 1));
}

// Accuracy: the result equals the exact product to a few ulps of the terms'
// magnitude (long-double check, both forms).
TEST(SmallKMc, AccurateAgainstLongDouble) {
  QVN_REQUIRE_TARGET(target::mc);
  for (int64_t K = 1; K <= 10; ++K)
    for (double alpha : {1.0, -1.7}) {
      const int64_t m = 7, n = 5, ld = 11;
      std::vector<double> a(size_t(ld * 11)), b(size_t(ld * 11)), c(size_t(ld * n));
      qvn_test::fill_wide(a.data(), int64_t(a.size()), uint32_t(K), -2, 2);
      qvn_test::fill_wide(b.data(), int64_t(b.size()), uint32_t(K + 50), -2, 2);
      qvn_test::fill_wide(c.data(), int64_t(c.size()), uint32_t(K + 90), -2, 2);
      const std::vector<double> c0 = c;
      call(K, "T", "N", m, n, alpha, a.data(), ld, b.data(), ld, c.data(), ld);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          long double s = 0, mag = std::fabs(c0[size_t(i + j * ld)]);
          for (int64_t l = 0; l < K; ++l) {
            const long double p = (long double)a[size_t(l + i * ld)] * b[size_t(l + j * ld)];
            s += p;
            mag += std::fabs((long double)alpha * p);
          }
          const long double exact = (long double)alpha * s + c0[size_t(i + j * ld)];
          EXPECT_LE(std::fabs((long double)c[size_t(i + j * ld)] - exact),
                    (K + 3) * mag * std::numeric_limits<double>::epsilon())
              << "K=" << K << " alpha=" << alpha << " (" << i << "," << j << ")";
        }
    }
}

// The documented values: C enters after the first product on the alpha-one
// form; the general form rounds the sum before alpha; K = 1 scales op(B)
// first; a NaN alpha takes the general form.
TEST(SmallKMc, DocumentedValues) {
  QVN_REQUIRE_TARGET(target::mc);
  // A rows (1e16, 1), B columns (1, 1), C = -1e16.
  const double a[] = {1e16, 1e16, 1.0, 1.0};  // 2x2, lda 2: row i = (1e16, 1)
  const double b[] = {1.0, 1.0, 1.0, 1.0};
  double c[] = {-1e16, -1e16, -1e16, -1e16};
  call(2, "N", "N", 2, 2, 1.0, a, 2, b, 2, c, 2);
  for (double v : c) EXPECT_EQ(v, 1.0);
  double c2[] = {-1e16, -1e16, -1e16, -1e16};
  call(2, "N", "N", 2, 2, 2.0, a, 2, b, 2, c2, 2);
  for (double v : c2) EXPECT_EQ(v, 1e16);

  const double a1[] = {1e308, 1e308, 1e308};
  const double b1[] = {10.0, 10.0};
  double c1[] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  call(1, "N", "T", 3, 2, 0.1, a1, 3, b1, 1, c1, 3);
  for (double v : c1) EXPECT_EQ(v, 1e308);

  const double ones[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  double cn[] = {1, 2, 3, 4, 5, 6};
  call(3, "N", "N", 3, 2, kNaN, ones, 3, ones, 3, cn, 3);
  for (double v : cn) EXPECT_TRUE(std::isnan(v));
}

// alpha of either zero (and k = 0) returns before A, B or C is read: the
// operands lie in a page no access may touch.
TEST(SmallKMc, ZeroAlphaTouchesNothing) {
  QVN_REQUIRE_TARGET(target::mc);
  const double* no = static_cast<const double*>(qvn_test::no_access_page());
  ASSERT_NE(no, nullptr);
  double* c = const_cast<double*>(no);
  for (int64_t K = 1; K <= 10; ++K) {
    call(K, "N", "T", 10, 10, 0.0, no, 10, no, 10, c, 10);
    call(K, "T", "N", 10, 10, -0.0, no, 10, no, 10, c, 10);
    call(K, "N", "N", 4, 4, 1.0, no, 10, no, 10, c, 10, 0);
  }
  // With readable operands holding NaN and infinities, C keeps its bits.
  std::vector<double> a(100, kNaN), b(100, kInf), cc(100, -0.0);
  for (int64_t K = 1; K <= 10; ++K) {
    call(K, "T", "T", 10, 10, -0.0, a.data(), 10, b.data(), 10, cc.data(), 10);
    for (double v : cc) EXPECT_TRUE(std::signbit(v) && v == 0.0);
  }
}

// The odd last column gets exactly what it would get as half of a pair.
TEST(SmallKMc, OddLastColumnAsInAPair) {
  QVN_REQUIRE_TARGET(target::mc);
  for (int64_t K : {1, 2, 5, 10})
    for (double alpha : {1.0, 0.3}) {
      const int64_t m = 9, ld = 12;
      std::vector<double> a(size_t(ld * 12)), b(size_t(ld * 12)), c(size_t(ld * 10));
      qvn_test::fill_wide(a.data(), int64_t(a.size()), 3, -20, 20);
      qvn_test::fill_wide(b.data(), int64_t(b.size()), 4, -20, 20);
      qvn_test::fill_wide(c.data(), int64_t(c.size()), 5, -20, 20);
      std::vector<double> c_pairs = c;
      call(K, "N", "N", m, 5, alpha, a.data(), ld, b.data(), ld, c.data(), ld);
      call(K, "N", "N", m, 6, alpha, a.data(), ld, b.data(), ld, c_pairs.data(), ld);
      EXPECT_TRUE(qvn_test::same_bits(c.data(), c_pairs.data(), 5 * ld)) << K;
    }
}

// Bounds: every operand flush against a guard page at its end and at its
// start, with leading dimensions equal to the row counts.
TEST(SmallKMc, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(target::mc);
  for (int64_t K : {1, 3, 8, 10})
    for (const char* l : {"NN", "NT", "TN", "TT"})
      for (int64_t m : {2, 3, 9})
        for (int64_t n : {2, 7})
          for (bool at_end : {true, false}) {
            const char ta[2] = {l[0], 0}, tb[2] = {l[1], 0};
            const bool an = l[0] == 'N', bn = l[1] == 'N';
            const int64_t lda = an ? m : K, ldb = bn ? K : n;
            const size_t na = size_t(m * K), nb = size_t(K * n), nc = size_t(m * n);
            qvn_test::guarded_array<double> ga(na, at_end), gb(nb, at_end), gc(nc, at_end);
            qvn_test::fill_wide(ga.data, int64_t(na), 1);
            qvn_test::fill_wide(gb.data, int64_t(nb), 2);
            qvn_test::fill_wide(gc.data, int64_t(nc), 3);
            std::vector<double> want(gc.data, gc.data + nc);
            qvn::ref::dgemm_small_k_mc(an, bn, m, n, K, 0.9, ga.data, lda, gb.data, ldb,
                                       want.data(), m);
            call(K, ta, tb, m, n, 0.9, ga.data, lda, gb.data, ldb, gc.data, m);
            EXPECT_TRUE(qvn_test::same_bits(gc.data, want.data(), int64_t(nc)));
          }
}

}  // namespace

}  // namespace test_dgemm_smallk_mc

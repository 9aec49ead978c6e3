// The mc3 small-K DGEMM kernels: every depth, case and alpha form against
// its scalar reference bit for bit (values whose sums round differently in
// any other order) and against long double; the documented edge values;
// the scalar pass; nothing touched outside the block or op(A), op(B); the
// selector.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/d/mc3/dgemm_smallk_mc3.h"
#include "blas3/d/mc3/smallk_ref_mc3.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dgemm_smallk_mc3 {

namespace {

using qvn_test::same_bits;
using qvn_test::target;

qvn::dgemm_small_k_sig* const k_members[10] = {
    qvn::mc3::dgemm_small_k1_mc3, qvn::mc3::dgemm_small_k2_mc3, qvn::mc3::dgemm_small_k3_mc3,
    qvn::mc3::dgemm_small_k4_mc3, qvn::mc3::dgemm_small_k5_mc3, qvn::mc3::dgemm_small_k6_mc3,
    qvn::mc3::dgemm_small_k7_mc3, qvn::mc3::dgemm_small_k8_mc3, qvn::mc3::dgemm_small_k9_mc3,
    qvn::mc3::dgemm_small_k10_mc3};

const double k_nan = std::numeric_limits<double>::quiet_NaN();
const double k_inf = std::numeric_limits<double>::infinity();

// One problem with padded operands: the rows past the stored counts and
// the columns past C's block hold a sentinel that must survive.
struct problem {
  int64_t K, M, N;
  bool ta, tb;
  int64_t lda, ldb, ldc;
  std::vector<double> a, b, c;
  problem(int64_t k, int64_t m, int64_t n, bool ta_, bool tb_, uint32_t seed)
      : K(k), M(m), N(n), ta(ta_), tb(tb_) {
    const int64_t ar = ta ? K : M, ac = ta ? M : K;
    const int64_t br = tb ? N : K, bc = tb ? K : N;
    lda = ar + 3;
    ldb = br + 2;
    ldc = M + 3;
    a.assign(static_cast<size_t>(lda * ac + 5), k_nan);
    b.assign(static_cast<size_t>(ldb * bc + 5), k_nan);
    c.assign(static_cast<size_t>(ldc * (N + 1)), -7.25);
    std::vector<double> v(static_cast<size_t>(ar * ac + br * bc + M * N));
    qvn_test::fill_wide(v.data(), static_cast<int64_t>(v.size()), seed, -20, 20);
    size_t q = 0;
    for (int64_t j = 0; j < ac; ++j)
      for (int64_t i = 0; i < ar; ++i) a[i + j * lda] = v[q++];
    for (int64_t j = 0; j < bc; ++j)
      for (int64_t i = 0; i < br; ++i) b[i + j * ldb] = v[q++];
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) c[i + j * ldc] = v[q++];
  }
  double oa(int64_t i, int64_t k) const { return ta ? a[k + i * lda] : a[i + k * lda]; }
  double ob(int64_t k, int64_t j) const { return tb ? b[j + k * ldb] : b[k + j * ldb]; }
  void call(double alpha, double beta = 1.0, const char* la = nullptr, const char* lb = nullptr) {
    const char* sa = la ? la : (ta ? "T" : "N");
    const char* sb = lb ? lb : (tb ? "C" : "n");
    k_members[K - 1](sa, sb, &M, &N, &K, &alpha, a.data(), &lda, b.data(), &ldb, &beta,
                     c.data(), &ldc, 1, 1);
  }
  // The expected C of the product path (beta 1).
  std::vector<double> expected(double alpha) const {
    std::vector<double> e = c;
    auto fa = [this](int64_t i, int64_t k) { return oa(i, k); };
    auto fb = [this](int64_t k, int64_t j) { return ob(k, j); };
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) {
        double& x = e[i + j * ldc];
        if (alpha == 1.0) x = qvn::ref::smallk_unit(x, K, i, j, fa, fb);
        else if (K == 1) x = qvn::ref::smallk_general_k1(x, alpha, i, j, fa, fb);
        else x = qvn::ref::smallk_general(x, alpha, K, i, j, fa, fb);
      }
    return e;
  }
};

// Every depth, case and form on shapes that reach every step kind: single
// rows, two-row steps, eight-row blocks, column pairs and the odd column.
TEST(DgemmSmallKMc3, EveryMemberMatchesItsReferenceBitForBit) {
  QVN_REQUIRE_TARGET(target::mc3);
  const int64_t shapes[][2] = {{1, 1}, {3, 3}, {2, 4}, {5, 3}, {8, 1}, {9, 5}, {10, 10}, {7, 8}};
  const double alphas[] = {1.0, 0.7853981633974483, -3.0, 1.0 + 0x1p-52};
  uint32_t seed = 1;
  for (int64_t K = 1; K <= 10; ++K)
    for (int cs = 0; cs < 4; ++cs)
      for (const auto& s : shapes)
        for (double al : alphas) {
          problem p(K, s[0], s[1], cs & 2, cs & 1, seed++);
          const std::vector<double> e = p.expected(al);
          p.call(al);
          const int64_t d = qvn_test::first_diff(e.data(), p.c.data(), static_cast<int64_t>(e.size()));
          ASSERT_EQ(d, -1) << "K=" << K << " case=" << cs << " M=" << s[0] << " N=" << s[1]
                           << " alpha=" << al << " element " << d;
        }
}

TEST(DgemmSmallKMc3, ResultsAgreeWithLongDouble) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (int64_t K = 1; K <= 10; ++K)
    for (int cs = 0; cs < 4; ++cs) {
      problem p(K, 9, 7, cs & 2, cs & 1, 100 + static_cast<uint32_t>(K * 4 + cs));
      const std::vector<double> c0 = p.c;
      const double al = -1.25;
      p.call(al);
      for (int64_t j = 0; j < p.N; ++j)
        for (int64_t i = 0; i < p.M; ++i) {
          long double s = 0, mag = 0;
          for (int64_t k = 0; k < K; ++k) {
            const long double t = static_cast<long double>(p.oa(i, k)) * p.ob(k, j);
            s += t;
            mag += std::fabs(t);
          }
          const long double want = c0[i + j * p.ldc] + al * s;
          const long double tol =
              (std::fabs(c0[i + j * p.ldc]) + 1.25L * mag) * (K + 2) * 0x1p-52L;
          EXPECT_LE(std::fabs(p.c[i + j * p.ldc] - want), tol) << K << " " << cs;
        }
    }
}

// The documented values that tell the groupings apart.
TEST(DgemmSmallKMc3, GroupingOfTheTwoFormsAndOfAlphaForKOne) {
  QVN_REQUIRE_TARGET(target::mc3);
  struct row {
    int64_t K;
    double c, a0, a1, b0, b1, alpha, want;
  } rows[] = {
      {2, 0x1p53, 1, 1, 1, 1, 1.0, 0x1p53},          // each 1 lost against C in turn
      {2, 0x1p53, 1, 1, 1, 1, 2.0, 0x1p53 + 4},      // sum 2 first, times alpha
      {2, 0.0, 1e308, 1e308, 1, 1, 0.5, k_inf},      // alpha on the finished sum
      {1, 0.0, 3.0, 0.0, 0.1, 0.0, 10.0, 3.0},       // t = 0.1*10 is exactly 1
      {3, 1.0, 1.0, 2.0, k_nan, 1.0, 1.0, k_nan},    // a NaN term reaches C
  };
  for (const auto& r : rows)
    for (int cs = 0; cs < 4; ++cs) {
      problem p(r.K, 3, 3, cs & 2, cs & 1, 7);
      for (int64_t i = 0; i < 3; ++i)
        for (int64_t k = 0; k < r.K; ++k) {
          (p.ta ? p.a[k + i * p.lda] : p.a[i + k * p.lda]) = k == 0 ? r.a0 : k == 1 ? r.a1 : 0.0;
        }
      for (int64_t j = 0; j < 3; ++j)
        for (int64_t k = 0; k < r.K; ++k) {
          (p.tb ? p.b[j + k * p.ldb] : p.b[k + j * p.ldb]) = k == 0 ? r.b0 : k == 1 ? r.b1 : 0.0;
          p.c[j * p.ldc] = p.c[1 + j * p.ldc] = p.c[2 + j * p.ldc] = r.c;
        }
      p.call(r.alpha);
      for (int64_t j = 0; j < 3; ++j)
        for (int64_t i = 0; i < 3; ++i)
          EXPECT_TRUE(std::isnan(r.want) ? std::isnan(p.c[i + j * p.ldc])
                                         : p.c[i + j * p.ldc] == r.want)
              << "K=" << r.K << " alpha=" << r.alpha << " case " << cs << " got "
              << p.c[i + j * p.ldc];
    }
}

TEST(DgemmSmallKMc3, NanAlphaAndNanOperandsReachOnlyTheirRowsAndColumns) {
  QVN_REQUIRE_TARGET(target::mc3);
  problem p(4, 5, 4, false, true, 3);
  p.call(k_nan);
  for (int64_t j = 0; j < 4; ++j)
    for (int64_t i = 0; i < 5; ++i) EXPECT_TRUE(std::isnan(p.c[i + j * p.ldc]));
  problem q(4, 5, 4, true, false, 4);
  q.a[2 * q.lda + 1] = k_nan;  // op(A)(2, 1)
  const std::vector<double> c0 = q.c;
  q.call(1.0);
  for (int64_t j = 0; j < 4; ++j)
    for (int64_t i = 0; i < 5; ++i)
      EXPECT_EQ(std::isnan(q.c[i + j * q.ldc]), i == 2) << i << "," << j;
}

// Alpha zero or K zero: only beta acts, and A and B are never read.
TEST(DgemmSmallKMc3, ScalarPass) {
  QVN_REQUIRE_TARGET(target::mc3);
  const double* none = static_cast<const double*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  struct row {
    double alpha, beta;
    int64_t k;
  } rows[] = {{0.0, 1.0, 3}, {-0.0, 0.0, 3}, {0.0, -0.0, 3}, {0.0, 2.0, 3},
              {0.0, k_nan, 3}, {k_nan, 2.0, 0}, {2.0, 0.0, 0}};
  for (const auto& r : rows) {
    const int64_t M = 5, N = 3, ldc = 7, ld = 1;
    std::vector<double> c(ldc * (N + 1), -1.5);
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) c[i + j * ldc] = j == 1 && i == 2 ? k_nan : 1.0 + i + j;
    const std::vector<double> c0 = c;
    qvn::mc3::dgemm_small_k3_mc3("N", "N", &M, &N, &r.k, &r.alpha, none, &ld, none, &ld, &r.beta,
                                 c.data(), &ldc, 1, 1);
    for (int64_t j = 0; j <= N; ++j)
      for (int64_t i = 0; i < ldc; ++i) {
        const double was = c0[i + j * ldc], got = c[i + j * ldc];
        if (i >= M || j >= N) EXPECT_TRUE(same_bits(was, got));
        else if (r.beta == 1.0) EXPECT_TRUE(same_bits(was, got));
        else if (r.beta == 0.0) EXPECT_TRUE(same_bits(got, 0.0));
        else if (std::isnan(r.beta) || std::isnan(was)) EXPECT_TRUE(std::isnan(got));
        else EXPECT_EQ(got, r.beta * was);
      }
  }
  // M or N zero: not even alpha or beta is read.
  const int64_t zero = 0, three = 3, ld = 1;
  double c1 = 4.0;
  qvn::mc3::dgemm_small_k3_mc3("N", "N", &zero, &three, &three, none, none, &ld, none, &ld, none,
                               &c1, &ld, 1, 1);
  qvn::mc3::dgemm_small_k3_mc3("N", "N", &three, &zero, &three, none, none, &ld, none, &ld, none,
                               &c1, &ld, 1, 1);
  EXPECT_EQ(c1, 4.0);
}

// A beta other than 1 with a product: C is scaled first, then the product
// is added in the form of alpha.
TEST(DgemmSmallKMc3, BetaOtherThanOneGivesTheWholeUpdate) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (double beta : {0.0, -2.0}) {
    problem p(5, 6, 3, false, false, 11);
    p.c[1] = k_nan;  // beta 0 must not read it
    problem scaled = p;
    for (int64_t j = 0; j < 3; ++j)
      for (int64_t i = 0; i < 6; ++i) {
        double& x = scaled.c[i + j * p.ldc];
        x = beta == 0.0 ? 0.0 : beta * x;
      }
    const std::vector<double> e = scaled.expected(1.5);
    p.call(1.5, beta);
    for (size_t i = 0; i < e.size(); ++i)
      EXPECT_TRUE(same_bits(e[i], p.c[i]) || (std::isnan(e[i]) && std::isnan(p.c[i]))) << i;
  }
}

// Only "N"/"n" reads an operand as stored; every other letter transposes.
TEST(DgemmSmallKMc3, LettersDecideTheReading) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (const char* l : {"T", "t", "C", "c", "x"}) {
    problem p(3, 4, 4, true, true, 21);
    const std::vector<double> e = p.expected(2.0);
    p.call(2.0, 1.0, l, l);
    EXPECT_TRUE(same_bits(e.data(), p.c.data(), static_cast<int64_t>(e.size()))) << l;
  }
  problem p(3, 4, 4, false, false, 22);
  const std::vector<double> e = p.expected(2.0);
  p.call(2.0, 1.0, "n", "n");
  EXPECT_TRUE(same_bits(e.data(), p.c.data(), static_cast<int64_t>(e.size())));
}

// Operands flush against guard pages: the last element of op(A), op(B)
// and of C's block sits right before an inaccessible page.
TEST(DgemmSmallKMc3, NoAccessPastTheOperands) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (int64_t K : {1, 2, 3, 5, 10})
    for (int cs = 0; cs < 4; ++cs)
      for (int64_t M : {1, 7, 9}) {
        const int64_t N = 3;
        problem p(K, M, N, cs & 2, cs & 1, 31);
        const int64_t ar = p.ta ? K : M, ac = p.ta ? M : K, br = p.tb ? N : K,
                      bc = p.tb ? K : N;
        const int64_t lda = ar, ldb = br, ldc = M;
        qvn_test::guarded_array<double> ga(static_cast<size_t>(lda * ac), true),
            gb(static_cast<size_t>(ldb * bc), true), gc(static_cast<size_t>(ldc * N), true);
        for (int64_t j = 0; j < ac; ++j)
          for (int64_t i = 0; i < ar; ++i) ga.data[i + j * lda] = p.a[i + j * p.lda];
        for (int64_t j = 0; j < bc; ++j)
          for (int64_t i = 0; i < br; ++i) gb.data[i + j * ldb] = p.b[i + j * p.ldb];
        for (int64_t j = 0; j < N; ++j)
          for (int64_t i = 0; i < M; ++i) gc.data[i + j * ldc] = p.c[i + j * p.ldc];
        const std::vector<double> e = p.expected(0.5);
        const double al = 0.5, be = 1.0;
        k_members[K - 1](p.ta ? "T" : "N", p.tb ? "T" : "N", &M, &N, &K, &al, ga.data, &lda,
                         gb.data, &ldb, &be, gc.data, &ldc, 1, 1);
        for (int64_t j = 0; j < N; ++j)
          for (int64_t i = 0; i < M; ++i)
            ASSERT_TRUE(same_bits(gc.data[i + j * ldc], e[i + j * p.ldc]));
      }
}

TEST(DgemmSmallKMc3, SelectorCallsTheMemberOfItsDepth) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (int64_t K = 1; K <= 10; ++K) {
    problem p(K, 4, 5, false, true, 41);
    const std::vector<double> e = p.expected(1.0);
    const double al = 1.0, be = 1.0;
    qvn::mc3::dgemm_small_k_select_mc3("N", "T", &p.M, &p.N, &K, &al, p.a.data(), &p.lda,
                                       p.b.data(), &p.ldb, &be, p.c.data(), &p.ldc);
    EXPECT_TRUE(same_bits(e.data(), p.c.data(), static_cast<int64_t>(e.size()))) << K;
  }
  // Depths without a kernel leave C alone.
  const double* none = static_cast<const double*>(qvn_test::no_access_page());
  for (int64_t K : {0, 11, -1}) {
    const int64_t M = 2, N = 2, ld = 2;
    double c[4] = {1, 2, 3, 4};
    const double al = 1.0, be = 1.0;
    qvn::mc3::dgemm_small_k_select_mc3("N", "N", &M, &N, &K, &al, none, &ld, none, &ld, &be, c,
                                       &ld);
    EXPECT_EQ(c[0] + c[1] + c[2] + c[3], 10.0);
  }
}

}  // namespace

}  // namespace test_dgemm_smallk_mc3

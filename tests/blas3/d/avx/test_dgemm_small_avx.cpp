// The avx target's DGEMM kernels on the caller's arrays: the twelve unpacked
// kernels and the ten small-K kernels, bit for bit against their reference
// programs on values whose sums round differently in other orders, signed
// zeros and special values, accuracy against long double, and operands
// placed flush against inaccessible pages.
#include <cmath>
#include <limits>

#include "blas3/d/avx/dgemm_small_avx.h"
#include "blas3/d/avx/dgemm_avx_route.h"
#include "blas3/d/avx/dgemm_small_ref.h"
#include "test_dgemm_avx_util.h"

namespace test_dgemm_small_avx {

namespace {

using namespace dgemm_avx_test;
using qvn_test::target;
using qvn::gemm_sig;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct general {
  const char* name;
  gemm_sig<double>* fn;
  bool ta, tb, beta0;
};
const general generals[] = {
    {"nn", qvn::avx::dgemm_nopack_nn_avx, false, false, false},
    {"nn_beta0", qvn::avx::dgemm_nopack_nn_beta0_avx, false, false, true},
    {"nt", qvn::avx::dgemm_nopack_nt_avx, false, true, false},
    {"nt_beta0", qvn::avx::dgemm_nopack_nt_beta0_avx, false, true, true},
    {"tn", qvn::avx::dgemm_nopack_tn_avx, true, false, false},
    {"tn_beta0", qvn::avx::dgemm_nopack_tn_beta0_avx, true, false, true},
    {"tt", qvn::avx::dgemm_nopack_tt_avx, true, true, false},
    {"tt_beta0", qvn::avx::dgemm_nopack_tt_beta0_avx, true, true, true},
};

struct fixed {
  const char* name;
  gemm_sig<double>* fn;
  int order;
  bool beta0;
};
const fixed fixeds[] = {
    {"m6k6", qvn::avx::dgemm_nopack_nn_m6k6_avx, 6, false},
    {"m6k6_beta0", qvn::avx::dgemm_nopack_nn_m6k6_beta0_avx, 6, true},
    {"m9k9_beta0", qvn::avx::dgemm_nopack_nn_m9k9_beta0_avx, 9, true},
    {"m12k12_beta0", qvn::avx::dgemm_nopack_nn_m12k12_beta0_avx, 12, true},
};

// Runs a general kernel and its reference with leading dimensions pad
// elements beyond tight; C's rows beyond m must keep their bits.
void check_general(const general& g, int64_t m, int64_t n, int64_t k, int64_t pad, double alpha,
                   double beta, uint32_t seed) {
  const int64_t ar = g.ta ? k : m, ac = g.ta ? m : k, br = g.tb ? n : k, bc = g.tb ? k : n;
  int64_t lda = (ar > 0 ? ar : 1) + pad, ldb = (br > 0 ? br : 1) + pad, ldc = m + pad;
  const std::vector<double> a = filled(lda * ac, seed), b = filled(ldb * bc, seed + 1);
  std::vector<double> c1 = filled(ldc * n, seed + 2), c2 = c1;
  g.fn(g.ta ? "T" : "N", g.tb ? "T" : "N", &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb,
       &beta, c1.data(), &ldc);
  qvn::ref::dgemm_nopack_small_avx_ref(g.ta, g.tb, g.beta0, m, n, k, alpha, a.data(), lda,
                                       b.data(), ldb, beta, c2.data(), ldc);
  const int64_t d = qvn_test::first_diff(c1.data(), c2.data(), ldc * n);
  ASSERT_EQ(d, -1) << g.name << " m=" << m << " n=" << n << " k=" << k << " pad=" << pad
                   << " at " << d;
}

TEST(DgemmNopackSmallAvx, GeneralKernelsMatchReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  const int64_t ms[] = {1, 2, 3, 4, 5, 7, 8, 9, 13, 15, 22};
  const int64_t ns[] = {1, 2, 3, 4, 5, 6, 7, 8, 15, 23};
  const int64_t ks[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 13, 128};
  uint32_t seed = 11;
  for (const general& g : generals)
    for (int64_t m : ms)
      for (int64_t n : ns)
        for (int64_t k : ks) {
          check_general(g, m, n, k, seed % 3, seed % 2 ? 1.5 : -0.75, 0.625, seed);
          seed += 3;
        }
}

TEST(DgemmNopackSmallAvx, FixedOrderKernelsMatchReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 5;
  for (const fixed& f : fixeds)
    for (int64_t n : {1, 2, 3, 4, 5, 6, 7, 8, 11})
      for (int64_t pad : {0, 2}) {
        int64_t m = f.order, k = f.order, lda = m + pad, ldb = k + pad, ldc = m + pad;
        int64_t mbad = 99, kbad = -1;  // not read: the order is built in
        const std::vector<double> a = filled(lda * k, seed), b = filled(ldb * n, seed + 1);
        std::vector<double> c1 = filled(ldc * n, seed + 2), c2 = c1;
        const double alpha = -1.25, beta = 0.375;
        f.fn("N", "N", &mbad, &n, &kbad, &alpha, a.data(), &lda, b.data(), &ldb, &beta,
             c1.data(), &ldc);
        qvn::ref::dgemm_nopack_fixed_avx_ref(f.order, f.beta0, n, alpha, a.data(), lda, b.data(),
                                             ldb, beta, c2.data(), ldc);
        ASSERT_TRUE(same_bits(c1.data(), c2.data(), ldc * n)) << f.name << " n=" << n;
        ++seed;
      }
}

// The reference programs' sum forms must be told apart by the data: on these
// values each kernel's result differs from what the plain running sum gives
// somewhere, so a kernel summing in another order fails the bitwise tests.
TEST(DgemmNopackSmallAvx, TestValuesTellTheSumFormsApart) {
  int64_t m = 9, n = 7, k = 9;
  const std::vector<double> a = filled(m * k, 3), b = filled(k * n, 4);
  std::vector<double> c1(m * n), c2(m * n);
  for (bool ta : {false, true}) {
    qvn::ref::dgemm_nopack_small_avx_ref(ta, false, true, m, n, k, 1.0, a.data(), m, b.data(), k,
                                         0.0, c1.data(), m);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i)
        c2[i + j * m] = qvn::ref::dsum(qvn::ref::dsum_form::chain, k, [&](int64_t p) {
          return qvn::ref::dnopack_op(a.data(), m, ta, i, p) * b[p + j * k];
        });
    EXPECT_FALSE(same_bits(c1.data(), c2.data(), m * n));
  }
}

// Signed zeros and special values the update formulas fix.
TEST(DgemmNopackSmallAvx, ZerosAndSpecialValues) {
  QVN_REQUIRE_TARGET(target::avx);
  // k = 0: S = +0; beta0 kernels store alpha*(+0) without reading C.
  for (const general& g : generals) {
    int64_t m = 5, n = 3, k = 0, ld = 5;
    double one = 1.0, b0 = 2.0;
    std::vector<double> c(15, g.beta0 ? kNaN : 3.0);
    const double alpha = -2.0;
    g.fn("N", "N", &m, &n, &k, &alpha, &one, &ld, &one, &ld, &b0, c.data(), &ld);
    for (double x : c) {
      if (g.beta0)
        ASSERT_TRUE(x == 0.0 && std::signbit(x)) << g.name;
      else
        ASSERT_EQ(x, 6.0) << g.name;
    }
  }
  // A NaN beta makes every element NaN on the beta non-zero kernels.
  for (const general& g : generals) {
    if (g.beta0) continue;
    int64_t m = 3, n = 3, k = 2, ld = 3;
    std::vector<double> a = filled(9, 1), b = filled(9, 2), c(9, 1.0);
    const double alpha = 1.0;
    g.fn("N", "N", &m, &n, &k, &alpha, a.data(), &ld, b.data(), &ld, &kNaN, c.data(), &ld);
    for (double x : c) ASSERT_TRUE(std::isnan(x)) << g.name;
  }
  // Order 9, n odd, every product -0, alpha 1: the last column's rows 0..7
  // sum from their first products (-0), row 8 from +0.
  {
    int64_t n = 5, m = 9, k = 9, ld = 9;
    std::vector<double> a(81, -1.0), b(45, 0.0), c(45, kNaN);
    const double alpha = 1.0, beta = 0.0;
    qvn::avx::dgemm_nopack_nn_m9k9_beta0_avx("N", "N", &m, &n, &k, &alpha, a.data(), &ld,
                                             b.data(), &ld, &beta, c.data(), &ld);
    for (int64_t i = 0; i < 9; ++i) {
      EXPECT_TRUE(c[i + 4 * 9] == 0.0 && std::signbit(c[i + 4 * 9]) == (i < 8)) << i;
      EXPECT_TRUE(c[i] == 0.0 && !std::signbit(c[i])) << i;  // 4-column panel: chains from +0
    }
  }
  // Order 6 sums from the first product everywhere: all -0 products give -0.
  {
    int64_t n = 7, m = 6, ld = 6;
    std::vector<double> a(36, 1.0), b(42, -0.0), c(42, 5.0);
    const double alpha = 1.0, beta = 0.0;
    qvn::avx::dgemm_nopack_nn_m6k6_beta0_avx("N", "N", &m, &n, &m, &alpha, a.data(), &ld,
                                             b.data(), &ld, &beta, c.data(), &ld);
    for (double x : c) ASSERT_TRUE(x == 0.0 && std::signbit(x));
  }
  // alpha = 0 on the order-12 kernel: an infinity in A gives NaN, not 0.
  {
    int64_t n = 2, m = 12, ld = 12;
    std::vector<double> a(144, 1.0), b(24, 1.0), c(24, 7.0);
    a[3 + 5 * 12] = kInf;
    const double alpha = 0.0, beta = -0.0;
    qvn::avx::dgemm_nopack_nn_m12k12_beta0_avx("N", "N", &m, &n, &m, &alpha, a.data(), &ld,
                                               b.data(), &ld, &beta, c.data(), &ld);
    for (int64_t j = 0; j < 2; ++j)
      for (int64_t i = 0; i < 12; ++i) EXPECT_EQ(std::isnan(c[i + j * 12]), i == 3);
  }
}

TEST(DgemmNopackSmallAvx, AccurateAgainstLongDouble) {
  QVN_REQUIRE_TARGET(target::avx);
  for (const general& g : generals) {
    int64_t m = 13, n = 11, k = 37;
    int64_t lda = g.ta ? k : m, ldb = g.tb ? n : k, ldc = m;
    const std::vector<double> a = filled(m * k, 21), b = filled(k * n, 22);
    std::vector<double> c = filled(m * n, 23);
    const std::vector<double> c0 = c;
    const double alpha = 0.7, beta = g.beta0 ? 0.0 : -1.3;
    g.fn("N", "N", &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &ldc);
    const auto exact = product_ld(g.ta ? 'T' : 'N', g.tb ? 'T' : 'N', m, n, k, alpha, a.data(),
                                  lda, b.data(), ldb, beta, c0.data(), ldc);
    expect_close(c.data(), ldc, exact, m, n, k, 64.0L * 64.0L * 4);
  }
}

// Tight operands ending at (or starting right after) an inaccessible page:
// masked tails and remainder blocks read and write nothing outside.
TEST(DgemmNopackSmallAvx, StaysInsideTightOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  for (const general& g : generals)
    for (int64_t m : {1, 3, 7, 13})
      for (int64_t n : {1, 3, 7, 13})
        for (int64_t k : {1, 3, 5, 6, 7})
          for (bool at_end : {true, false}) {
            int64_t lda = g.ta ? k : m, ldb = g.tb ? n : k, ldc = m;
            guarded ga(m * k, at_end), gb(k * n, at_end), gc(m * n, at_end);
            fill(ga.data, m * k, 1);
            fill(gb.data, k * n, 2);
            fill(gc.data, m * n, 3);
            std::vector<double> c2(gc.data, gc.data + m * n);
            const double alpha = 1.5, beta = -0.5;
            g.fn("N", "N", &m, &n, &k, &alpha, ga.data, &lda, gb.data, &ldb, &beta, gc.data, &ldc);
            qvn::ref::dgemm_nopack_small_avx_ref(g.ta, g.tb, g.beta0, m, n, k, alpha, ga.data,
                                                 lda, gb.data, ldb, beta, c2.data(), ldc);
            ASSERT_TRUE(same_bits(gc.data, c2.data(), m * n)) << g.name;
          }
  for (const fixed& f : fixeds)
    for (int64_t n : {1, 3, 6}) {
      int64_t o = f.order;
      guarded ga(o * o, true), gb(o * n, true), gc(o * n, true);
      fill(ga.data, o * o, 4);
      fill(gb.data, o * n, 5);
      fill(gc.data, o * n, 6);
      std::vector<double> c2(gc.data, gc.data + o * n);
      const double alpha = 2.5, beta = 0.5;
      f.fn("N", "N", &o, &n, &o, &alpha, ga.data, &o, gb.data, &o, &beta, gc.data, &o);
      qvn::ref::dgemm_nopack_fixed_avx_ref(o, f.beta0, n, alpha, ga.data, o, gb.data, o, beta,
                                           c2.data(), o);
      ASSERT_TRUE(same_bits(gc.data, c2.data(), o * n)) << f.name;
    }
}

// ---- small-K kernels ----------------------------------------------------------------------

qvn::dgemm_small_k_sig* const small_k[10] = {
    qvn::avx::dgemm_small_k1_avx, qvn::avx::dgemm_small_k2_avx, qvn::avx::dgemm_small_k3_avx,
    qvn::avx::dgemm_small_k4_avx, qvn::avx::dgemm_small_k5_avx, qvn::avx::dgemm_small_k6_avx,
    qvn::avx::dgemm_small_k7_avx, qvn::avx::dgemm_small_k8_avx, qvn::avx::dgemm_small_k9_avx,
    qvn::avx::dgemm_small_k10_avx};

// The road's calls (alpha +-0, beta 1): C keeps every bit, and A and B, on
// pages no access may touch, are not read; any letters.
TEST(DgemmSmallKAvx, AlphaZeroBetaOneLeavesCAlone) {
  QVN_REQUIRE_TARGET(target::avx);
  const double* none = static_cast<const double*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  for (int64_t K = 1; K <= 10; ++K)
    for (double alpha : {0.0, -0.0})
      for (const char* l : {"N", "n", "T", "t", "C", "c", "X"})
        for (int64_t m : {1, 4, 10}) {
          int64_t n = 11 - m, ld = 10, k = K;
          std::vector<double> c = filled(ld * n, 7);
          c[0] = kNaN, c[1] = kInf;
          const std::vector<double> c0 = c;
          const double beta = 1.0;
          small_k[K - 1](l, "N", &m, &n, &k, &alpha, none, &ld, none, &ld, &beta, c.data(), &ld,
                         1, 1);
          ASSERT_TRUE(same_bits(c.data(), c0.data(), ld * n)) << "K=" << K << " " << l;
        }
}

// Every member, every letter pair and every path (alpha 0 with
// beta 0, 2, NaN; alpha 1 and alpha next to 1; beta other than 1 applied
// first), bit for bit against the reference; rows of C past m untouched.
TEST(DgemmSmallKAvx, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  const double next1 = std::nextafter(1.0, 2.0);
  struct ab { double alpha, beta; };
  const ab abs[] = {{1.0, 1.0}, {next1, 1.0}, {-2.5, 1.0}, {0.0, 0.0},
                    {0.0, 2.0}, {0.0, kNaN},  {3.0, 0.0},  {3.0, -0.5}};
  const char* letters[][2] = {{"N", "N"}, {"n", "T"}, {"C", "n"}, {"t", "X"}};
  uint32_t seed = 40;
  for (int64_t K = 1; K <= 10; ++K)
    for (const auto& l : letters)
      for (const ab& s : abs)
        for (int64_t m : {1, 3, 4, 5, 10, 13})
          for (int64_t n : {1, 2, 5, 10}) {
            const bool ta = l[0][0] != 'N' && l[0][0] != 'n';
            const bool tb = l[1][0] != 'N' && l[1][0] != 'n';
            int64_t lda = (ta ? K : m) + 1, ldb = (tb ? n : K) + 2, ldc = m + 1, k = K;
            const std::vector<double> a = filled(lda * (ta ? m : K), seed);
            const std::vector<double> b = filled(ldb * (tb ? K : n), seed + 1);
            std::vector<double> c1 = filled(ldc * n, seed + 2), c2 = c1;
            c1[0] = c2[0] = kNaN;  // replaced where beta is 0
            small_k[K - 1](l[0], l[1], &m, &n, &k, &s.alpha, a.data(), &lda, b.data(), &ldb,
                           &s.beta, c1.data(), &ldc, 1, 1);
            qvn::ref::dgemm_small_k_avx_ref(K, ta, tb, m, n, k, s.alpha, a.data(), lda, b.data(),
                                            ldb, s.beta, c2.data(), ldc);
            ASSERT_EQ(qvn_test::first_diff(c1.data(), c2.data(), ldc * n), -1)
                << "K=" << K << " " << l[0] << l[1] << " alpha=" << s.alpha
                << " beta=" << s.beta << " m=" << m << " n=" << n;
            ++seed;
          }
}

// alpha = 1 adds each product to C in turn; an alpha one bit above 1 sums
// the products first. On these values the two differ.
TEST(DgemmSmallKAvx, AlphaOneAddsIntoC) {
  QVN_REQUIRE_TARGET(target::avx);
  int64_t m = 1, n = 1, k = 6, ld = 6, one_ld = 1;
  const double a[6] = {1, 1, 1, 1, 1, 1};
  const double b[6] = {0x1p-53, 0x1p-53, 0x1p-53, 0x1p-53, 0x1p-53, 0x1p-53};
  double c = 1.0;
  const double alpha = 1.0, beta = 1.0;
  qvn::avx::dgemm_small_k6_avx("T", "N", &m, &n, &k, &alpha, a, &ld, b, &ld, &beta, &c, &one_ld,
                               1, 1);
  EXPECT_EQ(c, 1.0);  // each 2^-53 is lost against 1
  c = 1.0;
  const double a2 = std::nextafter(1.0, 2.0);
  qvn::avx::dgemm_small_k6_avx("T", "N", &m, &n, &k, &a2, a, &ld, b, &ld, &beta, &c, &one_ld, 1,
                               1);
  EXPECT_EQ(c, 1.0 + 3 * 0x1p-52);  // 1 + (1+2^-52)*(6*2^-53), rounded
  // M = 0 and N = 0 touch nothing.
  int64_t zero = 0;
  const double* none = static_cast<const double*>(qvn_test::no_access_page());
  qvn::avx::dgemm_small_k6_avx("N", "N", &zero, &n, &k, &alpha, none, &ld, none, &ld, &beta,
                               const_cast<double*>(none), &ld, 1, 1);
  qvn::avx::dgemm_small_k6_avx("N", "N", &m, &zero, &k, &alpha, none, &ld, none, &ld, &beta,
                               const_cast<double*>(none), &ld, 1, 1);
}

// Tight operands against inaccessible pages: the 4-row blocks, the single
// rows and the odd column read and write nothing outside.
TEST(DgemmSmallKAvx, StaysInsideTightOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 9;
  for (int64_t K : {1, 6, 10})
    for (const char* l : {"N", "T"})
      for (int64_t m : {3, 5, 10})
        for (int64_t n : {1, 7})
          for (bool at_end : {true, false}) {
            const bool t = l[0] == 'T';
            int64_t lda = t ? K : m, ldb = t ? n : K, ldc = m, k = K;
            guarded ga(m * K, at_end), gb(K * n, at_end), gc(m * n, at_end);
            fill(ga.data, m * K, seed);
            fill(gb.data, K * n, seed + 1);
            fill(gc.data, m * n, seed + 2);
            std::vector<double> c2(gc.data, gc.data + m * n);
            const double alpha = 0.75, beta = 1.0;
            small_k[K - 1](l, l, &m, &n, &k, &alpha, ga.data, &lda, gb.data, &ldb, &beta, gc.data,
                           &ldc, 1, 1);
            qvn::ref::dgemm_small_k_avx_ref(K, t, t, m, n, k, alpha, ga.data, lda, gb.data, ldb,
                                            beta, c2.data(), ldc);
            ASSERT_TRUE(same_bits(gc.data, c2.data(), m * n)) << "K=" << K << " " << l;
            ++seed;
          }
}

// The kernel bundles plug into the road's two selectors: each shape and
// beta reaches the kernel whose reference it matches.
TEST(DgemmNopackSmallAvx, BundlesServeTheSelectors) {
  QVN_REQUIRE_TARGET(target::avx);
  using select = qvn::dgemm_nopack_select_plan<qvn::avx::dgemm_nopack_kernels_avx>;
  struct row { const char *ta, *tb; int64_t m, n, k; double beta; int fixed; };
  const row rows[] = {{"N", "N", 12, 5, 12, 0.0, 12}, {"n", "N", 9, 3, 9, -0.0, 9},
                      {"N", "n", 6, 7, 6, 0.0, 6},    {"N", "N", 6, 7, 6, 2.0, 6},
                      {"N", "N", 7, 7, 6, 2.0, 0},    {"T", "N", 5, 4, 9, 0.0, 0},
                      {"C", "T", 5, 9, 3, 1.5, 0},    {"N", "X", 9, 5, 9, 0.0, 0}};
  uint32_t seed = 3;
  for (const row& r : rows) {
    int64_t m = r.m, n = r.n, k = r.k;
    const bool ta = (r.ta[0] & ~0x20) != 'N', tb = (r.tb[0] & ~0x20) != 'N';
    int64_t lda = ta ? k : m, ldb = tb ? n : k, ldc = m;
    const std::vector<double> a = filled(m * k, seed), b = filled(k * n, seed + 1);
    std::vector<double> c1 = filled(m * n, seed + 2), c2 = c1;
    const double alpha = 0.5;
    select::run(r.ta, r.tb, &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &r.beta,
                c1.data(), &ldc);
    if (r.fixed)
      qvn::ref::dgemm_nopack_fixed_avx_ref(r.fixed, r.beta == 0.0, n, alpha, a.data(), lda,
                                           b.data(), ldb, r.beta, c2.data(), ldc);
    else
      qvn::ref::dgemm_nopack_small_avx_ref(ta, tb, r.beta == 0.0, m, n, k, alpha, a.data(), lda,
                                           b.data(), ldb, r.beta, c2.data(), ldc);
    EXPECT_TRUE(same_bits(c1.data(), c2.data(), m * n)) << r.ta << r.tb << " m=" << m;
    ++seed;
  }
  // The small-K selector reaches member K.
  for (int64_t K = 1; K <= 10; ++K) {
    int64_t m = 5, n = 3, k = K, lda = 5, ldb = K, ldc = 5;
    const std::vector<double> a = filled(5 * K, 40), b = filled(K * 3, 41);
    std::vector<double> c1 = filled(15, 42), c2 = c1;
    const double alpha = -1.5, beta = 1.0;
    qvn::dgemm_small_k_select<qvn::avx::dgemm_small_k_kernels_avx>(
        "N", "N", &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c1.data(), &ldc);
    qvn::ref::dgemm_small_k_avx_ref(K, false, false, m, n, k, alpha, a.data(), lda, b.data(), ldb,
                                    beta, c2.data(), ldc);
    EXPECT_TRUE(same_bits(c1.data(), c2.data(), 15)) << "K=" << K;
  }
}

}  // namespace

}  // namespace test_dgemm_small_avx

// The avx target's inner kernels (over packed panels) and its unpacked
// kernel: bit for bit against their reference programs on values whose sums
// round differently in other orders, the documented worked sums, special
// values, accuracy against long double, and guard pages behind the packed
// operands.
#include <cmath>
#include <limits>

#include "blas3/d/avx/dgemm_avx_kernels.h"
#include "blas3/d/avx/dgemm_avx_ref.h"
#include "test_dgemm_avx_util.h"

namespace test_dgemm_avx_kernels {

namespace {

using namespace dgemm_avx_test;
using qvn_test::target;

struct inner {
  const char* name;
  qvn::dgemm_inner_sig* fn;
  bool beta0;
};
const inner inners[] = {
    {"kernel", qvn::avx::dgemm_kernel_avx, false},
    {"kernel_beta0", qvn::avx::dgemm_kernel_beta0_avx, true},
    {"kernel_k64", qvn::avx::dgemm_kernel_k64_avx, false},
    {"kernel_k64_beta0", qvn::avx::dgemm_kernel_k64_beta0_avx, true},
};

// Runs one inner kernel and its reference on the same packed operands (each
// exactly as long as its data) and a C block inside a larger array whose
// outside must stay untouched.
void check_inner(const inner& kf, int64_t m, int64_t n, int64_t k, int64_t ldc, uint32_t seed) {
  const std::vector<double> a = filled(m * k, seed), b = filled(n * k, seed + 1);
  const int64_t len = ldc * (n > 0 ? n : 1) + 3;
  std::vector<double> c1 = filled(len, seed + 2), c2 = c1;
  const double alpha = 3.0;  // not read: alpha lives in packed A
  kf.fn(&m, &n, &k, &alpha, a.data(), b.data(), c1.data() + 1, ldc);
  qvn::ref::dgemm_kernel_avx_ref(kf.beta0, m, n, k, a.data(), b.data(), c2.data() + 1, ldc);
  ASSERT_TRUE(same_bits(c1.data(), c2.data(), len))
      << kf.name << " m=" << m << " n=" << n << " k=" << k << " ldc=" << ldc;
}

TEST(DgemmKernelAvx, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  const int64_t ms[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 15, 16, 23};
  const int64_t ns[] = {0, 1, 2, 3, 4, 5, 7, 9};
  const int64_t ks[] = {1, 2, 3, 4, 5, 7, 8, 63, 64, 67, 130};
  uint32_t seed = 1;
  for (const inner& kf : inners)
    for (int64_t m : ms)
      for (int64_t n : ns)
        for (int64_t k : ks) {
          check_inner(kf, m, n, k, m + (seed % 3), seed);
          ++seed;
        }
}

// The depth threshold only moves prefetches: both pairs give the same bits.
TEST(DgemmKernelAvx, BothDepthPairsAgree) {
  QVN_REQUIRE_TARGET(target::avx);
  for (int64_t k : {5, 63, 64, 67}) {
    int64_t m = 13, n = 7;
    const std::vector<double> a = filled(m * k, 7), b = filled(n * k, 8);
    for (int beta0 = 0; beta0 < 2; ++beta0) {
      std::vector<double> c1 = filled(m * n, 9), c2 = c1;
      (beta0 ? qvn::avx::dgemm_kernel_beta0_avx : qvn::avx::dgemm_kernel_avx)(
          &m, &n, &k, nullptr, a.data(), b.data(), c1.data(), m);
      (beta0 ? qvn::avx::dgemm_kernel_k64_beta0_avx : qvn::avx::dgemm_kernel_k64_avx)(
          &m, &n, &k, nullptr, a.data(), b.data(), c2.data(), m);
      EXPECT_TRUE(same_bits(c1.data(), c2.data(), m * n)) << "k=" << k;
    }
  }
}

// The test values must be able to tell the orders apart: with k = 4 the
// split sum of a 1-row by 1-column section, ((p0 + p2) + (p1 + p3)), and the
// running sum differ on the chosen values, and the kernel gives the split.
TEST(DgemmKernelAvx, SplitSumsOfTheLastColumn) {
  QVN_REQUIRE_TARGET(target::avx);
  int64_t m = 1, n = 1, k = 4;
  const double a[4] = {1.0, 1.0, 1.0, 1.0};
  const double b[4] = {1.0, 0x1p-53, -1.0, 0x1p-53};
  double c = 0.0;
  qvn::avx::dgemm_kernel_beta0_avx(&m, &n, &k, nullptr, a, b, &c, 1);
  // Split: (1 + -1) + (2^-53 + 2^-53) = 2^-52. Running: ((1 + 2^-53) - 1) + 2^-53 = 2^-53.
  EXPECT_EQ(c, 0x1p-52);
  // The same element in a 4-column block keeps one running sum.
  int64_t n4 = 4;
  double b4[16] = {}, c4[4] = {};
  for (int q = 0; q < 4; ++q) b4[4 * q] = b[q];
  qvn::avx::dgemm_kernel_beta0_avx(&m, &n4, &k, nullptr, a, b4, c4, 1);
  EXPECT_EQ(c4[0], 0x1p-53);
}

// Zero products give +0.0; the beta-zero kernels never read C; infinities in
// A meet zeros in B (no product is skipped).
TEST(DgemmKernelAvx, SpecialValues) {
  QVN_REQUIRE_TARGET(target::avx);
  for (int64_t k : {3, 64}) {
    int64_t m = 13, n = 7;
    std::vector<double> a(m * k, -0.0), b(n * k, 1.0);
    std::vector<double> c(m * n, std::numeric_limits<double>::quiet_NaN());
    qvn::avx::dl3_ko_kernel_avx("N", "N", &m, &n, &k, nullptr, a.data(), nullptr, b.data(),
                                nullptr, std::vector<double>{-0.0}.data(), c.data(), &m, nullptr, 2);
    for (double x : c) ASSERT_TRUE(x == 0.0 && !std::signbit(x));
    std::vector<double> cm(m * n, -0.0);
    qvn::avx::dl3_ko_kernel_avx("N", "N", &m, &n, &k, nullptr, a.data(), nullptr, b.data(),
                                nullptr, std::vector<double>{1.0}.data(), cm.data(), &m, nullptr, 2);
    for (double x : cm) ASSERT_TRUE(x == 0.0 && !std::signbit(x));
    std::fill(b.begin(), b.end(), 0.0);
    a[12 * k] = std::numeric_limits<double>::infinity();  // row 12: the 1-row panel, step 0
    std::vector<double> cz(m * n, 0.0);
    qvn::avx::dgemm_kernel_avx(&m, &n, &k, nullptr, a.data(), b.data(), cz.data(), m);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) EXPECT_EQ(std::isnan(cz[i + j * m]), i == 12) << i << "," << j;
  }
}

// Packed operands that end at an inaccessible page: the kernels read
// nothing past the last step.
TEST(DgemmKernelAvx, ReadsNothingPastThePackedData) {
  QVN_REQUIRE_TARGET(target::avx);
  for (int64_t k : {1, 5, 64, 67})
    for (int64_t m : {8, 13, 1})
      for (int64_t n : {4, 7, 1}) {
        guarded ga(m * k, true), gb(n * k, true);
        fill(ga.data, m * k, 3);
        fill(gb.data, n * k, 4);
        std::vector<double> c1(m * n, 0.5), c2 = c1;
        for (const inner& kf : inners) {
          kf.fn(&m, &n, &k, nullptr, ga.data, gb.data, c1.data(), m);
          qvn::ref::dgemm_kernel_avx_ref(kf.beta0, m, n, k, ga.data, gb.data, c2.data(), m);
        }
        ASSERT_TRUE(same_bits(c1.data(), c2.data(), m * n));
      }
}

// ---- unpacked kernel ----------------------------------------------------------------------

void nopack(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, double alpha,
            const double* a, int64_t lda, const double* b, int64_t ldb, double beta, double* c,
            int64_t ldc) {
  qvn::avx::dgemm_nopack_avx(ta, tb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc);
}

struct np_case {
  int64_t m, n, k;
};

TEST(DgemmNopackAvx, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  const np_case cases[] = {{1, 1, 1},   {3, 2, 4},   {4, 3, 15},  {5, 3, 16},  {6, 5, 20},
                           {7, 4, 17},  {8, 1, 33},  {13, 3, 40}, {17, 6, 47}, {2, 7, 64},
                           {9, 9, 9},   {12, 5, 12}, {16, 2, 3},  {21, 5, 100}, {1, 11, 129},
                           {40, 3, 12}, {7, 3, 9},    {9, 3, 3},   {11, 7, 28}, {5, 2, 0},   {4, 3, -2}};
  const char* letters[][2] = {{"N", "N"}, {"n", "T"}, {"T", "n"}, {"c", "T"}};
  const double betas[] = {0.0, 1.0, -0.75 + 0x1p-30};
  uint32_t seed = 100;
  for (const auto& cs : cases)
    for (const auto& lt : letters)
      for (double beta : betas) {
        const bool na = lt[0][0] == 'N' || lt[0][0] == 'n', nb = lt[1][0] == 'N' || lt[1][0] == 'n';
        const int64_t kk = cs.k > 0 ? cs.k : 0;
        const int64_t lda = (na ? cs.m : kk) + 2, ldb = (nb ? kk : cs.n) + 1, ldc = cs.m + 3;
        const std::vector<double> a = filled(lda * (na ? kk : cs.m) + 1, seed);
        const std::vector<double> b = filled(ldb * (nb ? cs.n : kk) + 1, seed + 1);
        std::vector<double> c1 = filled(ldc * cs.n, seed + 2), c2 = c1;
        const double alpha = 1.25 + 0x1p-40;
        nopack(lt[0], lt[1], cs.m, cs.n, cs.k, alpha, a.data(), lda, b.data(), ldb, beta,
               c1.data(), ldc);
        qvn::ref::dgemm_nopack_avx_ref(lt[0], lt[1], cs.m, cs.n, cs.k, alpha, a.data(), lda,
                                       b.data(), ldb, beta, c2.data(), ldc);
        ASSERT_TRUE(same_bits(c1.data(), c2.data(), ldc * cs.n))
            << lt[0] << lt[1] << " m=" << cs.m << " n=" << cs.n << " k=" << cs.k << " beta=" << beta;
        ++seed;
      }
}

// Accuracy: the fixed orders are ordinary summations, within a few units of
// the sum of absolute terms.
TEST(DgemmNopackAvx, AccurateAgainstLongDouble) {
  QVN_REQUIRE_TARGET(target::avx);
  const int64_t m = 19, n = 7, k = 77;
  for (const char* ta : {"N", "T"})
    for (const char* tb : {"N", "T"}) {
      const int64_t lda = ta[0] == 'N' ? m : k, ldb = tb[0] == 'N' ? k : n;
      const std::vector<double> a = filled(lda * (ta[0] == 'N' ? k : m), 5);
      const std::vector<double> b = filled(ldb * (tb[0] == 'N' ? n : k), 6);
      const std::vector<double> c0 = filled(m * n, 7);
      std::vector<double> c = c0;
      nopack(ta, tb, m, n, k, 0.5, a.data(), lda, b.data(), ldb, 2.0, c.data(), m);
      const auto exact = product_ld(ta[0], tb[0], m, n, k, 0.5, a.data(), lda, b.data(), ldb, 2.0,
                                    c0.data(), m);
      expect_close(c.data(), m, exact, m, n, k, k * 4096.0L);
    }
}

// Worked sums of the dot form: TT with N = 3, K = 4 sums the pair's groups
// backward and the last column's forward; TN pairs at K >= 16 use the lane
// sums. Chosen so that the two directions differ.
TEST(DgemmNopackAvx, WorkedDotOrders) {
  QVN_REQUIRE_TARGET(target::avx);
  const double a[4] = {1.0, 1.0, 1.0, 1.0};       // A is 4 x 1 (transposed: 1 x 4)
  const double rowb[4] = {1.0, 0x1p-53, 0x1p-53, -1.0};
  double b[3 * 4];  // B is 3 x 4 (TT reads B(j, l))
  for (int l = 0; l < 4; ++l)
    for (int j = 0; j < 3; ++j) b[j + 3 * l] = rowb[l];
  double c[3] = {0, 0, 0};
  nopack("T", "T", 1, 3, 4, 1.0, a, 4, b, 3, 0.0, c, 1);
  // Backward: ((-1 + 2^-53) + 2^-53) + 1 = 2^-52 (2^-53 is lost only against 1).
  // Forward: ((1 + 2^-53) + 2^-53) - 1 = 0.
  EXPECT_EQ(c[0], 0x1p-52);
  EXPECT_EQ(c[1], 0x1p-52);
  EXPECT_EQ(c[2], 0.0);
  EXPECT_FALSE(std::signbit(c[2]));
}

TEST(DgemmNopackAvx, BetaAndSpecialValues) {
  QVN_REQUIRE_TARGET(target::avx);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const int64_t m = 6, n = 5, k = 20;
  const std::vector<double> a = filled(m * k, 1), b = filled(k * n, 2);
  for (const char* ta : {"N", "T"})
    for (const char* tb : {"N", "T"}) {
      const int64_t lda = ta[0] == 'N' ? m : k, ldb = tb[0] == 'N' ? k : n;
      for (double beta : {0.0, -0.0}) {  // NaN and infinity in C leave no trace
        std::vector<double> c(m * n, nan);
        c[3] = inf;
        nopack(ta, tb, m, n, k, 1.0, a.data(), lda, b.data(), ldb, beta, c.data(), m);
        for (double x : c) ASSERT_TRUE(std::isfinite(x)) << ta << tb;
      }
      std::vector<double> c(m * n, 1.0);
      nopack(ta, tb, m, n, k, 1.0, a.data(), lda, b.data(), ldb, nan, c.data(), m);
      for (double x : c) ASSERT_TRUE(std::isnan(x)) << ta << tb;
      // K = 0: the update form only scales C; the dot form stores beta*C + alpha*(+0).
      std::vector<double> c0(m * n, -0.0);
      nopack(ta, tb, m, n, 0, 1.0, a.data(), lda, b.data(), ldb, 1.0, c0.data(), m);
      for (double x : c0) ASSERT_EQ(std::signbit(x), ta[0] == 'N') << ta << tb;
    }
  // NN: a zero B value meets an infinite A element, also with alpha = 0.
  for (double alpha : {1.0, 0.0}) {
    std::vector<double> aa(m * k, 1.0), bb(k * n, 0.0), c(m * n, 0.0);
    aa[2] = inf;
    nopack("N", "N", m, n, k, alpha, aa.data(), m, bb.data(), k, 1.0, c.data(), m);
    for (int64_t j = 0; j < n; ++j) EXPECT_TRUE(std::isnan(c[2 + j * m]));
  }
}

// Operands that end at (or start right after) an inaccessible page: the
// unpacked kernel reads and writes nothing outside A, B and C.
TEST(DgemmNopackAvx, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  const np_case cases[] = {{7, 3, 19}, {5, 5, 33}, {13, 1, 6}, {1, 2, 3}};
  for (const auto& cs : cases)
    for (bool at_end : {true, false})
      for (const char* ta : {"N", "T"})
        for (const char* tb : {"N", "T"}) {
          const bool na = ta[0] == 'N', nb = tb[0] == 'N';
          const int64_t lda = na ? cs.m : cs.k, ldb = nb ? cs.k : cs.n;
          const int64_t la = lda * (na ? cs.k : cs.m), lb = ldb * (nb ? cs.n : cs.k);
          guarded ga(la, at_end), gb(lb, at_end), gc(cs.m * cs.n, at_end);
          fill(ga.data, la, 1);
          fill(gb.data, lb, 2);
          fill(gc.data, cs.m * cs.n, 3);
          std::vector<double> want(gc.data, gc.data + cs.m * cs.n);
          nopack(ta, tb, cs.m, cs.n, cs.k, 0.5, ga.data, lda, gb.data, ldb, 1.5, gc.data, cs.m);
          qvn::ref::dgemm_nopack_avx_ref(ta, tb, cs.m, cs.n, cs.k, 0.5, ga.data, lda, gb.data, ldb,
                                         1.5, want.data(), cs.m);
          ASSERT_TRUE(same_bits(gc.data, want.data(), cs.m * cs.n)) << ta << tb;
        }
}

}  // namespace

}  // namespace test_dgemm_avx_kernels

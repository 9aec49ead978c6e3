// The unpacked SSE2 kernels of the classic DGEMM (def and reproducible
// twins) and the beta routines: bitwise against their reference program
// over the four letter cases, the alignment rules of the def twin, beta
// and NaN handling, the AMD paths' names, and guard pages.
#include <limits>
#include <ostream>
#include <string>

#include "test_dgemm_classic_cases.h"

namespace test_dgemm_nopack {

namespace {

using namespace classic_test;
const double nan_v = std::numeric_limits<double>::quiet_NaN();

struct twin {
  const char* name;
  qvn_test::target isa;
  bool def;
  gemm_fn nopack;
  gemm_fn amd_nopack;
  qvn::dgemm_beta_sig* beta;
  qvn::dgemm_beta_sig* amd_beta;
};
void PrintTo(const twin& t, std::ostream* os) { *os << t.name; }
const twin twins[] = {
    {"cbwr", qvn_test::target::cbwr, false, qvn::cbwr::dgemm_nopack_cbwr, qvn::cbwr::dgemm_amd_nopack_cbwr,
     qvn::cbwr::dgemm_beta_cbwr, qvn::cbwr::dgemm_amd_beta_cbwr},
    {"def", qvn_test::target::def, true, qvn::def::dgemm_nopack_def, qvn::def::dgemm_amd_nopack_def,
     qvn::def::dgemm_beta_def, qvn::def::dgemm_amd_beta_def},
};

class Nopack : public testing::TestWithParam<twin> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

// Runs the member and the reference on operands `shift` doubles off a
// 64-byte boundary (the same offsets for both, so the def twin's decisions
// agree) and compares every element of C, padding included.
void check_case(const twin& t, const shape& s, double alpha, double beta, int64_t sa, int64_t sb, int64_t sc,
                uint32_t seed) {
  buf a(s.a_len(), sa), b(s.b_len(), sb), c(s.c_len(), sc);
  fill(a.p, a.len, seed);
  fill(b.p, b.len, seed + 1);
  fill(c.p, c.len, seed + 2);
  buf want(c, sc);
  const int64_t m = s.m, n = s.n, k = s.k, lda = s.lda(), ldb = s.ldb(), ldc = s.ldc();
  t.nopack(s.ta, s.tb, &m, &n, &k, &alpha, a.p, &lda, b.p, &ldb, &beta, c.p, &ldc);
  qvn::ref::dgemm_nopack_ref(t.def, s.ta, s.tb, m, n, k, alpha, a.p, lda, b.p, ldb, beta, want.p, ldc);
  const int64_t d = first_diff(c.p, want.p, c.len);
  EXPECT_EQ(d, -1) << s.ta << s.tb << " m " << m << " n " << n << " k " << k << " shifts " << sa << sb << sc
                   << " beta " << beta << " at " << d;
}

// Every letter case over the sizes where the row groups (4 / rest), the
// K groups (8, 4, 2, 1) and the lanes' thresholds change, with each
// operand on and 8 bytes off a 16-byte boundary.
TEST_P(Nopack, MatchesItsReferenceBitwise) {
  const twin& t = GetParam();
  const char* letters[][2] = {{"N", "N"}, {"N", "T"}, {"T", "N"}, {"C", "t"}};
  const int64_t ms[] = {1, 2, 3, 4, 5, 7, 9};
  const int64_t ks[] = {0, 1, 2, 3, 7, 8, 9, 10, 17, 20};
  uint32_t seed = 1;
  for (auto& l : letters)
    for (int64_t m : ms)
      for (int64_t k : ks)
        for (int64_t off = 0; off < 8; ++off) {
          const shape s{l[0], l[1], m, 3, k};
          check_case(t, s, 1.25, off & 4 ? 0.0 : -0.75, off & 1, (off >> 1) & 1, (off >> 2) & 1, seed++);
        }
}

// beta 1 and a NaN beta take their own roads in the N cases.
TEST_P(Nopack, BetaOneAndNanBetaFollowTheReference) {
  const twin& t = GetParam();
  for (const char* ta : {"N", "T"})
    for (const char* tb : {"N", "T"})
      for (double beta : {1.0, nan_v, -0.0}) check_case(t, shape{ta, tb, 6, 5, 11}, -0.5, beta, 1, 0, 1, 77);
}

// A zero beta writes over NaNs in C (the N cases) or never reads them
// (the transposed-A cases); k = 0 leaves alpha*0.
TEST_P(Nopack, ZeroBetaDropsNansInC) {
  const twin& t = GetParam();
  for (const char* ta : {"N", "T"})
    for (const char* tb : {"N", "T"})
      for (int64_t k : {0, 5}) {
        const shape s{ta, tb, 5, 3, k};
        buf a(s.a_len()), b(s.b_len()), c(s.c_len());
        fill(a.p, a.len, 3);
        fill(b.p, b.len, 4);
        for (int64_t i = 0; i < c.len; ++i) c.p[i] = nan_v;
        const int64_t m = s.m, n = s.n, lda = s.lda(), ldb = s.ldb(), ldc = s.ldc();
        const double alpha = 2.0, beta = 0.0;
        t.nopack(ta, tb, &m, &n, &k, &alpha, a.p, &lda, b.p, &ldb, &beta, c.p, &ldc);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) {
            EXPECT_FALSE(std::isnan(c.p[i + j * ldc])) << ta << tb << " k " << k;
            if (k == 0) {
              EXPECT_TRUE(same_bits(c.p[i + j * ldc], 0.0));
            }
          }
      }
}

// n <= 0 returns at once and m <= 0 writes nothing, whatever beta says.
TEST_P(Nopack, EmptyShapesWriteNothing) {
  const twin& t = GetParam();
  double c[4] = {nan_v, 1.0, 2.0, 3.0};
  const double a[4] = {1, 1, 1, 1}, b[4] = {1, 1, 1, 1}, alpha = 1.0, beta = 0.0;
  const int64_t dims[][2] = {{0, 2}, {2, 0}, {-1, 2}, {2, -3}};
  for (auto& d : dims)
    for (const char* ta : {"N", "T"}) {
      const int64_t k = 2, ld = 2;
      t.nopack(ta, "N", &d[0], &d[1], &k, &alpha, a, &ld, b, &ld, &beta, c, &ld);
      EXPECT_TRUE(std::isnan(c[0]));
      EXPECT_EQ(c[3], 3.0);
    }
}

// The AMD paths' names are the same routines: the same bits for the same
// arguments at the same addresses.
TEST_P(Nopack, AmdNamesGiveTheSameBits) {
  const twin& t = GetParam();
  for (const char* ta : {"N", "T"})
    for (const char* tb : {"N", "T"}) {
      const shape s{ta, tb, 7, 5, 19};
      buf a(s.a_len(), 1), b(s.b_len(), 1), c(s.c_len(), 1);
      fill(a.p, a.len, 5);
      fill(b.p, b.len, 6);
      fill(c.p, c.len, 7);
      buf c2(c, 1);
      const int64_t m = s.m, n = s.n, k = s.k, lda = s.lda(), ldb = s.ldb(), ldc = s.ldc();
      const double alpha = 0.7, beta = 1.5;
      t.nopack(ta, tb, &m, &n, &k, &alpha, a.p, &lda, b.p, &ldb, &beta, c.p, &ldc);
      t.amd_nopack(ta, tb, &m, &n, &k, &alpha, a.p, &lda, b.p, &ldb, &beta, c2.p, &ldc);
      EXPECT_EQ(first_diff(c.p, c2.p, c.len), -1) << ta << tb;
      t.beta(&m, &n, &beta, c.p, &ldc);
      t.amd_beta(&m, &n, &beta, c2.p, &ldc);
      EXPECT_EQ(first_diff(c.p, c2.p, c.len), -1) << ta << tb;
    }
}

// Beta scaling: one product per element of the m by n block (nothing
// outside it), +0.0 for either zero without reading C, NaN beta multiplies;
// the def twin's peel never changes a value.
TEST_P(Nopack, BetaScalesTheBlockOnly) {
  const twin& t = GetParam();
  for (int64_t shift : {0, 1})
    for (int64_t m : {1, 2, 5, 8})
      for (double beta : {0.0, -0.0, 2.5, nan_v}) {
        const int64_t n = 7, ldc = m + 3;
        buf c(ldc * n, shift);
        fill(c.p, c.len, 9);
        for (int64_t j = 0; j < n; j += 2) c.p[j * ldc] = nan_v;
        buf before(c, shift);
        t.beta(&m, &n, &beta, c.p, &ldc);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < ldc; ++i) {
            const double v = c.p[i + j * ldc], old = before.p[i + j * ldc];
            if (i >= m)
              EXPECT_TRUE(same_bits(v, old));
            else if (beta == 0.0)
              EXPECT_TRUE(same_bits(v, 0.0));
            else if (std::isnan(beta) || std::isnan(old))
              EXPECT_TRUE(std::isnan(v));
            else
              EXPECT_TRUE(same_bits(v, beta * old));
          }
      }
  const int64_t zero = 0, two = 2;
  double c[4] = {1, 2, 3, 4};
  const double b0 = 0.0;
  t.beta(&zero, &two, &b0, c, &two);
  t.beta(&two, &zero, &b0, c, &two);
  EXPECT_EQ(c[0], 1.0);
}

// No read or write past the operands: each array ends at (or starts after)
// a page with no access, in every letter case, with odd sizes.
TEST_P(Nopack, StaysInsideItsOperands) {
  const twin& t = GetParam();
  for (bool at_end : {true, false})
    for (const char* ta : {"N", "T"})
      for (const char* tb : {"N", "T"}) {
        const int64_t m = 5, n = 3, k = 11;
        const int64_t lda = ta[0] == 'N' ? m : k, ldb = tb[0] == 'N' ? k : n, ldc = m;
        guarded a(lda * (ta[0] == 'N' ? k : m), at_end), b(ldb * (tb[0] == 'N' ? n : k), at_end),
            c(ldc * n, at_end);
        fill(a.data, lda * (ta[0] == 'N' ? k : m), 1);
        fill(b.data, ldb * (tb[0] == 'N' ? n : k), 2);
        fill(c.data, ldc * n, 3);
        const double alpha = 1.0, beta = 0.5;
        t.nopack(ta, tb, &m, &n, &k, &alpha, a.data, &lda, b.data, &ldb, &beta, c.data, &ldc);
        EXPECT_FALSE(std::isnan(c.data[ldc * n - 1]));
      }
}

INSTANTIATE_TEST_SUITE_P(Twins, Nopack, testing::ValuesIn(twins),
                         [](const testing::TestParamInfo<twin>& i) { return std::string(i.param.name); });

// ---- the reference's orders themselves -----------------------------------------------------

// The def twin's TT case for k = 20 with column i of A 8 bytes past a
// boundary: t(0) alone into lane 0, one group of eight lanes over p = 1..16,
// then p = 17, 18, 19 one by one; on a boundary: one group over p = 0..15,
// then 16..19.
TEST(NopackReference, EightLaneSumsOfTwentyTerms) {
  double t[20];
  fill(t, 20, 42);
  auto term = [&](int64_t p) { return t[p]; };
  double l[8];
  for (int q = 0; q < 8; ++q) l[q] = 0.0 + t[1 + q];
  l[0] = (0.0 + t[0]) + t[1];
  for (int q = 0; q < 8; ++q) l[q] = l[q] + t[9 + q];
  double s = ((l[0] + l[2]) + (l[4] + l[6])) + ((l[1] + l[3]) + (l[5] + l[7]));
  s = ((s + t[17]) + t[18]) + t[19];
  EXPECT_TRUE(same_bits(qvn::ref::classic_lane_sum<8>(20, 1, term), s));

  for (int q = 0; q < 8; ++q) l[q] = (0.0 + t[q]) + t[8 + q];
  s = ((l[0] + l[2]) + (l[4] + l[6])) + ((l[1] + l[3]) + (l[5] + l[7]));
  s = (((s + t[16]) + t[17]) + t[18]) + t[19];
  EXPECT_TRUE(same_bits(qvn::ref::classic_lane_sum<8>(20, 0, term), s));

  // Too short for its lanes: a running sum from zero.
  double r = 0.0;
  for (int p = 0; p < 8; ++p) r = r + t[p];
  EXPECT_TRUE(same_bits(qvn::ref::classic_lane_sum<8>(8, 1, term), r));
  // Two lanes, shifted: t(0), then pairs (1, 2) (3, 4) ... below k - (k-1) mod 2.
  double l0 = 0.0 + t[0], l1 = 0.0;
  for (int p = 1; p + 1 < 7; p += 2) l0 = l0 + t[p], l1 = l1 + t[p + 1];
  EXPECT_TRUE(same_bits(qvn::ref::classic_lane_sum<2>(7, 1, term), l0 + l1));
}

// The test values tell the orders apart: for these inputs the lane sums,
// the shifted lane sums and the running sum disagree somewhere, so a
// kernel that took the wrong order could not pass the bitwise tests.
TEST(NopackReference, InputsSeparateTheOrders) {
  int differ01 = 0, differ02 = 0, differ_l2 = 0;
  for (uint32_t seed = 0; seed < 50; ++seed) {
    double t[20];
    fill(t, 20, seed);
    auto term = [&](int64_t p) { return t[p]; };
    const double s0 = qvn::ref::classic_lane_sum<8>(20, 0, term);
    differ01 += !same_bits(s0, qvn::ref::classic_lane_sum<8>(20, 1, term));
    differ02 += !same_bits(s0, qvn::ref::classic_lane_sum<8>(20, 2, term));
    differ_l2 += !same_bits(qvn::ref::classic_lane_sum<2>(20, 0, term), qvn::ref::classic_lane_sum<2>(20, 1, term));
  }
  EXPECT_GT(differ01, 10);
  EXPECT_GT(differ02, 10);
  EXPECT_GT(differ_l2, 10);
}

}  // namespace

}  // namespace test_dgemm_nopack

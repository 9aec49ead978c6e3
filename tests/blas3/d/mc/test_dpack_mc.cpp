// Packers of the mc kernel object: the packed formats of both rows, alpha
// applied once per element of A, zero padding, and the split packers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "blas3/d/dgemm_pack_a_alpha.h"
#include "blas3/d/mc/dl3_kobj_mc.h"
#include "support/targets.h"

namespace test_dpack_mc {

using namespace qvn::mc;
using qvn_test::target;

namespace {

constexpr double kSentinel = -12345.0;

int64_t pad4(int64_t k) { return (k + 3) / 4 * 4; }

std::vector<double> random_matrix(int64_t count, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(count);
  for (auto& x : v) x = u(g) * std::ldexp(1.0, static_cast<int>(g() % 21) - 10);
  return v;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Expected packed A (stride elements per panel, the tail of each panel past
// 4*kpad left as sentinel).
std::vector<double> expect_a(int64_t m, int64_t k, const double* a, int64_t lda, bool trans,
                             int64_t stride, double alpha) {
  const int64_t panels = (m + 3) / 4;
  std::vector<double> d(panels * stride, kSentinel);
  for (int64_t p = 0; p < panels; ++p)
    for (int64_t q = 0; q < pad4(k); ++q)
      for (int64_t r = 0; r < 4; ++r) {
        const int64_t i = 4 * p + r;
        d[p * stride + 4 * q + r] =
            (i < m && q < k) ? alpha * (trans ? a[q + i * lda] : a[i + q * lda]) : 0.0;
      }
  return d;
}

std::vector<double> expect_b(int64_t k, int64_t n, const double* b, int64_t ldb, bool trans,
                             int64_t stride, bool row1) {
  const int64_t full = n / 4, w = n % 4;
  std::vector<double> d((full + 1) * stride, kSentinel);
  auto get = [&](int64_t q, int64_t j) { return trans ? b[j + q * ldb] : b[q + j * ldb]; };
  for (int64_t g = 0; g <= full; ++g) {
    const int64_t width = g < full ? 4 : w;
    if (width == 0) break;
    const int64_t s = (g < full || !row1) ? width : (width == 3 ? 4 : 2);
    for (int64_t q = 0; q < pad4(k); ++q)
      for (int64_t c = 0; c < s; ++c)
        d[g * stride + s * q + c] = (q < k && c < width) ? get(q, 4 * g + c) : 0.0;
  }
  return d;
}

void expect_same(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    if (!same_bits(got[i], want[i])) {
      ADD_FAILURE() << what << ": element " << i << " is " << got[i] << ", expected " << want[i];
      return;
    }
}

struct a_case {
  int64_t m, k, lda_extra;
  int a_offset;  // elements: an odd offset takes the unaligned reads
  double alpha;
};

}  // namespace

TEST(DpackMc, PackAAllRowsAndLetters) {
  QVN_REQUIRE_TARGET(target::mc);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const a_case cases[] = {{6, 5, 0, 0, 1.0},   {3, 7, 1, 1, 2.5},  {4, 4, 0, 0, -1.0},
                          {8, 1, 3, 1, 0.75},  {12, 9, 0, 0, 3.0}, {13, 8, 1, 0, -0.5},
                          {7, 2, 0, 1, 1e300}, {1, 1, 0, 0, nan},  {0, 5, 0, 0, 1.0},
                          {5, 0, 0, 0, 1.0},   {21, 11, 2, 1, -3.0}};
  dpack_fn* n_packers[] = {dl3_ko_pack_a_n_mc, dl3_ko_pack_a_n_alt_mc};
  dpack_fn* t_packers[] = {dl3_ko_pack_a_t_mc, dl3_ko_pack_a_t_alt_mc};
  for (const a_case& tc : cases)
    for (bool trans : {false, true})
      for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(::testing::Message() << "m " << tc.m << " k " << tc.k << " trans " << trans << " row " << row);
        const int64_t lda = (trans ? tc.k : tc.m) + tc.lda_extra + 1;
        const int64_t cols = trans ? tc.m : tc.k;
        std::vector<double> src = random_matrix(lda * (cols + 1) + 2, 17 + tc.m);
        src[tc.a_offset] = -0.0;  // stays -0.0 under alpha 1
        const double* a = src.data() + tc.a_offset;
        const int64_t stride = 4 * pad4(tc.k) + 16;  // room past each panel stays untouched
        const int64_t panels = (tc.m + 3) / 4;
        alignas(16) static double dst[4096];
        std::fill(dst, dst + 4096, kSentinel);
        (trans ? t_packers : n_packers)[row](&tc.m, &tc.k, a, &lda, dst, &stride, &tc.alpha);
        if (tc.m <= 0 || tc.k <= 0) {
          EXPECT_TRUE(std::all_of(dst, dst + 4096, [](double x) { return x == kSentinel; }));
          continue;
        }
        std::vector<double> got(dst, dst + panels * stride);
        expect_same(got, expect_a(tc.m, tc.k, a, lda, trans, stride, tc.alpha), "packed A");
        EXPECT_EQ(dst[panels * stride], kSentinel);
      }
}

TEST(DpackMc, FullPanelRoutinesPackOnlyWholePanels) {
  QVN_REQUIRE_TARGET(target::mc);
  const int64_t m = 7, k = 5, lda = 9, stride = 32;
  const double alpha = 1.5;
  std::vector<double> src = random_matrix(lda * k, 3);
  for (dpack_fn* f : {qvn::mc::dgemm_pack_a_n_alpha_mc, qvn::mc::dgemm_pack_a_n_alpha_alt_mc}) {
    alignas(16) double dst[64];
    std::fill(dst, dst + 64, kSentinel);
    f(&m, &k, src.data() + 1, &lda, dst, &stride, &alpha);
    std::vector<double> want = expect_a(4, k, src.data() + 1, lda, false, stride, alpha);
    expect_same(std::vector<double>(dst, dst + stride), want, "whole panel");
    EXPECT_TRUE(std::all_of(dst + stride, dst + 64, [](double x) { return x == kSentinel; }));
  }
}

TEST(DpackMc, PackBRowFormats) {
  QVN_REQUIRE_TARGET(target::mc);
  struct b_case { int64_t k, n; int off; } cases[] = {{3, 7, 0}, {1, 1, 1}, {5, 2, 0}, {4, 3, 1},
                                                      {8, 4, 0}, {9, 13, 1}, {2, 6, 0}, {0, 4, 0}, {4, 0, 0}};
  dpack_fn* packers[2][2] = {{dl3_ko_pack_b_n_mc, dl3_ko_pack_b_t_mc},
                             {dl3_ko_pack_b_n_alt_mc, dl3_ko_pack_b_t_alt_mc}};
  for (const auto& tc : cases)
    for (int row = 0; row < 2; ++row) {
      SCOPED_TRACE(::testing::Message() << "k " << tc.k << " n " << tc.n << " row " << row);
      const int64_t stride = 4 * pad4(tc.k);
      const int64_t ldb = tc.k + 2, ldbt = tc.n + 1;
      std::vector<double> bn = random_matrix(ldb * (tc.n + 1) + 2, 5);
      // The transposed copy of the same op(B): T must give the same array as N.
      std::vector<double> bt(ldbt * (tc.k + 1) + 2, 0.0);
      const double* b = bn.data() + tc.off;
      for (int64_t q = 0; q < tc.k; ++q)
        for (int64_t j = 0; j < tc.n; ++j) bt[tc.off + j + q * ldbt] = b[q + j * ldb];
      alignas(16) static double dn[1024], dt[1024];
      std::fill(dn, dn + 1024, kSentinel);
      std::fill(dt, dt + 1024, kSentinel);
      packers[row][0](&tc.k, &tc.n, b, &ldb, dn, &stride, nullptr);
      packers[row][1](&tc.k, &tc.n, bt.data() + tc.off, &ldbt, dt, &stride, nullptr);
      if (tc.k <= 0 || tc.n <= 0) {
        EXPECT_TRUE(std::all_of(dn, dn + 1024, [](double x) { return x == kSentinel; }));
        continue;
      }
      std::vector<double> want = expect_b(tc.k, tc.n, b, ldb, false, stride, row == 1);
      expect_same(std::vector<double>(dn, dn + want.size()), want, "B stored N");
      expect_same(std::vector<double>(dt, dt + want.size()), want, "B stored T");
    }
}

TEST(DpackMc, SpecShapesByHand) {
  QVN_REQUIRE_TARGET(target::mc);
  // n = 7, k = 3: a 4-column panel, then a 3-column one at b_stride.
  const int64_t k = 3, n = 7, ldb = 3, stride = 16;
  double b[21];
  for (int i = 0; i < 21; ++i) b[i] = i + 1;
  alignas(16) double d0[40], d1[40];
  std::fill(d0, d0 + 40, kSentinel);
  std::fill(d1, d1 + 40, kSentinel);
  dl3_ko_pack_b_n_mc(&k, &n, b, &ldb, d0, &stride, nullptr);
  dl3_ko_pack_b_n_alt_mc(&k, &n, b, &ldb, d1, &stride, nullptr);
  EXPECT_EQ(d0[1], 4.0);   // row 0 of column 1
  EXPECT_EQ(d0[12], 0.0);  // row 3 (padding) of the first panel
  EXPECT_EQ(d0[16 + 3], 14.0);  // row 1 of column 4 in the 3-wide panel
  EXPECT_EQ(d0[16 + 9], 0.0);   // its fourth row is zero
  EXPECT_EQ(d0[16 + 12], kSentinel);
  EXPECT_EQ(d1[16 + 4], 14.0);  // row 1 of column 4 in the 4-wide panel
  EXPECT_EQ(d1[16 + 3], 0.0);   // the fourth column is zero
  // n = 1: 1 wide in row 0, 2 wide with odd elements zero in row 1.
  const int64_t one = 1;
  std::fill(d0, d0 + 40, kSentinel);
  std::fill(d1, d1 + 40, kSentinel);
  dl3_ko_pack_b_n_mc(&k, &one, b, &ldb, d0, &stride, nullptr);
  dl3_ko_pack_b_n_alt_mc(&k, &one, b, &ldb, d1, &stride, nullptr);
  const double w0[5] = {1, 2, 3, 0, kSentinel}, w1[9] = {1, 0, 2, 0, 3, 0, 0, 0, kSentinel};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d0[i], w0[i]) << i;
  for (int i = 0; i < 9; ++i) EXPECT_EQ(d1[i], w1[i]) << i;
}

TEST(DpackMc, SplitAndMixedPackers) {
  QVN_REQUIRE_TARGET(target::mc);
  const int64_t m = 3, k = 2, n = 3, ld = 8, stride = 16;
  // Complex source: element (i, q) at doubles 2i + ld*q under N.
  double z[32];
  for (int i = 0; i < 32; ++i) z[i] = (i % 2 ? -1.0 : 1.0) * (i + 1);
  alignas(16) double p0[32], p1[32], p2[32];
  double* planes[3] = {p0, p1, p2};
  int dummy = 0;
  // Unserved codes: 1 and nothing written.
  std::fill(p0, p0 + 32, kSentinel);
  EXPECT_EQ(dl3_ko_pack_a_split_mc(0, "N", &dummy, &dummy, &dummy, &m, &k, z, &ld, planes, &stride), 1);
  EXPECT_EQ(dl3_ko_pack_b_split_mc(0, "N", &dummy, &dummy, &dummy, &k, &n, z, &ld, planes, &stride, z), 1);
  EXPECT_EQ(dl3_ko_pack_a_mixed_alt_mc(256, "N", &dummy, &dummy, &dummy, &m, &k, z, &ld, planes, &stride), 1);
  EXPECT_EQ(dl3_ko_pack_b_mixed_alt_mc(256, "N", &dummy, &dummy, &dummy, &k, &n, z, &ld, planes, &stride, z), 1);
  EXPECT_EQ(p0[0], kSentinel);
  // Code 256, A under "C": real, negated imaginary, and their sum.
  ASSERT_EQ(dl3_ko_pack_a_split_mc(256, "c", &dummy, &dummy, &dummy, &m, &k, z, &ld, planes, &stride), 0);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t q = 0; q < k; ++q) {
      const double re = z[2 * q + ld * i], im = -z[2 * q + ld * i + 1];
      EXPECT_EQ(p0[4 * q + i], re);
      EXPECT_EQ(p1[4 * q + i], im);
      EXPECT_EQ(p2[4 * q + i], re + im);
    }
  EXPECT_EQ(p0[3], 0.0);  // the missing fourth row
  // Code 4096, B under "C" with alpha exactly 1: copies, imaginary negated.
  const double one[2] = {1.0, 0.0};
  ASSERT_EQ(dl3_ko_pack_b_mixed_alt_mc(4096, "C", &dummy, &dummy, &dummy, &k, &n, z, &ld, planes, &stride, one), 0);
  for (int64_t q = 0; q < k; ++q)
    for (int64_t j = 0; j < n; ++j) {
      EXPECT_EQ(p0[4 * q + j], z[2 * j + ld * q]);
      EXPECT_EQ(p1[4 * q + j], -z[2 * j + ld * q + 1]);
    }
  EXPECT_EQ(p0[3], 0.0);  // row 1 widens a rest of 3 to 4
  // Code 4096, B under "N" with a general alpha: alpha*x, row 0 format.
  const double al[2] = {0.5, -2.0};
  ASSERT_EQ(dl3_ko_pack_b_split_mc(4096, "N", &dummy, &dummy, &dummy, &k, &n, z, &ld, planes, &stride, al), 0);
  for (int64_t q = 0; q < k; ++q)
    for (int64_t j = 0; j < n; ++j) {
      const double re = z[2 * q + ld * j], im = z[2 * q + ld * j + 1];
      EXPECT_EQ(p0[3 * q + j], re * al[0] - im * al[1]);
      EXPECT_EQ(p1[3 * q + j], re * al[1] + im * al[0]);
    }
  // Code 4096, A side: a real copy.
  ASSERT_EQ(dl3_ko_pack_a_mixed_alt_mc(4096, "T", &dummy, &dummy, &dummy, &m, &k, z, &ld, planes, &stride), 0);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t q = 0; q < k; ++q) EXPECT_EQ(p0[4 * q + i], z[q + i * ld]);
}

}  // namespace test_dpack_mc

// The left-side DTRMM of the mc target for orders of 9 and more: the packed
// leaf triangle word for word, the pack-and-multiply kernels and the edge
// multiply bit for bit against their reference programs, and the four
// recursive routines against the long-double product (chunks of 1000
// columns, splits of 128 and 64 rows, leaves with edge rows and columns).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "blas3/d/mc/dtrmm_mc.h"
#include "blas3/d/mc/dtrmm_ref_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_dtrmm_mc_util.h"

namespace test_dtrmm_mc_left {

namespace {

using namespace dtrmm_test;
using qvn_test::aligned_doubles;

class DtrmmLeftMc : public ::testing::Test {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

const char k_letters[][2] = {{'U', 'N'}, {'L', 'N'}, {'U', 'T'}, {'L', 'T'}};

// The words of the packed format, written out from the data model.
std::vector<double> expected_pack(char uplo, char trans, char diag, int64_t n, const double* a,
                                  int64_t lda) {
  auto u = [&](int64_t r, int64_t c) {
    return qvn::ref::dtrmm_leaf_u(uplo, trans, diag, n, a, lda, r, c);
  };
  std::vector<double> w;
  for (int64_t b = 0; b + 4 <= n; b += 4) {
    const double blk[12] = {u(b, b),         0.0,             u(b, b + 1),     u(b + 1, b + 1),
                            u(b, b + 2),     u(b + 1, b + 2), u(b + 2, b + 2), 0.0,
                            u(b, b + 3),     u(b + 1, b + 3), u(b + 2, b + 3), u(b + 3, b + 3)};
    w.insert(w.end(), blk, blk + 12);
    for (int64_t c = b + 4; c < n; ++c)
      for (int r = 0; r < 4; ++r) w.push_back(u(b + r, c));
  }
  return w;
}

TEST_F(DtrmmLeftMc, PackWritesTheFormatAndNothingElse) {
  for (const auto& l : k_letters)
    for (char diag : {'N', 'U', 'u'})
      for (int64_t n : {4, 8, 12, 64})
        for (int64_t ashift : {0, 1})
          for (int64_t extra : {0, 1}) {
            const int64_t lda = n + extra;
            aligned_doubles a(lda * n, ashift);
            fill_triangle(a.p, n, lda, l[0] == 'U', (diag & ~0x20) == 'U', 17);
            const std::vector<double> want = expected_pack(l[0], l[1], diag, n, a.p, lda);
            ASSERT_EQ(static_cast<int64_t>(want.size()), n * n / 2 + n);
            std::vector<double> dst(want.size() + 8, -7.0);
            qvn::mc::dtrmm_pack_tri_mc(&l[0], &l[1], &diag, &n, a.p, &lda, dst.data());
            ASSERT_EQ(qvn_test::first_diff(dst.data(), want.data(), want.size()), -1)
                << l[0] << l[1] << diag << " n=" << n;
            for (size_t i = want.size(); i < dst.size(); ++i) ASSERT_EQ(dst[i], -7.0);
          }
  // Below order 4 nothing is written.
  double dst = -7.0, a = 1.0;
  const int64_t n = 3, lda = 3;
  qvn::mc::dtrmm_pack_tri_mc("U", "N", "N", &n, &a, &lda, &dst);
  EXPECT_EQ(dst, -7.0);
}

// The two worked examples of order 8.
TEST_F(DtrmmLeftMc, PackExamplesOfOrderEight) {
  const int64_t n = 8, lda = 8;
  std::vector<double> a(64);
  for (int64_t j = 0; j < 8; ++j)
    for (int64_t i = 0; i < 8; ++i) a[i + j * 8] = 10.0 * i + j;  // a(i,j) = 10i + j
  std::vector<double> d(40);
  qvn::mc::dtrmm_pack_tri_mc("U", "N", "N", &n, a.data(), &lda, d.data());
  const double un[12] = {0, 0, 1, 11, 2, 12, 22, 0, 3, 13, 23, 33};
  EXPECT_EQ(qvn_test::first_diff(d.data(), un, 12), -1);
  EXPECT_EQ(d[12], 4.0);
  EXPECT_EQ(d[15], 34.0);
  EXPECT_EQ(d[27], 37.0);
  EXPECT_EQ(d[28], 44.0);
  EXPECT_EQ(d[39], 77.0);
  qvn::mc::dtrmm_pack_tri_mc("L", "N", "U", &n, a.data(), &lda, d.data());
  const double ln[12] = {1, 0, 76, 1, 75, 65, 1, 0, 74, 64, 54, 1};
  EXPECT_EQ(qvn_test::first_diff(d.data(), ln, 12), -1);
  const double ln_rect[4] = {73, 63, 53, 43};
  EXPECT_EQ(qvn_test::first_diff(d.data() + 12, ln_rect, 4), -1);
  EXPECT_EQ(d[28], 1.0);
  EXPECT_EQ(d[30], 32.0);
  EXPECT_EQ(d[38], 10.0);
  qvn::mc::dtrmm_pack_tri_mc("U", "T", "N", &n, a.data(), &lda, d.data());
  const double ut[4] = {77, 0, 67, 66};
  EXPECT_EQ(qvn_test::first_diff(d.data(), ut, 4), -1);
}

// Both kernels on every case's pack, every order class, column counts with
// and without leftovers, B at both phases: bit for bit the reference; words
// 1 and 7 (and 0 and 6 on a unit diagonal) hold NaN and are never read.
TEST_F(DtrmmLeftMc, PackMultiplyMatchesTheReference) {
  uint32_t seed = 40;
  for (const auto& l : k_letters)
    for (char diag : {'N', 'U'})
      for (int64_t m : {4, 8, 12, 32, 64})
        for (int64_t n : {0, 3, 4, 6, 8, 13})
          for (int64_t shift : {0, 1}) {
            const bool unit = diag == 'U';
            const bool up = (l[0] == 'U') == (l[1] == 'N');
            const int64_t lda = m, ldb = m + 1;
            std::vector<double> a(lda * m);
            fill_triangle(a.data(), m, lda, l[0] == 'U', unit, seed++);
            aligned_doubles packed(m * m / 2 + m), dup(8 * m);
            qvn::mc::dtrmm_pack_tri_mc(&l[0], &l[1], &diag, &m, a.data(), &lda, packed.p);
            for (int64_t p = 0; p < m / 4; ++p) {
              double* blk = packed.p + 4 * p * (m - 2 * p + 1);
              blk[1] = blk[7] = kNaN;
              if (unit) blk[0] = blk[6] = kNaN;
            }
            const int64_t len = ldb * (n + 1);
            aligned_doubles b(len, shift), r(len, shift);
            qvn_test::fill_wide(b.p, len, seed++);
            std::memcpy(r.p, b.p, len * 8);
            const int64_t unit_flag = unit ? 1 : 0;
            double* start = up ? b.p : b.p + m - 1;
            (up ? qvn::mc::dtrmm_packmul_upper_mc : qvn::mc::dtrmm_packmul_lower_mc)(
                &m, &n, packed.p, dup.p, start, &ldb, &unit_flag);
            auto u = [&](int64_t i, int64_t k) {
              return qvn::ref::dtrmm_leaf_u(l[0], l[1], diag, m, a.data(), lda, i, k);
            };
            qvn::ref::dtrmm_packmul(up ? 1 : -1, m, n, u, unit, up ? r.p : r.p + m - 1, ldb);
            ASSERT_EQ(qvn_test::first_diff(b.p, r.p, len), -1)
                << l[0] << l[1] << diag << " m=" << m << " n=" << n << " shift=" << shift;
          }
}

// A second or fourth row whose terms are all -0.0 gives +0.0, a first or
// third row -0.0.
TEST_F(DtrmmLeftMc, PackMultiplySignOfZero) {
  const int64_t m = 4, n = 4, ldb = 4, unit = 0;
  std::vector<double> a(16, -0.0), b(16, 1.0);
  aligned_doubles packed(12), dup(32);
  const int64_t lda = 4;
  qvn::mc::dtrmm_pack_tri_mc("U", "N", "N", &m, a.data(), &lda, packed.p);
  qvn::mc::dtrmm_packmul_upper_mc(&m, &n, packed.p, dup.p, b.data(), &ldb, &unit);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(qvn_test::same_bits(b[i + 4 * j], i % 2 ? 0.0 : -0.0)) << i << "," << j;
}

// The edge multiply: every case, orders around the dot products' group of
// eight, B at both 16-byte phases.
TEST_F(DtrmmLeftMc, EdgeMultiplyMatchesTheReference) {
  uint32_t seed = 70;
  for (const auto& l : k_letters)
    for (char diag : {'N', 'U', 'n'})
      for (int64_t m : {1, 2, 3, 8, 9, 10, 17, 20})
        for (int64_t n : {0, 1, 3})
          for (int64_t shift : {0, 1}) {
            const int64_t lda = m + 1, ldb = m + shift;
            std::vector<double> a(lda * m);
            fill_triangle(a.data(), m, lda, l[0] == 'U', (diag & ~0x20) != 'N', seed++);
            const int64_t len = ldb * n + 2;
            aligned_doubles b(len, shift), r(len, shift);
            qvn_test::fill_wide(b.p, len, seed++);
            std::copy(b.p, b.p + len, r.p);
            const std::vector<double> b0(b.p, b.p + len);
            qvn::mc::dtrmm_tri_mul_mc("L", &l[0], &l[1], &diag, &m, &n, a.data(), &lda, b.p, &ldb);
            qvn::ref::dtrmm_tri_mul(l[0], l[1], diag, m, n, a.data(), lda, r.p, ldb);
            ASSERT_EQ(qvn_test::first_diff(b.p, r.p, len), -1)
                << l[0] << l[1] << diag << " m=" << m << " n=" << n << " shift=" << shift;
            if (n > 0) {
              ASSERT_TRUE(close_to_exact({'L', l[0], l[1], diag}, m, n, 1.0, a.data(), lda,
                                         b0.data(), b.p, ldb));
            }
          }
}

struct recursive_routine {
  const char* name;
  void (*fn)(QVN_DTRMM_RECURSIVE_ARGS, int64_t);
  char uplo, trans;
};
const recursive_routine k_routines[] = {
    {"upper_n", qvn::mc::dtrmm_recursive_left_upper_n_mc, 'U', 'N'},
    {"lower_n", qvn::mc::dtrmm_recursive_left_lower_n_mc, 'L', 'N'},
    {"upper_t", qvn::mc::dtrmm_recursive_left_upper_t_mc, 'U', 'T'},
    {"lower_t", qvn::mc::dtrmm_recursive_left_lower_t_mc, 'L', 'T'},
};

// Leaves with and without edge rows and columns (9 = 8 + 1 rows, 7 = 4 + 3
// columns), single splits (65 = 1 + 64), double splits (200 = 72 + 128),
// and two chunks (1003 columns, the second without a group of four): close
// to the exact product; NaN in the other triangle and on a unit diagonal
// never reaches B; rows below M are untouched.
TEST_F(DtrmmLeftMc, RecursionMatchesTheExactProduct) {
  const int64_t shapes[][2] = {{9, 7}, {12, 4}, {63, 5}, {64, 8}, {65, 3}, {129, 6}, {200, 9},
                               {65, 1003}};
  aligned_doubles packed(2112 + 64), third(512), unused(16);
  uint32_t seed = 90;
  for (const recursive_routine& rt : k_routines)
    for (char diag : {'N', 'U'})
      for (const auto& s : shapes) {
        const int64_t m = s[0], n = s[1], lda = m + 3, ldb = m + 2;
        if (n > 100 && diag == 'U') continue;
        std::vector<double> a(lda * m), b(ldb * n);
        fill_triangle(a.data(), m, lda, rt.uplo == 'U', diag == 'U', seed++);
        qvn_test::fill_wide(b.data(), ldb * n, seed++);
        const std::vector<double> b0 = b;
        rt.fn(&diag, &m, &n, a.data(), &lda, b.data(), &ldb, packed.p, unused.p, third.p, 1);
        ASSERT_TRUE(close_to_exact({'L', rt.uplo, rt.trans, diag}, m, n, 1.0, a.data(), lda,
                                   b0.data(), b.data(), ldb))
            << rt.name;
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = m; i < ldb; ++i) ASSERT_EQ(b[i + j * ldb], b0[i + j * ldb]);
      }
}

// B (ldb = m) and A (lda = m) flush against guard pages at either end:
// the leaves' kernels, the edge multiplies and the couplings stay inside.
TEST_F(DtrmmLeftMc, RecursionOperandsAgainstGuardPages) {
  aligned_doubles packed(2112 + 64), third(512), unused(16);
  for (const recursive_routine& rt : k_routines)
    for (int64_t m : {9, 14, 67})
      for (bool at_end : {false, true}) {
        const int64_t n = 7;
        qvn_test::guarded_array<double> a(m * m, at_end), b(m * n, at_end);
        fill_triangle(a.data, m, m, rt.uplo == 'U', false, 5);
        for (int64_t i = 0; i < m * m; ++i)
          if (std::isnan(a.data[i])) a.data[i] = 0.0;
        qvn_test::fill_wide(b.data, m * n, 6);
        const std::vector<double> b0(b.data, b.data + m * n);
        rt.fn("N", &m, &n, a.data, &m, b.data, &m, packed.p, unused.p, third.p, 1);
        ASSERT_TRUE(close_to_exact({'L', rt.uplo, rt.trans, 'N'}, m, n, 1.0, a.data, m, b0.data(),
                                   b.data, m))
            << rt.name;
      }
}

TEST_F(DtrmmLeftMc, RecursionWithNoColumnsTouchesNothing) {
  auto* none = const_cast<double*>(static_cast<const double*>(qvn_test::no_access_page()));
  const int64_t m = 100, n = 0, ld = 100;
  for (const recursive_routine& rt : k_routines)
    rt.fn("N", &m, &n, none, &ld, none, &ld, none, none, none, 1);
}

}  // namespace

}  // namespace test_dtrmm_mc_left

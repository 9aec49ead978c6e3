// dtrsm_avx, dtrsm_mc3 and dtrsm_mc with their real leaf drivers, blocked
// drivers and unblocked solvers: all sixteen side/uplo/transa/diag cases at
// orders that cross the level blocks, against a long-double residual;
// alpha 0 with A unreadable; and the same result, up to rounding, without a
// work buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "blas3/d/dtrxm.h"
#include "blas3/framework/dl3x_members.h"
#include "blas3/d/test_dtrxm_variant.h"
#include "blas3/d/test_dtrsm_util.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dtrsm_road_variants {

namespace {

using variant = qvn_test::dtrxm_variant;
using qvn_test::usable;

const variant k_variants[] = {
    {"dtrsm_avx", qvn_test::target::avx, qvn::avx::dtrsm_avx},
    {"dtrsm_mc3", qvn_test::target::mc3, qvn::mc3::dtrsm_mc3},
    {"dtrsm_mc", qvn_test::target::mc, qvn::mc::dtrsm_mc},
    {"dtrsm_avx2", qvn_test::target::avx2, qvn::avx2::dtrsm_avx2},
    {"dtrsm_avx512", qvn_test::target::avx512, qvn::avx512::dtrsm_avx512},
    {"dtrsm_avx512_tkr", qvn_test::target::avx512_tkr, qvn::avx512_tkr::dtrsm_avx512_tkr},
};

struct problem {
  int64_t m, n;
};

void solve_all(const variant& v, const problem* shapes, size_t count) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (size_t si = 0; si < count; ++si) {
    for (int c = 0; c < 16; ++c) {
      const bool left = c & 1, up = c & 2, nt = c & 4, unit = c & 8;
      const int64_t m = shapes[si].m, n = shapes[si].n, order = left ? m : n;
      const int64_t lda = order + 1, ldb = m + 3;
      std::vector<double> a(static_cast<size_t>(lda * order)), b(static_cast<size_t>(ldb * n));
      for (int64_t j = 0; j < order; ++j)
        for (int64_t i = 0; i < order; ++i)
          a[i + j * lda] = i == j   ? (unit ? std::nan("") : (u(rng) < 0 ? -1.5 : 1.5) + 0.5 * u(rng))
                           : (up ? i > j : i < j) ? std::nan("")  // never read
                                                  : u(rng) / std::sqrt(double(order));
      for (double& x : b) x = u(rng);
      const std::vector<double> b0 = b;
      const double alpha = c & 4 ? 1.0 : -2.5;
      const char side[2] = {left ? 'l' : 'R', 0}, uplo[2] = {up ? 'U' : 'l', 0},
                 trans[2] = {nt ? 'n' : (c % 3 ? 'T' : 'c'), 0}, diag[2] = {unit ? 'u' : 'N', 0};
      v.fn(side, uplo, trans, diag, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb, 1, 1, 1, 1);
      const std::string what = std::string(v.name) + " " + side + uplo + trans + diag + " m " +
                               std::to_string(m) + " n " + std::to_string(n);
      EXPECT_LT(qvn_test::trsm_residual_ratio(left, up, nt, unit, m, n, a.data(), lda, b.data(),
                                              b0.data(), ldb, alpha),
                64 * 2.2e-16 * order)
          << what;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = m; i < ldb; ++i) ASSERT_EQ(b[i + j * ldb], b0[i + j * ldb]) << what;
    }
  }
}

TEST(DtrsmRoadVariants, AllCasesAgainstLongDouble) {
  // Orders at and across the level blocks: 32-block leaves, 128 and 256
  // blocks, several panels on the left, several row blocks on the right.
  const problem shapes[] = {{1, 1}, {7, 3}, {33, 40}, {129, 31}, {40, 257}, {300, 70}, {70, 600}};
  for (const variant& v : k_variants)
    if (usable(v)) solve_all(v, shapes, sizeof shapes / sizeof shapes[0]);
}

TEST(DtrsmRoadVariants, EveryCaseAtTheBlockEdges) {
  // Orders around every block edge, m != n; the large orders with a narrow
  // other side, both ways round so that each side meets them.
  const problem orders[] = {{3, 5},    {5, 3},    {31, 7},    {32, 33},  {33, 31},  {64, 9},
                            {9, 64},   {127, 129}, {128, 20}, {20, 128}, {129, 127}, {255, 16},
                            {256, 257}, {257, 30}, {30, 255}, {513, 12}, {12, 513}, {1025, 6},
                            {6, 1025}};
  for (const variant& v : k_variants)
    if (usable(v)) solve_all(v, orders, sizeof orders / sizeof orders[0]);
}

TEST(DtrsmRoadVariants, AlphaZeroNeverReadsA) {
  const void* locked = qvn_test::no_access_page();
  ASSERT_NE(locked, nullptr);
  for (const variant& v : k_variants) {
    if (!usable(v)) continue;
    const int64_t m = 5, n = 4, ldb = 6;
    std::vector<double> b(ldb * n, std::nan(""));
    const double alpha = -0.0;
    v.fn("L", "U", "N", "N", &m, &n, &alpha, static_cast<const double*>(locked), &m, b.data(),
         &ldb, 1, 1, 1, 1);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < ldb; ++i) {
        const double x = b[i + j * ldb];
        if (i < m)
          EXPECT_TRUE(x == 0.0 && !std::signbit(x)) << v.name;
        else
          EXPECT_TRUE(std::isnan(x)) << v.name;
      }
  }
}

TEST(DtrsmRoadVariants, WithoutBufferTheResultHolds) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const variant& v : k_variants) {
    if (!usable(v)) continue;
    const int64_t m = 90, n = 50, ld = 90;
    std::vector<double> a(ld * m), b(ld * n);
    for (double& x : a) x = u(rng) / 10;
    for (int64_t i = 0; i < m; ++i) a[i + i * ld] = 2 + u(rng);
    for (double& x : b) x = u(rng);
    std::vector<double> with = b, without = b;
    const double alpha = 3.0;
    v.fn("L", "L", "T", "N", &m, &n, &alpha, a.data(), &ld, with.data(), &ld, 1, 1, 1, 1);
    qvn::mem_test_fail_after(0);
    v.fn("L", "L", "T", "N", &m, &n, &alpha, a.data(), &ld, without.data(), &ld, 1, 1, 1, 1);
    qvn::mem_test_fail_after(-1);
    for (size_t i = 0; i < with.size(); ++i)
      ASSERT_NEAR(with[i], without[i], 1e-12 * (1 + std::fabs(with[i]))) << v.name << " " << i;
  }
}

}  // namespace

}  // namespace test_dtrsm_road_variants

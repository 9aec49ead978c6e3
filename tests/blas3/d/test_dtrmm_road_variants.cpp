// dtrmm_avx, dtrmm_mc3 and dtrmm_mc with their real kernels, recursions,
// blocked driver and unblocked routines: all sixteen side/uplo/transa/diag
// cases on every road (in registers, recursive or blocked, unblocked
// without a buffer) against a long-double product; alpha 0 with A
// unreadable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "blas3/d/dtrxm.h"
#include "blas3/framework/dl3x_members.h"
#include "blas3/d/test_dtrxm_variant.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace test_dtrmm_road_variants {

namespace {

using variant = qvn_test::dtrxm_variant;
using qvn_test::usable;

const variant k_variants[] = {
    {"dtrmm_avx", qvn_test::target::avx, qvn::avx::dtrmm_avx},
    {"dtrmm_mc3", qvn_test::target::mc3, qvn::mc3::dtrmm_mc3},
    {"dtrmm_mc", qvn_test::target::mc, qvn::mc::dtrmm_mc},
    {"dtrmm_avx2", qvn_test::target::avx2, qvn::avx2::dtrmm_avx2},
    {"dtrmm_avx512", qvn_test::target::avx512, qvn::avx512::dtrmm_avx512},
    {"dtrmm_avx512_tkr", qvn_test::target::avx512_tkr, qvn::avx512_tkr::dtrmm_avx512_tkr},
};

struct problem {
  int64_t m, n;
};

// Runs the sixteen cases on each shape; without_buffer makes every work
// buffer request fail.
void multiply_all(const variant& v, const problem* shapes, size_t count, bool without_buffer) {
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (size_t si = 0; si < count; ++si) {
    for (int c = 0; c < 16; ++c) {
      const bool left = c & 1, up = c & 2, nt = c & 4, unit = c & 8;
      const int64_t m = shapes[si].m, n = shapes[si].n, order = left ? m : n;
      const int64_t lda = order + 2, ldb = m + 1;
      std::vector<double> a(static_cast<size_t>(lda * order)), b(static_cast<size_t>(ldb * n));
      for (int64_t j = 0; j < order; ++j)
        for (int64_t i = 0; i < order; ++i)
          a[i + j * lda] = (i == j && unit) || (i != j && (up ? i > j : i < j)) ? std::nan("")
                                                                                  : u(rng);
      for (double& x : b) x = u(rng);
      const std::vector<double> b0 = b;
      const double alpha = c & 2 ? 1.0 : 0.625;
      const char side[2] = {left ? 'L' : 'r', 0}, uplo[2] = {up ? 'u' : 'L', 0},
                 trans[2] = {nt ? 'N' : (c % 3 ? 't' : 'C'), 0}, diag[2] = {unit ? 'U' : 'n', 0};
      if (without_buffer) qvn::mem_test_fail_after(0);
      v.fn(side, uplo, trans, diag, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb, 1, 1, 1, 1);
      if (without_buffer) qvn::mem_test_fail_after(-1);
      const std::string what = std::string(v.name) + " " + side + uplo + trans + diag + " m " +
                               std::to_string(m) + " n " + std::to_string(n) +
                               (without_buffer ? " without buffer" : "");
      auto opa = [&](int64_t i, int64_t k) -> long double {
        if (i == k) return unit ? 1.0L : (long double)a[i + i * lda];
        const bool in_upper = nt ? i < k : k < i;
        if (in_upper != up) return 0.0L;
        return nt ? a[i + k * lda] : a[k + i * lda];
      };
      double worst = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          if (!qvn_test::check_entry(i, j, m, n, m * n * order)) continue;
          long double s = 0, mag = 0;
          for (int64_t k = 0; k < order; ++k) {
            const long double p = left ? opa(i, k) * (long double)b0[k + j * ldb]
                                       : (long double)b0[i + k * ldb] * opa(k, j);
            s += p;
            mag += fabsl(p);
          }
          const double e = static_cast<double>(fabsl((long double)b[i + j * ldb] - alpha * s) /
                                               (fabsl((long double)alpha) * mag + 1e-300L));
          if (e > worst) worst = e;
        }
      EXPECT_LT(worst, 16 * 2.2e-16 * order) << what;
      for (int64_t j = 0; j < n; ++j)
        ASSERT_EQ(b[m + j * ldb], b0[m + j * ldb]) << what;  // the row past m stays
    }
  }
}

TEST(DtrmmRoadVariants, AllCasesOnEveryRoad) {
  // In registers (orders up to 8 or 10), the first level of each table,
  // deeper levels, the mc sweep with several 128-column blocks and a second
  // 512-row chunk.
  const problem shapes[] = {{1, 1}, {8, 5}, {10, 10}, {11, 3}, {3, 11}, {70, 33},
                            {130, 9}, {17, 200}, {600, 140}, {260, 300}};
  for (const variant& v : k_variants)
    if (usable(v)) multiply_all(v, shapes, sizeof shapes / sizeof shapes[0], false);
  const problem small[] = {{20, 30}, {9, 12}};
  for (const variant& v : k_variants)
    if (usable(v)) multiply_all(v, small, sizeof small / sizeof small[0], true);
}

TEST(DtrmmRoadVariants, EveryCaseAtTheBlockEdges) {
  // Orders around every block edge, m != n; the large orders with a narrow
  // other side, both ways round so that each side meets them.
  const problem orders[] = {{3, 5},    {5, 3},    {31, 7},    {32, 33},  {33, 31},  {64, 9},
                            {9, 64},   {127, 129}, {128, 20}, {20, 128}, {129, 127}, {255, 16},
                            {256, 257}, {257, 30}, {30, 255}, {513, 12}, {12, 513}, {1025, 6},
                            {6, 1025}};
  for (const variant& v : k_variants)
    if (usable(v)) multiply_all(v, orders, sizeof orders / sizeof orders[0], false);
}

TEST(DtrmmRoadVariants, AlphaZeroNeverReadsA) {
  const void* locked = qvn_test::no_access_page();
  ASSERT_NE(locked, nullptr);
  for (const variant& v : k_variants) {
    if (!usable(v)) continue;
    for (const char* side : {"L", "R"}) {
      const int64_t m = 30, n = 20, ldb = 31;
      std::vector<double> b(ldb * n, std::nan(""));
      const double alpha = 0.0;
      v.fn(side, "L", "T", "U", &m, &n, &alpha, static_cast<const double*>(locked), &m, b.data(),
           &ldb, 1, 1, 1, 1);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < ldb; ++i) {
          const double x = b[i + j * ldb];
          if (i < m)
            EXPECT_TRUE(x == 0.0 && !std::signbit(x)) << v.name << " " << side;
          else
            EXPECT_TRUE(std::isnan(x)) << v.name << " " << side;
        }
    }
  }
}

}  // namespace

}  // namespace test_dtrmm_road_variants

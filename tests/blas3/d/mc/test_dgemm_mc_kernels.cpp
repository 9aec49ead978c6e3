// Kernels of the mc kernel object through their entries (both rows, both
// modes, both letters, beta zero or not, C aligned or not): the 4-row blocks
// and the 1-3 rest rows must equal their reference programs bit for bit, on
// data whose magnitudes spread widely enough that any other order of the
// sums rounds differently; and the results must be accurate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "blas3/d/mc/dgemm_ref_mc.h"
#include "blas3/d/mc/dl3_kobj_mc.h"
#include "support/targets.h"

namespace test_dgemm_mc_kernels {

using namespace qvn;
using namespace qvn::mc;
using qvn_test::target;

namespace {

int64_t pad4(int64_t k) { return (k + 3) / 4 * 4; }

std::vector<double> spread(int64_t count, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(count);
  for (auto& x : v) x = u(g) * std::ldexp(1.0, static_cast<int>(g() % 41) - 20);
  return v;
}

// A 16-byte aligned buffer with a chosen element offset.
struct abuf {
  std::vector<double> store;
  double* p;
  abuf(int64_t count, int offset) : store(count + 4 + offset) {
    uintptr_t a = reinterpret_cast<uintptr_t>(store.data());
    p = reinterpret_cast<double*>((a + 15) & ~uintptr_t{15}) + offset;
  }
};

struct kcase {
  int row;
  int32_t mode;
  char letter;
  int64_t m, n, k;
  bool beta0;
  int c_off;      // elements past a 16-byte boundary
  int64_t ldc_extra;
  int b_off;
  int64_t ldb_extra;
};

void run_case(const kcase& tc) {
  SCOPED_TRACE(::testing::Message() << "row " << tc.row << " mode " << tc.mode << " " << tc.letter
                                    << " m " << tc.m << " n " << tc.n << " k " << tc.k << " beta0 "
                                    << tc.beta0 << " c_off " << tc.c_off << " ldc+" << tc.ldc_extra
                                    << " b_off " << tc.b_off << " ldb+" << tc.ldb_extra);
  const dkobj_row& row = dl3_kobj_rows_mc[tc.row];
  const int64_t m = tc.m, n = tc.n, k = tc.k, kp = pad4(k);
  const bool trans_b = tc.letter != 'N' && tc.letter != 'n';
  // A (m by k, stored N) packed with alpha.
  const int64_t lda = m + 1;
  std::vector<double> a = spread(lda * k, 11 + static_cast<uint32_t>(m * 7 + k));
  const int64_t as = 4 * kp;
  abuf ap(((m + 3) / 4) * as, 0);
  const double alpha = 0.75;
  row.pack_a_n(&m, &k, a.data(), &lda, ap.p, &as, &alpha);
  // op(B), k by n, stored as the letter says.
  const int64_t ldb = (trans_b ? n : k) + tc.ldb_extra;
  abuf bs(ldb * ((trans_b ? k : n) + 1), tc.b_off);
  std::vector<double> bv = spread(ldb * (trans_b ? k : n), 23 + static_cast<uint32_t>(n));
  std::copy(bv.begin(), bv.end(), bs.p);
  auto opb = [&](int64_t l, int64_t j) { return trans_b ? bs.p[j + l * ldb] : bs.p[l + j * ldb]; };
  // Packed B for mode 2.
  const int64_t bstride = 4 * kp;
  abuf bp(bstride * (n / 4 + 1), 0);
  if (tc.mode == 2) (trans_b ? row.pack_b_t : row.pack_b_n)(&k, &n, bs.p, &ldb, bp.p, &bstride, nullptr);
  // C.
  const int64_t ldc = m + tc.ldc_extra;
  abuf cb(ldc * n, tc.c_off);
  std::vector<double> c0 = spread(ldc * n, 99);
  if (tc.beta0) std::fill(c0.begin(), c0.end(), std::numeric_limits<double>::quiet_NaN());
  std::copy(c0.begin(), c0.end(), cb.p);
  std::vector<double> want(c0);
  // Reference: 4-row blocks then the rest rows.
  const int64_t kk = tc.mode == 2 ? kp : k;
  auto getA = [&](int64_t i, int64_t l) { return ap.p[(i / 4) * as + 4 * l + i % 4]; };
  auto getB = [&](int64_t l, int64_t j) { return l < k ? opb(l, j) : 0.0; };
  const int64_t m4 = m / 4 * 4;
  ref::mc_block4(m4, n, kk, getA, getB, tc.beta0, want.data(), ldc);
  auto head = [&](int64_t j) -> int {
    if (tc.mode == 2 || trans_b) return 0;
    const uintptr_t r = reinterpret_cast<uintptr_t>(bs.p + j * ldb) & 15u;
    return r == 0 ? 0 : r == 8 ? 1 : -1;
  };
  ref::mc_rest(m - m4, n, kk, ap.p + (m4 / 4) * as, getB, head, tc.beta0, want.data() + m4, ldc);
  // The entry.
  abuf work(8 * kp * 2 + 512, 0);
  const double beta = tc.beta0 ? 0.0 : 1.0;
  const char ta = 'N', tb = tc.letter;
  const double one = 1.0;
  if (tc.mode == 2)
    row.kernel(&ta, &tb, &m, &n, &kp, &one, ap.p, &as, bp.p, &bstride, &beta, cb.p, &ldc, work.p, 2);
  else
    row.kernel(&ta, &tb, &m, &n, &k, &one, ap.p, &as, bs.p, &ldb, &beta, cb.p, &ldc, work.p, tc.mode);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < ldc; ++i) {
      const double g = cb.p[i + j * ldc], w = want[i + j * ldc];
      if (i >= m) {
        // Rows past the block are never written.
        ASSERT_TRUE(std::memcmp(&g, &c0[i + j * ldc], 8) == 0) << "row " << i << " col " << j;
        continue;
      }
      ASSERT_TRUE(std::memcmp(&g, &w, 8) == 0) << "C(" << i << "," << j << ") = " << g << ", reference " << w;
      // Accuracy against a long-double sum.
      long double s = 0, mag = 0;
      for (int64_t l = 0; l < k; ++l) {
        const long double p = static_cast<long double>(getA(i, l)) * getB(l, j);
        s += p, mag += std::fabs(p);
      }
      if (!tc.beta0) s += c0[i + j * ldc], mag += std::fabs(c0[i + j * ldc]);
      EXPECT_LE(std::fabs(static_cast<long double>(g) - s), (k + 2) * 1.2e-16L * mag + 1e-300L);
    }
}

}  // namespace

TEST(DgemmMcKernels, EntriesMatchTheReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::mc);
  struct shape { int64_t m, n, k; } shapes[] = {{7, 7, 5},  {8, 4, 16}, {3, 5, 20}, {6, 13, 9},
                                               {4, 1, 1},  {2, 3, 11}, {1, 6, 17}, {12, 10, 33},
                                               {5, 8, 2},  {11, 2, 8}, {9, 3, 3}};
  int count = 0;
  for (int row = 0; row < 2; ++row)
    for (const shape& s : shapes)
      for (int32_t mode : {2, 3})
        for (char letter : {'N', 't', 'c'})
          for (bool beta0 : {false, true})
            for (int layout = 0; layout < 3; ++layout) {
              if (mode == 2 && letter == 'c') continue;
              if (mode == 3 && beta0 && layout == 2) continue;
              kcase tc{row, mode, letter, s.m, s.n, s.k, beta0,
                       layout == 1 ? 1 : 0,          // C 8 bytes off
                       layout == 2 ? 1 : 0,          // odd ldc
                       layout == 0 ? 0 : 1,          // B 8 bytes off: the head
                       (layout + s.n) % 2 ? 1 : 0};  // odd ldb: heads alternate
              run_case(tc);
              if (::testing::Test::HasFatalFailure()) return;
              ++count;
            }
  EXPECT_GT(count, 500);
}

// The sum forms of the rest rows, on the products each form
// fixes, with values where every other bracketing rounds differently.
TEST(DgemmMcKernels, RestSumFormsByHand) {
  double p[20];
  for (int i = 0; i < 20; ++i) p[i] = std::ldexp(1.0 + i / 16.0, (i * 37) % 60 - 30) * (i % 3 ? 1 : -1);
  // k = 5, head: lane 0 = ((0 + p0) + p1) + p3, lane 1 = (0 + p2) + p4.
  EXPECT_EQ(ref::mc_sum_pair(p, 5, 1), (((0.0 + p[0]) + p[1]) + p[3]) + ((0.0 + p[2]) + p[4]));
  EXPECT_EQ(ref::mc_sum_pair(p, 5, 0), (((0.0 + p[0]) + p[2]) + ((0.0 + p[1]) + p[3])) + p[4]);
  // k = 11, one row, no head: four accumulators, then the tail of three.
  const double v0 = ((0.0 + p[0]) + (0.0 + p[2])) + ((0.0 + p[4]) + (0.0 + p[6]));
  const double v1 = ((0.0 + p[1]) + (0.0 + p[3])) + ((0.0 + p[5]) + (0.0 + p[7]));
  EXPECT_EQ(ref::mc_sum_eight(p, 11, 4, 0), (((v0 + v1) + p[8]) + p[9]) + p[10]);
  // k = 16, two rows: row 1 with one accumulator.
  double e0 = 0.0, e1 = 0.0;
  for (int l = 0; l < 16; l += 2) e0 = e0 + p[l], e1 = e1 + p[l + 1];
  EXPECT_EQ(ref::mc_sum_eight(p, 16, 1, 0), e0 + e1);
  // The member on the same products: one row, one column in the last group.
  QVN_REQUIRE_TARGET(target::mc);
  const int64_t m = 1, n = 1, k = 11, ldb = 1, ldc = 1, as = 48;
  alignas(16) double a[48] = {}, b[11];
  for (int l = 0; l < 11; ++l) a[4 * l] = p[l], b[l] = 1.0;
  double c = 0.0;
  const double zero = 0.0;
  dgemm_kernel_mc("N", "T", &m, &n, &k, nullptr, a, &as, b, &ldb, &zero, &c, &ldc, 3);
  EXPECT_EQ(c, (((v0 + v1) + p[8]) + p[9]) + p[10]);
}

TEST(DgemmMcKernels, BetaFlagOnlySelectsOverwriteOrAccumulate) {
  QVN_REQUIRE_TARGET(target::mc);
  const int64_t m = 5, n = 2, k = 4, as = 16, ldb = 4, ldc = 5;
  alignas(16) double a[32], b[8], work[64];
  for (int i = 0; i < 32; ++i) a[i] = 1.0;
  for (int i = 0; i < 8; ++i) b[i] = 0.5;
  for (int row = 0; row < 2; ++row) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double beta : {-0.0, nan, 2.5}) {
      alignas(16) double c[10];
      std::fill(c, c + 10, beta == 0.0 ? nan : 1.0);
      dl3_kobj_rows_mc[row].kernel("N", "N", &m, &n, &k, nullptr, a, &as, b, &ldb, &beta, c, &ldc,
                                   work, 2);
      for (int i = 0; i < 10; ++i) EXPECT_EQ(c[i], beta == 0.0 ? 2.0 : 3.0) << "row " << row << " beta " << beta;
    }
  }
}

}  // namespace test_dgemm_mc_kernels

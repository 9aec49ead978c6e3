// The mc3 DTRSM leaf kernels: the packed triangle of every side, triangle
// and transposition (worked layouts, padding, reciprocals, what is never
// read), and the four solve kernels against the scalar reference bit for
// bit, against long double, with their solution copies and inside guard
// pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "blas3/d/mc3/dtrsm_leaf_mc3.h"
#include "blas3/d/mc3/dtrsm_ref_mc3.h"
#include "dtrxm_mc3_util.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dtrsm_kernels_mc3 {

namespace {

using namespace dtrxm_test;
using qvn_test::aligned_doubles;
using qvn_test::same_bits;
using qvn_test::target;

int64_t packed_len(int64_t n) {
  const int64_t G = (n + 3) / 4;
  return 16 * G * (G - 1) + 20 * G;
}

// The positions of one block as the packing defines them: T, its solve
// direction, L(a, b) and the reciprocals D(a).
struct solve_view {
  bool left, upper, trans, unit;
  const tri* t;
  int64_t n;
  double T(int64_t i, int64_t j) const {
    // op(A) for side L, op(A) transposed for side R.
    return left ? t->op(i, j, upper, trans, unit) : t->op(j, i, upper, trans, unit);
  }
  bool forward() const { return left ? (upper == trans) : (upper != trans); }
  int64_t index(int64_t pos) const { return forward() ? pos : n - 1 - pos; }
  double L(int64_t a, int64_t b) const { return T(index(a), index(b)); }
  double D(int64_t a) const { return unit ? 1.0 : 1.0 / T(index(a), index(a)); }
};

std::vector<double> pack(const char* side, bool upper, bool trans, bool unit, const tri& t,
                         int64_t pad = 8) {
  aligned_doubles buf(packed_len(t.n) + pad);
  for (int64_t i = 0; i < buf.len; ++i) buf.p[i] = -99.0;
  const int64_t n = t.n;
  qvn::mc3::dtrsm_pack_diag_inv_mc3(side, upper ? "U" : "l", trans ? "t" : "N", unit ? "u" : "N",
                                    &n, t.a.data(), &t.lda, buf.p);
  return std::vector<double>(buf.p, buf.p + buf.len);
}

TEST(DtrsmPackDiagInvMc3, WorkedLayouts) {
  QVN_REQUIRE_TARGET(target::mc3);
  // Side R, A upper, op N, n = 5: forward, 36 pairs.
  tri t5(5, 7, true, false, [](int64_t i, int64_t j) { return 10.0 * i + j + (i == j ? 1 : 0); });
  auto A = [&](int64_t i, int64_t j) { return t5.a[i + j * 7]; };
  std::vector<double> want = {1 / A(0, 0), A(0, 1), A(0, 2), A(0, 3), 1 / A(1, 1),
                              A(1, 2),     A(1, 3), 1 / A(2, 2), A(2, 3), 1 / A(3, 3)};
  for (int64_t p = 0; p < 4; ++p) want.insert(want.end(), {A(p, 4), 0, 0, 0});
  want.push_back(1 / A(4, 4));
  want.insert(want.end(), 9, 0.0);
  std::vector<double> got = pack("R", true, false, false, t5);
  ASSERT_EQ(want.size(), 36u);
  for (size_t q = 0; q < 36; ++q) {
    EXPECT_TRUE(same_bits(got[2 * q], want[q]) && same_bits(got[2 * q + 1], want[q])) << q;
  }
  EXPECT_EQ(got[72], -99.0);  // nothing past the 72 doubles
  // Side L, A upper, op N, n = 8: backward, position k is index 7 - k.
  tri t8(8, 8, true, false, [](int64_t i, int64_t j) { return 10.0 * i + j + (i == j ? 1 : 0); });
  auto B = [&](int64_t i, int64_t j) { return t8.a[i + j * 8]; };
  want = {1 / B(7, 7), B(6, 7), B(5, 7), B(4, 7), 1 / B(6, 6), B(5, 6), B(4, 6), 1 / B(5, 5), B(4, 5), 1 / B(4, 4)};
  for (int64_t c = 7; c >= 4; --c) want.insert(want.end(), {B(3, c), B(2, c), B(1, c), B(0, c)});
  want.insert(want.end(), {1 / B(3, 3), B(2, 3), B(1, 3), B(0, 3), 1 / B(2, 2), B(1, 2), B(0, 2), 1 / B(1, 1), B(0, 1), 1 / B(0, 0)});
  got = pack("L", true, false, false, t8);
  ASSERT_EQ(want.size(), 36u);
  for (size_t q = 0; q < 36; ++q)
    EXPECT_TRUE(same_bits(got[2 * q], want[q]) && same_bits(got[2 * q + 1], want[q])) << q;
  // n = 1: the reciprocal (or 1.0) and eighteen zeros; 10 packs as fl(0.1).
  for (bool unit : {false, true}) {
    tri t1(1, 1, false, unit, [](int64_t, int64_t) { return 10.0; });
    got = pack("R", false, false, unit, t1);
    EXPECT_EQ(got[0], unit ? 1.0 : 0.1);
    EXPECT_EQ(got[1], got[0]);
    for (int q = 2; q < 20; ++q) EXPECT_TRUE(same_bits(got[q], 0.0)) << q;
    EXPECT_EQ(got[20], -99.0);
  }
}

// Every combination against the definition by positions: the padding
// zeros, reciprocals, 1.0 on unit diagonals (whose NaN is never read), and
// nothing of the other triangle (NaN) reaching the buffer.
TEST(DtrsmPackDiagInvMc3, EveryCaseFollowsTheDefinition) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 5;
  for (int64_t n : {2, 4, 7, 8, 13, 32})
    for (const tri_case& c : all_cases()) {
      const tri t = wild_tri(n, n + 3, c.upper, c.unit, seed++);
      const std::vector<double> got = pack(c.left ? "l" : "R", c.upper, c.trans, c.unit, t);
      const solve_view v{c.left, c.upper, c.trans, c.unit, &t, n};
      const int64_t G = (n + 3) / 4;
      size_t q = 0;
      auto pair_is = [&](double x) {
        const bool ok = same_bits(got[q], x) && same_bits(got[q + 1], x);
        q += 2;
        return ok;
      };
      for (int64_t g = 0; g < G; ++g) {
        for (int64_t p = 0; p < 4 * g; ++p)
          for (int64_t r = 0; r < 4; ++r)
            ASSERT_TRUE(pair_is(4 * g + r < n ? v.L(4 * g + r, p) : 0.0)) << name(c) << n;
        for (int64_t cc = 0; cc < 4; ++cc)
          for (int64_t r = cc; r < 4; ++r) {
            const int64_t pr = 4 * g + r, pc = 4 * g + cc;
            const double x = pr >= n ? 0.0 : r == cc ? v.D(pr) : v.L(pr, pc);
            ASSERT_TRUE(pair_is(x)) << name(c) << " n=" << n << " g=" << g;
          }
      }
      EXPECT_EQ(static_cast<int64_t>(q), packed_len(n));
      EXPECT_EQ(got[q], -99.0);
    }
  // Side R with op N packs as side L with op T, and the other way round.
  const tri t = wild_tri(9, 9, true, false, 77);
  EXPECT_EQ(pack("R", true, false, false, t), pack("L", true, true, false, t));
  EXPECT_EQ(pack("R", true, true, false, t), pack("L", true, false, false, t));
  // n <= 0 writes nothing.
  for (int64_t n : {0, -3}) {
    double d[4] = {1, 2, 3, 4};
    qvn::mc3::dtrsm_pack_diag_inv_mc3("L", "U", "N", "N", &n, t.a.data(), &t.lda, d);
    EXPECT_EQ(d[0] + d[1] + d[2] + d[3], 10.0);
  }
}

// One kernel call on a packed block: side, triangle, transposition, order
// n, rows (R) or columns (L) of B, diagonal flag.
struct kernel_run {
  bool left, upper, trans, unit;
  int64_t n, other;
  int64_t flag;
};

// op(A) upper selects the "upper" kernel on both sides.
qvn::dtrsm_kernel_sig* kernel_of(const kernel_run& k) {
  const bool op_upper = k.upper != k.trans;
  if (k.left) return op_upper ? qvn::mc3::dtrsm_kernel_left_upper_mc3 : qvn::mc3::dtrsm_kernel_left_lower_mc3;
  return op_upper ? qvn::mc3::dtrsm_kernel_right_upper_mc3 : qvn::mc3::dtrsm_kernel_right_lower_mc3;
}

void run_and_check(const kernel_run& k, uint32_t seed, bool guarded) {
  const tri t = wild_tri(k.n, k.n + 1, k.upper, k.unit, seed);
  const std::vector<double> pk = pack(k.left ? "L" : "R", k.upper, k.trans, k.unit, t, 0);
  const bool op_upper = k.upper != k.trans;
  // B: side R has `other` rows (a multiple of 4) and n columns; side L n
  // rows and `other` columns. An odd leading dimension, B 8 mod 16.
  const int64_t m = k.left ? k.n : k.other, ncol = k.left ? k.other : k.n;
  const int64_t ldb = m + (guarded ? 0 : 3);
  mat b(m, ncol, ldb, seed + 1);
  const std::vector<double> b0 = b.v;
  const int64_t blocks = k.left ? ncol / 4 : m / 4;
  const int64_t stride = 4 * k.n + 6;
  aligned_doubles copy(blocks * stride + 8);
  for (int64_t i = 0; i < copy.len; ++i) copy.p[i] = nan_;
  // The triangle and B flush against guard pages in the guarded run.
  qvn_test::guarded_array<double> gp(pk.size(), true), gb(static_cast<size_t>(ldb * ncol), true);
  double* packed = gp.data;
  std::memcpy(packed, pk.data(), pk.size() * 8);
  double* B;  // 8 mod 16 in the plain run
  std::vector<double> shifted(b.v.size() + 1);
  if (guarded) {
    std::memcpy(gb.data, b.v.data(), static_cast<size_t>(ldb * ncol) * 8);
    B = gb.data;
  } else {
    std::memcpy(shifted.data() + 1, b.v.data(), b.v.size() * 8);
    B = shifted.data() + 1;
  }
  double* arg = B;
  if (!k.left && !op_upper) arg = B + (4 * blocks - 2) + (k.n - 1) * ldb;
  if (k.left && op_upper) arg = B + (k.n - 1);
  const int64_t rows = k.left ? k.n : m, cols = k.left ? ncol : k.n;
  kernel_of(k)(&rows, &cols, packed, copy.p, &stride, arg, &ldb, &k.flag);
  const bool nonunit = k.flag == 1;
  const solve_view v{k.left, k.upper, k.trans, !nonunit, &t, k.n};
  // Each right-hand side in solve order through the reference.
  std::vector<double> rhs(static_cast<size_t>(k.n)), x(rhs.size());
  for (int64_t s = 0; s < blocks * 4; ++s) {
    auto at = [&](int64_t pos) -> int64_t {
      const int64_t i = v.index(pos);
      return k.left ? i + s * ldb : s + i * ldb;
    };
    for (int64_t pos = 0; pos < k.n; ++pos) rhs[pos] = b0[at(pos)];
    qvn::ref::trsm_positions(
        k.n, [&](int64_t a, int64_t c) { return v.L(a, c); }, [&](int64_t a) { return v.D(a); },
        nonunit, rhs.data(), x.data());
    for (int64_t pos = 0; pos < k.n; ++pos) {
      ASSERT_TRUE(same_bits(B[at(pos)], x[pos]))
          << (k.left ? "L" : "R") << k.upper << k.trans << " n=" << k.n << " rhs " << s << " pos "
          << pos << ": " << B[at(pos)] << " vs " << x[pos];
      // The copy: per block, four values per position (side R: the first
      // row pair then the second, in the kernel's row order).
      const int64_t blk = s / 4, w = s % 4;
      int64_t lane = w;
      if (!k.left) {
        const int64_t blk_k = op_upper ? blk : (m / 4 - 1 - blk);
        lane = op_upper ? w : (w + 2) % 4;
        ASSERT_TRUE(same_bits(copy.p[blk_k * stride + 4 * pos + lane], x[pos]));
      } else {
        ASSERT_TRUE(same_bits(copy.p[blk * stride + 4 * pos + lane], x[pos]));
      }
    }
  }
  // Rows or columns past the whole groups of four keep their values.
  for (int64_t j = 0; j < ncol; ++j)
    for (int64_t i = 0; i < m; ++i)
      if (k.left ? j >= blocks * 4 : i >= blocks * 4) {
        ASSERT_TRUE(same_bits(B[i + j * ldb], b0[i + j * ldb]));
      }
  // The solved values satisfy the equations (long double residual).
  if (nonunit) {
    for (int64_t s = 0; s < blocks * 4; ++s)
      for (int64_t i = 0; i < k.n; ++i) {
        long double r = 0, g = 0;
        for (int64_t q = 0; q < k.n; ++q) {
          const long double term = k.left ? static_cast<long double>(t.op(i, q, k.upper, k.trans, false)) * B[q + s * ldb]
                                          : static_cast<long double>(B[s + q * ldb]) * t.op(q, i, k.upper, k.trans, false);
          r += term;
          g += std::fabs(term);
        }
        const double rhs_v = k.left ? b0[i + s * ldb] : b0[s + i * ldb];
        ASSERT_LE(std::fabs(r - rhs_v), (g + std::fabs(rhs_v)) * 0x1p-52L * (4 * k.n + 8));
      }
  }
}

TEST(DtrsmKernelsMc3, EverySideAndDirectionMatchesTheReference) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 1000;
  for (bool left : {false, true})
    for (bool upper : {false, true})
      for (bool trans : {false, true})
        for (int64_t n : left ? std::vector<int64_t>{4, 8, 12, 32, 36, 68}
                              : std::vector<int64_t>{1, 2, 3, 4, 5, 8, 13, 32, 36})
          for (int64_t flag : {1, 0}) {
            // Side L: columns with a leftover (9); side R: rows with one (13).
            const kernel_run k{left, upper, trans, flag != 1, n, left ? 9 : 13, flag};
            run_and_check(k, seed++, false);
            if (HasFatalFailure()) return;
          }
}

TEST(DtrsmKernelsMc3, UnitPathsNeverReadTheReciprocalsAndOtherFlagsAreUnit) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (int64_t flag : {2, -1}) {
    run_and_check({true, true, false, true, 8, 8, flag}, 3, false);
    run_and_check({false, false, false, true, 7, 8, flag}, 4, false);
  }
  // NaN in every D pair on the unit path changes nothing.
  const tri t = wild_tri(6, 6, true, false, 9);
  std::vector<double> pk = pack("R", true, false, false, t, 0);
  aligned_doubles p1(static_cast<int64_t>(pk.size())), p2(static_cast<int64_t>(pk.size())), cp(64);
  std::memcpy(p1.p, pk.data(), pk.size() * 8);
  std::memcpy(p2.p, pk.data(), pk.size() * 8);
  for (int64_t g = 0; g < 2; ++g)
    for (int d : {0, 4, 7, 9}) p2.p[16 * g * g + 4 * g + 32 * g + 2 * d] = p2.p[16 * g * g + 4 * g + 32 * g + 2 * d + 1] = nan_;
  mat b1(4, 6, 4, 3), b2(4, 6, 4, 3);
  const int64_t m4 = 4, n = 6, stride = 24, ld = 4, unit = 0;
  qvn::mc3::dtrsm_kernel_right_upper_mc3(&m4, &n, p1.p, cp.p, &stride, b1.p(), &ld, &unit);
  qvn::mc3::dtrsm_kernel_right_upper_mc3(&m4, &n, p2.p, cp.p, &stride, b2.p(), &ld, &unit);
  EXPECT_TRUE(same_bits(b1.v.data(), b2.v.data(), static_cast<int64_t>(b1.v.size())));
}

TEST(DtrsmKernelsMc3, TenTimesIdentityMultipliesByTheStoredReciprocal) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (bool left : {false, true}) {
    tri t(8, 8, true, false, [](int64_t i, int64_t j) { return i == j ? 10.0 : 0.0; });
    std::vector<double> pk = pack(left ? "L" : "R", true, false, false, t, 0);
    aligned_doubles p(static_cast<int64_t>(pk.size())), cp(4 * 8 * 2 + 8);
    std::memcpy(p.p, pk.data(), pk.size() * 8);
    std::vector<double> b(64, 3.0);
    const int64_t n8 = 8, stride = 32, ld = 8, one = 1;
    if (left) qvn::mc3::dtrsm_kernel_left_upper_mc3(&n8, &n8, p.p, cp.p, &stride, b.data() + 7, &ld, &one);
    else qvn::mc3::dtrsm_kernel_right_upper_mc3(&n8, &n8, p.p, cp.p, &stride, b.data(), &ld, &one);
    for (double x : b) EXPECT_EQ(x, 0.30000000000000004);
  }
}

// Counts below one group write nothing at all.
TEST(DtrsmKernelsMc3, ShortCountsWriteNothing) {
  QVN_REQUIRE_TARGET(target::mc3);
  const double* none = static_cast<const double*>(qvn_test::no_access_page());
  const int64_t three = 3, eight = 8, ld = 8, one = 1, st = 32;
  double* lock = const_cast<double*>(none);
  qvn::mc3::dtrsm_kernel_right_upper_mc3(&three, &eight, none, lock, &st, lock, &ld, &one);
  qvn::mc3::dtrsm_kernel_right_lower_mc3(&three, &eight, none, lock, &st, lock, &ld, &one);
  qvn::mc3::dtrsm_kernel_left_upper_mc3(&eight, &three, none, lock, &st, lock, &ld, &one);
  qvn::mc3::dtrsm_kernel_left_lower_mc3(&eight, &three, none, lock, &st, lock, &ld, &one);
  SUCCEED();
}

TEST(DtrsmKernelsMc3, GuardPagesAroundTheTriangleAndB) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 50;
  for (bool left : {false, true})
    for (bool upper : {false, true})
      for (bool trans : {false, true})
        for (int64_t n : left ? std::vector<int64_t>{4, 12} : std::vector<int64_t>{3, 5, 8})
          run_and_check({left, upper, trans, false, n, 8, 1}, seed++, true);
}

}  // namespace

}  // namespace test_dtrsm_kernels_mc3

// The side-L leaf of the mc3 DTRMM recursion and what it runs: the
// panel-packed triangle (layout of every case, what is never read), the
// two pack-and-multiply kernels against their reference bit for bit and
// inside guard pages, the leaf on every case against long double, and the
// side-R selection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "blas3/d/mc3/dtrmm_mc3.h"
#include "blas3/d/mc3/dtrmm_ref_mc3.h"
#include "dtrxm_mc3_util.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dtrmm_leaf_mc3 {

namespace {

using namespace dtrxm_test;
using qvn_test::aligned_doubles;
using qvn_test::same_bits;
using qvn_test::target;

// W: op(A) when it is upper, op(A) reversed when it is lower.
double W(const tri& t, bool upper, bool trans, bool unit, int64_t i, int64_t j) {
  const int64_t n = t.n;
  const bool op_upper = upper != trans;
  return op_upper ? t.op(i, j, upper, trans, unit) : t.op(n - 1 - i, n - 1 - j, upper, trans, unit);
}

std::vector<double> expected_pack(const tri& t, bool upper, bool trans, bool unit) {
  std::vector<double> v;
  const int64_t n = t.n;
  for (int64_t q = 0; q < n / 4; ++q) {
    auto w = [&](int64_t i, int64_t j) { return W(t, upper, trans, unit, 4 * q + i, 4 * q + j); };
    v.insert(v.end(), {w(0, 0), 0.0, w(0, 1), w(1, 1), w(0, 2), w(1, 2), w(2, 2), 0.0, w(0, 3),
                       w(1, 3), w(2, 3), w(3, 3)});
    for (int64_t c = 4 * q + 4; c < n; ++c)
      for (int64_t i = 0; i < 4; ++i) v.push_back(W(t, upper, trans, unit, 4 * q + i, c));
  }
  return v;
}

std::vector<double> pack(const tri& t, const char* u, const char* tr, const char* d) {
  std::vector<double> buf(static_cast<size_t>(t.n * (t.n + 2) / 2 + 4), -9.0);
  qvn::mc3::dtrmm_pack_tri_mc3(u, tr, d, &t.n, t.a.data(), &t.lda, buf.data());
  return buf;
}

TEST(DtrmmPackTriMc3, EveryCaseHasTheLayout) {
  QVN_REQUIRE_TARGET(target::mc3);
  // The worked example: n = 8, "U", "N", non-unit, and "L", "N".
  tri t8(8, 8, true, false, [](int64_t i, int64_t j) { return 10.0 * (i + 1) + (j + 1); });
  const std::vector<double> g = pack(t8, "U", "N", "N");
  const double head[] = {11, 0, 12, 22, 13, 23, 33, 0, 14, 24, 34, 44, 15, 25, 35, 45};
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(same_bits(g[i], head[i])) << i;
  const double tail[] = {55, 0, 56, 66, 57, 67, 77, 0, 58, 68, 78, 88};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(g[28 + i], tail[i]);
  EXPECT_EQ(g[40], -9.0);
  tri l8(8, 8, false, false, [](int64_t i, int64_t j) { return 10.0 * (i + 1) + (j + 1); });
  const std::vector<double> gl = pack(l8, "L", "N", "N");
  const double lhead[] = {88, 0, 87, 77, 86, 76, 66, 0, 85, 75, 65, 55, 84, 74, 64, 54};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(gl[i], lhead[i]) << i;
  // Every case against the definition (the other triangle NaN, a unit
  // diagonal NaN), upper- and lower-case letters alike.
  uint32_t seed = 3;
  for (int64_t n : {4, 8, 12, 64})
    for (int s = 0; s < 8; ++s) {
      const bool upper = s & 4, trans = s & 2, unit = s & 1;
      const tri t = wild_tri(n, n + 1, upper, unit, seed++);
      const std::vector<double> want = expected_pack(t, upper, trans, unit);
      for (bool lc : {false, true}) {
        const std::vector<double> got =
            pack(t, upper ? (lc ? "u" : "U") : (lc ? "l" : "L"), trans ? (lc ? "t" : "T") : (lc ? "n" : "N"),
                 unit ? (lc ? "u" : "U") : (lc ? "n" : "N"));
        ASSERT_TRUE(same_bits(want.data(), got.data(), static_cast<int64_t>(want.size())))
            << n << " case " << s << " at " << qvn_test::first_diff(want.data(), got.data(), static_cast<int64_t>(want.size()));
        EXPECT_EQ(got[want.size()], -9.0);
      }
    }
  // Orders below 4 write nothing.
  tri t3(3, 3, true, false, [](int64_t, int64_t) { return 1.0; });
  const std::vector<double> none = pack(t3, "U", "N", "N");
  EXPECT_EQ(none[0], -9.0);
}

// One kernel run: the case picks the kernel as the leaf does.
void packmul_run(bool upper, bool trans, bool unit, int64_t M, int64_t N, uint32_t seed,
                 bool guarded) {
  const tri t = wild_tri(M, M + 2, upper, unit, seed);
  const std::vector<double> pk = pack(t, upper ? "U" : "L", trans ? "T" : "N", unit ? "U" : "N");
  const size_t plen = static_cast<size_t>(M * (M + 2) / 2);
  const bool op_upper = upper != trans;
  const int64_t ldb = guarded ? M : M + 3;
  mat b(M, N, ldb, seed + 1);
  const std::vector<double> b0 = b.v;
  qvn_test::guarded_array<double> gp(plen, true), gw(static_cast<size_t>(8 * M), true),
      gb(static_cast<size_t>(ldb * N), true);
  aligned_doubles ap(static_cast<int64_t>(plen)), aw(8 * M);
  double* packed = guarded ? gp.data : ap.p;
  double* bcast = guarded ? gw.data : aw.p;
  double* B = guarded ? gb.data : b.p();
  std::memcpy(packed, pk.data(), plen * 8);
  if (guarded) std::memcpy(B, b.v.data(), static_cast<size_t>(ldb * N) * 8);
  const int64_t uf = unit ? 1 : 0;
  if (op_upper) qvn::mc3::dtrmm_packmul_n_mc3(&M, &N, packed, bcast, B, &ldb, &uf);
  else qvn::mc3::dtrmm_packmul_t_mc3(&M, &N, packed, bcast, B + (M - 1), &ldb, &uf);
  // X(r, j) is B(r, j) or B(M-1-r, j); U = W with 1.0 on a unit diagonal.
  auto xrow = [&](int64_t r) { return op_upper ? r : M - 1 - r; };
  const int64_t groups = N / 4;
  for (int64_t j = 0; j < N; ++j)
    for (int64_t r = 0; r < M; ++r) {
      const double got = B[xrow(r) + j * ldb];
      if (j >= 4 * groups) {
        ASSERT_TRUE(same_bits(got, b0[xrow(r) + j * ldb]));
        continue;
      }
      auto x = [&](int64_t k) { return b0[xrow(k) + j * ldb]; };
      std::vector<double> terms;
      const bool even = r % 4 == 0 || r % 4 == 2;
      const double u = W(t, upper, trans, unit, r, r);
      terms.push_back(even && unit ? x(r) : u * x(r));
      for (int64_t k = r + 1; k < M; ++k) terms.push_back(W(t, upper, trans, unit, r, k) * x(k));
      const double want = qvn::ref::chain_sum(terms, !even);
      ASSERT_TRUE(same_bits(got, want)) << "case " << upper << trans << unit << " M=" << M
                                         << " r=" << r << " j=" << j << ": " << got << " vs " << want;
    }
}

TEST(DtrmmPackmulMc3, BothKernelsMatchTheReference) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 100;
  for (int s = 0; s < 8; ++s)
    for (int64_t M : {4, 8, 12, 64})
      for (int64_t N : {4, 6, 9}) {
        packmul_run(s & 4, s & 2, s & 1, M, N, seed++, false);
        if (HasFatalFailure()) return;
      }
}

TEST(DtrmmPackmulMc3, GuardPagesAndShortColumnCounts) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 200;
  for (int s = 0; s < 8; ++s) packmul_run(s & 4, s & 2, s & 1, 8, 5, seed++, true);
  // Fewer than four columns: nothing read or written.
  const double* none = static_cast<const double*>(qvn_test::no_access_page());
  double* lock = const_cast<double*>(none);
  for (int64_t n : {3, 0, -2}) {
    const int64_t m = 8, ld = 8, u = 0;
    qvn::mc3::dtrmm_packmul_n_mc3(&m, &n, none, lock, lock, &ld, &u);
    qvn::mc3::dtrmm_packmul_t_mc3(&m, &n, none, lock, lock, &ld, &u);
  }
}

// Rows 4p+1 and 4p+3 start from +0.0, rows 4p and 4p+2 from the diagonal
// term: all terms -0.0 gives +0.0 in the first and -0.0 in the second.
TEST(DtrmmPackmulMc3, SignedZeroOfTheTwoRowKinds) {
  QVN_REQUIRE_TARGET(target::mc3);
  tri t(4, 4, true, false, [](int64_t, int64_t) { return 1.0; });
  const std::vector<double> pk = pack(t, "U", "N", "N");
  aligned_doubles p(12), w(32);
  std::memcpy(p.p, pk.data(), 12 * 8);
  std::vector<double> b(16, -0.0);
  const int64_t m = 4, n = 4, ld = 4, u = 0;
  qvn::mc3::dtrmm_packmul_n_mc3(&m, &n, p.p, w.p, b.data(), &ld, &u);
  for (int64_t j = 0; j < 4; ++j) {
    EXPECT_TRUE(same_bits(b[0 + 4 * j], -0.0));
    EXPECT_TRUE(same_bits(b[1 + 4 * j], 0.0));
    EXPECT_TRUE(same_bits(b[2 + 4 * j], -0.0));
    EXPECT_TRUE(same_bits(b[3 + 4 * j], 0.0));
  }
}

// ---- the leaf ---------------------------------------------------------------

struct leaf_areas {
  aligned_doubles tri{2112 + 16}, bcast{512 + 16};
  qvn::dtrmm_level lv[3];
  leaf_areas() {
    for (auto& l : lv) l = {64, 1000, 0, tri.p, bcast.p};
  }
};

TEST(DtrmmLeafLeftMc3, EveryCaseAgreesWithLongDouble) {
  QVN_REQUIRE_TARGET(target::mc3);
  leaf_areas w;
  uint32_t seed = 300;
  for (int s = 0; s < 8; ++s)
    for (int64_t m : {1, 3, 4, 5, 6, 7, 13, 64})
      for (int64_t n : {1, 3, 4, 9}) {
        const tri_case c{true, (s & 4) != 0, (s & 2) != 0, (s & 1) != 0};
        const tri t = wild_tri(m, m + 1, c.upper, c.unit, seed++);
        mat b(m, n, m + 2, seed++);
        const product want = trmm_ld(c, m, n, 1.0, t, b.p(), b.ld);
        const char up = c.upper, nt = !c.trans, tt = c.trans;
        const double one = 1.0;
        const int64_t last = 2;
        qvn::mc3::dtrmm_leaf_left_mc3(&up, &nt, &tt, c.unit ? "U" : "n", &m, &n, &one,
                                      t.a.data(), &t.lda, b.p(), &b.ld, 2, &last, w.lv);
        expect_close(want, m, n, m, b.p(), b.ld, name(c));
        EXPECT_TRUE(b.outside_intact()) << name(c);
      }
}

// Small integers: every step is exact, so the leaf equals the plain loops.
TEST(DtrmmLeafLeftMc3, ExactOnSmallIntegers) {
  QVN_REQUIRE_TARGET(target::mc3);
  leaf_areas w;
  for (int s = 0; s < 8; ++s) {
    const bool upper = s & 4, trans = s & 2, unit = s & 1;
    const int64_t m = 23, n = 10;
    tri t(m, m, upper, unit, [](int64_t i, int64_t j) { return double((i * 5 + j * 3) % 7 - 3); });
    mat b(m, n, m, 1);
    for (int64_t i = 0; i < m * n; ++i) b.v[i] = double(i % 11 - 5);
    mat b2 = b;
    const char up = upper, nt = !trans, tt = 0;
    const double one = 1.0;
    const int64_t last = 2;
    qvn::mc3::dtrmm_leaf_left_mc3(&up, &nt, &tt, unit ? "U" : "N", &m, &n, &one, t.a.data(),
                                  &t.lda, b.p(), &b.ld, 1, &last, w.lv);
    qvn::mc3::dtrmm_unblocked_mc3("L", upper ? "U" : "L", trans ? "T" : "N", unit ? "U" : "N", &m,
                                  &n, &one, t.a.data(), &t.lda, b2.p(), &b2.ld);
    EXPECT_EQ(b.v, b2.v) << s;
  }
}

TEST(DtrmmRightSmallSelectMc3, EachFlagPairReachesItsKernel) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 400;
  for (int s = 0; s < 8; ++s) {
    const tri_case c{false, (s & 4) != 0, (s & 2) != 0, (s & 1) != 0};
    for (int64_t n : {5, 13}) {
      const int64_t m = 7;
      const tri t = wild_tri(n, n, c.upper, c.unit, seed++);
      mat b(m, n, m, seed++);
      const double alpha = -1.5;
      const product want = trmm_ld(c, m, n, alpha, t, b.p(), b.ld);
      const char up = c.upper, nt = !c.trans, tt = 7;  // the T flag is not read
      const int64_t last = 2;
      qvn::mc3::dtrmm_right_small_select_mc3(&up, &nt, &tt, c.unit ? "U" : "N", &m, &n, &alpha,
                                             t.a.data(), &t.lda, b.p(), &b.ld, 2, &last, nullptr);
      expect_close(want, m, n, n, b.p(), b.ld, name(c));
    }
  }
}

}  // namespace

}  // namespace test_dtrmm_leaf_mc3

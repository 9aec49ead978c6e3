// STRSM and STRMM of the def target and the reproducible mode, end to end:
// every option case against a long-double check at orders around the block
// edges (64, 128, 256) with m != n, alpha 0 clearing B without reading A,
// the unit diagonal never read, the subnormal diagonal sent to the plain
// loops, and the reproducible road's independence of where the data lie.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "blas3/s/strxm.h"
#include "strxm_test_util.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_strxm_roads {

namespace {

using namespace strxm_test;
using qvn_test::target;

struct road {
  const char* name;
  target t;
  qvn::strxm_sig* trsm;
  qvn::strxm_sig* trmm;
  qvn::strxm_sig* unblocked;
  int32_t (*subnormal)(const int64_t*, const float*, const int64_t*);
};
const road k_roads[] = {
    {"def", target::def, qvn::def::strsm_def, qvn::def::strmm_def, qvn::def::strsm_unblocked_def,
     qvn::def::svec_any_subnormal_def},
    {"cbwr", target::cbwr, qvn::cbwr::strsm_cbwr, qvn::cbwr::strmm_cbwr,
     qvn::cbwr::strsm_unblocked_cbwr, qvn::cbwr::svec_any_subnormal_cbwr},
};

// The kernel-object variants of the mc, mc3 and avx targets.
struct variant {
  const char* name;
  target t;
  qvn::strxm_sig* trsm;
  qvn::strxm_sig* trmm;
};
const variant k_variants[] = {{"mc", target::mc, qvn::mc::strsm_mc, qvn::mc::strmm_mc},
                              {"mc3", target::mc3, qvn::mc3::strsm_mc3, qvn::mc3::strmm_mc3},
                              {"avx", target::avx, qvn::avx::strsm_avx, qvn::avx::strmm_avx}};

void call(qvn::strxm_sig* f, const opcase& c, const block& a, block& b, float alpha) {
  const char s[2] = {c.side, 0}, u[2] = {c.uplo, 0}, t[2] = {c.trans, 0}, d[2] = {c.diag, 0};
  const int64_t m = b.m, n = b.n, lda = a.ld, ldb = b.ld;
  f(s, u, t, d, &m, &n, &alpha, a.p, &lda, b.p, &ldb, 1, 1, 1, 1);
}

std::string label(const road& r, const opcase& c, int64_t m, int64_t n) {
  return std::string(r.name) + " " + c.side + c.uplo + c.trans + c.diag + " m=" +
         std::to_string(m) + " n=" + std::to_string(n);
}

TEST(StrxmRoads, EveryCaseMatchesLongDouble) {
  const struct { int64_t m, n; } shapes[] = {{1, 1}, {65, 7}, {7, 65}, {130, 33},
                                             {33, 129}, {257, 20}, {20, 300}};
  const float alphas[] = {1.0f, -0.75f};
  for (const road& r : k_roads) {
    if (!qvn_test::can_run_case(r.t, "road", r.name)) continue;
    for (const opcase& c : all_cases())
      for (const auto& s : shapes) {
        const int64_t k = c.side == 'L' ? s.m : s.n;
        const block a = triangle(k, c.uplo == 'U', c.diag == 'U', k + 3, 1);
        block b0(s.m, s.n, s.m + 2, 3);
        fill_mixed(b0);
        for (float alpha : alphas) {
          const double tol = 8.0 * static_cast<double>(k + 8) * std::ldexp(1.0, -24);
          block x = copy_of(b0, s.m + 2, 3);
          call(r.trsm, c, a, x, alpha);
          EXPECT_LE(worst_error(c, a, b0, x, alpha, true), tol)
              << "strsm " << label(r, c, s.m, s.n) << " alpha " << alpha;
          block y = copy_of(b0, s.m + 2, 3);
          call(r.trmm, c, a, y, alpha);
          EXPECT_LE(worst_error(c, a, b0, y, alpha, false), tol)
              << "strmm " << label(r, c, s.m, s.n) << " alpha " << alpha;
        }
      }
  }
}

// The kernel-object variants of the mc, mc3 and avx targets (recursive
// solvers and splitters over SGEMM), at orders around their level blocks.
TEST(StrxmRoads, TargetVariantsMatchLongDouble) {
  const struct { int64_t m, n; } shapes[] = {{1, 1},   {9, 17},   {17, 9},   {70, 65},
                                             {257, 40}, {40, 257}, {530, 24}, {24, 530}};
  for (const variant& v : k_variants) {
    if (!qvn_test::can_run_case(v.t, "variant", v.name)) continue;
    for (const opcase& c : all_cases())
      for (const auto& s : shapes) {
        const int64_t k = c.side == 'L' ? s.m : s.n;
        const block a = triangle(k, c.uplo == 'U', c.diag == 'U', k + 3, 1);
        block b0(s.m, s.n, s.m + 2, 3);
        fill_mixed(b0);
        for (float alpha : {1.0f, -0.75f}) {
          const double tol = 8.0 * static_cast<double>(k + 8) * std::ldexp(1.0, -24);
          block x = copy_of(b0, s.m + 2, 3);
          call(v.trsm, c, a, x, alpha);
          const std::string where = std::string(v.name) + " " + c.side + c.uplo + c.trans + c.diag +
                                    " m=" + std::to_string(s.m) + " n=" + std::to_string(s.n) +
                                    " alpha " + std::to_string(alpha);
          EXPECT_LE(worst_error(c, a, b0, x, alpha, true), tol) << "strsm " << where;
          block y = copy_of(b0, s.m + 2, 3);
          call(v.trmm, c, a, y, alpha);
          EXPECT_LE(worst_error(c, a, b0, y, alpha, false), tol) << "strmm " << where;
        }
      }
  }
}

// alpha 0 stores +0.0 over B and reads no element of A that could matter:
// A is all NaN. (A NaN alpha is not 0: it spreads into B.)
TEST(StrxmRoads, AlphaZeroClearsWithoutReadingA) {
  std::vector<road> all(std::begin(k_roads), std::end(k_roads));
  for (const variant& v : k_variants) all.push_back({v.name, v.t, v.trsm, v.trmm, nullptr, nullptr});
  for (const road& r : all) {
    if (!qvn_test::can_run_case(r.t, "road", r.name)) continue;
    for (const opcase& c : all_cases()) {
      const int64_t m = 70, n = 30, k = c.side == 'L' ? m : n;
      const block a(k, k, k, 0, NAN);
      for (qvn::strxm_sig* f : {r.trsm, r.trmm}) {
        block b(m, n, m + 1, 1);
        fill_mixed(b);
        b(5, 5) = NAN;
        call(f, c, a, b, 0.0f);
        bool zero = true;
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) zero &= b(i, j) == 0.0f && !std::signbit(b(i, j));
        EXPECT_TRUE(zero) << label(r, c, m, n);
        block e(m, n, m, 0, 1.0f);
        call(f, c, triangle(k, c.uplo == 'U', c.diag == 'U', k), e, NAN);
        EXPECT_TRUE(std::isnan(e(0, 0))) << "NaN alpha " << label(r, c, m, n);
      }
    }
  }
}

TEST(StrxmRoads, SubnormalTestCountsEveryElement) {
  const float sub = 1e-40f;
  struct row {
    int64_t count;
    int64_t where;  // index of the subnormal, -1 none
    int32_t want;
  };
  const row rows[] = {{0, 0, 0}, {3, 2, 1}, {4, 3, 1}, {5, 4, 1}, {5, -1, 0}, {9, 8, 1}};
  for (const road& r : k_roads) {
    if (!qvn_test::can_run_case(r.t, "road", r.name)) continue;
    for (const row& w : rows) {
      // Along a diagonal (stride 7); zeros, infinities and NaNs do not count.
      std::vector<float> x(7 * 10, sub);
      for (int64_t i = 0; i < 10; ++i) x[7 * i] = i % 3 == 0 ? 0.0f : i % 3 == 1 ? INFINITY : NAN;
      if (w.where >= 0) x[7 * w.where] = -sub;
      const int64_t stride = 7;
      EXPECT_EQ(r.subnormal(&w.count, x.data(), &stride), w.want)
          << r.name << " count " << w.count;
    }
  }
}

// A subnormal anywhere on a non-unit diagonal sends the whole call, alpha
// untouched, to the plain loops; a unit diagonal, or exact zeros, go the
// blocked way.
TEST(StrxmRoads, SubnormalDiagonalTakesThePlainLoops) {
  for (const road& r : k_roads) {
    if (!qvn_test::can_run_case(r.t, "road", r.name)) continue;
    for (const opcase& c : all_cases()) {
      if (c.diag != 'N') continue;
      const int64_t m = 90, n = 70, k = c.side == 'L' ? m : n;
      block a = triangle(k, c.uplo == 'U', false, k);
      a(k - 1, k - 1) = 1e-40f;
      block b0(m, n, m);
      fill_mixed(b0);
      for (float alpha : {0.5f, 0.0f}) {
        block x = copy_of(b0, m), y = copy_of(b0, m);
        call(r.trsm, c, a, x, alpha);
        call(r.unblocked, c, a, y, alpha);
        EXPECT_TRUE(same_bits(x, y)) << label(r, c, m, n) << " alpha " << alpha;
      }
    }
  }
}

// The reproducible road gives the same bits wherever A and B lie, with
// their columns at one 16-byte alignment: the reproducible SGEMM under the
// updates rounds its transposed products by the alignment of its operands,
// so A and B move by whole 16-byte steps here (the kernels of this road
// ignore every placement; their own tests move A and B by single floats).
TEST(StrxmRoads, ReproducibleResultsIgnorePlacement) {
  if (!qvn_test::can_run_case(target::cbwr, "road", "cbwr")) return;
  for (const opcase& c : all_cases()) {
    const int64_t m = 150, n = 75, k = c.side == 'L' ? m : n;
    const block a0 = triangle(k, c.uplo == 'U', c.diag == 'U', (k + 3) & ~int64_t{3}, 0);
    const int64_t k4 = (k + 3) & ~int64_t{3};
    const block a1 = copy_of(a0, k4 + 4, 4), a2 = copy_of(a0, k4 + 8, 12);
    block b0(m, n, m);
    fill_mixed(b0);
    for (qvn::strxm_sig* f : {qvn::cbwr::strsm_cbwr, qvn::cbwr::strmm_cbwr}) {
      block x0 = copy_of(b0, m + 2, 0), x1 = copy_of(b0, m + 6, 4), x2 = copy_of(b0, m + 10, 8);
      call(f, c, a0, x0, 0.5f);
      call(f, c, a1, x1, 0.5f);
      call(f, c, a2, x2, 0.5f);
      EXPECT_TRUE(same_bits(x0, x1) && same_bits(x0, x2)) << c.side << c.uplo << c.trans << c.diag;
    }
  }
}

// Operands flush against inaccessible pages, at both ends: no routine of
// either road reads or writes outside A's triangle block or B.
TEST(StrxmRoads, OperandsAgainstGuardPages) {
  for (const road& r : k_roads) {
    if (!qvn_test::can_run_case(r.t, "road", r.name)) continue;
    for (const opcase& c : all_cases()) {
      const int64_t m = 67, n = 13, k = c.side == 'L' ? m : n;
      const block a0 = triangle(k, c.uplo == 'U', c.diag == 'U', k);
      block b0(m, n, m);
      fill_mixed(b0);
      for (bool at_end : {true, false}) {
        for (qvn::strxm_sig* f : {r.trsm, r.trmm, r.unblocked}) {
          qvn_test::guard_pages ga(sizeof(float) * k * k), gb(sizeof(float) * m * n);
          ASSERT_TRUE(ga.map && gb.map);
          block a, b;
          a.m = a.n = a.ld = k;
          a.p = at_end ? ga.ending<float>(k * k) : ga.starting<float>();
          b.m = m, b.n = n, b.ld = m;
          b.p = at_end ? gb.ending<float>(m * n) : gb.starting<float>();
          for (int64_t j = 0; j < k; ++j)
            for (int64_t i = 0; i < k; ++i) a(i, j) = a0(i, j);
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < m; ++i) b(i, j) = b0(i, j);
          call(f, c, a, b, 0.5f);
        }
      }
    }
  }
}

// alpha 0: STRMM, and STRSM with a unit diagonal, do not touch A at all.
TEST(StrxmRoads, AlphaZeroLeavesAUntouched) {
  const float* none = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  for (const road& r : k_roads) {
    if (!qvn_test::can_run_case(r.t, "road", r.name)) continue;
    for (const opcase& c : all_cases()) {
      block a;
      a.p = const_cast<float*>(none);
      a.m = a.n = a.ld = 40;
      block b(40, 40, 40);
      fill_mixed(b);
      call(r.trmm, c, a, b, 0.0f);
      if (c.diag == 'U') call(r.trsm, c, a, b, 0.0f);
      EXPECT_EQ(b(39, 39), 0.0f);
    }
  }
}

}  // namespace

}  // namespace test_strxm_roads

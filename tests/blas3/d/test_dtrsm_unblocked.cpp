// The unblocked DTRSM solvers of every SSE/AVX target: each equals the
// scalar reference of its dot-product grouping bit for bit, solves all
// sixteen option cases accurately, honours the zero-alpha, unit-diagonal and
// empty-size rules, stays inside its operands, and depends on the alignment
// of B only where its grouping says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/d/dtrsm.h"
#include "blas3/d/dtrsm_unblocked_ref.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_dtrsm_util.h"

namespace test_dtrsm_unblocked {

namespace {

using qvn::ref::trsm_dot;
using qvn_test::target;
using qvn_test::trsm_case;

struct member {
  const char* name;
  target tgt;
  trsm_dot dot;
  qvn::dtrxm11_sig* fn;
};

const member k_members[] = {
    {"def", target::def, trsm_dot::seq8_peel, &qvn::def::dtrsm_unblocked_def},
    {"cbwr", target::cbwr, trsm_dot::seq8, &qvn::cbwr::dtrsm_unblocked_cbwr},
    {"mc", target::mc, trsm_dot::seq8_peel, &qvn::mc::dtrsm_unblocked_mc},
    {"mc3", target::mc3, trsm_dot::seq8, &qvn::mc3::dtrsm_unblocked_mc3},
    {"avx", target::avx, trsm_dot::seq16, &qvn::avx::dtrsm_unblocked_avx},
};

void reference(trsm_dot d, const trsm_case& c, int64_t m, int64_t n, double alpha, const double* a,
               int64_t lda, double* b, int64_t ldb) {
  using qvn::ref::dtrsm_unblocked_ref;
  if (d == trsm_dot::seq16)
    dtrsm_unblocked_ref<trsm_dot::seq16>(c.side, c.uplo, c.trans, c.diag, m, n, alpha, a, lda, b, ldb);
  else if (d == trsm_dot::seq8)
    dtrsm_unblocked_ref<trsm_dot::seq8>(c.side, c.uplo, c.trans, c.diag, m, n, alpha, a, lda, b, ldb);
  else
    dtrsm_unblocked_ref<trsm_dot::seq8_peel>(c.side, c.uplo, c.trans, c.diag, m, n, alpha, a, lda,
                                             b, ldb);
}

void call(const member& mb, const trsm_case& c, int64_t m, int64_t n, double alpha, const double* a,
          int64_t lda, double* b, int64_t ldb) {
  mb.fn(&c.side, &c.uplo, &c.trans, &c.diag, &m, &n, &alpha, a, &lda, b, &ldb);
}

// Every member against its reference, bit for bit, in all sixteen cases; B
// at both 8-byte phases of a 16-byte boundary (the peeling members group
// their dot products differently there) and with leading dimensions beyond
// the window. Sizes put dot products of 8 to 40 terms through every stage.
TEST(DtrsmUnblocked, EachMemberMatchesItsReferenceBitwise) {
  struct shape { int64_t m, n, extra; double alpha; };
  const shape shapes[] = {{9, 5, 0, 1.0}, {17, 6, 3, -0.75}, {40, 7, 1, 1.0 / 3}, {3, 19, 2, 2.5}};
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.tgt, "unblocked solver", mb.name)) continue;
    for (const trsm_case& c : qvn_test::all_trsm_cases())
      for (const shape& s : shapes)
        for (int64_t phase : {0, 1}) {
          const int64_t k = c.left() ? s.m : s.n;
          const int64_t lda = k + s.extra, ldb = s.m + s.extra + phase;
          std::vector<double> a = qvn_test::make_tri(c, k, lda, 11);
          // Full-width values off the diagonal so that any other grouping
          // changes the last bits.
          for (int64_t j = 0; j < k; ++j)
            for (int64_t i = 0; i < k; ++i)
              if (i != j && !std::isnan(a[i + j * lda])) a[i + j * lda] *= 3.0 + i * 0.01;
          std::vector<double> b = qvn_test::make_b(s.m, s.n, ldb, 12);
          qvn_test::aligned_doubles got(static_cast<int64_t>(b.size()), phase);
          qvn_test::aligned_doubles want(static_cast<int64_t>(b.size()), phase);
          std::memcpy(got.p, b.data(), b.size() * sizeof(double));
          std::memcpy(want.p, b.data(), b.size() * sizeof(double));
          call(mb, c, s.m, s.n, s.alpha, a.data(), lda, got.p, ldb);
          reference(mb.dot, c, s.m, s.n, s.alpha, a.data(), lda, want.p, ldb);
          const int64_t d = qvn_test::first_diff(got.p, want.p, got.len);
          EXPECT_EQ(d, -1) << mb.name << " " << c.name() << " m=" << s.m << " n=" << s.n
                           << " phase " << phase << " first differing element " << d;
        }
  }
}

// The solution of every case against a long-double residual, over orders
// that cross every unroll and grouping boundary; m != n throughout, the
// largest orders in a few cases only.
TEST(DtrsmUnblocked, SolvesEveryCaseAccurately) {
  struct order { int64_t k, other; bool all_cases; };
  const order orders[] = {{1, 2, true},    {3, 5, true},    {7, 4, true},    {31, 3, true},
                          {32, 5, true},   {33, 2, true},   {64, 3, true},   {127, 2, false},
                          {128, 3, false}, {129, 2, false}, {255, 1, false}, {256, 2, false},
                          {257, 1, false}, {513, 1, false}, {1025, 1, false}};
  const auto cases = qvn_test::all_trsm_cases();
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.tgt, "unblocked solver", mb.name)) continue;
    for (const order& o : orders)
      for (size_t ci = 0; ci < cases.size(); ++ci) {
        // Large orders: one case of each side and transposition, rotating.
        if (!o.all_cases && ci % 4 != static_cast<size_t>(o.k) % 4) continue;
        const trsm_case& c = cases[ci];
        const int64_t m = c.left() ? o.k : o.other, n = c.left() ? o.other : o.k;
        const int64_t lda = o.k + 1, ldb = m + 2;
        const double alpha = ci % 2 ? 1.0 : -1.25;
        std::vector<double> a = qvn_test::make_tri(c, o.k, lda, 21 + static_cast<uint32_t>(ci));
        std::vector<double> b0 = qvn_test::make_b(m, n, ldb, 22);
        std::vector<double> x = b0;
        call(mb, c, m, n, alpha, a.data(), lda, x.data(), ldb);
        qvn_test::expect_trsm_residual(c, m, n, alpha, a.data(), lda, b0.data(), x.data(), ldb,
                                       std::string(mb.name) + " " + c.name() + " k=" +
                                           std::to_string(o.k));
      }
  }
}

// alpha = 0 (either sign) stores +0.0 over B without reading A (all NaN
// here) or B's NaNs; empty and negative sizes write nothing and read
// neither alpha nor A (null pointers); a NaN on a unit diagonal never
// reaches the result; "C" and lower-case letters act as "T" and capitals.
TEST(DtrsmUnblocked, EdgeRules) {
  const double nan = qvn_test::kTrsmNaN;
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.tgt, "unblocked solver", mb.name)) continue;
    for (const trsm_case& c : qvn_test::all_trsm_cases()) {
      const int64_t m = 5, n = 14, ldb = 7, k = c.left() ? m : n;
      std::vector<double> anan(static_cast<size_t>(k * k), nan);
      for (double alpha : {0.0, -0.0}) {
        std::vector<double> b = qvn_test::make_b(m, n, ldb, 3);
        b[1] = nan;
        b[ldb + 2] = std::numeric_limits<double>::infinity();
        call(mb, c, m, n, alpha, anan.data(), k, b.data(), ldb);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < ldb; ++i) {
            const double v = b[i + j * ldb];
            if (i < m)
              EXPECT_TRUE(v == 0.0 && !std::signbit(v)) << mb.name << " " << c.name();
            else
              EXPECT_EQ(v, -777.0) << mb.name << " row beyond m written";
          }
      }
      for (auto mn : {std::pair<int64_t, int64_t>{0, 4}, {4, 0}}) {
        int64_t mm = mn.first, nn = mn.second, ld = 4;
        mb.fn(&c.side, &c.uplo, &c.trans, &c.diag, &mm, &nn, nullptr, nullptr, &ld, nullptr, &ld);
      }
      for (auto mn : {std::pair<int64_t, int64_t>{-3, 4}, {4, -2}}) {
        double keep = 5.0, al = 0.0;
        int64_t mm = mn.first, nn = mn.second, ld = 4;
        mb.fn(&c.side, &c.uplo, &c.trans, &c.diag, &mm, &nn, &al, nullptr, &ld, &keep, &ld);
        EXPECT_EQ(keep, 5.0) << mb.name;
      }
      if (c.unit()) {
        const int64_t lda = k + 1;
        std::vector<double> a = qvn_test::make_tri(c, k, lda, 5);  // unit diagonal is NaN
        std::vector<double> b = qvn_test::make_b(m, n, ldb, 6);
        call(mb, c, m, n, 0.5, a.data(), lda, b.data(), ldb);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i)
            ASSERT_FALSE(std::isnan(b[i + j * ldb])) << mb.name << " " << c.name();
      }
      // "C" and lower-case letters.
      const int64_t lda = k;
      trsm_case t = c;
      t.trans = 'T';
      std::vector<double> a = qvn_test::make_tri(t, k, lda, 8);
      std::vector<double> b1 = qvn_test::make_b(m, n, ldb, 9), b2 = b1;
      trsm_case lc{static_cast<char>(c.side + 32), static_cast<char>(c.uplo + 32), 'C',
                   static_cast<char>(c.diag + 32)};
      call(mb, t, m, n, 0.5, a.data(), lda, b1.data(), ldb);
      call(mb, lc, m, n, 0.5, a.data(), lda, b2.data(), ldb);
      EXPECT_TRUE(qvn_test::same_bits(b1.data(), b2.data(), static_cast<int64_t>(b1.size())))
          << mb.name << " " << c.name();
    }
  }
}

// A zero in B still multiplies: 0 * inf gives NaN (nothing is skipped), and
// a zero diagonal entry divides to infinity.
TEST(DtrsmUnblocked, NoEntryIsTestedForZero) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.tgt, "unblocked solver", mb.name)) continue;
    // Left, upper, not transposed: b(1) = 0 multiplies a(0,1) = inf.
    double a[4] = {1.0, nan(""), inf, 1.0};
    double b[2] = {1.0, 0.0};
    call(mb, {'L', 'U', 'N', 'N'}, 2, 1, 1.0, a, 2, b, 2);
    EXPECT_TRUE(std::isnan(b[0])) << mb.name;
    double z[1] = {0.0}, y[3] = {1.0, -2.0, 0.0};
    call(mb, {'R', 'L', 'N', 'N'}, 3, 1, 1.0, z, 1, y, 3);
    EXPECT_EQ(y[0], inf);
    EXPECT_EQ(y[1], -inf);
    EXPECT_TRUE(std::isnan(y[2]));
  }
}

// Results of the members that never look at addresses are the same for B
// at any 8-byte phase; the peeling members (def, mc) may differ, and do for
// these values, in the transposed left-side cases.
TEST(DtrsmUnblocked, AlignmentDependenceOnlyWherePeeling) {
  const trsm_case c{'L', 'U', 'T', 'N'};
  const int64_t m = 37, n = 3, lda = m, ldb = m;
  std::vector<double> a = qvn_test::make_tri(c, m, lda, 31);
  for (int64_t j = 0; j < m; ++j)
    for (int64_t i = 0; i < j; ++i) a[i + j * lda] *= 7.3;
  std::vector<double> b = qvn_test::make_b(m, n, ldb, 32);
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.tgt, "unblocked solver", mb.name)) continue;
    qvn_test::aligned_doubles x0(static_cast<int64_t>(b.size()), 0), x1(static_cast<int64_t>(b.size()), 1);
    std::memcpy(x0.p, b.data(), b.size() * sizeof(double));
    std::memcpy(x1.p, b.data(), b.size() * sizeof(double));
    call(mb, c, m, n, 1.0, a.data(), lda, x0.p, ldb);
    call(mb, c, m, n, 1.0, a.data(), lda, x1.p, ldb);
    const bool same = qvn_test::same_bits(x0.p, x1.p, x0.len);
    if (mb.dot == trsm_dot::seq8_peel)
      EXPECT_FALSE(same) << mb.name << ": expected a different grouping at the other phase";
    else
      EXPECT_TRUE(same) << mb.name;
  }
}

// B placed flush against guard pages on both sides, and A too: no member
// reads or writes one element outside its operands, in any case, at sizes
// that leave every kind of tail.
TEST(DtrsmUnblocked, StaysInsideItsOperands) {
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.tgt, "unblocked solver", mb.name)) continue;
    for (const trsm_case& c : qvn_test::all_trsm_cases())
      for (int64_t m : {1, 7, 19, 35}) {
        const int64_t n = 37 - m, k = c.left() ? m : n;
        std::vector<double> a0 = qvn_test::make_tri(c, k, k, 41);
        std::vector<double> b0 = qvn_test::make_b(m, n, m, 42);
        for (int end : {0, 1}) {
          qvn_test::guard_pages ga(a0.size() * sizeof(double)), gb(b0.size() * sizeof(double));
          ASSERT_NE(ga.map, nullptr);
          ASSERT_NE(gb.map, nullptr);
          double* a = end ? ga.ending<double>(a0.size()) : ga.starting<double>();
          double* b = end ? gb.ending<double>(b0.size()) : gb.starting<double>();
          std::memcpy(a, a0.data(), a0.size() * sizeof(double));
          std::memcpy(b, b0.data(), b0.size() * sizeof(double));
          call(mb, c, m, n, 1.5, a, k, b, m);
        }
      }
  }
}

}  // namespace

}  // namespace test_dtrsm_unblocked

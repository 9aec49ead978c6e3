// The avx target's DTRSM leaf: the packed triangle (worked example streams
// and every case against its reference program), the 24 solve kernels bit
// for bit against the reference solve, and the two leaf drivers against the
// same steps done by the reference solve, the unpacked DGEMM and the
// unblocked solver, with residual checks in long double and operands flush
// against inaccessible pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "blas3/d/avx/dtrsm_avx_kernels.h"
#include "blas3/d/avx/dtrsm_avx_ref.h"
#include "blas3/d/dgemm.h"
#include "blas3/d/dtrsm.h"
#include "test_dtrxm_avx_util.h"

namespace test_dtrsm_avx_leaf {

namespace {

using namespace dtrxm_avx_test;
using qvn::ref::dtrsm_view;
using qvn_test::target;

// ---- packing ------------------------------------------------------------------------------

// Worked example streams, written out entry by entry.
TEST(DtrsmPackAvx, WorkedStreams) {
  QVN_REQUIRE_TARGET(target::avx);
  const int64_t ld = 9;
  std::vector<double> A(ld * 9);
  for (int64_t j = 0; j < 9; ++j)
    for (int64_t i = 0; i < ld; ++i) A[i + j * ld] = 100.0 * i + j + 1.0;  // a(i, j)
  auto a = [&](int64_t i, int64_t j) { return A[i + j * ld]; };
  auto inv = [&](int64_t i) { return 1.0 / a(i, i); };
  struct doc {
    const char *side, *uplo, *trans, *diag;
    bool recip;
    int64_t n;
    std::vector<double> want;
  };
  const doc docs[] = {
      // Left, A lower, transposed (op(A) upper, backward), order 8, reciprocals.
      {"L", "L", "T", "N", true, 8,
       {inv(7), a(7, 6), inv(6), a(7, 5), a(6, 5), inv(5), a(7, 4), a(6, 4), a(5, 4), inv(4),
        a(7, 3), a(7, 2), a(7, 1), a(7, 0), a(6, 3), a(6, 2), a(6, 1), a(6, 0), a(5, 3), a(5, 2),
        a(5, 1), a(5, 0), a(4, 3), a(4, 2), a(4, 1), a(4, 0), inv(3), a(3, 2), inv(2), a(3, 1),
        a(2, 1), inv(1), a(3, 0), a(2, 0), a(1, 0), inv(0)}},
      // Left, A upper, transposed (op(A) lower, forward), order 8, unit.
      {"L", "U", "T", "U", true, 8,
       {a(0, 1), a(0, 2), a(1, 2), a(0, 3), a(1, 3), a(2, 3), a(0, 4), a(0, 5), a(0, 6), a(0, 7),
        a(1, 4), a(1, 5), a(1, 6), a(1, 7), a(2, 4), a(2, 5), a(2, 6), a(2, 7), a(3, 4), a(3, 5),
        a(3, 6), a(3, 7), a(4, 5), a(4, 6), a(5, 6), a(4, 7), a(5, 7), a(6, 7)}},
      // Right, A upper, op A (forward), order 6, raw values.
      {"R", "U", "N", "N", false, 6,
       {a(0, 0), a(0, 1), a(1, 1), a(0, 2), a(1, 2), a(2, 2), a(0, 3), a(1, 3), a(2, 3), a(3, 3),
        a(0, 4), a(1, 4), a(2, 4), a(3, 4), a(4, 4), a(0, 5), a(1, 5), a(2, 5), a(3, 5), a(4, 5),
        a(5, 5)}},
      // Left, op(A) = A upper, order 8, reciprocals.
      {"L", "U", "N", "N", true, 8,
       {inv(7), a(6, 7), inv(6), a(5, 7), a(5, 6), inv(5), a(4, 7), a(4, 6), a(4, 5), inv(4),
        a(3, 7), a(2, 7), a(1, 7), a(0, 7), a(3, 6), a(2, 6), a(1, 6), a(0, 6), a(3, 5), a(2, 5),
        a(1, 5), a(0, 5), a(3, 4), a(2, 4), a(1, 4), a(0, 4), inv(3), a(2, 3), inv(2), a(1, 3),
        a(1, 2), inv(1), a(0, 3), a(0, 2), a(0, 1), inv(0)}},
      // Right, op(A) = A lower, order 6, reciprocals.
      {"R", "L", "N", "N", true, 6,
       {inv(5), a(5, 4), inv(4), a(5, 3), a(4, 3), inv(3), a(5, 2), a(4, 2), a(3, 2), inv(2),
        a(5, 1), a(4, 1), a(3, 1), a(2, 1), inv(1), a(5, 0), a(4, 0), a(3, 0), a(2, 0), a(1, 0),
        inv(0)}},
      // Right, op(A) = A upper, order 5, unit.
      {"R", "U", "N", "U", true, 5,
       {a(0, 1), a(0, 2), a(1, 2), a(0, 3), a(1, 3), a(2, 3), a(0, 4), a(1, 4), a(2, 4),
        a(3, 4)}},
  };
  for (const doc& d : docs) {
    std::vector<double> out(d.want.size() + 4, -7.0);
    (d.recip ? qvn::avx::dtrsm_pack_diag_inv_avx : qvn::avx::dtrsm_pack_diag_avx)(
        d.side, d.uplo, d.trans, d.diag, &d.n, A.data(), &ld, out.data());
    EXPECT_TRUE(same_bits(out.data(), d.want.data(), static_cast<int64_t>(d.want.size())))
        << d.side << d.uplo << d.trans << d.diag << " n=" << d.n;
    for (size_t i = d.want.size(); i < out.size(); ++i) EXPECT_EQ(out[i], -7.0);
  }
}

// Every case and order against the reference stream; the other triangle (and
// a unit diagonal) hold NaN, which must not reach the stream.
TEST(DtrsmPackAvx, EveryCaseMatchesReference) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 1;
  for (const char* side : {"L", "r"})
    for (const char* uplo : {"U", "l"})
      for (const char* trans : {"N", "t"})
        for (const char* diag : {"N", "u"})
          for (bool recip : {true, false})
            for (int64_t n = 0; n <= 13; ++n) {
              const bool upper = uplo[0] == 'U', unit = diag[0] == 'u';
              const int64_t lda = n + 2;
              const std::vector<double> a = triangle(n, lda, upper, unit, seed++);
              const dtrsm_view v{side[0] == 'L', upper, trans[0] == 't', n, a.data(), lda};
              const std::vector<double> want = qvn::ref::dtrsm_pack_avx_ref(v, unit, recip);
              ASSERT_EQ(static_cast<int64_t>(want.size()), unit ? n * (n - 1) / 2 : n * (n + 1) / 2);
              std::vector<double> out(want.size() + 1, -7.0);
              (recip ? qvn::avx::dtrsm_pack_diag_inv_avx : qvn::avx::dtrsm_pack_diag_avx)(
                  side, uplo, trans, diag, &n, a.data(), &lda, out.data());
              ASSERT_TRUE(same_bits(out.data(), want.data(), static_cast<int64_t>(want.size())))
                  << side << uplo << trans << diag << recip << " n=" << n;
              ASSERT_EQ(out.back(), -7.0);
              for (size_t i = 0; i < want.size(); ++i) ASSERT_FALSE(std::isnan(out[i]));
            }
}

// ---- solve kernels ------------------------------------------------------------------------

struct member {
  const char* name;
  qvn::dtrsm_solve_sig* fn;
  bool left, op_upper;
  int kind;  // 0 unit, 1 reciprocals, 2 raw values
  int w;
};
#define M_(side, tri, kind, k, w) \
  {#side "_" #tri "_" #kind "_" #w, qvn::avx::dtrsm_solve_##side##_##tri##_##kind##_##w##_avx, \
   std::strcmp(#side, "left") == 0, std::strcmp(#tri, "upper") == 0, k, w}
const member members[] = {
    M_(left, upper, recip, 1, 8),  M_(left, upper, recip, 1, 4),  M_(left, upper, div, 2, 8),
    M_(left, upper, div, 2, 4),    M_(left, upper, unit, 0, 8),   M_(left, upper, unit, 0, 4),
    M_(left, lower, recip, 1, 8),  M_(left, lower, recip, 1, 4),  M_(left, lower, div, 2, 8),
    M_(left, lower, div, 2, 4),    M_(left, lower, unit, 0, 8),   M_(left, lower, unit, 0, 4),
    M_(right, upper, recip, 1, 8), M_(right, upper, recip, 1, 4), M_(right, upper, div, 2, 8),
    M_(right, upper, div, 2, 4),   M_(right, upper, unit, 0, 8),  M_(right, upper, unit, 0, 4),
    M_(right, lower, recip, 1, 8), M_(right, lower, recip, 1, 4), M_(right, lower, div, 2, 8),
    M_(right, lower, div, 2, 4),   M_(right, lower, unit, 0, 8),  M_(right, lower, unit, 0, 4),
};
#undef M_

// Packs an order-n block of a random triangle for the member (A upper, op N:
// op(A) upper; A lower, op N: lower), solves count right-hand sides inside a
// larger B, and compares B (all of it) with the reference solve and the work
// buffer with the last panel's unknowns.
void check_member(const member& mb, int64_t order, int64_t count, int64_t pad, uint32_t seed,
                  double* bstore = nullptr) {
  const bool upper = mb.op_upper, unit = mb.kind == 0;
  const int64_t lda = order + 1;
  const std::vector<double> a = triangle(order, lda, upper, unit, seed);
  const dtrsm_view v{mb.left, upper, false, order, a.data(), lda};
  const std::vector<double> packed = qvn::ref::dtrsm_pack_avx_ref(v, unit, mb.kind == 1);
  const int64_t rows = mb.left ? order : count, cols = mb.left ? count : order;
  const int64_t ldb = rows + pad;
  std::vector<double> b1 = filled(ldb * (cols > 0 ? cols : 1) + 1, seed + 1), b2 = b1;
  std::vector<double> work(static_cast<size_t>(order * mb.w + 1), -7.0);
  double* b = bstore ? bstore : b1.data();
  if (bstore) std::memcpy(bstore, b1.data(), b1.size() * sizeof(double));
  mb.fn(&order, &count, packed.data(), work.data(), b, &ldb);
  qvn::ref::dtrsm_solve_avx_ref(v, unit, mb.kind == 1, count, b2.data(), ldb);
  ASSERT_EQ(first_diff(b, b2.data(), static_cast<int64_t>(b2.size())), -1)
      << mb.name << " order=" << order << " count=" << count << " pad=" << pad;
  if (count <= 0 || order == 0) {
    for (double x : work) ASSERT_EQ(x, -7.0) << mb.name;
    return;
  }
  // The work buffer: position p's values for the last panel.
  const int64_t r0 = count - mb.w;
  for (int64_t p = 0; p < order; ++p)
    for (int64_t r = 0; r < mb.w; ++r) {
      const int64_t u = v.unknown(p);
      const double want = mb.left ? b2[u + (r0 + r) * ldb] : b2[r0 + r + u * ldb];
      ASSERT_TRUE(same_bits(work[p * mb.w + r], want)) << mb.name << " p=" << p;
    }
  ASSERT_EQ(work.back(), -7.0);
}

TEST(DtrsmSolveAvx, MembersMatchReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 100;
  for (const member& mb : members) {
    const std::vector<int64_t> orders =
        mb.left ? std::vector<int64_t>{0, 4, 8, 12, 20, 32} : std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 9, 13, 16};
    for (int64_t order : orders)
      for (int64_t panels : {0, 1, 3})
        for (int64_t pad : {0, 3}) check_member(mb, order, panels * mb.w, pad, seed++);
  }
}

// Regions of B flush against inaccessible pages at both ends.
TEST(DtrsmSolveAvx, StaysInsideB) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 7;
  for (const member& mb : members)
    for (int64_t order : {4, 8, 7}) {
      if (mb.left && order % 4) continue;
      const int64_t count = 2 * mb.w, len = order * count + 1;
      guarded g(len);
      check_member(mb, order, count, 0, seed++, g.data);
    }
}

// Order 1 on the right: b becomes g*b, b/g or stays b. A subnormal diagonal:
// its reciprocal overflows and the reciprocal member gives infinities where
// the divide member stays finite.
TEST(DtrsmSolveAvx, DiagonalKinds) {
  QVN_REQUIRE_TARGET(target::avx);
  const double d = 0x1p-1060;  // subnormal, 1/d overflows
  int64_t order = 1, count = 4, ldb = 4;
  double work[4];
  const double g_recip = 1.0 / d;
  double b1[4] = {0x1p-1070, 1.0, -0x1p-1072, 0.0}, b2[4], b3[4];
  std::memcpy(b2, b1, sizeof b1), std::memcpy(b3, b1, sizeof b1);
  qvn::avx::dtrsm_solve_right_upper_recip_4_avx(&order, &count, &g_recip, work, b1, &ldb);
  qvn::avx::dtrsm_solve_right_upper_div_4_avx(&order, &count, &d, work, b2, &ldb);
  qvn::avx::dtrsm_solve_right_upper_unit_4_avx(&order, &count, nullptr, work, b3, &ldb);
  EXPECT_TRUE(std::isinf(b1[0]) && std::isinf(b1[1]) && std::isnan(b1[3]));
  EXPECT_EQ(b2[0], 0x1p-10);
  EXPECT_EQ(b2[2], -0x1p-12);
  EXPECT_EQ(b3[1], 1.0);
}

// ---- leaf drivers -------------------------------------------------------------------------

struct areas {
  std::vector<double> tri, work;
  qvn::dtrsm_level table[2];
  explicit areas(int64_t d) : tri(static_cast<size_t>(d * (d + 1) / 2 + 8)), work(static_cast<size_t>(8 * d + 8)) {
    std::memset(table, 0, sizeof table);
    table[1].tri_area = tri.data();
    table[1].panel_area = work.data();
  }
};

// The leaf's steps done with the reference packing and solve plus the real
// unpacked DGEMM and unblocked solver.
void leaf_expected(bool left, bool upper, bool opn, char diag, int64_t m, int64_t n,
                   const double* a, int64_t lda, double* b, int64_t ldb) {
  const char* op = opn ? "N" : "T";
  const char* ul = upper ? "U" : "L";
  const char dg[2] = {diag, 0};
  const double one = 1.0, minus_one = -1.0;
  const bool unit = (diag & ~0x20) == 'U';
  const int64_t order = left ? m : n;
  bool sub = false;
  for (int64_t i = 0; i < order && !unit; ++i) {
    const double x = a[i * (lda + 1)];
    sub = sub || (x != 0.0 && std::fabs(x) < 0x1p-1022);
  }
  const bool op_upper = upper == opn;
  if (left) {
    const int64_t mr = m % 4, m4 = m - mr, n4 = n - n % 4, nr = n % 4;
    if (n4 == 0 || m4 == 0) {
      qvn::avx::dtrsm_unblocked_avx("L", ul, op, dg, &m, &n, &one, a, &lda, b, &ldb);
      return;
    }
    const int64_t kr = op_upper ? mr : 0;
    const dtrsm_view v{true, upper, !opn, m4, a + kr + kr * lda, lda};
    qvn::ref::dtrsm_solve_avx_ref(v, unit, !sub, n4, b + kr, ldb);
    if (mr > 0) {
      const double* cpl = op_upper ? (opn ? a + mr * lda : a + mr) : (opn ? a + m4 : a + m4 * lda);
      const double* sa = op_upper ? a : a + m4 + m4 * lda;
      double* rest = op_upper ? b : b + m4;
      qvn::avx::dgemm_nopack_avx(op, "N", &mr, &n4, &m4, &minus_one, cpl, &lda, b + kr, &ldb,
                                 &one, rest, &ldb);
      qvn::avx::dtrsm_unblocked_avx("L", ul, op, dg, &mr, &n4, &one, sa, &lda, rest, &ldb);
    }
    if (nr > 0)
      qvn::avx::dtrsm_unblocked_avx("L", ul, op, dg, &m, &nr, &one, a, &lda, b + n4 * ldb, &ldb);
  } else {
    const int64_t mr = m % 4, m4 = m - mr;
    if (m4 == 0) {
      qvn::avx::dtrsm_unblocked_avx("R", ul, op, dg, &m, &n, &one, a, &lda, b, &ldb);
      return;
    }
    const dtrsm_view v{false, upper, !opn, n, a, lda};
    qvn::ref::dtrsm_solve_avx_ref(v, unit, !sub, m4, b, ldb);
    if (mr > 0) qvn::avx::dtrsm_unblocked_avx("R", ul, op, dg, &mr, &n, &one, a, &lda, b + m4, &ldb);
  }
}

// With subnormal_at, that diagonal entry becomes subnormal, and *raw_diag
// tells whether the packed triangle holds raw diagonal values (its first
// diagonal value equals the stored entry rather than its reciprocal).
void check_leaf(bool left, bool upper, bool opn, char diag, int64_t m, int64_t n, uint32_t seed,
                int64_t subnormal_at = -1, bool* raw_diag = nullptr) {
  const int64_t order = left ? m : n, lda = order + 1, ldb = m + 2;
  const bool unit = (diag & ~0x20) == 'U';
  std::vector<double> a = triangle(order, lda, upper, unit, seed);
  if (subnormal_at >= 0) a[subnormal_at * (lda + 1)] = 0x1p-1050;
  std::vector<double> b1 = filled(ldb * (n > 0 ? n : 1), seed + 1), b2 = b1;
  const std::vector<double> b0 = b1;
  areas ar(order);
  const char up = upper, on = opn, ot = !opn, dg[2] = {diag, 0};
  const int64_t last = 1;
  const double alpha = 5.0;  // not read
  (left ? qvn::avx::dtrsm_leaf_left_avx : qvn::avx::dtrsm_leaf_right_avx)(
      &up, &on, &ot, dg, &m, &n, &alpha, a.data(), &lda, b1.data(), &ldb, 1, &last, ar.table,
      nullptr);
  leaf_expected(left, upper, opn, diag, m, n, a.data(), lda, b2.data(), ldb);
  ASSERT_EQ(first_diff(b1.data(), b2.data(), static_cast<int64_t>(b1.size())), -1)
      << (left ? "L" : "R") << upper << opn << diag << " m=" << m << " n=" << n;
  if (raw_diag) {
    // Position 0 is the last row/column for a backward solve.
    const bool fwd = left ? upper != opn : upper == opn;
    const int64_t u = fwd ? (left && upper == opn ? m % 4 : 0) : order - 1;
    *raw_diag = ar.tri[0] == a[u * (lda + 1)];
  }
  if (subnormal_at >= 0 || m == 0 || n == 0) return;
  // Residual: op(A)*X (left) or X*op(A) (right) against the right-hand side.
  const auto back = trmm_ld(left, upper, !opn, unit, m, n, 1.0, a, lda, b1.data(), ldb);
  std::vector<double> aa(a.size()), ba(b1.size());
  for (size_t i = 0; i < a.size(); ++i) aa[i] = std::fabs(a[i]);
  for (size_t i = 0; i < b1.size(); ++i) ba[i] = std::fabs(b1[i]);
  const auto scale = trmm_ld(left, upper, !opn, unit, m, n, 1.0, aa, lda, ba.data(), ldb);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i)
      ASSERT_NEAR(static_cast<double>(back[i + j * m]), b0[i + j * ldb],
                  4e-16 * order * static_cast<double>(scale[i + j * m]))
          << (left ? "L" : "R") << upper << opn << diag << " m=" << m << " n=" << n;
}

TEST(DtrsmLeafAvx, EveryCaseAndShape) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 500;
  for (bool left : {true, false})
    for (bool upper : {true, false})
      for (bool opn : {true, false})
        for (char diag : {'N', 'u'})
          for (int64_t m : {0, 3, 4, 5, 8, 13, 23})
            for (int64_t n : {0, 2, 3, 4, 6, 8, 12, 16, 17}) {
              if (!left && n > 13) continue;
              check_leaf(left, upper, opn, diag, m, n, seed++);
            }
}

// A subnormal diagonal entry anywhere (on the left also in the rows the
// kernels leave) packs raw values for the divide kernels; a zero diagonal
// entry does not.
TEST(DtrsmLeafAvx, SubnormalDiagonalSwitchesToDivision) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 900;
  for (bool upper : {true, false})
    for (bool opn : {true, false}) {
      // Left, m = 13: the row left to the unblocked solver is row 0 (op(A)
      // upper) or row 12 (lower).
      const int64_t rest_row = (upper == opn) ? 0 : 12;
      bool raw = false;
      check_leaf(true, upper, opn, 'N', 13, 8, seed++, rest_row, &raw);
      EXPECT_TRUE(raw);
      check_leaf(true, upper, opn, 'N', 13, 8, seed++, 5, &raw);
      EXPECT_TRUE(raw);
      check_leaf(false, upper, opn, 'n', 13, 7, seed++, 3, &raw);
      EXPECT_TRUE(raw);
      check_leaf(false, upper, opn, 'n', 13, 7, seed++, -1, &raw);
      EXPECT_FALSE(raw);
    }
}

// Tight A and B flush against inaccessible pages (at the end and at the
// start): the leaves, their packing, kernels and callees stay inside.
TEST(DtrsmLeafAvx, StaysInsideTightOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 77;
  for (bool left : {true, false})
    for (bool upper : {true, false})
      for (bool opn : {true, false})
        for (bool at_end : {true, false})
          for (int64_t m : {5, 13})
            for (int64_t n : {6, 7}) {
              const int64_t order = left ? m : n;
              const std::vector<double> a0 = triangle(order, order, upper, false, seed);
              guarded ga(order * order, at_end), gb(m * n, at_end);
              std::copy(a0.begin(), a0.end(), ga.data);
              qvn_test::fill_wide(gb.data, m * n, seed + 1);
              std::vector<double> want(gb.data, gb.data + m * n);
              areas ar(order);
              const char up = upper, on = opn, ot = !opn;
              const int64_t last = 1;
              int64_t mm = m, nn = n, lda = order, ldb = m;
              (left ? qvn::avx::dtrsm_leaf_left_avx : qvn::avx::dtrsm_leaf_right_avx)(
                  &up, &on, &ot, "N", &mm, &nn, nullptr, ga.data, &lda, gb.data, &ldb, 1, &last,
                  ar.table, nullptr);
              leaf_expected(left, upper, opn, 'N', m, n, ga.data, lda, want.data(), ldb);
              ASSERT_TRUE(same_bits(gb.data, want.data(), m * n))
                  << (left ? "L" : "R") << upper << opn << " m=" << m << " n=" << n;
              ++seed;
            }
}

}  // namespace

}  // namespace test_dtrsm_avx_leaf

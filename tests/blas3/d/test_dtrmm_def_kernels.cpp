// The DTRMM case kernels of the def target and the reproducible mode: the
// sixteen side-L members and the two side-R kernels each equal the scalar
// reference of their arithmetic bit for bit (on values whose sums round
// differently in any other grouping), never read the parts of A their case
// leaves out, honour the alpha cases and stay inside their operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/d/dtrmm.h"
#include "blas3/d/dtrmm_ref.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_dtrmm_def_util.h"

namespace test_dtrmm_def_kernels {

namespace {

using dtrmm_test::kNaN;
using qvn_test::aligned_doubles;
using qvn_test::target;

struct left_member {
  const char* name;
  target tgt;
  bool upper, trans, peeled;
  qvn::dtrmm_left_kernel_sig* fn;
};

#define LEFT_MEMBERS(T, tg, peel)                                                           \
  {"upper_n_even_" #T, tg, true, false, peel, &qvn::T::dtrmm_kernel_left_upper_n_even_##T}, \
  {"upper_n_odd_" #T, tg, true, false, peel, &qvn::T::dtrmm_kernel_left_upper_n_odd_##T},   \
  {"lower_n_even_" #T, tg, false, false, peel, &qvn::T::dtrmm_kernel_left_lower_n_even_##T},\
  {"lower_n_odd_" #T, tg, false, false, peel, &qvn::T::dtrmm_kernel_left_lower_n_odd_##T},  \
  {"upper_t_even_" #T, tg, true, true, peel, &qvn::T::dtrmm_kernel_left_upper_t_even_##T},  \
  {"upper_t_odd_" #T, tg, true, true, peel, &qvn::T::dtrmm_kernel_left_upper_t_odd_##T},    \
  {"lower_t_even_" #T, tg, false, true, peel, &qvn::T::dtrmm_kernel_left_lower_t_even_##T}, \
  {"lower_t_odd_" #T, tg, false, true, peel, &qvn::T::dtrmm_kernel_left_lower_t_odd_##T}

const left_member k_left[] = {LEFT_MEMBERS(def, target::def, true),
                              LEFT_MEMBERS(cbwr, target::cbwr, false)};

struct right_member {
  const char* name;
  target tgt;
  qvn::dtrxm_sig* fn;
};
const right_member k_right[] = {{"def", target::def, &qvn::def::dtrmm_kernel_right_def},
                                {"cbwr", target::cbwr, &qvn::cbwr::dtrmm_kernel_right_cbwr}};

bool even_member(const left_member& mb) { return std::strstr(mb.name, "_even_") != nullptr; }

// Runs a left member on B (m by n, ldb, first element `shift` doubles past a
// 64-byte boundary) and the reference on a copy at the same place mod 64.
::testing::AssertionResult left_matches(const left_member& mb, bool unit, int64_t m, int64_t n,
                                        int64_t ldb, int64_t shift, double alpha,
                                        uint32_t seed) {
  const int64_t lda = m + 1;
  aligned_doubles a(lda * m);
  dtrmm_test::fill_triangle(a.p, m, lda, mb.upper, unit, seed);
  aligned_doubles b(ldb * n, shift);
  qvn_test::fill_wide(b.p, ldb * n, seed + 1);
  aligned_doubles want(b, shift);
  const char* diag = unit ? "U" : "N";
  mb.fn(diag, &m, &n, &alpha, a.p, &lda, b.p, &ldb, 1);
  qvn::ref::dtrmm_left_kernel_ref(mb.upper, mb.trans, mb.peeled, unit, m, n, alpha, a.p, lda,
                                  want.p, ldb);
  const int64_t d = qvn_test::first_diff(b.p, want.p, ldb * n);
  if (d < 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << mb.name << " diag " << diag << " m=" << m << " n=" << n << " ldb=" << ldb
         << " shift=" << shift << " alpha=" << alpha << ": element " << d << " is " << b.p[d]
         << ", reference " << want.p[d];
}

// Every member on shapes covering empty, short and odd ranges, leftover rows
// and columns, the full row buffers (128) and a block beyond them (200),
// unit and non-unit, with and without the alpha scaling, and B at both
// 8-byte phases.
TEST(DtrmmLeftKernels, EqualTheirReferenceBitwise) {
  struct shape { int64_t m, n; };
  const shape shapes[] = {{1, 1}, {2, 2},  {3, 1},  {3, 4},   {4, 3},    {6, 6},    {7, 5},
                          {8, 8}, {9, 2},  {16, 7}, {31, 7},  {64, 32},  {65, 33},  {127, 3},
                          {128, 128}, {200, 3}};
  const double alphas[] = {1.0, -0.7071067811865476};
  for (const left_member& mb : k_left) {
    if (!qvn_test::can_run_case(mb.tgt, "dtrmm kernel", mb.name)) continue;
    uint32_t seed = 1;
    for (const shape& s : shapes) {
      if (even_member(mb) && (s.m % 2 != 0 || s.n % 2 != 0)) continue;
      for (bool unit : {false, true})
        for (double alpha : alphas)
          for (int64_t shift : {0, 1})
            EXPECT_TRUE(left_matches(mb, unit, s.m, s.n, s.m + 3 * shift, shift, alpha, ++seed));
    }
  }
}

// The reference's grouping spelled out for one result: row 0 of an upper N
// block of order 7 has the range k = 2..6 (five products).
TEST(DtrmmLeftKernels, FiveProductsSumInTwoLanes) {
  const int64_t m = 7, n = 1, lda = 7, ldb = 7;
  std::vector<double> a(lda * m);
  dtrmm_test::fill_triangle(a.data(), m, lda, true, false, 11);
  std::vector<double> b0(ldb * n);
  qvn_test::fill_wide(b0.data(), ldb * n, 12);
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  const double d = A(0, 0) * b0[0] + A(0, 1) * b0[1];
  double p[5];
  for (int t = 0; t < 5; ++t) p[t] = A(0, 2 + t) * b0[2 + t];
  const double want = (((d + p[0]) + p[2]) + ((0.0 + p[1]) + p[3])) + p[4];
  const double one = 1.0;
  for (auto fn : {&qvn::def::dtrmm_kernel_left_upper_n_odd_def,
                  &qvn::cbwr::dtrmm_kernel_left_upper_n_odd_cbwr}) {
    std::vector<double> b = b0;
    fn("N", &m, &n, &one, a.data(), &lda, b.data(), &ldb, 1);
    EXPECT_TRUE(qvn_test::same_bits(b[0], want)) << b[0] << " vs " << want;
  }
}

// Transposed sums: the def kernels regroup by the 16-byte phase of B, the
// reproducible ones never do. The inputs are chosen so that the grouping
// shows in the result.
TEST(DtrmmLeftKernels, OnlyDefTransposedSumsFollowThePhaseOfB) {
  const int64_t m = 64, n = 8, lda = 64, ldb = 64;
  std::vector<double> a(lda * m);
  struct pair_t { qvn::dtrmm_left_kernel_sig* fn; bool upper, moves; };
  const pair_t members[] = {{&qvn::def::dtrmm_kernel_left_upper_t_even_def, true, true},
                            {&qvn::def::dtrmm_kernel_left_lower_t_even_def, false, true},
                            {&qvn::cbwr::dtrmm_kernel_left_upper_t_even_cbwr, true, false},
                            {&qvn::cbwr::dtrmm_kernel_left_lower_t_even_cbwr, false, false}};
  const double one = 1.0;
  for (const pair_t& p : members) {
    dtrmm_test::fill_triangle(a.data(), m, lda, p.upper, false, 21);
    aligned_doubles b0(ldb * n, 0), b1(ldb * n, 1);
    qvn_test::fill_wide(b0.p, ldb * n, 22, -30, 30);
    std::memcpy(b1.p, b0.p, sizeof(double) * ldb * n);
    p.fn("N", &m, &n, &one, a.data(), &lda, b0.p, &ldb, 1);
    p.fn("N", &m, &n, &one, a.data(), &lda, b1.p, &ldb, 1);
    EXPECT_EQ(!qvn_test::same_bits(b0.p, b1.p, ldb * n), p.moves);
  }
}

// n = 0 reads nothing at all (not even alpha); alpha = 0 (either sign)
// stores +0.0 over NaN and infinity without reading A, rows past m stay.
TEST(DtrmmLeftKernels, ZeroSizeAndZeroAlpha) {
  const double* no = static_cast<const double*>(qvn_test::no_access_page());
  ASSERT_NE(no, nullptr);
  const int64_t m = 5, n = 3, ldb = 7, zero_n = 0;
  for (const left_member& mb : k_left) {
    if (!qvn_test::can_run_case(mb.tgt, "dtrmm kernel", mb.name)) continue;
    mb.fn("N", &m, &zero_n, no, no, &m, const_cast<double*>(no), &ldb, 1);
    for (double alpha : {0.0, -0.0}) {
      std::vector<double> b(ldb * n, kNaN);
      b[1] = std::numeric_limits<double>::infinity();
      const double mark = 12345.0;
      for (int64_t j = 0; j < n; ++j) b[m + j * ldb] = mark;
      mb.fn("N", &m, &n, &alpha, no, &m, b.data(), &ldb, 1);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < ldb; ++i) {
          const double want = i < m ? 0.0 : (i == m ? mark : kNaN);
          EXPECT_TRUE(qvn_test::same_bits(b[i + j * ldb], want) ||
                      (std::isnan(want) && std::isnan(b[i + j * ldb])))
              << mb.name << " (" << i << "," << j << ")";
        }
    }
  }
}

// A and B flush against inaccessible pages on either side: no member reads
// or writes a single element outside them.
TEST(DtrmmLeftKernels, StayInsideTheirOperands) {
  const double alpha = 0.75;
  for (const left_member& mb : k_left) {
    if (!qvn_test::can_run_case(mb.tgt, "dtrmm kernel", mb.name)) continue;
    for (int64_t m : {2, 5, 8, 130})
      for (int64_t n : {2, 3}) {
        if (even_member(mb) && (m % 2 != 0 || n % 2 != 0)) continue;
        for (bool at_end : {true, false}) {
          qvn_test::guarded_array<double> a(m * m, at_end), b(m * n, at_end);
          ASSERT_NE(a.g.map, nullptr);
          dtrmm_test::fill_triangle(a.data, m, m, mb.upper, false, 31);
          qvn_test::fill_wide(b.data, m * n, 32);
          std::vector<double> want(b.data, b.data + m * n);
          mb.fn("N", &m, &n, &alpha, a.data, &m, b.data, &m, 1);
          qvn::ref::dtrmm_left_kernel_ref(mb.upper, mb.trans, mb.peeled, false, m, n, alpha,
                                          a.data, m, want.data(), m);
          // The copy sits at another address: only the reproducible sums
          // are bound to equal it.
          if (!(mb.peeled && mb.trans)) {
            EXPECT_TRUE(qvn_test::same_bits(b.data, want.data(), m * n)) << mb.name << " m=" << m;
          }
        }
      }
  }
}

// ---- side R -------------------------------------------------------------------------

TEST(DtrmmRightKernel, EqualsItsReferenceBitwise) {
  const int64_t ms[] = {1, 7, 8, 9, 17, 32};
  const int64_t ns[] = {1, 2, 3, 7, 8, 15, 16};
  const double alphas[] = {1.0, -0.7071067811865476, 0.0};
  for (const right_member& mb : k_right) {
    if (!qvn_test::can_run_case(mb.tgt, "dtrmm kernel", mb.name)) continue;
    uint32_t seed = 100;
    for (const dtrmm_test::tcase& c : dtrmm_test::all_cases()) {
      if (c.left) continue;
      for (int64_t m : ms)
        for (int64_t n : ns)
          for (double alpha : alphas)
            for (int64_t shift : {0, 1}) {
              const int64_t lda = n + 2, ldb = m + shift;
              aligned_doubles a(lda * n);
              dtrmm_test::fill_triangle(a.p, n, lda, c.upper, c.unit, ++seed);
              aligned_doubles b(ldb * n, shift);
              qvn_test::fill_wide(b.p, ldb * n, ++seed);
              // With alpha 0 an infinity in B is not cleared: it becomes NaN.
              if (alpha == 0.0) b.p[0] = std::numeric_limits<double>::infinity();
              aligned_doubles want(b, shift);
              mb.fn("R", c.uplo(), c.transa(), c.diag(), &m, &n, &alpha, a.p, &lda, b.p, &ldb,
                    1, 1, 1, 1);
              qvn::ref::dtrmm_right_kernel_ref(c.upper, c.trans, c.unit, m, n, alpha, a.p, lda,
                                               want.p, ldb);
              const int64_t d = qvn_test::first_diff(b.p, want.p, ldb * n);
              EXPECT_LT(d, 0) << mb.name << " " << c.name() << " m=" << m << " n=" << n
                              << " alpha=" << alpha << " shift=" << shift;
            }
    }
  }
}

TEST(DtrmmRightKernel, StaysInsideItsOperands) {
  const double alpha = 1.25;
  for (const right_member& mb : k_right) {
    if (!qvn_test::can_run_case(mb.tgt, "dtrmm kernel", mb.name)) continue;
    for (const dtrmm_test::tcase& c : dtrmm_test::all_cases()) {
      if (c.left) continue;
      for (int64_t m : {3, 9, 33})
        for (int64_t n : {1, 5, 16})
          for (bool at_end : {true, false}) {
            qvn_test::guarded_array<double> a(n * n, at_end), b(m * n, at_end);
            ASSERT_NE(a.g.map, nullptr);
            dtrmm_test::fill_triangle(a.data, n, n, c.upper, c.unit, 41);
            qvn_test::fill_wide(b.data, m * n, 42);
            std::vector<double> want(b.data, b.data + m * n);
            mb.fn("R", c.uplo(), c.transa(), c.diag(), &m, &n, &alpha, a.data, &n, b.data, &m,
                  1, 1, 1, 1);
            qvn::ref::dtrmm_right_kernel_ref(c.upper, c.trans, c.unit, m, n, alpha, a.data, n,
                                             want.data(), m);
            EXPECT_TRUE(qvn_test::same_bits(b.data, want.data(), m * n)) << c.name();
          }
    }
  }
}

}  // namespace

#undef LEFT_MEMBERS

}  // namespace test_dtrmm_def_kernels

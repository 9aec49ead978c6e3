// The CTRSM case kernels of the mc3 target: each equals its scalar
// reference bit for bit for both diagonals and every order around the
// row/column blocks (right side 1 .. 10, past the switch to the column
// sweep; left side 1 .. 9 with the four-column and single-column phases);
// the unread triangle and a unit diagonal may hold NaN; rows and columns
// outside the block keep their bits; the left kernels never read alpha,
// the right kernels take 1 - 0i as one and scale by any other alpha; the
// documented signed-zero and conjugation values; the kernels stay inside
// their operands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "blas3/c/mc3/ctrsm_mc3.h"
#include "ctrsm_mc3_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrsm_case_mc3 {

namespace {

using ctrsm_mc3_ref::cx;
using ctrsm_mc3_ref::opk;
using ctrsm_mc3_ref::side;
using ctrsm_mc3_ref::tri;
using qvn_test::target;

struct kernel {
  const char* name;
  side sd;
  tri up;
  opk op;
  qvn::mc3::ctrsm_case_sig* fn;
};
const kernel k_kernels[] = {
    {"right_upper_n", side::right, tri::upper, opk::n, qvn::mc3::ctrsm_case_right_upper_n_mc3},
    {"right_upper_t", side::right, tri::upper, opk::t, qvn::mc3::ctrsm_case_right_upper_t_mc3},
    {"right_upper_c", side::right, tri::upper, opk::c, qvn::mc3::ctrsm_case_right_upper_c_mc3},
    {"right_lower_n", side::right, tri::lower, opk::n, qvn::mc3::ctrsm_case_right_lower_n_mc3},
    {"right_lower_t", side::right, tri::lower, opk::t, qvn::mc3::ctrsm_case_right_lower_t_mc3},
    {"right_lower_c", side::right, tri::lower, opk::c, qvn::mc3::ctrsm_case_right_lower_c_mc3},
    {"left_upper_n", side::left, tri::upper, opk::n, qvn::mc3::ctrsm_case_left_upper_n_mc3},
    {"left_upper_t", side::left, tri::upper, opk::t, qvn::mc3::ctrsm_case_left_upper_t_mc3},
    {"left_upper_c", side::left, tri::upper, opk::c, qvn::mc3::ctrsm_case_left_upper_c_mc3},
    {"left_lower_n", side::left, tri::lower, opk::n, qvn::mc3::ctrsm_case_left_lower_n_mc3},
    {"left_lower_t", side::left, tri::lower, opk::t, qvn::mc3::ctrsm_case_left_lower_t_mc3},
    {"left_lower_c", side::left, tri::lower, opk::c, qvn::mc3::ctrsm_case_left_lower_c_mc3},
};

const float k_nan = std::numeric_limits<float>::quiet_NaN();

// A of the given order (lda = order + 3): the stored triangle from the
// shared fixture, NaN in the other triangle and, for a unit diagonal, on
// the diagonal and in the rows past the order.
std::vector<float> make_a(const kernel& k, int64_t order, int64_t lda, bool unit, uint32_t seed) {
  std::vector<float> a(2 * lda * order);
  ctrsm_ref::fill_triangle(a.data(), order, lda, seed);
  for (int64_t j = 0; j < order; ++j)
    for (int64_t i = 0; i < lda; ++i) {
      const bool stored = i < order && (k.up == tri::upper ? i <= j : i >= j);
      if (!stored || (unit && i == j)) a[2 * (i + j * lda)] = a[2 * (i + j * lda) + 1] = k_nan;
    }
  return a;
}

// B of m rows and n columns (ldb = m + 2, one column more), NaN outside.
std::vector<float> make_b(int64_t m, int64_t n, int64_t ldb, uint32_t seed) {
  std::vector<float> b(2 * ldb * (n + 1), k_nan);
  std::vector<float> v(2 * m * n);
  ctrsm_ref::fill_wide(v.data(), 2 * m * n, seed);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < 2 * m; ++i) b[2 * j * ldb + i] = v[2 * j * m + i];
  return b;
}

void run_ref(const kernel& k, bool unit, cx al, int64_t m, int64_t n, const float* a, int64_t lda,
             float* b, int64_t ldb) {
  if (k.sd == side::right) ctrsm_mc3_ref::right(k.up, k.op, unit, al, m, n, a, lda, b, ldb);
  else ctrsm_mc3_ref::left(k.up, k.op, unit, m, n, a, lda, b, ldb);
}

// Every kernel, both diagonals, orders and row/column counts around the
// blocks, against its reference; B's bits outside the block are part of the
// comparison.
TEST(CtrsmCaseMc3, EveryKernelMatchesItsReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::mc3);
  const cx alphas[] = {{1.0f, 0.0f}, {0.75f, -1.3125f}};
  int checked = 0;
  for (const kernel& k : k_kernels)
    for (const bool unit : {false, true})
      for (int64_t order = 1; order <= (k.sd == side::right ? 10 : 9); ++order) {
        const int64_t lda = order + 3;
        const std::vector<float> a = make_a(k, order, lda, unit, 11 + static_cast<uint32_t>(order));
        // Right: rows m; left: columns n (the other extent is the order).
        const int64_t others[] = {1, 3, 4, 5, 8, 9};
        for (const int64_t other : others)
          for (const cx al : alphas) {
            if (k.sd == side::left && al.re != 1.0f) continue;  // alpha is never read there
            const int64_t m = k.sd == side::right ? other : order;
            const int64_t n = k.sd == side::right ? order : other;
            const int64_t ldb = m + 2;
            std::vector<float> got = make_b(m, n, ldb, 7 + static_cast<uint32_t>(m * 31 + n));
            std::vector<float> want = got;
            // The left kernels get a NaN alpha: it must not be read.
            const float nan_al[2] = {k_nan, k_nan};
            const float* alp = k.sd == side::left ? nan_al : &al.re;
            k.fn(unit ? "u" : "N", &m, &n, alp, a.data(), &lda, got.data(), &ldb);
            run_ref(k, unit, al, m, n, a.data(), lda, want.data(), ldb);
            ASSERT_TRUE(ctrsm_ref::same_bits(got.data(), want.data(), static_cast<int64_t>(got.size())))
                << k.name << (unit ? " unit" : " non-unit") << " m " << m << " n " << n << " alpha "
                << al.re;
            ++checked;
          }
      }
  EXPECT_GT(checked, 500);
}

// The results are also the solution: one order-8 block of each kernel
// against a long-double residual.
TEST(CtrsmCaseMc3, SolvesTheSystem) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (const kernel& k : k_kernels) {
    const int64_t order = 8, other = 13, lda = order + 3;
    const int64_t m = k.sd == side::right ? other : order, n = k.sd == side::right ? order : other;
    const int64_t ldb = m + 2;
    const std::vector<float> a = make_a(k, order, lda, false, 5);
    const std::vector<float> b0 = make_b(m, n, ldb, 9);
    std::vector<float> x = b0;
    const float one[2] = {1.0f, 0.0f};
    k.fn("N", &m, &n, one, a.data(), &lda, x.data(), &ldb);
    const long double r = ctrsm_ref::residual(k.sd == side::left ? 'L' : 'R',
                                              k.up == tri::upper ? 'U' : 'L',
                                              ctrsm_mc3_ref::op_letter(k.op), 'N', m, n,
                                              cx{1.0f, 0.0f}, a.data(), lda, b0.data(), x.data(), ldb);
    EXPECT_LT(r, 1e-5L) << k.name;
  }
}

// Alpha on the right: 1 - 0i counts as one; a NaN part is multiplied in;
// zero gives zero. Orders 3 (unrolled) and 9 (sweep, or plain loops).
TEST(CtrsmCaseMc3, RightKernelsAlphaTest) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (const kernel& k : k_kernels) {
    if (k.sd != side::right) continue;
    for (const int64_t n : {3, 9}) {
      const int64_t m = 5, lda = n + 3, ldb = m + 2;
      const std::vector<float> a = make_a(k, n, lda, true, 3);
      const std::vector<float> b0 = make_b(m, n, ldb, 4);
      auto solve = [&](float re, float im) {
        std::vector<float> b = b0;
        const float al[2] = {re, im};
        k.fn("U", &m, &n, al, a.data(), &lda, b.data(), &ldb);
        return b;
      };
      const std::vector<float> one = solve(1.0f, 0.0f), one_neg = solve(1.0f, -0.0f);
      EXPECT_TRUE(ctrsm_ref::same_bits(one.data(), one_neg.data(), static_cast<int64_t>(one.size())))
          << k.name << " n " << n;
      const std::vector<float> nan = solve(1.0f, k_nan), zero = solve(0.0f, 0.0f);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < 2 * m; ++i) {
          EXPECT_TRUE(std::isnan(nan[2 * j * ldb + i])) << k.name << " n " << n;
          EXPECT_EQ(zero[2 * j * ldb + i], 0.0f) << k.name << " n " << n;
        }
    }
  }
}

// Values fixed by the rules: conjugation of the diagonal (op C), the sign
// of zeros through a left-side quotient, and a unit order-1 right solve
// with alpha one, which reads nothing of B.
TEST(CtrsmCaseMc3, DocumentedValues) {
  QVN_REQUIRE_TARGET(target::mc3);
  const float one[2] = {1.0f, 0.0f};
  const int64_t i1 = 1;
  {
    // X * conj(i) = 1 gives i; the same with the sweep (order 9, diagonal i,
    // zeros above it).
    const int64_t n = 9, m = 3, lda = 9, ldb = 3;
    std::vector<float> a(2 * lda * n, 0.0f), b(2 * ldb * n);
    for (int64_t j = 0; j < n; ++j) a[2 * (j + j * lda) + 1] = 1.0f;
    for (int64_t i = 0; i < m * n; ++i) b[2 * i] = 1.0f, b[2 * i + 1] = 0.0f;
    std::vector<float> b1 = b;
    qvn::mc3::ctrsm_case_right_upper_c_mc3("N", &i1, &i1, one, a.data(), &lda, b1.data(), &ldb);
    EXPECT_EQ(b1[0], 0.0f);
    EXPECT_EQ(b1[1], 1.0f);
    qvn::mc3::ctrsm_case_right_upper_c_mc3("N", &m, &n, one, a.data(), &lda, b.data(), &ldb);
    for (int64_t i = 0; i < m * n; ++i) EXPECT_TRUE(b[2 * i] == 0.0f && b[2 * i + 1] == 1.0f) << i;
    // op T gives -i.
    float bt[2] = {1.0f, 0.0f};
    qvn::mc3::ctrsm_case_right_upper_t_mc3("N", &i1, &i1, one, a.data(), &lda, bt, &ldb);
    EXPECT_TRUE(bt[0] == 0.0f && bt[1] == -1.0f);
  }
  {
    // (-0 - 0i) / (2 + 0i): -0 + 0i for op N and T, +0 - 0i for op C.
    const float a[2] = {2.0f, 0.0f};
    struct row {
      qvn::mc3::ctrsm_case_sig* fn;
      bool re_neg, im_neg;
    };
    const row rows[] = {{qvn::mc3::ctrsm_case_left_upper_n_mc3, true, false},
                        {qvn::mc3::ctrsm_case_left_lower_t_mc3, true, false},
                        {qvn::mc3::ctrsm_case_left_upper_c_mc3, false, true}};
    for (const row& r : rows) {
      float b[2] = {-0.0f, -0.0f};
      r.fn("N", &i1, &i1, one, a, &i1, b, &i1);
      EXPECT_TRUE(b[0] == 0.0f && b[1] == 0.0f);
      EXPECT_EQ(std::signbit(b[0]), r.re_neg);
      EXPECT_EQ(std::signbit(b[1]), r.im_neg);
    }
  }
  {
    // Unit, order 1, alpha one: B is neither read nor written.
    const void* none = qvn_test::no_access_page();
    ASSERT_NE(none, nullptr);
    const float a[2] = {k_nan, k_nan};
    const int64_t m = 4;
    for (const kernel& k : k_kernels)
      if (k.sd == side::right)
        k.fn("U", &m, &i1, one, a, &i1, static_cast<float*>(const_cast<void*>(none)), &m);
  }
}

// Order 0 or negative, and an empty other extent, leave B untouched; the
// kernels then need no readable B at all.
TEST(CtrsmCaseMc3, EmptyProblemsTouchNothing) {
  QVN_REQUIRE_TARGET(target::mc3);
  const void* none = qvn_test::no_access_page();
  ASSERT_NE(none, nullptr);
  float* nb = static_cast<float*>(const_cast<void*>(none));
  const float one[2] = {1.0f, 0.0f};
  std::vector<float> a(2 * 64, 1.0f);
  const int64_t lda = 8, ldb = 8;
  for (const kernel& k : k_kernels)
    for (const int64_t order : {0, -1, 3, 9})
      for (const int64_t other : {0, -2}) {
        const int64_t m = k.sd == side::right ? other : order;
        const int64_t n = k.sd == side::right ? order : other;
        k.fn("N", &m, &n, one, a.data(), &lda, nb, &ldb);
        const int64_t m2 = k.sd == side::right ? 5 : order, n2 = k.sd == side::right ? order : 5;
        if (order <= 0) k.fn("N", &m2, &n2, one, a.data(), &lda, nb, &ldb);
      }
}

// A and B flush against guard pages (lda = order, ldb = m): the unrolled
// paths, their odd last rows and single columns stay inside.
TEST(CtrsmCaseMc3, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(target::mc3);
  const float one[2] = {1.0f, 0.0f}, two[2] = {2.0f, 0.5f};
  for (const kernel& k : k_kernels)
    for (const int64_t order : {1, 2, 7, 8, 9}) {
      if (k.sd == side::left && order > 8) continue;
      const int64_t other = 7;
      const int64_t m = k.sd == side::right ? other : order, n = k.sd == side::right ? order : other;
      const int64_t lda = order, ldb = m;
      qvn_test::guard_pages ga(sizeof(float) * 2 * lda * order), gb(sizeof(float) * 2 * ldb * n);
      ASSERT_NE(ga.map, nullptr);
      ASSERT_NE(gb.map, nullptr);
      float* a = ga.ending<float>(2 * lda * order);
      float* b = gb.ending<float>(2 * ldb * n);
      ctrsm_ref::fill_triangle(a, order, lda, 2);
      ctrsm_ref::fill_wide(b, 2 * ldb * n, 3);
      std::vector<float> want(b, b + 2 * ldb * n);
      const cx al = k.sd == side::right ? cx{2.0f, 0.5f} : cx{1.0f, 0.0f};
      k.fn("N", &m, &n, k.sd == side::right ? two : one, a, &lda, b, &ldb);
      run_ref(k, false, al, m, n, a, lda, want.data(), ldb);
      EXPECT_TRUE(ctrsm_ref::same_bits(b, want.data(), 2 * ldb * n)) << k.name << " order " << order;
      float* a_lo = ga.starting<float>();
      float* b_lo = gb.starting<float>();
      std::vector<float> a_copy(a, a + 2 * lda * order);
      std::copy(a_copy.begin(), a_copy.end(), a_lo);
      ctrsm_ref::fill_wide(b_lo, 2 * ldb * n, 3);
      k.fn("U", &m, &n, k.sd == side::right ? two : one, a_lo, &lda, b_lo, &ldb);
    }
}

}  // namespace

}  // namespace test_ctrsm_case_mc3

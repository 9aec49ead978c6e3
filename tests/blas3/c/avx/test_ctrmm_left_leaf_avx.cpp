// The six side-L CTRMM leaf kernels of the avx target, bitwise against
// their reference program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/c/avx/ctrmm_avx.h"
#include "blas3/c/avx/ctrmm_avx_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrmm_left_leaf_avx {

namespace {

using ctrmm_avx_ref::cx;
using qvn_test::target;
namespace R = ctrmm_avx_ref;

struct kcase {
  const char* name;
  qvn::ctrmm_small_sig* fn;
  bool upper;
  int op;
};
const kcase kernels[] = {
    {"upper_n", qvn::avx::ctrmm_case_left_upper_n_avx, true, R::op_n},
    {"upper_t", qvn::avx::ctrmm_case_left_upper_t_avx, true, R::op_t},
    {"upper_c", qvn::avx::ctrmm_case_left_upper_c_avx, true, R::op_c},
    {"lower_n", qvn::avx::ctrmm_case_left_lower_n_avx, false, R::op_n},
    {"lower_t", qvn::avx::ctrmm_case_left_lower_t_avx, false, R::op_t},
    {"lower_c", qvn::avx::ctrmm_case_left_lower_c_avx, false, R::op_c},
};

const float qnan = std::numeric_limits<float>::quiet_NaN();

// The triangle with NaN outside it (and on the diagonal when unit).
void mask_triangle(float* a, int64_t m, int64_t lda, bool upper, bool unit) {
  for (int64_t j = 0; j < m; ++j)
    for (int64_t i = 0; i < lda; ++i) {
      const bool in = i < m && (upper ? i <= j : i >= j) && (!unit || i != j);
      if (!in) a[2 * (i + j * lda)] = a[2 * (i + j * lda) + 1] = qnan;
    }
}

// Orders across the pair, four-row and eight-row steps, column counts
// across the four-column groups and the single columns; the rows of A and
// B past m (up to lda, ldb) hold values that must stay unread and unwritten.
TEST(CtrmmLeftLeafAvx, EveryCaseOrderAndColumnPath) {
  QVN_REQUIRE_TARGET(target::avx);
  const int64_t ns[] = {1, 2, 3, 4, 5, 7, 8, 9};
  uint32_t seed = 100;
  for (const kcase& kc : kernels)
    for (int unit = 0; unit < 2; ++unit)
      for (int64_t m = 1; m <= 19; m += (m < 9 ? 1 : 5))
        for (int64_t n : ns) {
          ++seed;
          const int64_t lda = m + 1, ldb = m + 2;
          std::vector<float> a(static_cast<size_t>(2 * lda * m));
          ctrsm_ref::fill_wide(a.data(), static_cast<int64_t>(a.size()), seed, -2, 1);
          mask_triangle(a.data(), m, lda, kc.upper, unit != 0);
          std::vector<float> b(static_cast<size_t>(2 * ldb * n));
          ctrsm_ref::fill_wide(b.data(), static_cast<int64_t>(b.size()), seed + 1);
          std::vector<float> want = b;
          R::left_leaf(kc.upper, kc.op, unit != 0, m, n, a.data(), lda, want.data(), ldb);
          const char diag = unit ? (seed % 2 ? 'U' : 'u') : "NnX"[seed % 3];
          const float alpha[2] = {qnan, 3.0f};  // never read
          kc.fn(&diag, &m, &n, alpha, a.data(), &lda, b.data(), &ldb);
          ASSERT_TRUE(ctrsm_ref::same_bits(b.data(), want.data(), static_cast<int64_t>(b.size())))
              << kc.name << " diag " << diag << " m " << m << " n " << n;
        }
}

// Worked formulas of single elements, spelt out term by term.
TEST(CtrmmLeftLeafAvx, WorkedElements) {
  QVN_REQUIRE_TARGET(target::avx);
  using R::add;
  using R::mul;
  const cx z{0.0f, 0.0f};
  const int64_t ld = 8;
  std::vector<float> a(2 * 64), b0(2 * 40);
  ctrsm_ref::fill_wide(a.data(), 128, 31, -3, 3);
  ctrsm_ref::fill_wide(b0.data(), 80, 32, -3, 3);
  auto A = [&](int64_t i, int64_t k) { return R::ld(a.data() + 2 * (i + k * ld)); };
  auto in = [&](int64_t i, int64_t j) { return R::ld(b0.data() + 2 * (i + j * ld)); };
  auto run = [&](qvn::ctrmm_small_sig* fn, const char* diag, int64_t m, int64_t n) {
    std::vector<float> b = b0;
    fn(diag, &m, &n, nullptr, a.data(), &ld, b.data(), &ld);
    return b;
  };
  auto at = [](const std::vector<float>& b, int64_t i, int64_t j) { return R::ld(b.data() + 2 * (i + j * ld)); };
  auto same = [](cx x, cx y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  auto t = [&](int64_t i, int64_t k, int64_t j) { return mul(A(i, k), in(k, j)); };
  // Upper, op N, m = 5, unit, a group column: row 0.
  {
    const auto b = run(qvn::avx::ctrmm_case_left_upper_n_avx, "U", 5, 4);
    const cx w = add(add(add(in(0, 1), t(0, 1, 1)), add(t(0, 2, 1), t(0, 3, 1))), t(0, 4, 1));
    EXPECT_TRUE(same(at(b, 0, 1), w));
    const cx w1 = add(add(in(1, 2), add(t(1, 2, 2), t(1, 3, 2))), t(1, 4, 2));
    EXPECT_TRUE(same(at(b, 1, 2), w1));
  }
  // Upper, op T, m = 5, non-unit, a group column: row 4.
  {
    const auto b = run(qvn::avx::ctrmm_case_left_upper_t_avx, "N", 5, 4);
    auto u = [&](int64_t i, int64_t r) { return mul(A(i, r), in(i, 0)); };
    const cx s = add(add(add(add(add(z, z), add(z, z)), u(0, 4)), u(1, 4)), u(2, 4));
    const cx w = add(u(4, 4), add(s, u(3, 4)));
    EXPECT_TRUE(same(at(b, 4, 0), w));
  }
  // Lower, op T, m = 8, n = 5, non-unit: row 0 of a group column and of the
  // single column.
  for (int64_t j : {2, 4}) {
    const auto b = run(qvn::avx::ctrmm_case_left_lower_t_avx, "N", 8, 5);
    auto u = [&](int64_t k) { return mul(A(k, 0), in(k, j)); };
    const cx s0 = add(u(0), u(1));
    const cx w = j < 4 ? add(add(add(add(add(s0, u(2)), add(z, u(4))), add(add(z, u(3)), add(z, u(5)))), u(6)), u(7))
                       : add(add(add(add(add(add(s0, u(2)), u(3)), u(4)), u(5)), u(6)), u(7));
    EXPECT_TRUE(same(at(b, 0, j), w)) << j;
  }
  // Lower, op N, m = 6, unit: row 5 of a group column and of the single one.
  for (int64_t j : {1, 4}) {
    const auto b = run(qvn::avx::ctrmm_case_left_lower_n_avx, "U", 6, 5);
    const cx w = j < 4 ? add(add(add(add(in(5, j), t(5, 4, j)), add(t(5, 2, j), t(5, 3, j))), t(5, 1, j)), t(5, 0, j))
                       : add(add(add(add(add(in(5, j), t(5, 4, j)), t(5, 3, j)), t(5, 2, j)), t(5, 1, j)), t(5, 0, j));
    EXPECT_TRUE(same(at(b, 5, j), w)) << j;
  }
}

// Operands flush against inaccessible pages.
TEST(CtrmmLeftLeafAvx, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  for (const kcase& kc : kernels)
    for (int64_t m : {1, 5, 8})
      for (int64_t n : {3, 4, 6}) {
        const int64_t lda = m, ldb = m;
        const size_t bbytes = static_cast<size_t>(8 * m * n), abytes = static_cast<size_t>(8 * m * m);
        qvn_test::guard_pages gb(bbytes), ga(abytes);
        ASSERT_NE(gb.map, nullptr);
        ASSERT_NE(ga.map, nullptr);
        float* b = reinterpret_cast<float*>(gb.map + gb.page + gb.span - bbytes);
        float* a = reinterpret_cast<float*>(ga.map + ga.page + ga.span - abytes);
        ctrsm_ref::fill_wide(b, 2 * m * n, 19);
        ctrsm_ref::fill_wide(a, 2 * m * m, 20);
        std::vector<float> want(b, b + 2 * m * n);
        R::left_leaf(kc.upper, kc.op, false, m, n, a, lda, want.data(), ldb);
        kc.fn("N", &m, &n, nullptr, a, &lda, b, &ldb);
        EXPECT_TRUE(ctrsm_ref::same_bits(b, want.data(), 2 * m * n)) << kc.name;
      }
}

// Empty sizes leave B alone.
TEST(CtrmmLeftLeafAvx, EmptySizes) {
  QVN_REQUIRE_TARGET(target::avx);
  for (const kcase& kc : kernels)
    for (int64_t m : {0, -1, 3})
      for (int64_t n : {0, -1, 2}) {
        if (m > 0 && n > 0) continue;
        const int64_t ld = 3;
        float a[18], b[18];
        for (int i = 0; i < 18; ++i) a[i] = 2.0f, b[i] = static_cast<float>(i);
        kc.fn("N", &m, &n, nullptr, a, &ld, b, &ld);
        for (int i = 0; i < 18; ++i) EXPECT_EQ(b[i], static_cast<float>(i)) << kc.name;
      }
}

}  // namespace

}  // namespace test_ctrmm_left_leaf_avx

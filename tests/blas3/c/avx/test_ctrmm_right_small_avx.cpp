// The six side-R CTRMM kernels of the avx target for small triangles,
// bitwise against their reference program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/c/avx/ctrmm_avx.h"
#include "blas3/c/avx/ctrmm_avx_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrmm_right_small_avx {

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
    {"upper_n", qvn::avx::ctrmm_right_small_upper_n_avx, true, R::op_n},
    {"lower_n", qvn::avx::ctrmm_right_small_lower_n_avx, false, R::op_n},
    {"upper_t", qvn::avx::ctrmm_right_small_upper_t_avx, true, R::op_t},
    {"lower_t", qvn::avx::ctrmm_right_small_lower_t_avx, false, R::op_t},
    {"upper_c", qvn::avx::ctrmm_right_small_upper_c_avx, true, R::op_c},
    {"lower_c", qvn::avx::ctrmm_right_small_lower_c_avx, false, R::op_c},
};

const float qnan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// A triangle of order n (lda = n + 2) whose other triangle, and with a unit
// diagonal its diagonal, hold NaN: a read of them shows in the result.
std::vector<float> triangle(int64_t n, int64_t lda, bool upper, bool nonunit, uint32_t seed) {
  std::vector<float> a(static_cast<size_t>(2 * lda * n));
  ctrsm_ref::fill_wide(a.data(), static_cast<int64_t>(a.size()), seed, -2, 1);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < lda; ++i) {
      const bool in = i < n && (upper ? i <= j : i >= j) && (nonunit || i != j);
      if (!in) a[2 * (i + j * lda)] = a[2 * (i + j * lda) + 1] = qnan;
    }
  return a;
}

void run_case(const kcase& kc, bool nonunit, cx al, int64_t m, int64_t n, uint32_t seed) {
  const int64_t lda = n + 2, ldb = m + 3;
  const std::vector<float> a = triangle(n, lda, kc.upper, nonunit, seed);
  std::vector<float> b(static_cast<size_t>(2 * ldb * (n + 1)));
  ctrsm_ref::fill_wide(b.data(), static_cast<int64_t>(b.size()), seed + 7);
  std::vector<float> want = b;
  R::right_small(kc.upper, kc.op, nonunit, m, n, al, a.data(), lda, want.data(), ldb);
  const char diag = nonunit ? (seed % 2 ? 'N' : 'n') : (seed % 2 ? 'U' : 'x');
  kc.fn(&diag, &m, &n, &al.re, a.data(), &lda, b.data(), &ldb);
  ASSERT_TRUE(ctrsm_ref::same_bits(b.data(), want.data(), static_cast<int64_t>(b.size())))
      << kc.name << " diag " << diag << " alpha (" << al.re << ", " << al.im << ") m " << m
      << " n " << n;
}

// Every order 1..8 (and two beyond, the column walk), both diagonals, alpha
// one and not, row counts across the 8-, 4-, 2-row and one-row steps.
TEST(CtrmmRightSmallAvx, EveryOrderDiagonalAndRowStep) {
  QVN_REQUIRE_TARGET(target::avx);
  const cx alphas[] = {{1.0f, 0.0f}, {0.75f, -1.3125f}};
  const int64_t ms[] = {1, 2, 3, 4, 5, 7, 8, 9, 11, 17};
  uint32_t seed = 1;
  for (const kcase& kc : kernels)
    for (int nu = 0; nu < 2; ++nu)
      for (cx al : alphas) {
        for (int64_t n = 1; n <= 8; ++n)
          for (int64_t m : ms) run_case(kc, nu != 0, al, m, n, seed++);
        for (int64_t n : {9, 12}) run_case(kc, nu != 0, al, 10, n, seed++);
      }
}

// The sums run strictly from the left: 2^24 + 1 rounds to 2^24 before -2^24
// is added, so the last term of the sum leaves 0 where a sum from the
// other end would leave 1.
TEST(CtrmmRightSmallAvx, SumsRunFromTheLeft) {
  QVN_REQUIRE_TARGET(target::avx);
  for (const kcase& kc : kernels) {
    const int64_t m = 1, n = 3, lda = 3, ldb = 1;
    std::vector<float> a(18, 0.0f);
    for (int64_t i = 0; i < 9; ++i) a[2 * i] = 1.0f;
    float b[6] = {16777216.0f, 0, 1.0f, 0, -16777216.0f, 0};
    const cx one{1.0f, 0.0f};
    kc.fn("N", &m, &n, &one.re, a.data(), &lda, b, &ldb);
    // Upper op(A): (b0, b0 + b1, (b0 + b1) + b2); lower: ((b0 + b1) + b2, b1 + b2, b2).
    const bool op_upper = kc.upper == (kc.op == R::op_n);
    const float want[3] = {op_upper ? 16777216.0f : 0.0f, op_upper ? 16777216.0f : -16777215.0f,
                           op_upper ? 0.0f : -16777216.0f};
    for (int j = 0; j < 3; ++j) EXPECT_EQ(b[2 * j], want[j]) << kc.name << " column " << j;
  }
}

bool same_or_both_nan(float x, float y) {
  return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, 4) == 0;
}

// Values that only pass unchanged when no product touches them, and zero
// multipliers that must still be multiplied.
TEST(CtrmmRightSmallAvx, SpecialValuesAndAlphaTests) {
  QVN_REQUIRE_TARGET(target::avx);
  const float payload = [] {
    uint32_t u = 0x7fc12345u;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }();
  for (const kcase& kc : kernels) {
    const bool op_upper = kc.upper == (kc.op == R::op_n);
    // Unit diagonal, alpha one (also 1 - 0i): the kept column keeps its bits.
    for (cx al : {cx{1.0f, 0.0f}, cx{1.0f, -0.0f}})
      for (int64_t n = 3; n <= 8; n += 5) {
        const int64_t m = 5, lda = n, ldb = m;
        std::vector<float> a = triangle(n, lda, kc.upper, false, 3);
        std::vector<float> b(static_cast<size_t>(2 * m * n), 0.5f);
        const int64_t kept = op_upper ? 0 : n - 1;
        b[2 * (1 + kept * ldb)] = payload;
        b[2 * (2 + kept * ldb) + 1] = -0.0f;
        std::vector<float> before = b;
        kc.fn("U", &m, &n, &al.re, a.data(), &lda, b.data(), &ldb);
        EXPECT_EQ(0, std::memcmp(b.data() + 2 * kept * ldb, before.data() + 2 * kept * ldb, 8 * m))
            << kc.name << " n " << n;
      }
    // n = 1, unit, alpha one: nothing is read or written (B may be NaN).
    {
      const int64_t m = 3, n = 1, lda = 1, ldb = 3;
      float a[2] = {qnan, qnan};
      float b[6] = {payload, inf, -0.0f, qnan, 1, 2};
      float before[6];
      std::memcpy(before, b, sizeof b);
      const cx one{1.0f, 0.0f};
      kc.fn("U", &m, &n, &one.re, a, &lda, b, &ldb);
      EXPECT_EQ(0, std::memcmp(b, before, sizeof b)) << kc.name;
      // Non-unit with A(0,0)*alpha exactly one still scales: (inf, 1) gets
      // a NaN imaginary part.
      float a1[2] = {1.0f, 0.0f};
      float b1[2] = {inf, 1.0f};
      const int64_t m1 = 1;
      kc.fn("N", &m1, &n, &one.re, a1, &lda, b1, &ldb);
      EXPECT_EQ(b1[0], inf) << kc.name;
      EXPECT_TRUE(std::isnan(b1[1])) << kc.name;
    }
    // n = 2, unit, alpha one, a zero multiplier of either sign: B unchanged
    // even where the feeding column holds inf or NaN.
    for (float z : {0.0f, -0.0f}) {
      const int64_t m = 4, n = 2, lda = 2, ldb = 4;
      float a[8] = {qnan, qnan, z, z, z, -z, qnan, qnan};
      float b[16] = {inf, 0, qnan, 1, 2, 3, 4, 5, inf, inf, 0, qnan, 6, 7, 8, 9};
      float before[16];
      std::memcpy(before, b, sizeof b);
      const cx one{1.0f, 0.0f};
      kc.fn("U", &m, &n, &one.re, a, &lda, b, &ldb);
      EXPECT_EQ(0, std::memcmp(b, before, sizeof b)) << kc.name;
    }
    // A zero multiplier is not skipped: 0 times inf is NaN.
    {
      const int64_t m = 1, n = 2, lda = 2, ldb = 1;
      float a[8] = {2, 0, 0, 0, 0, 0, 3, 0};
      float b[4] = {1, 0, 1, 0};
      const int64_t src = op_upper ? 0 : 1, dst = 1 - src;
      b[2 * src] = inf;
      const cx one{1.0f, 0.0f};
      kc.fn("N", &m, &n, &one.re, a, &lda, b, &ldb);
      EXPECT_TRUE(std::isnan(b[2 * dst])) << kc.name;
    }
    // Alpha one uses the stored elements: an element (inf, 0) of A stays a
    // finite-imaginary multiplier, where (1, 0)*(inf, 0) would give NaN.
    // Alpha with a NaN part is not one.
    for (cx al : {cx{1.0f, 0.0f}, cx{1.0f, qnan}, cx{qnan, 0.0f}}) {
      const int64_t m = 2, n = 3, lda = 3, ldb = 2;
      std::vector<float> a = triangle(n, lda, kc.upper, true, 11);
      a[2 * (1 + 1 * lda)] = inf, a[2 * (1 + 1 * lda) + 1] = 0.0f;
      std::vector<float> b(12);
      ctrsm_ref::fill_wide(b.data(), 12, 5);
      std::vector<float> want = b;
      R::right_small(kc.upper, kc.op, true, m, n, al, a.data(), lda, want.data(), ldb);
      kc.fn("N", &m, &n, &al.re, a.data(), &lda, b.data(), &ldb);
      for (int i = 0; i < 12; ++i) EXPECT_TRUE(same_or_both_nan(b[i], want[i])) << kc.name << i;
    }
    // Empty sizes: B untouched.
    for (int64_t mm : {0, -1})
      for (int64_t nn : {0, -2, 3}) {
        if (nn > 0 && mm > 0) continue;
        const int64_t lda = 3, ldb = 3;
        float a[18], b[18];
        for (int i = 0; i < 18; ++i) a[i] = 1.0f, b[i] = static_cast<float>(i);
        const cx al{2.0f, 1.0f};
        kc.fn("N", &mm, &nn, &al.re, a, &lda, b, &ldb);
        for (int i = 0; i < 18; ++i) EXPECT_EQ(b[i], static_cast<float>(i)) << kc.name;
      }
  }
}

// B flush against inaccessible pages on both sides: the row tails and the
// last column must stay inside it.
TEST(CtrmmRightSmallAvx, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  for (const kcase& kc : kernels)
    for (int64_t n : {2, 3, 8})
      for (int64_t m : {1, 3, 5, 11}) {
        const int64_t ldb = m, lda = n;
        const size_t bbytes = static_cast<size_t>(8 * m * n), abytes = static_cast<size_t>(8 * n * n);
        qvn_test::guard_pages gb(bbytes), ga(abytes);
        ASSERT_NE(gb.map, nullptr);
        ASSERT_NE(ga.map, nullptr);
        float* b = reinterpret_cast<float*>(gb.map + gb.page + gb.span - bbytes);
        float* a = reinterpret_cast<float*>(ga.map + ga.page + ga.span - abytes);
        ctrsm_ref::fill_wide(b, 2 * m * n, 9);
        ctrsm_ref::fill_wide(a, 2 * n * n, 10);
        std::vector<float> want(b, b + 2 * m * n);
        const cx al{0.5f, 0.25f};
        R::right_small(kc.upper, kc.op, true, m, n, al, a, lda, want.data(), ldb);
        kc.fn("N", &m, &n, &al.re, a, &lda, b, &ldb);
        EXPECT_TRUE(ctrsm_ref::same_bits(b, want.data(), 2 * m * n)) << kc.name;
      }
}

}  // namespace

}  // namespace test_ctrmm_right_small_avx

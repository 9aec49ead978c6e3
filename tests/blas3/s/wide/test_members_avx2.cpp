// The single-precision members of the avx2 kernel set against their
// reference programs, bit for bit: the packed micro-kernels (both forms),
// the packers, the scaling, the fixed 6 x 6 kernels; the road choice of the
// SGEMM variant as a table; the variant against a double evaluation on
// shapes of every road. Shapes cross every row and column sliver and every
// tail of the unrolled depth loop; panels sit against guard pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/s/avx2/sl3_avx2.h"
#include "blas3/s/wide/ref_avx_gemm_ukr.h"
#include "blas3/s/wide/ref_avx_nopack.h"
#include "blas3/s/wide/ref_avx_pack.h"
#include "blas3/s/wide/ref_avx_trmm_small.h"
#include "blas3/s/wide/ref_avx_trmm_ukr.h"
#include "blas3/s/wide/ref_avx_trsm_ukr.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_members_avx2 {

namespace {

using namespace qvn_test::sref;
using qvn_test::guarded_array;
using qvn_test::target;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct rng {
  uint64_t s;
  float next() {  // in [-1, 1), 24 significant bits
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<float>(static_cast<int64_t>(s >> 40) - (1 << 23)) / (1 << 23);
  }
  void fill(float* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = next();
  }
};

::testing::AssertionResult same_bits(const float* got, const float* want, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!bits_match(got[i], want[i]))
      return ::testing::AssertionFailure()
             << "element " << i << ": " << got[i] << " vs " << want[i];
  return ::testing::AssertionSuccess();
}

// Rows crossing the 24-row block and every remainder sliver (16, 8, 4, 2, 1);
// columns crossing the 4-column block (2, 1); depths around the unrolled
// pass of four (0: the sum is +0).
const int64_t kRows[] = {1, 2, 3, 5, 7, 8, 15, 23, 24, 25, 31, 47, 55, 63};
const int64_t kCols[] = {1, 2, 3, 4, 5, 7, 11};
const int64_t kDepths[] = {0, 1, 3, 4, 5, 7, 8, 13};

TEST(SMembersAvx2, MicroKernelsMatchTheirReference) {
  QVN_REQUIRE_TARGET(target::avx2);
  rng r{7};
  for (const bool beta0 : {false, true})
    for (const int64_t m : kRows)
      for (const int64_t n : kCols)
        for (const int64_t k : kDepths) {
          // Both panels end at a guard page: nothing past them may be read.
          guarded_array<float> a(static_cast<size_t>(m * k) + 1, true);
          guarded_array<float> b(static_cast<size_t>(k * n) + 1, true);
          r.fill(a.data, static_cast<size_t>(m * k) + 1);
          r.fill(b.data, static_cast<size_t>(k * n) + 1);
          const float* pa = a.data + 1;  // exactly m*k and k*n values
          const float* pb = b.data + 1;
          const int64_t ldc = m + 3;
          std::vector<float> c(static_cast<size_t>(ldc * n)), want;
          r.fill(c.data(), c.size());
          if (beta0)
            for (int64_t j = 0; j < n; ++j) c[static_cast<size_t>(j * ldc)] = kNaN;
          want = c;
          (beta0 ? qvn::avx2::sgemm_kernel_beta0_avx2 : qvn::avx2::sgemm_kernel_avx2)(
              &m, &n, &k, nullptr, pa, pb, c.data(), ldc);
          sgemm_ukr_ref(form_avx2, beta0, m, n, k, pa, pb, want.data(), ldc);
          ASSERT_TRUE(same_bits(c.data(), want.data(), c.size()))
              << (beta0 ? "storing" : "adding") << " m=" << m << " n=" << n << " k=" << k;
        }
}

// Values whose sums round differently when a tile keeps one chain instead of
// an even and an odd partial sum (and the other way round): 1 at step 0 and
// half an ulp of 1 at every odd step. One chain rounds each half ulp away
// (1); the odd-step sum gathers them (1 + 2^-22). Rows of the 24 x 4 tile
// (one chain) and of the 8 x 4 tile (two sums) of the remainder.
TEST(SMembersAvx2, MicroKernelTileSumsAreTheirOwn) {
  QVN_REQUIRE_TARGET(target::avx2);
  const int64_t m = 24 + 8, n = 4 + 1, k = 8;
  std::vector<float> a(static_cast<size_t>(m * k)), b(static_cast<size_t>(k * n), 1.0f);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t p = 0; p < k; ++p)
      a[static_cast<size_t>(packed_a_index(24, m, k, i, p))] =
          p == 0 ? 1.0f : p % 2 ? std::ldexp(1.0f, -24) : 0.0f;
  std::vector<float> c(static_cast<size_t>(m * n), 0.0f), want = c;
  qvn::avx2::sgemm_kernel_beta0_avx2(&m, &n, &k, nullptr, a.data(), b.data(), c.data(), m);
  sgemm_ukr_ref(form_avx2, true, m, n, k, a.data(), b.data(), want.data(), m);
  EXPECT_TRUE(same_bits(c.data(), want.data(), c.size()));
  // The fixture does tell the forms apart.
  EXPECT_EQ(want[0], 1.0f);
  EXPECT_EQ(want[24], 1.0f + std::ldexp(1.0f, -22));
}

// The SYRK diagonal blocks: the triangle's elements get the micro-kernel's
// value on the whole block; the other side of the diagonal is NaN and must
// stay untouched (and unread). Offsets put the diagonal across row slivers,
// column slivers and outside the block.
TEST(SMembersAvx2, SyrkDiagonalBlocksMatchTheirReference) {
  QVN_REQUIRE_TARGET(target::avx2);
  qvn::syrk_diag_sig<float>* const members[2][2] = {
      {qvn::avx2::ssyrk_diag_lower_avx2, qvn::avx2::ssyrk_diag_lower_beta0_avx2},
      {qvn::avx2::ssyrk_diag_upper_avx2, qvn::avx2::ssyrk_diag_upper_beta0_avx2}};
  struct shape {
    int64_t m, n, k, off;
  };
  const shape shapes[] = {{24, 24, 9, 0},  {48, 28, 5, 0},  {30, 30, 13, 3}, {25, 7, 4, -5},
                          {7, 25, 8, 6},   {47, 9, 1, 20},  {16, 16, 0, 0},  {5, 3, 6, -30},
                          {50, 50, 17, 24}, {1, 1, 3, 0}};
  rng r{29};
  for (const bool upper : {true, false})
    for (const bool beta0 : {false, true})
      for (const shape& s : shapes) {
        guarded_array<float> a(static_cast<size_t>(s.m * s.k) + 1, true);
        guarded_array<float> b(static_cast<size_t>(s.k * s.n) + 1, true);
        r.fill(a.data, static_cast<size_t>(s.m * s.k) + 1);
        r.fill(b.data, static_cast<size_t>(s.k * s.n) + 1);
        const int64_t ldc = s.m + 1;
        std::vector<float> c(static_cast<size_t>(ldc * s.n));
        for (int64_t j = 0; j < s.n; ++j)
          for (int64_t i = 0; i < ldc; ++i) {
            const bool in = i < s.m && (upper ? i + s.off <= j : i + s.off >= j);
            c[static_cast<size_t>(i + j * ldc)] = in && !beta0 ? r.next() : kNaN;
          }
        std::vector<float> want = c;
        members[upper][beta0](&s.m, &s.n, &s.k, a.data + 1, b.data + 1, c.data(), &ldc, &s.off);
        ssyrk_diag_ref(form_avx2, upper, beta0, s.m, s.n, s.k, a.data + 1, b.data + 1,
                       want.data(), ldc, s.off);
        for (size_t i = 0; i < c.size(); ++i)
          ASSERT_TRUE(bits_match(c[i], want[i]) &&
                      std::isnan(c[i]) == std::isnan(want[i]))
              << "upper=" << upper << " beta0=" << beta0 << " m=" << s.m << " n=" << s.n
              << " k=" << s.k << " off=" << s.off << " element " << i;
      }
}

TEST(SMembersAvx2, PackersMatchTheirReference) {
  QVN_REQUIRE_TARGET(target::avx2);
  rng r{11};
  struct packer {
    const char* name;
    qvn::l3_kernel_sigs<float>::pack* fn;
    bool side_a, trans;
  };
  const packer packers[] = {{"pack_a_n", qvn::avx2::sl3_pack_a_n_avx2, true, false},
                            {"pack_a_t", qvn::avx2::sl3_pack_a_t_avx2, true, true},
                            {"pack_b_n", qvn::avx2::sl3_pack_b_n_avx2, false, false},
                            {"pack_b_t", qvn::avx2::sl3_pack_b_t_avx2, false, true}};
  const int64_t lines[] = {1, 2, 3, 4, 5, 7, 8, 17, 24, 31, 48, 63};
  const int64_t depths[] = {1, 2, 5, 16, 17, 33};
  for (const packer& p : packers)
    for (const int64_t w : lines)
      for (const int64_t k : depths)
        for (const float s : {1.0f, -0.75f}) {
          // op(X) is w x k (A) or k x w (B); the stored array ends at a guard.
          const bool lines_down = p.side_a != p.trans;  // lines along the stored columns
          const int64_t rows = lines_down ? w : k, cols = lines_down ? k : w, ld = rows + 2;
          const size_t count = static_cast<size_t>(ld * (cols - 1) + rows);
          guarded_array<float> src(count, true);
          r.fill(src.data, count);
          guarded_array<float> dst(static_cast<size_t>(w * k), true);
          std::vector<float> want(static_cast<size_t>(w * k));
          if (p.side_a) pack_a_ref(24, w, k, src.data, ld, p.trans, s, want.data());
          else pack_b_ref(4, k, w, src.data, ld, p.trans, s, want.data());
          p.fn(&k, &w, src.data, &ld, &s, dst.data);
          ASSERT_TRUE(same_bits(dst.data, want.data(), want.size()))
              << p.name << " lines=" << w << " k=" << k << " s=" << s;
        }
}

TEST(SMembersAvx2, ScaleMatchesItsReference) {
  QVN_REQUIRE_TARGET(target::avx2);
  rng r{5};
  for (const float s : {0.0f, -0.0f, 1.0f, -2.5f, kNaN})
    for (const int64_t m : {1, 7, 8, 9, 16, 17, 33})
      for (const int64_t n : {1, 3}) {
        const int64_t ld = m + 5;
        std::vector<float> c(static_cast<size_t>(ld * n));
        r.fill(c.data(), c.size());
        c[0] = kNaN;  // cleared by a zero factor, never multiplied
        std::vector<float> want = c;
        qvn::avx2::sl3_scale_avx2(&m, &n, &s, c.data(), &ld);
        sl3_scale_ref(m, n, s, want.data(), ld);
        ASSERT_TRUE(same_bits(c.data(), want.data(), c.size())) << "s=" << s << " m=" << m;
      }
}

// The fixed 6 x 6 NN kernels, element by element: A's columns a0..a5 and
// B's column b; while four or more columns of C remain the sum is
// fma(a0, b0, fma(a2, b2, a4*b4)) + fma(a1, b1, fma(a3, b3, a5*b5)), for the
// last n mod 4 columns (fma(a1, b1, a4*b4) + fma(a3, b3, a5*b5)) +
// fma(a0, b0, a2*b2); then C := fma(sum, alpha, beta*C), or alpha*sum for
// beta 0 (C not read).
void fixed6_ref(bool beta0, int64_t n, float alpha, const float* a, int64_t lda, const float* b,
                int64_t ldb, float beta, float* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < 6; ++i) {
      const float* bj = b + j * ldb;
      const auto A = [&](int q) { return a[i + q * lda]; };
      float s;
      if (j < n - n % 4) {
        const float e = fma(A(0), bj[0], fma(A(2), bj[2], A(4) * bj[4]));
        const float o = fma(A(1), bj[1], fma(A(3), bj[3], A(5) * bj[5]));
        s = e + o;
      } else {
        const float p = fma(A(1), bj[1], A(4) * bj[4]);
        const float q = fma(A(3), bj[3], A(5) * bj[5]);
        s = (p + q) + fma(A(0), bj[0], A(2) * bj[2]);
      }
      float& e = c[i + j * ldc];
      e = beta0 ? alpha * s : fma(s, alpha, beta * e);
    }
}

TEST(SMembersAvx2, FixedSixBySixMatchesItsReference) {
  QVN_REQUIRE_TARGET(target::avx2);
  rng r{3};
  const int64_t six = 6, lda = 6, ldb = 7, ldc = 6;
  for (const bool beta0 : {false, true})
    for (const int64_t n : {1, 2, 3, 4, 5, 7, 8, 9})
      for (const float beta : {0.5f, 1.0f, kNaN}) {
        // A ends at a guard page, and C's last column too: 6 rows only.
        guarded_array<float> a(static_cast<size_t>(lda * 6), true);
        r.fill(a.data, static_cast<size_t>(lda * 6));
        std::vector<float> b(static_cast<size_t>(ldb * n));
        r.fill(b.data(), b.size());
        guarded_array<float> c(static_cast<size_t>(ldc * n), true);
        r.fill(c.data, static_cast<size_t>(ldc * n));
        if (beta0) c.data[0] = kNaN;
        std::vector<float> want(c.data, c.data + ldc * n);
        const float alpha = -1.25f;
        (beta0 ? qvn::avx2::sgemm_fixed6_nn_beta0_avx2 : qvn::avx2::sgemm_fixed6_nn_avx2)(
            "N", "N", &six, &n, &six, &alpha, a.data, &lda, b.data(), &ldb, &beta, c.data, &ldc);
        fixed6_ref(beta0, n, alpha, a.data, lda, b.data(), ldb, beta, want.data(), ldc);
        ASSERT_TRUE(same_bits(c.data, want.data(), want.size()))
            << (beta0 ? "beta0" : "beta") << " n=" << n << " beta=" << beta;
      }
}

TEST(SMembersAvx2, RoadChoice) {
  using qvn::dgemm_road;
  struct road_case {
    const char *ta, *tb;
    int64_t m, n, k;
    double alpha;
    dgemm_road want;
  };
  const road_case cases[] = {
      {"N", "N", 6, 9, 6, 1.0, dgemm_road::fixed_m6k6},
      {"n", "n", 6, 200, 6, -1.0, dgemm_road::fixed_m6k6},
      {"N", "T", 6, 9, 6, 1.0, dgemm_road::direct},  // fixed kernels are NN only
      {"N", "N", 6, 9, 6, 0.0, dgemm_road::packed},  // alpha 0 only scales C
      {"N", "N", 6, 9, 7, 1.0, dgemm_road::direct},
      {"N", "N", 71, 500, 9, 1.0, dgemm_road::direct},
      {"N", "N", 72, 72, 9, 1.0, dgemm_road::packed},
      {"N", "N", 500, 71, 9, 1.0, dgemm_road::direct},
      {"T", "N", 56, 56, 9, 1.0, dgemm_road::packed},
      {"T", "N", 55, 500, 9, 1.0, dgemm_road::direct},
      {"C", "T", 500, 55, 9, 1.0, dgemm_road::direct},
      {"T", "T", 6, 9, 6, 1.0, dgemm_road::direct},
      {"T", "N", 100, 100, 1, 0.0, dgemm_road::packed},
  };
  for (const road_case& c : cases)
    EXPECT_EQ(qvn::sgemm_road_avx2(c.ta, c.tb, c.m, c.n, c.k, c.alpha, 0.0, 0), c.want)
        << c.ta << c.tb << " " << c.m << "x" << c.n << "x" << c.k << " alpha " << c.alpha;
}

// The packed STRMM kernels: each line's steps outside its triangle hold NaN
// in the panel (a kernel that touches them fails); the panels end at guard
// pages. Shapes cross the row and column slivers, the triangle stretch of
// each tile and the unrolled rectangle.
TEST(SMembersAvx2, TrmmKernelsMatchTheirReference) {
  QVN_REQUIRE_TARGET(target::avx2);
  struct shape {
    int64_t m, n, k, offset;
  };
  const shape shapes[] = {{23, 7, 30, 3}, {24, 4, 24, 0},  {50, 15, 60, 8}, {6, 9, 14, 4},
                          {1, 3, 7, 4},   {31, 3, 40, 2}, {7, 6, 13, 0},   {47, 5, 52, 5}};
  qvn::trmm_ukr_sig<float>* const members[2][2] = {
      {qvn::avx2::strmm_kernel_right_lower_avx2, qvn::avx2::strmm_kernel_right_upper_avx2},
      {qvn::avx2::strmm_kernel_left_lower_avx2, qvn::avx2::strmm_kernel_left_upper_avx2}};
  rng r{17};
  for (const bool left : {true, false})
    for (const bool upper : {true, false})
      for (const shape& s : shapes) {
        // Sides L: lines are rows of the m x k panel; side R: columns of
        // the k x n panel. Line l's diagonal is at step offset + l.
        const int64_t lines = left ? s.m : s.n;
        if (s.offset + lines > s.k) continue;
        auto used = [&](int64_t l, int64_t st) {
          const int64_t dg = s.offset + l;
          return (left == upper) ? st >= dg : st <= dg;
        };
        std::vector<float> x(static_cast<size_t>(s.m * s.k)), y(static_cast<size_t>(s.k * s.n));
        for (int64_t st = 0; st < s.k; ++st) {
          for (int64_t i = 0; i < s.m; ++i)
            x[static_cast<size_t>(i + st * s.m)] = (!left || used(i, st)) ? r.next() : kNaN;
          for (int64_t j = 0; j < s.n; ++j)
            y[static_cast<size_t>(st + j * s.k)] = (left || used(j, st)) ? r.next() : kNaN;
        }
        guarded_array<float> xp(static_cast<size_t>(s.m * s.k), true);
        guarded_array<float> yp(static_cast<size_t>(s.k * s.n), true);
        pack_a_ref(24, s.m, s.k, x.data(), s.m, false, 1.0f, xp.data);
        pack_b_ref(4, s.k, s.n, y.data(), s.k, false, 1.0f, yp.data);
        const int64_t ldc = s.m + 1;
        std::vector<float> c(static_cast<size_t>(ldc * s.n), kNaN), want = c;
        members[left][upper](&s.m, &s.n, &s.k, nullptr, xp.data, yp.data, c.data(), ldc,
                             s.offset);
        strmm_ukr_ref(form_avx2, true, left, upper, s.m, s.n, s.k, xp.data, yp.data, want.data(),
                      ldc, s.offset);
        ASSERT_TRUE(same_bits(c.data(), want.data(), c.size()))
            << "left=" << left << " upper=" << upper << " m=" << s.m << " n=" << s.n
            << " k=" << s.k << " offset=" << s.offset;
      }
  // A lone diagonal term 1 * -0.0: the right-lower kernel starts from its
  // plain product (-0.0), the others fuse it onto +0.0 (+0.0).
  for (const bool left : {true, false})
    for (const bool upper : {true, false}) {
      const int64_t one = 1;
      const float x = 1.0f, y = -0.0f;
      float c = kNaN, want = kNaN;
      members[left][upper](&one, &one, &one, nullptr, &x, &y, &c, 1, 0);
      strmm_ukr_ref(form_avx2, true, left, upper, 1, 1, 1, &x, &y, &want, 1, 0);
      EXPECT_TRUE(same_bits(&c, &want, 1)) << "left=" << left << " upper=" << upper;
      EXPECT_EQ(std::signbit(c), !left && !upper) << "left=" << left << " upper=" << upper;
    }
}

// The packed STRSM kernels on the same inputs as their reference: C, the
// packed triangle and the packed solved panel (whose steps before the call's
// block stand for earlier solutions). Both the C block and the panel, where
// each solution is also kept, must match; the left kernels leave the sign of
// an exact zero solution open. Panels end at guard pages.
TEST(SMembersAvx2, TrsmKernelsMatchTheirReference) {
  QVN_REQUIRE_TARGET(target::avx2);
  struct shape {
    int64_t lines, other, k, offset;  // lines: rows (L) or columns (R) of the call's block
  };
  const shape shapes[] = {{23, 7, 30, 3},  {24, 4, 24, 0}, {50, 15, 60, 8}, {6, 9, 14, 4},
                          {1, 3, 7, 4},    {31, 3, 40, 2}, {7, 6, 13, 0},   {47, 5, 52, 5},
                          {13, 26, 20, 7}, {3, 49, 11, 8}};
  qvn::trsm_ukr_sig<float>* const members[2][2] = {
      {qvn::avx2::strsm_kernel_right_lower_avx2, qvn::avx2::strsm_kernel_right_upper_avx2},
      {qvn::avx2::strsm_kernel_left_lower_avx2, qvn::avx2::strsm_kernel_left_upper_avx2}};
  rng r{23};
  for (const bool left : {true, false})
    for (const bool upper : {true, false})
      for (const shape& s : shapes) {
        if (s.offset + s.lines > s.k) continue;
        const int64_t m = left ? s.lines : s.other, n = left ? s.other : s.lines, k = s.k;
        // Multipliers near 1, coefficients small: solutions stay moderate.
        guarded_array<float> a(static_cast<size_t>(m * k), true);
        guarded_array<float> b(static_cast<size_t>(k * n), true);
        for (int64_t i = 0; i < m * k; ++i) a.data[i] = r.next() / 4;
        for (int64_t i = 0; i < k * n; ++i) b.data[i] = r.next() / 4;
        // The multipliers (entries of the triangle's diagonal) near 1.
        for (int64_t l = 0; l < s.lines; ++l) {
          const int64_t dg = left == upper ? k - s.offset - s.lines + l : s.offset + l;
          if (left) a.data[packed_a_index(24, m, k, l, dg)] = 1.0f + r.next() / 4;
          else b.data[packed_b_index(4, n, k, dg, l)] = 1.0f + r.next() / 4;
        }
        const int64_t ldc = m + 2;
        std::vector<float> c(static_cast<size_t>(ldc * n));
        r.fill(c.data(), c.size());
        std::vector<float> ra(a.data, a.data + m * k), rb(b.data, b.data + k * n), rc = c;
        members[left][upper](&m, &n, &k, nullptr, a.data, b.data, c.data(), ldc, s.offset);
        strsm_ukr_ref(form_avx2, left, upper, m, n, k, ra.data(), rb.data(), rc.data(), ldc,
                      s.offset);
        const auto all_match = [&](const float* got, const float* want, size_t cnt) {
          for (size_t i = 0; i < cnt; ++i)
            if (!bits_match(got[i], want[i], left)) return false;
          return true;
        };
        SCOPED_TRACE(::testing::Message() << "left=" << left << " upper=" << upper << " m=" << m
                                          << " n=" << n << " k=" << k << " offset=" << s.offset);
        ASSERT_TRUE(all_match(c.data(), rc.data(), c.size()));
        ASSERT_TRUE(all_match(a.data, ra.data(), ra.size()));
        ASSERT_TRUE(all_match(b.data, rb.data(), rb.size()));
      }
}

// The unpacked STRMM against the loop nests of its reference (written for
// the avx512 member: the same loops, 16-lane dot products). Every case but
// the transposed left ones fixes its arithmetic, and is compared bit for
// bit; the transposed left dot products leave their association to the
// member and are compared with a tolerance. A zero B(k, j) with an infinity
// in column k of A (left, N: the step is skipped) is part of the data.
TEST(SMembersAvx2, UnpackedTrmmFollowsTheLoopNests) {
  QVN_REQUIRE_TARGET(target::avx2);
  rng r{31};
  for (const bool left : {true, false})
    for (const bool upper : {true, false})
      for (const bool trans : {false, true})
        for (const bool unit : {false, true})
          for (const float alpha : {0.75f, 1.0f, 0.0f})
            for (const int64_t order : {1, 9, 26}) {
              const int64_t other = 11, m = left ? order : other, n = left ? other : order;
              const int64_t lda = order + 1, ldb = m + 2;
              std::vector<float> a(static_cast<size_t>(lda * order));
              for (float& x : a) x = r.next() / 2;
              std::vector<float> b(static_cast<size_t>(ldb * n));
              r.fill(b.data(), b.size());
              if (left && !trans && order > 1) {
                b[1] = 0.0f;  // B(1, 0) = 0 with an infinity in column 1 of A
                a[static_cast<size_t>((upper ? 0 : order - 1) + 1 * lda)] =
                    std::numeric_limits<float>::infinity();
              }
              std::vector<float> want = b;
              const char *side = left ? "L" : "R", *uplo = upper ? "U" : "L";
              const char *ta = trans ? "T" : "N", *dg = unit ? "U" : "N";
              qvn::avx2::strmm_nopack_avx2(side, uplo, ta, dg, &m, &n, &alpha, a.data(), &lda,
                                           b.data(), &ldb);
              strmm_nopack_ref({left, upper, trans, unit}, m, n, alpha, a.data(), lda, want.data(),
                               ldb);
              SCOPED_TRACE(::testing::Message() << side << uplo << ta << dg << " order " << order
                                                << " alpha " << alpha);
              if (!(left && trans)) {
                ASSERT_TRUE(same_bits(b.data(), want.data(), b.size()));
              } else {
                for (size_t i = 0; i < b.size(); ++i)
                  ASSERT_NEAR(b[i], want[i], 1e-5f * (order + 1));
              }
            }
}

// The small STRMM of orders 1 to 10 against the sequential reading of its
// reference (terms in increasing k, the first a rounded product, the rest
// fused; the old value first on the unit family); the unreferenced triangle
// and a unit diagonal hold NaN.
TEST(SMembersAvx2, SmallTrmmMatchesItsReference) {
  QVN_REQUIRE_TARGET(target::avx2);
  rng r{19};
  for (const bool left : {true, false})
    for (const bool upper : {true, false})
      for (const bool trans : {false, true})
        for (int family = 0; family < 4; ++family)  // N; U, alpha 0.5; U, alpha 1; alpha 0
          for (int64_t order = 1; order <= 10; ++order)
            for (const int64_t other : {1, 7, 8, 9, 17}) {
              const bool unit = family == 1 || family == 2;
              const float alpha = family == 2 ? 1.0f : family == 3 ? 0.0f : 0.5f;
              std::vector<float> a(static_cast<size_t>(order * order), kNaN);
              for (int64_t cc = 0; cc < order; ++cc)
                for (int64_t rr = 0; rr < order; ++rr)
                  if (rr == cc ? !unit : (upper ? rr < cc : rr > cc))
                    a[static_cast<size_t>(rr + cc * order)] = r.next();
              const int64_t m = left ? order : other, n = left ? other : order, ldb = m + 2;
              std::vector<float> b(static_cast<size_t>(ldb * n));
              r.fill(b.data(), b.size());
              std::vector<float> want = b;
              const char *side = left ? "L" : "R", *uplo = upper ? "U" : "L";
              qvn::avx2::strmm_small_avx2(side, uplo, trans ? "T" : "N", unit ? "U" : "N", &m, &n,
                                          &alpha, order, a.data(), ldb, b.data());
              strmm_small_ref(false, {left, upper, trans, unit}, m, n, alpha, a.data(), order,
                              want.data(), ldb);
              ASSERT_TRUE(same_bits(b.data(), want.data(), b.size()))
                  << side << uplo << (trans ? "T" : "N") << (unit ? "U" : "N") << " order "
                  << order << " other " << other << " alpha " << alpha;
            }
}

// The variant on every road against a double evaluation (the unpacked road
// as thin products, the blocked driver across its blocks).
TEST(SMembersAvx2, VariantAgainstDoubleEvaluation) {
  QVN_REQUIRE_TARGET(target::avx2);
  rng r{13};
  struct shape {
    int64_t m, n, k;
  };
  const shape shapes[] = {{6, 5, 6},   {6, 9, 6},    {40, 30, 17},  {100, 3, 50},
                          {11, 100, 9}, {100, 100, 1}, {97, 203, 300}, {300, 77, 401}};
  const char* letters[] = {"N", "T"};
  for (const shape& s : shapes)
    for (const char* ta : letters)
      for (const char* tb : letters)
        for (const float beta : {0.0f, 1.0f, -0.5f}) {
          const bool at = *ta == 'T', bt = *tb == 'T';
          const int64_t lda = (at ? s.k : s.m) + 1, ldb = (bt ? s.n : s.k) + 2, ldc = s.m + 3;
          std::vector<float> a(static_cast<size_t>(lda * (at ? s.m : s.k)));
          std::vector<float> b(static_cast<size_t>(ldb * (bt ? s.k : s.n)));
          std::vector<float> c(static_cast<size_t>(ldc * s.n));
          r.fill(a.data(), a.size());
          r.fill(b.data(), b.size());
          r.fill(c.data(), c.size());
          if (beta == 0.0f) c[0] = kNaN;
          const std::vector<float> c0 = c;
          const float alpha = 0.75f;
          qvn::avx2::sgemm_avx2(ta, tb, &s.m, &s.n, &s.k, &alpha, a.data(), &lda, b.data(), &ldb,
                                &beta, c.data(), &ldc);
          for (int64_t j = 0; j < s.n; ++j)
            for (int64_t i = 0; i < s.m; ++i) {
              double sum = 0.0, mag = 0.0;
              for (int64_t l = 0; l < s.k; ++l) {
                const double x = at ? a[static_cast<size_t>(l + i * lda)]
                                    : a[static_cast<size_t>(i + l * lda)];
                const double y = bt ? b[static_cast<size_t>(j + l * ldb)]
                                    : b[static_cast<size_t>(l + j * ldb)];
                sum += x * y;
                mag += std::fabs(x * y);
              }
              const double old = c0[static_cast<size_t>(i + j * ldc)];
              const double want = alpha * sum + (beta == 0.0f ? 0.0 : beta * old);
              const double tol =
                  4e-7 * (s.k + 4) * (mag + (beta == 0.0f ? 0.0 : std::fabs(old)) + 1e-30);
              ASSERT_NEAR(c[static_cast<size_t>(i + j * ldc)], want, tol)
                  << ta << tb << " " << s.m << "x" << s.n << "x" << s.k << " beta " << beta
                  << " at (" << i << ", " << j << ")";
            }
        }
}

}  // namespace

}  // namespace test_members_avx2

// SSYMV of the avx2 target: the diagonal- and off-diagonal-block kernels and
// the variant bit for bit against their reference programs (every corner
// case, offsets into x and y, the writing forms over NaN), the blocking edge
// at order 2400, accuracy in long double, the quick roads, the in-place
// fallback and the bounds of the masked ends.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blas2/symv/symv_cases.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"

namespace test_ssymv_avx2 {

namespace {

using namespace symv_test;
using qvn_test::target;

bool runs() { return qvn_test::can_run_case(target::avx2, "SSYMV member", "avx2"); }

void diag_member(bool upper, bool beta0, int64_t n, float alpha, const float* a, int64_t lda,
                 const float* x, float* y, int64_t off) {
  if (upper)
    (beta0 ? qvn::avx2::ssymv_upper_diag_beta0_avx2 : qvn::avx2::ssymv_upper_diag_avx2)(
        n, n, alpha, a, lda, x, y, off, off);
  else
    (beta0 ? qvn::avx2::ssymv_lower_diag_beta0_avx2 : qvn::avx2::ssymv_lower_diag_avx2)(
        n, n, alpha, a, lda, x, y, off);
}

TEST(SsymvAvx2, DiagonalBlockKernelsMatchTheirReference) {
  if (!runs()) return;
  for (int64_t n = 1; n <= 41; ++n)
    for (bool upper : {true, false})
      for (bool beta0 : {true, false})
        for (int64_t off : {0, 5}) {
          problem p;
          p.uplo = upper ? 'U' : 'L', p.n = n, p.lda = n + 2, p.alpha = 0.8125f;
          p.fill(static_cast<uint32_t>(n * 4 + off));
          std::vector<float> x = values(n + off + 3, 7), y = values(n + off + 3, 8);
          if (beta0)
            for (int64_t i = off; i < off + n; ++i) y[i] = qnan;
          std::vector<float> y2 = y;
          diag_member(upper, beta0, n, p.alpha, p.a.data(), p.lda, x.data(), y.data(), off);
          qvn::ref::ssymv_diag_avx2(upper, beta0, n, p.alpha, p.a.data(), p.lda, x.data(),
                                    y2.data(), off);
          EXPECT_TRUE(same_bits(y, y2)) << (upper ? "upper" : "lower") << (beta0 ? " writing" : "")
                                        << " n " << n << " off " << off;
        }
}

// Corner rows written out: upper n = 11, row 8 fuses columns 10 then 9 into
// its dot sum; lower n = 10, row 9 fuses its one direct product into it.
TEST(SsymvAvx2, WorkedCornerRows) {
  if (!runs()) return;
  const std::vector<float> v = values(121, 31), x = values(11, 32);
  std::vector<float> a(121, 0.0f);
  a[8 + 8 * 11] = v[0], a[8 + 9 * 11] = v[1], a[8 + 10 * 11] = v[2];
  std::vector<float> y(11, qnan);
  qvn::avx2::ssymv_upper_diag_beta0_avx2(11, 11, 1.5f, a.data(), 11, x.data(), y.data(), 0, 0);
  EXPECT_EQ(y[8], 1.5f * std::fma(x[9], v[1], std::fma(x[10], v[2], x[8] * v[0])));
  std::vector<float> b(100, 0.0f), z(10, 0.25f);
  b[9 + 9 * 10] = v[3], b[9 + 8 * 10] = v[4];
  qvn::avx2::ssymv_lower_diag_avx2(10, 10, 1.5f, b.data(), 10, x.data(), z.data(), 0);
  EXPECT_EQ(z[9], std::fma(1.5f, std::fma(x[8], v[4], x[9] * v[3]), 0.25f));
}

TEST(SsymvAvx2, OffDiagonalBlockKernelsMatchTheirReference) {
  if (!runs()) return;
  struct shape {
    int64_t m, cn;
    bool lower;
  };
  const shape shapes[] = {{1, 1024, true},    {7, 1024, true},   {13, 1024, true},
                          {1024, 1024, true}, {1024, 1, false},  {1024, 3, false},
                          {1024, 5, false},   {1024, 12, false}, {1024, 15, false}};
  const std::vector<float> a = values(1030 * 1024, 3);
  for (const shape& s : shapes)
    for (bool writes : {false, true}) {
      const int64_t lda = 1030, r = s.lower ? 1024 + 3 : 2, c = s.lower ? 1 : 1024 + 9;
      std::vector<float> x = values(2100, 4), y = values(2100, 5);
      if (writes) {
        if (s.lower)
          for (int64_t i = r; i < r + s.m; ++i) y[i] = qnan;
        else
          for (int64_t j = c; j < c + s.cn; ++j) y[j] = qnan;
      }
      std::vector<float> y2 = y;
      auto fn = s.lower ? (writes ? qvn::avx2::ssymv_lower_offdiag_beta0_avx2
                                  : qvn::avx2::ssymv_lower_offdiag_avx2)
                        : (writes ? qvn::avx2::ssymv_upper_offdiag_beta0_avx2
                                  : qvn::avx2::ssymv_upper_offdiag_avx2);
      fn(s.m, s.cn, -1.5f, a.data(), lda, x.data(), y.data(), r, c);
      qvn::ref::ssymv_offdiag_avx2(writes && s.lower, writes && !s.lower, s.m, s.cn, -1.5f,
                                   a.data(), lda, x.data(), y2.data(), r, c);
      EXPECT_TRUE(same_bits(y, y2)) << (s.lower ? "lower" : "upper") << (writes ? " writing" : "")
                                    << " m " << s.m << " cn " << s.cn;
    }
}

auto ref_avx2 = [](QVN_SSYMV_ARGS) {
  qvn::ref::ssymv_avx2(uplo, n, alpha, a, lda, x, incx, beta, y, incy, uplo_len);
};

TEST(SsymvAvx2, VariantMatchesItsReferenceAndIsAccurate) {
  if (!runs()) return;
  struct shape {
    int64_t n, incx, incy;
  };
  const shape shapes[] = {{1, 1, 1},  {6, -1, 2},  {9, 2, 1},  {18, 1, -1},
                          {33, 1, 1}, {100, 3, 1}, {131, 1, 0}};
  for (const shape& s : shapes)
    for (char u : {'U', 'L', 'u', 'l'})
      for (float beta : {0.0f, 1.0f, -0.75f}) {
        problem p;
        p.uplo = u, p.n = s.n, p.lda = s.n + 1, p.incx = s.incx, p.incy = s.incy, p.beta = beta;
        p.ysh = 1;
        p.fill(static_cast<uint32_t>(s.n + u));
        if (beta == 0.0f) p.y[0] = qnan;
        const std::vector<float> got = p.run(qvn::avx2::ssymv_avx2);
        EXPECT_TRUE(same_bits(got, p.run(ref_avx2))) << p.name();
        if (s.incy != 0) {
          EXPECT_TRUE(p.accurate(got));
        }
      }
}

// The blocking edge: one diagonal-block call up to 2399, blocks of 1024
// from 2400 (orders 1024, 1024, 352) and a last block of one at 3073.
TEST(SsymvAvx2, BlockedOrders) {
  if (!runs()) return;
  problem p;
  p.lda = 3073;
  p.a = values(static_cast<size_t>(p.lda * p.lda), 21);
  p.x = values(3073, 22);
  const std::vector<float> y0 = values(3073, 23);
  const int64_t one = 1;
  for (int64_t n : {2399, 2400, 3073})
    for (char u : {'U', 'L'})
      for (float beta : {0.0f, 0.5f}) {
        p.uplo = u, p.n = n, p.beta = beta;
        p.y.assign(y0.begin(), y0.begin() + n);
        if (beta == 0.0f) p.y[n / 2] = qnan;
        std::vector<float> got = p.y, want = p.y;
        const char ul[2] = {u, 0};
        qvn::avx2::ssymv_avx2(ul, &n, &p.alpha, p.a.data(), &p.lda, p.x.data(), &one, &p.beta,
                              got.data(), &one, 1);
        ref_avx2(ul, &n, &p.alpha, p.a.data(), &p.lda, p.x.data(), &one, &p.beta, want.data(), &one,
                 1);
        EXPECT_TRUE(same_bits(got, want)) << p.name();
        if (n == 2400 && beta == 0.0f) {
          EXPECT_TRUE(p.accurate(got));
        }
      }
}

// alpha = 0 reads neither A nor x; beta 0 stores +0 over NaN, any other beta
// multiplies once per element (n times on the one element of incy = 0). A
// letter other than U or L leaves y as the beta step made it.
TEST(SsymvAvx2, QuickRoads) {
  if (!runs()) return;
  const float* none = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  const int64_t n = 5, one = 1, zero = 0;
  const float a0 = 0.0f;
  for (float beta : {0.0f, 1.0f, 2.0f}) {
    std::vector<float> y = {qnan, 1, 2, 3, 4};
    qvn::avx2::ssymv_avx2("U", &n, &a0, none, &n, none, &one, &beta, y.data(), &one, 1);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(y[i], beta * i);
    if (beta == 0.0f) {
      EXPECT_TRUE(y[0] == 0.0f && !std::signbit(y[0]));
    }
  }
  float y0 = 3.0f;
  const float b = 2.0f;
  qvn::avx2::ssymv_avx2("L", &n, &a0, none, &n, none, &one, &b, &y0, &zero, 1);
  EXPECT_EQ(y0, 96.0f);
  problem p;
  p.uplo = 'X', p.n = 7, p.lda = 7, p.beta = 0.5f;
  p.fill(2);
  const std::vector<float> got = p.run(qvn::avx2::ssymv_avx2);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], 0.5f * p.y[i]);
}

// Without buffers the call runs in place: accurate for both triangles and
// every beta, every buffer taken given back; column 0 of the lower triangle
// with beta 0 sums its first 16 rows in two eight-lane accumulators.
TEST(SsymvAvx2, FallbackWhenNoBuffer) {
  if (!runs()) return;
  for (int64_t n : {1, 2, 17, 40})
    for (char u : {'U', 'L'})
      for (float beta : {0.0f, 1.0f, 0.5f})
        for (int fail_after : {0, 1}) {
          problem p;
          p.uplo = u, p.n = n, p.lda = n, p.incx = 2, p.incy = -1, p.beta = beta;
          p.fill(static_cast<uint32_t>(n));
          if (beta == 0.0f) p.y[0] = qnan;
          qvn::mem_cache_view before{}, after{};
          qvn::mem_cache_view_get(0, &before);
          qvn::mem_test_fail_after(fail_after);
          const std::vector<float> got = p.run(qvn::avx2::ssymv_avx2);
          qvn::mem_test_fail_after(-1);
          qvn::mem_cache_view_get(0, &after);
          EXPECT_TRUE(p.accurate(got)) << p.name();
          for (int k = 0; k < 5; ++k) EXPECT_EQ(before.in_use[k], after.in_use[k]);
        }
  std::vector<float> a(17 * 17, 0.0f), x(17, 1.0f), y(17, qnan);
  a[0] = 1e8f, a[5] = 1.0f, a[9] = -1e8f;
  qvn::avx2::ssymv_unbuffered_avx2("L", 17, 17, 1.0f, a.data(), 17, x.data(), 1, 0.0f, y.data(), 1);
  EXPECT_EQ(y[0], 1.0f);  // one at a time, 1e8 + 1 would have rounded the 1 away
  EXPECT_EQ(y[5], 1.0f);
  EXPECT_EQ(y[9], -1e8f);
}

TEST(SsymvAvx2, GuardPages) {
  if (!runs()) return;
  for (int64_t n : {1, 2, 3, 5, 7, 8, 9, 13, 17, 23})
    for (char u : {'U', 'L'})
      for (float beta : {0.0f, 0.5f}) {
        problem p;
        p.uplo = u, p.n = n, p.lda = n, p.beta = beta;
        p.fill(static_cast<uint32_t>(n));
        for (bool at_end : {true, false}) {
          qvn_test::guarded_array<float> ga(n * n, at_end), gx(n, !at_end), gy(n, at_end);
          std::memcpy(ga.data, p.a.data(), n * n * sizeof(float));
          std::memcpy(gx.data, p.x.data(), n * sizeof(float));
          std::memcpy(gy.data, p.y.data(), n * sizeof(float));
          const int64_t one = 1;
          const char ul[2] = {u, 0};
          qvn::avx2::ssymv_avx2(ul, &n, &p.alpha, ga.data, &n, gx.data, &one, &p.beta, gy.data,
                                &one, 1);
          EXPECT_TRUE(p.accurate(std::vector<float>(gy.data, gy.data + n)));
        }
      }
}

}  // namespace

}  // namespace test_ssymv_avx2

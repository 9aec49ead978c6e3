// The small-matrix complex Cholesky kernels of every CPU target: bitwise
// against the reference program of their arithmetic form (on inputs where the
// other forms round differently), accuracy, the failing-pivot state, the
// diagonal's imaginary parts, the triangle choice and the elements touched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chol_cplx_small_ref.h"
#include "chol_cplx_util.h"
#include "lapack/chol/cchol.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_chol_cplx_small {

using namespace qvn;
using chol_cplx_ref::form;
using chol_cplx_test::hpd;

namespace {

struct member {
  qvn_test::target t;
  cpotrf_small_fn* fn;
  form f;
};

const member k_members[] = {
    {qvn_test::target::def, def::cpotrf_small_def, form::baseline},
    {qvn_test::target::mc, mc::cpotrf_small_mc, form::baseline},
    {qvn_test::target::mc3, mc3::cpotrf_small_mc3, form::baseline},
    {qvn_test::target::avx, avx::cpotrf_small_avx, form::baseline},
    {qvn_test::target::avx2, avx2::cpotrf_small_avx2, form::fused},
    {qvn_test::target::avx512, avx512::cpotrf_small_avx512, form::fused},
    {qvn_test::target::avx512_tkr, avx512_tkr::cpotrf_small_avx512_tkr, form::fused_tkr},
};

bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), 4 * x.size()) == 0;
}

// A Hermitian positive definite matrix whose entries span several binades
// (so that grouping and fusion change the last bits), optionally scaled
// down so that pivots fall below 0.5.
std::vector<float> ragged(int64_t n, int64_t lda, uint32_t seed, float scale) {
  std::vector<float> a = hpd(n, lda, seed, 3.25f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      a[2 * (i + j * lda)] *= scale;
      a[2 * (i + j * lda) + 1] *= scale;
    }
  return a;
}

const int64_t k_orders[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 15, 16};

// Every member equals its reference program bit for bit, for each order and
// both triangles, with a padded leading dimension and at two scales (the
// smaller takes the scaled square-root path of the many-core target); the
// inputs tell the forms apart, the factor is accurate, and nothing outside
// the triangle is written.
TEST(CholCplxSmall, MembersMatchTheirReference) {
  bool forms_differ[3][3] = {};
  for (const member& m : k_members) {
    if (!qvn_test::can_run_case(m.t, "member", qvn_test::target_name(m.t))) continue;
    for (int64_t n : k_orders)
      for (bool upper : {true, false})
        for (float scale : {1.0f, 0x1p-7f}) {
          const int64_t lda = n + 2;
          const std::vector<float> a0 = ragged(n, lda, 17 + static_cast<uint32_t>(n), scale);
          std::vector<float> a = a0, r[3] = {a0, a0, a0};
          for (int f = 0; f < 3; ++f)
            EXPECT_EQ(chol_cplx_ref::factor(static_cast<form>(f), upper, n, r[f].data(), lda), 0);
          for (int f = 0; f < 3; ++f)
            for (int g = 0; g < 3; ++g) forms_differ[f][g] |= !same_bits(r[f], r[g]);
          int64_t info = -7;
          m.fn(upper ? "u" : "L", &n, a.data(), &lda, &info, 1);
          ASSERT_EQ(info, 0);
          ASSERT_TRUE(same_bits(a, r[static_cast<int>(m.f)]))
              << qvn_test::target_name(m.t) << " n=" << n << " upper=" << upper << " " << scale;
          EXPECT_LT(chol_cplx_test::residual(a, a0, n, lda, upper), 4.0L);
          EXPECT_TRUE(chol_cplx_test::outside_untouched(a, a0, n, lda, upper));
        }
  }
  // The many-core sequences with a correctly rounded seed land on the
  // correctly rounded root and reciprocal, so only fusion tells the forms
  // apart here.
  EXPECT_TRUE(forms_differ[1][0]);
  EXPECT_TRUE(forms_differ[2][0]);
}

// Failing pivots: the value that failed as the real part (imaginary +0, or
// the carried sum in the baseline loops), INFO = j, earlier rows or columns
// final and everything from the failing one on as on entry; NaN, zeros of
// either sign and negatives all fail.
TEST(CholCplxSmall, FailingPivotLeavesItsState) {
  for (const member& m : k_members) {
    if (!qvn_test::can_run_case(m.t, "member", qvn_test::target_name(m.t))) continue;
    for (float bad : {0.0f, -0.0f, -3.0f, NAN}) {
      const int64_t one = 1;
      float x[2] = {bad, 7.0f};
      int64_t info = 0;
      m.fn("U", &one, x, &one, &info, 1);
      EXPECT_EQ(info, 1);
      EXPECT_EQ(std::memcmp(&x[0], &bad, 4), 0);
      EXPECT_TRUE(x[1] == 0.0f && !std::signbit(x[1]));
    }
    for (int64_t n : {4, 9})
      for (bool upper : {true, false}) {
        const int64_t lda = n, j = n - 2;  // fails at pivot j + 1
        std::vector<float> a0 = hpd(n, lda, 5);
        a0[2 * (j + j * lda)] = -50.0f;
        std::vector<float> a = a0, r = a0;
        int64_t info = 0;
        m.fn(upper ? "U" : "l", &n, a.data(), &lda, &info, 1);
        EXPECT_EQ(info, j + 1);
        EXPECT_EQ(chol_cplx_ref::factor(m.f, upper, n, r.data(), lda), j + 1);
        EXPECT_TRUE(same_bits(a, r)) << qvn_test::target_name(m.t) << n << upper;
        auto at = [&](int64_t k, int64_t c) { return 2 * (upper ? k + c * lda : c + k * lda); };
        for (int64_t c = j + 1; c < n; ++c) EXPECT_EQ(a[at(j, c)], a0[at(j, c)]);
        EXPECT_LT(a[at(j, j)], 0.0f);
        EXPECT_EQ(a[at(j, j) + 1], 0.0f);
      }
  }
}

// The special values: the diagonal's imaginary parts are never read; an
// infinite pivot passes and zeroes its finite row; an infinite entry turns
// the other part of its scaled value into NaN; the baseline loops store a
// NaN imaginary part at a pivot that met an infinite entry, the other forms
// +0; the many-core square root returns 1 for 1.
TEST(CholCplxSmall, SpecialValues) {
  for (const member& m : k_members) {
    if (!qvn_test::can_run_case(m.t, "member", qvn_test::target_name(m.t))) continue;
    const char* name = qvn_test::target_name(m.t);
    const int64_t one = 1, two = 2;
    float x[2] = {9.0f, 5.0f};
    int64_t info = -1;
    m.fn("L", &one, x, &one, &info, 1);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(x[0], 3.0f);
    EXPECT_TRUE(x[1] == 0.0f && !std::signbit(x[1]));
    float u[2] = {1.0f, -2.0f};
    m.fn("U", &one, u, &one, &info, 1);
    EXPECT_EQ(u[0], 1.0f) << name;
    {
      // Infinite pivot: l = +inf, rho = +0, the finite entry becomes zeros.
      float b[8] = {INFINITY, 0, 3, -2, 99, 99, 4, 0};
      m.fn("L", &two, b, &two, &info, 1);
      EXPECT_TRUE(std::isinf(b[0]));
      EXPECT_EQ(b[2], 0.0f);
      EXPECT_EQ(b[3], 0.0f);
    }
    {
      // Infinite real part of an entry: its imaginary part becomes NaN and
      // the next pivot fails.
      float b[8] = {4, 0, INFINITY, 1, 99, 99, 4, 0};
      m.fn("L", &two, b, &two, &info, 1);
      EXPECT_EQ(info, 2);
      EXPECT_TRUE(std::isinf(b[2]));
      EXPECT_TRUE(std::isnan(b[3]));
    }
    for (int64_t n : {5, 6}) {
      std::vector<float> a0 = hpd(n, n, 9), a, b;
      a0[2 * (n - 1) + 1] = INFINITY;  // L(n, 1): the last pivot meets it
      a = a0;
      m.fn("L", &n, a.data(), &n, &info, 1);
      EXPECT_EQ(info, n);
      const float im = a[2 * (n - 1 + (n - 1) * n) + 1];
      const bool want_nan = m.f == form::baseline && n >= 6;
      EXPECT_EQ(std::isnan(im), want_nan) << name << " n=" << n;
      if (!want_nan) {
        EXPECT_TRUE(im == 0.0f && !std::signbit(im)) << name;
      }
      // NaN imaginary parts on the diagonal change nothing.
      std::vector<float> c = hpd(n, n, 10), d = c;
      for (int64_t j = 0; j < n; ++j) d[2 * (j + j * n) + 1] = NAN;
      m.fn("U", &n, c.data(), &n, &info, 1);
      m.fn("U", &n, d.data(), &n, &info, 1);
      EXPECT_TRUE(same_bits(c, d)) << name;
    }
  }
}

// The lower example of order 2, the triangle chosen by the first letter
// alone, and orders of zero or less.
TEST(CholCplxSmall, TriangleChoiceAndEmptyOrders) {
  for (const member& m : k_members) {
    if (!qvn_test::can_run_case(m.t, "member", qvn_test::target_name(m.t))) continue;
    const int64_t two = 2;
    float b[8] = {4, 0, 2, 0, 55, 66, 1, 0};
    int64_t info = 0;
    m.fn("L", &two, b, &two, &info, 1);
    const float want[8] = {2, 0, 1, 0, 55, 66, 0, 0};
    EXPECT_EQ(info, 2);
    EXPECT_EQ(std::memcmp(b, want, sizeof b), 0);
    const int64_t n = 7;
    const std::vector<float> a0 = hpd(n, n, 21);
    std::vector<float> up = a0, lo = a0;
    m.fn("U", &n, up.data(), &n, &info, 1);
    m.fn("L", &n, lo.data(), &n, &info, 1);
    for (const char* uplo : {"u", "l", "x", " "}) {
      std::vector<float> a = a0;
      m.fn(uplo, &n, a.data(), &n, &info, 1);
      EXPECT_TRUE(same_bits(a, uplo[0] == 'u' ? up : lo)) << uplo;
    }
    for (int64_t bad : {0, -1}) {
      float z[2] = {-1, -1};
      info = 9;
      m.fn("U", &bad, z, nullptr, &info, 1);
      EXPECT_EQ(info, 0);
      EXPECT_EQ(z[0], -1.0f);
    }
  }
}

// Bounds: the matrix flush against a no-access page at either end faults
// on any access outside it; order 1 never reads LDA.
TEST(CholCplxSmall, StaysInsideItsOperands) {
  for (const member& m : k_members) {
    if (!qvn_test::can_run_case(m.t, "member", qvn_test::target_name(m.t))) continue;
    for (int64_t n : {1, 5, 6, 16})
      for (bool upper : {true, false})
        for (bool at_end : {true, false}) {
          const std::vector<float> a0 = hpd(n, n, 41);
          qvn_test::guard_pages g(a0.size() * sizeof(float));
          ASSERT_NE(g.map, nullptr);
          float* a = at_end ? g.ending<float>(a0.size()) : g.starting<float>();
          std::memcpy(a, a0.data(), a0.size() * sizeof(float));
          const int64_t* lda = n == 1 ? static_cast<const int64_t*>(qvn_test::no_access_page()) : &n;
          int64_t info = -1;
          m.fn(upper ? "U" : "L", &n, a, lda, &info, 1);
          EXPECT_EQ(info, 0);
        }
  }
}

}  // namespace

}  // namespace test_chol_cplx_small

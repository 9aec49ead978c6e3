// Complex division and square root: the exact values of the stated cases,
// the special values, and accuracy against long double on a sweep of
// magnitudes that would overflow or underflow a textbook formula.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>

#include "lapack/lapack.h"

namespace test_complex_scalar {

using namespace qvn;

namespace {

const double dinf = std::numeric_limits<double>::infinity();
const double dnan = std::numeric_limits<double>::quiet_NaN();

// Same value, or both NaN; the sign of a zero counts.
bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

TEST(CsqrtCore, StatedValuesAndSpecialCases) {
  struct row {
    double x, y, re, im;
  } rows[] = {
      {0.0, 0.0, 0.0, 0.0},        {-0.0, -0.0, 0.0, 0.0},     {4.0, 0.0, 2.0, 0.0},
      {4.0, -0.0, 2.0, -0.0},      {-4.0, 0.0, 0.0, 2.0},      {-4.0, -0.0, -0.0, 2.0},
      {3.0, 4.0, 2.0, 1.0},        {-3.0, 4.0, 1.0, 2.0},      {-3.0, -4.0, 1.0, -2.0},
      {0.0, 2.0, 1.0, 1.0},        {dinf, 1.0, dinf, 0.0},     {-dinf, 1.0, 0.0, dinf},
      {-dinf, -1.0, 0.0, -dinf},   {1.0, dinf, dinf, dnan},    {-1.0, dinf, dnan, dinf},
      {dnan, 1.0, dnan, dnan},
      // Parts more than 682 binades apart: the modulus is their plain sum.
      {1e200, 1e-200, 1e100, 5e-301},
  };
  for (const row& r : rows) {
    double re = 7.0, im = 7.0;
    csqrt_core(&re, &im, r.x, r.y);
    EXPECT_TRUE(same(re, r.re) && same(im, r.im))
        << "(" << r.x << ", " << r.y << ") -> (" << re << ", " << im << ")";
  }
}

// Over magnitudes from just above the subnormal range to near overflow and
// in every quadrant the root is within a few ulps of the long-double root.
TEST(CsqrtCore, AccurateWithoutOverflowOrUnderflow) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> mant(1.0, 2.0);
  std::uniform_int_distribution<int> ex(-1015, 1020), sgn(0, 1);
  for (int i = 0; i < 4000; ++i) {
    // Close parts as often as far ones: the split-square branch matters.
    const int ea = ex(gen), eb = i % 2 ? ea + (i % 7) - 3 : ex(gen);
    const double x = std::ldexp(mant(gen), ea) * (sgn(gen) ? -1 : 1);
    const double y = std::ldexp(mant(gen), std::min(eb, 1020)) * (sgn(gen) ? -1 : 1);
    double re, im;
    csqrt_core(&re, &im, x, y);
    const std::complex<long double> ref = std::sqrt(std::complex<long double>(x, y));
    ASSERT_GE(re, 0.0);
    const long double scale = std::abs(ref);
    EXPECT_LE(std::fabs((long double)re - ref.real()) / scale, 4e-16L) << x << " " << y;
    EXPECT_LE(std::fabs((long double)im - ref.imag()) / scale, 4e-16L) << x << " " << y;
  }
  double re, im;
  csqrt_core(&re, &im, 1e300, 1e300);
  EXPECT_TRUE(std::isfinite(re) && std::isfinite(im));
  // Subnormal parts: the modulus is scaled, but the root's own sum
  // (X + G)/2 is formed unscaled and keeps only the subnormal's bits. The
  // single-complex root never gets here (a widened float is normal).
  csqrt_core(&re, &im, 1e-310, 1e-310);
  const std::complex<long double> ref = std::sqrt(std::complex<long double>(1e-310, 1e-310));
  EXPECT_NEAR(re / (double)ref.real(), 1.0, 1e-11);
  EXPECT_NEAR(im / (double)ref.imag(), 1.0, 1e-11);
}

TEST(CsqrtSingle, RoundsTheDoubleRoot) {
  const float cases[][4] = {{-4, 0, 0, 2}, {0, 0, 0, 0}, {3, 4, 2, 1}, {-3, -4, 1, -2}};
  for (const auto& c : cases) {
    float out[2] = {9, 9};
    csqrt_single(out, c);
    EXPECT_EQ(out[0], c[2]);
    EXPECT_EQ(out[1], c[3]);
  }
  const float in[2] = {2.0f, 1.0f};
  float out[2];
  csqrt_single(out, in);
  double re, im;
  csqrt_core(&re, &im, 2.0, 1.0);
  EXPECT_EQ(out[0], (float)re);
  EXPECT_EQ(out[1], (float)im);
}

TEST(Cladiv, StatedQuotients) {
  struct row {
    float a, b, c, d, p, q;
  } exact[] = {
      {1, 2, 4, 0, 0.25f, 0.5f},   // D = 0: parts times 1/C
      {1, 2, 0, 4, 0.5f, -0.25f},  // exchanged branch
  };
  for (const row& r : exact) {
    const float x[2] = {r.a, r.b}, y[2] = {r.c, r.d};
    float q[2];
    CLADIV(q, x, y);
    EXPECT_EQ(q[0], r.p);
    EXPECT_EQ(q[1], r.q);
  }
  const float x[2] = {1, 2}, y[2] = {3, 4};
  float q[2];
  CLADIV(q, x, y);
  EXPECT_FLOAT_EQ(q[0], 0.44f);
  EXPECT_FLOAT_EQ(q[1], 0.08f);
}

// Operands at both ends of the range divide without overflow or loss, and
// a zero divisor gives NaN.
TEST(Cladiv, ScaledOperands) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> m(1.0f, 2.0f);
  const int exps[] = {-149, -140, -126, -100, 0, 100, 126, 127};
  for (int ea : exps)
    for (int ec : exps) {
      if (ea < -126 || ec < -126) continue;  // subnormal mantissas below
      const float a = std::ldexp(m(gen), ea), b = -std::ldexp(m(gen), ea);
      const float c = std::ldexp(m(gen), ec), d = std::ldexp(m(gen), ec - 1);
      float p, q;
      SLADIV(&a, &b, &c, &d, &p, &q);
      const std::complex<long double> ref =
          std::complex<long double>(a, b) / std::complex<long double>(c, d);
      const long double mag = std::abs(ref);
      if (mag > 1e-36L && mag < 1e37L) {
        EXPECT_LE(std::fabs(p - ref.real()) / mag, 1e-6L) << ea << " " << ec;
        EXPECT_LE(std::fabs(q - ref.imag()) / mag, 1e-6L) << ea << " " << ec;
      }
    }
  const float big = 3e38f;
  float p, q;
  SLADIV(&big, &big, &big, &big, &p, &q);
  EXPECT_NEAR(p, 1.0f, 1e-6f);
  EXPECT_NEAR(q, 0.0f, 1e-6f);
  const float tiny = 1e-44f, one = 1.0f;
  SLADIV(&tiny, &tiny, &tiny, &one, &p, &q);
  const std::complex<long double> ref =
      std::complex<long double>(tiny, tiny) / std::complex<long double>(tiny, 1.0f);
  EXPECT_NEAR(p / (float)ref.real(), 1.0f, 1e-6f);
  const float zero = 0.0f;
  SLADIV(&one, &one, &zero, &zero, &p, &q);
  EXPECT_TRUE(std::isnan(p) && std::isnan(q));
}

TEST(Cladiv, StepsLeaveTheirStatedEffects) {
  float a = 1.0f, p, q;
  const float b = 2.0f, c = 4.0f, d = 1.0f;
  SLADIV1(&a, &b, &c, &d, &p, &q);
  EXPECT_EQ(a, -1.0f);
  float a2 = 1.0f, p2, q2;
  SLADIV(&a2, &b, &c, &d, &p2, &q2);
  EXPECT_EQ(p, p2);
  EXPECT_EQ(q, q2);
  // R = 0: the C-division form.
  const float r0 = 0.0f, t = 0.25f, aa = 1.0f;
  EXPECT_EQ(SLADIV2(&aa, &b, &c, &r0, &r0, &t), (1.0f + 0.0f * (2.0f / 4.0f)) * 0.25f);
}

}  // namespace

}  // namespace test_complex_scalar

// Plane rotation generators (xLARTG) and the 2x2 triangular SVD (xLASV2,
// xLAS2).
//
// xLARTG takes the scaling-loop formulation, while the reference build
// carries a newer one with another sign convention and other roundings:
// it is checked against the identities (CS*F + SN*G = R, -SN*F + CS*G = 0,
// CS^2 + SN^2 = 1) in long double, against the reference up to one common
// sign, and on its fixed witnesses and sign rule. xLASV2 and xLAS2 take the
// reference's steps and are compared bitwise on inputs spread over the
// exponent range (zero entries, dominant G, underflowing ratios included).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "lapack/svd/gen_reference.h"
#include "lapack/svd/svd.h"

namespace test_lartg {

namespace {

void lartg(const double* f, const double* g, double* c, double* s, double* r) {
  qvn::DLARTG(f, g, c, s, r);
}
void lartg(const float* f, const float* g, float* c, float* s, float* r) {
  qvn::SLARTG(f, g, c, s, r);
}
void lasv2(const double* f, const double* g, const double* h, double* o) {
  qvn::DLASV2(f, g, h, o, o + 1, o + 2, o + 3, o + 4, o + 5);
}
void lasv2(const float* f, const float* g, const float* h, float* o) {
  qvn::SLASV2(f, g, h, o, o + 1, o + 2, o + 3, o + 4, o + 5);
}
void las2(const double* f, const double* g, const double* h, double* o) {
  qvn::DLAS2(f, g, h, o, o + 1);
}
void las2(const float* f, const float* g, const float* h, float* o) {
  qvn::SLAS2(f, g, h, o, o + 1);
}

template <class T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A value of random sign whose binary exponent is spread over [lo, hi].
template <class T>
T spread(std::mt19937_64& rng, int lo, int hi) {
  std::uniform_int_distribution<int> ex(lo, hi);
  std::uniform_real_distribution<double> mant(1.0, 2.0);
  const double v = std::ldexp(mant(rng), ex(rng));
  return static_cast<T>(rng() & 1 ? -v : v);
}

template <class T>
class Lartg : public ::testing::Test {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Lartg, precisions);

// The zero branches, the sign rule and the pairs the scaling must not lose.
TYPED_TEST(Lartg, Witnesses) {
  using T = TypeParam;
  struct row {
    T f, g, c, s, r;
  };
  const row rows[] = {
      {T(2), T(0), T(1), T(0), T(2)},   {T(-2), T(0), T(1), T(0), T(-2)},
      {T(0), T(0), T(1), T(0), T(0)},   {T(0), T(-7), T(0), T(1), T(-7)},
      {T(0), T(3), T(0), T(1), T(3)},   {T(-3), T(4), T(-0.6), T(0.8), T(5)},
      {T(-4), T(3), T(0.8), T(-0.6), T(-5)}, {T(3), T(-4), T(0.6), T(-0.8), T(5)},
      {T(4), T(4), std::sqrt(T(0.5)), std::sqrt(T(0.5)), T(4) / std::sqrt(T(0.5))},
  };
  for (const row& w : rows) {
    T c, s, r;
    lartg(&w.f, &w.g, &c, &s, &r);
    EXPECT_NEAR(c, w.c, 2 * std::numeric_limits<T>::epsilon()) << w.f << "," << w.g;
    EXPECT_NEAR(s, w.s, 2 * std::numeric_limits<T>::epsilon()) << w.f << "," << w.g;
    EXPECT_NEAR(r, w.r, 4 * std::numeric_limits<T>::epsilon() * std::fabs(w.r))
        << w.f << "," << w.g;
  }
}

// Identities in long double over the whole exponent range (both scaling
// loops, the unscaled middle, subnormals), the sign rule, and agreement with
// the reference up to one sign common to (CS, SN, R).
TYPED_TEST(Lartg, IdentitiesAndReference) {
  using T = TypeParam;
  using L = long double;
  const auto& ref = qvn_test::gen_ref_get<T>();
  if (!ref.ok) std::printf("reference comparison skipped: %s\n", ref.why.c_str());
  const int lo = std::numeric_limits<T>::min_exponent - std::numeric_limits<T>::digits + 1;
  const int hi = std::numeric_limits<T>::max_exponent - 2;  // R stays finite
  const L eps = std::numeric_limits<T>::epsilon();
  // Results in the subnormal range keep only an absolute accuracy.
  const L tiny = 2 * static_cast<L>(std::numeric_limits<T>::denorm_min());
  std::mt19937_64 rng(7);
  for (int t = 0; t < 4000; ++t) {
    T f = spread<T>(rng, lo, hi);
    // Half the pairs close in magnitude, so both may need the same scaling.
    T g = t % 2 ? static_cast<T>(f * spread<T>(rng, -8, 8)) : spread<T>(rng, lo, hi);
    if (g == T(0) || std::isinf(g)) g = f;
    T c, s, r;
    lartg(&f, &g, &c, &s, &r);
    const L lr = std::sqrt(static_cast<L>(f) * f + static_cast<L>(g) * g);
    ASSERT_TRUE(std::isfinite(r)) << f << "," << g;
    EXPECT_LE(std::fabs(std::fabs(static_cast<L>(r)) - lr), 4 * eps * lr + tiny) << f << "," << g;
    EXPECT_LE(std::fabs(static_cast<L>(c) * c + static_cast<L>(s) * s - 1), 4 * eps);
    EXPECT_LE(std::fabs(static_cast<L>(c) * f + static_cast<L>(s) * g - r), 4 * eps * lr + tiny);
    EXPECT_LE(std::fabs(-static_cast<L>(s) * f + static_cast<L>(c) * g), 4 * eps * lr + tiny);
    if (std::fabs(f) > std::fabs(g)) {
      EXPECT_GT(c, T(0));
      EXPECT_EQ(std::signbit(r), std::signbit(f));
    } else {
      EXPECT_GT(r, T(0));
      EXPECT_EQ(std::signbit(c), std::signbit(f));
      EXPECT_EQ(std::signbit(s), std::signbit(g));
    }
    if (!ref.ok) continue;
    T rc, rs, rr;
    ref.lartg(&f, &g, &rc, &rs, &rr);
    const T sg = (rr < 0) == (r < 0) ? T(1) : T(-1);
    EXPECT_NEAR(c, sg * rc, 4 * eps) << f << "," << g;
    EXPECT_NEAR(s, sg * rs, 4 * eps) << f << "," << g;
    EXPECT_LE(std::fabs(static_cast<L>(r) - sg * static_cast<L>(rr)), 4 * eps * lr + tiny);
  }
}

// Values beyond the scaling thresholds come back at their true magnitude;
// values between them take the plain formula (exact here).
TEST(LartgScaling, ExtremeMagnitudes) {
  for (double m : {1e200, 1e-200, 1e300, 1e-300, 4.9e-324}) {
    const double f = 3 * m, g = 4 * m;
    double c, s, r;
    qvn::DLARTG(&f, &g, &c, &s, &r);
    EXPECT_NEAR(r / (5 * m), 1.0, 4e-16) << m;
    EXPECT_NEAR(c, 0.6, 4e-16);
    EXPECT_NEAR(s, 0.8, 4e-16);
  }
  const float f = 3e30f, g = 4e30f;
  float c, s, r;
  qvn::SLARTG(&f, &g, &c, &s, &r);
  EXPECT_NEAR(r / 5e30f, 1.0f, 3e-7f);
  const double f2 = 3.0, g2 = 4.0;
  double c2, s2, r2;
  qvn::DLARTG(&f2, &g2, &c2, &s2, &r2);
  EXPECT_EQ(r2, 5.0);
  EXPECT_EQ(c2, 0.6);
  EXPECT_EQ(s2, 0.8);
}

// An infinite argument would scale forever: it ends with the rotation of
// the limit direction; a NaN beside it ends with NaNs.
TYPED_TEST(Lartg, InfiniteAndNaNArguments) {
  using T = TypeParam;
  const T inf = std::numeric_limits<T>::infinity();
  const T nan = std::numeric_limits<T>::quiet_NaN();
  const T h = std::sqrt(T(0.5));
  struct row {
    T f, g, c, s, r;
  };
  const row rows[] = {
      {inf, T(1), T(1), T(0), inf},   {-inf, T(1e-30), T(1), T(0), -inf},
      {T(2), inf, T(0), T(1), inf},   {T(-2), -inf, T(-0.0), T(-1), inf},
      {inf, -inf, h, -h, inf},        {-inf, -inf, -h, -h, inf},
      {inf, T(0), T(1), T(0), inf},   {T(0), -inf, T(0), T(1), -inf},
  };
  for (const row& w : rows) {
    T c, s, r;
    lartg(&w.f, &w.g, &c, &s, &r);
    EXPECT_EQ(c, w.c) << w.f << "," << w.g;
    EXPECT_EQ(std::signbit(c), std::signbit(w.c)) << w.f << "," << w.g;
    EXPECT_EQ(s, w.s) << w.f << "," << w.g;
    EXPECT_EQ(r, w.r) << w.f << "," << w.g;
  }
  const T nan_pairs[][2] = {{inf, nan}, {nan, inf}, {nan, T(1)}, {T(1), nan}, {nan, -inf}};
  for (const auto& p : nan_pairs) {
    T c, s, r;
    lartg(&p[0], &p[1], &c, &s, &r);
    EXPECT_TRUE(std::isnan(r)) << p[0] << "," << p[1];
  }
}

template <class T>
class Lasv2 : public ::testing::Test {};
TYPED_TEST_SUITE(Lasv2, precisions);

// Bitwise against the reference on inputs over the exponent range: zero
// entries, F or H dominant (with the swap), G dominant beyond 1/eps, and
// equal diagonals (L = 0).
TYPED_TEST(Lasv2, BitwiseAgainstReference) {
  using T = TypeParam;
  const auto& ref = qvn_test::gen_ref_get<T>();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  const int lo = std::numeric_limits<T>::min_exponent / 2;
  const int hi = std::numeric_limits<T>::max_exponent / 2;
  std::mt19937_64 rng(11);
  for (int t = 0; t < 6000; ++t) {
    T v[3];
    for (T& x : v) x = spread<T>(rng, lo, hi);
    switch (t % 8) {
      case 0: v[rng() % 3] = T(0); break;
      case 1: v[1] = static_cast<T>(v[0] * std::ldexp(1.0, 60)); break;  // G dominant
      case 2: v[2] = v[0]; break;                                        // L = 0
      case 3: v[2] = -v[0]; break;
      case 4: v[0] = T(0); v[2] = T(0); break;
      case 5: v[1] = static_cast<T>(v[0] * spread<T>(rng, -4, 4)); v[2] = spread<T>(rng, -3, 3) * v[0]; break;
      default: break;
    }
    T o[6], r[6];
    lasv2(&v[0], &v[1], &v[2], o);
    ref.lasv2(&v[0], &v[1], &v[2], r, r + 1, r + 2, r + 3, r + 4, r + 5);
    for (int k = 0; k < 6; ++k)
      EXPECT_TRUE(same_bits(o[k], r[k]))
          << "out " << k << ": " << o[k] << " vs " << r[k] << " for " << v[0] << "," << v[1]
          << "," << v[2];
    T p[2], q[2];
    las2(&v[0], &v[1], &v[2], p);
    ref.las2(&v[0], &v[1], &v[2], q, q + 1);
    EXPECT_TRUE(same_bits(p[0], q[0]) && same_bits(p[1], q[1]))
        << v[0] << "," << v[1] << "," << v[2];
  }
}

// The decomposition holds in long double: rotations orthonormal, the
// rotated matrix diagonal with (SSMAX, SSMIN), |SSMAX| >= |SSMIN|, and the
// values of xLAS2 their magnitudes.
TYPED_TEST(Lasv2, Decomposition) {
  using T = TypeParam;
  using L = long double;
  const L eps = std::numeric_limits<T>::epsilon();
  std::mt19937_64 rng(5);
  for (int t = 0; t < 2000; ++t) {
    const T f = spread<T>(rng, -20, 20), g = spread<T>(rng, -20, 20), h = spread<T>(rng, -20, 20);
    T o[6];
    lasv2(&f, &g, &h, o);
    const L smin = o[0], smax = o[1], snr = o[2], csr = o[3], snl = o[4], csl = o[5];
    EXPECT_NEAR(csl * csl + snl * snl, 1.0L, 8 * eps);
    EXPECT_NEAR(csr * csr + snr * snr, 1.0L, 8 * eps);
    // [csl snl; -snl csl] * [f g; 0 h] * [csr -snr; snr csr]
    const L a11 = csl * f, a12 = csl * g + snl * h, a21 = -snl * f, a22 = -snl * g + csl * h;
    const L d11 = a11 * csr + a12 * snr, d12 = -a11 * snr + a12 * csr;
    const L d21 = a21 * csr + a22 * snr, d22 = -a21 * snr + a22 * csr;
    const L scale = std::fabs(smax);
    EXPECT_LE(std::fabs(d11 - smax), 16 * eps * scale);
    EXPECT_LE(std::fabs(d22 - smin), 16 * eps * scale);
    EXPECT_LE(std::fabs(d12), 16 * eps * scale);
    EXPECT_LE(std::fabs(d21), 16 * eps * scale);
    EXPECT_GE(std::fabs(smax), std::fabs(smin));
    T p[2];
    las2(&f, &g, &h, p);
    EXPECT_NEAR(p[0], std::fabs(o[0]), 4 * eps * scale);
    EXPECT_NEAR(p[1], std::fabs(o[1]), 4 * eps * scale);
  }
}

// Fixed cases: a zero diagonal, a diagonal matrix with and without the
// exchange, and a G beyond 1/eps whose SSMAX is |G| exactly.
TEST(Lasv2Witnesses, FixedCases) {
  double o[6], p[2];
  const double z = 0, five = 5, three = 3, four = 4;
  qvn::DLAS2(&z, &five, &z, p, p + 1);
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[1], 5.0);
  qvn::DLAS2(&z, &three, &four, p, p + 1);
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[1], 5.0);
  // Diagonal, |F| > |H|: identity rotations, signs from F and H.
  const double fm = -3, h2 = 2;
  qvn::DLASV2(&fm, &z, &h2, o, o + 1, o + 2, o + 3, o + 4, o + 5);
  EXPECT_EQ(o[1], -3.0);
  EXPECT_EQ(o[0], 2.0);
  EXPECT_EQ(o[3], 1.0);
  EXPECT_EQ(o[5], 1.0);
  EXPECT_EQ(o[2], 0.0);
  EXPECT_EQ(o[4], 0.0);
  // Diagonal, |H| > |F|: the rotations exchange the two.
  const double f1 = 1, hm = -4;
  qvn::DLASV2(&f1, &z, &hm, o, o + 1, o + 2, o + 3, o + 4, o + 5);
  EXPECT_EQ(std::fabs(o[1]), 4.0);
  EXPECT_EQ(std::fabs(o[0]), 1.0);
  EXPECT_EQ(o[5], 0.0);  // CSL
  EXPECT_EQ(o[4], 1.0);  // SNL
  EXPECT_EQ(o[3], 0.0);  // CSR
  EXPECT_EQ(o[2], 1.0);  // SNR
  // Sign of SSMAX from H: csl=0 snl=1 csr=0 snr=1 make the result -4.
  EXPECT_EQ(o[1], -4.0);
  EXPECT_EQ(o[0], 1.0);
  const double fs = 1e-3, gb = 1e17, hs = 2e-3;
  qvn::DLASV2(&fs, &gb, &hs, o, o + 1, o + 2, o + 3, o + 4, o + 5);
  EXPECT_EQ(o[1], 1e17);
}

}  // namespace

}  // namespace test_lartg

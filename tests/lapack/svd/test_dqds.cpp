// The dqds step (xLASQ3) and its pieces: the shift choice (xLASQ4), the
// shifted transform (xLASQ5) and the guarded unshifted one (xLASQ6).
//
// All take the reference's steps, so each is compared bitwise with the
// reference build in both precisions: the transforms on random qd arrays
// for both arrays (PP), both arithmetic modes (IEEE), zero, flushed,
// successful and failing shifts; the shift choice on states that reach
// every rule and its early exits; the step over whole runs of steps from
// random bidiagonals, the state compared after every step. A few fixed
// witnesses pin what the comparisons cannot show on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "lapack/dqds/dqds.h"
#include "lapack/svd/gen_reference.h"

namespace test_dqds {

namespace {

template <class T>
bool same(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Our members by precision.
void lasq4(const int64_t* i0, const int64_t* n0, const double* z, const int64_t* pp,
           const int64_t* n0in, const double* a, const double* b, const double* c,
           const double* d, const double* e, const double* f, double* tau, int64_t* tt,
           double* g) {
  qvn::DLASQ4(i0, n0, z, pp, n0in, a, b, c, d, e, f, tau, tt, g);
}
void lasq4(const int64_t* i0, const int64_t* n0, const float* z, const int64_t* pp,
           const int64_t* n0in, const float* a, const float* b, const float* c, const float* d,
           const float* e, const float* f, float* tau, int64_t* tt, float* g) {
  qvn::SLASQ4(i0, n0, z, pp, n0in, a, b, c, d, e, f, tau, tt, g);
}
void lasq5(const int64_t* i0, const int64_t* n0, double* z, const int64_t* pp, double* tau,
           const double* sigma, double* o, const int64_t* ieee, const double* eps) {
  qvn::DLASQ5(i0, n0, z, pp, tau, sigma, o, o + 1, o + 2, o + 3, o + 4, o + 5, ieee, eps);
}
void lasq5(const int64_t* i0, const int64_t* n0, float* z, const int64_t* pp, float* tau,
           const float* sigma, float* o, const int64_t* ieee, const float* eps) {
  qvn::SLASQ5(i0, n0, z, pp, tau, sigma, o, o + 1, o + 2, o + 3, o + 4, o + 5, ieee, eps);
}
void lasq6(const int64_t* i0, const int64_t* n0, double* z, const int64_t* pp, double* o) {
  qvn::DLASQ6(i0, n0, z, pp, o, o + 1, o + 2, o + 3, o + 4, o + 5);
}
void lasq6(const int64_t* i0, const int64_t* n0, float* z, const int64_t* pp, float* o) {
  qvn::SLASQ6(i0, n0, z, pp, o, o + 1, o + 2, o + 3, o + 4, o + 5);
}

// The state one step reads and writes, as our members and the reference's
// (32-bit integers) take it.
template <class T>
struct state {
  int64_t i0 = 1, n0 = 0, pp = 0, nfail = 0, iter = 0, ndiv = 0, ieee = 1, ttype = 0;
  T dmin = 0, sigma = 0, desig = 0, qmax = 0, dmin1 = 0, dmin2 = 0, dn = 0, dn1 = 0, dn2 = 0,
    g = 0, tau = 0;
  std::vector<T> z;
};

void lasq3(state<double>& s) {
  qvn::DLASQ3(&s.i0, &s.n0, s.z.data(), &s.pp, &s.dmin, &s.sigma, &s.desig, &s.qmax, &s.nfail,
              &s.iter, &s.ndiv, &s.ieee, &s.ttype, &s.dmin1, &s.dmin2, &s.dn, &s.dn1, &s.dn2,
              &s.g, &s.tau);
}
void lasq3(state<float>& s) {
  qvn::SLASQ3(&s.i0, &s.n0, s.z.data(), &s.pp, &s.dmin, &s.sigma, &s.desig, &s.qmax, &s.nfail,
              &s.iter, &s.ndiv, &s.ieee, &s.ttype, &s.dmin1, &s.dmin2, &s.dn, &s.dn1, &s.dn2,
              &s.g, &s.tau);
}
template <class T>
void lasq3_ref(const qvn_test::gen_ref<T>& ref, state<T>& s) {
  const int i0 = static_cast<int>(s.i0), ieee = static_cast<int>(s.ieee);
  int n0 = static_cast<int>(s.n0), pp = static_cast<int>(s.pp), nfail = static_cast<int>(s.nfail);
  int iter = static_cast<int>(s.iter), ndiv = static_cast<int>(s.ndiv);
  int ttype = static_cast<int>(s.ttype);
  ref.lasq3(&i0, &n0, s.z.data(), &pp, &s.dmin, &s.sigma, &s.desig, &s.qmax, &nfail, &iter,
            &ndiv, &ieee, &ttype, &s.dmin1, &s.dmin2, &s.dn, &s.dn1, &s.dn2, &s.g, &s.tau);
  s.n0 = n0;
  s.pp = pp;
  s.nfail = nfail;
  s.iter = iter;
  s.ndiv = ndiv;
  s.ttype = ttype;
}
template <class T>
bool same_state(const state<T>& a, const state<T>& b) {
  return a.n0 == b.n0 && a.pp == b.pp && a.nfail == b.nfail && a.iter == b.iter &&
         a.ndiv == b.ndiv && a.ttype == b.ttype && same(a.dmin, b.dmin) &&
         same(a.sigma, b.sigma) && same(a.desig, b.desig) && same(a.qmax, b.qmax) &&
         same(a.dmin1, b.dmin1) && same(a.dmin2, b.dmin2) && same(a.dn, b.dn) &&
         same(a.dn1, b.dn1) && same(a.dn2, b.dn2) && same(a.g, b.g) && same(a.tau, b.tau) &&
         same(a.z, b.z);
}

template <class T>
class Dqds : public ::testing::Test {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Dqds, precisions);

// Both transforms over blocks of 2 to 21 rows, both arrays, both modes, and
// shifts that are zero, flushed to zero, safe, or too large.
TYPED_TEST(Dqds, TransformsBitwise) {
  using T = TypeParam;
  const auto& ref = qvn_test::gen_ref_get<T>();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  const T eps = std::numeric_limits<T>::epsilon() / 2;
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> u(0.05, 1);
  for (int len : {2, 3, 4, 5, 8, 21})
    for (int64_t pp = 0; pp < 2; ++pp)
      for (int64_t ieee = 0; ieee < 2; ++ieee)
        for (int shift = 0; shift < 5; ++shift) {
          const int64_t i0 = 2, n0 = i0 + len - 1, n = n0 + 1;
          std::vector<T> z(4 * n);
          for (T& x : z) x = static_cast<T>(u(rng));
          if (shift == 4) {  // a zero qn for the guarded transform to restart at
            z[4 * (i0 + 1) + pp - 4] = 0;
            z[4 * (i0 + 1) + pp - 2] = 0;
          }
          const T sigma = static_cast<T>(u(rng));
          T tau0 = 0;
          switch (shift) {
            case 1: tau0 = sigma * eps / 4; break;            // flushed to zero
            case 2: tau0 = static_cast<T>(0.01); break;       // succeeds
            case 3: tau0 = static_cast<T>(u(rng) + 1); break;  // fails
            default: break;
          }
          std::vector<T> z1 = z, z2 = z;
          T o[6] = {9, 9, 9, 9, 9, 9}, r[6] = {9, 9, 9, 9, 9, 9};
          T tau1 = tau0, tau2 = tau0;
          lasq5(&i0, &n0, z1.data(), &pp, &tau1, &sigma, o, &ieee, &eps);
          const int ri0 = static_cast<int>(i0), rn0 = static_cast<int>(n0);
          const int rpp = static_cast<int>(pp), rieee = static_cast<int>(ieee);
          ref.lasq5(&ri0, &rn0, z2.data(), &rpp, &tau2, &sigma, r, r + 1, r + 2, r + 3, r + 4,
                    r + 5, &rieee, &eps);
          // A zero qn makes NaNs in the IEEE loop. The running minimum EMIN
          // keeps its second operand when the first is a NaN, where the
          // reference build's compiler keeps the NaN: that one slot may differ.
          const size_t emin_slot = static_cast<size_t>(4 * n0 - pp - 1);
          if (shift == 4 && ieee && std::isnan(z2[emin_slot]) && !std::isnan(z1[emin_slot]))
            z1[emin_slot] = z2[emin_slot];
          EXPECT_TRUE(same(z1, z2)) << "lasq5 len " << len << " pp " << pp << " ieee " << ieee
                                    << " shift " << shift;
          EXPECT_TRUE(same(tau1, tau2));
          for (int k = 0; k < 6; ++k) EXPECT_TRUE(same(o[k], r[k])) << "lasq5 out " << k;

          z1 = z;
          z2 = z;
          T p[6] = {9, 9, 9, 9, 9, 9}, q[6] = {9, 9, 9, 9, 9, 9};
          lasq6(&i0, &n0, z1.data(), &pp, p);
          ref.lasq6(&ri0, &rn0, z2.data(), &rpp, q, q + 1, q + 2, q + 3, q + 4, q + 5);
          EXPECT_TRUE(same(z1, z2)) << "lasq6 len " << len << " pp " << pp;
          for (int k = 0; k < 6; ++k) EXPECT_TRUE(same(p[k], q[k])) << "lasq6 out " << k;
        }
}

// The shift choice on states built to reach each rule: DMIN equal to DN,
// DN1, DN2 or none of them, with 0 to 3 values just deflated, the previous
// rule -6, -18 or another, arrays whose e's may exceed their q's (the
// early exits), and a non-positive DMIN.
TYPED_TEST(Dqds, ShiftChoiceBitwise) {
  using T = TypeParam;
  const auto& ref = qvn_test::gen_ref_get<T>();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> u(0, 1);
  int rules[13] = {};
  for (int t = 0; t < 6000; ++t) {
    const int64_t i0 = 1 + static_cast<int64_t>(rng() % 2);
    const int64_t n0 = i0 + 2 + static_cast<int64_t>(rng() % 8);
    const int64_t pp = static_cast<int64_t>(rng() % 2);
    const int64_t n0in = n0 + static_cast<int64_t>(rng() % 4);
    std::vector<T> z(4 * (n0 + 1));
    // Small e's most of the time, so that the bounds are computed.
    const double escale = t % 3 ? 0.01 : 1;
    for (size_t k = 0; k < z.size(); ++k)
      z[k] = static_cast<T>((k % 4 >= 2 ? escale : 1) * u(rng));
    T dn = static_cast<T>(u(rng)), dn1 = static_cast<T>(u(rng)), dn2 = static_cast<T>(u(rng));
    T dmin1 = rng() % 2 ? dn1 : static_cast<T>(u(rng));
    T dmin2 = rng() % 2 ? dn2 : static_cast<T>(u(rng));
    T dmin;
    switch (rng() % 6) {
      case 0: dmin = dn; break;
      case 1: dmin = dn1; break;
      case 2: dmin = dn2; break;
      case 3: dmin = static_cast<T>(u(rng)); break;
      case 4: dmin = dn; dmin1 = dn1; break;
      default: dmin = t % 2 ? T(0) : -static_cast<T>(u(rng)); break;
    }
    const int64_t prev[] = {-6, -18, -4, 0};
    int64_t tt1 = prev[rng() % 4];
    T g1 = static_cast<T>(u(rng)), tau1 = static_cast<T>(u(rng));
    T g2 = g1, tau2 = tau1;
    int tt2 = static_cast<int>(tt1);
    lasq4(&i0, &n0, z.data(), &pp, &n0in, &dmin, &dmin1, &dmin2, &dn, &dn1, &dn2, &tau1, &tt1,
          &g1);
    const int ri0 = static_cast<int>(i0), rn0 = static_cast<int>(n0);
    const int rpp = static_cast<int>(pp), rn0in = static_cast<int>(n0in);
    ref.lasq4(&ri0, &rn0, z.data(), &rpp, &rn0in, &dmin, &dmin1, &dmin2, &dn, &dn1, &dn2, &tau2,
              &tt2, &g2);
    EXPECT_TRUE(same(tau1, tau2) && tt1 == tt2 && same(g1, g2))
        << "t " << t << ": tau " << tau1 << " vs " << tau2 << ", ttype " << tt1 << " vs "
        << tt2;
    if (tt1 <= -1 && tt1 >= -12) ++rules[-tt1];
  }
  for (int r = 1; r <= 12; ++r) EXPECT_GT(rules[r], 0) << "rule -" << r << " never reached";
}

// Whole runs of steps from random, graded and split bidiagonals, in both
// arithmetic modes: the state after every step equal to the reference's.
TYPED_TEST(Dqds, StepsBitwise) {
  using T = TypeParam;
  const auto& ref = qvn_test::gen_ref_get<T>();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  std::mt19937_64 rng(12);
  std::uniform_real_distribution<double> u(0, 1);
  for (int n : {3, 5, 12, 30})
    for (int form = 0; form < 3; ++form)
      for (int64_t ieee = 0; ieee < 2; ++ieee) {
        state<T> s;
        s.n0 = n;
        s.ieee = ieee;
        s.iter = 2;
        s.ndiv = 2 * (n - 1);
        s.z.assign(4 * n, T(0));
        for (int k = 1; k <= n; ++k) {
          double q = u(rng), e = k < n ? u(rng) : 0;
          if (form == 1) {
            q = std::ldexp(q, -2 * k);
            e = std::ldexp(e, -2 * k - 1);
          }
          if (form == 2 && k % 4 == 0) e *= 1e-20;
          s.z[4 * k - 4] = static_cast<T>(q);
          s.z[4 * k - 2] = static_cast<T>(e);
        }
        s.qmax = 1;
        s.dmin = -T(0);
        state<T> r = s;
        int steps = 0;
        while (s.n0 >= s.i0 && steps < 30 * n) {
          lasq3(s);
          lasq3_ref(ref, r);
          ASSERT_TRUE(same_state(s, r)) << "n " << n << " form " << form << " ieee " << ieee
                                        << " step " << steps;
          s.pp = 1 - s.pp;
          r.pp = 1 - r.pp;
          ++steps;
        }
        EXPECT_LT(s.n0, s.i0) << "did not finish: n " << n << " form " << form;
      }
}

// Fixed cases the comparisons above do not pin down on their own.
TEST(DqdsWitnesses, ShiftRules) {
  int64_t i0 = 1, n0 = 4, pp = 0, n0in = 4, tt = -3;
  std::vector<double> z(20, 0.5);
  double zero = 0, one = 1, tau = 7, g = 0.9;
  // DMIN = 0: TAU = -0 and rule -1.
  qvn::DLASQ4(&i0, &n0, z.data(), &pp, &n0in, &zero, &one, &one, &one, &one, &one, &tau, &tt,
              &g);
  EXPECT_EQ(tt, -1);
  EXPECT_EQ(tau, 0.0);
  EXPECT_TRUE(std::signbit(tau));
  // Rule -6 damps G from step to step and restarts after -18.
  const double dmin = 0.25, other = 0.75;
  const double want[] = {0.25, 0.25 + 0.333 * 0.75};
  tt = -2;
  for (double w : want) {
    qvn::DLASQ4(&i0, &n0, z.data(), &pp, &n0in, &dmin, &other, &other, &other, &other, &other,
                &tau, &tt, &g);
    EXPECT_EQ(tt, -6);
    EXPECT_DOUBLE_EQ(g, w);
    EXPECT_DOUBLE_EQ(tau, w * dmin);
  }
  tt = -18;
  qvn::DLASQ4(&i0, &n0, z.data(), &pp, &n0in, &dmin, &other, &other, &other, &other, &other,
              &tau, &tt, &g);
  EXPECT_EQ(g, 0.25 * 0.333);
  // More than two values just deflated: no shift.
  n0in = 7;
  qvn::DLASQ4(&i0, &n0, z.data(), &pp, &n0in, &dmin, &other, &other, &other, &other, &other,
              &tau, &tt, &g);
  EXPECT_EQ(tt, -12);
  EXPECT_EQ(tau, 0.0);
}

TEST(DqdsWitnesses, TransformEdges) {
  const double eps = 0x1p-53, sigma = 0;
  int64_t i0 = 1, n0 = 2, pp = 0, ieee = 1;
  // Two rows: nothing written.
  std::vector<double> z(24, 0.5), z0 = z;
  double o[6] = {9, 9, 9, 9, 9, 9}, tau = 0.1;
  lasq5(&i0, &n0, z.data(), &pp, &tau, &sigma, o, &ieee, &eps);
  lasq6(&i0, &n0, z.data(), &pp, o);
  EXPECT_EQ(z, z0);
  for (double x : o) EXPECT_EQ(x, 9);
  // Non-IEEE, first d negative in a block of five: qn(I0) stored, DMIN1 =
  // -q(I0), DMIN = q(I0) - TAU, nothing else.
  n0 = 5;
  ieee = 0;
  tau = 0.75;
  lasq5(&i0, &n0, z.data(), &pp, &tau, &sigma, o, &ieee, &eps);
  EXPECT_EQ(z[1], -0.25 + 0.5);  // qn(1) = d + e(1)
  z[1] = 0.5;
  EXPECT_EQ(z, z0);
  EXPECT_EQ(o[0], -0.25);
  EXPECT_EQ(o[1], -0.5);
  EXPECT_EQ(o[2], 9);
  EXPECT_EQ(o[3], 9);
  // Three rows: no pass of the main loop; EMIN stays q(I0+1).
  n0 = 3;
  ieee = 1;
  tau = 0.1;
  z.assign(24, 0.5);
  z[4 * 2 - 4] = 0.375;  // q(2)
  lasq5(&i0, &n0, z.data(), &pp, &tau, &sigma, o, &ieee, &eps);
  EXPECT_EQ(z[4 * 3 - 1], 0.375);
}

TEST(DqdsWitnesses, StepEdges) {
  state<double> s;
  s.z.assign(16, 0.5);
  // N0 < 1: nothing read or written.
  s.n0 = 0;
  state<double> before = s;
  lasq3(s);
  EXPECT_TRUE(same_state(s, before));
  // One row: q(N0) + SIGMA deflates at once, SIGMA and DESIG untouched.
  s.n0 = 2;
  s.i0 = 2;
  s.sigma = 0.25;
  s.z[4 * 2 - 4] = 3;
  lasq3(s);
  EXPECT_EQ(s.n0, 1);
  EXPECT_EQ(s.z[4 * 2 - 4], 3.25);
  EXPECT_EQ(s.sigma, 0.25);
  EXPECT_EQ(s.desig, 0.0);
  // PP = 2 on entry runs with (and returns) 0.
  state<double> t;
  t.n0 = 6;
  t.pp = 2;
  t.z.assign(28, 0.0);
  for (int k = 1; k <= 6; ++k) {
    t.z[4 * k - 4] = 1.0 + k;
    t.z[4 * k - 3] = 1.0 + k;
    t.z[4 * k - 2] = 0.25;
    t.z[4 * k - 1] = 0.25;
  }
  t.dmin = 0.5;
  lasq3(t);
  EXPECT_EQ(t.pp, 0);
}

}  // namespace

}  // namespace test_dqds

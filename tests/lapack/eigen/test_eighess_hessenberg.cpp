// Hessenberg reduction and its unitary factor: A = Q H Q^H and Q^H Q = I
// for CGEHRD + CUNGHR on both sides of the blocked crossover (one panel,
// several panels, a narrowed block from a short workspace, the unblocked
// fallback of LWORK = N, an inner ILO..IHI range), agreement with the
// reference cgehrd_, CUNMHR against CUNGHR, the stated quick returns, the
// argument errors, and the reduction still done when the panel buffer
// cannot be had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "eighess_check.h"
#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/xerbla_text.h"

namespace test_eighess_hessenberg {

using namespace qvn;
using eighess_test::cld;

namespace {

const long double k_eps = 5.96e-8L;  // single-precision unit roundoff

// A random n by n matrix that is upper triangular outside ILO..IHI, as
// balancing leaves it.
std::vector<float> balanced_like(int64_t n, int64_t lda, int64_t ilo, int64_t ihi, uint32_t seed) {
  std::vector<float> a = eighess_test::random_matrix(n, n, lda, seed);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = j + 1; i < n; ++i)
      if (j < ilo - 1 || i > ihi - 1) a[2 * (i + j * lda)] = a[2 * (i + j * lda) + 1] = 0;
  return a;
}

int64_t gehrd_opt(int64_t n) {
  const int64_t lq = -1, one = 1;
  float w[2];
  float tau[2];
  int64_t info;
  CGEHRD(&n, &one, &n, nullptr, &n, tau, w, &lq, &info);
  return static_cast<int64_t>(w[0]);
}

struct reduced {
  std::vector<float> h, q, tau;
};

reduced reduce(const std::vector<float>& a, int64_t n, int64_t lda, int64_t ilo, int64_t ihi,
               int64_t lwork) {
  reduced r{a, {}, std::vector<float>(2 * std::max<int64_t>(n - 1, 1), 9.0f)};
  std::vector<float> work(2 * std::max<int64_t>(lwork, 1));
  int64_t info = 9;
  CGEHRD(&n, &ilo, &ihi, r.h.data(), &lda, r.tau.data(), work.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  r.q = r.h;
  const int64_t lwq = n * 64;
  std::vector<float> wq(2 * lwq);
  CUNGHR(&n, &ilo, &ihi, r.q.data(), &lda, r.tau.data(), wq.data(), &lwq, &info);
  EXPECT_EQ(info, 0);
  return r;
}

TEST(Cgehrd, FactorsAcrossTheBlockedCrossover) {
  struct size {
    int64_t n, ilo, ihi, lwork;  // lwork 0: the optimum
  } sizes[] = {
      {6, 1, 6, 0},     {33, 1, 33, 0},  {40, 1, 40, 0},     {97, 1, 97, 0},
      {100, 3, 95, 0},  {97, 1, 97, 97}, {97, 1, 97, 16 * 97}, {1, 1, 1, 0},
  };
  for (const size& s : sizes) {
    const int64_t lda = s.n + 3;
    const std::vector<float> a = balanced_like(s.n, lda, s.ilo, s.ihi, 17 + s.n);
    const int64_t lwork = s.lwork ? s.lwork : gehrd_opt(s.n);
    const reduced r = reduce(a, s.n, lda, s.ilo, s.ihi, lwork);
    const std::vector<cld> aw = eighess_test::widen(a.data(), lda, s.n, s.n);
    const long double tol = 20 * s.n * k_eps;
    EXPECT_LT(eighess_test::hessenberg_residual(aw, r.q.data(), lda, r.h.data(), lda, s.n), tol)
        << s.n << " lwork " << s.lwork;
    EXPECT_LT(eighess_test::unitarity(r.q.data(), lda, s.n), tol) << s.n;
    // The subdiagonal is real; TAU is zero outside ILO..IHI-1.
    for (int64_t j = 0; j + 1 < s.n; ++j) {
      EXPECT_EQ(r.h[2 * (j + 1 + j * lda) + 1], 0.0f) << s.n << " " << j;
      if (j < s.ilo - 1 || j >= s.ihi - 1) {
        EXPECT_EQ(r.tau[2 * j], 0.0f);
        EXPECT_EQ(r.tau[2 * j + 1], 0.0f);
      }
    }
    EXPECT_EQ(r.h[2 * s.n], 7.0f);  // padding untouched
  }
}

// Blocked, unblocked and reference reductions give the same H up to
// rounding (the reflectors are fixed by the columns they reduce). Compared
// over the columns the two blocked panels reduce: further on, the forward
// error of H grows with the sensitivity of the form itself, so the last
// columns agree only to the residual above.
TEST(Cgehrd, AgreesWithUnblockedAndReference) {
  const int64_t n = 97, lda = n;
  const std::vector<float> a = balanced_like(n, lda, 1, n, 3);
  const reduced blocked = reduce(a, n, lda, 1, n, gehrd_opt(n));
  const reduced unblocked = reduce(a, n, lda, 1, n, n);
  auto hdiff = [&](const std::vector<float>& x, const std::vector<float>& y) {
    long double worst = 0;
    for (int64_t j = 0; j < 64; ++j)
      for (int64_t i = 0; i <= std::min(j + 1, n - 1); ++i)
        worst = std::max(worst, std::abs(eighess_test::at(x.data(), lda, i, j) -
                                         eighess_test::at(y.data(), lda, i, j)));
    return worst;
  };
  const long double tol = 20 * n * k_eps;
  EXPECT_LT(hdiff(blocked.h, unblocked.h), tol);
  const eighess_test::ref_hess& ref = eighess_test::ref_hess_get();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  std::vector<float> h = a, tau(2 * n), work(2 * 64 * n);
  const int rn = n, one = 1, lw = 64 * n;
  int info;
  ref.cgehrd(&rn, &one, &rn, h.data(), &rn, tau.data(), work.data(), &lw, &info);
  EXPECT_EQ(info, 0);
  EXPECT_LT(hdiff(blocked.h, h), tol);
}

TEST(Cgehrd, QuickReturnsAndStructuredInput) {
  // LWORK = -1: only WORK(1).
  {
    const int64_t n = 50, one = 1, lq = -1;
    std::vector<float> a(2 * n * n, 3.0f), tau(2 * n, 3.0f);
    float w[2] = {0, 5};
    int64_t info = 9;
    CGEHRD(&n, &one, &n, a.data(), &n, tau.data(), w, &lq, &info);
    EXPECT_EQ(info, 0);
    EXPECT_GE(w[0], static_cast<float>(n));
    EXPECT_EQ(w[1], 0.0f);
    for (float x : a) EXPECT_EQ(x, 3.0f);
    for (float x : tau) EXPECT_EQ(x, 3.0f);
  }
  // N = 0 and ILO = IHI: WORK(1) = 1, A unchanged, TAU zero.
  for (int64_t n : {0, 5}) {
    const int64_t ilo = n ? 3 : 1, ihi = n ? 3 : 0, lda = 5, lw = 5;
    std::vector<float> a = balanced_like(n, lda, ilo, ihi, 2), a0 = a, tau(10, 3.0f), w(10);
    int64_t info = 9;
    CGEHRD(&n, &ilo, &ihi, a.data(), &lda, tau.data(), w.data(), &lw, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(w[0], 1.0f);
    EXPECT_EQ(a, a0);
    for (int64_t i = 0; i + 1 < n; ++i) EXPECT_EQ(tau[2 * i], 0.0f);
  }
  // Already Hessenberg with a real subdiagonal: nothing changes; one
  // complex subdiagonal entry comes back real with its modulus.
  const int64_t n = 6, lda = 6, one = 1;
  std::vector<float> a = eighess_test::random_matrix(n, n, lda, 9);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = j + 1; i < n; ++i) {
      if (i > j + 1) a[2 * (i + j * lda)] = 0;
      a[2 * (i + j * lda) + 1] = 0;
    }
  for (bool complex_sub : {false, true}) {
    std::vector<float> h = a;
    if (complex_sub) h[2 * (3 + 2 * lda) + 1] = 0.5f;
    const float re = h[2 * (3 + 2 * lda)], im = h[2 * (3 + 2 * lda) + 1];
    std::vector<float> tau(2 * n, 3.0f), w(2 * n * 64);
    const int64_t lw = n * 64;
    int64_t info;
    CGEHRD(&n, &one, &n, h.data(), &lda, tau.data(), w.data(), &lw, &info);
    // Taus before the complex entry are zero; its own is not (the phase
    // it moves on makes the later ones non-zero too).
    for (int64_t i = 0; i + 1 < n; ++i)
      if (!complex_sub || i <= 2) {
        EXPECT_EQ(tau[2 * i] != 0 || tau[2 * i + 1] != 0, complex_sub && i == 2) << i;
      }
    if (!complex_sub) {
      EXPECT_EQ(h, a);
    } else {
      EXPECT_FLOAT_EQ(std::fabs(h[2 * (3 + 2 * lda)]), std::hypot(re, im));
      EXPECT_EQ(h[2 * (3 + 2 * lda) + 1], 0.0f);
    }
  }
}

// Without the panel buffer the whole range is still reduced, and exactly
// as the unblocked routine reduces it.
TEST(Cgehrd, ReducesWithoutThePanelBuffer) {
  const auto run = qvn_test::run_in_child([] {
    xerbla_install_default(xerbla_default_call);
    const int64_t n = 97, one = 1, lw = 64 * n;
    const std::vector<float> a = balanced_like(n, n, 1, n, 5);
    std::vector<float> h1 = a, h2 = a, t1(2 * n), t2(2 * n), w(2 * lw);
    int64_t info = 9;
    CGEHD2(&n, &one, &n, h1.data(), &n, t1.data(), w.data(), &info);
    mem_test_fail_after(0);
    CGEHRD(&n, &one, &n, h2.data(), &n, t2.data(), w.data(), &lw, &info);
    mem_test_fail_after(-1);
    std::printf("info=%lld same=%d", static_cast<long long>(info), h1 == h2 && t1 == t2);
  });
  EXPECT_EQ(run.out, "info=0 same=1");
}

TEST(Cunmhr, AppliesTheSameQ) {
  const int64_t n = 40, lda = n, ilo = 2, ihi = 37;
  const std::vector<float> a0 = balanced_like(n, lda, ilo, ihi, 21);
  const reduced r = reduce(a0, n, lda, ilo, ihi, gehrd_opt(n));
  std::vector<float> eye(2 * n * n, 0.0f);
  for (int64_t i = 0; i < n; ++i) eye[2 * (i + i * n)] = 1.0f;
  const int64_t lw = 64 * n;
  std::vector<float> w(2 * lw);
  for (const char* side : {"L", "R"})
    for (const char* trans : {"N", "C"}) {
      std::vector<float> c = eye;
      int64_t info = 9;
      CUNMHR(side, trans, &n, &n, &ilo, &ihi, r.h.data(), &lda, r.tau.data(), c.data(), &n,
             w.data(), &lw, &info);
      EXPECT_EQ(info, 0);
      long double worst = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < n; ++i) {
          const cld q = trans[0] == 'N' ? eighess_test::at(r.q.data(), lda, i, j)
                                        : std::conj(eighess_test::at(r.q.data(), lda, j, i));
          worst = std::max(worst, std::abs(eighess_test::at(c.data(), n, i, j) - q));
        }
      EXPECT_LT(worst, 20 * n * k_eps) << side << trans;
    }
}

TEST(Cunghr, QuickReturnsAndQueries) {
  // N = 0: WORK(1) = 1. ILO = IHI: the unit matrix.
  {
    const int64_t n = 0, one = 1, lw = 1;
    float w[2] = {0, 0};
    int64_t info = 9;
    CUNGHR(&n, &one, &n, nullptr, &one, nullptr, w, &lw, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(w[0], 1.0f);
    const int64_t m = 4, ilo = 2;
    std::vector<float> a = eighess_test::random_matrix(m, m, m, 1), tau(8, 0.0f), wk(8);
    const int64_t lw4 = 4;
    CUNGHR(&m, &ilo, &ilo, a.data(), &m, tau.data(), wk.data(), &lw4, &info);
    for (int64_t j = 0; j < m; ++j)
      for (int64_t i = 0; i < m; ++i) {
        EXPECT_EQ(a[2 * (i + j * m)], i == j ? 1.0f : 0.0f);
        EXPECT_EQ(a[2 * (i + j * m) + 1], 0.0f);
      }
  }
  // CUNMHR with NH = 0 or an empty C: C unchanged, WORK(1) = 1; a query
  // writes only WORK(1).
  {
    const int64_t m = 3, n = 2, ilo = 2, zero = 0, lw = 3, lq = -1;
    std::vector<float> a(18, 1.0f), tau(6, 1.0f), c(12, 4.0f), w(6, 0.0f);
    int64_t info = 9;
    CUNMHR("L", "N", &m, &n, &ilo, &ilo, a.data(), &m, tau.data(), c.data(), &m, w.data(), &lw,
           &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(w[0], 1.0f);
    const int64_t ilo0 = 1;
    CUNMHR("R", "C", &m, &zero, &ilo0, &zero, a.data(), &m, tau.data(), c.data(), &m, w.data(),
           &lw, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(w[0], 1.0f);
    for (float x : c) EXPECT_EQ(x, 4.0f);
    const int64_t one = 1;
    w[0] = 0;
    CUNMHR("L", "N", &m, &n, &one, &m, a.data(), &m, tau.data(), c.data(), &m, w.data(), &lq,
           &info);
    EXPECT_EQ(info, 0);
    EXPECT_GE(w[0], static_cast<float>(n));
    for (float x : c) EXPECT_EQ(x, 4.0f);
  }
}

TEST(HessenbergFamily, ArgumentErrors) {
  // name, n (or m), ilo, ihi, lda, lwork, side, trans, position
  struct bad {
    const char* name;
    int64_t n, ilo, ihi, lda, lwork;
    const char* side;
    const char* trans;
    int64_t pos;
  } cases[] = {
      {"CGEHD2", -1, 1, 0, 1, 0, "", "", 1}, {"CGEHD2", 3, 0, 3, 3, 0, "", "", 2},
      {"CGEHD2", 3, 1, 4, 3, 0, "", "", 3},  {"CGEHD2", 3, 1, 3, 2, 0, "", "", 5},
      {"CUNGHR", -1, 1, 0, 1, 1, "", "", 1}, {"CUNGHR", 3, 4, 3, 3, 3, "", "", 2},
      {"CUNGHR", 3, 2, 1, 3, 3, "", "", 3},  {"CUNGHR", 3, 1, 3, 2, 3, "", "", 5},
      {"CUNGHR", 3, 1, 3, 3, 1, "", "", 8},  {"CUNMHR", 3, 1, 3, 3, 3, "X", "N", 1},
      {"CUNMHR", 3, 1, 3, 3, 3, "L", "T", 2}, {"CUNMHR", -1, 1, 3, 3, 3, "L", "N", 3},
      {"CUNMHR", 3, 0, 3, 3, 3, "R", "N", 5}, {"CUNMHR", 3, 1, 4, 3, 3, "R", "N", 6},
      {"CUNMHR", 3, 1, 3, 2, 3, "L", "C", 8}, {"CUNMHR", 3, 1, 3, 3, 2, "L", "C", 13},
  };
  const auto run = qvn_test::run_in_child([&] {
    xerbla_install_default(xerbla_default_call);
    for (const bad& b : cases) {
      std::vector<float> a(18, 2.0f), tau(6, 2.0f), c(18, 2.0f), w(6, 2.0f);
      int64_t info = 0;
      const std::string name = b.name;
      if (name == "CGEHD2") {
        CGEHD2(&b.n, &b.ilo, &b.ihi, a.data(), &b.lda, tau.data(), w.data(), &info);
      } else if (name == "CUNGHR") {
        CUNGHR(&b.n, &b.ilo, &b.ihi, a.data(), &b.lda, tau.data(), w.data(), &b.lwork, &info);
      } else {
        const int64_t n = 3, ldc = 3;
        CUNMHR(b.side, b.trans, &b.n, &n, &b.ilo, &b.ihi, a.data(), &b.lda, tau.data(), c.data(),
               &ldc, w.data(), &b.lwork, &info);
      }
      bool same = true;
      for (float x : a) same = same && x == 2.0f;
      for (float x : c) same = same && x == 2.0f;
      std::printf("info=%lld same=%d w=%g", static_cast<long long>(info), same, w[0]);
    }
  });
  std::string want;
  for (const bad& b : cases) want += qvn_test::xerbla_rejected(b.name, b.pos) + " w=2";
  EXPECT_EQ(run.out, want);
}

}  // namespace

}  // namespace test_eighess_hessenberg

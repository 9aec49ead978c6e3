// Schur factorisation of complex Hessenberg matrices: CHSEQR across the
// single-shift / multishift crossover, CLAHQR and the multishift drivers
// called directly, and the front end's checks and answers.
//
// Accuracy: H = Z T Z^H and Z^H Z = I to a few n*ulp (long double residuals),
// T upper triangular with W on its diagonal bit for bit, and the eigenvalues
// close to the reference LAPACK's chseqr_ / clahqr_ on the same input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "entry/diag.h"
#include "runtime/mem.h"
#include "lapack/eigen/eigqr_check.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "support/child.h"
#include "support/xerbla_text.h"

namespace test_eigqr_schur {

using eigqr_test::random_upper;
using eigqr_test::schur_residual;
using eigqr_test::unitarity;

namespace {

constexpr float k_ulp = std::numeric_limits<float>::epsilon();

struct schur_run {
  std::vector<float> h, w, z;
  int64_t info = -99;
  float work1 = 0;
};

schur_run chseqr(const char* job, const char* compz, const std::vector<float>& h0, int64_t n,
                 int64_t ld, int64_t ilo, int64_t ihi, const std::vector<float>* zin = nullptr) {
  schur_run r;
  r.h = h0;
  r.w.assign(static_cast<size_t>(2 * std::max<int64_t>(n, 1)), -7.0f);
  r.z = zin ? *zin : std::vector<float>(static_cast<size_t>(2 * ld * std::max<int64_t>(n, 1)), 5.0f);
  const int64_t lwork = std::max<int64_t>(1, 3 * n);
  std::vector<float> work(static_cast<size_t>(2 * lwork));
  qvn::CHSEQR(job, compz, &n, &ilo, &ihi, r.h.data(), &ld, r.w.data(), r.z.data(), &ld,
              work.data(), &lwork, &r.info);
  r.work1 = work[0];
  return r;
}

// Row-major-free check that T is upper triangular with W on its diagonal.
void expect_schur_shape(const schur_run& r, int64_t n, int64_t ld, const std::string& what) {
  int64_t below = 0, offdiag = 0;
  for (int64_t j = 0; j < n; ++j) {
    for (int64_t i = j + 1; i < n; ++i)
      if (r.h[2 * (i + j * ld)] != 0.0f || r.h[2 * (i + j * ld) + 1] != 0.0f) ++below;
    if (std::memcmp(&r.h[2 * (j + j * ld)], &r.w[2 * j], 8) != 0) ++offdiag;
  }
  EXPECT_EQ(below, 0) << what << ": entries below the diagonal of T";
  EXPECT_EQ(offdiag, 0) << what << ": W differs from diag(T)";
}

}  // namespace

// The main road at the orders that matter: 1 and 2, the tiny-matrix bound
// (11, 12), the rescue-copy order 49, the crossover 75/76 and a larger one.
TEST(EigqrSchur, ChseqrAcrossTheCrossover) {
  const eigqr_test::ref_hqr& ref = eigqr_test::ref_hqr_get();
  if (!ref.ok) std::printf("reference LAPACK unavailable, eigenvalues not compared: %s\n", ref.why.c_str());
  for (int64_t n : {1, 2, 11, 12, 49, 75, 76, 200}) {
    const int64_t ld = n + 3;
    auto h0 = random_upper(n, ld, 1, static_cast<uint32_t>(100 + n));
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = n; i < ld; ++i) h0[2 * (i + j * ld)] = h0[2 * (i + j * ld) + 1] = 9.0f;
    const schur_run r = chseqr("S", "I", h0, n, ld, 1, n);
    const std::string what = "n=" + std::to_string(n);
    ASSERT_EQ(r.info, 0) << what;
    expect_schur_shape(r, n, ld, what);
    const long double tol = 30.0L * std::max<int64_t>(n, 4) * k_ulp;
    EXPECT_LE(schur_residual(h0, ld, r.h, ld, r.z, ld, n), tol) << what;
    EXPECT_LE(unitarity(r.z, ld, n), tol) << what;
    EXPECT_GE(r.work1, static_cast<float>(n)) << what;
    // Rows beyond N are left alone.
    int64_t pad = 0;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = n; i < ld; ++i) pad += r.h[2 * (i + j * ld)] != 9.0f;
    EXPECT_EQ(pad, 0) << what;

    // Eigenvalues alone agree with the Schur form's.
    const schur_run e = chseqr("e", "n", h0, n, ld, 1, n);
    ASSERT_EQ(e.info, 0) << what;
    EXPECT_LE(eigqr_test::eig_distance(e.w, r.w, n), 1e-3L) << what;

    if (ref.ok) {
      std::vector<float> hr = h0, wr(static_cast<size_t>(2 * n)), zr(static_cast<size_t>(2 * ld * n));
      const int ni = static_cast<int>(n), ldi = static_cast<int>(ld), one = 1,
                lw = static_cast<int>(3 * n);
      std::vector<float> work(static_cast<size_t>(2 * lw));
      int info = 0;
      ref.chseqr("E", "N", &ni, &one, &ni, hr.data(), &ldi, wr.data(), zr.data(), &ldi,
                 work.data(), &lw, &info, 1, 1);
      ASSERT_EQ(info, 0) << what;
      EXPECT_LE(eigqr_test::eig_distance(r.w, wr, n), 1e-3L) << what << " against chseqr_";
    }
  }
}

// Balancing has isolated rows and columns outside ILO..IHI: their diagonal
// entries are eigenvalues copied as they are, and the Schur form of the whole
// matrix still holds (rows above ILO and columns right of IHI updated).
// COMPZ "V" accumulates into the given unitary matrix.
TEST(EigqrSchur, ActiveBlockAndAccumulation) {
  struct tc {
    int64_t n, ilo, ihi;
  };
  for (const tc& c : {tc{20, 3, 17}, tc{90, 2, 84}, tc{30, 30, 30}}) {
    const int64_t n = c.n, ld = n + 1;
    auto h0 = random_upper(n, ld, 1, static_cast<uint32_t>(7 * n + c.ilo));
    for (int64_t j = 0; j + 1 < n; ++j)
      if (j + 1 < c.ilo || j + 1 >= c.ihi) h0[2 * (j + 1 + j * ld)] = h0[2 * (j + 1 + j * ld) + 1] = 0;
    const std::string what = "n=" + std::to_string(n) + " ilo=" + std::to_string(c.ilo);

    const schur_run r = chseqr("S", "I", h0, n, ld, c.ilo, c.ihi);
    ASSERT_EQ(r.info, 0) << what;
    expect_schur_shape(r, n, ld, what);
    for (int64_t i = 0; i < n; ++i) {
      if (i + 1 < c.ilo || i + 1 > c.ihi) {
        EXPECT_EQ(std::memcmp(&r.w[2 * i], &h0[2 * (i + i * ld)], 8), 0) << what << " W(" << i + 1 << ")";
      }
    }
    const long double tol = 30.0L * n * k_ulp;
    EXPECT_LE(schur_residual(h0, ld, r.h, ld, r.z, ld, n), tol) << what;
    EXPECT_LE(unitarity(r.z, ld, n), tol) << what;

    // Z = Q on entry gives Q*Z: then Q H Q^H = (QZ) T (QZ)^H, with Q the
    // Schur vectors just found.
    if (n > 30) continue;  // the O(n^4) product below is kept small
    const auto h1 = random_upper(n, ld, 1, 99);
    std::vector<float> qhq(h1.size(), 0.0f);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) {
        eigqr_test::cl s = 0;
        for (int64_t p = 0; p < n; ++p)
          for (int64_t q = 0; q < n; ++q)
            if (p <= q + 1)
              s += eigqr_test::el(r.z, ld, i, p) * eigqr_test::el(h1, ld, p, q) *
                   std::conj(eigqr_test::el(r.z, ld, j, q));
        qhq[2 * (i + j * ld)] = static_cast<float>(s.real());
        qhq[2 * (i + j * ld) + 1] = static_cast<float>(s.imag());
      }
    const schur_run v = chseqr("S", "V", h1, n, ld, 1, n, &r.z);
    ASSERT_EQ(v.info, 0) << what;
    EXPECT_LE(schur_residual(qhq, ld, v.h, ld, v.z, ld, n), tol) << what << " COMPZ V";
  }
}

// The front end takes no buffer from the memory manager: with every request
// refused it still computes the Schur form bit for bit as before, and the
// rescue too. A NaN keeps the single-shift code from converging: the rescue
// (the multishift code on a 49 by 49 copy) fails as well and reports it,
// with H copied back and cleared below the subdiagonal.
TEST(EigqrSchur, ChseqrNeedsNoBuffers) {
  for (int64_t n : {30, 6}) {
    const int64_t ld = n;
    auto h0 = random_upper(n, ld, 1, static_cast<uint32_t>(n));
    if (n == 6) h0[2 * (3 + 2 * ld)] = std::numeric_limits<float>::quiet_NaN();
    const schur_run free_run = chseqr("S", "I", h0, n, ld, 1, n);
    qvn::mem_test_fail_after(0);
    const schur_run starved = chseqr("S", "I", h0, n, ld, 1, n);
    qvn::mem_test_fail_after(-1);
    EXPECT_EQ(starved.info, free_run.info) << n;
    EXPECT_EQ(n == 30, starved.info == 0) << n;
    EXPECT_EQ(std::memcmp(starved.h.data(), free_run.h.data(), 4 * free_run.h.size()), 0) << n;
    EXPECT_EQ(std::memcmp(starved.z.data(), free_run.z.data(), 4 * free_run.z.size()), 0) << n;
    EXPECT_LE(starved.info, n);
    EXPECT_EQ(starved.h[2 * (2 + 0 * ld)], 0.0f) << n;
  }
}

// The multishift drivers directly: CLAQR4 (deflating through CLAQR2) on a
// matrix large enough for real multishift work, with only part of Z updated;
// the deflation routine's trivial returns.
TEST(EigqrSchur, MultishiftDirect) {
  const int64_t n = 120, ld = 121, t = 1, one = 1;
  const auto h0 = random_upper(n, ld, 1, 11);
  std::vector<float> h = h0, w(2 * n), z(2 * ld * n, 0.0f);
  for (int64_t i = 0; i < n; ++i) z[2 * (i + i * ld)] = 1.0f;
  int64_t lwork = -1, info = -1;
  std::vector<float> work(2);
  qvn::CLAQR4(&t, &t, &n, &one, &n, h.data(), &ld, w.data(), &one, &n, z.data(), &ld,
              work.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  lwork = std::max<int64_t>(n, static_cast<int64_t>(work[0]));
  work.assign(2 * lwork, 0.0f);
  qvn::CLAQR4(&t, &t, &n, &one, &n, h.data(), &ld, w.data(), &one, &n, z.data(), &ld,
              work.data(), &lwork, &info);
  ASSERT_EQ(info, 0);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = j + 1; i < n; ++i) h[2 * (i + j * ld)] = h[2 * (i + j * ld) + 1] = 0.0f;
  for (int64_t i = 0; i < n; ++i) ASSERT_EQ(std::memcmp(&w[2 * i], &h[2 * (i + i * ld)], 8), 0);
  EXPECT_LE(schur_residual(h0, ld, h, ld, z, ld, n), 30.0L * n * k_ulp);
  EXPECT_LE(unitarity(z, ld, n), 30.0L * n * k_ulp);

  // CLAQR0 with ILO = IHI above the tiny bound: the one row deflates.
  {
    auto h1 = random_upper(20, 20, 1, 2);
    std::vector<float> w1(40, 0.0f), wk(40);
    const int64_t n1 = 20, k = 7, lw = 20;
    qvn::CLAQR0(&t, &t, &n1, &k, &k, h1.data(), &n1, w1.data(), &one, &n1, z.data(), &n1,
                wk.data(), &lw, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(std::memcmp(&w1[2 * 6], &h1[2 * (6 + 6 * 20)], 8), 0);
  }
  // Deflation with an empty block or window: nothing to do, WORK(1) = 1.
  for (auto aed : {qvn::CLAQR2, qvn::CLAQR3}) {
    int64_t ns = 5, nd = 5, ktop = 4, kbot = 3, nw = 2;
    std::vector<float> wk(4, 9.0f);
    const int64_t lw = 2;
    aed(&t, &t, &n, &ktop, &kbot, &nw, h.data(), &ld, &one, &n, z.data(), &ld, &ns, &nd,
        w.data(), h.data(), &ld, &n, h.data(), &ld, &n, h.data(), &ld, wk.data(), &lw);
    EXPECT_EQ(ns, 0);
    EXPECT_EQ(nd, 0);
    EXPECT_EQ(wk[0], 1.0f);
  }
}

// One early deflation on the trailing window of an active block, for both
// members: with an ordinary coupling nothing deflates and H and Z are left
// alone, the window's eigenvalues returned as shifts; with a negligible
// coupling, or a window that is the whole block (no coupling), everything
// deflates, H stays Hessenberg and similar to the input through Z. When
// something deflates but not all, the shifts come out by decreasing
// magnitude.
TEST(EigqrSchur, EarlyDeflation) {
  struct tc {
    int64_t ktop, nw;
    float coupling;  // scale of H(KWTOP, KWTOP-1); < 0: leave it as it is
    int64_t nd;      // deflations expected: -1 none, 1 all, 0 any
  };
  const int64_t n = 40, ld = 40, kbot = 36, t1 = 1, one = 1;
  const tc cases[] = {{1, 10, -1.0f, -1}, {1, 10, 1e-20f, 1}, {27, 10, -1.0f, 1}, {1, 12, 1e-6f, 0}};
  for (auto aed : {qvn::CLAQR2, qvn::CLAQR3})
    for (const tc& c : cases) {
      auto h0 = random_upper(n, ld, 1, static_cast<uint32_t>(c.nw + 3 * c.ktop));
      const int64_t kwtop = kbot - c.nw + 1;
      h0[2 * (kbot + (kbot - 1) * ld)] = h0[2 * (kbot + (kbot - 1) * ld) + 1] = 0;  // isolated
      if (c.ktop > 1) h0[2 * (c.ktop - 1 + (c.ktop - 2) * ld)] = h0[2 * (c.ktop - 1 + (c.ktop - 2) * ld) + 1] = 0;
      if (c.coupling >= 0) {
        h0[2 * (kwtop - 1 + (kwtop - 2) * ld)] *= c.coupling;
        h0[2 * (kwtop - 1 + (kwtop - 2) * ld) + 1] *= c.coupling;
      }
      std::vector<float> h = h0, z(2 * ld * n, 0.0f), sh(2 * n, 0.0f), v(2 * c.nw * c.nw),
          tt(2 * c.nw * n), wv(2 * n * c.nw), work(2 * 4 * n);
      for (int64_t i = 0; i < n; ++i) z[2 * (i + i * ld)] = 1.0f;
      const auto z0 = z;
      int64_t ns = -1, nd = -1;
      const int64_t lwork = 4 * n;
      aed(&t1, &t1, &n, &c.ktop, &kbot, &c.nw, h.data(), &ld, &one, &n, z.data(), &ld, &ns, &nd,
          sh.data(), v.data(), &c.nw, &n, tt.data(), &c.nw, &n, wv.data(), &n, work.data(), &lwork);
      const std::string what = "ktop=" + std::to_string(c.ktop) + " nw=" + std::to_string(c.nw);
      const int64_t jw = std::min(c.nw, kbot - c.ktop + 1);
      EXPECT_EQ(ns + nd, jw) << what;
      if (c.nd < 0) {
        EXPECT_EQ(nd, 0) << what;
        EXPECT_EQ(std::memcmp(h.data(), h0.data(), 4 * h.size()), 0) << what;
        EXPECT_EQ(std::memcmp(z.data(), z0.data(), 4 * z.size()), 0) << what;
        continue;
      }
      if (c.nd > 0) {
        EXPECT_EQ(nd, jw) << what;
      }
      if (c.nd == 0) {
        EXPECT_GT(nd, 0) << what;
        EXPECT_GT(ns, 1) << what;
      }
      const int64_t kw = kbot - jw + 1;
      for (int64_t i = kw; i < kw + ns - 1; ++i)
        EXPECT_GE(std::fabs(sh[2 * (i - 1)]) + std::fabs(sh[2 * (i - 1) + 1]),
                  std::fabs(sh[2 * i]) + std::fabs(sh[2 * i + 1])) << what << " shift " << i;
      // Deflated eigenvalues sit on the diagonal of H.
      for (int64_t i = kbot - nd + 1; i <= kbot; ++i)
        EXPECT_EQ(std::memcmp(&sh[2 * (i - 1)], &h[2 * (i - 1 + (i - 1) * ld)], 8), 0) << what;
      int64_t below = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = j + 2; i < n; ++i) below += h[2 * (i + j * ld)] != 0 || h[2 * (i + j * ld) + 1] != 0;
      EXPECT_EQ(below, 0) << what;
      EXPECT_LE(schur_residual(h0, ld, h, ld, z, ld, n, 1), 30.0L * n * k_ulp) << what;
      EXPECT_LE(unitarity(z, ld, n), 30.0L * n * k_ulp) << what;
    }
}

// Argument checks (first failure wins, reported under "CHSEQR") and the
// workspace answers.
TEST(EigqrSchur, ChseqrChecksAndQueries) {
  struct bad {
    const char *job, *compz;
    int64_t n, ilo, ihi, ldh, ldz, lwork, pos;
  };
  const bad cases[] = {
      {"X", "N", 3, 1, 3, 3, 3, 3, 1},  {"E", "Q", 3, 1, 3, 3, 3, 3, 2},
      {"E", "N", -1, 1, 0, 1, 1, 1, 3}, {"E", "N", 3, 0, 3, 3, 3, 3, 4},
      {"E", "N", 3, 2, 1, 3, 3, 3, 5},  {"S", "N", 3, 1, 3, 2, 3, 3, 7},
      {"S", "V", 3, 1, 3, 3, 2, 3, 10}, {"S", "N", 3, 1, 3, 3, 0, 3, 10},
      {"S", "I", 3, 1, 3, 3, 3, 0, 12},
  };
  const auto run = qvn_test::run_in_child([&] {
    qvn::xerbla_install_default(qvn::xerbla_default_call);
    for (const bad& b : cases) {
      float buf[64];
      for (float& x : buf) x = 2.0f;
      int64_t info = 0;
      qvn::CHSEQR(b.job, b.compz, &b.n, &b.ilo, &b.ihi, buf, &b.ldh, buf + 20, buf + 30, &b.ldz,
                  buf + 50, &b.lwork, &info);
      bool same = true;
      for (int i = 0; i < 64; ++i) same = same && (i == 50 || i == 51 || buf[i] == 2.0f);
      std::printf("info=%lld same=%d work=%g", static_cast<long long>(info), same ? 1 : 0,
                  static_cast<double>(buf[50]));
    }
  });
  std::string want;
  for (const bad& b : cases) {
    char work[40];
    std::snprintf(work, sizeof work, " work=%g", static_cast<double>(std::max<int64_t>(1, b.n)));
    want += qvn_test::xerbla_rejected("CHSEQR", b.pos) + work;
  }
  EXPECT_EQ(run.out, want);

  // Queries: N = 0 answers 1; N = 200 the multishift code's answer, never
  // less than N; the query never trips the LWORK check.
  for (int64_t n : {0, 200}) {
    std::vector<float> h(2 * 200 * 200, 0.0f), w(400), z(2), work(2, -1.0f);
    const int64_t ld = std::max<int64_t>(1, n), one = 1, q = -1;
    int64_t info = -1;
    qvn::CHSEQR("S", "N", &n, &one, &n, h.data(), &ld, w.data(), z.data(), &one, work.data(), &q,
                &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(work[1], 0.0f);
    if (n == 0) {
      EXPECT_EQ(work[0], 1.0f);
    } else {
      std::vector<float> w0(2);
      const int64_t f = 0, t = 1;
      qvn::CLAQR0(&t, &f, &n, &one, &n, h.data(), &ld, w.data(), &one, &n, z.data(), &one,
                  w0.data(), &q, &info);
      EXPECT_EQ(work[0], std::max(w0[0], static_cast<float>(n)));
    }
  }
}

}  // namespace test_eigqr_schur

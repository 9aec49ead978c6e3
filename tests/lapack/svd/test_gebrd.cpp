// One-stage bidiagonal reduction: the blocked and unblocked routines
// against the stored-reflector residual Q^T*A*P = B, against the reference
// LAPACK, their workspace figures and the unblocked routine's checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/svd/gebrd_support.h"
#include "lapack/svd/svd.h"
#include "support/child.h"
#include "support/xerbla_text.h"

namespace test_gebrd {

namespace {

using qvn_test::bidiag_residual;
using qvn_test::random_matrix;

struct reduced {
  std::vector<double> a, d, e, tq, tp, work;
};

reduced run_dgebrd(int64_t m, int64_t n, int64_t lda, const std::vector<double>& a0,
                   int64_t lwork, bool unblocked = false) {
  const int64_t k = std::max<int64_t>(1, std::min(m, n));
  reduced r{a0, std::vector<double>(k, -7), std::vector<double>(k, -7),
            std::vector<double>(k, -7), std::vector<double>(k, -7),
            std::vector<double>(std::max({lwork, m, n, int64_t{1}}), 0)};
  int64_t info = -5;
  if (unblocked)
    qvn::DGEBD2(&m, &n, r.a.data(), &lda, r.d.data(), r.e.data(), r.tq.data(), r.tp.data(),
                r.work.data(), &info);
  else
    qvn::DGEBRD(&m, &n, r.a.data(), &lda, r.d.data(), r.e.data(), r.tq.data(), r.tp.data(),
                r.work.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  return r;
}

// Shapes around the crossover (nb 16, crossover 32 from the tuning query):
// all-unblocked, one panel, several panels, tall and wide, padded LDA.
TEST(Gebrd, ReducesToBidiagonalAndMatchesReference) {
  struct shape {
    int64_t m, n, lda;
  };
  const auto& ref = qvn_test::ref_bidiag_get();
  if (!ref.ok) std::printf("reference comparison skipped: %s\n", ref.why.c_str());
  for (const shape s : {shape{1, 1, 1}, shape{6, 4, 6}, shape{4, 6, 5}, shape{32, 32, 32},
                        shape{33, 33, 35}, shape{100, 60, 100}, shape{60, 100, 61},
                        shape{150, 131, 150}, shape{97, 140, 97}}) {
    SCOPED_TRACE(testing::Message() << s.m << "x" << s.n);
    const int64_t k = std::min(s.m, s.n);
    const auto a0 = random_matrix<double>(s.m, s.n, s.lda, 11u + static_cast<unsigned>(s.m));
    const int64_t lwork = (s.m + s.n) * 16;
    const reduced r = run_dgebrd(s.m, s.n, s.lda, a0, lwork);
    EXPECT_LT(bidiag_residual(s.m, s.n, a0.data(), s.lda, r.a.data(), s.lda, r.d.data(),
                              r.e.data(), r.tq.data(), r.tp.data()),
              20 * std::numeric_limits<double>::epsilon());
    // The reflector with nothing to annihilate, and the figure on exit.
    EXPECT_EQ(s.m >= s.n ? r.tp[k - 1] : r.tq[k - 1], 0.0);
    const bool blocked = k > 32;
    EXPECT_EQ(r.work[0], blocked ? double(lwork) : double(std::max(s.m, s.n)));
    if (!ref.ok) continue;
    std::vector<double> ra = a0, rd(k), re(k), rq(k), rp(k), rw(lwork);
    const int mi = int(s.m), ni = int(s.n), li = int(s.lda), lw = int(lwork);
    int info = 0;
    ref.dgebrd(&mi, &ni, ra.data(), &li, rd.data(), re.data(), rq.data(), rp.data(), rw.data(),
               &lw, &info);
    double worst = 0;
    for (int64_t i = 0; i < k; ++i) {
      worst = std::fmax(worst, std::fabs(rd[i] - r.d[i]) + std::fabs(rq[i] - r.tq[i]) +
                                   std::fabs(rp[i] - r.tp[i]));
      if (i + 1 < k) worst = std::fmax(worst, std::fabs(re[i] - r.e[i]));
    }
    for (int64_t j = 0; j < s.n; ++j)
      for (int64_t i = 0; i < s.m; ++i)
        worst = std::fmax(worst, std::fabs(ra[i + j * s.lda] - r.a[i + j * s.lda]));
    EXPECT_LT(worst, 1e-10);
  }
}

// Blocked, narrowed and unblocked reductions of one matrix agree; a
// workspace below (M + N)*nbmin drops to the unblocked routine outright.
TEST(Gebrd, WorkspaceSteersBlocking) {
  const int64_t m = 120, n = 90;
  const auto a0 = random_matrix<double>(m, n, m, 5u);
  const reduced un = run_dgebrd(m, n, m, a0, 0, true);
  const reduced full = run_dgebrd(m, n, m, a0, (m + n) * 16);
  const reduced narrow = run_dgebrd(m, n, m, a0, (m + n) * 5 + 3);
  const reduced tiny = run_dgebrd(m, n, m, a0, m);
  EXPECT_EQ(full.work[0], double((m + n) * 16));
  EXPECT_EQ(narrow.work[0], double((m + n) * 16));  // the figure it wanted
  EXPECT_EQ(tiny.work[0], double((m + n) * 16));
  for (const reduced* r : {&full, &narrow}) {
    double worst = 0;
    for (int64_t i = 0; i < n; ++i) worst = std::fmax(worst, std::fabs(r->d[i] - un.d[i]));
    for (size_t i = 0; i < r->a.size(); ++i) worst = std::fmax(worst, std::fabs(r->a[i] - un.a[i]));
    EXPECT_LT(worst, 1e-11);
  }
  EXPECT_EQ(tiny.a, un.a);
  EXPECT_EQ(tiny.d, un.d);
  EXPECT_EQ(tiny.e, un.e);
}

// LWORK = -1 answers (M + N)*nb and touches nothing else; an empty matrix
// answers 1.
TEST(Gebrd, QueryAndEmpty) {
  std::vector<double> a(100 * 60, 3.0), d(60, 4.0), w(1, 0.0);
  int64_t m = 100, n = 60, lda = 100, lw = -1, info = 9;
  qvn::DGEBRD(&m, &n, a.data(), &lda, d.data(), d.data(), d.data(), d.data(), w.data(), &lw,
              &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(w[0], 160.0 * 16);
  EXPECT_EQ(a, std::vector<double>(100 * 60, 3.0));
  EXPECT_EQ(d, std::vector<double>(60, 4.0));
  for (int64_t mm : {0, 5}) {
    int64_t nn = mm == 0 ? 4 : 0, l1 = 5, lwk = 5;
    w[0] = 0;
    qvn::DGEBRD(&mm, &nn, a.data(), &l1, d.data(), d.data(), d.data(), d.data(), w.data(), &lwk,
                &info);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_EQ(a[0], 3.0);
  }
  // Single precision: the figure is rounded up to a float that truncates
  // back to at least the integer.
  float fa = 0, fw = 0;
  int64_t big_m = int64_t{1} << 24, one = 1;  // (M + N)*16 = 2^28 + 16, not a float
  lw = -1;
  qvn::SGEBRD(&big_m, &one, &fa, &big_m, &fa, &fa, &fa, &fa, &fw, &lw, &info);
  const int64_t want = (big_m + 1) * 16;
  EXPECT_EQ(fw, qvn::lwork_to_float(&want));
  EXPECT_EQ(double(fw), double(want + 16));
}

TEST(Gebrd, SinglePrecision) {
  for (const auto& s : {std::pair<int64_t, int64_t>{70, 50}, {50, 70}, {7, 7}}) {
    const int64_t m = s.first, n = s.second, k = std::min(m, n), lw = (m + n) * 16;
    const auto a0 = random_matrix<float>(m, n, m, 3u);
    std::vector<float> a = a0, d(k), e(k), tq(k), tp(k), w(lw);
    int64_t info = 1, mm = m, nn = n, lwork = lw;
    qvn::SGEBRD(&mm, &nn, a.data(), &mm, d.data(), e.data(), tq.data(), tp.data(), w.data(),
                &lwork, &info);
    EXPECT_EQ(info, 0);
    EXPECT_LT(bidiag_residual(m, n, a0.data(), m, a.data(), m, d.data(), e.data(), tq.data(),
                              tp.data()),
              20 * std::numeric_limits<float>::epsilon());
    std::vector<float> a2 = a0, d2(k), e2(k), q2(k), p2(k), w2(std::max(m, n));
    qvn::SGEBD2(&mm, &nn, a2.data(), &mm, d2.data(), e2.data(), q2.data(), p2.data(), w2.data(),
                &info);
    EXPECT_LT(bidiag_residual(m, n, a0.data(), m, a2.data(), m, d2.data(), e2.data(), q2.data(),
                              p2.data()),
              20 * std::numeric_limits<float>::epsilon());
  }
}

// A 1 by 1 matrix: the reflectors of length 1 are the identity.
TEST(Gebrd, OneByOne) {
  const reduced r = run_dgebrd(1, 1, 1, {-2.5}, 1);
  EXPECT_EQ(r.d[0], -2.5);
  EXPECT_EQ(r.a[0], -2.5);
  EXPECT_EQ(r.tq[0], 0.0);
  EXPECT_EQ(r.tp[0], 0.0);
}

// The unblocked routine checks M, N and LDA in that order and touches
// nothing when one fails.
TEST(Gebrd, UnblockedArgumentChecks) {
  struct bad {
    int64_t m, n, lda, info;
  };
  for (const bad& b : {bad{-1, -1, 0, -1}, bad{3, -2, 3, -2}, bad{3, 5, 2, -4}, bad{0, 2, 0, -4}}) {
    const auto run = qvn_test::run_in_child([&] {
      qvn::xerbla_install_default(qvn::xerbla_default_call);
      double f[16];
      for (double& x : f) x = 2.0;
      int64_t info = 0;
      qvn::DGEBD2(&b.m, &b.n, f, &b.lda, f, f, f, f, f, &info);
      bool same = true;
      for (double x : f) same = same && x == 2.0;
      std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
    });
    EXPECT_EQ(run.out, qvn_test::xerbla_rejected("DGEBD2", -b.info));
  }
}

}  // namespace

}  // namespace test_gebrd

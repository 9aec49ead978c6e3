// The orthogonal factors of the bidiagonal reduction: forming Q and P^T
// (shifted layouts included) reproduces A = Q*B*P^T with orthonormal
// factors; applying them agrees with multiplying by the formed factors in
// every VECT/SIDE/TRANS case; argument checks and workspace figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/svd/gebrd_support.h"
#include "lapack/svd/svd.h"
#include "support/child.h"
#include "support/xerbla_text.h"

namespace test_orgbr {

namespace {

struct reduction {
  int64_t m, n;
  std::vector<double> a0, a, d, e, tq, tp;
};

reduction reduce(int64_t m, int64_t n, unsigned seed) {
  reduction r{m, n, qvn_test::random_matrix<double>(m, n, m, seed), {}, {}, {}, {}, {}};
  const int64_t k = std::min(m, n), lw = (m + n) * 16;
  r.a = r.a0;
  r.d.assign(k, 0);
  r.e.assign(k, 0);
  r.tq.assign(k, 0);
  r.tp.assign(k, 0);
  std::vector<double> w(lw);
  int64_t info = 0;
  qvn::DGEBRD(&m, &n, r.a.data(), &m, r.d.data(), r.e.data(), r.tq.data(), r.tp.data(), w.data(),
              &lw, &info);
  return r;
}

// Forms Q (rows by cols) or P^T from the reduction with DORGBR.
std::vector<double> form(const reduction& r, const char* vect, int64_t rows, int64_t cols) {
  const bool q = vect[0] == 'Q';
  const int64_t k = q ? r.n : r.m, ld = std::max<int64_t>(rows, 1);
  std::vector<double> f(ld * std::max<int64_t>(cols, 1), 0.0);
  // The reflectors come in the layout the reduction left, in the leading
  // rows (Q) or columns (P) of the result array.
  for (int64_t j = 0; j < std::min(cols, r.n); ++j)
    for (int64_t i = 0; i < std::min(rows, r.m); ++i) f[i + j * ld] = r.a[i + j * r.m];
  int64_t lw = -1, info = 0;
  double q_lw = 0;
  qvn::DORGBR(vect, &rows, &cols, &k, f.data(), &ld, q ? r.tq.data() : r.tp.data(), &q_lw, &lw,
              &info);
  EXPECT_EQ(info, 0);
  lw = static_cast<int64_t>(q_lw);
  std::vector<double> w(lw);
  qvn::DORGBR(vect, &rows, &cols, &k, f.data(), &ld, q ? r.tq.data() : r.tp.data(), w.data(), &lw,
              &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(w[0], q_lw);
  return f;
}

// C = op(X)*Y with explicit matrices, column-major.
std::vector<double> mul(const std::vector<double>& x, int64_t xr, int64_t xc, bool tx,
                        const std::vector<double>& y, int64_t yr, int64_t yc, bool ty) {
  const int64_t m = tx ? xc : xr, kk = tx ? xr : xc, n = ty ? yr : yc;
  std::vector<double> c(m * n, 0.0);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0;
      for (int64_t p = 0; p < kk; ++p)
        s += static_cast<long double>(tx ? x[p + i * xr] : x[i + p * xr]) *
             (ty ? y[j + p * yr] : y[p + j * yr]);
      c[i + j * m] = static_cast<double>(s);
    }
  return c;
}

double max_abs_diff(const std::vector<double>& u, const std::vector<double>& v) {
  double w = 0;
  for (size_t i = 0; i < u.size(); ++i) w = std::fmax(w, std::fabs(u[i] - v[i]));
  return w;
}

std::vector<double> eye(int64_t n) {
  std::vector<double> i(n * n, 0.0);
  for (int64_t k = 0; k < n; ++k) i[k * (n + 1)] = 1;
  return i;
}

// Tall, wide and square reductions, small and past the blocking crossover;
// for each, the thin factors (shifted layouts included) and the full
// square ones.
TEST(Orgbr, FactorsReproduceTheMatrix) {
  struct shape {
    int64_t m, n;
  };
  for (const shape s : {shape{9, 6}, shape{6, 9}, shape{5, 5}, shape{90, 57}, shape{57, 90}}) {
    SCOPED_TRACE(testing::Message() << s.m << "x" << s.n);
    const reduction r = reduce(s.m, s.n, 17u);
    const int64_t k = std::min(s.m, s.n);
    const auto q = form(r, "Q", s.m, k);
    const auto pt = form(r, "P", k, s.n);
    std::vector<double> b(k * k, 0.0);
    for (int64_t i = 0; i < k; ++i) {
      b[i * (k + 1)] = r.d[i];
      if (i + 1 < k) b[s.m >= s.n ? i + (i + 1) * k : i + 1 + i * k] = r.e[i];
    }
    const auto qb = mul(q, s.m, k, false, b, k, k, false);
    EXPECT_LT(max_abs_diff(mul(qb, s.m, k, false, pt, k, s.n, false), r.a0), 1e-13 * s.m);
    EXPECT_LT(max_abs_diff(mul(q, s.m, k, true, q, s.m, k, false), eye(k)), 1e-13 * s.m);
    EXPECT_LT(max_abs_diff(mul(pt, k, s.n, false, pt, k, s.n, true), eye(k)), 1e-13 * s.n);
    // The square factors: orthogonal, and their leading part is the thin one.
    const auto qf = form(r, "Q", s.m, s.m);
    const auto pf = form(r, "P", s.n, s.n);
    EXPECT_LT(max_abs_diff(mul(qf, s.m, s.m, true, qf, s.m, s.m, false), eye(s.m)), 1e-13 * s.m);
    EXPECT_LT(max_abs_diff(mul(pf, s.n, s.n, false, pf, s.n, s.n, true), eye(s.n)), 1e-13 * s.n);
    EXPECT_LT(max_abs_diff(std::vector<double>(qf.begin(), qf.begin() + s.m * k), q), 1e-14);
    if (s.m < s.n) {
      // Q of a wide reduction: first row and column of the identity.
      for (int64_t i = 1; i < s.m; ++i) {
        EXPECT_EQ(q[i], 0.0);
        EXPECT_EQ(q[i * s.m], 0.0);
      }
      EXPECT_EQ(q[0], 1.0);
    }
  }
}

// DORMBR in all eight letter cases, tall and wide reductions, against the
// product with the formed square factor.
TEST(Ormbr, AppliesFactorsInEveryCase) {
  for (const auto& s : {std::pair<int64_t, int64_t>{9, 6}, {6, 9}, {60, 41}, {41, 60}}) {
    const reduction r = reduce(s.first, s.second, 23u);
    for (const char* vect : {"Q", "P"}) {
      const bool q = vect[0] == 'Q';
      const int64_t nq = q ? r.m : r.n;
      const auto xf = form(r, vect, nq, nq);  // Q, or P^T
      const int64_t k = q ? r.n : r.m;
      for (const char* side : {"L", "R"})
        for (const char* trans : {"N", "T"}) {
          SCOPED_TRACE(testing::Message() << r.m << "x" << r.n << " " << vect << side << trans);
          const bool left = side[0] == 'L';
          const int64_t cm = left ? nq : 7, cn = left ? 5 : nq;
          const auto c0 = qvn_test::random_matrix<double>(cm, cn, cm, 31u);
          // op(X) with X = Q or P; xf holds P^T, so P needs the other letter.
          const bool tx = (trans[0] == 'T') == q;
          const auto want = left ? mul(xf, nq, nq, tx, c0, cm, cn, false)
                                 : mul(c0, cm, cn, false, xf, nq, nq, tx);
          std::vector<double> c = c0, w(1);
          int64_t lw = -1, info = 0;
          qvn::DORMBR(vect, side, trans, &cm, &cn, &k, r.a.data(), &r.m, q ? r.tq.data()
                      : r.tp.data(), c.data(), &cm, w.data(), &lw, &info);
          const double fig = w[0];
          lw = static_cast<int64_t>(fig);
          w.assign(lw, 0);
          qvn::DORMBR(vect, side, trans, &cm, &cn, &k, r.a.data(), &r.m, q ? r.tq.data()
                      : r.tp.data(), c.data(), &cm, w.data(), &lw, &info);
          EXPECT_EQ(info, 0);
          EXPECT_EQ(w[0], fig);
          EXPECT_LT(max_abs_diff(c, want), 1e-13 * nq);
        }
    }
  }
}

// Argument checks in order, each reported once and touching nothing.
TEST(Orgbr, ArgumentChecks) {
  const auto run = qvn_test::run_in_child([] {
    qvn::xerbla_install_default(qvn::xerbla_default_call);
    double a[64], w[64];
    for (double& x : a) x = 2.0;
    for (double& x : w) x = 3.0;
    int64_t info = 0;
    auto org = [&](const char* v, int64_t m, int64_t n, int64_t k, int64_t lda, int64_t lw) {
      qvn::DORGBR(v, &m, &n, &k, a, &lda, a, w, &lw, &info);
      std::printf("%lld ", static_cast<long long>(info));
    };
    org("X", 2, 2, 2, 2, 4);
    org("Q", -1, 0, 0, 1, 4);
    org("Q", 5, 6, 5, 5, 8);   // N > M
    org("Q", 5, 3, 5, 5, 8);   // N < min(M, K)
    org("P", 6, 5, 5, 6, 8);   // M > N
    org("Q", 5, 5, -1, 5, 8);
    org("P", 5, 5, 5, 4, 8);
    org("q", 5, 5, 5, 5, 4);   // LWORK < min(M, N)
    auto orm = [&](const char* v, const char* s, const char* t, int64_t m, int64_t n, int64_t k,
                   int64_t lda, int64_t ldc, int64_t lw) {
      qvn::DORMBR(v, s, t, &m, &n, &k, a, &lda, a, a, &ldc, w, &lw, &info);
      std::printf("%lld ", static_cast<long long>(info));
    };
    orm("X", "L", "N", 2, 2, 2, 2, 2, 4);
    orm("Q", "X", "N", 2, 2, 2, 2, 2, 4);
    orm("Q", "L", "C", 2, 2, 2, 2, 2, 4);
    orm("Q", "L", "N", -1, 2, 2, 2, 2, 4);
    orm("Q", "L", "N", 2, -1, 2, 2, 2, 4);
    orm("Q", "L", "N", 2, 2, -1, 2, 2, 4);
    orm("Q", "R", "T", 2, 5, 2, 4, 2, 8);  // LDA < NQ
    orm("P", "l", "t", 5, 2, 3, 2, 5, 8);  // LDA < min(NQ, K)
    orm("P", "L", "N", 5, 2, 3, 3, 4, 8);  // LDC < M
    orm("Q", "R", "N", 5, 2, 2, 2, 5, 4);  // LWORK < max(1, M)
    bool same = true;
    for (double x : a) same = same && x == 2.0;
    for (double x : w) same = same && x == 3.0;
    std::printf("same=%d", same ? 1 : 0);
  });
  // Each report is its own line; the status printed after it follows.
  std::string want;
  for (int p : {1, 2, 3, 3, 3, 4, 6, 9})
    want += qvn_test::xerbla_text("DORGBR", p) + "-" + std::to_string(p) + " ";
  for (int p : {1, 2, 3, 4, 5, 6, 8, 8, 11, 13})
    want += qvn_test::xerbla_text("DORMBR", p) + "-" + std::to_string(p) + " ";
  EXPECT_EQ(run.out, want + "same=1");
}

// Queries and the cases with nothing to apply.
TEST(Orgbr, QueriesAndDegenerateCases) {
  double a[4] = {5, 5, 5, 5}, w[4] = {0, 0, 0, 0}, tau[4] = {0.5, 0.5, 0.5, 0.5};
  int64_t one = 1, two = 2, three = 3, lw = -1, info = 7;
  // Q of a 1 by 2 reduction: no QR query is made, the figure is max(1, 1).
  qvn::DORGBR("Q", &one, &one, &two, a, &one, tau, w, &lw, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(w[0], 1.0);
  EXPECT_EQ(a[0], 5.0);
  // Q of order 1 against K = 3: C unchanged, the figure still written.
  double c[3] = {1, 2, 3};
  lw = 3;
  qvn::DORMBR("Q", "L", "N", &one, &three, &three, a, &one, tau, c, &one, w, &lw, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[2], 3.0);
  double fig = w[0];
  lw = -1;
  qvn::DORMBR("Q", "L", "N", &one, &three, &three, a, &one, tau, c, &one, w, &lw, &info);
  EXPECT_EQ(w[0], fig);
  // The single twins write the same figures as floats.
  const int64_t m = 300, n = 200, kk = 200;
  std::vector<double> da(m * n, 0.0), dw(1);
  std::vector<float> sa(m * n, 0.0f), sw(1);
  std::vector<double> dt(n, 0.0);
  std::vector<float> st(n, 0.0f);
  lw = -1;
  qvn::DORGBR("Q", &m, &n, &kk, da.data(), &m, dt.data(), dw.data(), &lw, &info);
  qvn::SORGBR("Q", &m, &n, &kk, sa.data(), &m, st.data(), sw.data(), &lw, &info);
  EXPECT_GT(dw[0], 1.0);
  EXPECT_EQ(double(sw[0]), dw[0]);
  qvn::DORMBR("P", "R", "T", &m, &n, &kk, da.data(), &m, dt.data(), da.data(), &m, dw.data(), &lw,
              &info);
  qvn::SORMBR("P", "R", "T", &m, &n, &kk, sa.data(), &m, st.data(), sa.data(), &m, sw.data(), &lw,
              &info);
  EXPECT_GT(dw[0], 1.0);
  EXPECT_EQ(double(sw[0]), dw[0]);
}

// The single-precision factors of a single reduction are orthogonal and
// reproduce the matrix.
TEST(Orgbr, SinglePrecision) {
  const int64_t m = 40, n = 30, k = 30, lw = (m + n) * 32;
  const auto a0 = qvn_test::random_matrix<float>(m, n, m, 2u);
  std::vector<float> a = a0, d(k), e(k), tq(k), tp(k), w(lw);
  int64_t info = 0, mm = m, nn = n, kk = k, lwork = lw;
  qvn::SGEBRD(&mm, &nn, a.data(), &mm, d.data(), e.data(), tq.data(), tp.data(), w.data(), &lwork,
              &info);
  std::vector<float> q = a, pt(n * n);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) pt[i + j * n] = a[i + j * m];
  qvn::SORGBR("Q", &mm, &nn, &kk, q.data(), &mm, tq.data(), w.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  qvn::SORGBR("P", &nn, &nn, &mm, pt.data(), &nn, tp.data(), w.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  // max |Q*B*P^T - A0|, B upper bidiagonal.
  double worst = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      double s = 0;
      for (int64_t p = 0; p < k; ++p) {
        double bp = 0;  // (B*P^T)(p, j)
        bp += double(d[p]) * pt[p + j * n];
        if (p + 1 < k) bp += double(e[p]) * pt[p + 1 + j * n];
        s += double(q[i + p * m]) * bp;
      }
      worst = std::fmax(worst, std::fabs(s - a0[i + j * m]));
    }
  EXPECT_LT(worst, 1e-5);
}

}  // namespace

}  // namespace test_orgbr

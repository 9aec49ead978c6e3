// The fused LQ and QL-type panel sweeps: the stored reflectors reproduce
// the triangular factor when applied to the original matrix, T equals the
// recurrence over the same reflectors, skipped reflectors, the careful road
// on orthogonal rows, and the entries' checks and workspace answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "lapack/qr/qr.h"
#include "qr_check.h"

namespace test_qr_lq_ql_panels {

namespace {

using qr_test::random_matrix;

template <class T>
void sweep(bool lq, const int64_t* m, const int64_t* n, T* a, const int64_t* lda, T* tau, T* t,
           const int64_t* ldt, T* work) {
  int64_t info = 5;
  if constexpr (sizeof(T) == 8) {
    if (lq)
      qvn::dgelq2_panel(m, n, a, lda, tau, t, ldt, work);
    else
      qvn::dgeql2_panel(m, n, a, lda, tau, t, ldt, &info);
  } else {
    if (lq)
      qvn::sgelq2_panel(m, n, a, lda, tau, t, ldt, work);
    else
      qvn::sgeql2_panel(m, n, a, lda, tau, t, ldt, &info);
  }
  if (!lq) {
    EXPECT_EQ(info, 0);
  }
}

template <class T>
void recurrence(bool lq, const int64_t* order, const int64_t* k, const T* v, const int64_t* ldv,
                const T* tau, T* t, const int64_t* ldt) {
  if constexpr (sizeof(T) == 8)
    qvn::dlarft_panel(lq ? "F" : "B", lq ? "R" : "C", order, k, v, ldv, tau, t, ldt);
  else
    qvn::slarft_panel(lq ? "F" : "B", lq ? "R" : "C", order, k, v, ldv, tau, t, ldt);
}

// LQ: L = A0*H(1)*...*H(M), reflector r in row r from column r (unit at r).
// QL: L = H(1)*...*H(N)*A0, reflector j in column j up to row M-N+j (unit
// there). Checks the triangle against the stored one and that the rest
// vanishes, then T against the recurrence.
template <class T>
void check_sweep(bool lq, int64_t m, int64_t n, int kind) {
  const long double eps = std::numeric_limits<T>::epsilon();
  const int64_t lda = m + 1, nref = lq ? m : n, ldt = nref + 1;
  std::vector<T> a0 = random_matrix<T>(m, n, lda, 31);
  if (kind == 1)  // orthogonal rows / columns: every product zero, careful road
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) a0[i + j * lda] = (lq ? j == 2 * i || j == 2 * i + 1 : i == 2 * j || i == 2 * j + 1) ? T(1) : T(0);
  std::vector<T> a = a0, tau(static_cast<size_t>(nref), T(9)),
                 t(static_cast<size_t>(ldt * nref), T(0)), work(static_cast<size_t>(m + n));
  sweep<T>(lq, &m, &n, a.data(), &lda, tau.data(), t.data(), &ldt, work.data());
  std::vector<T> c = a0, v(static_cast<size_t>(std::max(m, n)));
  const int64_t one = 1;
  for (int64_t s = 0; s < nref; ++s) {
    const int64_t r = lq ? s : n - 1 - s;  // LQ from the top; QL applies H(N) first
    if (lq) {
      const int64_t len = n - r;
      if (len <= 0) continue;
      v[0] = 1;
      for (int64_t q = 1; q < len; ++q) v[q] = a[r + (r + q) * lda];
      qr_test::larf<T>("R", &m, &len, v.data(), &one, &tau[r], &c[r * lda], &lda, work.data());
    } else {
      const int64_t f = m - n + r + 1;  // rows 1..f
      if (f <= 0) continue;
      for (int64_t q = 0; q < f - 1; ++q) v[q] = a[q + r * lda];
      v[f - 1] = 1;
      qr_test::larf<T>("L", &f, &n, v.data(), &one, &tau[r], c.data(), &lda, work.data());
    }
  }
  long double scale = 0;
  for (T e : a0) scale = std::max(scale, std::fabs(static_cast<long double>(e)));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const bool tri = lq ? j <= i : i >= m - n + j;
      const long double want = tri ? static_cast<long double>(a[i + j * lda]) : 0.0L;
      EXPECT_LT(std::fabs(c[i + j * lda] - want) / scale, 32 * std::max(m, n) * eps)
          << (lq ? "LQ " : "QL ") << m << "x" << n << " (" << i << "," << j << ")";
    }
  std::vector<T> want(static_cast<size_t>(ldt * nref), T(0));
  const int64_t order = lq ? n : m;
  recurrence<T>(lq, &order, &nref, a.data(), &lda, tau.data(), want.data(), &ldt);
  for (int64_t j = 0; j < nref; ++j)
    for (int64_t i = 0; i < nref; ++i) {
      if (lq ? i > j : i < j) continue;
      if (lq && j >= n - 1) continue;  // skipped rows write no T column
      EXPECT_NEAR(t[i + j * ldt], want[i + j * ldt], static_cast<double>(64 * order * eps))
          << (lq ? "LQ " : "QL ") << m << "x" << n << " T(" << i << "," << j << ")";
    }
}

TEST(QrLqQlPanels, ReflectorsAndFactor) {
  struct shape {
    bool lq;
    int64_t m, n;
    int kind;
  };
  for (shape s : {shape{true, 6, 40, 0}, shape{true, 5, 5, 0}, shape{true, 3, 8, 1},
                  shape{false, 40, 6, 0}, shape{false, 5, 5, 0}, shape{false, 8, 3, 1}}) {
    check_sweep<double>(s.lq, s.m, s.n, s.kind);
    check_sweep<float>(s.lq, s.m, s.n, s.kind);
  }
}

TEST(QrLqQlPanels, SkippedReflectors) {
  // QL with M = N: column 1 has a reflector of one element, TAU(1) = 0.
  const int64_t n = 4, ld = 4;
  std::vector<double> a = random_matrix<double>(4, 4, 4, 2), tau(4, 9), t(16, 0);
  int64_t info = 3;
  qvn::dgeql2_panel(&n, &n, a.data(), &ld, tau.data(), t.data(), &ld, &info);
  EXPECT_EQ(tau[0], 0.0);
  EXPECT_EQ(info, 0);
  // LQ with M > N: rows N.. get TAU = 0.
  const int64_t m = 5, c = 3, lda = 5, ldt = 5;
  std::vector<double> b = random_matrix<double>(5, 3, 5, 2), taub(5, 9), tb(25, 0), w(5);
  qvn::dgelq2_panel(&m, &c, b.data(), &lda, taub.data(), tb.data(), &ldt, w.data());
  EXPECT_EQ(taub[2], 0.0);
  EXPECT_EQ(taub[4], 0.0);
  EXPECT_NE(taub[0], 0.0);
}

TEST(QrLqQlPanels, EntriesCheckAndQuery) {
  struct row {
    int64_t m, n, lda, lwork, info;
    double work1;  // -1: WORK(1) untouched
  };
  for (bool lq : {true, false})
    for (const row& r : {row{-1, 3, 1, 0, -1, -1}, row{3, -1, 3, 0, -2, -1}, row{3, 3, 2, 0, -4, -1},
                         row{0, 3, 0, 0, -4, -1}, row{0, 3, 1, 0, 0, -1}, row{3, 5, 3, -1, 0, -2}}) {
      std::vector<double> a(15, 1.25), tau(5, 2), t(25, 3), work(5, -1);
      int64_t info = 7;
      if (lq)
        qvn::dgelq2_panel_entry(&r.m, &r.n, a.data(), &r.lda, tau.data(), t.data(), &r.n,
                                work.data(), &r.lwork, &info);
      else
        qvn::dgeql2_panel_entry(&r.m, &r.n, a.data(), &r.lda, tau.data(), t.data(), &r.n,
                                work.data(), &r.lwork, &info);
      EXPECT_EQ(info, r.info) << lq << " " << r.m << "x" << r.n;
      EXPECT_EQ(work[0], r.work1 == -2 ? (lq ? 3.0 : 5.0) : -1.0) << lq;
      EXPECT_EQ(a[0], 1.25);
    }
  // The single entry runs the panel.
  const int64_t m = 3, n = 6, lw = 3;
  std::vector<float> a = random_matrix<float>(3, 6, 3, 1), tau(3), t(9), w(3);
  int64_t info = 7;
  qvn::sgelq2_panel_entry(&m, &n, a.data(), &m, tau.data(), t.data(), &m, w.data(), &lw, &info);
  EXPECT_EQ(info, 0);
  EXPECT_NE(tau[0], 0.0f);
}

}  // namespace

}  // namespace test_qr_lq_ql_panels

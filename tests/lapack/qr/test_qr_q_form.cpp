// Forming Q from stored reflectors: orthonormality, agreement with Q built
// reflector by reflector, the factorisation residual, workspace answers,
// the work-buffer roads and argument errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "qr_check.h"
#include "runtime/mem.h"
#include "support/child.h"

namespace test_qr_q_form {

namespace {

using qr_test::random_matrix;

template <class T>
void geqrf(int64_t m, int64_t n, T* a, int64_t lda, T* tau) {
  int64_t lwork = -1, info = 0;
  T q = 0;
  if constexpr (sizeof(T) == 8)
    qvn::DGEQRF(&m, &n, a, &lda, tau, &q, &lwork, &info);
  else
    qvn::SGEQRF(&m, &n, a, &lda, tau, &q, &lwork, &info);
  lwork = static_cast<int64_t>(q);
  std::vector<T> w(static_cast<size_t>(std::max<int64_t>(1, lwork)));
  if constexpr (sizeof(T) == 8)
    qvn::DGEQRF(&m, &n, a, &lda, tau, w.data(), &lwork, &info);
  else
    qvn::SGEQRF(&m, &n, a, &lda, tau, w.data(), &lwork, &info);
}

template <class T>
void orgqr(int64_t m, int64_t n, int64_t k, T* a, int64_t lda, const T* tau, T* work,
           int64_t lwork, int64_t* info) {
  if constexpr (sizeof(T) == 8)
    qvn::DORGQR(&m, &n, &k, a, &lda, tau, work, &lwork, info);
  else
    qvn::SORGQR(&m, &n, &k, a, &lda, tau, work, &lwork, info);
}

template <class T>
void org2r(int64_t m, int64_t n, int64_t k, T* a, int64_t lda, const T* tau, T* work,
           int64_t* info) {
  if constexpr (sizeof(T) == 8)
    qvn::DORG2R(&m, &n, &k, a, &lda, tau, work, info);
  else
    qvn::SORG2R(&m, &n, &k, a, &lda, tau, work, info);
}

template <class T>
int64_t tuned_nb(int64_t m, int64_t n, int64_t k) {
  const int64_t ispec = 1, n4 = -1;
  return qvn::ILAENV(&ispec, sizeof(T) == 8 ? "DORGQR" : "SORGQR", " ", &m, &n, &k, &n4, 6, 1);
}

// An M by K matrix factored, then Q's first N columns formed with the
// optimal workspace: |Q^T Q - I|, |A - Q R| over the K factored columns and
// the distance to Q built by applying each reflector to the identity.
template <class T>
void form_and_check(int64_t m, int64_t n, int64_t k) {
  const int64_t lda = m + 3;
  const std::vector<T> a0 = random_matrix<T>(m, k, lda, static_cast<uint32_t>(m * 7 + n + k));
  std::vector<T> f = a0, tau(static_cast<size_t>(std::max<int64_t>(1, k)));
  geqrf<T>(m, k, f.data(), lda, tau.data());
  std::vector<T> q(static_cast<size_t>(lda * n), T(7));  // columns past K start as garbage
  for (int64_t j = 0; j < k; ++j)
    for (int64_t i = 0; i < m; ++i) q[i + j * lda] = f[i + j * lda];
  T wq = 0;
  int64_t info = 5;
  orgqr<T>(m, n, k, q.data(), lda, tau.data(), &wq, -1, &info);
  const int64_t lwork = std::max<int64_t>(n, static_cast<int64_t>(wq));
  std::vector<T> work(static_cast<size_t>(lwork));
  orgqr<T>(m, n, k, q.data(), lda, tau.data(), work.data(), lwork, &info);
  ASSERT_EQ(info, 0);

  const long double eps = std::numeric_limits<T>::epsilon();
  const std::vector<T> ref = qr_test::form_q(m, k, f.data(), lda, tau.data());
  long double orth = 0, diff = 0, res = 0, an = 0;
  for (int64_t j = 0; j < n; ++j) {
    for (int64_t i = 0; i < m; ++i)
      diff = std::max(diff, std::fabs(static_cast<long double>(q[i + j * lda]) - ref[i + j * m]));
    for (int64_t l = 0; l <= j; ++l) {
      if (!qvn_test::check_entry(l, j, n, n, m * n * n)) continue;
      long double s = l == j ? -1.0L : 0.0L;
      for (int64_t i = 0; i < m; ++i)
        s += static_cast<long double>(q[i + l * lda]) * q[i + j * lda];
      orth = std::max(orth, std::fabs(s));
    }
  }
  for (int64_t j = 0; j < k; ++j)
    for (int64_t i = 0; i < m; ++i) {
      an = std::max(an, std::fabs(static_cast<long double>(a0[i + j * lda])));
      long double s = a0[i + j * lda];
      for (int64_t l = 0; l <= j; ++l)
        s -= static_cast<long double>(q[i + l * lda]) * f[l + j * lda];
      res = std::max(res, std::fabs(s));
    }
  const long double tol = 4 * m * eps;
  EXPECT_LT(orth, tol) << m << "x" << n << " k=" << k;
  EXPECT_LT(diff, tol) << m << "x" << n << " k=" << k;
  EXPECT_LT(res, tol * (an > 0 ? an : 1)) << m << "x" << n << " k=" << k;
}

struct shape {
  int64_t m, n, k;
};
// Small road (min <= 10, max <= 50), blocked road with and without blocks
// (K > 32 blocks), K < N, K = 0.
const shape kShapes[] = {{1, 1, 1},    {2, 2, 2},     {33, 33, 33},   {100, 100, 100},
                         {300, 40, 40}, {300, 40, 20}, {130, 90, 70}, {60, 12, 0},
                         {50, 10, 10}};

TEST(QrFormQ, Orthonormal) {
  for (const shape& s : kShapes) {
    form_and_check<double>(s.m, s.n, s.k);
    form_and_check<float>(s.m, s.n, s.k);
  }
}

// Workspace answers: the small road answers N without a tuning query, an
// empty Q answers 1 on the blocked road, the blocked road NB * N also when
// no blocking will happen.
TEST(QrFormQ, WorkspaceQuery) {
  struct q {
    int64_t m, n, k, want;  // want -1: NB * N
  };
  for (const q& c : {q{50, 10, 10, 10}, q{40, 0, 0, 0}, q{60, 0, 0, 1}, q{11, 11, 11, -1},
                     q{51, 10, 10, -1}, q{300, 200, 150, -1}}) {
    double wd = -9;
    float ws = -9;
    int64_t info = 5;
    orgqr<double>(c.m, c.n, c.k, nullptr, std::max<int64_t>(1, c.m), nullptr, &wd, -1, &info);
    EXPECT_EQ(info, 0);
    orgqr<float>(c.m, c.n, c.k, nullptr, std::max<int64_t>(1, c.m), nullptr, &ws, -1, &info);
    EXPECT_EQ(info, 0);
    const double wantd = c.want >= 0 ? c.want : tuned_nb<double>(c.m, c.n, c.k) * c.n;
    const double wants = c.want >= 0 ? c.want : tuned_nb<float>(c.m, c.n, c.k) * c.n;
    EXPECT_EQ(wd, wantd) << c.m << "x" << c.n;
    EXPECT_EQ(ws, static_cast<float>(wants)) << c.m << "x" << c.n;
  }
}

// LWORK = N: a work buffer keeps the tuned block size (bitwise the result of
// the optimal workspace); refused, the whole matrix is formed unblocked
// (bitwise the unblocked routine's result). WORK(1) = NB * N either way.
template <class T>
void short_workspace() {
  const int64_t m = 150, n = 100, k = 90, lda = 150;
  std::vector<T> f = random_matrix<T>(m, n, lda, 11), tau(n);
  geqrf<T>(m, k, f.data(), lda, tau.data());
  const int64_t nb = tuned_nb<T>(m, n, k);
  ASSERT_GE(nb, 2);
  ASSERT_LT(nb, k - 32);
  std::vector<T> full = f, work(static_cast<size_t>(nb * n));
  int64_t info = 0;
  orgqr<T>(m, n, k, full.data(), lda, tau.data(), work.data(), nb * n, &info);
  std::vector<T> unb = f, w2(n);
  org2r<T>(m, n, k, unb.data(), lda, tau.data(), w2.data(), &info);
  ASSERT_NE(std::memcmp(full.data(), unb.data(), full.size() * sizeof(T)), 0);

  for (bool refuse : {false, true}) {
    std::vector<T> a = f, w(n, T(-1));
    if (refuse) qvn::mem_test_fail_after(0);
    orgqr<T>(m, n, k, a.data(), lda, tau.data(), w.data(), n, &info);
    qvn::mem_test_fail_after(-1);
    EXPECT_EQ(info, 0);
    const std::vector<T>& want = refuse ? unb : full;
    EXPECT_EQ(std::memcmp(a.data(), want.data(), a.size() * sizeof(T)), 0) << refuse;
    EXPECT_EQ(w[0], static_cast<T>(nb * n));
    if (!refuse) {
      EXPECT_EQ(w[1], T(-1));  // the buffer, not WORK, held the blocks
    }
  }
}

TEST(QrFormQ, ShortWorkspace) {
  short_workspace<double>();
  short_workspace<float>();
}

// The unblocked routines' checks in order, with nothing touched; the
// blocked routine's small road reports under the unblocked name; an empty
// Q on the blocked road reports nothing.
TEST(QrFormQ, ArgumentErrors) {
  struct bad {
    int64_t m, n, k, lda, pos;
  };
  for (const bad& b : {bad{-1, 0, 0, 1, 1}, bad{3, 4, 0, 3, 2}, bad{3, -1, 0, 3, 2},
                       bad{3, 2, 3, 3, 3}, bad{3, 2, -1, 3, 3}, bad{3, 2, 1, 2, 5}}) {
    for (const char* name : {"DORG2R", "SORG2R", "DORGQR"}) {
      if (name[4] == 'Q' && b.pos != 2) continue;
      const auto run = qvn_test::run_in_child([&] {
        qvn::xerbla_install_default(qvn::xerbla_default_call);
        double d[16];
        float s[16];
        for (int i = 0; i < 16; ++i) d[i] = s[i] = 2.0f;
        int64_t info = 0;
        if (name[4] == '2' && name[0] == 'D')
          org2r<double>(b.m, b.n, b.k, d, b.lda, d, d, &info);
        else if (name[4] == '2')
          org2r<float>(b.m, b.n, b.k, s, b.lda, s, s, &info);
        else
          orgqr<double>(b.m, b.n, b.k, d, b.lda, d, d, 16, &info);
        bool same = true;
        for (int i = 0; i < 16; ++i) same = same && d[i] == 2.0 && s[i] == 2.0f;
        std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
      });
      char want[160];
      std::snprintf(want, sizeof want,
                    "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to %s.\n"
                    "info=%lld same=1",
                    static_cast<long long>(b.pos), name[4] == 'Q' ? "DORG2R" : name,
                    static_cast<long long>(-b.pos));
      EXPECT_EQ(run.out, want) << name;
    }
  }
  const auto run = qvn_test::run_in_child([] {
    qvn::xerbla_install_default(qvn::xerbla_default_call);
    double w = 9;
    int64_t info = 5;
    orgqr<double>(100, 0, 0, nullptr, 100, nullptr, &w, 1, &info);
    std::printf("info=%lld w=%g", static_cast<long long>(info), w);
  });
  EXPECT_EQ(run.out, "info=0 w=1");
}

// ---- LQ and QL ----------------------------------------------------------------------------

enum class kind { lq, ql };

// Random reflectors in the storage of the kind, tau = 2 / |v|^2 so that
// each H is orthogonal.
template <class T>
std::vector<T> random_reflectors(kind kd, int64_t m, int64_t n, int64_t k, int64_t lda,
                                 std::vector<T>* tau, uint32_t seed) {
  std::vector<T> a = random_matrix<T>(m, n, lda, seed);
  tau->assign(static_cast<size_t>(std::max<int64_t>(1, k)), T(0));
  for (int64_t i = 0; i < k; ++i) {
    long double s = 1;
    if (kd == kind::lq)
      for (int64_t j = i + 1; j < n; ++j) s += static_cast<long double>(a[i + j * lda]) * a[i + j * lda];
    else
      for (int64_t r = 0; r < m - k + i; ++r)
        s += static_cast<long double>(a[r + (n - k + i) * lda]) * a[r + (n - k + i) * lda];
    (*tau)[i] = static_cast<T>(2.0L / s);
  }
  return a;
}

// The full explicit Q = H(K)*...*H(1) (order N for LQ, M for QL) in long
// double.
template <class T>
std::vector<long double> explicit_q(kind kd, int64_t m, int64_t n, int64_t k, const T* a,
                                    int64_t lda, const T* tau) {
  const int64_t o = kd == kind::lq ? n : m;
  std::vector<long double> q(static_cast<size_t>(o * o), 0), v(static_cast<size_t>(o));
  for (int64_t i = 0; i < o; ++i) q[i + i * o] = 1;
  for (int64_t i = 0; i < k; ++i) {
    for (int64_t l = 0; l < o; ++l) {
      if (kd == kind::lq)
        v[l] = l < i ? 0 : l == i ? 1 : a[i + l * lda];
      else {
        const int64_t u = m - k + i;
        v[l] = l > u ? 0 : l == u ? 1 : a[l + (n - k + i) * lda];
      }
    }
    for (int64_t j = 0; j < o; ++j) {
      long double d = 0;
      for (int64_t l = 0; l < o; ++l) d += v[l] * q[l + j * o];
      d *= tau[i];
      for (int64_t l = 0; l < o; ++l) q[l + j * o] -= d * v[l];
    }
  }
  return q;
}

template <class T>
void orgxx(kind kd, int64_t m, int64_t n, int64_t k, T* a, int64_t lda, const T* tau, T* work,
           int64_t lwork, int64_t* info) {
  if (kd == kind::ql) {
    if constexpr (sizeof(T) == 4) qvn::SORGQL(&m, &n, &k, a, &lda, tau, work, &lwork, info);
  } else if constexpr (sizeof(T) == 8) {
    qvn::DORGLQ(&m, &n, &k, a, &lda, tau, work, &lwork, info);
  } else {
    qvn::SORGLQ(&m, &n, &k, a, &lda, tau, work, &lwork, info);
  }
}

template <class T>
void org2x(kind kd, int64_t m, int64_t n, int64_t k, T* a, int64_t lda, const T* tau, T* work,
           int64_t* info) {
  if (kd == kind::ql) {
    if constexpr (sizeof(T) == 4) qvn::SORG2L(&m, &n, &k, a, &lda, tau, work, info);
  } else if constexpr (sizeof(T) == 8) {
    qvn::DORGL2(&m, &n, &k, a, &lda, tau, work, info);
  } else {
    qvn::SORGL2(&m, &n, &k, a, &lda, tau, work, info);
  }
}

template <class T>
int64_t tuned_nb_lq(kind kd, int64_t m, int64_t n, int64_t k) {
  const int64_t ispec = 1, n4 = -1;
  const char* name = kd == kind::ql ? "SORGQL" : sizeof(T) == 8 ? "DORGLQ" : "SORGLQ";
  return qvn::ILAENV(&ispec, name, " ", &m, &n, &k, &n4, 6, 1);
}

// Q against the explicit product: rows 1..M (LQ) or the last N columns
// (QL); orthonormality follows from it. Then LWORK = LDWORK with a buffer
// (bitwise the optimal result) and refused (bitwise the unblocked worker).
template <class T>
void lq_ql_case(kind kd, int64_t m, int64_t n, int64_t k) {
  const int64_t lda = m + 2, ldw = kd == kind::lq ? m : n;
  std::vector<T> tau;
  const std::vector<T> a0 = random_reflectors<T>(kd, m, n, k, lda, &tau, 3 + m + n + k);
  const std::vector<long double> q = explicit_q<T>(kd, m, n, k, a0.data(), lda, tau.data());
  const int64_t nb = tuned_nb_lq<T>(kd, m, n, k), opt = nb * std::max<int64_t>(1, ldw);
  T wq = 0;
  int64_t info = 5;
  orgxx<T>(kd, m, n, k, nullptr, lda, nullptr, &wq, -1, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(wq, static_cast<T>(opt));
  std::vector<T> a = a0, work(static_cast<size_t>(opt));
  orgxx<T>(kd, m, n, k, a.data(), lda, tau.data(), work.data(), opt, &info);
  ASSERT_EQ(info, 0);
  long double err = 0;
  const int64_t o = kd == kind::lq ? n : m;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const long double want = kd == kind::lq ? q[i + j * o] : q[i + (m - n + j) * o];
      err = std::max(err, std::fabs(want - a[i + j * lda]));
    }
  EXPECT_LT(err, 4 * o * std::numeric_limits<T>::epsilon())
      << (kd == kind::lq ? "LQ " : "QL ") << m << "x" << n << " k=" << k;
  if (ldw == 0) return;
  std::vector<T> unb = a0, w2(static_cast<size_t>(ldw));
  org2x<T>(kd, m, n, k, unb.data(), lda, tau.data(), w2.data(), &info);
  for (bool refuse : {false, true}) {
    std::vector<T> b = a0, w(static_cast<size_t>(ldw), T(-1));
    if (refuse) qvn::mem_test_fail_after(0);
    orgxx<T>(kd, m, n, k, b.data(), lda, tau.data(), w.data(), ldw, &info);
    qvn::mem_test_fail_after(-1);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(std::memcmp(b.data(), (refuse ? unb : a).data(), b.size() * sizeof(T)), 0)
        << m << "x" << n << " k=" << k << " refuse=" << refuse;
    EXPECT_EQ(w[0], static_cast<T>(opt));
  }
}

TEST(QrFormQ, LqAndQl) {
  // K > 32 blocks; K <= 32 runs unblocked; K = 0 gives identity rows/columns.
  const shape lq[] = {{40, 300, 40}, {1, 1, 1},  {2, 2, 2},     {33, 33, 33},
                      {100, 100, 100}, {60, 130, 50}, {5, 8, 0}};
  for (const shape& s : lq) {
    lq_ql_case<double>(kind::lq, s.m, s.n, s.k);
    lq_ql_case<float>(kind::lq, s.m, s.n, s.k);
  }
  const shape ql[] = {{300, 40, 40}, {100, 100, 100}, {130, 90, 70}, {33, 33, 33},
                      {2, 2, 2},     {8, 5, 0}};
  for (const shape& s : ql) lq_ql_case<float>(kind::ql, s.m, s.n, s.k);
  // Blocking happened: the blocked and the unblocked results differ.
  std::vector<float> tau;
  std::vector<float> a = random_reflectors<float>(kind::ql, 100, 100, 100, 100, &tau, 8), b = a;
  std::vector<float> w(100 * 64);
  int64_t info = 0;
  orgxx<float>(kind::ql, 100, 100, 100, a.data(), 100, tau.data(), w.data(), 100 * 64, &info);
  org2x<float>(kind::ql, 100, 100, 100, b.data(), 100, tau.data(), w.data(), &info);
  EXPECT_NE(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

// The blocked routines check after computing WORK(1) and leave it there;
// the query needs the first four checks to pass; empty Q returns 1.
TEST(QrFormQ, LqQlArgumentErrors) {
  struct bad {
    const char* name;
    int64_t m, n, k, lda, lwork, pos;
    double work1;  // -1: not checked
  };
  for (const bad& b : {bad{"DORGLQ", 5, 3, 0, 5, 10, 2, 5}, bad{"DORGLQ", 5, 8, 5, 5, 4, 8, -1},
                       bad{"SORGQL", 4, 5, 0, 4, 10, 2, -1}, bad{"SORGLQ", 3, 4, 4, 3, 9, 3, -1},
                       bad{"SORGQL", 4, 3, 1, 3, -1, 5, -1}, bad{"DORGL2", -1, 3, 0, 1, 0, 1, -1},
                       bad{"SORG2L", 4, 3, 4, 4, 0, 3, -1}}) {
    const auto run = qvn_test::run_in_child([&] {
      qvn::xerbla_install_default(qvn::xerbla_default_call);
      double d[16];
      float s[16];
      for (int i = 0; i < 16; ++i) d[i] = s[i] = 2.0f;
      int64_t info = 0;
      const std::string nm = b.name;
      if (nm == "DORGLQ") orgxx<double>(kind::lq, b.m, b.n, b.k, d, b.lda, d, d, b.lwork, &info);
      if (nm == "SORGLQ") orgxx<float>(kind::lq, b.m, b.n, b.k, s, b.lda, s, s, b.lwork, &info);
      if (nm == "SORGQL") orgxx<float>(kind::ql, b.m, b.n, b.k, s, b.lda, s, s, b.lwork, &info);
      if (nm == "DORGL2") org2x<double>(kind::lq, b.m, b.n, b.k, d, b.lda, d, d, &info);
      if (nm == "SORG2L") org2x<float>(kind::ql, b.m, b.n, b.k, s, b.lda, s, s, &info);
      bool same = true;
      for (int i = 1; i < 16; ++i) same = same && d[i] == 2.0 && s[i] == 2.0f;
      std::printf("info=%lld same=%d w=%g", static_cast<long long>(info), same ? 1 : 0,
                  nm[0] == 'D' ? d[0] : static_cast<double>(s[0]));
    });
    char want[200];
    std::snprintf(want, sizeof want,
                  "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to %s.\ninfo=%lld same=1",
                  static_cast<long long>(b.pos), b.name, static_cast<long long>(-b.pos));
    EXPECT_EQ(run.out.substr(0, std::strlen(want)), want);
    if (b.work1 >= 0) {
      char w[40];
      std::snprintf(w, sizeof w, " w=%g", b.work1);
      EXPECT_EQ(run.out.substr(std::strlen(want)), w);
    }
  }
  // Valid queries and empty results: WORK(1) = 1, INFO = 0, A untouched.
  double d[4] = {3, 3, 3, 3};
  int64_t info = 5;
  orgxx<double>(kind::lq, 0, 5, 0, d + 1, 1, nullptr, d, -1, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(d[0], 1.0);
  d[0] = 3;
  orgxx<double>(kind::lq, 0, 5, 0, d + 1, 1, nullptr, d, 1, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(d[0], 1.0);
  EXPECT_EQ(d[1], 3.0);
  float s[4] = {3, 3, 3, 3};
  orgxx<float>(kind::ql, 3, 0, 0, s + 1, 3, nullptr, s, 1, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(s[0], 1.0f);
  EXPECT_EQ(s[1], 3.0f);
  double w[4] = {};
  double a[40] = {};
  orgxx<double>(kind::lq, 5, 8, 5, a, 5, a, w, -1, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(w[0], static_cast<double>(tuned_nb_lq<double>(kind::lq, 5, 8, 5) * 5));
}

}  // namespace

}  // namespace test_qr_q_form

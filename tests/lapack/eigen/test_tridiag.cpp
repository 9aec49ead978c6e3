// The one-stage tridiagonal reduction (SSYTRD with its panels SLATRD and the
// unblocked SSYTD2) and its orthogonal factor SORGTR: Q^T A Q = T and
// Q^T Q = I on both sides of the blocking crossovers, the workspace rules,
// the argument errors and the documented edge values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "entry/diag.h"
#include "eig_check.h"
#include "lapack/eigen/symmetric/eigsym.h"
#include "support/child.h"
#include "support/sanitized.h"
#include "support/xerbla_text.h"

namespace test_tridiag {

namespace {

constexpr long double k_eps = 5.96046448e-8L;

// max |(Q^T A Q - T)(i, j)| / max |A|, T from d and e.
long double similarity(const std::vector<float>& a, const std::vector<float>& q, int64_t ld,
                       const std::vector<float>& d, const std::vector<float>& e, int64_t n) {
  std::vector<long double> aq(static_cast<size_t>(n * n), 0);
  long double anorm = 0;
  const int64_t work = n * n * n;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      anorm = std::max(anorm, (long double)std::fabs(a[i + j * ld]));
      // Column j of A*Q only where the sample takes the column (row 4 is not
      // a border row, so this follows the column alone).
      if (!qvn_test::check_entry(4, j, n, n, work)) continue;
      long double s = 0;
      for (int64_t r = 0; r < n; ++r) s += (long double)a[i + r * ld] * q[r + j * ld];
      aq[i + j * n] = s;
    }
  long double worst = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (!qvn_test::check_entry(i, j, n, n, work) || !qvn_test::check_entry(4, j, n, n, work))
        continue;
      long double s = 0;
      for (int64_t r = 0; r < n; ++r) s += (long double)q[r + i * ld] * aq[r + j * n];
      if (i == j) s -= d[i];
      if (i == j + 1) s -= e[j];
      if (j == i + 1) s -= e[i];
      worst = std::max(worst, std::fabs(s));
    }
  return worst / (anorm > 0 ? anorm : 1);
}

struct reduced {
  std::vector<float> a, d, e, tau;
  int64_t info = -9;
  float work0 = 0;
};

reduced reduce(const char* uplo, const std::vector<float>& a0, int64_t n, int64_t ld,
               int64_t lwork) {
  reduced r;
  r.a = a0;
  r.d.assign(static_cast<size_t>(n + 1), -3.0f);
  r.e.assign(static_cast<size_t>(n + 1), -3.0f);
  r.tau.assign(static_cast<size_t>(n + 1), -3.0f);
  std::vector<float> work(static_cast<size_t>(std::max<int64_t>(lwork, 1)));
  qvn::SSYTRD(uplo, &n, r.a.data(), &ld, r.d.data(), r.e.data(), r.tau.data(), work.data(), &lwork,
              &r.info, 1);
  r.work0 = work[0];
  return r;
}

std::vector<float> form_q(const char* uplo, const reduced& r, int64_t n, int64_t ld) {
  std::vector<float> q = r.a;
  int64_t lwork = 64 * n + 1, info = -9;
  std::vector<float> work(static_cast<size_t>(lwork));
  qvn::SORGTR(uplo, &n, q.data(), &ld, r.tau.data(), work.data(), &lwork, &info, 1);
  EXPECT_EQ(info, 0);
  return q;
}

// Orders around the panel width (20) and the blocked crossover (250),
// full and shrunk workspaces (the latter narrows the panels or, below the
// minimum width, leaves everything to the unblocked code).
TEST(Ssytrd, ReducesAndSorgtrFormsQ) {
  struct c_case {
    int64_t n, lwork;  // lwork 0: n * 64
    const char* uplos;
  };
  for (const c_case& c : {c_case{1, 0, "UL"}, c_case{2, 0, "UL"}, c_case{3, 0, "UL"},
                          c_case{21, 0, "UL"}, c_case{33, 0, "UL"}, c_case{251, 0, "U"},
                          c_case{270, 0, "L"}, c_case{270, 270 * 7, "U"},
                          c_case{270, 270, "L"}}) {
    const int64_t n = c.n, ld = n + 2;
    const auto a0 = eig_test::symmetric(n, ld, 40 + static_cast<uint32_t>(n));
    for (const char* uplo = c.uplos; *uplo; ++uplo) {
      const reduced r = reduce(uplo, a0, n, ld, c.lwork ? c.lwork : 64 * n);
      ASSERT_EQ(r.info, 0);
      EXPECT_EQ(r.work0, static_cast<float>(n * (n <= 10 ? 1 : 20))) << "optimal size, n " << n;
      const auto q = form_q(uplo, r, n, ld);
      const long double tol = 8.0L * n * k_eps;
      EXPECT_LE(eig_test::orthogonality(q.data(), ld, n), tol) << n << uplo << c.lwork;
      EXPECT_LE(similarity(a0, q, ld, r.d, r.e, n), tol) << n << uplo << c.lwork;
      // The last reflector has nothing to annihilate.
      if (n > 1) { EXPECT_EQ(r.tau[*uplo == 'U' ? 0 : n - 2], 0.0f); }
      EXPECT_EQ(r.e[n - 1], -3.0f) << "E(N) is not written";
      // With UPLO "U" the last row and column of Q are those of the identity,
      // with "L" the first ones.
      const int64_t k = *uplo == 'U' ? n - 1 : 0;
      for (int64_t i = 0; i < n; ++i) {
        EXPECT_EQ(q[i + k * ld], i == k ? 1.0f : 0.0f);
        EXPECT_EQ(q[k + i * ld], i == k ? 1.0f : 0.0f);
      }
    }
  }
}

// A tridiagonal matrix: every TAU is 0 and D, E copy it.
TEST(Ssytrd, TridiagonalInputStaysAsItIs) {
  const int64_t n = 9, ld = n;
  std::vector<float> a(static_cast<size_t>(n * n), 0.0f);
  for (int64_t i = 0; i < n; ++i) {
    a[i + i * n] = 1.0f + i;
    if (i + 1 < n) a[i + 1 + i * n] = a[i + (i + 1) * n] = 0.5f - i;
  }
  for (const char* uplo : {"u", "l"}) {
    const reduced r = reduce(uplo, a, n, ld, 64 * n);
    for (int64_t i = 0; i < n; ++i) {
      EXPECT_EQ(r.d[i], a[i + i * n]);
      if (i + 1 < n) {
        EXPECT_EQ(r.e[i], a[i + 1 + i * n]);
        EXPECT_EQ(r.tau[i], 0.0f);
      }
    }
  }
}

TEST(Ssytrd, QueryAndEmptyMatrix) {
  float work[2] = {-1, -1}, a = 4, d = -1;
  int64_t n = 300, lda = 300, lwork = -1, info = 5;
  qvn::SSYTRD("L", &n, &a, &lda, &d, &d, &d, work, &lwork, &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(work[0], 6000.0f);
  EXPECT_EQ(a, 4.0f);
  n = 0;
  lda = 1;
  lwork = 1;
  qvn::SSYTRD("U", &n, &a, &lda, &d, &d, &d, work, &lwork, &info, 1);
  EXPECT_EQ(work[0], 1.0f);
  EXPECT_EQ(d, -1.0f);
  lwork = -1;
  n = 0;
  work[0] = 5;
  float q[1] = {9};
  qvn::SORGTR("U", &n, q, &lda, &d, work, &lwork, &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(q[0], 9.0f);
  // N = 1: Q = (1); the QL generator sees order 0 for "U".
  for (const char* uplo : {"U", "L"}) {
    n = 1;
    lwork = 1;
    q[0] = 9;
    qvn::SORGTR(uplo, &n, q, &lda, &d, work, &lwork, &info, 1);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(q[0], 1.0f);
  }
}

// Argument errors of both routines, with their reports; nothing written.
TEST(Ssytrd, ArgumentErrors) {
  struct bad {
    const char* name;
    const char* uplo;
    int64_t n, lda, lwork, pos;
  };
  for (const bad& b : {bad{"SSYTRD", "x", 3, 3, 8, 1}, bad{"SSYTRD", "U", -1, 3, 8, 2},
                       bad{"SSYTRD", "L", 3, 2, 8, 4}, bad{"SSYTRD", "U", 0, 0, 8, 4},
                       bad{"SSYTRD", "U", 3, 3, 0, 9}, bad{"SSYTRD", "x", 3, 3, -1, 1},
                       bad{"SORGTR", "x", 3, 3, 8, 1}, bad{"SORGTR", "U", -1, 3, 8, 2},
                       bad{"SORGTR", "L", 3, 2, 8, 4}, bad{"SORGTR", "L", 3, 3, 1, 7},
                       bad{"SORGTR", "x", 3, 3, -1, 1}}) {
    const auto run = qvn_test::run_in_child([&] {
      qvn::xerbla_install_default(qvn::xerbla_default_call);
      float a[9], v[3], work[8];
      for (float& x : a) x = 2;
      for (float& x : v) x = 2;
      for (float& x : work) x = 2;
      int64_t info = 0;
      if (b.name[1] == 'S')
        qvn::SSYTRD(b.uplo, &b.n, a, &b.lda, v, v, v, work, &b.lwork, &info, 1);
      else
        qvn::SORGTR(b.uplo, &b.n, a, &b.lda, v, work, &b.lwork, &info, 1);
      bool same = true;
      for (float x : a) same = same && x == 2;
      for (float x : v) same = same && x == 2;
      for (float x : work) same = same && x == 2;
      std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
    });
    EXPECT_EQ(run.out, qvn_test::xerbla_rejected(b.name, b.pos)) << b.name << " " << b.uplo << " n " << b.n;
  }
}

}  // namespace

}  // namespace test_tridiag

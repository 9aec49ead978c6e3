// The two-stage tridiagonal reduction SSYRDB: the tridiagonal it produces
// has the eigenvalues of A (reference ssyev_), Q*T*Q^T = A and Q^T*Q = I
// when Q is formed or updated, across the band widths, a short workspace
// (narrow panels), both triangles, and the small orders and wide bands that
// take the one-stage reduction; the workspace query and check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lapack/eigen/symmetric/eigsym.h"
#include "lapack/eigen/symmetric/sym2.h"
#include "lapack/lapack.h"
#include "runtime/cpu.h"
#include "sym2_check.h"

namespace test_sym2_syrdb {

namespace {

constexpr float k_eps = 5.96046448e-8f;

struct result {
  std::vector<float> a, d, e, q;
  int64_t info = -99;
};

int64_t required(const char* jobz, int64_t n, int64_t kd) {
  const bool one_stage = n <= 2 || kd >= n - 1 || kd <= 0;
  kd = std::max<int64_t>(0, std::min(kd, n - 1));
  const int64_t need = n * (2 * kd + 1) + (jobz[0] == 'N' ? std::max<int64_t>(1, kd) : n);
  return one_stage && jobz[0] == 'U' ? std::max(need, n * n) : need;
}

// lwork -2: the query's answer.
result run(const char* jobz, const char* uplo, const std::vector<float>& a0, int64_t n,
           int64_t lda, int64_t kd, int64_t lwork) {
  result r;
  r.a = a0;
  r.d.assign(static_cast<size_t>(n + 1), -7.0f);
  r.e.assign(static_cast<size_t>(n + 1), -7.0f);
  std::vector<float> tau(static_cast<size_t>(n + 1));
  const int64_t ldq = n + 2;
  r.q.assign(static_cast<size_t>(ldq * n + 1), 0.0f);
  for (int64_t i = 0; i < n; ++i) r.q[i + i * ldq] = 1.0f;
  if (lwork == -2) {
    float w0 = 0;
    const int64_t query = -1;
    qvn::SSYRDB(jobz, uplo, &n, &kd, r.a.data(), &lda, r.d.data(), r.e.data(), tau.data(),
                r.q.data(), &ldq, &w0, &query, &r.info);
    lwork = static_cast<int64_t>(w0);
  }
  std::vector<float> work(static_cast<size_t>(std::max<int64_t>(lwork, 1)));
  qvn::SSYRDB(jobz, uplo, &n, &kd, r.a.data(), &lda, r.d.data(), r.e.data(), tau.data(),
              r.q.data(), &ldq, work.data(), &lwork, &r.info);
  return r;
}

struct shape {
  int64_t n, kd;
  bool short_work;  // the minimum workspace: panels narrower than the band
};

// Band widths 2 to the tuned 40, panels of full and reduced width, the
// fused panel (tall panels) and the unblocked one, and the orders the band
// stage skips (N <= 2, KD >= N-1, KD = 0), where the one-stage reduction
// must still deliver D, E and Q.
TEST(Syrdb, TridiagonalKeepsTheEigenvaluesAndQIsOrthogonal) {
  const auto& ref = eig_test::ref_eig_get();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  const shape shapes[] = {{40, 4, false}, {37, 5, true}, {90, 3, false},  {100, -1, false},
                          {13, 2, true},  {5, 3, false}, {2, -1, false},  {1, -1, false},
                          {6, 5, false},  {6, 9, false}, {8, 0, false},   {64, 8, true},
                          {8, 0, true},   {7, 6, true}};
  for (const shape& s : shapes) {
    const int64_t n = s.n, lda = n + 3;
    const auto a0 = eig_test::symmetric(n, lda, 100 + static_cast<uint32_t>(n + s.kd));
    const auto want = sym2_test::reference_values(a0, n, lda);
    for (const char* uplo : {"L", "U"}) {
      SCOPED_TRACE("n " + std::to_string(n) + " kd " + std::to_string(s.kd) + " uplo " + uplo +
                   (s.short_work ? " short work" : ""));
      result by[3];
      const char* jobs[3] = {"N", "V", "U"};
      for (int j = 0; j < 3; ++j) {
        const int64_t lwork = s.short_work ? required(jobs[j], n, s.kd) : -2;
        by[j] = run(jobs[j], uplo, a0, n, lda, s.kd, lwork);
        ASSERT_EQ(by[j].info, 0) << jobs[j];
        const auto got = sym2_test::tridiagonal_values(by[j].d.data(), by[j].e.data(), n);
        EXPECT_LE(sym2_test::max_abs_diff(got, want), 30.0f * n * k_eps) << jobs[j];
      }
      // The reduction itself does not depend on the vectors (at equal panel
      // widths: the minimum workspace differs between the JOBZ).
      for (int j = 1; j < 3 && !s.short_work; ++j)
        for (int64_t i = 0; i < n; ++i) {
          ASSERT_EQ(by[j].d[i], by[0].d[i]) << jobs[j] << " D " << i;
          if (i + 1 < n) {
            ASSERT_EQ(by[j].e[i], by[0].e[i]) << jobs[j] << " E " << i;
          }
        }
      const result& v = by[1];
      const result& u = by[2];
      const int64_t ldq = n + 2;
      EXPECT_LE(sym2_test::similarity_residual(a0, lda, v.a.data(), lda, v.d.data(), v.e.data(), n),
                20.0L * n * k_eps);
      EXPECT_LE(eig_test::orthogonality(v.a.data(), lda, n), 20.0L * n * k_eps);
      EXPECT_LE(sym2_test::similarity_residual(a0, lda, u.q.data(), ldq, u.d.data(), u.e.data(), n),
                20.0L * n * k_eps);
      EXPECT_LE(eig_test::orthogonality(u.q.data(), ldq, n), 20.0L * n * k_eps);
      // Updating the identity gives the Q that "V" forms.
      float dq = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < n; ++i)
          dq = std::max(dq, std::fabs(u.q[i + j * ldq] - v.a[i + j * lda]));
      EXPECT_LE(dq, 20.0f * n * k_eps);
    }
  }
}

// JOBZ "U" multiplies into the Q it is given: starting from an orthogonal
// Q0, the result is Q0*Q with Q from "V".
TEST(Syrdb, UpdateMultipliesIntoTheGivenQ) {
  const int64_t n = 30, lda = n, kd = 4, ldq = n + 2;
  const auto a0 = eig_test::symmetric(n, lda, 7);
  // Q0: a permutation with signs (exactly orthogonal).
  std::vector<float> q0(static_cast<size_t>(ldq * n), 0.0f);
  for (int64_t j = 0; j < n; ++j) q0[(j * 7) % n + j * ldq] = j % 2 ? -1.0f : 1.0f;
  const result v = run("V", "L", a0, n, lda, kd, -2);
  result u;
  u.a = a0;
  u.q = q0;
  std::vector<float> d(n), e(n), tau(n);
  float w0 = 0;
  const int64_t query = -1;
  int64_t info = -9;
  qvn::SSYRDB("U", "L", &n, &kd, u.a.data(), &lda, d.data(), e.data(), tau.data(), u.q.data(),
              &ldq, &w0, &query, &info);
  int64_t lwork = static_cast<int64_t>(w0);
  std::vector<float> work(static_cast<size_t>(lwork));
  qvn::SSYRDB("U", "L", &n, &kd, u.a.data(), &lda, d.data(), e.data(), tau.data(), u.q.data(),
              &ldq, work.data(), &lwork, &info);
  ASSERT_EQ(info, 0);
  float worst = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      float s = 0;
      for (int64_t r = 0; r < n; ++r) s += q0[i + r * ldq] * v.a[r + j * lda];
      worst = std::max(worst, std::fabs(s - u.q[i + j * ldq]));
    }
  EXPECT_LE(worst, 20.0f * n * k_eps);
}

// The query answers the optimum of the JOBZ at hand; a workspace below the
// band copy plus the second stage's minimum is rejected as argument 13 with
// nothing written, and exactly that minimum runs.
TEST(Syrdb, WorkspaceQueryAndCheck) {
  const int64_t n = 20, lda = n, kd = 3, ldq = 1;
  const int64_t p = std::max<int64_t>(1, qvn::thread_count_get());
  const auto a0 = eig_test::symmetric(n, lda, 3);
  std::vector<float> a = a0, d(n, -7.0f), e(n, -7.0f), tau(n), q(1);
  int64_t info = -9;
  float w0 = 0;
  const int64_t query = -1;
  qvn::SSYRDB("N", "L", &n, &kd, a.data(), &lda, d.data(), e.data(), tau.data(), q.data(), &ldq,
              &w0, &query, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(static_cast<int64_t>(w0), n * p + n * (3 * kd + 3));
  qvn::SSYRDB("V", "L", &n, &kd, a.data(), &lda, d.data(), e.data(), tau.data(), q.data(), &ldq,
              &w0, &query, &info);
  EXPECT_EQ(static_cast<int64_t>(w0),
            n * p + 2 * (n * (kd + 2) + 5 * kd * (n + kd)) + n * (3 * kd + 3));
  EXPECT_EQ(a, a0);
  for (const char* jobz : {"N", "V"}) {
    const int64_t need = required(jobz, n, kd);
    std::vector<float> work(static_cast<size_t>(need), -3.0f);
    int64_t lwork = need - 1;
    qvn::SSYRDB(jobz, "U", &n, &kd, a.data(), &lda, d.data(), e.data(), tau.data(), q.data(),
                &ldq, work.data(), &lwork, &info);
    EXPECT_EQ(info, -13) << jobz;
    EXPECT_EQ(a, a0) << jobz;
    EXPECT_EQ(d[0], -7.0f) << jobz;
    lwork = need;
    qvn::SSYRDB(jobz, "U", &n, &kd, a.data(), &lda, d.data(), e.data(), tau.data(), q.data(),
                &ldq, work.data(), &lwork, &info);
    EXPECT_EQ(info, 0) << jobz;
    a = a0;
    d.assign(n, -7.0f);
  }
  // A band width below -1 has no meaning.
  const int64_t bad = -2;
  int64_t lwork = 1000;
  std::vector<float> work(1000);
  qvn::SSYRDB("N", "L", &n, &bad, a.data(), &lda, d.data(), e.data(), tau.data(), q.data(), &ldq,
              work.data(), &lwork, &info);
  EXPECT_EQ(info, -4);
}

}  // namespace

namespace {

// From the crossover order on (12000 with vectors) SSYEV's optimum is the
// two-stage reduction's workspace plus its own 2N; below it the one-stage
// one's. The queries read no matrix entry.
TEST(Syrdb, SsyevWorkspaceFollowsTheCrossover) {
  const int64_t p = std::max<int64_t>(1, qvn::thread_count_get());
  float dummy[4] = {0, 0, 0, 0};
  for (int64_t n : {11999, 12000}) {
    float w0 = 0, wq = 0;
    const int64_t query = -1, none = -1;
    int64_t info = -9;
    qvn::SSYEV("V", "L", &n, dummy, &n, dummy, &w0, &query, &info);
    ASSERT_EQ(info, 0);
    qvn::SSYRDB("V", "L", &n, &none, dummy, &n, dummy, dummy, dummy, dummy, &n, &wq, &query,
                &info);
    const int64_t kd = 192;
    const int64_t two_stage =
        n * p + 2 * (n * (kd + 2) + 5 * kd * (n + kd)) + n * (3 * kd + 3);
    if (n >= 12000) {
      EXPECT_EQ(static_cast<int64_t>(wq), two_stage);
      const int64_t total = 2 * n + two_stage;
      EXPECT_EQ(w0, qvn::lwork_to_float(&total));
    } else {
      EXPECT_LT(static_cast<int64_t>(w0), 2 * n + two_stage);
    }
  }
}

}  // namespace

}  // namespace test_sym2_syrdb

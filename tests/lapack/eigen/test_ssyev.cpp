// The symmetric eigenvalue driver SSYEV and its export: accuracy against the
// reference LAPACK's ssyev_ and by residuals across the blocked/unblocked
// crossovers, the workspace rules, scaling, argument errors, and the whole
// road on every CPU type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "entry/diag.h"
#include "eig_check.h"
#include "lapack/eigen/symmetric/eigsym.h"
#include "qvn_custom_lumora.h"
#include "runtime/cpu.h"
#include "support/child.h"
#include "support/targets.h"
#include "support/xerbla_text.h"

namespace test_ssyev {

namespace {

constexpr float k_eps = 5.96046448e-8f;  // 2^-24

struct run_out {
  std::vector<float> a, w;
  int64_t info = -99;
};

run_out run_ssyev(const char* jobz, const char* uplo, const std::vector<float>& a0, int64_t n,
                  int64_t lda, int64_t lwork = -2) {
  run_out r;
  r.a = a0;
  r.w.assign(static_cast<size_t>(std::max<int64_t>(n, 1)), -5.0f);
  if (lwork == -2) {
    float q = 0;
    const int64_t query = -1;
    qvn::SSYEV(jobz, uplo, &n, r.a.data(), &lda, r.w.data(), &q, &query, &r.info, 1, 1);
    lwork = static_cast<int64_t>(q);
  }
  std::vector<float> work(static_cast<size_t>(std::max<int64_t>(lwork, 1)));
  qvn::SSYEV(jobz, uplo, &n, r.a.data(), &lda, r.w.data(), work.data(), &lwork, &r.info, 1, 1);
  return r;
}

// Eigenvalues of the reference ssyev_ (values only).
std::vector<float> reference_values(const std::vector<float>& a0, int n, int lda,
                                    const char* uplo) {
  const auto& ref = eig_test::ref_eig_get();
  std::vector<float> a = a0, w(static_cast<size_t>(std::max(n, 1)));
  int lwork = std::max(1, 3 * n - 1) + 64 * n, info = 0;
  std::vector<float> work(static_cast<size_t>(lwork));
  ref.ssyev("N", uplo, &n, a.data(), &lda, w.data(), work.data(), &lwork, &info, 1, 1);
  return w;
}

// Every order around the crossovers of the reduction (panel width 20,
// blocked from 250 on) and of the stored rotation sweeps, both options and
// triangles: eigenvalues agree with the reference, eigenvectors are
// orthonormal and satisfy A Z = Z diag(W).
TEST(Ssyev, AgreesWithTheReferenceAndHasSmallResiduals) {
  const auto& ref = eig_test::ref_eig_get();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  for (int64_t n : {0, 1, 2, 3, 31, 32, 33, 100, 300}) {
    const int64_t lda = n + 3;
    const auto a0 = eig_test::symmetric(n, lda, 11 + static_cast<uint32_t>(n));
    for (const char* uplo : {"U", "L"}) {
      const auto want = reference_values(a0, static_cast<int>(n), static_cast<int>(lda), uplo);
      long double scale = 1;
      for (int64_t i = 0; i < n; ++i) scale = std::max(scale, (long double)std::fabs(want[i]));
      for (const char* jobz : {"N", "V"}) {
        const run_out r = run_ssyev(jobz, uplo, a0, n, lda);
        ASSERT_EQ(r.info, 0) << n << uplo << jobz;
        long double worst = 0;
        for (int64_t i = 0; i < n; ++i) {
          worst = std::max(worst, (long double)std::fabs(r.w[i] - want[i]));
          if (i > 0) { EXPECT_LE(r.w[i - 1], r.w[i]) << "order, n " << n; }
        }
        const long double tol = 4.0L * (n + 1) * k_eps;
        EXPECT_LE(worst / scale, tol) << "eigenvalues n " << n << uplo << jobz;
        if (*jobz == 'V' && n > 0) {
          EXPECT_LE(eig_test::orthogonality(r.a.data(), lda, n), tol) << n << uplo;
          EXPECT_LE(eig_test::eigen_residual(a0, lda, r.a.data(), lda, r.w.data(), n), tol)
              << n << uplo;
        }
        if (*jobz == 'N') {
          // The other triangle and the rows past N are never touched.
          bool kept = true;
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < lda; ++i) {
              const bool inside = i < n && (*uplo == 'U' ? i <= j : i >= j);
              if (!inside) kept = kept && r.a[i + j * lda] == a0[i + j * lda];
            }
          EXPECT_TRUE(kept) << n << uplo;
        }
      }
    }
  }
}

// A workspace of exactly max(1, 3N-1) takes the unblocked reduction and
// still gives the same eigenvalues up to rounding; a larger one, the panels.
TEST(Ssyev, MinimalWorkspaceGivesTheSameResult) {
  const int64_t n = 300, lda = n;
  const auto a0 = eig_test::symmetric(n, lda, 5);
  const run_out big = run_ssyev("V", "L", a0, n, lda);
  const run_out small = run_ssyev("V", "L", a0, n, lda, 3 * n - 1);
  ASSERT_EQ(small.info, 0);
  for (int64_t i = 0; i < n; ++i) EXPECT_NEAR(small.w[i], big.w[i], 1e-4f) << i;
  EXPECT_LE(eig_test::eigen_residual(a0, lda, small.a.data(), lda, small.w.data(), n),
            4.0L * n * k_eps);
}

TEST(Ssyev, WorkspaceQueryAndSmallOrders) {
  struct q_case {
    int64_t n;
    const char* jobz;
    float at_least;
  };
  for (const q_case& c : {q_case{0, "N", 1}, q_case{1, "V", 2}, q_case{2, "N", 5},
                          q_case{100, "V", 299}, q_case{300, "N", 899}}) {
    float work[2] = {-1, -7};
    float a = 3, w = -5;
    int64_t info = 9, lwork = -1, lda = std::max<int64_t>(1, c.n);
    qvn::SSYEV(c.jobz, "U", &c.n, &a, &lda, &w, work, &lwork, &info, 1, 1);
    EXPECT_EQ(info, 0);
    if (c.n <= 1)
      EXPECT_EQ(work[0], c.at_least) << c.n;
    else
      EXPECT_GE(work[0], c.at_least) << c.n;
    EXPECT_EQ(work[1], -7);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(w, -5);
  }
  // N = 1: W(1) = A(1,1), WORK(1) = 2, A(1,1) = 1 only with vectors.
  for (const char* jobz : {"N", "v"}) {
    int64_t n = 1, lda = 1, lwork = 2, info = 7;
    float a = -2.5f, w = 0, work[2] = {0, 0};
    qvn::SSYEV(jobz, "l", &n, &a, &lda, &w, work, &lwork, &info, 1, 1);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(w, -2.5f);
    EXPECT_EQ(work[0], 2.0f);
    EXPECT_EQ(a, *jobz == 'N' ? -2.5f : 1.0f);
  }
}

// Matrices outside [RMIN, RMAX] are scaled before the reduction and their
// eigenvalues scaled back; a diagonal matrix gives its sorted diagonal and
// columns of the identity.
TEST(Ssyev, ScaledAndDiagonalMatrices) {
  const int64_t n = 12, lda = n;
  for (float mag : {1e-20f, 1e-30f, 1e17f, 1e36f}) {
    auto a0 = eig_test::symmetric(n, lda, 3);
    for (float& x : a0) x *= mag;
    auto unit = eig_test::symmetric(n, lda, 3);
    const run_out r = run_ssyev("V", "U", a0, n, lda);
    const run_out u = run_ssyev("N", "U", unit, n, lda);
    ASSERT_EQ(r.info, 0);
    for (int64_t i = 0; i < n; ++i)
      EXPECT_NEAR(r.w[i] / mag, u.w[i], 1e-5f) << mag << " " << i;
    EXPECT_LE(eig_test::orthogonality(r.a.data(), lda, n), 20 * k_eps * n) << mag;
  }
  std::vector<float> d(static_cast<size_t>(n * n), 0.0f);
  const float diag[12] = {3, -1, 0, 7, -4, 2, 2, 5, -6, 1, 9, -2};
  for (int64_t i = 0; i < n; ++i) d[i + i * n] = diag[i];
  const run_out r = run_ssyev("V", "L", d, n, n);
  std::vector<float> sorted(diag, diag + n);
  std::sort(sorted.begin(), sorted.end());
  for (int64_t j = 0; j < n; ++j) {
    EXPECT_EQ(r.w[j], sorted[j]);
    // Column j is a unit vector at a row whose diagonal entry is w(j).
    int64_t nonzero = 0;
    for (int64_t i = 0; i < n; ++i)
      if (r.a[i + j * n] != 0) {
        ++nonzero;
        EXPECT_EQ(std::fabs(r.a[i + j * n]), 1.0f);
        EXPECT_EQ(diag[i], r.w[j]);
      }
    EXPECT_EQ(nonzero, 1) << j;
  }
}

// Bad arguments in the order of the arguments, one report each, nothing
// written; an LWORK below max(1, 3N-1) is rejected as argument 8 instead of
// running past the end of WORK.
TEST(Ssyev, ArgumentErrors) {
  struct bad {
    const char* jobz;
    const char* uplo;
    int64_t n, lda, lwork, pos;
  };
  for (const bad& b : {bad{"x", "U", 3, 3, 8, 1}, bad{"N", "x", 3, 3, 8, 2},
                       bad{"N", "U", -1, 3, 8, 3}, bad{"V", "L", 3, 2, 8, 5},
                       bad{"N", "U", 0, 0, 1, 5}, bad{"N", "U", 3, 3, -2, 8},
                       bad{"N", "U", 3, 3, 7, 8}, bad{"V", "U", 1, 1, 0, 8},
                       bad{"N", "U", 0, 1, 0, 8}}) {
    const auto run = qvn_test::run_in_child([&] {
      qvn::xerbla_install_default(qvn::xerbla_default_call);
      float a[9], w[3], work[8];
      for (float& x : a) x = 2;
      for (float& x : w) x = 2;
      for (float& x : work) x = 2;
      int64_t info = 0;
      qvn::SSYEV(b.jobz, b.uplo, &b.n, a, &b.lda, w, work, &b.lwork, &info, 1, 1);
      bool same = true;
      for (float x : a) same = same && x == 2;
      for (float x : w) same = same && x == 2;
      for (float x : work) same = same && x == 2;
      std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
    });
    EXPECT_EQ(run.out, qvn_test::xerbla_rejected("SSYEV", b.pos)) << b.jobz << b.uplo << " n " << b.n << " lwork " << b.lwork;
  }
}

// Through the export: 32-bit integers, results as the 64-bit driver gives.
TEST(Ssyev, ExportMatchesTheDriver) {
  const int n = 40, lda = 41;
  const auto a0 = eig_test::symmetric(n, lda, 17);
  const run_out want = run_ssyev("V", "U", a0, n, lda, 4000);
  std::vector<float> a = a0, w(n), work(4000);
  int lwork = 4000, info = -1;
  ssyev_("V", "U", &n, a.data(), &lda, w.data(), work.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(std::memcmp(w.data(), want.w.data(), sizeof(float) * n), 0);
  EXPECT_EQ(std::memcmp(a.data(), want.a.data(), sizeof(float) * a.size()), 0);
}

// The whole road on one CPU type (its trd kernels, level-1/2/3 routines),
// run by the test below in a fresh process with the CPU type and mode set.
// Mode off: eigenpairs with small residuals on both sides of the panel
// crossover. Reproducible mode: the reduction and the eigenvalues do not
// depend on where A lies (the same bits at four offsets).
TEST(SsyevChild, DISABLED_Body) {
  const char* mode = std::getenv("QVN_CBWR");
  const bool repro = mode != nullptr && *mode != 0;
  bool ok = true;
  for (int64_t n : {45, 260}) {
    for (const char* uplo : {"U", "L"}) {
      const int64_t lda = n + 4;
      const auto a0 = eig_test::symmetric(n, lda, 23);
      std::vector<float> first;
      for (int64_t shift : {0, 1, 2, 3}) {
        if (!repro && (shift > 0 || (n == 260) == (*uplo == 'U'))) break;
        std::vector<float> buf(a0.size() + 4);
        std::copy(a0.begin(), a0.end(), buf.begin() + shift);
        std::vector<float> w(n), work(64 * n);
        int64_t lwork = 64 * n, info = -1;
        float* a = buf.data() + shift;
        qvn::SSYEV(repro ? "N" : "V", uplo, &n, a, &lda, w.data(), work.data(), &lwork, &info, 1,
                   1);
        ok = ok && info == 0;
        if (!repro) {
          ok = ok && eig_test::eigen_residual(a0, lda, a, lda, w.data(), n) < 4.0L * n * k_eps &&
               eig_test::orthogonality(a, lda, n) < 4.0L * n * k_eps;
          continue;
        }
        std::vector<float> got(w);
        got.insert(got.end(), a, a + lda * n);
        if (shift == 0)
          first = got;
        else
          ok = ok && std::memcmp(first.data(), got.data(), 4 * got.size()) == 0;
      }
    }
  }
  std::printf("child result: %s type %d\n", ok ? "ok" : "wrong", qvn::cpu_type_get());
}

TEST(Ssyev, EveryCpuTypeAndPlacementInTheReproducibleMode) {
  struct cpu_case {
    qvn_test::target t;
    const char* code;
  };
  for (const cpu_case& c :
       {cpu_case{qvn_test::target::def, "0"}, cpu_case{qvn_test::target::mc, "2"},
        cpu_case{qvn_test::target::mc3, "3"}, cpu_case{qvn_test::target::avx, "4"},
        cpu_case{qvn_test::target::avx2, "5"}, cpu_case{qvn_test::target::avx512_tkr, "6"},
        cpu_case{qvn_test::target::avx512, "7"}}) {
    if (!qvn_test::can_run_case(c.t, "CPU type", c.code)) continue;
    for (const char* mode : {"", "AUTO"}) {
      // A fresh process: the CPU type, the mode and the dispatch slots are
      // fixed once per process.
      const std::string cmd = std::string("QVN_DEBUG_CPU_TYPE=") + c.code + " QVN_CBWR=" + mode +
                              " /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_also_run_disabled_tests"
                              " --gtest_filter=SsyevChild.DISABLED_Body 2>&1";
      FILE* p = popen(cmd.c_str(), "r");
      ASSERT_NE(p, nullptr);
      std::string out;
      char buf[512];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
      if (out.find(std::string("type ") + c.code) == std::string::npos) {
        std::printf("CPU type %s left out: QVN_DEBUG_CPU_TYPE does not select it on this "
                    "processor\n", c.code);
        break;
      }
      EXPECT_NE(out.find("child result: ok"), std::string::npos)
          << "CPU type " << c.code << " mode '" << mode << "'";
    }
  }
}

}  // namespace

}  // namespace test_ssyev

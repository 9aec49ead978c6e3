// The LQ factorisation: residuals |A - L*Q| and |Q*Q^T - I| (Q formed by the
// LQ generator from the result) on both roads, the rule choosing the
// transposed road on each side, refused buffers, workspace answers and
// short workspace, progress reports and stops, and the unblocked routine's
// argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "entry/diag.h"
#include "lapack/lu/lu.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/qr.h"
#include "qr_check.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/progress_route.h"

namespace test_qr_lq {

namespace {

using qr_test::random_matrix;

// The transposed road needs a CPU type of avx or above: the program runs as
// avx512 when the processor has it (the def rule is checked in a child).
const bool g_avx512 = [] {
  const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                    __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  if (have) setenv("QVN_DEBUG_CPU_TYPE", "7", 1);
  return have;
}();
#define NEED_AVX512() \
  if (!g_avx512) GTEST_SKIP() << "the processor lacks AVX-512: the transposed road is not run here"

// ---- progress reports, recorded for the whole program -------------------------------
struct report {
  std::string name;
  int32_t step;
};
std::vector<report> g_reports;
int32_t g_stop_at = -1;  // answer non-zero at this report (0-based); -1 never

int32_t record(const int32_t* thread, const int32_t* step, const char* name, int64_t len) {
  EXPECT_EQ(*thread, 0);
  EXPECT_EQ(len, 6);
  g_reports.push_back({std::string(name, 6), *step});
  return static_cast<int32_t>(g_reports.size()) - 1 == g_stop_at ? 1 : 0;
}
void reset(int32_t stop_at = -1) {
  qvn_test::progress_route(record);
  g_reports.clear();
  g_stop_at = stop_at;
}

template <class T>
void gelqf(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, T* tau, T* work,
           const int64_t* lwork, int64_t* info) {
  if constexpr (sizeof(T) == 8)
    qvn::DGELQF(m, n, a, lda, tau, work, lwork, info);
  else
    qvn::SGELQF(m, n, a, lda, tau, work, lwork, info);
}
template <class T>
void orglq(const int64_t* m, const int64_t* n, const int64_t* k, T* a, const int64_t* lda,
           const T* tau, T* work, const int64_t* lwork, int64_t* info) {
  if constexpr (sizeof(T) == 8)
    qvn::DORGLQ(m, n, k, a, lda, tau, work, lwork, info);
  else
    qvn::SORGLQ(m, n, k, a, lda, tau, work, lwork, info);
}
template <class T>
const char* lq_name() {
  return sizeof(T) == 8 ? "DGELQF" : "SGELQF";
}

struct lq_quality {
  double resid;  // |A - L*Q|_F / (|A|_F * max(M, N) * eps)
  double orth;   // |Q*Q^T - I|_F / (N * eps)
};

// The N by N Q from the generator, then both residuals in long double.
template <class T>
lq_quality check_lq(int64_t m, int64_t n, const T* a0, const T* af, int64_t lda, const T* tau) {
  const int64_t k = std::min(m, n);
  std::vector<T> q(static_cast<size_t>(n * n), T(0));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < k; ++i) q[i + j * n] = af[i + j * lda];
  T wq = 0;
  int64_t info = 5;
  const int64_t query = -1;
  orglq<T>(&n, &n, &k, q.data(), &n, tau, &wq, &query, &info);
  const int64_t lw = std::max<int64_t>(n, static_cast<int64_t>(wq));
  std::vector<T> work(static_cast<size_t>(lw));
  orglq<T>(&n, &n, &k, q.data(), &n, tau, work.data(), &lw, &info);
  EXPECT_EQ(info, 0);
  const long double eps = std::numeric_limits<T>::epsilon();
  long double num = 0, den = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      den += static_cast<long double>(a0[i + j * lda]) * a0[i + j * lda];
      if (!qvn_test::check_entry(i, j, m, n, m * n * k)) continue;
      long double s = a0[i + j * lda];
      const int64_t top = std::min(i, k - 1);
      for (int64_t l = 0; l <= top; ++l)
        s -= static_cast<long double>(af[i + l * lda]) * q[l + j * n];
      num += s * s;
    }
  long double o = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i <= j; ++i) {
      if (!qvn_test::check_entry(i, j, n, n, n * n * n)) continue;
      long double s = i == j ? -1.0L : 0.0L;
      for (int64_t l = 0; l < n; ++l) s += static_cast<long double>(q[i + l * n]) * q[j + l * n];
      o += (i == j ? 1 : 2) * s * s;
    }
  lq_quality r;
  r.resid = static_cast<double>(std::sqrt(num) / (std::sqrt(den) * std::max(m, n) * eps));
  r.orth = static_cast<double>(std::sqrt(o) / (n * eps));
  return r;
}

struct run_result {
  lq_quality q;
  bool transposed;  // the road taken, read from the progress reports
  int64_t info;
  double work1;
};

// Factors an M by N matrix (leading dimension M + 2) with the queried
// workspace (or LWORK when given) and checks it. The blocked road always
// ends with the driver's own report of step min(M, N); the transposed road
// never does.
template <class T>
run_result factor(int64_t m, int64_t n, uint32_t seed, int64_t lwork = 0, bool refuse = false) {
  const int64_t lda = m + 2;
  const std::vector<T> a0 = random_matrix<T>(m, n, lda, seed);
  std::vector<T> a = a0, tau(static_cast<size_t>(std::max<int64_t>(1, std::min(m, n))));
  run_result r{{0, 0}, false, -5, 0};
  if (lwork == 0) {
    T q = 0;
    const int64_t query = -1;
    gelqf<T>(&m, &n, a.data(), &lda, tau.data(), &q, &query, &r.info);
    lwork = std::max<int64_t>(1, static_cast<int64_t>(q));
  }
  std::vector<T> work(static_cast<size_t>(lwork), T(-7));
  reset();
  if (refuse) qvn::mem_test_fail_after(0);
  gelqf<T>(&m, &n, a.data(), &lda, tau.data(), work.data(), &lwork, &r.info);
  if (refuse) qvn::mem_test_fail_after(-1);
  r.work1 = static_cast<double>(work[0]);
  const int64_t k = std::min(m, n);
  if (k == 0) {
    EXPECT_EQ(a, a0);
    EXPECT_TRUE(g_reports.empty());
    return r;
  }
  r.transposed = g_reports.empty() || g_reports.back().name != lq_name<T>() ||
                 g_reports.back().step != k;
  r.q = check_lq<T>(m, n, a0.data(), a.data(), lda, tau.data());
  return r;
}

// The rule of the transposed road on the targets that refuse it for large
// matrices (def) and take it (avx), and at its column limit. First, so that
// the children choose their CPU type before the parent has.
TEST(Lq, TransposedRoadRule) {
  struct target_case {
    const char* level;
    const char* expect;
  };
  // Roads of 40x300, 3x7, 150x300 (T: transposed, B: blocked).
  for (const target_case& tc : {target_case{"0", "B T B"}, target_case{"4", "T T T"}}) {
    const auto r = qvn_test::run_in_child(
        [] {
          std::string roads;
          for (auto s : {std::pair<int64_t, int64_t>{40, 300}, {3, 7}, {150, 300}}) {
            const run_result d = factor<double>(s.first, s.second, 8);
            if (!(d.info == 0 && d.q.resid < 4 && d.q.orth < 4)) roads += "bad ";
            roads += d.transposed ? "T " : "B ";
          }
          std::printf("%s", roads.c_str());
        },
        {{"QVN_DEBUG_CPU_TYPE", tc.level}});
    EXPECT_EQ(r.exit_code, 0) << tc.level;
    EXPECT_EQ(r.out, std::string(tc.expect) + " ") << tc.level;
  }
  NEED_AVX512();
  // One row: 150000 columns still go through the transposed copy, one more
  // does not (the single reflector is the same either way).
  for (int64_t n : {int64_t{150000}, int64_t{150001}}) {
    const int64_t m = 1, lda = 1, lwork = 32;
    std::vector<double> a = random_matrix<double>(m, n, lda, 9), tau(1), work(32);
    const double norm = [&] {
      long double s = 0;
      for (double x : a) s += static_cast<long double>(x) * x;
      return static_cast<double>(std::sqrt(s));
    }();
    const double head = a[0];
    int64_t info = 5;
    reset();
    qvn::DGELQF(&m, &n, a.data(), &lda, tau.data(), work.data(), &lwork, &info);
    EXPECT_EQ(info, 0);
    EXPECT_NEAR(a[0], head > 0 ? -norm : norm, 1e-12 * norm);
    ASSERT_FALSE(g_reports.empty());
    const bool blocked = g_reports.back().name == "DGELQF" && g_reports.back().step == 1;
    EXPECT_EQ(blocked, n == 150001) << n;
  }
}

// The shape table on this processor (whose CPU type takes the transposed
// road for wide matrices past 200 columns), both precisions, with the
// buffers given and refused.
TEST(Lq, ResidualsOnBothRoads) {
  NEED_AVX512();
  struct shape {
    int64_t m, n;
    bool transposed;
  };
  const shape shapes[] = {{40, 300, true},  {150, 300, true}, {3, 7, true},
                          {1, 1, false},    {2, 2, false},    {65, 65, false},
                          {200, 200, false}, {300, 40, false}, {100, 200, false},
                          {0, 7, false},    {7, 0, false}};
  for (bool refuse : {false, true})
    for (const shape& s : shapes) {
      const std::string tag = std::to_string(s.m) + "x" + std::to_string(s.n) +
                              (refuse ? " refused" : "");
      const run_result d = factor<double>(s.m, s.n, 11);
      const run_result f = factor<float>(s.m, s.n, 12, 0, refuse);
      for (const run_result& r : {d, f}) {
        EXPECT_EQ(r.info, 0) << tag;
        EXPECT_LT(r.q.resid, 4.0) << tag;
        EXPECT_LT(r.q.orth, 4.0) << tag;
      }
      if (std::min(s.m, s.n) == 0) {
        EXPECT_EQ(d.work1, 1.0) << tag;
        continue;
      }
      EXPECT_EQ(d.transposed, s.transposed) << tag;
      // Without a transpose buffer the wide matrix takes the blocked road
      // (and every panel the unblocked routine).
      EXPECT_EQ(f.transposed, s.transposed && !refuse) << tag;
    }
}

// Both roads leave the same L, vectors and TAU within rounding (the blocked
// one reached by refusing the transpose buffer).
TEST(Lq, RoadsAgree) {
  NEED_AVX512();
  const int64_t m = 40, n = 300, lda = 40, lwork = 40 * 32;
  const std::vector<double> a0 = random_matrix<double>(m, n, lda, 4);
  std::vector<double> at = a0, ab = a0, tt(40), tb(40), work(lwork);
  int64_t info = 5;
  reset();
  qvn::DGELQF(&m, &n, at.data(), &lda, tt.data(), work.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(g_reports.front().step, 32);
  EXPECT_EQ(g_reports.back().name, "DGEQRF");
  reset();
  qvn::mem_test_fail_after(0);
  qvn::DGELQF(&m, &n, ab.data(), &lda, tb.data(), work.data(), &lwork, &info);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(info, 0);
  // The refused road's report, two panels, the end.
  ASSERT_EQ(g_reports.size(), 4u);
  EXPECT_EQ(g_reports[1].step, 32);
  EXPECT_EQ(g_reports[2].step, 40);
  EXPECT_EQ(g_reports[3].step, 40);
  double worst = 0;
  for (int64_t i = 0; i < m * n; ++i) worst = std::max(worst, std::fabs(at[i] - ab[i]));
  for (int64_t i = 0; i < m; ++i) worst = std::max(worst, std::fabs(tt[i] - tb[i]));
  EXPECT_LT(worst, 1e-12);
}

// Workspace answers, short LWORK lowering the block size, and the stored
// WORK(1) after a run.
TEST(Lq, Workspace) {
  const int64_t query = -1;
  struct ask {
    int64_t m, n;
    double want;
  };
  for (const ask& q : {ask{40, 300, 1280}, ask{0, 9, 0}, ask{1, 1, 1}, ask{200, 200, 6400}}) {
    double w = -3;
    float f = -3;
    const int64_t lda = std::max<int64_t>(1, q.m);
    int64_t info = 5;
    qvn::DGELQF(&q.m, &q.n, nullptr, &lda, nullptr, &w, &query, &info);
    EXPECT_EQ(w, q.want);
    EXPECT_EQ(info, 0);
    qvn::SGELQF(&q.m, &q.n, nullptr, &lda, nullptr, &f, &query, &info);
    EXPECT_EQ(f, static_cast<float>(q.want));
  }
  // LWORK = M: one unblocked call (only the final report); LWORK = 8*M:
  // panels of 8; the full size: panels of 32. WORK(1) is always the
  // optimal size.
  struct short_case {
    int64_t lwork;
    size_t reports;
    double work1;
  };
  for (const short_case& c :
       {short_case{200, 1, 6400}, short_case{1600, 26, 6400}, short_case{6400, 8, 6400}}) {
    const run_result r = factor<double>(200, 200, 5, c.lwork);
    EXPECT_EQ(r.info, 0);
    EXPECT_LT(r.q.resid, 4.0) << c.lwork;
    EXPECT_LT(r.q.orth, 4.0) << c.lwork;
    EXPECT_EQ(g_reports.size(), c.reports) << c.lwork;
    if (c.lwork == 1600) {
      EXPECT_EQ(g_reports.front().step, 8);
    }
    EXPECT_EQ(r.work1, c.work1) << c.lwork;
  }
}

// A stop at the first report of either road and at the final one.
TEST(Lq, ProgressStop) {
  NEED_AVX512();
  const int64_t lwork = 6400;
  struct stop_case {
    int64_t m, n;
    int32_t stop_at;
    bool touched;  // A changed at all
  };
  for (const stop_case& c : {stop_case{200, 200, 0, true}, stop_case{40, 300, 0, false},
                             stop_case{40, 300, 1, true}, stop_case{300, 40, 1, true}}) {
    const int64_t lda = c.m;
    const std::vector<double> a0 = random_matrix<double>(c.m, c.n, lda, 7);
    std::vector<double> a = a0, tau(40, 0.5), work(lwork, -2.0);
    int64_t info = 5;
    reset(c.stop_at);
    qvn::DGELQF(&c.m, &c.n, a.data(), &lda, tau.data(), work.data(), &lwork, &info);
    const std::string tag = std::to_string(c.m) + "x" + std::to_string(c.n);
    EXPECT_EQ(info, -1002) << tag;
    EXPECT_EQ(g_reports.size(), static_cast<size_t>(c.stop_at) + 1) << tag;
    EXPECT_EQ(a != a0, c.touched) << tag;
    if (c.m == 200) {
      // Stopped after the first panel, before its update: rows 33 on keep
      // their values; WORK(1) holds the optimal size.
      EXPECT_EQ(g_reports[0].step, 32);
      for (int64_t j = 0; j < c.n; ++j)
        for (int64_t i = 32; i < c.m; ++i) EXPECT_EQ(a[i + j * lda], a0[i + j * lda]);
      EXPECT_EQ(work[0], 6400.0);
    }
    if (c.m == 300) {
      EXPECT_EQ(g_reports[1].step, 40);  // the final report, after a finished run
    }
  }
  reset();
}

// A, TAU and WORK of exactly their documented sizes flush against guard
// pages (each at its upper end, then A at its lower end), with the least and
// the optimal workspace: the panels, the block updates with their work array
// behind T, the transposed copies and the unblocked routine stay inside.
TEST(Lq, OperandsAgainstGuardPages) {
  NEED_AVX512();
  reset();
  struct shape {
    int64_t m, n;
  };
  for (shape s : {shape{200, 200}, shape{300, 40}, shape{40, 300}, shape{70, 90}})
    for (bool min_work : {true, false})
      for (bool at_end : {true, false}) {
        const int64_t k = std::min(s.m, s.n), lda = s.m;
        const int64_t lwork = min_work ? s.m : s.m * 32;
        qvn_test::guard_pages ga(static_cast<size_t>(lda * s.n) * 8),
            gt(static_cast<size_t>(k) * 8), gw(static_cast<size_t>(lwork) * 8);
        ASSERT_TRUE(ga.map && gt.map && gw.map);
        double* a =
            at_end ? ga.ending<double>(static_cast<size_t>(lda * s.n)) : ga.starting<double>();
        double* tau = gt.ending<double>(static_cast<size_t>(k));
        double* work = gw.ending<double>(static_cast<size_t>(lwork));
        const std::vector<double> a0 = random_matrix<double>(s.m, s.n, lda, 17);
        std::copy(a0.begin(), a0.end(), a);
        int64_t info = 5;
        qvn::DGELQF(&s.m, &s.n, a, &lda, tau, work, &lwork, &info);
        EXPECT_EQ(info, 0);
        if (!at_end || min_work) continue;  // one residual check per shape
        const lq_quality r = check_lq<double>(s.m, s.n, a0.data(), a, lda, tau);
        EXPECT_LT(r.resid, 4.0) << s.m << "x" << s.n;
        EXPECT_LT(r.orth, 4.0) << s.m << "x" << s.n;
      }
}

// The unblocked single routine checks M, N, LDA in order and reports the
// first failure once, touching nothing.
TEST(Lq, UnblockedArgumentChecks) {
  struct bad {
    int64_t m, n, lda, info;
  };
  for (const bad& b : {bad{-1, -1, 0, -1}, bad{3, -2, 3, -2}, bad{3, 5, 2, -4}}) {
    const auto run = qvn_test::run_in_child([&] {
      qvn::xerbla_install_default(qvn::xerbla_default_call);
      float f[16];
      for (float& x : f) x = 2.0f;
      int64_t info = 0;
      qvn::SGELQ2(&b.m, &b.n, f, &b.lda, f, f, &info);
      bool same = true;
      for (float x : f) same = same && x == 2.0f;
      std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
    });
    char want[160];
    std::snprintf(want, sizeof want,
                  "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to SGELQ2.\n"
                  "info=%lld same=1",
                  static_cast<long long>(-b.info), static_cast<long long>(b.info));
    EXPECT_EQ(run.out, want);
  }
}

}  // namespace

#undef NEED_AVX512

}  // namespace test_qr_lq

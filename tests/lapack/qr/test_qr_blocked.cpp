// The blocked QR: residuals of the factorisation through the fronts for a
// table of shapes, the recursive panel's T, the fused panel against the
// unblocked road, workspace answers, short workspace, progress reports and
// stops, the CPU-class query and the whole road on every CPU target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/lu/lu.h"
#include "lapack/qr/qr.h"
#include "qr_check.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "support/progress_route.h"

namespace test_qr_blocked {

namespace {

using qr_test::check_qr;
using qr_test::random_matrix;

// ---- progress reports, recorded for the whole program -------------------------------
std::vector<int32_t> g_steps;
std::string g_name;
int32_t g_stop_at = -1;  // answer non-zero at this report (0-based); -1 never

int32_t record(const int32_t* thread, const int32_t* step, const char* name, int64_t len) {
  EXPECT_EQ(*thread, 0);
  EXPECT_EQ(len, 6);
  g_name.assign(name, 6);
  g_steps.push_back(*step);
  return static_cast<int32_t>(g_steps.size()) - 1 == g_stop_at ? 1 : 0;
}
void reset(int32_t stop_at = -1) {
  qvn_test::progress_route(record);
  g_steps.clear();
  g_name.clear();
  g_stop_at = stop_at;
}

template <class T>
void front(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, T* tau, T* work,
           const int64_t* lwork, int64_t* info) {
  if constexpr (sizeof(T) == 8)
    qvn::dgeqrf_front(m, n, a, lda, tau, work, lwork, info);
  else
    qvn::sgeqrf_front(m, n, a, lda, tau, work, lwork, info);
}
template <class T>
void core(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, T* tau, T* work,
          const int64_t* lwork, int64_t* info) {
  if constexpr (sizeof(T) == 8)
    qvn::DGEQRF(m, n, a, lda, tau, work, lwork, info);
  else
    qvn::SGEQRF(m, n, a, lda, tau, work, lwork, info);
}
template <class T>
void geqr2(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, T* tau, T* work,
           int64_t* info) {
  if constexpr (sizeof(T) == 8)
    qvn::DGEQR2(m, n, a, lda, tau, work, info);
  else
    qvn::SGEQR2(m, n, a, lda, tau, work, info);
}

// Factors through the front with the workspace the query asks for; returns
// the quality (or {-1, -1} for an empty matrix, after checking the quick
// return).
template <class T>
qr_test::qr_quality factor(int64_t m, int64_t n, uint32_t seed, int64_t* info) {
  const int64_t lda = m + 1;
  const std::vector<T> a0 = random_matrix<T>(m, n, lda, seed);
  std::vector<T> a = a0;
  std::vector<T> tau(static_cast<size_t>(std::max<int64_t>(1, std::min(m, n))));
  T q = 0;
  const int64_t query = -1;
  front<T>(&m, &n, a.data(), &lda, tau.data(), &q, &query, info);
  const int64_t lwork = static_cast<int64_t>(q);
  std::vector<T> work(static_cast<size_t>(std::max<int64_t>(1, lwork)));
  front<T>(&m, &n, a.data(), &lda, tau.data(), work.data(), &lwork, info);
  if (m == 0 || n == 0) {
    EXPECT_EQ(work[0], T(1));
    EXPECT_EQ(a, a0);
    return {-1, -1};
  }
  return check_qr<T>(m, n, a0.data(), a.data(), lda, tau.data());
}

template <class T>
void residual_table() {
  struct shape {
    int64_t m, n;
  };
  for (shape s : {shape{300, 40}, shape{1, 1}, shape{2, 2}, shape{21, 21}, shape{64, 64},
                  shape{65, 65}, shape{200, 200}, shape{40, 300}, shape{0, 7}, shape{7, 0},
                  shape{20, 5}}) {
    int64_t info = -5;
    const auto q = factor<T>(s.m, s.n, 3, &info);
    EXPECT_EQ(info, 0);
    EXPECT_LT(q.resid, 4.0) << s.m << "x" << s.n;
    EXPECT_LT(q.orth, 4.0) << s.m << "x" << s.n;
  }
}

// The CPU class per target, the whole road on each target in a fresh
// process (first, so that the parent has made no choice yet), the reproducible mode, and an unknown CPU-type code.
TEST(QrBlocked, EveryTarget) {
  struct target_case {
    qvn_test::target t;
    const char* level;
    const char* cbwr;
    int64_t cls;
  };
  const target_case targets[] = {
      {qvn_test::target::def, "0", nullptr, 1},    {qvn_test::target::mc, "2", nullptr, 1},
      {qvn_test::target::mc3, "3", nullptr, 1},    {qvn_test::target::avx, "4", nullptr, 1},
      {qvn_test::target::avx2, "5", nullptr, 2},   {qvn_test::target::avx512_tkr, "8", nullptr, 2},
      {qvn_test::target::avx512, "7", nullptr, 2}, {qvn_test::target::def, "0", "COMPATIBLE", 1},
  };
  for (const auto& tc : targets) {
    if (!qvn_test::can_run_case(tc.t, "QR on", qvn_test::target_name(tc.t))) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", tc.level}};
    if (tc.cbwr) env.push_back({"QVN_CBWR", tc.cbwr});
    const auto r = qvn_test::run_in_child(
        [] {
          std::printf("class %lld\n", static_cast<long long>(qvn::geqrf_cpu_class_dispatch()));
          for (int64_t mn : {int64_t{130}, int64_t{47}}) {
            int64_t info = -1;
            const auto qd = factor<double>(mn == 130 ? 130 : 47, mn == 130 ? 47 : 130, 5, &info);
            const auto qs = factor<float>(mn, mn, 5, &info);
            if (!(qd.resid < 4 && qd.orth < 4 && qs.resid < 4 && qs.orth < 4))
              std::printf("%lld: %g %g %g %g\n", static_cast<long long>(mn), qd.resid, qd.orth,
                          qs.resid, qs.orth);
          }
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << qvn_test::target_name(tc.t);
    EXPECT_EQ(r.out, "class " + std::to_string(tc.cls) + "\n") << qvn_test::target_name(tc.t);
  }
  const auto bad = qvn_test::run_in_child(
      [] {
        qvn::geqrf_cpu_class_dispatch();
        std::printf("returned");
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
}

TEST(QrBlocked, ResidualTable) {
  reset();
  residual_table<double>();
  residual_table<float>();
}

// The panel alone: a tall leaf (fused panel), a panel split into blocks of
// 16 (more than 350 rows) and one of 256 + 44 columns (square): the factor
// agrees with the recurrence applied to the same reflectors.
template <class T>
void panel_factor() {
  struct shape {
    int64_t m, n;
  };
  const long double eps = std::numeric_limits<T>::epsilon();
  for (shape s : {shape{300, 64}, shape{400, 40}, shape{300, 300}, shape{5, 9}}) {
    const int64_t lda = s.m + 3, k = std::min(s.m, s.n), ldt = s.n + 1;
    const std::vector<T> a0 = random_matrix<T>(s.m, s.n, lda, 21);
    std::vector<T> a = a0, tau(static_cast<size_t>(k)), t(static_cast<size_t>(ldt * k), T(0));
    std::vector<T> work(1);
    const int64_t lwork = 1;
    if constexpr (sizeof(T) == 8)
      qvn::DLAQRF(&s.m, &s.n, a.data(), &lda, tau.data(), t.data(), &ldt, work.data(), &lwork);
    else
      qvn::SLAQRF(&s.m, &s.n, a.data(), &lda, tau.data(), t.data(), &ldt, work.data(), &lwork);
    const auto q = check_qr<T>(s.m, s.n, a0.data(), a.data(), lda, tau.data());
    EXPECT_LT(q.resid, 4.0) << s.m << "x" << s.n;
    EXPECT_LT(q.orth, 4.0) << s.m << "x" << s.n;
    std::vector<T> want(static_cast<size_t>(ldt * k), T(0));
    if constexpr (sizeof(T) == 8)
      qvn::dlarft_panel("F", "C", &s.m, &k, a.data(), &lda, tau.data(), want.data(), &ldt);
    else
      qvn::slarft_panel("F", "C", &s.m, &k, a.data(), &lda, tau.data(), want.data(), &ldt);
    long double worst = 0;
    for (int64_t j = 0; j < k; ++j)
      for (int64_t i = 0; i <= j; ++i)
        worst = std::max(worst, std::fabs(static_cast<long double>(t[i + j * ldt]) -
                                          want[i + j * ldt]));
    EXPECT_LT(worst, 50 * s.m * eps) << s.m << "x" << s.n;
  }
}

TEST(QrBlocked, PanelFactor) {
  panel_factor<double>();
  panel_factor<float>();
}

// The fused panel against the unblocked QR on panels that send columns down
// the careful road: mutually orthogonal columns (zero products), a NaN, and
// M <= N (the last column has nothing below its diagonal).
TEST(QrBlocked, FusedPanelCarefulRoads) {
  const double safmin = qvn::DLAMCH("S") / qvn::DLAMCH("E");
  struct fixture {
    int64_t m, n;
    int kind;  // 0 orthogonal columns, 1 a NaN, 2 wide, 3 one row
  };
  for (fixture f : {fixture{8, 3, 0}, fixture{9, 4, 1}, fixture{4, 6, 2}, fixture{1, 5, 3}}) {
    const int64_t lda = f.m, ldt = f.n, k = std::min(f.m, f.n);
    std::vector<double> a0 = random_matrix<double>(f.m, f.n, lda, 8);
    if (f.kind == 0)  // columns e1 + e2, e3 - e4, e5: orthogonal with zero dot products
      for (int64_t j = 0; j < f.n; ++j)
        for (int64_t i = 0; i < f.m; ++i)
          a0[i + j * lda] = (j == 0 && i < 2) ? 1 : (j == 1 && i == 2) ? 1 : (j == 1 && i == 3) ? -1
                                                : (j == 2 && i == 4) ? 1 : 0;
    if (f.kind == 1) a0[5 + 2 * lda] = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> a = a0, tau(static_cast<size_t>(k), 9), t(static_cast<size_t>(ldt * k), 7);
    qvn::dgeqr2_panel(&f.m, &f.n, a.data(), &lda, tau.data(), t.data(), &ldt, &safmin);
    std::vector<double> b = a0, taub(static_cast<size_t>(k)), w(static_cast<size_t>(f.n)),
                        tb(static_cast<size_t>(ldt * k), 0);
    int64_t info = 0;
    qvn::DGEQR2(&f.m, &f.n, b.data(), &lda, taub.data(), w.data(), &info);
    qvn::dlarft_panel("F", "C", &f.m, &k, b.data(), &lda, taub.data(), tb.data(), &ldt);
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::isnan(b[i])) {
        EXPECT_TRUE(std::isnan(a[i])) << f.kind << " at " << i;
      } else {
        EXPECT_NEAR(a[i], b[i], 1e-13) << f.kind << " at " << i;
      }
    }
    for (int64_t j = 0; j < k; ++j) {
      if (std::isnan(taub[j])) {
        EXPECT_TRUE(std::isnan(tau[j]));
      } else {
        EXPECT_NEAR(tau[j], taub[j], 1e-14) << f.kind;
      }
      for (int64_t i = 0; i <= j && f.kind != 1; ++i)
        EXPECT_NEAR(t[i + j * ldt], tb[i + j * ldt], 1e-13) << f.kind << " T " << i << "," << j;
    }
    if (f.kind >= 2) {
      EXPECT_EQ(tau[k - 1], 0.0);
      for (int64_t i = 0; i < k; ++i) EXPECT_EQ(t[i + (k - 1) * ldt], 0.0);
    }
    if (f.kind == 3) {
      EXPECT_EQ(a, a0);
    }
  }
}

// The two-column QR against the unblocked QR: ordinary entries (fast
// road), tiny entries and mutually orthogonal columns and a zero column
// (careful road), an odd column count; then which of the two the blocked
// core takes for its remainder.
template <class T>
void two_column_fixtures() {
  struct fixture {
    int64_t m, n;
    int kind;  // 0 random, 1 entries of 1e-200 (1e-30 single), 2 orthogonal, 3 a zero column
  };
  const long double eps = std::numeric_limits<T>::epsilon();
  for (fixture f : {fixture{80, 7, 0}, fixture{70, 6, 1}, fixture{9, 3, 2}, fixture{12, 4, 3}}) {
    const int64_t lda = f.m + 1, k = f.n;
    std::vector<T> a0 = random_matrix<T>(f.m, f.n, lda, 12);
    const T tiny = sizeof(T) == 8 ? T(1e-200) : T(1e-30);
    for (int64_t j = 0; j < f.n; ++j)
      for (int64_t i = 0; i < f.m; ++i) {
        T& e = a0[i + j * lda];
        if (f.kind == 1) e *= tiny;
        if (f.kind == 2) e = (i == 2 * j || i == 2 * j + 1) ? T(1) : T(0);
        if (f.kind == 3 && j == 0 && i > 0) e = 0;
      }
    std::vector<T> a = a0, tau(static_cast<size_t>(k), T(9)), w(static_cast<size_t>(f.n));
    std::vector<T> b = a0, taub(static_cast<size_t>(k)), wb(static_cast<size_t>(f.n));
    int64_t info = 0;
    if constexpr (sizeof(T) == 8) {
      qvn::dgeqr2_two_column(&f.m, &f.n, a.data(), &lda, tau.data(), w.data());
    } else {
      const int64_t lw = f.n;
      qvn::sgeqr2_two_column(&f.m, &f.n, a.data(), &lda, tau.data(), w.data(), &lw);
    }
    geqr2<T>(&f.m, &f.n, b.data(), &lda, taub.data(), wb.data(), &info);
    long double scale = 0;
    for (T e : b) scale = std::max(scale, std::fabs(static_cast<long double>(e)));
    for (size_t i = 0; i < a.size(); ++i)
      EXPECT_NEAR(static_cast<double>(a[i] / scale), static_cast<double>(b[i] / scale),
                  static_cast<double>(64 * f.m * eps))
          << f.kind << " at " << i;
    for (int64_t j = 0; j < k; ++j)
      EXPECT_NEAR(tau[j], taub[j], static_cast<double>(16 * eps)) << f.kind;
    if (f.kind == 3) {
      EXPECT_EQ(tau[0], T(0));
    }
  }
}

TEST(QrBlocked, TwoColumnMatchesUnblocked) {
  two_column_fixtures<double>();
  two_column_fixtures<float>();
  // 200 x 30 with room: the whole matrix is a tall remainder for the
  // two-column routine; 60 x 30 is too short and takes the unblocked QR.
  reset();
  for (int64_t m : {int64_t{200}, int64_t{60}}) {
    const int64_t n = 30, lwork = 30 * 64;
    const std::vector<double> a0 = random_matrix<double>(m, n, m, 14);
    std::vector<double> a = a0, tau(30), work(static_cast<size_t>(lwork));
    std::vector<double> b = a0, taub(30), wb(30);
    int64_t info = 5;
    qvn::DGEQRF(&m, &n, a.data(), &m, tau.data(), work.data(), &lwork, &info);
    if (m == 200)
      qvn::dgeqr2_two_column(&m, &n, b.data(), &m, taub.data(), wb.data());
    else
      qvn::DGEQR2(&m, &n, b.data(), &m, taub.data(), wb.data(), &info);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * 8), 0) << m;
    EXPECT_EQ(std::memcmp(tau.data(), taub.data(), 30 * 8), 0) << m;
  }
  // min(M, N) = 0: nothing touched.
  const int64_t zero = 0, three = 3;
  double a = 4, t = 5, w = 6;
  qvn::dgeqr2_two_column(&three, &zero, &a, &three, &t, &w);
  EXPECT_EQ(a + t + w, 15.0);
}

TEST(QrBlocked, WorkspaceAnswers) {
  reset();
  struct query {
    int64_t m, n;
    double want;
  };
  for (query q : {query{40, 8, 17}, query{1000, 1000, 65064}, query{0, 5, 11}}) {
    double w = -1, a = 0, tau = 0;
    float ws = -1, as = 0, taus = 0;
    int64_t info = 5;
    const int64_t lda = std::max<int64_t>(1, q.m), query_l = -1;
    qvn::DGEQRF(&q.m, &q.n, &a, &lda, &tau, &w, &query_l, &info);
    EXPECT_EQ(w, q.want) << q.m << "x" << q.n;
    EXPECT_EQ(info, 0);
    qvn::SGEQRF(&q.m, &q.n, &as, &lda, &taus, &ws, &query_l, &info);
    EXPECT_GE(static_cast<int64_t>(ws), static_cast<int64_t>(q.want));
    EXPECT_EQ(a, 0.0);
  }
  // k = 0 without a query: WORK(1) untouched.
  double w = -1, a = 0, tau = 0;
  int64_t info = 5;
  const int64_t m = 0, n = 5, five = 5, one = 1;
  qvn::DGEQRF(&m, &n, &a, &one, &tau, &w, &five, &info);
  EXPECT_EQ(w, -1.0);
  EXPECT_EQ(info, 0);
  // Fronts: the core answers for 40 x 8, the small road max(1, N) for 20 x 5
  // and 1 for an empty matrix.
  const int64_t query_l = -1;
  struct front_q {
    int64_t m, n;
    double want;
  };
  for (front_q q : {front_q{40, 8, 17}, front_q{20, 5, 5}, front_q{21, 5, 11}, front_q{0, 3, 1}}) {
    double wq = -1;
    std::vector<double> aq(static_cast<size_t>(std::max<int64_t>(1, q.m * q.n)), 0.5);
    std::vector<double> tq(8);
    const int64_t ld = std::max<int64_t>(1, q.m);
    qvn::dgeqrf_front(&q.m, &q.n, aq.data(), &ld, tq.data(), &wq, &query_l, &info);
    EXPECT_EQ(wq, q.want) << q.m << "x" << q.n;
    EXPECT_EQ(aq[0], 0.5);
  }
  EXPECT_TRUE(g_steps.empty());
}

// A short LWORK lowers the block size; below N the unblocked QR runs on a
// work buffer and gives its result bitwise; without a buffer the call is
// refused with nothing touched.
template <class T>
void short_workspace() {
  const int64_t m = 120, n = 100, lda = 120;
  const std::vector<T> a0 = random_matrix<T>(m, n, lda, 4);
  std::vector<T> ref = a0, tref(100), w2(100);
  int64_t info = 0;
  geqr2<T>(&m, &n, ref.data(), &lda, tref.data(), w2.data(), &info);
  for (int64_t lwork : {int64_t{5 * 100}, int64_t{100}, int64_t{99}, int64_t{0}}) {
    std::vector<T> a = a0, tau(100), work(static_cast<size_t>(std::max<int64_t>(1, lwork)), T(-3));
    info = 5;
    reset();
    core<T>(&m, &n, a.data(), &lda, tau.data(), work.data(), &lwork, &info);
    EXPECT_EQ(info, 0);
    ASSERT_FALSE(g_steps.empty());
    EXPECT_EQ(g_steps.back(), 100);  // the final report on every road
    const auto q = check_qr<T>(m, n, a0.data(), a.data(), lda, tau.data());
    EXPECT_LT(q.resid, 4.0) << lwork;
    EXPECT_LT(q.orth, 4.0) << lwork;
    if (lwork < n) {
      EXPECT_EQ(std::memcmp(a.data(), ref.data(), a.size() * sizeof(T)), 0) << lwork;
      EXPECT_EQ(std::memcmp(tau.data(), tref.data(), tau.size() * sizeof(T)), 0) << lwork;
    }
  }
}

TEST(QrBlocked, ShortWorkspace) {
  reset();
  short_workspace<double>();
  short_workspace<float>();
  const auto run = qvn_test::run_in_child([] {
    qvn::xerbla_install_default(qvn::xerbla_default_call);
    const int64_t m = 30, n = 30, lwork = 10;
    std::vector<double> a(900, 1.5), tau(30, 2), work(10, 3);
    int64_t info = 0;
    qvn::mem_test_fail_after(0);
    qvn::DGEQRF(&m, &n, a.data(), &m, tau.data(), work.data(), &lwork, &info);
    qvn::mem_test_fail_after(-1);
    bool same = true;
    for (double x : a) same = same && x == 1.5;
    for (double x : tau) same = same && x == 2;
    std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
  });
  EXPECT_EQ(run.out,
            "\nOrvex QVN INTERNAL ERROR: Insufficient workspace available in function DGEQRF.\n"
            "info=-7 same=1");
}

TEST(QrBlocked, ProgressReportsAndStop) {
  const int64_t m = 200, n = 200, lda = 200;
  const std::vector<double> a0 = random_matrix<double>(m, n, lda, 6);
  std::vector<double> a = a0, tau(200), work(200 * 64);
  const int64_t lwork = 200 * 64;
  int64_t info = 5;
  reset();
  qvn::DGEQRF(&m, &n, a.data(), &lda, tau.data(), work.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(g_name, "DGEQRF");
  ASSERT_GE(g_steps.size(), 3u);
  EXPECT_EQ(g_steps[0], 16);  // one panel of the tuned width
  EXPECT_EQ(g_steps.back(), 200);
  for (size_t i = 1; i < g_steps.size(); ++i) EXPECT_GT(g_steps[i], g_steps[i - 1]);
  // Stop at the first report: the first panel is factored, the rest of the
  // matrix has not been touched, WORK(1) not written.
  for (bool single : {false, true}) {
    reset(0);
    info = 5;
    if (single) {
      std::vector<float> fa(a0.begin(), a0.end()), ft(200), fw(200 * 64, -2.0f);
      qvn::SGEQRF(&m, &n, fa.data(), &lda, ft.data(), fw.data(), &lwork, &info);
      EXPECT_EQ(g_name, "SGEQRF");
      for (int64_t i = 16 * lda; i < m * n; ++i) EXPECT_EQ(fa[i], static_cast<float>(a0[i]));
    } else {
      a = a0;
      work.assign(work.size(), -2.0);
      qvn::DGEQRF(&m, &n, a.data(), &lda, tau.data(), work.data(), &lwork, &info);
      for (int64_t i = 16 * lda; i < m * n; ++i) EXPECT_EQ(a[i], a0[i]);
      EXPECT_NE(a[1], a0[1]);
    }
    EXPECT_EQ(info, -1002);
    EXPECT_EQ(g_steps, std::vector<int32_t>{16});
  }
  // The stop at the final report (the unblocked road makes only that one).
  reset(0);
  const int64_t sm = 30, sn = 8;
  std::vector<double> s = random_matrix<double>(30, 8, 30, 2), st(8), sw(64, -2.0);
  const int64_t slw = 64;
  qvn::DGEQRF(&sm, &sn, s.data(), &sm, st.data(), sw.data(), &slw, &info);
  EXPECT_EQ(info, -1002);
  EXPECT_EQ(g_steps, std::vector<int32_t>{8});
  EXPECT_NE(sw[0], 17.0);
  reset();
}

// A, TAU and WORK of exactly their documented sizes flush against guard
// pages (each at its upper end, then A at its lower end): the blocked loop,
// the panels, the two-column remainder and the unblocked QR stay inside.
TEST(QrBlocked, OperandsAgainstGuardPages) {
  reset();
  struct shape {
    int64_t m, n;
  };
  for (shape s : {shape{130, 47}, shape{47, 130}, shape{300, 40}, shape{200, 200}})
    for (bool min_work : {true, false})
      for (bool at_end : {true, false}) {
        const int64_t k = std::min(s.m, s.n), lda = s.m;
        double q = 0;
        const int64_t query = -1;
        int64_t info = 5;
        qvn::DGEQRF(&s.m, &s.n, &q, &lda, &q, &q, &query, &info);
        const int64_t lwork = min_work ? s.n : static_cast<int64_t>(q);
        qvn_test::guard_pages ga(static_cast<size_t>(lda * s.n) * 8), gt(static_cast<size_t>(k) * 8),
            gw(static_cast<size_t>(lwork) * 8);
        ASSERT_TRUE(ga.map && gt.map && gw.map);
        double* a = at_end ? ga.ending<double>(static_cast<size_t>(lda * s.n)) : ga.starting<double>();
        double* tau = gt.ending<double>(static_cast<size_t>(k));
        double* work = gw.ending<double>(static_cast<size_t>(lwork));
        const std::vector<double> a0 = random_matrix<double>(s.m, s.n, lda, 17);
        std::copy(a0.begin(), a0.end(), a);
        qvn::DGEQRF(&s.m, &s.n, a, &lda, tau, work, &lwork, &info);
        EXPECT_EQ(info, 0);
        if (!at_end || !min_work) continue;  // one residual check per shape
        const auto r = check_qr<double>(s.m, s.n, a0.data(), a, lda, tau);
        EXPECT_LT(r.resid, 4.0) << s.m << "x" << s.n;
      }
}

// The entries return the core's INFO.
TEST(QrBlocked, Entries) {
  reset(0);
  const int64_t m = 64, n = 64;
  std::vector<double> a = random_matrix<double>(64, 64, 64, 1), tau(64), work(64 * 64);
  const int64_t lwork = 64 * 64;
  int64_t info = 3;
  EXPECT_EQ(qvn::dgeqrf_entry(&m, &n, a.data(), &m, tau.data(), work.data(), &lwork, &info),
            -1002);
  reset();
  std::vector<float> f = random_matrix<float>(64, 64, 64, 1), ft(64), fw(64 * 64);
  EXPECT_EQ(qvn::sgeqrf_entry(&m, &n, f.data(), &m, ft.data(), fw.data(), &lwork, &info), 0);
}

}  // namespace

}  // namespace test_qr_blocked

// The SVD exports sgesvd_/dgesvd_ end to end:
// - every valid pair of job letters on shapes across the path rules (15 by
//   10: direct; 16 by 10: QR first, both small; 60 by 12 and 12 by 60: past
//   the crossover and not small; 20 by 20 and 30 by 24: direct, not small;
//   1 by 1; a tall and a wide row or column; empty; 240 by 8, which takes
//   the tall-skinny QR with the optimal workspace, and its transpose) with
//   the minimum, the optimal and an in-between workspace, checked by
//   gesvd_check.h (values against the reference LAPACK's); no factor data
//   left in the thread's slots afterwards;
// - the chunked products of the "O" paths at their fast threshold;
// - the workspace queries (small-matrix formula, empty matrices, the
//   thresholds of the two-stage reduction) and LWORK = minimum - 1 (INFO
//   -13, its message, nothing touched);
// - matrices scaled to 1e+-300 (1e+-30 in single precision);
// - a representative subset on every CPU type and in the reproducible mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gesvd_check.h"
#include "lapack/lapack.h"
#include "lapack/svd/gesvd.h"
#include "lapack/svd/svd.h"
#include "support/child.h"
#include "support/targets.h"

namespace test_gesvd {

namespace {

using gesvd_test::job;
using gesvd_test::lw;
using gesvd_test::run_and_check;

const job k_jobs[] = {{'N', 'N'}, {'N', 'O'}, {'N', 'S'}, {'N', 'A'}, {'O', 'N'},
                      {'O', 'S'}, {'O', 'A'}, {'S', 'N'}, {'S', 'O'}, {'S', 'S'},
                      {'S', 'A'}, {'A', 'N'}, {'A', 'O'}, {'A', 's'}, {'a', 'A'}};

struct shape {
  int m, n;
};
const shape k_shapes[] = {{15, 10}, {16, 10}, {10, 15}, {10, 16}, {60, 12}, {12, 60},
                          {20, 20}, {30, 24}, {24, 30}, {1, 1},   {7, 1},   {1, 9},
                          {0, 5},   {5, 0},   {240, 8}, {8, 240}};

template <class T>
void all_jobs_and_shapes() {
  uint32_t seed = 1;
  for (const shape& sh : k_shapes) {
    const std::vector<T> a0 = gesvd_test::random_matrix<T>(sh.m, sh.n, seed++);
    const std::vector<T> ref = gesvd_test::reference_values<T>(sh.m, sh.n, a0);
    for (const job& j : k_jobs)
      for (lw kind : {lw::minimum, lw::between, lw::optimal}) {
        const auto r = run_and_check<T>(sh.m, sh.n, j, a0, kind, 0, ref);
        EXPECT_EQ(r.fail, "") << sizeof(T) * 8 << "-bit " << sh.m << "x" << sh.n << " JOBU "
                              << j.u << " JOBVT " << j.v << " LWORK " << r.lwork;
      }
  }
  EXPECT_EQ(qvn::lazy_tls_slot_load(sizeof(T) == 8 ? &qvn::dtsqr_t_slot : &qvn::stsqr_t_slot),
            nullptr);
}

TEST(Gesvd, EveryJobPairAndShapeDouble) {
  if (!qvn_test::ref_lapack_get().ok)
    std::printf("values not compared: %s\n", qvn_test::ref_lapack_get().why.c_str());
  all_jobs_and_shapes<double>();
}

TEST(Gesvd, EveryJobPairAndShapeSingle) { all_jobs_and_shapes<float>(); }

// JOBU "O" (JOBVT "O") with LWORK at the fast threshold N*N + 5N: A is
// overwritten in chunks of (LWORK - N*N - N)/N = 4 rows (columns), the last
// one shorter; the other paths at and just below their fast thresholds.
TEST(Gesvd, FastBranchThresholds) {
  const int n = 12;
  const int at_threshold = n * n + 5 * n;
  for (job j : {job{'O', 'N'}, job{'O', 'S'}}) {
    const auto a0 = gesvd_test::random_matrix<double>(62, n, 7);
    EXPECT_EQ(run_and_check<double>(62, n, j, a0, lw::given, at_threshold).fail, "");
  }
  for (job j : {job{'N', 'O'}, job{'A', 'O'}}) {
    const auto a0 = gesvd_test::random_matrix<double>(n, 62, 8);
    EXPECT_EQ(run_and_check<double>(n, 62, j, a0, lw::given, at_threshold).fail, "");
  }
  // and just below it: the compact branches
  const auto t = gesvd_test::random_matrix<float>(62, n, 9);
  // JOBU "S" keeps the N QR scalars in WORK up to the end, so its fast
  // branch needs N more than the others: at N*N + 5N it must stay compact
  // (the fast layout would run the bidiagonal QR iteration past LWORK).
  const auto d = gesvd_test::random_matrix<double>(62, n, 10);
  EXPECT_EQ(run_and_check<double>(62, n, {'S', 'N'}, d, lw::given, at_threshold).fail, "");
  EXPECT_EQ(run_and_check<double>(62, n, {'S', 'A'}, d, lw::given, at_threshold + n).fail, "");
  EXPECT_EQ(run_and_check<float>(62, n, {'O', 'A'}, t, lw::given, at_threshold - 1).fail, "");
  EXPECT_EQ(run_and_check<float>(62, n, {'S', 'O'}, t, lw::given, 2 * n * n + 6 * n - 1).fail,
            "");
}

double query(int m, int n, const char* ju, const char* jv, double w0 = 0, int lwork = -1) {
  double w = w0, a = 0, s = 0, u = 0, vt = 0;
  int lda = std::max(1, m), ldu = std::max(1, m), ldvt = std::max(1, n), info = 5;
  dgesvd_(ju, jv, &m, &n, &a, &lda, &s, &u, &ldu, &vt, &ldvt, &w, &lwork, &info);
  EXPECT_EQ(info, 0);
  return w;
}

TEST(Gesvd, WorkspaceQueries) {
  EXPECT_EQ(query(100, 4, "N", "N"), 112.0);  // small: max(3*4 + 100, 20)
  EXPECT_EQ(query(0, 100, "A", "A"), 1.0);
  EXPECT_EQ(query(0, 200, "A", "A"), 1.0);
  // An empty matrix computes nothing; only a shape that is not small
  // stores its workspace.
  EXPECT_EQ(query(0, 100, "N", "N", 42.0, 1), 42.0);
  EXPECT_EQ(query(0, 200, "N", "N", 42.0, 1), 1.0);
  // N + 12M = 159 is small, 160 is not: the closed formula against the
  // computed one
  EXPECT_EQ(query(13, 3, "S", "S"), std::max(3 * 3 + 13, 15));
  EXPECT_GT(query(160 - 12 * 3, 3, "A", "A"), 0.0);
  // single precision answers are floats not below the integer
  float w = 0, d = 0;
  int m = 3000, n = 7, one = 1, lwork = -1, info = 0;
  sgesvd_("A", "A", &m, &n, &d, &m, &d, &d, &m, &d, &n, &w, &lwork, &info);
  EXPECT_EQ(info, 0);
  EXPECT_GE(static_cast<double>(w), 3000.0 + 7.0 * 7.0);
  (void)one;
}

// The choice of the two-stage reduction, seen in the workspace answer of a
// direct path with both letters "N": 3*min(M,N) plus the two-stage
// reduction's own answer when chosen, plus the one-stage reduction's
// otherwise (queries only; A is never touched).
template <class T>
int64_t direct_nn_answer(int64_t m, int64_t n, bool two_stage) {
  const int64_t mn = std::min(m, n), mx = std::max(m, n), ask = -1;
  T d[1] = {}, w[1] = {};
  int64_t info = 0, q = 0;
  if (two_stage) {
    const int64_t one = 1, zero = 0;
    const int64_t kd = qvn::ILAENV(&one, sizeof(T) == 8 ? "DGESVD" : "SGESVD", "", &m, &n, &zero,
                                   &zero, 6, 0);
    if constexpr (sizeof(T) == 8)
      qvn::dgesvd_2stage_bidiag("N", "N", &m, &n, &kd, d, &m, d, d, d, d, d, &one, d, &one, w,
                                &ask, &info);
    else
      qvn::sgesvd_2stage_bidiag("N", "N", &m, &n, &kd, d, &m, d, d, d, d, d, &one, d, &one, w,
                                &ask, &info);
  } else if constexpr (sizeof(T) == 8) {
    qvn::DGEBRD(&m, &n, d, &m, d, d, d, d, w, &ask, &info);
  } else {
    qvn::SGEBRD(&m, &n, d, &m, d, d, d, d, w, &ask, &info);
  }
  q = static_cast<int64_t>(w[0]);
  return std::max({3 * mn + q, 3 * mn + mx, 5 * mn});
}

template <class T>
int64_t nn_query(int m, int n) {
  T a = 0, w = 0;
  int lda = m, one = 1, lwork = -1, info = 0;
  gesvd_test::ours<T>()("N", "N", &m, &n, &a, &lda, &a, &a, &one, &a, &one, &w, &lwork, &info);
  EXPECT_EQ(info, 0);
  return static_cast<int64_t>(w);
}

TEST(Gesvd, TwoStageThresholds) {
  const struct {
    int m, n;
    bool dbl, two;
  } cases[] = {{2500, 2500, true, false},  {2501, 2501, true, true},
               {2999, 3100, true, false},  {3000, 3100, true, true},
               {2600, 2500, false, false}, {2601, 2501, false, true},
               {3499, 3600, false, false}, {3500, 3600, false, true}};
  for (const auto& c : cases) {
    if (c.dbl)
      EXPECT_EQ(nn_query<double>(c.m, c.n), direct_nn_answer<double>(c.m, c.n, c.two))
          << c.m << "x" << c.n;
    else
      EXPECT_EQ(nn_query<float>(c.m, c.n), direct_nn_answer<float>(c.m, c.n, c.two))
          << c.m << "x" << c.n;
  }
}

// LWORK one below the minimum: INFO -13 and the message, A, S, U and VT
// untouched; the minimum itself is accepted.
TEST(Gesvd, WorkspaceBelowMinimum) {
  auto r = qvn_test::run_in_child([] {
    for (shape sh : {shape{15, 10}, shape{60, 12}, shape{12, 60}}) {
      for (job j : {job{'N', 'N'}, job{'S', 'A'}}) {
        int m = sh.m, n = sh.n, info = 0;
        int lwork = gesvd_test::min_work(m, n, j) - 1;
        std::vector<double> a(static_cast<size_t>(m * n), 1.5), s(12, 2.5), u(3600, 3.5),
            vt(3600, 4.5), work(static_cast<size_t>(lwork), 0.0);
        const char ju[2] = {j.u, 0}, jv[2] = {j.v, 0};
        dgesvd_(ju, jv, &m, &n, a.data(), &m, s.data(), u.data(), &m, vt.data(), &n,
                work.data(), &lwork, &info);
        bool same = true;
        for (double x : a) same = same && x == 1.5;
        for (double x : s) same = same && x == 2.5;
        for (double x : u) same = same && x == 3.5;
        for (double x : vt) same = same && x == 4.5;
        std::printf("%d %d\n", info, same ? 1 : 0);
      }
    }
  });
  std::string one = "\nOrvex QVN ERROR: Parameter 13 was incorrect on entry to DGESVD.\n-13 1\n";
  std::string all;
  for (int i = 0; i < 6; ++i) all += one;
  EXPECT_EQ(r.out, all);
  for (shape sh : {shape{15, 10}, shape{60, 12}, shape{12, 60}}) {
    const auto a0 = gesvd_test::random_matrix<double>(sh.m, sh.n, 3);
    EXPECT_EQ(run_and_check<double>(sh.m, sh.n, {'S', 'A'}, a0, lw::minimum).fail, "");
  }
}

// A scaled near the ends of the range: the values are those of the
// unscaled matrix, scaled; the vectors pass the usual checks.
template <class T>
void extremes(double big, double tiny) {
  for (shape sh : {shape{30, 24}, shape{60, 12}, shape{12, 60}}) {
    const auto a0 = gesvd_test::random_matrix<T>(sh.m, sh.n, 4);
    const auto base = run_and_check<T>(sh.m, sh.n, {'N', 'N'}, a0, lw::optimal);
    ASSERT_EQ(base.fail, "");
    for (double f : {big, tiny}) {
      const auto af = gesvd_test::random_matrix<T>(sh.m, sh.n, 4, f);
      const auto r = run_and_check<T>(sh.m, sh.n, {'A', 'A'}, af, lw::optimal);
      EXPECT_EQ(r.fail, "") << f;
      const double eps = std::numeric_limits<T>::epsilon();
      for (size_t i = 0; i < base.s.size() && !r.s.empty(); ++i)
        EXPECT_NEAR(static_cast<double>(r.s[i]) / f, static_cast<double>(base.s[i]),
                    200 * eps * static_cast<double>(base.s[0]))
            << sh.m << "x" << sh.n << " scale " << f << " S(" << i + 1 << ")";
    }
  }
}

TEST(Gesvd, ScaledExtremes) {
  extremes<double>(1e300, 1e-300);
  extremes<float>(1e30, 1e-30);
}

// Threads factoring at the same time keep their own tall-skinny factor
// data: each thread's Q is its own matrix's.
TEST(Gesvd, ThreadsKeepTheirOwnFactorData) {
  std::vector<std::string> fails(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &fails] {
      for (int rep = 0; rep < 4 && fails[t].empty(); ++rep) {
        const auto a0 = gesvd_test::random_matrix<double>(240, 8, 100 + 10 * t + rep);
        const job j = rep % 2 ? job{'S', 'N'} : job{'O', 'S'};
        fails[t] = run_and_check<double>(240, 8, j, a0, lw::optimal).fail;
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(fails[t], "") << "thread " << t;
}

// One case per path family and precision under every CPU type and the
// reproducible mode, each in a child of its own.
using variant = qvn_test::process_variant;
constexpr const auto& k_variants = qvn_test::k_process_variants;

TEST(Gesvd, EveryCpuTypeAndReproducibleMode) {
  for (const variant& v : k_variants) {
    if (!qvn_test::can_run_case(v.needs, "SVD exports on", v.name)) continue;
    qvn_test::env_list env;
    if (v.code) env.push_back({"QVN_DEBUG_CPU_TYPE", v.code});
    if (v.cbwr) env.push_back({"QVN_CBWR", v.cbwr});
    const auto r = qvn_test::run_in_child(
        [] {
          const struct {
            shape sh;
            job j;
          } cases[] = {{{40, 40}, {'A', 'A'}}, {{90, 20}, {'S', 'O'}}, {{20, 90}, {'O', 'S'}},
                       {{90, 20}, {'A', 'N'}}, {{20, 90}, {'N', 'A'}}};
          for (const auto& c : cases) {
            const auto d = gesvd_test::random_matrix<double>(c.sh.m, c.sh.n, 5);
            const auto f = gesvd_test::random_matrix<float>(c.sh.m, c.sh.n, 5);
            const auto rd = run_and_check<double>(c.sh.m, c.sh.n, c.j, d, lw::optimal);
            const auto rf = run_and_check<float>(c.sh.m, c.sh.n, c.j, f, lw::between);
            if (!rd.fail.empty() || !rf.fail.empty())
              std::printf("%dx%d %c%c: %s / %s\n", c.sh.m, c.sh.n, c.j.u, c.j.v,
                          rd.fail.c_str(), rf.fail.c_str());
          }
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << v.name;
    EXPECT_EQ(r.out, "") << v.name;
  }
}

}  // namespace

}  // namespace test_gesvd

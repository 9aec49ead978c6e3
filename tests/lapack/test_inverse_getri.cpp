// Inversion from LU factors (xGETRI) in single, double and single-complex
// precision: ||A*inv(A) - I|| in long double over orders around the small
// road and the block edges, the exports on every CPU target and in the
// reproducible mode, the workspace answers, a short workspace, singular U,
// the small road for orders up to 15, the block-size query and the argument
// errors with their exact report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lapack/inverse/getri_small.h"
#include "lapack/inverse/inverse.h"
#include "lapack/inverse_support.h"
#include "lapack/lu/lu.h"
#include "qvn_custom_lumora.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace test_inverse_getri {

namespace {

using inv_test::cld;
using inv_test::matrix;

template <class T>
using getri_fn = void(const int64_t*, T*, const int64_t*, const int64_t*, T*, const int64_t*,
                      int64_t*);
template <class T>
using getrf_fn = void(const int64_t*, const int64_t*, T*, const int64_t*, int64_t*, int64_t*);
template <class T>
using getri_export = void(const int*, T*, const int*, const int*, T*, const int*, int*);
template <class T>
using getrf_export = void(const int*, const int*, T*, const int*, int*, int*);

// One precision: its internal routines and exports.
template <class T, int W>
struct prec {
  const char* name;
  getrf_fn<T>* getrf;
  getri_fn<T>* getri;
  getri_fn<T>* small;
  getrf_export<T>* xgetrf;
  getri_export<T>* xgetri;
};

void cgetrf_x(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info) {
  cgetrf_(m, n, a, lda, ipiv, info);
}
void cgetri_x(const int* n, float* a, const int* lda, const int* ipiv, float* w, const int* lw,
              int* info) {
  cgetri_(n, a, lda, ipiv, w, lw, info);
}

const prec<double, 1> D{"DGETRI", qvn::dgetrf_front, qvn::DGETRI, qvn::dgetri_small_dispatch,
                        dgetrf_, dgetri_};
const prec<float, 1> S{"SGETRI", qvn::sgetrf_front, qvn::SGETRI, qvn::sgetri_small_dispatch,
                       sgetrf_, sgetri_};
const prec<float, 2> C{"CGETRI", qvn::cgetrf_front, qvn::CGETRI, qvn::cgetri_small_dispatch,
                       cgetrf_x, cgetri_x};

// ||A*X - I||_max / (||A||_inf * ||X||_inf * n * eps), in long double
// (plain products: the library's complex helpers are far slower).
template <class T, int W>
double inverse_residual(const matrix<T, W>& a, const matrix<T, W>& x) {
  const int64_t n = a.n;
  auto inf_norm = [n](const matrix<T, W>& m) {
    long double r = 0;
    for (int64_t i = 0; i < n; ++i) {
      long double s = 0;
      for (int64_t j = 0; j < n; ++j) s += inv_test::mag(m.get(i, j));
      r = std::max(r, s);
    }
    return r;
  };
  // Row i of A and column j of X as long-double parts.
  std::vector<long double> ar(static_cast<size_t>(n * W)), xc(static_cast<size_t>(n * n * W));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t k = 0; k < n * W; ++k) xc[j * n * W + k] = x.at(0, j)[k];
  long double worst = 0;
  for (int64_t i = 0; i < n; ++i) {
    for (int64_t k = 0; k < n; ++k)
      for (int u = 0; u < W; ++u) ar[k * W + u] = a.at(i, k)[u];
    for (int64_t j = 0; j < n; ++j) {
      if (!qvn_test::check_entry(i, j, n, n, n * n * n)) continue;
      const long double* xj = xc.data() + j * n * W;
      long double re = i == j ? -1.0L : 0.0L, im = 0;
      if (W == 1) {
        for (int64_t k = 0; k < n; ++k) re += ar[k] * xj[k];
      } else {
        for (int64_t k = 0; k < n; ++k) {
          re += ar[2 * k] * xj[2 * k] - ar[2 * k + 1] * xj[2 * k + 1];
          im += ar[2 * k] * xj[2 * k + 1] + ar[2 * k + 1] * xj[2 * k];
        }
      }
      worst = std::max(worst, std::sqrt(re * re + im * im));
    }
  }
  return static_cast<double>(worst /
                             (inf_norm(a) * inf_norm(x) * n * inv_test::eps_of<T>()));
}

// Factors a random matrix of order n (leading dimension n + 2) with the
// internal front, inverts it with the driver and LWORK (0: the size the
// query answers) and returns "" or what went wrong.
template <class T, int W>
std::string invert_and_check(const prec<T, W>& p, int64_t n, int64_t lwork, unsigned seed,
                             double* work1 = nullptr) {
  matrix<T, W> a(n, n + 2);
  inv_test::fill_random(&a, seed);
  const matrix<T, W> a0 = a;
  std::vector<int64_t> ipiv(static_cast<size_t>(n > 0 ? n : 1));
  int64_t info = -9;
  p.getrf(&n, &n, a.data(), &a.ld, ipiv.data(), &info);
  if (info != 0) return "GETRF INFO " + std::to_string(info);
  if (lwork == 0) {
    T q[2] = {0, 0};
    const int64_t minus_one = -1;
    p.getri(&n, a.data(), &a.ld, nullptr, q, &minus_one, &info);
    lwork = static_cast<int64_t>(q[0]);
  }
  std::vector<T> work(static_cast<size_t>(lwork) * W, T(-5));
  p.getri(&n, a.data(), &a.ld, ipiv.data(), work.data(), &lwork, &info);
  if (info != 0) return "INFO " + std::to_string(info);
  if (work1) *work1 = static_cast<double>(work[0]);
  if (W == 2 && work[1] != T(0)) return "WORK(1) has an imaginary part";
  const double r = inverse_residual(a0, a);
  if (!(r <= 2.0)) return "residual " + std::to_string(r);
  return "";
}

// These run first, in children, while this process has not yet fixed its CPU
// type or filled a dispatch slot (a child inherits both).

// Factors and inverts through the exports; prints a line for each failure.
template <class T, int W>
void export_round(const prec<T, W>& p, int n, int lwork, unsigned seed) {
  matrix<T, W> a(n, n);
  inv_test::fill_random(&a, seed);
  const matrix<T, W> a0 = a;
  const int lda = static_cast<int>(a.ld);
  std::vector<int> ipiv(static_cast<size_t>(n));
  int info = -9;
  p.xgetrf(&n, &n, a.data(), &lda, ipiv.data(), &info);
  if (lwork == 0) {
    T q[2];
    const int minus_one = -1;
    p.xgetri(&n, a.data(), &lda, ipiv.data(), q, &minus_one, &info);
    lwork = static_cast<int>(q[0]);
  }
  std::vector<T> work(static_cast<size_t>(lwork) * W);
  p.xgetri(&n, a.data(), &lda, ipiv.data(), work.data(), &lwork, &info);
  const double r = info == 0 ? inverse_residual(a0, a) : -1.0;
  if (!(r >= 0 && r <= 2.0))
    std::printf("%s n=%d lwork=%d: INFO %d residual %g\n", p.name, n, lwork, info, r);
}

void export_rounds() {
  unsigned seed = 200;
  for (int n : {2, 15, 17, 100}) {
    export_round(D, n, 0, ++seed);
    export_round(S, n, 0, ++seed);
    export_round(C, n, 0, ++seed);
  }
  export_round(D, 100, 100, ++seed);  // column by column
  export_round(C, 100, 250, ++seed);  // blocks of 2
}

// The order-2 factors whose inverse shows the target's kernel: A(1,1) of the
// inverse rounds differently with separate and fused products.
void order_two_witness() {
  const int n = 2, ipiv[2] = {1, 2}, lwork = 2;
  int info = -9;
  double d[4] = {0.1, 5, 0.1, 1.5}, dw[2];
  float s[4] = {0.1f, 5, 0.1f, 1.5f}, sw[2];
  dgetri_(&n, d, &n, ipiv, dw, &lwork, &info);
  sgetri_(&n, s, &n, ipiv, sw, &lwork, &info);
  std::printf("%.17g %.17g %.17g %.17g / %.9g %.9g %.9g %.9g", d[0], d[2], d[1], d[3],
              static_cast<double>(s[0]), static_cast<double>(s[2]), static_cast<double>(s[1]),
              static_cast<double>(s[3]));
}

// The whole road through the exports on every CPU target (each in a fresh
// child: the CPU type is fixed once per process), then in the reproducible
// mode, which keeps the def and mc small kernels.
TEST(GeneralInverse, ExportsOnEveryTargetAndReproducible) {
  const std::string separate =
      "13.333333333333332 -0.66666666666666663 -3.333333333333333 0.66666666666666663 / "
      "13.333334 -0.666666687 -3.33333349 0.666666687";
  const std::string fused =
      "13.333333333333334 -0.66666666666666663 -3.333333333333333 0.66666666666666663 / "
      "13.333333 -0.666666687 -3.33333349 0.666666687";
  struct target_case {
    qvn_test::target t;
    qvn_test::env_list env;
    const std::string* witness;
  };
  const target_case targets[] = {
      {qvn_test::target::def, {{"QVN_DEBUG_CPU_TYPE", "0"}}, &separate},
      {qvn_test::target::mc, {{"QVN_DEBUG_CPU_TYPE", "2"}}, &separate},
      {qvn_test::target::mc3, {{"QVN_DEBUG_CPU_TYPE", "3"}}, &separate},
      {qvn_test::target::avx, {{"QVN_DEBUG_CPU_TYPE", "4"}}, &separate},
      {qvn_test::target::avx2, {{"QVN_DEBUG_CPU_TYPE", "5"}}, &fused},
      {qvn_test::target::avx512_tkr, {{"QVN_DEBUG_CPU_TYPE", "8"}}, &fused},
      {qvn_test::target::avx512, {{"QVN_DEBUG_CPU_TYPE", "7"}}, &fused},
      {qvn_test::target::cbwr, {{"QVN_DEBUG_CPU_TYPE", "0"}, {"QVN_CBWR", "COMPATIBLE"}}, &separate},
      {qvn_test::target::cbwr, {{"QVN_DEBUG_CPU_TYPE", "2"}, {"QVN_CBWR", "COMPATIBLE"}}, &separate},
  };
  for (const target_case& tc : targets) {
    const std::string what = std::string(qvn_test::target_name(tc.t)) + " " + tc.env[0].second;
    if (!qvn_test::can_run_case(tc.t, "GETRI on", what.c_str())) continue;
    const auto r = qvn_test::run_in_child(
        [] {
          export_rounds();
          order_two_witness();
        },
        tc.env);
    EXPECT_EQ(r.exit_code, 0) << what;
    EXPECT_EQ(r.out, *tc.witness) << what;
  }
}

TEST(GeneralInverse, WorkspaceQueryOfALargeOrderFollowsTheCpuType) {
  // Order 1000: 224 columns a block, 64 on def.
  struct target_case {
    const char* level;
    const char* want;
  };
  for (const target_case& t : {target_case{"0", "64000 64000 64000"},
                               target_case{"7", "224000 224000 224000"}}) {
    const auto run = qvn_test::run_in_child(
        [] {
          const int n = 1000, minus_one = -1;
          int info = 0, ipiv = 0;
          double d = 0;
          float s = 0, z[2] = {0, 0};
          dgetri_(&n, nullptr, &n, &ipiv, &d, &minus_one, &info);
          sgetri_(&n, nullptr, &n, &ipiv, &s, &minus_one, &info);
          cgetri_(&n, nullptr, &n, &ipiv, z, &minus_one, &info);
          std::printf("%.0f %.0f %.0f", d, static_cast<double>(s), static_cast<double>(z[0]));
        },
        {{"QVN_DEBUG_CPU_TYPE", t.level}});
    EXPECT_EQ(run.out, t.want) << "CPU type " << t.level;
  }
}

TEST(GeneralInverse, ResidualOverOrders) {
  // 1, 2, 15: the small kernels; 16 to 64: the column-by-column solve
  // (NB = 64 is not below N); 65, 100, 300: the blocked solve, its first
  // block narrower than 64. The one large order is checked in double only.
  const int64_t orders[] = {1, 2, 15, 16, 17, 63, 64, 65, 100, 300};
  unsigned seed = 40;
  for (int64_t n : orders) {
    EXPECT_EQ(invert_and_check(D, n, 0, ++seed), "") << "D n=" << n;
    if (n > 100) continue;
    EXPECT_EQ(invert_and_check(S, n, 0, ++seed), "") << "S n=" << n;
    EXPECT_EQ(invert_and_check(C, n, 0, ++seed), "") << "C n=" << n;
  }
}

TEST(GeneralInverse, ShortWorkspaceShrinksTheBlockAndReportsTheOptimum) {
  struct lw_case {
    int64_t n, lwork;
    double work1;  // WORK(1) after the call
  };
  const lw_case cases[] = {
      {100, 100, 6400},  // NB = 1: the column-by-column solve
      {100, 250, 6400},  // NB = 2: the blocked solve with blocks of 2
      {130, 4000, 8320}, // NB = 30, a first block of 10 columns
      {40, 40 * 64, 40}, // N <= NB: no blocking, the workspace used is N
  };
  unsigned seed = 90;
  for (const lw_case& c : cases) {
    double w1[3] = {0, 0, 0};
    EXPECT_EQ(invert_and_check(D, c.n, c.lwork, ++seed, &w1[0]), "") << "D n=" << c.n;
    EXPECT_EQ(invert_and_check(S, c.n, c.lwork, ++seed, &w1[1]), "") << "S n=" << c.n;
    EXPECT_EQ(invert_and_check(C, c.n, c.lwork, ++seed, &w1[2]), "") << "C n=" << c.n;
    for (double w : w1) EXPECT_EQ(w, c.work1) << "n=" << c.n << " lwork=" << c.lwork;
  }
}

// A and WORK flush against no-access pages (WORK exactly LWORK elements, at
// either end): the solves stay inside their operands whatever the block.
template <class T, int W>
void check_bounds(const prec<T, W>& p, int64_t lwork, bool work_at_end) {
  int64_t n = 100;
  matrix<T, W> f(n, n);
  inv_test::fill_random(&f, 11);
  std::vector<int64_t> ipiv(static_cast<size_t>(n));
  int64_t info = -9;
  p.getrf(&n, &n, f.data(), &f.ld, ipiv.data(), &info);
  ASSERT_EQ(info, 0);
  qvn_test::guard_pages ga(f.v.size() * sizeof(T)), gw(static_cast<size_t>(lwork) * W * sizeof(T));
  ASSERT_TRUE(ga.map && gw.map);
  T* a = ga.ending<T>(f.v.size());
  T* work = work_at_end ? gw.ending<T>(static_cast<size_t>(lwork) * W) : gw.starting<T>();
  std::memcpy(a, f.v.data(), f.v.size() * sizeof(T));
  p.getri(&n, a, &n, ipiv.data(), work, &lwork, &info);
  EXPECT_EQ(info, 0) << p.name << " lwork=" << lwork;
}

TEST(GeneralInverse, StaysInsideItsOperands) {
  for (bool at_end : {true, false})
    for (int64_t lwork : {100, 250, 6400}) {
      check_bounds(D, lwork, at_end);
      check_bounds(S, lwork, at_end);
      check_bounds(C, lwork, at_end);
    }
}

// The factors of a random matrix with U(k,k) set to (re, im); identity pivots.
template <class T, int W>
matrix<T, W> factors_with_diagonal(int64_t n, int64_t k, float re, float im, unsigned seed) {
  matrix<T, W> a(n, n);
  inv_test::fill_random(&a, seed);
  for (int64_t j = 0; j < n; ++j) a.set(j, j, cld(3.0, W == 2 ? 1.0 : 0.0));
  a.set(k - 1, k - 1, cld(re, im));
  return a;
}

template <class T, int W>
void check_singular(const prec<T, W>& p, int64_t n, int64_t k, float re, float im,
                    int64_t want_info) {
  matrix<T, W> a = factors_with_diagonal<T, W>(n, k, re, im, 7);
  const std::vector<T> a0 = a.v;
  std::vector<int64_t> ipiv(static_cast<size_t>(n));
  for (int64_t j = 0; j < n; ++j) ipiv[j] = j + 1;
  const int64_t lwork = n * 64;
  std::vector<T> work(static_cast<size_t>(lwork) * W, T(-5));
  int64_t info = -9;
  p.getri(&n, a.data(), &a.ld, ipiv.data(), work.data(), &lwork, &info);
  const std::string where = std::string(p.name) + " n=" + std::to_string(n) + " k=" +
                            std::to_string(k);
  EXPECT_EQ(info, want_info) << where;
  if (want_info == 0) return;
  EXPECT_TRUE(a.v == a0) << where << ": A changed";
  // The small kernels answer the workspace on every return; the large road
  // leaves WORK alone.
  EXPECT_EQ(work[0], n <= 15 ? T(n) : T(-5)) << where;
}

TEST(GeneralInverse, SingularUIsReportedWithTheFactorsLeftAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  check_singular(D, 100, 3, 0.0f, 0.0f, 3);
  check_singular(S, 100, 3, -0.0f, 0.0f, 3);
  check_singular(C, 100, 3, 0.0f, -0.0f, 3);
  check_singular(C, 100, 3, nan, 0.0f, 0);   // NaN is not zero
  check_singular(C, 100, 3, 0.0f, 1e-30f, 0);
  check_singular(D, 15, 7, 0.0f, 0.0f, 7);   // the small road
  check_singular(C, 15, 15, -0.0f, 0.0f, 15);
}

template <class T, int W>
void check_small_road(const prec<T, W>& p) {
  int64_t n = 15;
  matrix<T, W> a(n, n);
  inv_test::fill_random(&a, 3);
  std::vector<int64_t> ipiv(15);
  int64_t info = -9;
  p.getrf(&n, &n, a.data(), &a.ld, ipiv.data(), &info);
  ASSERT_EQ(info, 0);
  matrix<T, W> b = a;
  const int64_t lwork = 15;
  std::vector<T> w1(30, T(0)), w2(30, T(0));
  p.getri(&n, a.data(), &a.ld, ipiv.data(), w1.data(), &lwork, &info);
  EXPECT_EQ(info, 0);
  p.small(&n, b.data(), &b.ld, ipiv.data(), w2.data(), &lwork, &info);
  EXPECT_TRUE(a.v == b.v) << p.name << ": not the small kernel's result";
  EXPECT_EQ(w1[0], T(15)) << p.name;
}

TEST(GeneralInverse, OrdersUpToFifteenTakeTheSmallKernel) {
  check_small_road(D);
  check_small_road(S);
  check_small_road(C);
}

TEST(GeneralInverse, WorkspaceQueries) {
  struct q_case {
    int64_t n;
    double work1;
  };
  // 15 is answered by the small kernel, 16 by the large road (16 x 64); on
  // the def target orders of 1000 and more keep blocks of 64.
  const q_case cases[] = {{0, 1}, {1, 1}, {15, 15}, {16, 1024}, {100, 6400}};
  for (const q_case& c : cases) {
    const int64_t minus_one = -1;
    double d[2] = {0, 0};
    float s[2] = {0, 0}, z[2] = {0, 7};
    const int64_t lda = c.n > 1 ? c.n : 1;
    int64_t info = -9;
    qvn::DGETRI(&c.n, nullptr, &lda, nullptr, d, &minus_one, &info);
    EXPECT_EQ(info, 0);
    qvn::SGETRI(&c.n, nullptr, &lda, nullptr, s, &minus_one, &info);
    EXPECT_EQ(info, 0);
    qvn::CGETRI(&c.n, nullptr, &lda, nullptr, z, &minus_one, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(d[0], c.work1) << c.n;
    EXPECT_EQ(s[0], c.work1) << c.n;
    EXPECT_EQ(z[0], c.work1) << c.n;
    EXPECT_EQ(z[1], 0.0f) << c.n;
  }
  // N = 0 without a query: nothing to do, WORK untouched.
  {
    const int64_t n = 0, lwork = 1;
    double w = -5;
    int64_t info = -9;
    qvn::DGETRI(&n, nullptr, &lwork, nullptr, &w, &lwork, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(w, -5.0);
  }
}

TEST(GeneralInverse, BlockSizeQuery) {
  struct bs_case {
    int32_t cpu;
    int64_t ispec;
    char first;
    int64_t n, threads, want;
  };
  const bs_case cases[] = {
      {7, 1, 'D', 999, 1, 64},     {0, 1, 'S', 9000, 1, 64},    {7, 1, 'c', 2000, 1, 224},
      {5, 1, 'z', 2001, 1, 384},   {6, 1, 'S', 3500, 1, 384},   {4, 1, 'D', 7500, 1, 576},
      {7, 1, 'D', 7501, 1, 672},   {7, 1, 'D', 2500, 16, 64},   {7, 1, 'D', 2501, 16, 384},
      {7, 1, 'D', 1500, 20, 384},  {7, 1, 'D', 3500, 24, 512},  {7, 1, 'D', 3501, 24, 896},
      {7, 1, 'D', 5000, 25, 320},  {7, 1, 'D', 8000, 25, 480},  {7, 1, 'D', 8001, 64, 640},
      {7, 2, 'S', 5000, 1, 2},     {7, 1, 'X', 5000, 1, 1},     {7, 2, 'x', 5000, 1, 1},
      {7, 4, 'D', 5000, 1, 1},     {7, 5, 'D', 5000, 1, 1},     {6, 6, 'D', 5000, 1, 6},
      {7, 7, 'D', 5000, 1, -1},    {7, 0, 'D', 5000, 1, -1},
      {7, (int64_t{1} << 32) + 1, 'D', 2000, 1, 224},  // ISPEC is read as 32 bits
  };
  for (const bs_case& c : cases)
    EXPECT_EQ(qvn::getri_block_size_for(c.cpu, c.ispec, c.first, c.n, c.threads), c.want)
        << "cpu " << c.cpu << " ispec " << c.ispec << " " << c.first << " n " << c.n
        << " threads " << c.threads;
  const int64_t ispec = 1, n = 500, threads = 1, none = -1;
  EXPECT_EQ(qvn::getri_block_size_query(&ispec, "DGETRI", " ", &n, &threads, &none, &none, 6, 1),
            64);
}

TEST(GeneralInverse, ArgumentErrorsThroughTheExports) {
  struct bad {
    int n, lda, lwork, pos;
  };
  const bad cases[] = {
      {-1, 1, 1, 1}, {3, 2, 3, 3}, {3, 3, 2, 6}, {3, 2, -1, 3}, {3, 3, -2, 6}, {20, 20, 19, 6},
      {0, 0, 1, 3},
  };
  for (const char* name : {"DGETRI", "SGETRI", "CGETRI"})
    for (const bad& c : cases) {
      if (name[0] != 'D' && &c != &cases[2]) continue;  // the names; every check on D
      const auto run = qvn_test::run_in_child([&] {
        std::vector<double> d(800, 2.0), dw(40, 2.0);
        std::vector<float> f(800, 2.0f), fw(40, 2.0f);
        std::vector<int> ipiv(20, 1);
        int info = 0;
        if (name[0] == 'D') dgetri_(&c.n, d.data(), &c.lda, ipiv.data(), dw.data(), &c.lwork, &info);
        if (name[0] == 'S') sgetri_(&c.n, f.data(), &c.lda, ipiv.data(), fw.data(), &c.lwork, &info);
        if (name[0] == 'C') cgetri_(&c.n, f.data(), &c.lda, ipiv.data(), fw.data(), &c.lwork, &info);
        bool same = true;
        for (double v : d) same = same && v == 2.0;
        for (double v : dw) same = same && v == 2.0;
        for (float v : f) same = same && v == 2.0f;
        for (float v : fw) same = same && v == 2.0f;
        std::printf("info=%d same=%d", info, same ? 1 : 0);
      });
      char want[160];
      std::snprintf(want, sizeof want,
                    "\nOrvex QVN ERROR: Parameter %d was incorrect on entry to %s.\n"
                    "info=%d same=1",
                    c.pos, name, -c.pos);
      EXPECT_EQ(run.out, want) << name << " n=" << c.n << " lda=" << c.lda << " lwork=" << c.lwork;
    }
}

}  // namespace

}  // namespace test_inverse_getri

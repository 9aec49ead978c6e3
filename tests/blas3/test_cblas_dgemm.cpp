// cblas_dgemm end to end: every transposition pair in both layouts, the
// scalars 0, 1, -1.3 and NaN, shapes on both sides of the front end's and the
// drivers' size thresholds, against a long-double reference; beta = 0 never
// reads C, alpha = 0 never reads A or B, and a bad argument prints its
// message and computes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blas3/framework/gemm_front.h"
#include "qvn_custom_lumora.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace test_cblas_dgemm {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const CBLAS_TRANSPOSE kTrans[3] = {CblasNoTrans, CblasTrans, CblasConjTrans};
const CBLAS_LAYOUT kLayouts[2] = {CblasColMajor, CblasRowMajor};

struct problem {
  CBLAS_LAYOUT layout;
  CBLAS_TRANSPOSE ta, tb;
  int m, n, k;
  double alpha, beta;
};

// Element (i, j) of a stored matrix of the layout.
inline size_t at(CBLAS_LAYOUT l, int i, int j, int ld) {
  return l == CblasColMajor ? size_t(i) + size_t(j) * size_t(ld) : size_t(i) * size_t(ld) + size_t(j);
}

// Runs one problem and checks the elements of C (all of them outside the
// sanitizer build) and that the padding of C stays as it was. Returns the
// number of bad elements.
int run(const problem& p, std::mt19937_64& rng) {
  const bool nta = p.ta == CblasNoTrans, ntb = p.tb == CblasNoTrans;
  // Stored shapes (rows x columns as the layout reads them).
  const int ar = nta ? p.m : p.k, ac = nta ? p.k : p.m;
  const int br = ntb ? p.k : p.n, bc = ntb ? p.n : p.k;
  const bool col = p.layout == CblasColMajor;
  const int lda = (col ? ar : ac) + 1 + int(rng() % 3);
  const int ldb = (col ? br : bc) + 1;
  const int ldc = (col ? p.m : p.n) + 2;
  std::uniform_real_distribution<double> u(-1, 1);
  auto fill = [&](std::vector<double>& v, size_t count) {
    v.resize(count);
    for (double& d : v) d = u(rng);
  };
  std::vector<double> a, b, c;
  fill(a, size_t(lda) * size_t(col ? ac : ar) + 1);
  fill(b, size_t(ldb) * size_t(col ? bc : br) + 1);
  fill(c, size_t(ldc) * size_t(col ? p.n : p.m) + 1);
  // Poison what must not be read.
  if (p.alpha == 0.0) {
    for (double& d : a) d = kNaN;
    for (double& d : b) d = kNaN;
  }
  if (p.beta == 0.0)
    for (int i = 0; i < p.m; ++i)
      for (int j = 0; j < p.n; ++j) c[at(p.layout, i, j, ldc)] = kNaN;
  const std::vector<double> c0 = c;

  cblas_dgemm(p.layout, p.ta, p.tb, p.m, p.n, p.k, p.alpha, a.data(), lda, b.data(), ldb, p.beta,
              c.data(), ldc);

  int bad = 0;
  const long double eps = std::ldexp(1.0L, -52);
  std::vector<char> inside(c.size(), 0);
  for (int i = 0; i < p.m; ++i)
    for (int j = 0; j < p.n; ++j) {
      const size_t ci = at(p.layout, i, j, ldc);
      inside[ci] = 1;
      const double got = c[ci];
      const bool want_nan = std::isnan(p.beta) || (std::isnan(p.alpha) && p.k > 0);
      if (want_nan) {
        bad += !std::isnan(got);
        continue;
      }
      if (!qvn_test::check_entry(i, j, p.m, p.n, int64_t(p.m) * p.n * p.k)) continue;
      long double sum = 0, mag = 0;
      if (p.alpha != 0.0)
        for (int l = 0; l < p.k; ++l) {
          const long double x = a[nta ? at(p.layout, i, l, lda) : at(p.layout, l, i, lda)];
          const long double y = b[ntb ? at(p.layout, l, j, ldb) : at(p.layout, j, l, ldb)];
          sum += x * y;
          mag += std::fabs(x * y);
        }
      const long double base = p.beta == 0.0 ? 0.0L : (long double)p.beta * c0[ci];
      const long double want = (long double)p.alpha * sum + base;
      const long double tol =
          (p.k + 3) * eps * (std::fabs((long double)p.alpha) * mag + std::fabs(base)) +
          std::numeric_limits<double>::denorm_min();
      if (std::isnan(got) || std::fabs(got - want) > tol) ++bad;
      if (p.alpha == 0.0 && p.beta == 0.0 && (got != 0.0 || std::signbit(got))) ++bad;
    }
  for (size_t e = 0; e < c.size(); ++e)
    if (!inside[e] && std::memcmp(&c[e], &c0[e], sizeof(double)) != 0) ++bad;
  return bad;
}

std::string describe(const problem& p) {
  return std::string(p.layout == CblasColMajor ? "col" : "row") + " " +
         "NTC"[p.ta - CblasNoTrans] + "NTC"[p.tb - CblasNoTrans] + " m=" + std::to_string(p.m) +
         " n=" + std::to_string(p.n) + " k=" + std::to_string(p.k) +
         " alpha=" + std::to_string(p.alpha) + " beta=" + std::to_string(p.beta);
}

const double kScalars[4] = {0.0, 1.0, -1.3, kNaN};

struct dims {
  int m, n, k;
};

// Every layout, letter pair and scalar pair on one shape.
void full_cross(const dims& d, std::mt19937_64& rng) {
  for (CBLAS_LAYOUT l : kLayouts)
    for (CBLAS_TRANSPOSE ta : kTrans)
      for (CBLAS_TRANSPOSE tb : kTrans)
        for (double alpha : kScalars)
          for (double beta : kScalars) {
            const problem p{l, ta, tb, d.m, d.n, d.k, alpha, beta};
            const int bad = run(p, rng);
            ASSERT_EQ(bad, 0) << describe(p);
          }
}

TEST(CblasDgemm, SmallShapesEveryCase) {
  std::mt19937_64 rng(1);
  const int sizes[] = {1, 2, 3, 5, 8, 13};
  for (int m : sizes)
    for (int n : sizes)
      for (int k : sizes) full_cross({m, n, k}, rng);
}

// The front end's own roads at sizes past their thresholds: long rank-1
// columns (a strided one is copied first), long single rows and columns.
TEST(CblasDgemm, FrontEndRoadsEveryCase) {
  std::mt19937_64 rng(2);
  for (dims d : {dims{64, 5, 1}, dims{65, 4, 1}, dims{70, 70, 1}, dims{2003, 3, 1},
                 dims{1, 300, 129}, dims{257, 1, 300}, dims{1, 1, 513}, dims{7, 9, 1}})
    full_cross(d, rng);
}

// Shapes on both sides of the drivers' block sizes and chunk widths: every
// letter pair in both layouts, with the scalar pair varying along the table.
TEST(CblasDgemm, ThresholdShapes) {
  std::mt19937_64 rng(3);
  const dims shapes[] = {
      {63, 64, 65},   {64, 65, 63},   {65, 63, 64},    {124, 129, 125}, {129, 126, 128},
      {127, 128, 129}, {128, 4, 127},  {255, 257, 256}, {257, 255, 3},   {256, 3, 257},
      {300, 300, 300}, {511, 7, 513},  {513, 511, 3},   {5, 513, 511},   {512, 512, 2},
      {2000, 3, 5},   {2004, 2, 7},   {3, 2003, 4},    {5, 2, 2001},    {4992, 2, 3},
      {5000, 3, 2},   {4, 4997, 3},   {2, 3, 4999},    {4995, 5, 6}};
  const double pairs[4][2] = {{-1.3, -1.3}, {1.0, 0.0}, {-1.3, 1.0}, {1.0, -1.3}};
  int turn = 0;
  for (const dims& d : shapes)
    for (CBLAS_LAYOUT l : kLayouts)
      for (CBLAS_TRANSPOSE ta : kTrans)
        for (CBLAS_TRANSPOSE tb : kTrans) {
          const double* s = pairs[turn++ % 4];
          const problem p{l, ta, tb, d.m, d.n, d.k, s[0], s[1]};
          ASSERT_EQ(run(p, rng), 0) << describe(p);
        }
}

// Each dispatched variant through cblas_dgemm, in a child whose processor
// type is forced, over shapes that reach each of its roads: the small-K
// kernels (M, N <= 10, K <= 10, beta 1; alpha 0 on avx, where the unpacked
// kernels take the rest), the unpacked kernels (skinny shapes, avx's
// m = k = 6, 9, 12, shapes below the register block), and the blocked
// driver under each strategy (N = 2049 with K = 256 packs both operands on
// mc). Every letter pair in both layouts; the scalar pairs cross fully on
// small shapes and take turns on large ones.
TEST(CblasDgemm, EachVariantEveryRoad) {
  struct variant {
    const char* code;
    qvn_test::target needs;
  };
  const variant variants[] = {
      {"2", qvn_test::target::mc},   {"3", qvn_test::target::mc3},      {"4", qvn_test::target::avx},
      {"5", qvn_test::target::avx2}, {"7", qvn_test::target::avx512}};
  const dims shapes[] = {
      {10, 10, 10}, {2, 7, 3},     {9, 9, 9},     {12, 12, 12}, {6, 6, 6},   {6, 9, 6},
      {20, 20, 5},  {50, 5, 100},  {3, 90, 40},   {90, 2, 3},   {7, 200, 200}, {200, 3, 130},
      {80, 80, 5},  {100, 100, 3}, {63, 65, 64},  {300, 300, 300}, {130, 260, 511},
      {6, 2049, 256}, {5, 2051, 257}};
  const double pairs[6][2] = {{1.0, 1.0}, {-1.3, 0.0}, {0.0, 1.0},
                              {1.0, -1.3}, {-1.3, 1.0}, {0.0, -1.3}};
  for (const variant& v : variants) {
    if (!qvn_test::can_run_case(v.needs, "CPU type", v.code)) continue;
    const auto r = qvn_test::run_in_child(
        [&] {
          std::mt19937_64 rng(6);
          int turn = 0;
          for (const dims& d : shapes)
            for (CBLAS_LAYOUT l : kLayouts)
              for (CBLAS_TRANSPOSE ta : kTrans)
                for (CBLAS_TRANSPOSE tb : kTrans) {
                  const bool small = int64_t(d.m) * d.n * d.k <= 20000;
                  for (int s = 0; s < (small ? 6 : 1); ++s) {
                    const double* sc = pairs[small ? s : turn++ % 6];
                    const problem p{l, ta, tb, d.m, d.n, d.k, sc[0], sc[1]};
                    if (run(p, rng) != 0) {
                      std::printf("%s", describe(p).c_str());
                      std::exit(3);
                    }
                  }
                }
        },
        {{"QVN_DEBUG_CPU_TYPE", v.code}});
    EXPECT_EQ(r.exit_code, 0) << "CPU type " << v.code << ": " << r.out;
  }
}

// K = 0 leaves beta*C (beta = 0: +0.0 even over NaN), whatever alpha is.
TEST(CblasDgemm, EmptyInnerDimensionScalesByBeta) {
  std::mt19937_64 rng(4);
  for (CBLAS_LAYOUT l : kLayouts)
    for (double alpha : {0.0, 1.0, -1.3})
      for (double beta : kScalars)
        for (dims d : {dims{1, 1, 0}, dims{3, 5, 0}, dims{70, 2, 0}}) {
          const problem p{l, CblasNoTrans, CblasTrans, d.m, d.n, d.k, alpha, beta};
          ASSERT_EQ(run(p, rng), 0) << describe(p);
        }
}

// An empty C: nothing is read or written, for any scalar.
TEST(CblasDgemm, EmptyCTouchesNothing) {
  double c[4] = {5, 5, 5, 5};
  const double* bad = reinterpret_cast<const double*>(uintptr_t(8));
  cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, 0, 3, 2, 1.0, bad, 1, bad, 2, 0.0, c, 1);
  cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, 2, 0, 2, 1.0, bad, 2, bad, 1, kNaN, c, 1);
  for (double v : c) EXPECT_EQ(v, 5);
}

// A rejected call prints the exact message naming the CBLAS position and
// leaves C as it was.
TEST(CblasDgemm, BadArgumentsPrintAndComputeNothing) {
  struct bad_case {
    CBLAS_LAYOUT layout;
    int ta, tb, m, n, k, lda, ldb, ldc;
    int position;
  };
  const bad_case cases[] = {
      {CblasColMajor, 110, 111, 2, 2, 2, 2, 2, 2, 2},
      {CblasColMajor, 111, 114, 2, 2, 2, 2, 2, 2, 3},
      {CblasColMajor, 111, 111, -1, 2, 2, 2, 2, 2, 4},
      {CblasRowMajor, 111, 111, 2, -1, 2, 2, 2, 2, 5},
      {CblasColMajor, 111, 111, 2, 2, -1, 2, 2, 2, 6},
      {CblasColMajor, 111, 111, 3, 2, 2, 2, 2, 3, 9},
      {CblasRowMajor, 111, 111, 3, 2, 4, 3, 2, 2, 9},
      {CblasColMajor, 112, 111, 3, 2, 4, 4, 3, 3, 11},
      {CblasRowMajor, 111, 112, 2, 3, 2, 2, 2, 2, 14},
      {CblasColMajor, 111, 111, 3, 2, 2, 3, 2, 2, 14},
      {static_cast<CBLAS_LAYOUT>(100), 111, 111, 2, 2, 2, 2, 2, 2, 1},
  };
  for (const bad_case& bc : cases) {
    const auto r = qvn_test::run_in_child([&] {
      std::vector<double> a(64, 1.0), b(64, 1.0), c(64, 7.0);
      cblas_dgemm(bc.layout, static_cast<CBLAS_TRANSPOSE>(bc.ta),
                  static_cast<CBLAS_TRANSPOSE>(bc.tb), bc.m, bc.n, bc.k, 1.0, a.data(), bc.lda,
                  b.data(), bc.ldb, 0.0, c.data(), bc.ldc);
      for (double v : c)
        if (v != 7.0) std::exit(4);
    });
    EXPECT_EQ(r.exit_code, 0) << "position " << bc.position << ": C was written";
    EXPECT_EQ(r.out, "\nOrvex QVN ERROR: Parameter " + std::to_string(bc.position) +
                         " was incorrect on entry to cblas_dgemm.\n")
        << "position " << bc.position;
  }
}

// The front end through its real callees: a long strided rank-1 column
// gives the same C whether or not the scratch copy can be had.
TEST(DgemmFront, RankOneWithoutScratchGivesTheSameResult) {
  const int64_t m = 65, n = 6, k = 1, lda = 100, ldb = 6, ldc = 65;
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> a(static_cast<size_t>(lda * m)), b(static_cast<size_t>(ldb)), c(static_cast<size_t>(ldc * n));
  for (double& d : a) d = u(rng);
  for (double& d : b) d = u(rng);
  for (double& d : c) d = u(rng);
  const std::vector<double> c0 = c;
  std::vector<double> c2 = c;
  const double alpha = -1.3, beta = 0.7;
  qvn::DGEMM("T", "T", &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &ldc);
  qvn::mem_test_fail_after(0);
  qvn::DGEMM("t", "t", &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c2.data(), &ldc);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(c, c2);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const size_t e = size_t(i + j * ldc);
      EXPECT_NEAR(c[e], alpha * a[size_t(i * lda)] * b[size_t(j)] + beta * c0[e], 1e-14);
    }
}

}  // namespace

}  // namespace test_cblas_dgemm

// cblas_zgemm end to end: every transposition pair in both layouts, complex
// scalars 0, 1, a general value and a NaN part, shapes on both sides of the
// front end's and the classic driver's thresholds, against a long-double
// reference, once per processor type and reproducibility mode; beta = 0
// never reads C, alpha = 0 never reads A or B, and the padding of C stays.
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

#include "blas3/z/zgemm.h"
#include "qvn_custom_lumora.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/targets.h"

namespace test_cblas_zgemm {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const CBLAS_TRANSPOSE kTrans[3] = {CblasNoTrans, CblasTrans, CblasConjTrans};
const CBLAS_LAYOUT kLayouts[2] = {CblasColMajor, CblasRowMajor};

struct cz {
  double re, im;
};
const cz kScalars[4] = {{0, 0}, {1, 0}, {-1.3, 0.6}, {kNaN, 0}};

struct problem {
  CBLAS_LAYOUT layout;
  CBLAS_TRANSPOSE ta, tb;
  int m, n, k;
  cz alpha, beta;
};

inline size_t at(CBLAS_LAYOUT l, int i, int j, int ld) {
  return 2 * (l == CblasColMajor ? size_t(i) + size_t(j) * size_t(ld) : size_t(i) * size_t(ld) + size_t(j));
}
bool is_zero(cz v) { return v.re == 0 && v.im == 0; }
bool has_nan(cz v) { return std::isnan(v.re) || std::isnan(v.im); }

int run(const problem& p, std::mt19937_64& rng) {
  const bool nta = p.ta == CblasNoTrans, ntb = p.tb == CblasNoTrans;
  const bool cja = p.ta == CblasConjTrans, cjb = p.tb == CblasConjTrans;
  const int ar = nta ? p.m : p.k, ac = nta ? p.k : p.m;
  const int br = ntb ? p.k : p.n, bc = ntb ? p.n : p.k;
  const bool col = p.layout == CblasColMajor;
  const int lda = (col ? ar : ac) + 1 + int(rng() % 3);
  const int ldb = (col ? br : bc) + 1;
  const int ldc = (col ? p.m : p.n) + 2;
  std::uniform_real_distribution<double> u(-1, 1);
  auto fill = [&](std::vector<double>& v, size_t count) {
    v.resize(2 * count);
    for (double& d : v) d = u(rng);
  };
  std::vector<double> a, b, c;
  fill(a, size_t(lda) * size_t(col ? ac : ar) + 1);
  fill(b, size_t(ldb) * size_t(col ? bc : br) + 1);
  fill(c, size_t(ldc) * size_t(col ? p.n : p.m) + 1);
  if (is_zero(p.alpha)) {
    for (double& d : a) d = kNaN;
    for (double& d : b) d = kNaN;
  }
  if (is_zero(p.beta))
    for (int i = 0; i < p.m; ++i)
      for (int j = 0; j < p.n; ++j) c[at(p.layout, i, j, ldc)] = c[at(p.layout, i, j, ldc) + 1] = kNaN;
  const std::vector<double> c0 = c;

  cblas_zgemm(p.layout, p.ta, p.tb, p.m, p.n, p.k, &p.alpha, a.data(), lda, b.data(), ldb, &p.beta, c.data(), ldc);

  int bad = 0;
  const long double eps = std::ldexp(1.0L, -52);
  std::vector<char> inside(c.size(), 0);
  for (int i = 0; i < p.m; ++i)
    for (int j = 0; j < p.n; ++j) {
      const size_t ci = at(p.layout, i, j, ldc);
      inside[ci] = inside[ci + 1] = 1;
      const double gr = c[ci], gi = c[ci + 1];
      const bool want_nan = has_nan(p.beta) || (has_nan(p.alpha) && p.k > 0);
      // K = 0 with a NaN alpha: the dot-product forms store alpha*(0+0i)
      // + beta*C (a NaN), the column-update forms beta*C alone.
      if (p.k == 0 && has_nan(p.alpha) && !want_nan && (std::isnan(gr) || std::isnan(gi))) continue;
      if (want_nan) {
        bad += !(std::isnan(gr) || std::isnan(gi));
        continue;
      }
      long double sr = 0, si = 0, mag = 0;
      if (!is_zero(p.alpha))
        for (int l = 0; l < p.k; ++l) {
          const size_t ai = nta ? at(p.layout, i, l, lda) : at(p.layout, l, i, lda);
          const size_t bi = ntb ? at(p.layout, l, j, ldb) : at(p.layout, j, l, ldb);
          const long double xr = a[ai], xi = cja ? -a[ai + 1] : a[ai + 1];
          const long double yr = b[bi], yi = cjb ? -b[bi + 1] : b[bi + 1];
          sr += xr * yr - xi * yi;
          si += xr * yi + xi * yr;
          mag += std::sqrt((xr * xr + xi * xi) * (yr * yr + yi * yi));
        }
      long double br_ = 0, bi_ = 0, bmag = 0;
      if (!is_zero(p.beta)) {
        const long double cr = c0[ci], cim = c0[ci + 1];
        br_ = p.beta.re * cr - p.beta.im * cim;
        bi_ = p.beta.re * cim + p.beta.im * cr;
        bmag = std::hypot((double)p.beta.re, (double)p.beta.im) * std::hypot((double)cr, (double)cim);
      }
      const long double wr = p.alpha.re * sr - p.alpha.im * si + br_;
      const long double wi = p.alpha.re * si + p.alpha.im * sr + bi_;
      const long double tol =
          4 * (p.k + 4) * eps * (std::hypot((double)p.alpha.re, (double)p.alpha.im) * mag + bmag) + 1e-300L;
      if (std::isnan(gr) || std::isnan(gi) || std::fabs(gr - wr) > tol || std::fabs(gi - wi) > tol) ++bad;
      if (is_zero(p.alpha) && is_zero(p.beta) && (gr != 0.0 || std::signbit(gr) || gi != 0.0 || std::signbit(gi)))
        ++bad;
    }
  for (size_t e = 0; e < c.size(); ++e)
    if (!inside[e] && std::memcmp(&c[e], &c0[e], sizeof(double)) != 0) ++bad;
  return bad;
}

std::string describe(const problem& p) {
  return std::string(p.layout == CblasColMajor ? "col" : "row") + " " + "NTC"[p.ta - CblasNoTrans] +
         "NTC"[p.tb - CblasNoTrans] + " m=" + std::to_string(p.m) + " n=" + std::to_string(p.n) +
         " k=" + std::to_string(p.k) + " alpha=" + std::to_string(p.alpha.re) + "," + std::to_string(p.alpha.im) +
         " beta=" + std::to_string(p.beta.re) + "," + std::to_string(p.beta.im);
}

struct dims {
  int m, n, k;
};

void full_cross(const dims& d, std::mt19937_64& rng) {
  for (CBLAS_LAYOUT l : kLayouts)
    for (CBLAS_TRANSPOSE ta : kTrans)
      for (CBLAS_TRANSPOSE tb : kTrans)
        for (cz alpha : kScalars)
          for (cz beta : kScalars) {
            const problem p{l, ta, tb, d.m, d.n, d.k, alpha, beta};
            ASSERT_EQ(run(p, rng), 0) << describe(p);
          }
}

TEST(CblasZgemm, SmallShapesEveryCase) {
  std::mt19937_64 rng(1);
  const int sizes[] = {1, 2, 3, 5, 8, 9};
  for (int m : sizes)
    for (int n : sizes)
      for (int k : {0, 1, 2, 7, 8, 9}) full_cross({m, n, k}, rng);
}

// The front end's roads and the classic driver's thresholds and blocks.
TEST(CblasZgemm, FrontEndAndDriverShapes) {
  std::mt19937_64 rng(2);
  for (dims d : {dims{64, 5, 1}, dims{65, 4, 1}, dims{1, 40, 70}, dims{40, 1, 70}, dims{4, 8, 8}, dims{5, 10, 130},
                 dims{7, 12, 65}, dims{3, 9, 9}, dims{9, 7, 9}, dims{9, 9, 7}, dims{33, 11, 64}})
    full_cross(d, rng);
}

TEST(CblasZgemm, LargeBlocks) {
  std::mt19937_64 rng(3);
  const dims shapes[] = {{647, 9, 70}, {10, 2003, 9}, {9, 2100, 8}};
  int turn = 0;
  for (const dims& d : shapes)
    for (CBLAS_LAYOUT l : kLayouts)
      for (CBLAS_TRANSPOSE ta : kTrans)
        for (CBLAS_TRANSPOSE tb : kTrans) {
          const problem p{l, ta, tb, d.m, d.n, d.k, kScalars[2], kScalars[turn++ % 3]};
          ASSERT_EQ(run(p, rng), 0) << describe(p);
        }
}

// Through cblas_zgemm in a child whose processor type (and mode) is forced.
TEST(CblasZgemm, EachProcessorTypeEveryRoad) {
  struct variant {
    const char* code;
    const char* cbwr;
    qvn_test::target needs;
  };
  const variant variants[] = {{"0", nullptr, qvn_test::target::def},  {"0", "COMPATIBLE", qvn_test::target::cbwr},
                              {"2", nullptr, qvn_test::target::mc},   {"2", "AUTO", qvn_test::target::cbwr},
                              {"3", nullptr, qvn_test::target::mc3},  {"4", nullptr, qvn_test::target::avx},
                              {"5", nullptr, qvn_test::target::avx2}, {"7", nullptr, qvn_test::target::avx512},
                              {"8", nullptr, qvn_test::target::avx512_tkr}};
  const dims shapes[] = {{10, 10, 10}, {2, 7, 3}, {1, 30, 40}, {30, 1, 40}, {70, 9, 1}, {17, 5, 1},
                         {5, 12, 140}, {9, 9, 9}, {20, 20, 5}};
  for (const variant& v : variants) {
    if (!qvn_test::can_run_case(v.needs, "CPU type", v.code)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", v.code}};
    if (v.cbwr) env.push_back({"QVN_CBWR", v.cbwr});
    const auto r = qvn_test::run_in_child(
        [&] {
          std::mt19937_64 rng(6);
          for (const dims& d : shapes)
            for (CBLAS_LAYOUT l : kLayouts)
              for (CBLAS_TRANSPOSE ta : kTrans)
                for (CBLAS_TRANSPOSE tb : kTrans)
                  for (cz alpha : kScalars)
                    for (cz beta : kScalars) {
                      const problem p{l, ta, tb, d.m, d.n, d.k, alpha, beta};
                      if (run(p, rng) != 0) {
                        std::printf("%s", describe(p).c_str());
                        std::exit(3);
                      }
                    }
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << "CPU type " << v.code << (v.cbwr ? " reproducible" : "") << ": " << r.out;
  }
}

// A long strided rank-1 column conjugated by the kernel gives the same C
// whether or not the front end's contiguous copy can be had.
TEST(ZgemmFront, RankOneWithoutScratchGivesTheSameResult) {
  const int64_t m = 65, n = 6, k = 1, lda = 100, ldb = 6, ldc = 65;
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> a(size_t(2 * lda * m)), b(size_t(2 * ldb)), c(size_t(2 * ldc * n));
  for (double& d : a) d = u(rng);
  for (double& d : b) d = u(rng);
  for (double& d : c) d = u(rng);
  std::vector<double> c2 = c;
  const double alpha[2] = {-1.3, 0.2}, beta[2] = {0.7, -0.1};
  qvn::ZGEMM("C", "T", &m, &n, &k, alpha, a.data(), &lda, b.data(), &ldb, beta, c.data(), &ldc);
  qvn::mem_test_fail_after(0);
  qvn::ZGEMM("c", "t", &m, &n, &k, alpha, a.data(), &lda, b.data(), &ldb, beta, c2.data(), &ldc);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(0, std::memcmp(c.data(), c2.data(), 8 * c.size()));
}

}  // namespace

}  // namespace test_cblas_zgemm

// LU factorisation with partial pivoting: the row interchanges, the Crout
// leaves, the recursive blocked factorisation and the entries in front of
// it, in single, double and single-complex precision.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "lapack/lu/lu.h"
#include "offload/offload.h"
#include "qvn_custom_lumora.h"
#include "support/child.h"
#include "support/sanitized.h"
#include "support/targets.h"
#include "support/progress_route.h"

namespace test_lu_core {

namespace {

using qvn_test::run_in_child;
using cld = std::complex<long double>;

// ---- progress reports, recorded for the whole test program ----------------------------
// The library keeps the first callback a process installs: the program's
// forwarder (support/progress_route.h) sends reports here from the first
// reset_reports() on.
std::vector<int32_t> g_steps;
std::string g_stage;
int32_t g_stop_after = -1;  // answer non-zero at this report (0-based); -1 never

int32_t record(const int32_t* thread, const int32_t* step, const char* name, int64_t len) {
  EXPECT_EQ(*thread, 0);
  EXPECT_EQ(len, 6);
  g_stage.assign(name, 6);
  g_steps.push_back(*step);
  return static_cast<int32_t>(g_steps.size()) - 1 == g_stop_after ? 1 : 0;
}

void reset_reports(int32_t stop_after = -1) {
  qvn_test::progress_route(record);
  g_steps.clear();
  g_stage.clear();
  g_stop_after = stop_after;
}

// ---- element views --------------------------------------------------------------------------
enum class prec { s, d, c };
const char* prec_name(prec p) { return p == prec::s ? "S" : p == prec::d ? "D" : "C"; }

// A column-major matrix of one precision kept as raw storage units.
struct matrix {
  prec p;
  int64_t m, n, lda;
  std::vector<double> d;
  std::vector<float> f;  // single, or single complex (pairs)
  matrix(prec p_, int64_t m_, int64_t n_, int64_t lda_) : p(p_), m(m_), n(n_), lda(lda_) {
    const size_t count = static_cast<size_t>(lda * (n > 0 ? n : 1));
    if (p == prec::d)
      d.assign(count, 0.0);
    else
      f.assign(count * (p == prec::c ? 2 : 1), 0.0f);
  }
  cld get(int64_t i, int64_t j) const {  // 0-based
    const size_t k = static_cast<size_t>(i + j * lda);
    if (p == prec::d) return cld(d[k], 0);
    if (p == prec::s) return cld(f[k], 0);
    return cld(f[2 * k], f[2 * k + 1]);
  }
  void set(int64_t i, int64_t j, cld v) {
    const size_t k = static_cast<size_t>(i + j * lda);
    if (p == prec::d) {
      d[k] = static_cast<double>(v.real());
    } else if (p == prec::s) {
      f[k] = static_cast<float>(v.real());
    } else {
      f[2 * k] = static_cast<float>(v.real());
      f[2 * k + 1] = static_cast<float>(v.imag());
    }
  }
  void* data() { return p == prec::d ? static_cast<void*>(d.data()) : f.data(); }
  bool same_as(const matrix& o) const { return d == o.d && f == o.f; }
  long double eps() const {
    return p == prec::d ? std::numeric_limits<double>::epsilon()
                        : std::numeric_limits<float>::epsilon();
  }
};

matrix random_matrix(prec p, int64_t m, int64_t n, int64_t lda, uint32_t seed) {
  matrix a(p, m, n, lda);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < lda; ++i) a.set(i, j, cld(u(gen), p == prec::c ? u(gen) : 0.0));
  return a;
}

// max |P*A - L*U| / (max|A| * n * eps), the pivots applied to A in order.
long double lu_residual(const matrix& a0, const matrix& lu, const std::vector<int64_t>& ipiv) {
  const int64_t m = a0.m, n = a0.n, mn = m < n ? m : n;
  std::vector<int64_t> row(static_cast<size_t>(m));
  for (int64_t i = 0; i < m; ++i) row[static_cast<size_t>(i)] = i;
  for (int64_t k = 0; k < mn; ++k) std::swap(row[static_cast<size_t>(k)], row[static_cast<size_t>(ipiv[static_cast<size_t>(k)] - 1)]);
  long double amax = 0, err = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) amax = std::max(amax, std::abs(a0.get(i, j)));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      if (!qvn_test::check_entry(i, j, m, n, m * n * mn)) continue;
      cld s = 0;
      const int64_t top = std::min(i, j);
      for (int64_t k = 0; k <= top && k < mn; ++k) {
        const cld l = k == i ? cld(1) : lu.get(i, k);
        s += l * lu.get(k, j);
      }
      err = std::max(err, std::abs(a0.get(row[static_cast<size_t>(i)], j) - s));
    }
  return err / ((amax > 0 ? amax : 1) * static_cast<long double>(n) * a0.eps());
}

// Runs one internal entry of the precision.
void run_front(prec p, const int64_t* m, const int64_t* n, void* a, const int64_t* lda,
               int64_t* ipiv, int64_t* info) {
  if (p == prec::d) qvn::dgetrf_front(m, n, static_cast<double*>(a), lda, ipiv, info);
  if (p == prec::s) qvn::sgetrf_front(m, n, static_cast<float*>(a), lda, ipiv, info);
  if (p == prec::c) qvn::cgetrf_front(m, n, static_cast<float*>(a), lda, ipiv, info);
}
void run_leaf(prec p, const int64_t* m, const int64_t* n, void* a, const int64_t* lda,
              int64_t* ipiv, int64_t* info) {
  if (p == prec::d) qvn::DGETF2(m, n, static_cast<double*>(a), lda, ipiv, info);
  if (p == prec::s) qvn::SGETF2(m, n, static_cast<float*>(a), lda, ipiv, info);
  if (p == prec::c) qvn::CGETF2(m, n, static_cast<float*>(a), lda, ipiv, info);
}
void run_export(prec p, const int* m, const int* n, void* a, const int* lda, int* ipiv,
                int* info) {
  if (p == prec::d) dgetrf_(m, n, static_cast<double*>(a), lda, ipiv, info);
  if (p == prec::s) sgetrf_(m, n, static_cast<float*>(a), lda, ipiv, info);
  if (p == prec::c) cgetrf_(m, n, a, lda, ipiv, info);
}

// The whole road on every CPU target: the leaves, solves and products come
// from the target's level-2 and level-3 members. Each target runs in a fresh
// child (the CPU type is fixed once per process), and these tests come
// first so that the parent has chosen no member yet.
TEST(LuTargets, EveryTarget) {
  struct target_case {
    qvn_test::target t;
    const char* level;  // QVN_DEBUG_CPU_TYPE
  };
  const target_case targets[] = {
      {qvn_test::target::def, "0"},  {qvn_test::target::mc, "2"},
      {qvn_test::target::mc3, "3"},  {qvn_test::target::avx, "4"},
      {qvn_test::target::avx2, "5"}, {qvn_test::target::avx512_tkr, "8"},
      {qvn_test::target::avx512, "7"},
  };
  for (const auto& tc : targets) {
    if (!qvn_test::can_run_case(tc.t, "LU on", qvn_test::target_name(tc.t))) continue;
    auto r = run_in_child(
        [] {
          struct shape {
            int m, n;
          };
          for (shape s : {shape{16, 16}, shape{100, 100}, shape{130, 47}, shape{20, 90}})
            for (prec p : {prec::s, prec::d, prec::c}) {
              matrix a = random_matrix(p, s.m, s.n, s.m, 17);
              const matrix a0 = a;
              std::vector<int> piv(static_cast<size_t>(std::min(s.m, s.n)));
              int info = -1;
              run_export(p, &s.m, &s.n, a.data(), &s.m, piv.data(), &info);
              const std::vector<int64_t> piv64(piv.begin(), piv.end());
              if (info != 0 || !(lu_residual(a0, a, piv64) <= 8))
                std::printf("%s %dx%d: INFO %d residual %g\n", prec_name(p), s.m, s.n, info,
                            static_cast<double>(lu_residual(a0, a, piv64)));
            }
        },
        {{"QVN_DEBUG_CPU_TYPE", tc.level}});
    EXPECT_EQ(r.exit_code, 0) << qvn_test::target_name(tc.t);
    EXPECT_EQ(r.out, "") << qvn_test::target_name(tc.t);
  }
}

TEST(LuTargets, SmallDispatchersRefuseAnUnknownCpu) {
  for (prec p : {prec::s, prec::d, prec::c}) {
    const auto bad = run_in_child(
        [p] {
          matrix a(p, 2, 2, 2);
          const int64_t n = 2;
          int64_t piv[2], info;
          run_front(p, &n, &n, a.data(), &n, piv, &info);
          std::printf("returned");
        },
        {{"QVN_DEBUG_CPU_TYPE", "1"}});
    EXPECT_EQ(bad.exit_code, 1) << prec_name(p);
    EXPECT_EQ(bad.out, "Orvex QVN ERROR: CPU 1 is not supported.\n") << prec_name(p);
  }
}

// ---- row interchanges ---------------------------------------------------------------------------

// Applies the sequence to one column of 1, 2, 3, ... through each precision
// and returns the column (real parts).
std::vector<double> swapped(prec p, int64_t rows, int64_t ncols, int64_t k1, int64_t k2,
                            const std::vector<int64_t>& ipiv, int64_t incx, int64_t col = 0) {
  matrix a(p, rows, ncols, rows);
  for (int64_t j = 0; j < ncols; ++j)
    for (int64_t i = 0; i < rows; ++i) a.set(i, j, cld(i + 1 + 100 * j, -(i + 1)));
  const int64_t n = ncols, lda = rows;
  if (p == prec::d) qvn::dlaswp_entry(&n, a.d.data(), &lda, &k1, &k2, ipiv.data(), &incx);
  if (p == prec::s) qvn::slaswp_entry(&n, a.f.data(), &lda, &k1, &k2, ipiv.data(), &incx);
  if (p == prec::c) qvn::claswp_entry(&n, a.f.data(), &lda, &k1, &k2, ipiv.data(), &incx);
  std::vector<double> out;
  for (int64_t i = 0; i < rows; ++i) {
    const cld v = a.get(i, col);
    if (p == prec::c) {
      EXPECT_EQ(v.imag(), -(v.real() - 100 * col));
    }
    out.push_back(static_cast<double>(v.real() - 100 * col));
  }
  return out;
}

TEST(LuCore, RowInterchangesOrderAndDirection) {
  struct row_case {
    const char* what;
    int64_t rows, k1, k2, incx;
    std::vector<int64_t> ipiv;
    std::vector<double> expect;
  };
  const std::vector<row_case> cases = {
      {"forward (3,3,3)", 3, 1, 3, 1, {3, 3, 3}, {3, 1, 2}},
      {"backward (3,3,3)", 3, 1, 3, -1, {3, 3, 3}, {2, 3, 1}},
      {"empty range", 3, 3, 2, 1, {3, 3, 3}, {1, 2, 3}},
      {"zero increment", 3, 1, 3, 0, {3, 3, 3}, {1, 2, 3}},
      {"pivot equal to LDA", 4, 1, 1, 1, {4}, {4, 2, 3, 1}},
      // Nine interchanges: two groups of four and one single, with a stride.
      {"stride 2, groups and a rest", 10, 1, 9, 2,
       {3, 0, 5, 0, 9, 0, 6, 0, 10, 0, 8, 0, 7, 0, 9, 0, 10},
       {3, 5, 9, 6, 10, 8, 7, 1, 2, 4}},
      // Negative stride: index i uses IPIV(K1 + (K1 - i)*INCX), last one first.
      {"stride -2 from the far end", 5, 2, 4, -2, {0, 5, 0, 1, 0, 4}, {3, 5, 1, 4, 2}},
  };
  for (const auto& c : cases)
    for (prec p : {prec::s, prec::d, prec::c}) {
      // Twenty columns: the complex routine works in blocks of 16.
      EXPECT_EQ(swapped(p, c.rows, 20, c.k1, c.k2, c.ipiv, c.incx, 17), c.expect)
          << c.what << " " << prec_name(p);
      EXPECT_EQ(swapped(p, c.rows, 20, c.k1, c.k2, c.ipiv, c.incx, 0), c.expect)
          << c.what << " " << prec_name(p);
    }
  // Forward then backward gives back the identity.
  for (prec p : {prec::s, prec::d, prec::c}) {
    const std::vector<int64_t> piv = {4, 5, 3, 6, 6, 6};
    matrix a(p, 6, 3, 6);
    for (int64_t j = 0; j < 3; ++j)
      for (int64_t i = 0; i < 6; ++i) a.set(i, j, cld(i + 10 * j, j));
    const matrix before = a;
    const int64_t n = 3, lda = 6, k1 = 1, k2 = 6, fwd = 1, back = -1;
    for (int64_t inc : {fwd, back}) {
      if (p == prec::d) qvn::DLASWP(&n, a.d.data(), &lda, &k1, &k2, piv.data(), &inc);
      if (p == prec::s) qvn::SLASWP(&n, a.f.data(), &lda, &k1, &k2, piv.data(), &inc);
      if (p == prec::c) qvn::CLASWP(&n, a.f.data(), &lda, &k1, &k2, piv.data(), &inc);
    }
    EXPECT_TRUE(a.same_as(before)) << prec_name(p);
  }
}

TEST(LuCore, RowInterchangesRejectBadPivots) {
  // Entry 3 is 0. The real routines check a whole group of four before
  // using it, so nothing changes; the complex one has made interchanges 1
  // and 2 on its first block of 16 columns. LDA + 1 is rejected alike.
  struct bad_case {
    prec p;
    std::vector<int64_t> ipiv;
    const char* name;
    std::vector<double> col0, col17;
  };
  const std::vector<double> id = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<double> two = {2, 3, 1, 4, 5, 6, 7, 8};
  const std::vector<bad_case> cases = {
      {prec::s, {2, 3, 0, 4, 5, 6, 7, 8}, "SLASWP", id, id},
      {prec::d, {2, 3, 9, 4, 5, 6, 7, 8}, "DLASWP", id, id},
      {prec::c, {2, 3, 0, 4, 5, 6, 7, 8}, "CLASWP", two, id},
      {prec::c, {2, 3, 9, 4, 5, 6, 7, 8}, "CLASWP", two, id},
  };
  for (const auto& c : cases) {
    auto r = run_in_child([&] {
      const auto a0 = swapped(c.p, 8, 20, 1, 8, c.ipiv, 1, 0);
      const auto a17 = swapped(c.p, 8, 20, 1, 8, c.ipiv, 1, 17);
      if (a0 != c.col0 || a17 != c.col17) std::printf("WRONG STATE\n");
    });
    EXPECT_EQ(r.exit_code, 0);
    const std::string msg = std::string("\nOrvex QVN ERROR: Parameter 6 was incorrect on entry to ") +
                            c.name + ".\n";
    EXPECT_EQ(r.out, msg + msg) << c.name;
  }
}

// ---- the unblocked leaves ------------------------------------------------------------------------

TEST(LuCore, LeafPivotChoiceAndZeroPivots) {
  struct leaf_case {
    const char* what;
    prec p;
    int64_t m, n;
    std::vector<cld> a;  // column-major
    std::vector<int64_t> ipiv;
    int64_t info;
  };
  const cld z = 0;
  const std::vector<leaf_case> cases = {
      {"1x5, zero pivot", prec::d, 1, 5, {z, 1, 2, 3, 4}, {1}, 1},
      {"5x1, pivot in row 4", prec::s, 5, 1, {1, 2, -3, -7, 7}, {4}, 0},
      {"5x1, zero column", prec::c, 5, 1, {z, z, z, z, cld(0, -0.0)}, {1}, 1},
      {"tie keeps the upper row", prec::d, 3, 1, {2, -2, 1}, {1}, 0},
      {"|re|+|im| beats the modulus", prec::c, 2, 1, {3, cld(2, 2)}, {2}, 0},
      {"first zero pivot counts", prec::d, 3, 3, {z, z, z, 1, 2, 0, 4, 3, 6}, {1, 2, 3}, 1},
  };
  for (const auto& c : cases) {
    matrix a(c.p, c.m, c.n, c.m);
    for (int64_t j = 0; j < c.n; ++j)
      for (int64_t i = 0; i < c.m; ++i) a.set(i, j, c.a[static_cast<size_t>(i + j * c.m)]);
    const matrix a0 = a;
    std::vector<int64_t> ipiv(c.ipiv.size(), -7);
    int64_t info = -7;
    run_leaf(c.p, &c.m, &c.n, a.data(), &c.m, ipiv.data(), &info);
    EXPECT_EQ(ipiv, c.ipiv) << c.what;
    EXPECT_EQ(info, c.info) << c.what;
    EXPECT_LE(lu_residual(a0, a, ipiv), 4) << c.what;
    if (c.m == 1) {
      EXPECT_TRUE(a.same_as(a0)) << c.what;
    }
  }
  // A NaN pivot is not zero: no INFO, the column below is divided by it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  matrix a(prec::s, 2, 1, 2);
  a.f = {nan, nan};
  const int64_t m = 2, n = 1;
  int64_t ipiv = 0, info = -1;
  run_leaf(prec::s, &m, &n, a.data(), &m, &ipiv, &info);
  EXPECT_EQ(info, 0);
  EXPECT_TRUE(std::isnan(a.f[0]) && std::isnan(a.f[1]));
}

// Pivots of magnitude at least the safe minimum scale by the reciprocal,
// smaller ones divide: with x chosen so that x*(1/p) and x/p round apart,
// the result shows which branch ran.
TEST(LuCore, LeafSafeMinimumBranch) {
  const double dmin = std::numeric_limits<double>::min();
  const float smin = std::numeric_limits<float>::min();
  for (double pd : {3 * dmin * 1048576, dmin * 0.7}) {
    const double r = 1.0 / pd;
    double b = 0;
    for (int k = 1; k < 64 && b == 0; ++k)
      if ((pd * (0.3 + k * 0.00731)) * r != (pd * (0.3 + k * 0.00731)) / pd) b = pd * (0.3 + k * 0.00731);
    ASSERT_NE(b, 0) << "no value tells the branches apart for " << pd;
    matrix a(prec::d, 2, 1, 2);
    a.d = {pd, b};
    const int64_t m = 2, n = 1;
    int64_t ipiv = 0, info = 0;
    run_leaf(prec::d, &m, &n, a.data(), &m, &ipiv, &info);
    ASSERT_EQ(ipiv, 1);
    EXPECT_EQ(a.d[1], pd >= dmin ? b * r : b / pd) << pd;
  }
  for (float pf : {3 * smin * 1024, smin * 0.7f}) {
    const float r = 1.0f / pf;
    float b = 0;
    for (int k = 1; k < 64 && b == 0; ++k)
      if ((pf * (0.3f + k * 0.00731f)) * r != (pf * (0.3f + k * 0.00731f)) / pf) b = pf * (0.3f + k * 0.00731f);
    ASSERT_NE(b, 0) << "no value tells the branches apart for " << pf;
    matrix a(prec::s, 2, 1, 2);
    a.f = {pf, b};
    const int64_t m = 2, n = 1;
    int64_t ipiv = 0, info = 0;
    run_leaf(prec::s, &m, &n, a.data(), &m, &ipiv, &info);
    EXPECT_EQ(a.f[1], pf >= smin ? b * r : b / pf) << pf;
  }
}

// ---- the factorisation through the entries ---------------------------------------------------------

TEST(LuCore, ResidualsOverShapes) {
  struct shape {
    int64_t m, n, lda;
  };
  // Around the small-kernel edge (16/17), the leaf width, the single and
  // complex ladder (32, 64, 128) and the double panel width.
  const std::vector<shape> shapes = {{17, 17, 17}, {17, 1, 20},  {1, 17, 1},   {20, 20, 23},
                                     {100, 100, 100}, {130, 47, 131}, {40, 150, 41},
                                     {5, 300, 5},   {300, 20, 300}, {260, 260, 261}};
  for (const auto& s : shapes)
    for (prec p : {prec::s, prec::d, prec::c}) {
      matrix a = random_matrix(p, s.m, s.n, s.lda, static_cast<uint32_t>(s.m * 7 + s.n));
      const matrix a0 = a;
      const int m = static_cast<int>(s.m), n = static_cast<int>(s.n), lda = static_cast<int>(s.lda);
      std::vector<int> ipiv32(static_cast<size_t>(std::min(m, n)));
      int info = -5;
      reset_reports();
      run_export(p, &m, &n, a.data(), &lda, ipiv32.data(), &info);
      ASSERT_EQ(info, 0) << prec_name(p) << " " << s.m << "x" << s.n;
      std::vector<int64_t> ipiv(ipiv32.begin(), ipiv32.end());
      for (int64_t k = 0; k < static_cast<int64_t>(ipiv.size()); ++k) {
        EXPECT_GE(ipiv[static_cast<size_t>(k)], k + 1);
        EXPECT_LE(ipiv[static_cast<size_t>(k)], s.m);
      }
      EXPECT_LE(lu_residual(a0, a, ipiv), 8) << prec_name(p) << " " << s.m << "x" << s.n;
      // Rows past M (LDA > M) are never touched.
      for (int64_t j = 0; j < s.n; ++j)
        for (int64_t i = s.m; i < s.lda; ++i) EXPECT_EQ(a.get(i, j), a0.get(i, j));
      // Leaves report in increasing column order.
      ASSERT_FALSE(g_steps.empty());
      // (a wide matrix ends with the leaf of its last pivot column)
      EXPECT_GE(g_steps.back(), std::min(s.m, s.n));
      EXPECT_LE(g_steps.back(), s.n);
      for (size_t k = 1; k < g_steps.size(); ++k) EXPECT_GT(g_steps[k], g_steps[k - 1]);
      EXPECT_EQ(g_stage, std::string(prec_name(p)) + "GETRF");
    }
}

TEST(LuCore, LeafReportsOfTheLadder) {
  struct ladder_case {
    int64_t m, n;
    std::vector<int32_t> steps;
  };
  const std::vector<ladder_case> cases = {
      {100, 100, {16, 32, 48, 64, 80, 96, 100}},
      {30, 20, {16, 20}},
      {5, 300, {5}},
      {17, 16, {16}},
  };
  for (const auto& c : cases)
    for (prec p : {prec::s, prec::c}) {
      matrix a = random_matrix(p, c.m, c.n, c.m, 11);
      std::vector<int64_t> ipiv(static_cast<size_t>(std::min(c.m, c.n)));
      int64_t info = 0;
      reset_reports();
      if (p == prec::s) qvn::sgetrf_recursive_front(&c.m, &c.n, a.f.data(), &c.m, ipiv.data(), &info);
      if (p == prec::c) qvn::cgetrf_recursive_front(&c.m, &c.n, a.f.data(), &c.m, ipiv.data(), &info);
      EXPECT_EQ(g_steps, c.steps) << prec_name(p) << " " << c.m << "x" << c.n;
      EXPECT_EQ(info, 0);
    }
}

// A column that is exactly zero from the diagonal down when its step comes:
// the first such one sets INFO, the factors are completed anyway.
TEST(LuCore, ExactlySingularColumns) {
  for (prec p : {prec::s, prec::d, prec::c}) {
    const int64_t m = 120, n = 100;
    matrix a = random_matrix(p, m, n, m, 5);
    for (int64_t j = 0; j < 49; ++j)
      for (int64_t i = 0; i < m; ++i) a.set(i, j, i == j ? 1 : 0);
    for (int64_t j : {49, 59})
      for (int64_t i = j; i < m; ++i) a.set(i, j, 0);
    // (Column 60 is cleared below its diagonal too; whatever its pivot
    // becomes, INFO keeps the first zero.)
    const matrix a0 = a;
    std::vector<int64_t> ipiv(static_cast<size_t>(n));
    int64_t info = -3;
    run_front(p, &m, &n, a.data(), &m, ipiv.data(), &info);
    EXPECT_EQ(info, 50) << prec_name(p);
    EXPECT_EQ(ipiv[49], 50);
    EXPECT_LE(lu_residual(a0, a, ipiv), 8) << prec_name(p);
  }
}

TEST(LuCore, StopRequestLeavesTheLaterColumns) {
  for (prec p : {prec::s, prec::c, prec::d}) {
    const int64_t m = 100, n = 100;
    matrix a = random_matrix(p, m, n, m, 9);
    const matrix a0 = a;
    std::vector<int64_t> ipiv(100, -9);
    int64_t info = 0;
    reset_reports(0);
    run_front(p, &m, &n, a.data(), &m, ipiv.data(), &info);
    EXPECT_EQ(info, -1002) << prec_name(p);
    ASSERT_EQ(g_steps.size(), 1u);
    const int64_t done = g_steps[0];
    if (p != prec::d) {
      EXPECT_EQ(done, 16);
    }
    for (int64_t j = done; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) ASSERT_EQ(a.get(i, j), a0.get(i, j)) << prec_name(p);
    for (int64_t k = 0; k < done; ++k) EXPECT_GE(ipiv[static_cast<size_t>(k)], 1);
    EXPECT_EQ(ipiv[static_cast<size_t>(done)], -9);
    // The leaf's own factors are there: the first panel is P*L*U of the
    // first `done` columns.
    matrix panel0(p, m, done, m), panel(p, m, done, m);
    for (int64_t j = 0; j < done; ++j)
      for (int64_t i = 0; i < m; ++i) {
        panel0.set(i, j, a0.get(i, j));
        panel.set(i, j, a.get(i, j));
      }
    std::vector<int64_t> piv(ipiv.begin(), ipiv.begin() + done);
    EXPECT_LE(lu_residual(panel0, panel, piv), 8) << prec_name(p);
    // The export turns the stop into INFO = -1002 and leaves its pivots.
    reset_reports(0);
    const int mi = 100;
    std::vector<int> ipiv32(100, -4);
    int info32 = 0;
    run_export(p, &mi, &mi, a.data(), &mi, ipiv32.data(), &info32);
    EXPECT_EQ(info32, -1002);
    reset_reports();
  }
}

int32_t always_stop(const int32_t*, const int32_t*, const char*, int64_t) { return 1; }

TEST(LuCore, EntriesChooseTheirRoad) {
  // The first callback installed stays: a later one is ignored.
  qvn::progress_callback_set(always_stop);
  const int32_t t = 0, step = 3;
  reset_reports();
  EXPECT_EQ(qvn::progress_notify(&t, &step, "DGETRF", 6), 0);
  EXPECT_EQ(g_steps, std::vector<int32_t>{3});
  // M = 0, N = 100: INFO 0, nothing written, no report.
  for (prec p : {prec::s, prec::d, prec::c}) {
    matrix a(p, 1, 100, 1);
    a.set(0, 0, 5);
    const matrix a0 = a;
    const int64_t m = 0, n = 100, lda = 1;
    int64_t ipiv = -1, info = -1;
    reset_reports();
    run_front(p, &m, &n, a.data(), &lda, &ipiv, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(ipiv, -1);
    EXPECT_TRUE(a.same_as(a0));
    EXPECT_TRUE(g_steps.empty());
    // M = 0, N = 5 is the small road, which still writes INFO.
    const int64_t n5 = 5;
    info = -1;
    run_front(p, &m, &n5, a.data(), &lda, &ipiv, &info);
    EXPECT_EQ(info, 0);
    // 16 by 16 is small (no report), 17 by 1 is recursive (one report).
    for (int64_t sz : {16, 17}) {
      const int64_t cols = sz == 16 ? 16 : 1;
      matrix b = random_matrix(p, sz, cols, sz, 3);
      std::vector<int64_t> piv(static_cast<size_t>(cols));
      reset_reports();
      run_front(p, &sz, &cols, b.data(), &sz, piv.data(), &info);
      EXPECT_EQ(info, 0);
      EXPECT_EQ(g_steps.size(), sz == 16 ? 0u : 1u) << prec_name(p) << sz;
    }
  }
}

// With offload off, the offload fronts record status 3 and factor on the
// host; below 8192 they record 1 when offload is on.
TEST(LuCore, OffloadFrontsRecordTheirDecision) {
  auto r = run_in_child([] {
    const int64_t m = 10, n = 10;
    matrix a = random_matrix(prec::s, m, n, m, 1);
    const matrix a0 = a;
    std::vector<int64_t> ipiv(10);
    int64_t info = -1;
    // A status left by an earlier stopped run does not matter here.
    qvn::ao_thread_status_set(qvn::ao_status_failed);
    qvn::sgetrf_offload(&m, &n, a.f.data(), &m, ipiv.data(), &info);
    std::printf("%d %d %d\n", qvn::ao_thread_status_get(), static_cast<int>(info),
                lu_residual(a0, a, ipiv) <= 8 ? 1 : 0);
  });
  EXPECT_EQ(r.out, "3 0 1\n");
  auto on = run_in_child(
      [] {
        const int64_t m = 8192, n = 20;
        matrix a = random_matrix(prec::d, m, n, m, 1);
        std::vector<int64_t> ipiv(20);
        int64_t info = -1;
        qvn::dgetrf_offload(&m, &n, a.d.data(), &m, ipiv.data(), &info);
        std::printf("%d %d\n", qvn::ao_thread_status_get(), static_cast<int>(info));
      },
      {{"QVN_TKR_ENABLE", "1"}});
  EXPECT_EQ(on.out, "1 0\n");
}

}  // namespace


namespace {

// A status of -1 left on the thread by an earlier stopped session run must
// not make a later call return INFO = 0 with nothing computed when its own
// session cannot begin (another thread holds the offload lock): the host
// factorises. The hook stops it after the first leaf, so only 16 columns of
// the 8192-square matrix are ever touched.
TEST(LuCore, StaleStoppedStatusWithABusyLock) {
  auto r = run_in_child(
      [] {
        std::atomic<int> phase{0};
        std::thread holder([&] {
          qvn::ao_lock_enter();
          phase = 1;
          while (phase.load() != 2) std::this_thread::yield();
          qvn::ao_lock_leave();
        });
        while (phase.load() != 1) std::this_thread::yield();
        const int64_t n = 8192;
        float* a = static_cast<float*>(std::calloc(static_cast<size_t>(n * n), sizeof(float)));
        std::vector<int64_t> ipiv(static_cast<size_t>(n), 0);
        for (int64_t i = 0; i < n; ++i) a[i] = static_cast<float>(i % 7 + 1);
        int64_t info = 0;
        qvn::ao_thread_status_set(qvn::ao_status_failed);
        reset_reports(0);
        qvn::sgetrf_offload(&n, &n, a, &n, ipiv.data(), &info);
        phase = 2;
        holder.join();
        std::printf("status %d info %d reports %d ipiv1 %d\n", qvn::ao_thread_status_get(),
                    static_cast<int>(info), static_cast<int>(g_steps.size()),
                    static_cast<int>(ipiv[0]));
        std::free(a);
      },
      {{"QVN_TKR_ENABLE", "1"}});
  EXPECT_EQ(r.out, "status 2 info -1002 reports 1 ipiv1 7\n");
}

}  // namespace

}  // namespace test_lu_core

// Vectors of plane rotations: DLARGV/SLARGV and every member of the
// xLARTV kernels, bitwise against one scalar reference per rounding form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "lapack/svd/band.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_lartv {

namespace {

using qvn_test::target;

// The two rounding forms, element by element, from the old pair.
template <class T>
void ref_separate(T& x, T& y, T c, T s) {
  const T cx = c * x, sy = s * y, cy = c * y, sx = s * x;
  x = cx + sy;
  y = cy - sx;
}
template <class T>
void ref_fused(T& x, T& y, T c, T s) {
  const T sy = s * y, sx = s * x;
  const T nx = std::fma(c, x, sy);
  y = std::fma(c, y, -sx);
  x = nx;
}
// In index order, so a zero increment chains the rotations.
template <class T>
void ref_lartv(bool fused, int64_t n, T* x, int64_t incx, T* y, int64_t incy, const T* c,
               const T* s, int64_t incc) {
  for (int64_t i = 0; i < n; ++i) {
    T& xi = x[i * incx];
    T& yi = y[i * incy];
    if (fused)
      ref_fused(xi, yi, c[i * incc], s[i * incc]);
    else
      ref_separate(xi, yi, c[i * incc], s[i * incc]);
  }
}

struct member {
  target t;
  bool fused;
  qvn::dlartv_fn* d;
  qvn::slartv_fn* s;
};
const member k_members[] = {
    {target::avx512, true, qvn::avx512::dlartv_avx512, qvn::avx512::slartv_avx512},
    {target::avx512_tkr, true, qvn::avx512_tkr::dlartv_avx512_tkr,
     qvn::avx512_tkr::slartv_avx512_tkr},
    {target::avx2, true, qvn::avx2::dlartv_avx2, qvn::avx2::slartv_avx2},
    {target::avx, false, qvn::avx::dlartv_avx, qvn::avx::slartv_avx},
    {target::mc3, false, qvn::mc3::dlartv_mc3, qvn::mc3::slartv_mc3},
    {target::mc, false, qvn::mc::dlartv_mc, qvn::mc::slartv_mc},
    {target::def, false, qvn::def::dlartv_def, qvn::def::slartv_def},
};

// Rotations with c^2 + s^2 = 1 and pairs of mixed magnitude, so that a fused
// and a separately rounded product differ in many elements.
template <class T>
void fill(std::mt19937_64& g, std::vector<T>& x, std::vector<T>& y, std::vector<T>& c,
          std::vector<T>& s) {
  std::uniform_real_distribution<double> u(-1, 1), ang(0, 6.283185307179586);
  for (T& v : x) v = T(u(g) * 3);
  for (T& v : y) v = T(u(g) / 7);
  for (size_t i = 0; i < c.size(); ++i) {
    const double a = ang(g);
    c[i] = T(std::cos(a));
    s[i] = T(std::sin(a));
  }
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

struct incs {
  int64_t x, y, c;
};
// The unit path at the edges of every member's blocks and masked steps;
// the strided path with odd and even counts, a lone unit-stride C of 2,
// and zero increments that chain the rotations on one element.
const int64_t k_unit_sizes[] = {-1, 0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 15, 16, 17, 24, 25, 31, 32, 33, 47, 70};
const incs k_strided[] = {{1, 1, 2}, {2, 3, 1}, {3, 1, 1}, {0, 1, 1}, {1, 2, 0}};
const int64_t k_strided_sizes[] = {1, 2, 5, 8, 17};

template <class T, class Fn>
void check_member(const member& mb, Fn* fn, std::mt19937_64& g) {
  auto run_case = [&](int64_t n, incs in) {
    const int64_t cnt = n > 0 ? n : 0;
    auto len = [&](int64_t inc) { return size_t(cnt == 0 ? 1 : 1 + (cnt - 1) * (inc < 0 ? -inc : inc)); };
    std::vector<T> x(len(in.x)), y(len(in.y)), c(len(in.c)), s(len(in.c));
    fill(g, x, y, c, s);
    std::vector<T> xr = x, yr = y;
    ref_lartv(mb.fused, cnt, xr.data(), in.x, yr.data(), in.y, c.data(), s.data(), in.c);
    fn(&n, x.data(), &in.x, y.data(), &in.y, c.data(), s.data(), &in.c);
    EXPECT_TRUE(same_bits(x, xr) && same_bits(y, yr))
        << qvn_test::target_name(mb.t) << " n " << n << " incs " << in.x << " " << in.y << " "
        << in.c;
  };
  for (int64_t n : k_unit_sizes) run_case(n, {1, 1, 1});
  for (const incs& in : k_strided)
    for (int64_t n : k_strided_sizes) run_case(n, in);
}

TEST(Lartv, MembersMatchTheirRoundingFormBitwise) {
  std::mt19937_64 g(11);
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "member", qvn_test::target_name(mb.t))) continue;
    check_member<double>(mb, mb.d, g);
    check_member<float>(mb, mb.s, g);
  }
}

// The data above must tell the two forms apart, or the table proves little.
TEST(Lartv, TheFormsDifferOnTheTestData) {
  std::mt19937_64 g(11);
  std::vector<double> x(70), y(70), c(70), s(70);
  fill(g, x, y, c, s);
  std::vector<double> xf = x, yf = y;
  ref_lartv(false, 70, x.data(), 1, y.data(), 1, c.data(), s.data(), 1);
  ref_lartv(true, 70, xf.data(), 1, yf.data(), 1, c.data(), s.data(), 1);
  EXPECT_FALSE(same_bits(x, xf) && same_bits(y, yf));
}

// Operands of exactly n elements flush against a guard page: the vector
// steps and masked tails never reach past them.
TEST(Lartv, UnitPathStaysInsideItsOperands) {
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "member", qvn_test::target_name(mb.t))) continue;
    for (int64_t n : {1, 7, 13, 17, 25, 31}) {
      qvn_test::guard_pages gx(256), gy(256), gc(256), gs(256);
      double* x = gx.ending<double>(n);
      double* y = gy.ending<double>(n);
      double* c = gc.ending<double>(n);
      double* s = gs.ending<double>(n);
      float* xs = gx.ending<float>(n);
      float* ys = gy.ending<float>(n);
      float* cs = gc.ending<float>(n);
      float* ss = gs.ending<float>(n);
      for (int64_t i = 0; i < n; ++i) {
        x[i] = 1;
        y[i] = 2;
        c[i] = 0.6;
        s[i] = 0.8;
      }
      const int64_t one = 1;
      mb.d(&n, x, &one, y, &one, c, s, &one);
      EXPECT_DOUBLE_EQ(x[n - 1], 2.2) << qvn_test::target_name(mb.t) << " n " << n;
      EXPECT_DOUBLE_EQ(y[n - 1], 0.4) << qvn_test::target_name(mb.t) << " n " << n;
      for (int64_t i = 0; i < n; ++i) {
        xs[i] = 1;
        ys[i] = 2;
        cs[i] = 0.6f;
        ss[i] = 0.8f;
      }
      mb.s(&n, xs, &one, ys, &one, cs, ss, &one);
      EXPECT_FLOAT_EQ(xs[n - 1], 2.2f) << qvn_test::target_name(mb.t) << " n " << n;
      EXPECT_FLOAT_EQ(ys[n - 1], 0.4f) << qvn_test::target_name(mb.t) << " n " << n;
    }
  }
}

// Each CPU-type code (set through QVN_DEBUG_CPU_TYPE, in a fresh child)
// reaches its own members; an unsupported code ends the process.
TEST(Lartv, DispatchersTakeTheMemberOfEachCpuCode) {
  struct code_case {
    target t;
    const char* level;
  };
  const code_case cases[] = {{target::def, "0"}, {target::mc, "2"},        {target::mc3, "3"},
                             {target::avx, "4"}, {target::avx2, "5"},      {target::avx512_tkr, "8"},
                             {target::avx512, "7"}};
  for (const code_case& cc : cases) {
    if (!qvn_test::can_run_case(cc.t, "CPU code", cc.level)) continue;
    const member* want = nullptr;
    for (const member& mb : k_members)
      if (mb.t == cc.t) want = &mb;
    const auto run = qvn_test::run_in_child(
        [&] {
          std::mt19937_64 g(5);
          bool same = true;
          for (int64_t n : {29, 6}) {
            std::vector<double> x(n), y(n), c(n), s(n);
            fill(g, x, y, c, s);
            std::vector<double> xr = x, yr = y;
            const int64_t one = 1;
            want->d(&n, xr.data(), &one, yr.data(), &one, c.data(), s.data(), &one);
            qvn::dlartv_dispatch(&n, x.data(), &one, y.data(), &one, c.data(), s.data(), &one);
            same = same && same_bits(x, xr) && same_bits(y, yr);
            std::vector<float> xs(n), ys(n), cs(n), ss(n);
            fill(g, xs, ys, cs, ss);
            std::vector<float> xsr = xs, ysr = ys;
            want->s(&n, xsr.data(), &one, ysr.data(), &one, cs.data(), ss.data(), &one);
            qvn::slartv_dispatch(&n, xs.data(), &one, ys.data(), &one, cs.data(), ss.data(), &one);
            same = same && same_bits(xs, xsr) && same_bits(ys, ysr);
          }
          std::printf("%s", same ? "same" : "differs");
        },
        {{"QVN_DEBUG_CPU_TYPE", cc.level}});
    EXPECT_EQ(run.exit_code, 0) << cc.level;
    EXPECT_EQ(run.out, "same") << cc.level;
  }
  for (int which = 0; which < 2; ++which) {
    const auto bad = qvn_test::run_in_child(
        [which] {
          const int64_t n = 1, one = 1;
          double d = 1;
          float f = 1;
          if (which == 0)
            qvn::dlartv_dispatch(&n, &d, &one, &d, &one, &d, &d, &one);
          else
            qvn::slartv_dispatch(&n, &f, &one, &f, &one, &f, &f, &one);
          std::printf("returned");
        },
        {{"QVN_DEBUG_CPU_TYPE", "1"}});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
  }
}

// DLARGV's four branches, with r, c and s checked against their definition.
TEST(Largv, BranchesAndTheirResults) {
  struct row {
    double f, g, c, s, r;
  };
  const double h = 1 / std::sqrt(2.0);
  const row rows[] = {
      {5, 0, 1, 0, 5},            // g = 0: only C written (s, r left as they were)
      {0, 3, 0, 1, 3},            // f = 0
      {3, 4, 0.6, 0.8, 5},        // |f| < |g|
      {4, 3, 0.8, 0.6, 5},        // |f| > |g|
      {-2, 2, -h, h, 2 * std::sqrt(2.0)},  // |f| = |g| takes the |f| <= |g| branch
  };
  std::vector<double> x, y, c(2 * std::size(rows), -7);
  for (const row& r : rows) {
    x.push_back(r.f);
    x.push_back(99);  // a gap: INCX = 2
    y.push_back(r.g);
  }
  const int64_t n = std::size(rows), two = 2, one = 1;
  qvn::DLARGV(&n, x.data(), &two, y.data(), &one, c.data(), &two);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const row& r = rows[i];
    EXPECT_NEAR(c[2 * i], r.c, 1e-15) << i;
    EXPECT_EQ(c[2 * i + 1], -7) << i;
    EXPECT_EQ(x[2 * i + 1], 99) << i;
    if (r.g == 0) {
      EXPECT_EQ(x[2 * i], r.f);
      EXPECT_EQ(y[i], 0.0);
    } else {
      EXPECT_NEAR(y[i], r.s, 1e-15) << i;
      EXPECT_NEAR(x[2 * i], r.r, 4e-15) << i;
    }
  }
  // Single precision, one branch per case, against c*f + s*g = r, c*g = s*f.
  float xf[3] = {1e-3f, -7, 0}, yf[3] = {2.5f, 0.25f, -4}, cf[3];
  const float f0[3] = {1e-3f, -7, 0}, g0[3] = {2.5f, 0.25f, -4};
  const int64_t three = 3;
  qvn::SLARGV(&three, xf, &one, yf, &one, cf, &one);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(cf[i] * f0[i] + yf[i] * g0[i], xf[i], 4e-6f * std::fabs(xf[i])) << i;
    EXPECT_NEAR(cf[i] * g0[i] - yf[i] * f0[i], 0.0f, 4e-6f * std::fabs(xf[i])) << i;
    EXPECT_NEAR(cf[i] * cf[i] + yf[i] * yf[i], 1.0f, 1e-6f) << i;
  }
}

}  // namespace

}  // namespace test_lartv

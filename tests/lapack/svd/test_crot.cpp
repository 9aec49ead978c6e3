// Complex plane rotations: the generator's fixed cases and its defining
// identity, each target's kernel bitwise against the scalar program of its
// arithmetic form (element by element, following the kernel's split into
// peel, blocks and masked passes), bounds against guard pages, and the
// dispatcher's choice per CPU code.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blas1/level1_b.h"
#include "lapack/rotations/crot.h"
#include "lapack/svd/gebrd_support.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_crot {

namespace {

using cf = std::complex<float>;

// ---- scalar programs of the arithmetic forms ----------------------------------------------
enum class ref_form { U, A, B, peel512, tail512, masked_tkr };

float fl(double v) { return static_cast<float>(v); }

// One element pair (x, y) := (c*x + s*y, c*y - conj(s)*x) in the given form.
void ref_elem(ref_form f, float c, float sr, float si, float* x, float* y) {
  const float xr = x[0], xi = x[1], yr = y[0], yi = y[1];
  float ur, ui, vr, vi;
  switch (f) {
    case ref_form::U:
    case ref_form::masked_tkr:
      ur = fl(fl(sr * xr) + fl(si * xi));
      ui = fl(fl(sr * xi) - fl(si * xr));
      vr = fl(fl(sr * yr) - fl(si * yi));
      vi = fl(fl(sr * yi) + fl(si * yr));
      break;
    case ref_form::A:
    case ref_form::tail512:
      ur = std::fma(sr, xr, fl(si * xi));
      ui = std::fma(sr, xi, -fl(si * xr));
      vr = std::fma(sr, yr, -fl(si * yi));
      vi = std::fma(sr, yi, fl(si * yr));
      break;
    default:  // B, peel512
      ur = std::fma(sr, xr, fl(si * xi));
      ui = std::fma(-si, xr, fl(sr * xi));
      vr = std::fma(sr, yr, -fl(si * yi));
      vi = std::fma(si, yr, fl(sr * yi));
      break;
  }
  float pyr, pyi, pxr, pxi;  // c*y and c*x where the form rounds them on their own
  switch (f) {
    case ref_form::U:
      y[0] = fl(fl(c * yr) - ur);
      y[1] = fl(fl(c * yi) - ui);
      x[0] = fl(fl(c * xr) + vr);
      x[1] = fl(fl(c * xi) + vi);
      return;
    case ref_form::A:
    case ref_form::B:
      y[0] = std::fma(c, yr, -ur);
      y[1] = std::fma(c, yi, -ui);
      x[0] = std::fma(c, xr, vr);
      x[1] = std::fma(c, xi, vi);
      return;
    case ref_form::peel512:
      pyr = std::fma(yr, c, -fl(yi * 0.0f));
      pyi = std::fma(yr, 0.0f, fl(yi * c));
      pxr = std::fma(xr, c, -fl(xi * 0.0f));
      pxi = std::fma(xr, 0.0f, fl(xi * c));
      break;
    case ref_form::tail512:
      pyr = std::fma(yr, c, -fl(yi * 0.0f));
      pyi = std::fma(yi, c, fl(yr * 0.0f));
      pxr = std::fma(xr, c, -fl(xi * 0.0f));
      pxi = std::fma(xi, c, fl(xr * 0.0f));
      break;
    default:  // masked_tkr
      pyr = fl(fl(yr * c) - fl(yi * 0.0f));
      pyi = fl(fl(yr * 0.0f) + fl(yi * c));
      pxr = fl(fl(xr * c) - fl(xi * 0.0f));
      pxi = fl(fl(xr * 0.0f) + fl(xi * c));
      break;
  }
  y[0] = fl(pyr - ur);
  y[1] = fl(pyi - ui);
  x[0] = fl(pxr + vr);
  x[1] = fl(pxi + vi);
}

// Which form each element of a unit-stride call gets, from the kernel's
// split rules (yaddr: the address of cy).
using split_fn = ref_form (*)(int64_t n, uintptr_t yaddr, int64_t i);
ref_form split_u(int64_t, uintptr_t, int64_t) { return ref_form::U; }
ref_form split_a(int64_t, uintptr_t, int64_t) { return ref_form::A; }
ref_form split_avx512(int64_t n, uintptr_t y, int64_t i) {
  int64_t start = 0;
  if (n >= 116) {
    const int64_t m64 = int64_t(y % 64);
    int64_t peel = (m64 == 0 || y % 8 != 0) ? 0 : (64 - m64) / 8;
    peel = std::min(peel, n);
    if (i < peel) return ref_form::peel512;
    start = peel;
  }
  const int64_t end = n - (n - start) % 8;
  return i < end ? ref_form::B : ref_form::tail512;
}
ref_form split_tkr(int64_t n, uintptr_t y, int64_t i) {
  int64_t start = 0;
  if (n >= 726) {
    if (y % 8 != 0) return ref_form::masked_tkr;
    const int64_t m64 = int64_t(y % 64);
    start = std::min<int64_t>(m64 == 0 ? 0 : (64 - m64) / 8, n);
    if (i < start) return ref_form::masked_tkr;
  }
  const int64_t end = n - (n - start) % 16;
  return i < end ? ref_form::U : ref_form::masked_tkr;
}

struct kernel {
  qvn_test::target t;
  const char* name;
  qvn::crot_fn* fn;
  split_fn unit;     // forms of a unit-stride call
  ref_form strided;  // form of every other call
};

const kernel k_kernels[] = {
    {qvn_test::target::def, "crot_def", qvn::def::crot_def, split_u, ref_form::U},
    {qvn_test::target::cbwr, "crot_cbwr", qvn::cbwr::crot_cbwr, split_u, ref_form::U},
    {qvn_test::target::avx, "crot_avx", qvn::avx::crot_avx, split_u, ref_form::U},
    {qvn_test::target::avx2, "crot_avx2", qvn::avx2::crot_avx2, split_a, ref_form::A},
    {qvn_test::target::avx512, "crot_avx512", qvn::avx512::crot_avx512, split_avx512, ref_form::A},
    {qvn_test::target::avx512_tkr, "crot_avx512_tkr", qvn::avx512_tkr::crot_avx512_tkr, split_tkr,
     ref_form::U},
};

// Values of many magnitudes, so that fused and separate roundings differ.
std::vector<float> values(size_t count, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-6, 6);
  std::vector<float> v(count);
  for (float& x : v) x = std::ldexp(u(gen), e(gen));
  return v;
}

// Runs the kernel on n pairs with the given strides, cx and cy starting
// xoff and yoff floats past a 64-byte boundary, and compares with the form
// program element by element. Returns the number of differing floats.
int64_t run_case(const kernel& k, int64_t n, int64_t incx, int64_t incy, int64_t xoff,
                 int64_t yoff, float c, cf s) {
  const int64_t nn = std::max<int64_t>(n, 1);
  const int64_t lx = 2 * (1 + (nn - 1) * std::llabs(incx)), ly = 2 * (1 + (nn - 1) * std::llabs(incy));
  // Room for the shift to a 64-byte boundary and the offset.
  std::vector<float> bx(lx + 96), by(ly + 96);
  float* x = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(bx.data()) + 63) & ~uintptr_t(63)) + xoff;
  float* y = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(by.data()) + 63) & ~uintptr_t(63)) + yoff;
  const auto vx = values(lx, 5u + unsigned(n)), vy = values(ly, 9u + unsigned(n));
  std::copy(vx.begin(), vx.end(), x);
  std::copy(vy.begin(), vy.end(), y);
  std::vector<float> ex(x, x + lx), ey(y, y + ly);
  const bool unit = incx == 1 && incy == 1;
  int64_t ix = incx >= 0 ? 0 : (1 - n) * incx, iy = incy >= 0 ? 0 : (1 - n) * incy;
  for (int64_t i = 0; i < n; ++i, ix += incx, iy += incy)
    ref_elem(unit ? k.unit(n, reinterpret_cast<uintptr_t>(y), i) : k.strided, c, s.real(),
             s.imag(), &ex[2 * ix], &ey[2 * iy]);
  const float sv[2] = {s.real(), s.imag()};
  k.fn(&n, x, &incx, y, &incy, &c, sv);
  int64_t bad = 0;
  for (int64_t i = 0; i < lx; ++i) bad += std::memcmp(&ex[i], &x[i], 4) != 0;
  for (int64_t i = 0; i < ly; ++i) bad += std::memcmp(&ey[i], &y[i], 4) != 0;
  return bad;
}

TEST(Crot, KernelsFollowTheirForms) {
  const float c = 0.8113f;
  const cf s(0.4271f, -0.3987f);
  struct shape {
    int64_t n, incx, incy, xoff, yoff;
  };
  // Unit strides across every split threshold and alignment of cy (2
  // floats = one element, 1 float = not 8-byte aligned), then other
  // strides, negative ones included.
  std::vector<shape> cases;
  for (int64_t n : {0, -2, 1, 2, 3, 7, 8, 9, 15, 16, 17, 33, 115, 116, 123, 725, 726, 741})
    for (int64_t yoff : {0, 2, 6, 1}) cases.push_back({n, 1, 1, 3, yoff});
  for (const shape s2 : {shape{9, -1, -1, 0, 0}, shape{10, 2, -3, 1, 0}, shape{5, 1, 2, 0, 0},
                         shape{4, 0, 1, 0, 0}, shape{130, -1, 1, 0, 0}})
    cases.push_back(s2);
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.t, "kernel", k.name)) continue;
    for (const shape& sh : cases) {
      EXPECT_EQ(run_case(k, sh.n, sh.incx, sh.incy, sh.xoff, sh.yoff, c, s), 0)
          << k.name << " n " << sh.n << " inc " << sh.incx << "," << sh.incy << " yoff "
          << sh.yoff;
    }
  }
  // The forms do round differently on these data, so the checks above
  // tell them apart.
  const auto vx = values(64, 1u), vy = values(64, 2u);
  int differ_ua = 0, differ_ab = 0;
  for (int i = 0; i < 64; i += 2) {
    float xu[2] = {vx[i], vx[i + 1]}, yu[2] = {vy[i], vy[i + 1]};
    float xa[2] = {vx[i], vx[i + 1]}, ya[2] = {vy[i], vy[i + 1]};
    float xb[2] = {vx[i], vx[i + 1]}, yb[2] = {vy[i], vy[i + 1]};
    ref_elem(ref_form::U, c, s.real(), s.imag(), xu, yu);
    ref_elem(ref_form::A, c, s.real(), s.imag(), xa, ya);
    ref_elem(ref_form::B, c, s.real(), s.imag(), xb, yb);
    differ_ua += std::memcmp(xu, xa, 8) != 0 || std::memcmp(yu, ya, 8) != 0;
    differ_ab += std::memcmp(xb, xa, 8) != 0 || std::memcmp(yb, ya, 8) != 0;
  }
  EXPECT_GT(differ_ua, 0);
  EXPECT_GT(differ_ab, 0);
}

// In the masked passes c*y is a complex product with (c, 0): an infinite
// imaginary part turns the real part into NaN there, not in the blocks.
TEST(Crot, MaskedPassesSpreadInfinity) {
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.t, "kernel", k.name)) continue;
    const bool masked = k.t == qvn_test::target::avx512 || k.t == qvn_test::target::avx512_tkr;
    for (int64_t n : {3, 16}) {  // all masked for n = 3; all blocks for n = 16
      std::vector<float> x(2 * n, 1.0f), y(2 * n, 1.0f);
      y[1] = std::numeric_limits<float>::infinity();
      const float c = 0.5f, s[2] = {0.0f, 0.0f};
      const int64_t one = 1;
      k.fn(&n, x.data(), &one, y.data(), &one, &c, s);
      EXPECT_EQ(std::isnan(y[0]), masked && n == 3) << k.name << " n " << n;
      EXPECT_TRUE(std::isinf(y[1])) << k.name;
    }
  }
}

// Masked heads and tails never touch memory past the operands.
TEST(Crot, StaysInsideTheOperands) {
  const float c = 0.6f, s[2] = {0.48f, 0.64f};
  for (const kernel& k : k_kernels) {
    if (!qvn_test::can_run_case(k.t, "kernel", k.name)) continue;
    for (int64_t n : {1, 5, 13, 117, 733}) {
      qvn_test::guard_pages gx(8 * n + 64), gy(8 * n + 64);
      ASSERT_NE(gx.map, nullptr);
      ASSERT_NE(gy.map, nullptr);
      // cy 8-byte but not 64-byte aligned, against the upper guard; cx
      // against the lower one.
      float* y = gy.ending<float>(2 * n);
      float* x = gx.starting<float>();
      for (int64_t i = 0; i < 2 * n; ++i) x[i] = y[i] = 1.0f;
      const int64_t one = 1;
      k.fn(&n, x, &one, y, &one, &c, s);
      float* y2 = gy.starting<float>() + 2;  // head peel next to the lower guard
      float* x2 = gx.ending<float>(2 * n);
      k.fn(&n, x2, &one, y2, &one, &c, s);
      SUCCEED();
    }
  }
}

// ---- dispatcher -------------------------------------------------------------------------
TEST(Crot, DispatchTakesTheKernelOfEachCode) {
  struct pick {
    qvn_test::target t;
    const char* level;
    const char* cbwr;
    qvn::crot_fn* fn;
  };
  const pick picks[] = {
      {qvn_test::target::def, "0", nullptr, qvn::def::crot_def},
      {qvn_test::target::mc, "2", nullptr, qvn::mc::crot_mc},
      {qvn_test::target::mc, "2", "COMPATIBLE", qvn::cbwr::crot_cbwr},
      {qvn_test::target::mc3, "3", nullptr, qvn::mc3::crot_mc3},
      {qvn_test::target::avx, "4", nullptr, qvn::avx::crot_avx},
      {qvn_test::target::avx2, "5", nullptr, qvn::avx2::crot_avx2},
      {qvn_test::target::avx512_tkr, "8", nullptr, qvn::avx512_tkr::crot_avx512_tkr},
      {qvn_test::target::avx512, "7", nullptr, qvn::avx512::crot_avx512},
  };
  for (const pick& p : picks) {
    if (!qvn_test::can_run_case(p.t, "CPU code", p.level)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", p.level}};
    if (p.cbwr) env.push_back({"QVN_CBWR", p.cbwr});
    const auto run = qvn_test::run_in_child(
        [&] {
          const int64_t n = 37, one = 1;
          const auto x0 = values(2 * n, 3u), y0 = values(2 * n, 4u);
          std::vector<float> x = x0, y = y0, x2 = x0, y2 = y0;
          const float c = 0.8113f, s[2] = {0.4271f, -0.3987f};
          p.fn(&n, x.data(), &one, y.data(), &one, &c, s);
          qvn::crot_dispatch(&n, x2.data(), &one, y2.data(), &one, &c, s);
          const bool same = x == x2 && y == y2;
          std::printf("%s", same ? "same" : "differ");
        },
        env);
    EXPECT_EQ(run.out, "same") << p.level << (p.cbwr ? p.cbwr : "");
  }
  // The mc kernel rounds differently from the reproducible one, so the two
  // picks for code 2 are told apart above.
  const auto bad = qvn_test::run_in_child(
      [] {
        const int64_t n = 1, one = 1;
        float x[2] = {1, 0}, y[2] = {0, 1}, c = 1, s[2] = {0, 0};
        qvn::crot_dispatch(&n, x, &one, y, &one, &c, s);
        std::printf("returned");
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
}

// ---- the generator ----------------------------------------------------------------------
// [cs sn; -conj(sn) cs]*(f, g) = (r, 0) and cs^2 + |sn|^2 = 1, relative to
// the size of the pair.
void expect_rotation(cf f, cf g) {
  float cs = -9, sn[2] = {-9, -9}, r[2] = {-9, -9};
  const float fv[2] = {f.real(), f.imag()}, gv[2] = {g.real(), g.imag()};
  qvn::CLARTG(fv, gv, &cs, sn, r);
  const std::complex<double> fd(f), gd(g), snd(sn[0], sn[1]), rd(r[0], r[1]);
  const double scale = std::max(std::abs(fd), std::abs(gd));
  const double tol = 8 * std::numeric_limits<float>::epsilon() * scale;
  EXPECT_LT(std::abs(double(cs) * fd + snd * gd - rd), tol) << f << g;
  EXPECT_LT(std::abs(-std::conj(snd) * fd + double(cs) * gd), tol) << f << g;
  EXPECT_NEAR(double(cs) * cs + std::norm(snd), 1.0, 1e-6) << f << g;
  EXPECT_GE(cs, 0.0f);
  // The reference LAPACK computes the same rotation (by other steps).
  const auto& ref = qvn_test::ref_bidiag_get();
  if (!ref.ok) return;
  float rcs = 0, rsn[2] = {0, 0}, rr[2] = {0, 0};
  ref.clartg(fv, gv, &rcs, rsn, rr);
  EXPECT_NEAR(cs, rcs, 4e-7f) << f << g;
  EXPECT_LT(std::abs(snd - std::complex<double>(rsn[0], rsn[1])), 4e-7) << f << g;
  EXPECT_LT(std::abs(rd - std::complex<double>(rr[0], rr[1])), tol) << f << g;
}

TEST(Clartg, RotatesAcrossTheRange) {
  for (const auto& p : {std::pair<cf, cf>{cf(3, 4), cf(1, -2)}, {cf(-1, 0.5f), cf(2e-3f, 7)},
                        {cf(3e30f, 4e30f), cf(1e30f, -2e29f)},      // scaled down
                        {cf(3e-30f, 4e-30f), cf(1e-30f, -2e-30f)},  // scaled up
                        {cf(1e-30f, 2e-30f), cf(1, 1)},             // f negligible
                        {cf(0.5f, -2), cf(1e25f, 3e25f)},           // f negligible, |f| > 1
                        {cf(0, 0), cf(3, -4)}, {cf(2, 0), cf(0, 0)}})
    expect_rotation(p.first, p.second);
}

TEST(Clartg, FixedCases) {
  struct fixed {
    cf f, g;
    float cs;
    cf sn, r;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const fixed& t : {
           fixed{cf(1e-20f, -3e-21f), cf(0, 0), 1, cf(0, 0), cf(1e-20f, -3e-21f)},  // tiny, g = 0
           fixed{cf(1.5f, -2), cf(0, -0.0f), 1, cf(0, 0), cf(1.5f, -2)},           // g = 0
           fixed{cf(1e-20f, 0), cf(nan, 1e-20f), 1, cf(0, 0), cf(1e-20f, 0)},      // |g| NaN
           fixed{cf(0, 0), cf(3, -4), 0, cf(0.6f, 0.8f), cf(5, 0)},               // f = 0
       }) {
    float cs = -9, sn[2] = {-9, -9}, r[2] = {-9, -9};
    const float fv[2] = {t.f.real(), t.f.imag()}, gv[2] = {t.g.real(), t.g.imag()};
    qvn::CLARTG(fv, gv, &cs, sn, r);
    EXPECT_EQ(cs, t.cs) << t.f << t.g;
    EXPECT_EQ(cf(sn[0], sn[1]), t.sn) << t.f << t.g;
    EXPECT_EQ(cf(r[0], r[1]), t.r) << t.f << t.g;
  }
}

// Infinite input must not keep the scaling loop running; it comes back.
TEST(Clartg, InfiniteInputEnds) {
  const float inf = std::numeric_limits<float>::infinity();
  for (const auto& p : {std::pair<cf, cf>{cf(inf, 0), cf(1, 0)}, {cf(1, 0), cf(0, -inf)},
                        {cf(inf, inf), cf(inf, 1)}}) {
    float cs = -9, sn[2], r[2];
    const float fv[2] = {p.first.real(), p.first.imag()}, gv[2] = {p.second.real(), p.second.imag()};
    qvn::CLARTG(fv, gv, &cs, sn, r);
    EXPECT_NE(cs, -9.0f);
  }
}

}  // namespace

}  // namespace test_crot

// The multishift sweep's reflector kernels: every member bitwise against the
// scalar program of its arithmetic form on every path (main loop, masked
// passes, single rows), operands against guard pages, accuracy against long
// double, and the dispatchers' choice per CPU code.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lapack/eigen/kernels/laqr5_refl.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_eigsweep_refl {

using namespace qvn;

namespace {

struct cf {
  float r, i;
};

// ---- reference programs, one per arithmetic form -------------------------
enum class form { separate, fused_vector, fused_single };

// d*c, d the data and c the coefficient.
cf mul(form f, cf d, cf c) {
  switch (f) {
    case form::separate: {
      const float a = d.r * c.r, b = d.i * c.i, e = d.r * c.i, g = d.i * c.r;
      return {a - b, e + g};
    }
    case form::fused_vector: {
      const float b = d.i * c.i, g = d.i * c.r;
      return {std::fma(d.r, c.r, -b), std::fma(d.r, c.i, g)};
    }
    case form::fused_single: {
      const float b = c.i * d.i, g = c.i * d.r;
      return {std::fma(c.r, d.r, -b), std::fma(c.r, d.i, g)};
    }
  }
  return {};
}
cf add(cf a, cf b) { return {a.r + b.r, a.i + b.i}; }
cf sub(cf a, cf b) { return {a.r - b.r, a.i - b.i}; }
cf conj(cf a) { return {a.r, -a.i}; }

// One row in form f; z null for the 2-element form.
void ref_row(form f, cf* x, cf* y, cf* z, cf tau, cf w2, cf w3) {
  cf t = add(*x, mul(f, *y, w2));
  if (z) t = add(t, mul(f, *z, w3));
  const cf s = mul(f, t, tau);
  *x = sub(*x, s);
  *y = sub(*y, mul(f, s, conj(w2)));
  if (z) *z = sub(*z, mul(f, s, conj(w3)));
}

// ---- the members and the path each row takes -------------------------------
enum class rest { single, masked_above_4, masked };

struct member {
  const char* name;
  qvn_test::target t;
  crefl3_fn* f3;
  crefl2_fn* f2;
  bool fused;
  int64_t step;     // rows per main-loop pass
  rest rest3, rest2;
};

const member k_members[] = {
    {"def", qvn_test::target::def, def::claqr5_refl3_def, def::claqr5_refl2_def, false, 2,
     rest::single, rest::single},
    {"mc", qvn_test::target::mc, mc::claqr5_refl3_mc, mc::claqr5_refl2_mc, false, 2, rest::single,
     rest::single},
    {"mc3", qvn_test::target::mc3, mc3::claqr5_refl3_mc3, mc3::claqr5_refl2_mc3, false, 2,
     rest::single, rest::single},
    {"avx", qvn_test::target::avx, avx::claqr5_refl3_avx, avx::claqr5_refl2_avx, false, 4,
     rest::single, rest::single},
    {"avx2", qvn_test::target::avx2, avx2::claqr5_refl3_avx2, avx2::claqr5_refl2_avx2, true, 4,
     rest::single, rest::single},
    {"avx512", qvn_test::target::avx512, avx512::claqr5_refl3_avx512, avx512::claqr5_refl2_avx512,
     true, 8, rest::masked_above_4, rest::masked},
    {"avx512_tkr", qvn_test::target::avx512_tkr, avx512_tkr::claqr5_refl3_avx512_tkr,
     avx512_tkr::claqr5_refl2_avx512_tkr, true, 16, rest::masked_above_4, rest::masked},
};

// The form of row i of n for member m.
form row_form(const member& m, bool three, int64_t n, int64_t i) {
  if (!m.fused) return form::separate;
  const int64_t main = n / m.step * m.step, r = n - main;
  if (i < main) return form::fused_vector;
  const rest how = three ? m.rest3 : m.rest2;
  const bool masked = how == rest::masked || (how == rest::masked_above_4 && r > 4);
  return masked ? form::fused_vector : form::fused_single;
}

void reference(const member& m, bool three, int64_t n, cf* x, cf* y, cf* z, cf tau, cf w2,
               cf w3) {
  for (int64_t i = 0; i < n; ++i)
    ref_row(row_form(m, three, n, i), x + i, y + i, three ? z + i : nullptr, tau, w2, w3);
}

// Data with widely spread magnitudes and signs, so that the forms round
// differently.
struct lcg {
  uint32_t s;
  float next() {
    s = s * 1664525u + 1013904223u;
    const float u = static_cast<float>(s >> 8) * 0x1p-24f - 0.5f;
    const int e = static_cast<int>((s >> 3) % 9) - 4;
    return std::ldexp(u, e) + (u > 0 ? 1.0f / 3.0f : -0.7f);
  }
  cf c() { return {next(), next()}; }
};

bool same_bits(const std::vector<cf>& a, const std::vector<cf>& b) {
  return std::memcmp(a.data(), b.data(), a.size() * sizeof(cf)) == 0;
}

const int64_t k_sizes[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 31, 37};

TEST(EigsweepRefl, EveryMemberMatchesItsFormBitwise) {
  for (const member& m : k_members) {
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    for (bool three : {true, false}) {
      for (int64_t n : k_sizes) {
        lcg g{static_cast<uint32_t>(n * 7 + (three ? 1 : 0))};
        const int64_t pad = 3;  // rows past n that must stay untouched
        std::vector<cf> x(n + pad), y(n + pad), z(n + pad);
        for (auto* v : {&x, &y, &z})
          for (cf& e : *v) e = g.c();
        const cf tau = g.c(), w2 = g.c(), w3 = g.c();
        std::vector<cf> rx = x, ry = y, rz = z;
        reference(m, three, n, rx.data(), ry.data(), rz.data(), tau, w2, w3);
        const int64_t one = 1;
        if (three)
          m.f3(&n, &x[0].r, &one, &y[0].r, &one, &z[0].r, &one, &tau.r, &w2.r, &w3.r);
        else
          m.f2(&n, &x[0].r, &one, &y[0].r, &one, &tau.r, &w2.r);
        EXPECT_TRUE(same_bits(x, rx) && same_bits(y, ry) && same_bits(z, rz))
            << m.name << (three ? " refl3" : " refl2") << " n=" << n;
      }
    }
  }
}

// The inputs above must tell the forms apart, or a member computing in the
// wrong form would pass.
TEST(EigsweepRefl, TheFormsRoundApart) {
  lcg g{99};
  int differ_sv = 0, differ_vs = 0;
  for (int k = 0; k < 64; ++k) {
    cf x[3][3];
    for (auto& row : x)
      for (cf& e : row) e = g.c();
    const cf tau = g.c(), w2 = g.c(), w3 = g.c();
    cf a[3], b[3], c[3];
    std::memcpy(a, x[0], sizeof a), std::memcpy(b, x[0], sizeof b), std::memcpy(c, x[0], sizeof c);
    ref_row(form::separate, &a[0], &a[1], &a[2], tau, w2, w3);
    ref_row(form::fused_vector, &b[0], &b[1], &b[2], tau, w2, w3);
    ref_row(form::fused_single, &c[0], &c[1], &c[2], tau, w2, w3);
    differ_sv += std::memcmp(a, b, sizeof a) != 0;
    differ_vs += std::memcmp(b, c, sizeof b) != 0;
  }
  EXPECT_GT(differ_sv, 16);
  EXPECT_GT(differ_vs, 16);
}

// Accuracy of every member against the formula evaluated in long double.
TEST(EigsweepRefl, AgreesWithLongDouble) {
  using ld = std::complex<long double>;
  for (const member& m : k_members) {
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    int64_t n = 37;
    lcg g{5};
    std::vector<cf> x(n), y(n), z(n);
    for (auto* v : {&x, &y, &z})
      for (cf& e : *v) e = g.c();
    const cf tau = g.c(), w2 = g.c(), w3 = g.c();
    const std::vector<cf> x0 = x, y0 = y, z0 = z;
    const int64_t one = 1;
    m.f3(&n, &x[0].r, &one, &y[0].r, &one, &z[0].r, &one, &tau.r, &w2.r, &w3.r);
    auto L = [](cf a) { return ld(a.r, a.i); };
    for (int64_t i = 0; i < n; ++i) {
      const ld s = L(tau) * ((L(x0[i]) + L(w2) * L(y0[i])) + L(w3) * L(z0[i]));
      const ld ex = L(x0[i]) - s, ey = L(y0[i]) - s * std::conj(L(w2)),
               ez = L(z0[i]) - s * std::conj(L(w3));
      const long double tol = 64 * 0x1p-24L * (1 + std::abs(s) * 4);
      EXPECT_LT(std::abs(L(x[i]) - ex), tol) << m.name << " row " << i;
      EXPECT_LT(std::abs(L(y[i]) - ey), tol) << m.name << " row " << i;
      EXPECT_LT(std::abs(L(z[i]) - ez), tol) << m.name << " row " << i;
    }
  }
}

// Operands flush against a guard page at either end: a read or write past
// the n elements faults. Every path length of the widest members is placed.
TEST(EigsweepRefl, StaysInsideItsOperands) {
  const int64_t sizes[] = {1, 3, 4, 5, 7, 8, 13, 16, 17, 23};
  qvn_test::guard_pages gx(4096), gy(4096), gz(4096);
  ASSERT_TRUE(gx.map && gy.map && gz.map);
  const cf tau{0.5f, -0.25f}, w2{0.75f, 0.125f}, w3{-0.5f, 0.375f};
  const int64_t one = 1;
  for (const member& m : k_members) {
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    for (int64_t n : sizes) {
      for (bool at_end : {true, false}) {
        auto place = [&](const qvn_test::guard_pages& g) {
          float* p = at_end ? g.ending<float>(2 * n) : g.starting<float>();
          for (int64_t i = 0; i < 2 * n; ++i) p[i] = static_cast<float>(i % 5) - 1.5f;
          return p;
        };
        float *x = place(gx), *y = place(gy), *z = place(gz);
        m.f3(&n, x, &one, y, &one, z, &one, &tau.r, &w2.r, &w3.r);
        m.f2(&n, x, &one, y, &one, &tau.r, &w2.r);
      }
    }
  }
  SUCCEED();
}

// n <= 0 touches nothing (the operands lie on a page no access may touch);
// tau = 0 leaves finite data unchanged; increments are never read.
TEST(EigsweepRefl, EmptyZeroTauAndIgnoredIncrements) {
  float* none = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  ASSERT_NE(none, nullptr);
  const cf tau{0.5f, -0.25f}, w2{0.75f, 0.125f}, w3{-0.5f, 0.375f}, zero{0, 0};
  const int64_t one = 1, seven = 7, minus = -3;
  for (const member& m : k_members) {
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    for (int64_t n : {int64_t{0}, int64_t{-1}}) {
      m.f3(&n, none, &one, none, &one, none, &one, &tau.r, &w2.r, &w3.r);
      m.f2(&n, none, &one, none, &one, &tau.r, &w2.r);
    }
    int64_t n = 21;
    lcg g{11};
    std::vector<cf> x(n), y(n), z(n);
    for (auto* v : {&x, &y, &z})
      for (cf& e : *v) e = g.c();
    const std::vector<cf> x0 = x, y0 = y, z0 = z;
    m.f3(&n, &x[0].r, &one, &y[0].r, &one, &z[0].r, &one, &zero.r, &w2.r, &w3.r);
    m.f2(&n, &x[0].r, &one, &y[0].r, &one, &zero.r, &w2.r);
    EXPECT_TRUE(same_bits(x, x0) && same_bits(y, y0) && same_bits(z, z0)) << m.name;
    // Strides 7 and -3 give the same result as 1: the vectors are contiguous.
    std::vector<cf> a = x0, b = y0, c = z0;
    m.f3(&n, &x[0].r, &one, &y[0].r, &one, &z[0].r, &one, &tau.r, &w2.r, &w3.r);
    m.f3(&n, &a[0].r, &seven, &b[0].r, &minus, &c[0].r, &seven, &tau.r, &w2.r, &w3.r);
    EXPECT_TRUE(same_bits(x, a) && same_bits(y, b) && same_bits(z, c)) << m.name;
  }
}

// Each CPU code's dispatchers keep that code's members (fresh child per
// code: the slots are filled once per process).
TEST(EigsweepRefl, DispatchersTakeTheMemberOfTheCpuCode) {
  const char* levels[] = {"0", "2", "3", "4", "5", "7", "8"};  // in k_members order
  for (size_t k = 0; k < sizeof levels / sizeof levels[0]; ++k) {
    const member& m = k_members[k];
    if (!qvn_test::can_run_case(m.t, "CPU code", levels[k])) continue;
    const auto run = qvn_test::run_in_child(
        [&] {
          int64_t n = 3;
          const int64_t one = 1;
          cf x[3] = {{1, 2}, {3, 4}, {5, 6}}, y[3] = {{1, 2}, {3, 4}, {5, 6}},
             z[3] = {{1, 2}, {3, 4}, {5, 6}};
          const cf c{0.5f, 0.25f};
          crefl3_apply_dispatch(&n, &x[0].r, &one, &y[0].r, &one, &z[0].r, &one, &c.r, &c.r, &c.r);
          crefl2_apply_dispatch(&n, &x[0].r, &one, &y[0].r, &one, &c.r, &c.r);
          const bool ok = crefl3_apply_slot.load() == m.f3 && crefl2_apply_slot.load() == m.f2;
          std::printf("%s", ok ? "ok" : "wrong member");
        },
        {{"QVN_DEBUG_CPU_TYPE", levels[k]}});
    EXPECT_EQ(run.exit_code, 0) << m.name;
    EXPECT_EQ(run.out, "ok") << m.name;
  }
}

}  // namespace

}  // namespace test_eigsweep_refl

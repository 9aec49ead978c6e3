// Single-complex small-matrix LU kernels: every member bitwise against a
// scalar reference of its arithmetic form on a table of shapes and scales
// (reciprocal and both division branches), the long-double residual, the
// documented edge values, nothing touched outside the operands, and the
// dispatcher's choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "lapack/lu/cgetrf_small.h"
#include "lapack/lu/lu.h"
#include "lapack/lu/lu_small_s_ref.h"
#include "runtime/cpu.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_lu_small_sc_complex {

using namespace qvn;
using qvn_test::target;

namespace {

struct form {
  bool fused, spdiv, tkr;
  bool u_leads = false;  // the update product led by the pivot-row element (a foil, no member)
};
struct member {
  target t;
  int32_t code;
  const char* name;
  cgetrf_small_fn* fn;
  form f;
};
const member members[] = {
    {target::avx512, 7, "cgetrf_small_avx512", avx512::cgetrf_small_avx512, {true, true, false}},
    {target::avx512_tkr, 6, "cgetrf_small_avx512_tkr", avx512_tkr::cgetrf_small_avx512_tkr,
     {true, true, true}},
    {target::avx2, 5, "cgetrf_small_avx2", avx2::cgetrf_small_avx2, {true, false, false}},
    {target::avx, 4, "cgetrf_small_avx", avx::cgetrf_small_avx, {false, false, false}},
    {target::mc3, 3, "cgetrf_small_mc3", mc3::cgetrf_small_mc3, {false, false, false}},
    {target::mc, 2, "cgetrf_small_mc", mc::cgetrf_small_mc, {false, false, false}},
    {target::def, 0, "cgetrf_small_def", def::cgetrf_small_def, {false, false, false}},
};
bool runnable(const member& mb) { return qvn_test::can_run_case(mb.t, "LU kernel", mb.name); }

const float nan_ = std::numeric_limits<float>::quiet_NaN();
const float inf_ = std::numeric_limits<float>::infinity();

// ---- reference: one plain loop, the element pairs as two floats ----------
struct z {
  float r, i;
};
z mul(const form& f, z a, z b) {
  if (f.fused) return {std::fma(a.r, b.r, -(a.i * b.i)), std::fma(a.r, b.i, a.i * b.r)};
  const float rr = a.r * b.r, ii = a.i * b.i, ri = a.r * b.i, ir = a.i * b.r;
  return {rr - ii, ri + ir};
}
float meas(z a) { return std::fabs(a.r) + std::fabs(a.i); }
z rec(z p) {
  const double pr = p.r, pi = p.i, d = pr * pr + pi * pi;
  return {static_cast<float>((1.0 * pr + 0.0 * pi) / d), static_cast<float>((0.0 * pr - 1.0 * pi) / d)};
}
z ddiv(z x, z p) {
  const double pr = p.r, pi = p.i, xr = x.r, xi = x.i, d = pr * pr + pi * pi;
  return {static_cast<float>((pr * xr + pi * xi) / d), static_cast<float>((pr * xi - pi * xr) / d)};
}
z sdiv(const form& f, z x, z p) {
  const float e = std::max(lu_ref_s::expo(p.r), lu_ref_s::expo(p.i));
  const bool fin = std::isfinite(e);
  const z q = fin ? z{std::ldexp(p.r, -static_cast<int>(e)), std::ldexp(p.i, -static_cast<int>(e))} : p;
  const float d = q.r * q.r + q.i * q.i;
  const float t1 = q.i * x.i, t2 = q.i * x.r;
  const float e1 = std::fma(q.i, x.i, -t1), e2 = std::fma(q.i, x.r, -t2);
  const float nr = std::fma(x.r, q.r, t1) + e1, ni = std::fma(x.i, q.r, -t2) - e2;
  const lu_ref_s::form qf{true, f.tkr, true};
  z r{lu_ref_s::quot(qf, nr, d), lu_ref_s::quot(qf, ni, d)};
  if (fin) r = {std::ldexp(r.r, -static_cast<int>(e)), std::ldexp(r.i, -static_cast<int>(e))};
  if (std::isnan(r.r) && std::isnan(r.i) && (std::isinf(x.r) || std::isinf(x.i)) &&
      !std::isnan(x.r) && !std::isnan(x.i) && std::isfinite(p.r) && std::isfinite(p.i)) {
    const float sr = std::copysign(1.0f, x.r), si = std::copysign(1.0f, x.i);
    r = {inf_ * std::fma(sr, p.r, p.i * si), inf_ * std::fma(si, p.r, -(p.i * sr))};
  }
  return r;
}
void ref(const form& f, int64_t m, int64_t n, float* af, int64_t lda, int64_t* ipiv, int64_t* info) {
  z* a = reinterpret_cast<z*>(af);
  auto A = [&](int64_t i, int64_t j) -> z& { return a[i + j * lda]; };
  if (m == 1 && n == 1) {
    ipiv[0] = 1;
    *info = (A(0, 0).r == 0 && A(0, 0).i == 0) ? 1 : 0;
    return;
  }
  const bool fixed = m == n && m <= 7;
  *info = 0;
  for (int64_t k = 0; k < std::min(m, n); ++k) {
    int64_t p = k;
    for (int64_t i = k + 1; i < m; ++i)
      if (meas(A(i, k)) > meas(A(p, k))) p = i;
    ipiv[k] = p + 1;
    if (A(p, k).r == 0 && A(p, k).i == 0) {
      if (*info == 0) *info = k + 1;
    } else {
      for (int64_t j = 0; j < n && p != k; ++j) std::swap(A(k, j), A(p, j));
      const z d = A(k, k);
      for (int64_t i = k + 1; i < m; ++i)
        A(i, k) = std::ldexp(1.0f, -126) < meas(d) ? mul(f, A(i, k), rec(d))
                  : (f.spdiv && !fixed)            ? sdiv(f, A(i, k), d)
                                                   : ddiv(A(i, k), d);
    }
    for (int64_t j = k + 1; j < n; ++j)
      for (int64_t i = k + 1; i < m; ++i) {
        const z t = f.u_leads ? mul(f, A(k, j), A(i, k)) : mul(f, A(i, k), A(k, j));
        A(i, j) = {A(i, j).r - t.r, A(i, j).i - t.i};
      }
  }
}

// ---- harness ---------------------------------------------------------------
uint32_t bits(float x) {
  uint32_t u = 0;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b); }

std::vector<float> random_matrix(int64_t m, int64_t n, int64_t lda, uint32_t seed, float scale) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-3, 3);
  std::vector<float> a(static_cast<size_t>(2 * (lda * (n > 0 ? n : 1) + 2)), -777.25f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < 2 * m; ++i) a[i + 2 * j * lda] = std::ldexp(u(gen), e(gen)) * scale;
  return a;
}
struct run {
  std::vector<float> a;
  std::vector<int64_t> ipiv;
  int64_t info = -5;
};
run call(const member& mb, int64_t m, int64_t n, int64_t lda, const std::vector<float>& a0) {
  run r{a0, std::vector<int64_t>(18, -99)};
  mb.fn(&m, &n, r.a.data(), &lda, r.ipiv.data(), &r.info);
  return r;
}
run call_ref(const form& f, int64_t m, int64_t n, int64_t lda, const std::vector<float>& a0) {
  run r{a0, std::vector<int64_t>(18, -99)};
  ref(f, m, n, r.a.data(), lda, r.ipiv.data(), &r.info);
  return r;
}
void expect_same(const run& got, const run& want, const std::string& what) {
  EXPECT_EQ(got.info, want.info) << what;
  ASSERT_EQ(got.ipiv, want.ipiv) << what;
  for (size_t i = 0; i < got.a.size(); ++i)
    ASSERT_TRUE(same(got.a[i], want.a[i])) << what << " float " << i << ": " << got.a[i] << " vs " << want.a[i];
}
bool differ(const run& x, const run& y) {
  for (size_t i = 0; i < x.a.size(); ++i)
    if (!same(x.a[i], y.a[i])) return true;
  return false;
}

struct shape {
  int64_t m, n;
};

TEST(LuSmallC, MembersMatchTheirReferenceBitwise) {
  const shape shapes[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 7}, {8, 8},
                          {16, 16}, {3, 16}, {16, 3}, {9, 13}, {16, 1}, {0, 5}, {5, 0}};
  bool fused_apart = false, spdiv_apart = false, tkr_apart = false, lead_apart = false;
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    uint32_t seed = 3;
    for (const shape& s : shapes)
      for (float scale : {1.0f, std::ldexp(1.0f, -128), std::ldexp(1.0f, -140)}) {
        const int64_t lda = s.m + 1;
        const auto a0 = random_matrix(s.m, s.n, lda, seed++, scale);
        const run want = call_ref(mb.f, s.m, s.n, lda, a0);
        expect_same(call(mb, s.m, s.n, lda, a0), want,
                    std::string(mb.name) + " " + std::to_string(s.m) + "x" + std::to_string(s.n) +
                        " scale " + std::to_string(std::ilogb(scale)));
        if (mb.t == target::avx2) {
          fused_apart |= differ(want, call_ref({false, false, false}, s.m, s.n, lda, a0));
          lead_apart |= differ(want, call_ref({true, false, false, true}, s.m, s.n, lda, a0));
        }
        if (mb.t == target::avx512) spdiv_apart |= differ(want, call_ref({true, false, false}, s.m, s.n, lda, a0));
        if (mb.f.tkr) tkr_apart |= differ(want, call_ref({true, true, false}, s.m, s.n, lda, a0));
      }
  }
  EXPECT_TRUE(fused_apart);
  EXPECT_TRUE(spdiv_apart);
  EXPECT_TRUE(tkr_apart);
  EXPECT_TRUE(lead_apart);
}

// The general road searches its pivot in vectors (two, four or eight elements
// per vector, then a partial one): a 16 x 2 matrix whose first column puts
// ties, NaNs and the largest measure in different lanes and in the tail.
TEST(LuSmallC, VectorPivotSearchKeepsTheSequentialRule) {
  const float big = 3e38f;
  struct pcase {
    const char* name;
    std::vector<std::pair<int, z>> rows;  // 0-based row, value; every other row 0.25 + 0.25i
    int64_t ipiv1, info;
  };
  const pcase cases[] = {
      {"tie, the later row in a lower lane", {{2, {3, 1}}, {9, {-1, -3}}}, 3, 0},
      {"tie with the diagonal keeps row 1", {{0, {2, 0}}, {6, {1, 1}}, {13, {0, -2}}}, 1, 0},
      {"largest in the tail", {{15, {0, 5}}, {8, {4, 0}}}, 16, 0},
      {"NaNs never chosen", {{1, {nan_, 9}}, {4, {1, 2}}, {8, {7, nan_}}, {15, {nan_, nan_}}}, 5, 0},
      {"NaN diagonal stays", {{0, {nan_, 0}}, {5, {9, 9}}}, 1, 0},
      {"measure, not modulus", {{3, {3, 0}}, {10, {2, 2}}}, 11, 0},
      {"infinite measures: first wins", {{12, {big, big}}, {5, {-big, big}}}, 6, 0},
      {"zero column", {}, 1, 1},
  };
  const int64_t m = 16, n = 2, lda = 17;
  for (const pcase& c : cases) {
    std::vector<float> a0 = random_matrix(m, n, lda, 21, 1.0f);
    for (int i = 0; i < m; ++i) {
      a0[2 * i] = c.info ? (i % 2 ? -0.0f : 0.0f) : 0.25f;
      a0[2 * i + 1] = c.info ? 0.0f : 0.25f;
    }
    for (const auto& [i, v] : c.rows) {
      a0[2 * i] = v.r;
      a0[2 * i + 1] = v.i;
    }
    for (const member& mb : members) {
      if (!runnable(mb)) continue;
      const run r = call(mb, m, n, lda, a0);
      EXPECT_EQ(r.ipiv[0], c.ipiv1) << mb.name << ": " << c.name;
      EXPECT_EQ(r.info, c.info) << mb.name << ": " << c.name;
      expect_same(r, call_ref(mb.f, m, n, lda, a0), std::string(mb.name) + ": " + c.name);
    }
  }
}

TEST(LuSmallC, ResidualOfTheFactors) {
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    for (const shape& s : {shape{4, 4}, shape{16, 16}, shape{5, 16}, shape{16, 5}}) {
      const int64_t m = s.m, n = s.n, mn = std::min(m, n);
      const auto a0 = random_matrix(m, n, m, 77, 1.0f);
      const run r = call(mb, m, n, m, a0);
      ASSERT_EQ(r.info, 0);
      using C = std::complex<long double>;
      auto at = [&](const std::vector<float>& v, int64_t i, int64_t j) {
        return C(v[2 * (i + j * m)], v[2 * (i + j * m) + 1]);
      };
      std::vector<C> pa(static_cast<size_t>(m * n));
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) pa[i + j * m] = at(a0, i, j);
      for (int64_t k = 0; k < mn; ++k)
        for (int64_t j = 0; j < n; ++j) std::swap(pa[k + j * m], pa[r.ipiv[k] - 1 + j * m]);
      long double worst = 0, norm = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          C lu = 0;
          for (int64_t k = 0; k <= std::min(i, std::min(j, mn - 1)); ++k)
            lu += (k == i ? C(1) : at(r.a, i, k)) * at(r.a, k, j);
          worst = std::max(worst, std::abs(lu - pa[i + j * m]));
          norm = std::max(norm, std::abs(pa[i + j * m]));
        }
      EXPECT_LT(worst / (norm * std::max(m, n) * std::numeric_limits<float>::epsilon()), 8.0L)
          << mb.name << " " << m << "x" << n;
    }
  }
}

TEST(LuSmallC, EdgeValues) {
  const float big = 3e38f, sf = std::ldexp(1.0f, -126);
  struct edge {
    const char* name;
    int64_t m;
    std::vector<float> a;  // n = m, lda = m, interleaved parts
    int64_t info;
    std::vector<int64_t> ipiv;
  };
  const edge edges[] = {
      {"1x1 zero", 1, {-0.0f, 0.0f}, 1, {1}},
      {"1x1 NaN", 1, {nan_, 0.0f}, 0, {1}},
      {"measure, not modulus", 2, {3, 0, 2, 2, 1, 0, 0, 1}, 0, {2, 2}},
      {"equal measures keep row 1", 2, {1, 1, 2, 0, 1, 0, 0, 1}, 0, {1, 2}},
      {"NaN below a zero diagonal", 3, {0, 0, nan_, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 1, 1, 0, 5, 0}, 1, {1, 2, 3}},
      {"measure equal to sfmin divides", 2, {sf, 0, sf / 2, sf / 4, 1, 0, 0, 1}, 0, {1, 2}},
      {"pivot near the largest float", 2, {big, big, 1, 2, 1, 0, 0, 1}, 0, {1, 2}},
      {"infinite pivot part", 3, {inf_, 1, 1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0, {1, 2, 3}},
  };
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    for (const edge& e : edges) {
      const run r = call(mb, e.m, e.m, e.m, e.a);
      EXPECT_EQ(r.info, e.info) << mb.name << ": " << e.name;
      for (size_t k = 0; k < e.ipiv.size(); ++k) EXPECT_EQ(r.ipiv[k], e.ipiv[k]) << mb.name << ": " << e.name;
      expect_same(r, call_ref(mb.f, e.m, e.m, e.m, e.a), std::string(mb.name) + ": " + e.name);
    }
    // The 1x1 zero is left as it was; the reciprocal of a huge pivot is finite;
    // an infinite pivot part makes the column below NaN in both parts.
    EXPECT_EQ(call(mb, 1, 1, 1, edges[0].a).a, edges[0].a);
    const run h = call(mb, 2, 2, 2, edges[6].a);
    EXPECT_TRUE(std::isfinite(h.a[2]) && std::isfinite(h.a[3]) && h.a[2] != 0.0f) << mb.name;
    const run inf = call(mb, 3, 3, 3, edges[7].a);
    for (int i = 2; i < 6; ++i) EXPECT_TRUE(std::isnan(inf.a[i])) << mb.name << " " << i;
  }
  // def, mc, mc3 and avx agree bitwise.
  const auto a0 = random_matrix(9, 9, 9, 8, std::ldexp(1.0f, -128));
  for (int i = 4; i < 7; ++i)
    if (runnable(members[3]) && runnable(members[i]))
      expect_same(call(members[i], 9, 9, 9, a0), call(members[3], 9, 9, 9, a0), members[i].name);
}

TEST(LuSmallC, StaysInsideItsOperandsAndDispatches) {
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    for (const shape& s : {shape{3, 3}, shape{16, 16}, shape{3, 16}, shape{16, 3}}) {
      const int64_t m = s.m, n = s.n, lda = m + 1, mn = std::min(m, n);
      const size_t count = static_cast<size_t>(2 * (lda * (n - 1) + m));
      const auto a0 = random_matrix(m, n, lda, 5, 1.0f);
      const run want = call_ref(mb.f, m, n, lda, a0);
      for (bool at_end : {true, false}) {
        qvn_test::guarded_array<float> a(count, at_end);
        qvn_test::guarded_array<int64_t> ipiv(static_cast<size_t>(mn), true);
        ASSERT_NE(a.g.map, nullptr);
        ASSERT_NE(ipiv.g.map, nullptr);
        std::memcpy(a.data, a0.data(), count * sizeof(float));
        int64_t info = -5;
        mb.fn(&m, &n, a.data, &lda, ipiv.data, &info);
        EXPECT_EQ(info, want.info);
        for (size_t i = 0; i < count; ++i) ASSERT_TRUE(same(a.data[i], want.a[i])) << mb.name << " " << i;
      }
    }
    const int64_t zero = 0, six = 6, one = 1;
    int64_t info = -5;
    float* untouchable = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
    int64_t* no_ipiv = static_cast<int64_t*>(const_cast<void*>(qvn_test::no_access_page()));
    mb.fn(&zero, &six, untouchable, &one, no_ipiv, &info);
    EXPECT_EQ(info, 0) << mb.name;
  }
  const int32_t code = cpu_type_get();
  for (const member& mb : members) {
    if (mb.code != code) continue;
    const int64_t m = 9;
    const auto a0 = random_matrix(m, m, m, 3, std::ldexp(1.0f, -140));
    run r{a0, std::vector<int64_t>(18, -99)};
    cgetrf_small_dispatch(&m, &m, r.a.data(), &m, r.ipiv.data(), &r.info);
    expect_same(r, call(mb, m, m, m, a0), mb.name);
  }
}

}  // namespace

}  // namespace test_lu_small_sc_complex

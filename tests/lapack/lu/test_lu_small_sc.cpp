// Single-precision small-matrix LU kernels: every member bitwise against the
// reference program of its arithmetic form on a table of shapes (orders 1 to
// 7, the general road square, wide and tall, empty), the long-double
// residual of P*A = L*U, the documented edge values, nothing touched outside
// the operands, and the dispatcher's choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "lapack/lu/lu.h"
#include "lapack/lu/lu_small_s_ref.h"
#include "lapack/lu/sgetrf_small.h"
#include "runtime/cpu.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_lu_small_sc {

using namespace qvn;
using qvn_test::target;

namespace {

struct member {
  target t;
  int32_t code;  // the CPU-type code that binds it
  const char* name;
  sgetrf_small_fn* fn;
  lu_ref_s::form form;
};

const member members[] = {
    {target::avx512, 7, "sgetrf_small_avx512", avx512::sgetrf_small_avx512, {true, false, true}},
    {target::avx512_tkr, 6, "sgetrf_small_avx512_tkr", avx512_tkr::sgetrf_small_avx512_tkr,
     {true, true, true}},
    {target::avx2, 5, "sgetrf_small_avx2", avx2::sgetrf_small_avx2, {true, false, true}},
    {target::avx, 4, "sgetrf_small_avx", avx::sgetrf_small_avx, {false, false, true}},
    {target::mc3, 3, "sgetrf_small_mc3", mc3::sgetrf_small_mc3, {false, false, true}},
    {target::mc, 2, "sgetrf_small_mc", mc::sgetrf_small_mc, {false, false, true}},
    {target::def, 0, "sgetrf_small_def", def::sgetrf_small_def, {false, false, false}},
};

bool runnable(const member& mb) { return qvn_test::can_run_case(mb.t, "LU kernel", mb.name); }

const float nan_ = std::numeric_limits<float>::quiet_NaN();
const float inf_ = std::numeric_limits<float>::infinity();
const float sentinel = -777.25f;
const int64_t ipiv_sentinel = -99;

uint32_t bits(float x) {
  uint32_t u = 0;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b); }

// Mixed signs and magnitudes over a few binades; `scale` 2^-127 puts most
// pivots at or under the safe minimum with a finite reciprocal, 2^-131 most
// reciprocals past the largest float.
std::vector<float> random_matrix(int64_t m, int64_t n, int64_t lda, uint32_t seed, float scale) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-3, 3);
  std::vector<float> a(static_cast<size_t>(lda * (n > 0 ? n : 1) + 3), sentinel);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) a[i + j * lda] = std::ldexp(u(gen), e(gen)) * scale;
  return a;
}

struct run {
  std::vector<float> a;
  std::vector<int64_t> ipiv;
  int64_t info = -5;
};

run call_member(const member& mb, int64_t m, int64_t n, int64_t lda, const std::vector<float>& a0) {
  run r{a0, std::vector<int64_t>(18, ipiv_sentinel)};
  mb.fn(&m, &n, r.a.data(), &lda, r.ipiv.data(), &r.info);
  return r;
}
run call_ref(const lu_ref_s::form& f, int64_t m, int64_t n, int64_t lda,
             const std::vector<float>& a0) {
  run r{a0, std::vector<int64_t>(18, ipiv_sentinel)};
  lu_ref_s::sgetrf(f, m, n, r.a.data(), lda, r.ipiv.data(), &r.info);
  return r;
}

void expect_same(const run& got, const run& want, const char* what) {
  EXPECT_EQ(got.info, want.info) << what;
  for (size_t i = 0; i < got.ipiv.size(); ++i)
    ASSERT_EQ(got.ipiv[i], want.ipiv[i]) << what << " ipiv " << i;
  for (size_t i = 0; i < got.a.size(); ++i)
    ASSERT_TRUE(same(got.a[i], want.a[i]))
        << what << " element " << i << ": " << got.a[i] << " vs " << want.a[i];
}
bool differ(const run& x, const run& y) {
  for (size_t i = 0; i < x.a.size(); ++i)
    if (!same(x.a[i], y.a[i])) return true;
  return false;
}

struct shape {
  int64_t m, n;
};
const shape shapes[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4},   {5, 5},  {6, 6},  {7, 7},
                        {8, 8}, {9, 9}, {16, 16}, {3, 16}, {16, 3}, {9, 13}, {13, 9},
                        {1, 16}, {16, 1}, {2, 3}, {0, 5}, {5, 0}, {0, 0}};

TEST(LuSmallS, MembersMatchTheirReferenceBitwise) {
  bool fused_apart = false, tkr_apart = false, last_apart = false;
  const float scales[] = {1.0f, std::ldexp(1.0f, -127), std::ldexp(1.0f, -131)};
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    uint32_t seed = 11;
    for (const shape& s : shapes) {
      for (float scale : scales) {
        const int64_t lda = s.m + 2;
        const auto a0 = random_matrix(s.m, s.n, lda, seed++, scale);
        const run got = call_member(mb, s.m, s.n, lda, a0);
        const run want = call_ref(mb.form, s.m, s.n, lda, a0);
        char what[96];
        std::snprintf(what, sizeof what, "%s %lldx%lld scale %g", mb.name,
                      static_cast<long long>(s.m), static_cast<long long>(s.n), scale);
        expect_same(got, want, what);
        if (mb.t == target::def) {
          fused_apart |= differ(want, call_ref({true, false, false}, s.m, s.n, lda, a0));
          last_apart |= differ(want, call_ref({false, false, true}, s.m, s.n, lda, a0));
        }
        if (mb.form.tkr) tkr_apart |= differ(want, call_ref({true, false, true}, s.m, s.n, lda, a0));
      }
    }
  }
  // The inputs must tell the arithmetic forms apart, or the table proves
  // nothing.
  EXPECT_TRUE(fused_apart);
  EXPECT_TRUE(last_apart);
  EXPECT_TRUE(tkr_apart);
}

// P*A = L*U to a few units of roundoff, in long double, for each member.
TEST(LuSmallS, ResidualOfTheFactors) {
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    for (const shape& s : {shape{4, 4}, shape{7, 7}, shape{16, 16}, shape{5, 16}, shape{16, 5}}) {
      const int64_t m = s.m, n = s.n, lda = m;
      const auto a0 = random_matrix(m, n, lda, 1234, 1.0f);
      const run r = call_member(mb, m, n, lda, a0);
      ASSERT_EQ(r.info, 0);
      std::vector<float> pa(a0);
      const int64_t mn = m < n ? m : n;
      for (int64_t k = 0; k < mn; ++k) {
        const int64_t p = r.ipiv[k] - 1;
        ASSERT_GE(p, k);
        ASSERT_LT(p, m);
        for (int64_t j = 0; j < n; ++j) std::swap(pa[k + j * lda], pa[p + j * lda]);
      }
      long double worst = 0, norm = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          long double lu = 0;
          for (int64_t k = 0; k <= std::min(i, std::min(j, mn - 1)); ++k) {
            const long double l = k == i ? 1.0L : r.a[i + k * lda];
            lu += l * r.a[k + j * lda];
          }
          worst = std::max(worst, std::fabs(lu - pa[i + j * lda]));
          norm = std::max(norm, std::fabs(static_cast<long double>(a0[i + j * lda])));
        }
      const long double eps = std::numeric_limits<float>::epsilon();
      EXPECT_LT(worst / (norm * std::max(m, n) * eps), 4.0L) << mb.name << " " << m << "x" << n;
    }
  }
}

struct edge {
  const char* name;
  int64_t m, n;
  std::vector<float> a;  // column-major, lda = m
  int64_t info;
  std::vector<int64_t> ipiv;
  std::vector<std::tuple<int64_t, int64_t, float>> expect;  // NaN means "is NaN"
};

TEST(LuSmallS, EdgeValues) {
  const float tiny = std::ldexp(1.0f, -126);
  const float t130 = std::ldexp(1.0f, -130);
  std::vector<float> sub8(64, 0.0f);  // 8x8: column 1 is 2^-130 over smaller entries
  for (int i = 0; i < 8; ++i) sub8[i + 8 * i] = 1.0f;
  sub8[0] = t130;
  for (int i = 1; i < 8; ++i) sub8[i] = std::ldexp(static_cast<float>(i) / 9.0f, -131) * (i % 2 ? 1.0f : -1.0f);
  std::vector<std::tuple<int64_t, int64_t, float>> sub8_expect;
  for (int i = 2; i <= 8; ++i) sub8_expect.emplace_back(i, 1, sub8[i - 1] / t130);
  const edge edges[] = {
      {"order 1 zero", 1, 1, {0.0f}, 1, {1}, {{1, 1, 0.0f}}},
      {"order 1 minus zero", 1, 1, {-0.0f}, 1, {1}, {{1, 1, -0.0f}}},
      {"order 1 NaN", 1, 1, {nan_}, 0, {1}, {{1, 1, nan_}}},
      {"tie keeps the upper row", 3, 3, {2, -2, 1, 1, 1, 1, 0, 1, 2}, 0, {1, 2, 3},
       {{2, 1, -1.0f}, {3, 1, 0.5f}}},
      {"NaN below is never the pivot", 3, 3, {1, nan_, 3, 1, 2, 4, 0, 1, 2}, 0, {3, 2, 3},
       {{1, 1, 3.0f}}},
      {"NaN on the diagonal stays the pivot", 3, 3, {nan_, 5, 7, 1, 2, 3, 4, 5, 6}, 0, {1, 2, 3},
       {{2, 1, nan_}, {3, 1, nan_}}},
      {"zero first column", 3, 3, {0, 0, 0, 1, 2, 3, 2, 4, 6}, 1, {1, 3, 3},
       {{1, 1, 0.0f}, {2, 1, 0.0f}, {3, 1, 0.0f}}},
      {"NaN under a zero pivot", 3, 3, {0, nan_, 0, 0, 1, 0, 1, 0, 1}, 1, {1, 2, 3},
       {{2, 1, nan_}, {2, 2, nan_}, {2, 3, nan_}}},
      {"infinite u above a zero multiplier", 2, 2, {1, 0, inf_, 1}, 0, {1, 2}, {{2, 2, nan_}}},
      {"pivot of magnitude sfmin", 3, 3, {tiny, tiny / 2, -tiny / 4, 1, 1, 0, 0, 0, 1}, 0,
       {1, 2, 3}, {{2, 1, 0.5f}, {3, 1, -0.25f}}},
      {"general road, pivot 2^-130", 8, 8, sub8, 0, {1, 2, 3, 4, 5, 6, 7, 8}, sub8_expect},
      {"general road, zero column 2", 9, 9, {}, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {{2, 2, 0.0f}}},
  };
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    for (const edge& e : edges) {
      std::vector<float> a0 = e.a;
      if (a0.empty()) {  // 9x9 identity with column 2 cleared
        a0.assign(81, 0.0f);
        for (int i = 0; i < 9; ++i) a0[i + 9 * i] = 1.0f;
        a0[1 + 9] = 0.0f;
        a0[1 + 9 * 5] = 3.0f;
      }
      const run r = call_member(mb, e.m, e.n, e.m, a0);
      EXPECT_EQ(r.info, e.info) << mb.name << ": " << e.name;
      for (size_t k = 0; k < e.ipiv.size(); ++k)
        EXPECT_EQ(r.ipiv[k], e.ipiv[k]) << mb.name << ": " << e.name << " ipiv " << k;
      for (const auto& [i, j, v] : e.expect) {
        const float got = r.a[(i - 1) + (j - 1) * e.m];
        EXPECT_TRUE(std::isnan(v) ? std::isnan(got) : bits(got) == bits(v))
            << mb.name << ": " << e.name << " A(" << i << "," << j << ") = " << got;
      }
      expect_same(r, call_ref(mb.form, e.m, e.n, e.m, a0), e.name);
    }
  }
}

// The first pivot of the general road at the vector width (16 lanes on the
// 512-bit members): ties between lanes, with the rows past the last whole
// vector and with the diagonal go to the upper row; a NaN below is never
// taken and a NaN diagonal stays. Column 1 is 0.5 except the rows listed.
TEST(LuSmallS, PivotSearchOnTheGeneralRoad) {
  struct search {
    int64_t m;
    std::vector<std::pair<int64_t, float>> rows;  // (row from 1, value)
    int64_t pivot;
  };
  const search cases[] = {
      {16, {{1, 1.0f}, {4, -7.0f}, {11, 7.0f}}, 4},
      {16, {{16, 7.0f}, {13, -7.0f}}, 13},
      {16, {{15, 7.0f}, {9, -7.0f}}, 9},
      {13, {{1, 7.0f}, {5, -7.0f}, {12, 7.0f}}, 1},
      {16, {{3, nan_}, {9, 2.0f}}, 9},
      {16, {{1, nan_}, {5, 100.0f}}, 1},
      {9, {{9, 3.0f}, {8, -3.0f}}, 8},
      {16, {{17 - 1, 3.0f}, {2, 3.0f}}, 2},
  };
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    for (const search& c : cases) {
      auto a0 = random_matrix(c.m, c.m, c.m, 5, 1.0f);
      for (int64_t i = 0; i < c.m; ++i) a0[i] = 0.5f;
      for (const auto& [r, v] : c.rows) a0[r - 1] = v;
      const run r = call_member(mb, c.m, c.m, c.m, a0);
      EXPECT_EQ(r.ipiv[0], c.pivot) << mb.name << " order " << c.m << " pivot " << c.pivot;
      expect_same(r, call_ref(mb.form, c.m, c.m, c.m, a0), mb.name);
    }
  }
}

// 2x2 multiplier 5/6: one division against def's 5 * (1/6). Order 5 forms
// its last multiplier by the reciprocal rule on every member. Members equal
// by design agree bitwise on a 4x4 input.
TEST(LuSmallS, LastMultiplierAndMemberAgreement) {
  const float six = 6.0f, div = 5.0f / six, recip = 5.0f * (1.0f / six);
  ASSERT_NE(bits(div), bits(recip));
  for (const member& mb : members) {
    if (!runnable(mb) || mb.form.tkr) continue;
    const run r = call_member(mb, 2, 2, 2, {6.0f, 5.0f, 1.0f, 1.0f});
    EXPECT_EQ(bits(r.a[1]), bits(mb.t == target::def ? recip : div)) << mb.name;
    // Order 5, identity but for A(4,4) = 6 and A(5,4) = 5.
    std::vector<float> a5(25, 0.0f);
    for (int i = 0; i < 5; ++i) a5[i + 5 * i] = 1.0f;
    a5[3 + 5 * 3] = 6.0f;
    a5[4 + 5 * 3] = 5.0f;
    const run r5 = call_member(mb, 5, 5, 5, a5);
    EXPECT_EQ(bits(r5.a[4 + 5 * 3]), bits(recip)) << mb.name;
  }
  const auto a0 = random_matrix(4, 4, 4, 77, 1.0f);
  auto agree = [&](const member& x, const member& y) {
    if (!runnable(x) || !runnable(y)) return;
    expect_same(call_member(x, 4, 4, 4, a0), call_member(y, 4, 4, 4, a0), y.name);
  };
  agree(members[0], members[2]);  // avx512, avx2
  agree(members[3], members[4]);  // avx, mc3
  agree(members[3], members[5]);  // avx, mc
}

// A and IPIV flush against guard pages at either end; empty shapes get
// arrays that fault on any access.
TEST(LuSmallS, StaysInsideItsOperands) {
  const shape guarded[] = {{2, 2}, {4, 4}, {7, 7}, {16, 16}, {3, 16}, {16, 3}, {13, 9}, {9, 1}};
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    for (const shape& s : guarded) {
      const int64_t m = s.m, n = s.n, lda = m + 1, mn = std::min(m, n);
      const size_t count = static_cast<size_t>(lda * (n - 1) + m);
      const auto a0 = random_matrix(m, n, lda, 99, 1.0f);
      const run want = call_ref(mb.form, m, n, lda, a0);
      for (bool at_end : {true, false}) {
        qvn_test::guarded_array<float> a(count, at_end);
        qvn_test::guarded_array<int64_t> ipiv(static_cast<size_t>(mn), true);
        ASSERT_NE(a.g.map, nullptr);
        ASSERT_NE(ipiv.g.map, nullptr);
        std::memcpy(a.data, a0.data(), count * sizeof(float));
        int64_t info = -5;
        mb.fn(&m, &n, a.data, &lda, ipiv.data, &info);
        EXPECT_EQ(info, want.info) << mb.name;
        for (int64_t k = 0; k < mn; ++k) EXPECT_EQ(ipiv.data[k], want.ipiv[k]) << mb.name;
        for (size_t i = 0; i < count; ++i)
          ASSERT_TRUE(same(a.data[i], want.a[i])) << mb.name << " " << m << "x" << n << " " << i;
      }
    }
    for (const shape& s : {shape{0, 16}, shape{16, 0}, shape{0, 0}, shape{-1, 3}}) {
      const int64_t lda = std::max<int64_t>(1, s.m);
      int64_t info = -5;
      float* untouchable = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
      int64_t* no_ipiv = static_cast<int64_t*>(const_cast<void*>(qvn_test::no_access_page()));
      mb.fn(&s.m, &s.n, untouchable, &lda, no_ipiv, &info);
      EXPECT_EQ(info, 0) << mb.name;
    }
  }
}

// The dispatcher runs the member of this processor's CPU-type code.
TEST(LuSmallS, DispatcherRunsThisProcessorsMember) {
  const int32_t code = cpu_type_get();
  for (const member& mb : members) {
    if (mb.code != code) continue;
    const int64_t m = 9, n = 9, lda = 9;
    const auto a0 = random_matrix(m, n, lda, 3, std::ldexp(1.0f, -127));
    run r{a0, std::vector<int64_t>(18, ipiv_sentinel)};
    sgetrf_small_dispatch(&m, &n, r.a.data(), &lda, r.ipiv.data(), &r.info);
    expect_same(r, call_member(mb, m, n, lda, a0), mb.name);
    return;
  }
  ADD_FAILURE() << "no member for CPU-type code " << code;
}

}  // namespace

}  // namespace test_lu_small_sc

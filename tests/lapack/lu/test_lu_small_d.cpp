// Double-precision small-matrix LU kernels: every member bitwise against the
// reference program of its arithmetic form on a table of shapes (every road:
// orders 1 to 7, the general road square, wide and tall, empty), the
// long-double residual of P*A = L*U, the documented edge values, and nothing
// written outside rows 1..M of columns 1..N or past IPIV(min(M, N)).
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

#include "lapack/lu/dgetrf_small.h"
#include "lapack/lu/lu_small_d_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_lu_small_d {

using namespace qvn;
using qvn_test::target;

namespace {

struct member {
  target t;
  const char* name;
  dgetrf_small_fn* fn;
  lu_ref::form form;
};

const member members[] = {
    {target::avx512, "dgetrf_small_avx512", avx512::dgetrf_small_avx512, {true, false, true}},
    {target::avx512_tkr, "dgetrf_small_avx512_tkr", avx512_tkr::dgetrf_small_avx512_tkr,
     {true, true, true}},
    {target::avx2, "dgetrf_small_avx2", avx2::dgetrf_small_avx2, {true, false, true}},
    {target::avx, "dgetrf_small_avx", avx::dgetrf_small_avx, {false, false, true}},
    {target::mc3, "dgetrf_small_mc3", mc3::dgetrf_small_mc3, {false, false, true}},
    {target::mc, "dgetrf_small_mc", mc::dgetrf_small_mc, {false, false, true}},
    {target::def, "dgetrf_small_def", def::dgetrf_small_def, {false, false, false}},
};

bool runnable(const member& mb) { return qvn_test::can_run_case(mb.t, "LU kernel", mb.name); }

const double nan_ = std::numeric_limits<double>::quiet_NaN();
const double inf_ = std::numeric_limits<double>::infinity();
const double sentinel = -777.25;
const int64_t ipiv_sentinel = -99;

uint64_t bits(double x) {
  uint64_t u = 0;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b); }

// Mixed signs and magnitudes over a few binades, so that fused and separate
// roundings, and reciprocal against division, part ways; `scale` moves the
// whole matrix: 2^-1026 puts every pivot under the safe minimum with a finite
// reciprocal, 2^-1030 most reciprocals past the largest double.
std::vector<double> random_matrix(int64_t m, int64_t n, int64_t lda, uint32_t seed, double scale) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(-3, 3);
  std::vector<double> a(static_cast<size_t>(lda * (n > 0 ? n : 1) + 3), sentinel);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) a[i + j * lda] = std::ldexp(u(gen), e(gen)) * scale;
  return a;
}

struct run {
  std::vector<double> a;
  std::vector<int64_t> ipiv;
  int64_t info = -5;
};

run call_member(const member& mb, int64_t m, int64_t n, int64_t lda, const std::vector<double>& a0) {
  run r{a0, std::vector<int64_t>(18, ipiv_sentinel)};
  mb.fn(&m, &n, r.a.data(), &lda, r.ipiv.data(), &r.info);
  return r;
}
run call_ref(const lu_ref::form& f, int64_t m, int64_t n, int64_t lda,
             const std::vector<double>& a0) {
  run r{a0, std::vector<int64_t>(18, ipiv_sentinel)};
  lu_ref::dgetrf(f, m, n, r.a.data(), lda, r.ipiv.data(), &r.info);
  return r;
}

// Both runs agree in every bit: the whole array (so padding rows and the
// tail stay as they were) and IPIV up to its sentinels.
void expect_same(const run& got, const run& want, const char* what) {
  EXPECT_EQ(got.info, want.info) << what;
  for (size_t i = 0; i < got.ipiv.size(); ++i)
    ASSERT_EQ(got.ipiv[i], want.ipiv[i]) << what << " ipiv " << i;
  for (size_t i = 0; i < got.a.size(); ++i)
    ASSERT_TRUE(same(got.a[i], want.a[i]))
        << what << " element " << i << ": " << got.a[i] << " vs " << want.a[i];
}

struct shape {
  int64_t m, n;
};
const shape shapes[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4},  {5, 5},  {6, 6},  {7, 7},
                        {8, 8}, {9, 9}, {16, 16}, {3, 16}, {16, 3}, {9, 13}, {13, 9},
                        {1, 16}, {16, 1}, {2, 3}, {0, 5}, {5, 0}, {0, 0}};

TEST(LuSmallD, MembersMatchTheirReferenceBitwise) {
  bool fused_apart = false;
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    uint32_t seed = 11;
    for (const shape& s : shapes) {
      for (double scale : {1.0, std::ldexp(1.0, -1026), std::ldexp(1.0, -1030)}) {
        const int64_t lda = s.m + 2;
        const auto a0 = random_matrix(s.m, s.n, lda, seed++, scale);
        const run got = call_member(mb, s.m, s.n, lda, a0);
        const run want = call_ref(mb.form, s.m, s.n, lda, a0);
        char what[96];
        std::snprintf(what, sizeof what, "%s %lldx%lld scale %g", mb.name,
                      static_cast<long long>(s.m), static_cast<long long>(s.n), scale);
        expect_same(got, want, what);
        if (!mb.form.fused) {
          const run other = call_ref({true, false, true}, s.m, s.n, lda, a0);
          for (size_t i = 0; i < other.a.size(); ++i)
            if (!same(other.a[i], want.a[i])) fused_apart = true;
        }
      }
    }
  }
  // The inputs must tell the rounding forms apart, or the table proves nothing.
  EXPECT_TRUE(fused_apart);
}

// P*A = L*U to a few units of roundoff, in long double, for each member.
TEST(LuSmallD, ResidualOfTheFactors) {
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    for (const shape& s : {shape{4, 4}, shape{7, 7}, shape{16, 16}, shape{5, 16}, shape{16, 5}}) {
      const int64_t m = s.m, n = s.n, lda = m;
      const auto a0 = random_matrix(m, n, lda, 1234, 1.0);
      const run r = call_member(mb, m, n, lda, a0);
      ASSERT_EQ(r.info, 0);
      // P*A: the interchanges applied to a copy of A in step order.
      std::vector<double> pa(a0);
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
      const long double eps = std::numeric_limits<double>::epsilon();
      EXPECT_LT(worst / (norm * std::max(m, n) * eps), 4.0L) << mb.name << " " << m << "x" << n;
    }
  }
}

// Documented values, written from the kernels' rules; each case runs on every
// member and checks what every member must agree on.
struct edge {
  const char* name;
  int64_t m, n;
  std::vector<double> a;  // column-major, lda = m
  int64_t info;
  std::vector<int64_t> ipiv;
  // (row, column, value) from 1; NaN means "is NaN"
  std::vector<std::tuple<int64_t, int64_t, double>> expect;
};

TEST(LuSmallD, EdgeValues) {
  const double tiny = std::ldexp(1.0, -1022);
  const edge edges[] = {
      {"order 1 zero", 1, 1, {0.0}, 1, {1}, {{1, 1, 0.0}}},
      {"order 1 minus zero", 1, 1, {-0.0}, 1, {1}, {{1, 1, -0.0}}},
      {"order 1 NaN", 1, 1, {nan_}, 0, {1}, {{1, 1, nan_}}},
      {"tie keeps the upper row", 3, 3, {2, -2, 1, 1, 1, 1, 0, 1, 2}, 0, {1, 2, 3},
       {{2, 1, -1.0}, {3, 1, 0.5}}},
      {"NaN below is never the pivot", 3, 3, {1, nan_, 3, 1, 2, 4, 0, 1, 2}, 0, {3, 2, 3},
       {{1, 1, 3.0}}},
      {"NaN on the diagonal stays the pivot", 3, 3, {nan_, 5, 7, 1, 2, 3, 4, 5, 6}, 0, {1, 2, 3},
       {{1, 1, nan_}, {2, 1, nan_}, {3, 1, nan_}}},
      {"zero first column", 3, 3, {0, 0, 0, 1, 2, 3, 2, 4, 6}, 1, {1, 3, 3},
       {{1, 1, 0.0}, {2, 1, 0.0}, {3, 1, 0.0}}},
      {"NaN under a zero pivot", 3, 3, {0, nan_, 0, 0, 1, 0, 1, 0, 1}, 1, {1, 2, 3},
       {{2, 2, nan_}, {2, 3, nan_}, {2, 1, nan_}}},
      {"infinite u above a zero multiplier", 2, 2, {1, 0, inf_, 1}, 0, {1, 2},
       {{2, 1, 0.0}, {2, 2, nan_}}},
      {"pivot of magnitude sfmin", 2, 2, {tiny, tiny / 2, 1, 1}, 0, {1, 2}, {{2, 1, 0.5}}},
      {"general road, zero column 2", 9, 9, {}, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {{2, 2, 0.0}}},
  };
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    for (const edge& e : edges) {
      std::vector<double> a0 = e.a;
      if (a0.empty()) {  // 9x9 identity with column 2 cleared
        a0.assign(81, 0.0);
        for (int i = 0; i < 9; ++i) a0[i + 9 * i] = 1.0;
        a0[1 + 9] = 0.0;
        a0[1 + 9 * 5] = 3.0;
      }
      const run r = call_member(mb, e.m, e.n, e.m, a0);
      EXPECT_EQ(r.info, e.info) << mb.name << ": " << e.name;
      for (size_t k = 0; k < e.ipiv.size(); ++k)
        EXPECT_EQ(r.ipiv[k], e.ipiv[k]) << mb.name << ": " << e.name << " ipiv " << k;
      for (const auto& [i, j, v] : e.expect) {
        const double got = r.a[(i - 1) + (j - 1) * e.m];
        EXPECT_TRUE(std::isnan(v) ? std::isnan(got) : bits(got) == bits(v))
            << mb.name << ": " << e.name << " A(" << i << "," << j << ") = " << got;
      }
      // And the reference of the member's form agrees in every bit.
      expect_same(r, call_ref(mb.form, e.m, e.n, e.m, a0), e.name);
    }
  }
}

// The first pivot of the general road, searched at the vector width: ties
// between lanes, between a lane and the rows past the last whole vector, and
// with the diagonal all go to the upper row; a NaN below is never taken and
// a NaN diagonal stays the pivot. Column 1 is 0.5 except the rows listed.
TEST(LuSmallD, PivotSearchOnTheGeneralRoad) {
  struct search {
    int64_t m;
    std::vector<std::pair<int64_t, double>> rows;  // (row from 1, value)
    int64_t pivot;
  };
  const search cases[] = {
      {16, {{1, 1.0}, {4, -7.0}, {11, 7.0}}, 4},
      {16, {{11, 7.0}, {4, 7.0}, {10, -6.0}}, 4},
      {16, {{16, 7.0}, {13, -7.0}}, 13},
      {16, {{15, 7.0}, {9, -7.0}}, 9},
      {13, {{1, 7.0}, {5, -7.0}, {12, 7.0}}, 1},
      {16, {{3, nan_}, {9, 2.0}}, 9},
      {16, {{1, nan_}, {5, 100.0}}, 1},
      {13, {{2, 7.0}, {3, 7.0}}, 2},
      {9, {{9, 3.0}, {8, -3.0}}, 8},
  };
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    for (const search& c : cases) {
      auto a0 = random_matrix(c.m, c.m, c.m, 5, 1.0);
      for (int64_t i = 0; i < c.m; ++i) a0[i] = 0.5;
      for (const auto& [r, v] : c.rows) a0[r - 1] = v;
      const run r = call_member(mb, c.m, c.m, c.m, a0);
      EXPECT_EQ(r.ipiv[0], c.pivot) << mb.name << " order " << c.m << " pivot " << c.pivot;
      expect_same(r, call_ref(mb.form, c.m, c.m, c.m, a0), mb.name);
    }
  }
}

// The 2x2 multiplier 3/10: one division gives 0.3, the reciprocal rule of
// def gives 3 * 0.1 = 0.30000000000000004. Members that agree by design
// agree bitwise on a 4x4 input.
TEST(LuSmallD, LastMultiplierAndMemberAgreement) {
  const double div = 0.3, recip = 3.0 * 0.1;
  ASSERT_NE(bits(div), bits(recip));
  for (const member& mb : members) {
    if (!runnable(mb) || mb.form.tkr) continue;
    const run r = call_member(mb, 2, 2, 2, {10.0, 3.0, 1.0, 1.0});
    EXPECT_EQ(bits(r.a[1]), bits(mb.t == target::def ? recip : div)) << mb.name;
  }
  // A subnormal quotient: the tkr member rounds the mantissa quotient, then
  // again when it scales it into the subnormal range, and lands one unit
  // below the correctly rounded value of the dividing members.
  {
    const double x = 0x0.44f75c4bcbc66p-1022, d = 0x1.081fc4b1dc45p+2;
    for (const member& mb : members) {
      if (!runnable(mb) || mb.t == target::def) continue;
      const run r = call_member(mb, 2, 2, 2, {d, x, 1.0, 1.0});
      EXPECT_EQ(bits(r.a[1]), bits(mb.form.tkr ? 0x0.10b61392f91b8p-1022 : 0x0.10b61392f91b9p-1022))
          << mb.name;
      // A pivot whose reciprocal is subnormal parts the same way.
      const double big = 0x1.321d92cc70fcap+1022;
      const run s = call_member(mb, 3, 3, 3, {big, big, 1.0, 1.0, 2.0, 3.0, 0.5, 4.0, 8.0});
      expect_same(s, call_ref(mb.form, 3, 3, 3, {big, big, 1.0, 1.0, 2.0, 3.0, 0.5, 4.0, 8.0}),
                  mb.name);
    }
    const lu_ref::form tkr{true, true, true};
    EXPECT_NE(bits(lu_ref::quot(tkr, 1.0, 0x1.321d92cc70fcap+1022)),
              bits(1.0 / 0x1.321d92cc70fcap+1022));
  }
  const auto a0 = random_matrix(4, 4, 4, 77, 1.0);
  auto agree = [&](const member& x, const member& y) {
    if (!runnable(x) || !runnable(y)) return;
    expect_same(call_member(x, 4, 4, 4, a0), call_member(y, 4, 4, 4, a0), y.name);
  };
  agree(members[0], members[2]);  // avx512, avx2
  agree(members[3], members[4]);  // avx, mc3
  agree(members[3], members[5]);  // avx, mc
}

// A and IPIV flush against guard pages, at either end: a read or write of
// one element past rows 1..M of the last column, before A(1, 1), or past
// IPIV(min(M, N)) faults. Empty shapes get an A that must not be touched.
TEST(LuSmallD, StaysInsideItsOperands) {
  const shape guarded[] = {{2, 2}, {4, 4}, {7, 7}, {16, 16}, {3, 16}, {16, 3}, {13, 9}, {9, 1}};
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    for (const shape& s : guarded) {
      const int64_t m = s.m, n = s.n, lda = m + 1, mn = std::min(m, n);
      const size_t count = static_cast<size_t>(lda * (n - 1) + m);
      const auto a0 = random_matrix(m, n, lda, 99, 1.0);
      const run want = call_ref(mb.form, m, n, lda, a0);
      for (bool at_end : {true, false}) {
        qvn_test::guarded_array<double> a(count, at_end);
        qvn_test::guarded_array<int64_t> ipiv(static_cast<size_t>(mn), true);
        ASSERT_NE(a.g.map, nullptr);
        ASSERT_NE(ipiv.g.map, nullptr);
        std::memcpy(a.data, a0.data(), count * sizeof(double));
        int64_t info = -5;
        mb.fn(&m, &n, a.data, &lda, ipiv.data, &info);
        EXPECT_EQ(info, want.info) << mb.name;
        for (int64_t k = 0; k < mn; ++k) EXPECT_EQ(ipiv.data[k], want.ipiv[k]) << mb.name;
        for (size_t i = 0; i < count; ++i)
          ASSERT_TRUE(same(a.data[i], want.a[i])) << mb.name << " " << m << "x" << n << " " << i;
      }
    }
    for (const shape& s : {shape{0, 16}, shape{16, 0}, shape{0, 0}}) {
      const int64_t lda = std::max<int64_t>(1, s.m);
      int64_t info = -5;
      double* untouchable = static_cast<double*>(const_cast<void*>(qvn_test::no_access_page()));
      int64_t* no_ipiv = static_cast<int64_t*>(const_cast<void*>(qvn_test::no_access_page()));
      mb.fn(&s.m, &s.n, untouchable, &lda, no_ipiv, &info);
      EXPECT_EQ(info, 0) << mb.name;
    }
  }
}

// Negative sizes write nothing, like empty ones.
TEST(LuSmallD, NegativeSizesTouchNothing) {
  for (const member& mb : members) {
    if (!runnable(mb)) continue;
    const std::vector<double> a0(8, 1.5);
    for (const shape& s : {shape{-1, 3}, shape{3, -1}}) {
      const run r = call_member(mb, s.m, s.n, 3, a0);
      EXPECT_EQ(r.info, 0) << mb.name;
      EXPECT_EQ(r.ipiv[0], ipiv_sentinel) << mb.name;
      EXPECT_EQ(r.a, a0) << mb.name;
    }
  }
}

}  // namespace

}  // namespace test_lu_small_d

// The groupings the CTRSM kernel references use, checked against the
// documented worked orders written out term by term: the references are
// what every kernel and solver test compares with, so their splits must be
// the documented ones. Terms with spread exponents make every other
// grouping round differently.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ctrsm_test_ref.h"

namespace test_ctrsm_sum_orders {

namespace {

using ctrsm_ref::cx;
using ctrsm_ref::terms;

terms make(size_t k, uint32_t seed) {
  std::vector<float> v(2 * k);
  ctrsm_ref::fill_wide(v.data(), 2 * k, seed, -12, 12);
  terms t;
  for (size_t i = 0; i < k; ++i) t.push_back({v[2 * i], v[2 * i + 1]});
  return t;
}
cx sum_of(const terms& p, std::initializer_list<int> idx) {
  cx s = ctrsm_ref::zero;
  for (int i : idx) s = ctrsm_ref::add(s, p[i]);
  return s;
}
cx operator+(cx a, cx b) { return ctrsm_ref::add(a, b); }
cx operator-(cx a, cx b) { return ctrsm_ref::sub(a, b); }
bool same(cx a, cx b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CtrsmSumOrders, WorkedOrdersOfTheKernels) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const terms p = make(12, seed);
    auto first = [&](size_t k) { return terms(p.begin(), p.begin() + k); };
    // group, k = 8, def with a peel: (p0 + p1 + p3 + p5) + (p2 + p4 + p6), then + p7.
    EXPECT_TRUE(same(ctrsm_ref::def_split(first(8), 1, 2, false),
                     (sum_of(p, {0, 1, 3, 5}) + sum_of(p, {2, 4, 6})) + p[7]));
    // group, k = 8, reproducible: (p0 + p2 + p4 + p6) + (p1 + p3 + p5 + p7).
    EXPECT_TRUE(same(ctrsm_ref::width_from_zero(first(8), 2),
                     sum_of(p, {0, 2, 4, 6}) + sum_of(p, {1, 3, 5, 7})));
    // pair, k = 4, def with a peel: one pass in order.
    EXPECT_TRUE(same(ctrsm_ref::def_split(first(4), 1, 4, false), sum_of(p, {0, 1, 2, 3})));
    // pair, k = 8, def with a peel: (p0 + p1 + p3) + (p2 + p4), then p5, p6, p7.
    EXPECT_TRUE(same(ctrsm_ref::def_split(first(8), 1, 4, false),
                     (((sum_of(p, {0, 1, 3}) + sum_of(p, {2, 4})) + p[5]) + p[6]) + p[7]));
    // single, k = 12, def with a peel.
    {
      const cx F = sum_of(p, {0, 1, 3, 5, 7}) + sum_of(p, {2, 4, 6, 8});
      EXPECT_TRUE(same(ctrsm_ref::def_split(first(12), 1, 8, true), ((F + p[9]) + p[10]) + p[11]));
    }
    // single, k = 12, reproducible: (F + p8 + p10) + (p9 + p11).
    {
      const cx F = sum_of(p, {0, 2, 4, 6}) + sum_of(p, {1, 3, 5, 7});
      EXPECT_TRUE(same(ctrsm_ref::w8_then_2(ctrsm_ref::zero, first(12), false),
                       ((F + p[8]) + p[10]) + sum_of(p, {9, 11})));
    }
    // single, k = 4, reproducible: (p0 + p2) + (p1 + p3).
    EXPECT_TRUE(same(ctrsm_ref::w8_then_2(ctrsm_ref::zero, first(4), false),
                     sum_of(p, {0, 2}) + sum_of(p, {1, 3})));
    // right kernels, single rows with a non-unit diagonal, t = 6:
    // ((p0 + p2) + (p1 + p3)) + p4, then + p5.
    EXPECT_TRUE(same(ctrsm_ref::width_from_zero(first(6), 4),
                     ((sum_of(p, {0, 2}) + sum_of(p, {1, 3})) + p[4]) + p[5]));
    // unit single rows, t = 10: (F + p8) + p9.
    {
      const cx F = sum_of(p, {0, 2, 4, 6}) + sum_of(p, {1, 3, 5, 7});
      EXPECT_TRUE(same(ctrsm_ref::w8_then_2(ctrsm_ref::zero, first(10), false), (F + p[8]) + p[9]));
    }
    // unblocked side-left op T/C, n = 3: reproducible (t - p0) + (0 - p1),
    // then - p2; the avx member one by one below 8 terms.
    {
      const cx t = p[11];
      EXPECT_TRUE(same(ctrsm_ref::w8_then_2(t, first(3), true),
                       ((t - p[0]) + (ctrsm_ref::zero - p[1])) - p[2]));
      EXPECT_TRUE(same(ctrsm_ref::avx4_sub(t, first(3)), ((t - p[0]) - p[1]) - p[2]));
      // avx, n = 9: P0..P3 over the block, (P0 + P2) + (P1 + P3), then - p8.
      const cx z = ctrsm_ref::zero;
      const cx P0 = (t - p[0]) - p[4], P1 = (z - p[1]) - p[5], P2 = (z - p[2]) - p[6],
               P3 = (z - p[3]) - p[7];
      const terms nine(p.begin(), p.begin() + 9);
      EXPECT_TRUE(same(ctrsm_ref::avx4_sub(t, nine), ((P0 + P2) + (P1 + P3)) - p[8]));
    }
  }
}

}  // namespace

}  // namespace test_ctrsm_sum_orders

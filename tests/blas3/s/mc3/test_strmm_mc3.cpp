// The mc3 STRMM pieces below the variant: the right-side small-triangle
// kernels and the left-side leaf kernels bitwise against their reference
// programs (and against a long double product), and the recursive
// splitters over the variant's plans at orders around the block edges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "blas3/s/mc3/strmm_mc3.h"
#include "blas3/s/mc3/strmm_ref_mc3.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_strxm_util.h"

namespace test_strmm_mc3 {

namespace {

using namespace strxm_test;
using qvn_test::target;
namespace mc3 = qvn::mc3;
using rk = qvn::ref::strmm_right_case;

struct right_member {
  const char* name;
  mc3::strmm_kernel_sig* f;
  rk kc;
  bool upper, trans;
};
const right_member right_members[] = {
    {"upper_n", mc3::strmm_right_small_upper_n_mc3, rk::upper_n, true, false},
    {"lower_n", mc3::strmm_right_small_lower_n_mc3, rk::lower_n, false, false},
    {"upper_t", mc3::strmm_right_small_upper_t_mc3, rk::upper_t, true, true},
    {"lower_t", mc3::strmm_right_small_lower_t_mc3, rk::lower_t, false, true},
};

TEST(StrmmRightSmallMc3, MatchesReferenceAndMultiplies) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 1;
  for (const right_member& k : right_members)
    for (int64_t n : {1, 2, 3, 4, 5, 6, 8, 9, 12, 16})
      for (int64_t m : {3, 4, 5, 7, 8, 13, 15})
        for (bool unit : {false, true})
          for (float alpha : {1.0f, -0.75f, 2.5f}) {
            const tri t(n, n + 1, k.upper, unit, seed++);
            mat b(m, n, m + 2, seed++), want = b, b0 = b;
            const char diag = unit ? (seed % 2 ? 'U' : 'x') : (seed % 2 ? 'N' : 'n');
            k.f(&diag, &b.m, &b.n, &alpha, t.a.data(), &t.lda, b.p(), &b.ld);
            const std::string what = std::string(k.name) + " m=" + std::to_string(m) + " n=" +
                                     std::to_string(n) + (unit ? " unit" : "") + " alpha=" +
                                     std::to_string(alpha);
            if (qvn::ref::strmm_right_small_ref(k.kc, diag, m, n, alpha, t.a.data(), t.lda,
                                                want.p(), want.ld)) {
              expect_same(b, want, what);
            } else {
              // The untouched column keeps its bits; the other is checked
              // for accuracy below.
              const int64_t keep = (k.kc == rk::upper_n || k.kc == rk::lower_t) ? 0 : 1;
              for (int64_t i = 0; i < m; ++i) ASSERT_TRUE(same_bits(b.at(i, keep), b0.at(i, keep)));
            }
            expect_product({false, k.upper, k.trans, unit}, t, alpha, b0, b, what);
          }
}

// n not positive touches nothing; a NaN alpha reaches every written
// element; the unused triangle (NaN) never does.
TEST(StrmmRightSmallMc3, EdgeValues) {
  QVN_REQUIRE_TARGET(target::mc3);
  const float* no_a = static_cast<const float*>(qvn_test::no_access_page());
  for (const right_member& k : right_members) {
    for (int64_t bad : {0, -1}) {
      const int64_t four = 4;
      const float one = 1.0f;
      k.f("N", &four, &bad, &one, no_a, &four, const_cast<float*>(no_a), &four);
    }
    for (int64_t n : {1, 3, 7, 10}) {
      const tri t(n, n, k.upper, false, 3);
      mat b(6, n, 6, 4);
      k.f("N", &b.m, &b.n, &nan_, t.a.data(), &t.lda, b.p(), &b.ld);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < 6; ++i) ASSERT_TRUE(std::isnan(b.at(i, j))) << k.name << n;
    }
  }
}

struct left_member {
  const char* name;
  mc3::strmm_kernel_sig* f;
  bool upper, trans;
};
const left_member left_members[] = {
    {"upper_n", mc3::strmm_case_left_upper_n_mc3, true, false},
    {"upper_t", mc3::strmm_case_left_upper_t_mc3, true, true},
    {"lower_n", mc3::strmm_case_left_lower_n_mc3, false, false},
    {"lower_t", mc3::strmm_case_left_lower_t_mc3, false, true},
};

// Orders past the grouped rows and the add schemes' groups (including 17
// and 24, where the eight-lane and eight-step sums part), column counts
// with and without the block path; alpha is not read.
TEST(StrmmLeftLeafMc3, MatchesReferenceAndMultiplies) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 50;
  for (const left_member& k : left_members)
    for (int64_t m : {1, 2, 3, 6, 7, 9, 12, 15, 16, 17, 24})
      for (int64_t n : {1, 3, 4, 6})
        for (bool unit : {false, true}) {
          const tri t(m, m + 1, k.upper, unit, seed++);
          mat b(m, n, m + 3, seed++), want = b, b0 = b;
          const char diag = unit ? 'u' : 'N';
          k.f(&diag, &b.m, &b.n, &nan_, t.a.data(), &t.lda, b.p(), &b.ld);
          qvn::ref::strmm_case_left_ref(k.upper, k.trans, diag, m, n, t.a.data(), t.lda, want.p(),
                                        want.ld);
          const std::string what = std::string(k.name) + " m=" + std::to_string(m) + " n=" +
                                   std::to_string(n) + (unit ? " unit" : "");
          expect_same(b, want, what);
          expect_product({true, k.upper, k.trans, unit}, t, 1.0f, b0, b, what);
        }
}

// Every kernel with operands flush against guard pages.
TEST(StrmmKernelsMc3, StayInsideOperands) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (int side = 0; side < 2; ++side)
    for (int c = 0; c < 4; ++c)
      for (int64_t k : {7, 11}) {
        const bool upper = side ? left_members[c].upper : right_members[c].upper;
        auto* f = side ? left_members[c].f : right_members[c].f;
        const int64_t m = side ? k : 13, n = side ? 6 : k;
        const tri t(k, k, upper, false, 3);
        qvn_test::guarded_array<float> ga(static_cast<size_t>(k * k), true);
        qvn_test::guarded_array<float> gb(static_cast<size_t>(m * n), true);
        std::copy(t.a.begin(), t.a.begin() + k * k, ga.data);
        mat b(m, n, m, 4);
        std::copy(b.v.begin(), b.v.begin() + m * n, gb.data);
        const float alpha = 0.5f;
        f("N", &m, &n, &alpha, ga.data, &k, gb.data, &m);
        f("N", &m, &n, &alpha, ga.data, &k, b.p(), &b.ld);
        for (int64_t i = 0; i < m * n; ++i) ASSERT_TRUE(same_bits(gb.data[i], b.v[i]));
      }
}

// The splitters over the variant's plans, every case, orders on both sides
// of the block edges, both panel choices; side R with alpha applied.
TEST(StrmmRecursiveMc3, MultipliesEveryCase) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 900;
  for (const tri_case& c : all_cases())
    for (int64_t k : {10, 16, 17, 20, 64, 65, 257, 300})
      for (bool usual_panel : {true, false}) {
        qvn::strmm_split_plan plan{};
        const int64_t blocks[3] = {256, 64, 16};
        const bool panel = c.left ? c.trans : !c.trans;
        for (int i = 0; i < 3; ++i) {
          plan.levels[i].row_block = c.left ? blocks[i] : -1;
          plan.levels[i].col_block = c.left ? 1000 : blocks[i];
          plan.levels[i].row_panel = usual_panel ? panel : !panel;
        }
        plan.last_level = 2;
        int64_t start = 0;
        for (int64_t i = 0; i < 3; ++i)
          if (c.left ? k >= blocks[i] : k > blocks[i]) {
            start = i;
            break;
          }
        const int64_t m = c.left ? k : 23, n = c.left ? (k == 17 ? 2100 : 19) : k;  // 2100: three column chunks
        const tri t(k, k + 2, c.upper, c.unit, seed++);
        mat b(m, n, m + 1, seed++), b0 = b;
        const char up = c.upper, nt = !c.trans, tt = seed % 2;
        const char diag = c.unit ? 'U' : 'N';
        const float alpha = c.left ? 1.0f : -1.5f;
        (c.left ? mc3::strmm_recursive_left_mc3 : mc3::strmm_recursive_right_mc3)(
            &up, &nt, &tt, &diag, &b.m, &b.n, &alpha, t.a.data(), &t.lda, b.p(), &b.ld, start,
            &plan.last_level, plan.levels);
        expect_product(c, t, alpha, b0, b,
                       name(c) + " k=" + std::to_string(k) + (usual_panel ? "" : " other panel"));
      }
}

}  // namespace

}  // namespace test_strmm_mc3

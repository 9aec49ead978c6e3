// The mc3 STRSM pieces below the variant: the eight small-triangle kernels
// bitwise against their reference programs (and solving their systems),
// the leaf drivers' choice between kernel and plain-loop solver, and the
// recursive solvers over the mc3 level tables (long double residual, with
// and without a kernel object).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "blas3/s/mc3/sgemm_variant_mc3.h"
#include "blas3/s/mc3/strsm_case_ref.h"
#include "blas3/s/mc3/strsm_mc3.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_strxm_util.h"

namespace test_strsm_kernels_mc3 {

namespace {

using namespace strxm_test;
using qvn_test::target;
using rc = qvn::ref::strsm_right_case;
namespace mc3 = qvn::mc3;

struct right_kernel {
  const char* name;
  mc3::strsm_kernel_sig* f;
  rc kc;
  bool upper, trans;
};
const right_kernel right_kernels[] = {
    {"upper_n", mc3::strsm_case_right_upper_n_mc3, rc::upper_n, true, false},
    {"upper_t", mc3::strsm_case_right_upper_t_mc3, rc::upper_t, true, true},
    {"lower_n", mc3::strsm_solve_right_lower_n_mc3, rc::lower_n, false, false},
    {"lower_t", mc3::strsm_solve_right_lower_t_mc3, rc::lower_t, false, true},
};
struct left_kernel {
  const char* name;
  mc3::strsm_kernel_sig* f;
  bool upper, trans;
};
const left_kernel left_kernels[] = {
    {"upper_n", mc3::strsm_solve_left_upper_n_mc3, true, false},
    {"upper_t", mc3::strsm_solve_left_upper_t_mc3, true, true},
    {"lower_n", mc3::strsm_solve_left_lower_n_mc3, false, false},
    {"lower_t", mc3::strsm_solve_left_lower_t_mc3, false, true},
};

// Right side: every order through the unrolled paths and past them, row
// counts with and without single rows, both diagonals, alpha 1 and not.
TEST(StrsmKernelsMc3, RightMatchesReferenceAndSolves) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 100;
  for (const right_kernel& k : right_kernels)
    for (int64_t n : {1, 2, 3, 4, 5, 7, 8, 9, 10, 13, 16})
      for (int64_t m : {1, 3, 4, 7, 13, 21})
        for (bool unit : {false, true})
          for (float alpha : {1.0f, -0.625f, 3.0f}) {
            const tri t(n, n + 1, k.upper, unit, seed++);
            mat b(m, n, m + 3, seed++), want = b, b0 = b;
            const char diag = unit ? (seed % 2 ? 'U' : 'u') : (seed % 2 ? 'N' : 'x');
            k.f(&diag, &b.m, &b.n, &alpha, t.a.data(), &t.lda, b.p(), &b.ld);
            qvn::ref::strsm_case_right_ref(k.kc, diag, m, n, alpha, t.a.data(), t.lda, want.p(),
                                           want.ld);
            const std::string what = std::string(k.name) + " m=" + std::to_string(m) +
                                     " n=" + std::to_string(n) + (unit ? " unit" : "") +
                                     " alpha=" + std::to_string(alpha);
            expect_same(b, want, what);
            expect_solves({false, k.upper, k.trans, unit}, t, alpha, b0, b, what);
          }
}

// Left side: orders odd and even past the four-lane groups, column counts
// with and without the block path; alpha is not read.
TEST(StrsmKernelsMc3, LeftMatchesReferenceAndSolves) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 500;
  const float nan_alpha = nan_;
  for (const left_kernel& k : left_kernels)
    for (int64_t m : {1, 2, 3, 5, 6, 8, 11, 13, 15, 16, 17})
      for (int64_t n : {1, 3, 4, 5, 9})
        for (bool unit : {false, true}) {
          const tri t(m, m + 2, k.upper, unit, seed++);
          mat b(m, n, m + 1, seed++), want = b, b0 = b;
          const char diag = unit ? 'u' : 'N';
          k.f(&diag, &b.m, &b.n, &nan_alpha, t.a.data(), &t.lda, b.p(), &b.ld);
          qvn::ref::strsm_case_left_ref(k.upper, k.trans, diag, m, n, t.a.data(), t.lda,
                                        want.p(), want.ld);
          const std::string what = std::string(k.name) + " m=" + std::to_string(m) +
                                   " n=" + std::to_string(n) + (unit ? " unit" : "");
          expect_same(b, want, what);
          expect_solves({true, k.upper, k.trans, unit}, t, 1.0f, b0, b, what);
        }
}

// Sizes not positive write nothing; operands flush against guard pages.
TEST(StrsmKernelsMc3, EmptySizesAndBounds) {
  QVN_REQUIRE_TARGET(target::mc3);
  std::vector<mc3::strsm_kernel_sig*> all;
  for (const auto& k : right_kernels) all.push_back(k.f);
  for (const auto& k : left_kernels) all.push_back(k.f);
  const float one = 1.0f, half = 0.5f;
  for (auto* f : all) {
    mat b(4, 4, 4, 1), keep = b;
    const tri t(4, 4, true, false, 2);
    for (int64_t bad : {0, -2}) {
      const int64_t four = 4, ld = 4;
      f("N", &bad, &four, &half, t.a.data(), &ld, b.p(), &ld);
      f("N", &four, &bad, &half, t.a.data(), &ld, b.p(), &ld);
    }
    EXPECT_EQ(b.v, keep.v);
  }
  for (int side = 0; side < 2; ++side)
    for (int c = 0; c < 4; ++c)
      for (int64_t k : {7, 12}) {
        const bool upper = side ? left_kernels[c].upper : right_kernels[c].upper;
        auto* f = side ? left_kernels[c].f : right_kernels[c].f;
        const int64_t m = side ? k : 11, n = side ? 6 : k;
        const tri t(k, k, upper, false, 3);
        qvn_test::guarded_array<float> ga(static_cast<size_t>(k * k), true);
        qvn_test::guarded_array<float> gb(static_cast<size_t>(m * n), true);
        std::copy(t.a.begin(), t.a.begin() + k * k, ga.data);
        mat b(m, n, m, 4);
        std::copy(b.v.begin(), b.v.begin() + m * n, gb.data);
        f("N", &m, &n, &one, ga.data, &k, gb.data, &m);
        f("N", &m, &n, &one, ga.data, &k, b.p(), &b.ld);
        for (int64_t i = 0; i < m * n; ++i) ASSERT_TRUE(same_bits(gb.data[i], b.v[i]));
      }
}

// The leaf drivers: a subnormal anywhere on a non-unit diagonal (smallest,
// largest, negative; in the last, ungrouped position too) sends the block
// to the plain-loop solver; normal values, zeros, infinities and NaNs and
// every unit diagonal go to the kernel of the case.
TEST(StrsmLeafMc3, ChoosesKernelOrPlainSolver) {
  QVN_REQUIRE_TARGET(target::mc3);
  const float tiny = std::ldexp(1.0f, -149), big_sub = std::ldexp(1.0f, -126) - tiny;
  const float smallest_normal = std::ldexp(1.0f, -126);
  struct diag_case {
    float v;
    bool sub;
  };
  const diag_case cases[] = {{tiny, true}, {-tiny, true}, {big_sub, true},
                             {smallest_normal, false}, {0.0f, false}, {inf_, false}};
  for (const tri_case& c : all_cases())
    for (const diag_case& d : cases)
      for (int64_t k : {5, 12}) {
        const int64_t m = c.left ? k : 6, n = c.left ? 5 : k;
        tri t(k, k, c.upper, false, 7);
        if (c.unit) {
          for (int64_t i = 0; i < k; ++i) t.a[i * (k + 1)] = d.v;  // never read
        } else {
          t.a[(k - 1) * (k + 1)] = d.v;
        }
        mat b(m, n, m, 8), via_plain = b, via_kernel = b;
        const char up = c.upper, nt = !c.trans, tt = 1;
        const char diag = c.unit ? 'u' : 'N';
        const float one = 1.0f;
        (c.left ? mc3::strsm_leaf_left_mc3 : mc3::strsm_leaf_right_mc3)(
            &up, &nt, &tt, &diag, &b.m, &b.n, &one, t.a.data(), &t.lda, b.p(), &b.ld);
        const char side = c.left ? 'L' : 'R', uplo = c.upper ? 'U' : 'L',
                   tr = c.trans ? 'T' : 'N';
        mc3::strsm_unblocked_mc3(&side, &uplo, &tr, &diag, &m, &n, &one, t.a.data(), &t.lda,
                                 via_plain.p(), &via_plain.ld);
        const int idx = (c.upper ? 0 : 2) + (c.trans ? 1 : 0);
        (c.left ? left_kernels[idx].f : right_kernels[idx].f)(
            &diag, &m, &n, &one, t.a.data(), &t.lda, via_kernel.p(), &via_kernel.ld);
        const bool plain = d.sub && !c.unit;
        const std::string what = name(c) + " k=" + std::to_string(k) + " d=" + std::to_string(d.v);
        for (int64_t i = 0; i < m * n; ++i) {
          const float want = plain ? via_plain.v[i] : via_kernel.v[i];
          ASSERT_TRUE(same_bits(b.v[i], want) || (std::isnan(b.v[i]) && std::isnan(want))) << what;
        }
      }
}

// A diag letter other than "U"/"u" is non-unit for the kernels and, on a
// subnormal diagonal, for the plain-loop solver too: "x" solves as "N".
TEST(StrsmLeafMc3, OtherDiagLettersAreNonUnit) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (const tri_case& c : all_cases()) {
    if (c.unit) continue;
    const int64_t k = 12, m = c.left ? k : 6, n = c.left ? 5 : k;
    tri t(k, k, c.upper, false, 7);
    t.a[5 * (k + 1)] = std::ldexp(1.0f, -140);
    mat b(m, n, m, 8), want = b;
    const char up = c.upper, nt = !c.trans, tt = 1;
    const float one = 1.0f;
    for (int pass = 0; pass < 2; ++pass) {
      mat& x = pass ? want : b;
      const char diag = pass ? 'N' : 'x';
      (c.left ? mc3::strsm_leaf_left_mc3 : mc3::strsm_leaf_right_mc3)(
          &up, &nt, &tt, &diag, &x.m, &x.n, &one, t.a.data(), &t.lda, x.p(), &x.ld);
    }
    for (int64_t i = 0; i < m * n; ++i)
      ASSERT_TRUE(same_bits(b.v[i], want.v[i]) || (std::isnan(b.v[i]) && std::isnan(want.v[i])))
          << name(c);
  }
}

// The recursive solvers over the mc3 tables (left: diagonal blocks 256,
// 64, 16 and panels of 1000 columns; right: all rows, blocks 128, 64, 16),
// at triangle orders on both sides of the block edges, every case, with a
// kernel object (strategy 4) and without; the update order set either way.
struct levels {
  qvn::strsm_level lv[3] = {};
  int64_t count = 2;
  levels(bool left, bool transposed_first) {
    const int64_t tb[3] = {256, 64, 16};
    for (int i = 0; i < 3; ++i) {
      lv[i].blk_m = left ? tb[i] : -1;
      lv[i].blk_n = left ? 1000 : (i == 0 ? 128 : tb[i]);
      lv[i].order = transposed_first ? 1 : 0;
    }
  }
  int64_t start(int64_t order, bool left) const {
    for (int64_t i = 0; i <= count; ++i)
      if (left ? order >= lv[i].blk_m : order > lv[i].blk_n) return i;
    return 0;
  }
};

TEST(StrsmRecursiveMc3, SolvesEveryCase) {
  QVN_REQUIRE_TARGET(target::mc3);
  qvn::skobj ko{};
  mc3::sl3_kobj_init_mc3(&ko);
  ko.strategy = 4;
  uint32_t seed = 900;
  for (const tri_case& c : all_cases())
    for (int64_t k : {15, 16, 17, 63, 65, 130, 300})
      for (int variant = 0; variant < 3; ++variant) {
        // 0: the variants' order with a kernel object; 1: without one;
        // 2: the other order.
        const bool other_order = variant == 2;
        const bool var_order = c.left ? c.trans : !c.trans;
        const levels L(c.left, other_order ? !var_order : var_order);
        const int64_t m = c.left ? k : 37, n = c.left ? (k == 16 || k == 17 ? 2100 : 29) : k;  // 2100: three panels
        const tri t(k, k + 1, c.upper, c.unit, seed++);
        mat b(m, n, m + 2, seed++), b0 = b;
        const char up = c.upper, nt = !c.trans, tt = seed % 2;
        const char diag = c.unit ? 'U' : 'N';
        const float one = 1.0f;
        (c.left ? mc3::strsm_recursive_left_mc3 : mc3::strsm_recursive_right_mc3)(
            &up, &nt, &tt, &diag, &b.m, &b.n, &one, t.a.data(), &t.lda, b.p(), &b.ld,
            L.start(k, c.left), &L.count, L.lv, variant == 1 ? nullptr : &ko);
        expect_solves(c, t, 1.0f, b0, b,
                      name(c) + " k=" + std::to_string(k) + " variant " + std::to_string(variant));
      }
}

TEST(StrsmRecursiveMc3, EmptySizesTouchNothing) {
  QVN_REQUIRE_TARGET(target::mc3);
  const levels L(true, false);
  const float* no_a = static_cast<const float*>(qvn_test::no_access_page());
  float* no_b = const_cast<float*>(no_a);
  const char one_flag = 1;
  const float one = 1.0f;
  for (int64_t bad : {0, -1}) {
    const int64_t five = 5;
    mc3::strsm_recursive_left_mc3(&one_flag, &one_flag, &one_flag, "N", &bad, &five, &one, no_a,
                                  &five, no_b, &five, 0, &L.count, L.lv, nullptr);
    mc3::strsm_recursive_right_mc3(&one_flag, &one_flag, &one_flag, "N", &five, &bad, &one, no_a,
                                   &five, no_b, &five, 0, &L.count, L.lv, nullptr);
  }
  SUCCEED();
}

}  // namespace

}  // namespace test_strsm_kernels_mc3

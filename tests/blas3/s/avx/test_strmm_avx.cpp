// The avx STRMM pieces below the variant: the right-side small-triangle
// kernels and the left leaf kernels bitwise against their reference
// programs (and against a long double product), and the recursive
// splitters over the variant's tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../mc3/test_strxm_util.h"
#include "blas3/s/avx/strmm_avx.h"
#include "blas3/s/avx/strmm_left_leaf_ref.h"
#include "blas3/s/mc3/strmm_ref_mc3.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_strmm_avx {

namespace {

using namespace strxm_test;
using qvn_test::target;
namespace avx = qvn::avx;
using rk = qvn::ref::strmm_right_case;

struct right_member {
  const char* name;
  avx::strmm_kernel_sig* f;
  rk kc;
  bool upper, trans;
};
const right_member right_members[] = {
    {"upper_n", avx::strmm_right_small_upper_n_avx, rk::upper_n, true, false},
    {"lower_n", avx::strmm_right_small_lower_n_avx, rk::lower_n, false, false},
    {"upper_t", avx::strmm_right_small_upper_t_avx, rk::upper_t, true, true},
    {"lower_t", avx::strmm_right_small_lower_t_avx, rk::lower_t, false, true},
};

// Every order through the unrolled paths and the general loop; row counts
// with and without whole blocks of eight (m = 23: rows 16..22 take the
// four-product step of upper_n); both diagonals; alpha 1 and not.
TEST(StrmmRightSmallAvx, MatchesReferenceAndMultiplies) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 1;
  for (const right_member& k : right_members)
    for (int64_t n : {1, 2, 3, 4, 5, 6, 8, 9, 12, 16})
      for (int64_t m : {3, 7, 8, 13, 16, 23})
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
                                                want.p(), want.ld, 8)) {
              expect_same(b, want, what);
            } else {
              const int64_t keep = (k.kc == rk::upper_n || k.kc == rk::lower_t) ? 0 : 1;
              for (int64_t i = 0; i < m; ++i) ASSERT_TRUE(same_bits(b.at(i, keep), b0.at(i, keep)));
            }
            expect_product({false, k.upper, k.trans, unit}, t, alpha, b0, b, what);
          }
}

struct left_member {
  const char* name;
  avx::strmm_kernel_sig* f;
  bool upper, trans;
};
const left_member left_members[] = {
    {"upper_n", avx::strmm_leaf_left_upper_n_avx, true, false},
    {"upper_t", avx::strmm_leaf_left_upper_t_avx, true, true},
    {"lower_n", avx::strmm_leaf_left_lower_n_avx, false, false},
    {"lower_t", avx::strmm_leaf_left_lower_t_avx, false, true},
};

// Orders 1 to 16 (vector rows from order 10 on, eight-lane sums from 10),
// column counts with and without the main path; alpha is not read.
TEST(StrmmLeftLeafAvx, MatchesReferenceAndMultiplies) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 60;
  for (const left_member& k : left_members)
    for (int64_t m : {1, 2, 3, 5, 8, 9, 10, 12, 13, 16})
      for (int64_t n : {1, 3, 4, 5, 9})
        for (bool unit : {false, true}) {
          const tri t(m, m + 1, k.upper, unit, seed++);
          mat b(m, n, m + 3, seed++), want = b, b0 = b;
          const char diag = unit ? 'u' : 'N';
          k.f(&diag, &b.m, &b.n, &nan_, t.a.data(), &t.lda, b.p(), &b.ld);
          qvn::ref::strmm_leaf_left_ref(k.upper, k.trans, diag, m, n, t.a.data(), t.lda, want.p(),
                                        want.ld);
          const std::string what = std::string(k.name) + " m=" + std::to_string(m) + " n=" +
                                   std::to_string(n) + (unit ? " unit" : "");
          expect_same(b, want, what);
          expect_product({true, k.upper, k.trans, unit}, t, 1.0f, b0, b, what);
        }
}

// A negative zero product of the order-1 transposed upper kernel: +0 on
// the main path (the product plus 0.0), -0 on the column path.
TEST(StrmmLeftLeafAvx, OrderOneSignOfZero) {
  QVN_REQUIRE_TARGET(target::avx);
  const float a = -2.0f;
  const int64_t one = 1, five = 5;
  float b[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  avx::strmm_leaf_left_upper_t_avx("N", &one, &five, &nan_, &a, &one, b, &one);
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(same_bits(b[j], 0.0f)) << j;
  EXPECT_TRUE(same_bits(b[4], -0.0f));
}

TEST(StrmmKernelsAvx, StayInsideOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  for (int side = 0; side < 2; ++side)
    for (int c = 0; c < 4; ++c)
      for (int64_t k : {7, 13}) {
        const bool upper = side ? left_members[c].upper : right_members[c].upper;
        auto* f = side ? left_members[c].f : right_members[c].f;
        const int64_t m = side ? k : 21, n = side ? 6 : k;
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

// The splitters over the variant's tables, every case, orders around the
// block edges; side R with alpha applied.
TEST(StrmmRecursiveAvx, MultipliesEveryCase) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 900;
  for (const tri_case& c : all_cases())
    for (int64_t k : {10, 16, 17, 65, 257, 300}) {
      qvn::strmm_split_level lv[3];
      const int64_t blocks[3] = {256, 64, 16};
      for (int i = 0; i < 3; ++i)
        lv[i] = {c.left ? blocks[i] : -1, c.left ? 1000 : blocks[i],
                 c.left ? int64_t{c.trans} : int64_t{!c.trans}};
      const int64_t last = 2;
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
      (c.left ? avx::strmm_recursive_left_avx : avx::strmm_recursive_right_avx)(
          &up, &nt, &tt, &diag, &b.m, &b.n, &alpha, t.a.data(), &t.lda, b.p(), &b.ld, start, &last,
          lv);
      expect_product(c, t, alpha, b0, b, name(c) + " k=" + std::to_string(k));
    }
}

}  // namespace

}  // namespace test_strmm_avx

// The CTRMM variant of the mc3 target end to end (its recursions, CGEMM,
// small kernels and leaves): every side, triangle, op and diagonal against
// a long-double reference with an error bound from the sizes, at orders on
// both sides of the 8, 32 and 256 cuts; alpha zero clears B without reading
// it; empty B is left alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <vector>

#include "blas3/c/ctrmm.h"
#include "support/child.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace qvn {
using ctrmm_slot_fn = decltype(&::qvn::mc3::ctrmm_mc3);
extern std::atomic<ctrmm_slot_fn> ctrmm_slot;
}  // namespace qvn

namespace test_ctrmm_mc3 {

namespace {

struct cl {
  long double re, im;
};

float spread(std::mt19937& g) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  return u(g);
}

// op(A)(i, j) with the triangle and diagonal rules, in long double.
cl op_a(const std::vector<float>& a, int64_t lda, bool upper, char op, bool unit, int64_t i,
        int64_t j) {
  const int64_t r = op == 'N' ? i : j, c = op == 'N' ? j : i;
  if (r == c && unit) return {1, 0};
  if (upper ? r > c : r < c) return {0, 0};
  const float* e = a.data() + 2 * (r + c * lda);
  return {e[0], op == 'C' ? -(long double)e[1] : (long double)e[1]};
}

struct combo {
  char side, uplo, trans, diag;
  int64_t m, n;
};

void check(const combo& c, std::mt19937& g) {
  const bool left = c.side == 'L' || c.side == 'l';
  const bool upper = c.uplo == 'U' || c.uplo == 'u';
  const char op = (c.trans == 'N' || c.trans == 'n') ? 'N' : (c.trans == 'T' || c.trans == 't') ? 'T' : 'C';
  const bool unit = c.diag == 'U';
  const int64_t m = c.m, n = c.n, order = left ? m : n;
  const int64_t lda = order + 3, ldb = m + 1;
  std::vector<float> a(2 * lda * order), b(2 * ldb * n);
  for (float& x : a) x = spread(g);
  for (float& x : b) x = spread(g);
  const std::vector<float> b0 = b;
  const float alpha[2] = {0.8f, -0.6f};
  qvn::mc3::ctrmm_mc3(&c.side, &c.uplo, &c.trans, &c.diag, &m, &n, alpha, a.data(), &lda,
                      b.data(), &ldb, 1, 1, 1, 1);
  const long double eps = std::ldexp(1.0L, -24);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      if (!qvn_test::check_entry(i, j, m, n, m * n * order)) continue;
      cl s{0, 0};
      long double mag = 0;
      for (int64_t k = 0; k < order; ++k) {
        const cl x = left ? op_a(a, lda, upper, op, unit, i, k) : op_a(a, lda, upper, op, unit, k, j);
        const float* e = left ? &b0[2 * (k + j * ldb)] : &b0[2 * (i + k * ldb)];
        s.re += x.re * e[0] - x.im * e[1];
        s.im += x.re * e[1] + x.im * e[0];
        mag += (std::fabs(x.re) + std::fabs(x.im)) * (std::fabs(e[0]) + std::fabs(e[1]));
      }
      const long double wr = alpha[0] * s.re - alpha[1] * s.im, wi = alpha[0] * s.im + alpha[1] * s.re;
      const long double tol = 8 * (order + 4) * eps * (mag + 1e-30L);
      const float* got = &b[2 * (i + j * ldb)];
      ASSERT_LE(std::fabs(got[0] - wr), tol) << c.side << c.uplo << c.trans << c.diag << " m=" << m
                                             << " n=" << n << " (" << i << "," << j << ")";
      ASSERT_LE(std::fabs(got[1] - wi), tol) << c.side << c.uplo << c.trans << c.diag << " m=" << m
                                             << " n=" << n << " (" << i << "," << j << ")";
    }
  // The rows between m and ldb stay.
  for (int64_t j = 0; j < n; ++j) {
    ASSERT_EQ(b0[2 * (m + j * ldb)], b[2 * (m + j * ldb)]);
  }
}

TEST(CtrmmMc3, EveryCaseMatchesTheLongDoubleProduct) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  std::mt19937 g(23);
  struct shape {
    int64_t m, n;
  };
  // (m, n) for side left; swapped for side right.
  const shape shapes[] = {{5, 3}, {9, 4}, {40, 7}, {33, 2}};
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T', 'C'})
        for (char diag : {'N', 'U'})
          for (const shape& s : shapes) {
            const combo c{side, uplo, trans, diag, side == 'L' ? s.m : s.n, side == 'L' ? s.n : s.m};
            check(c, g);
          }
  // One order above the 256 cut on each side, lower-case letters.
  check(combo{'l', 'u', 't', 'N', 300, 5}, g);
  check(combo{'r', 'l', 'c', 'U', 6, 270}, g);
}

TEST(CtrmmMc3, AlphaZeroClearsAndEmptyLeavesAlone) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  const float nan = std::nanf("");
  const int64_t ld = 5;
  std::vector<float> a(2 * ld * 20, nan);
  for (char side : {'L', 'R'}) {
    std::vector<float> b(2 * ld * 20, nan);
    b[3] = INFINITY;
    const int64_t m = 4, n = 20;
    const float zero[2] = {-0.0f, 0.0f};
    qvn::mc3::ctrmm_mc3(&side, "U", "N", "N", &m, &n, zero, a.data(), &ld, b.data(), &ld, 1, 1, 1, 1);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < ld; ++i)
        for (int p = 0; p < 2; ++p) {
          const float x = b[2 * (i + j * ld) + p];
          if (i < m)
            EXPECT_EQ(0.0f, x) << side;
          else
            EXPECT_TRUE(std::isnan(x)) << side;  // beyond m: untouched
        }
    for (int64_t mm : {int64_t{0}, int64_t{-2}}) {
      std::vector<float> c(2 * ld * 20, 7.0f);
      const float al[2] = {0.0f, 0.0f};
      qvn::mc3::ctrmm_mc3(&side, "U", "N", "N", &mm, &n, al, a.data(), &ld, c.data(), &ld, 1, 1, 1, 1);
      for (float x : c) EXPECT_EQ(7.0f, x);
    }
  }
}

// CPU-type code 3 puts this variant in the CTRMM slot, whatever the
// reproducibility mode, and the call reaches it with whole words.
TEST(CtrmmMc3, DispatcherTakesTheVariantForCode3) {
  if (!qvn_test::can_run_case(qvn_test::target::mc3, "code", "3")) return;
  for (const char* mode : {"AUTO", "COMPATIBLE"}) {
    const auto r = qvn_test::run_in_child(
        [] {
          static const int64_t one = 1;
          static const float a[2] = {2.0f, 1.0f}, alpha[2] = {1.0f, 0.0f};
          float b[2] = {3.0f, -1.0f};
          qvn::ctrmm_dispatch("Right", "Lower", "Conjugate", "Non-unit", &one, &one, alpha, a,
                              &one, b, &one, 5, 5, 9, 8);
          // (3 - i) * conj(2 + i) = (3 - i) * (2 - i) = 5 - 5i
          const bool right = b[0] == 5.0f && b[1] == -5.0f &&
                             qvn::ctrmm_slot.load() == &qvn::mc3::ctrmm_mc3;
          std::exit(right ? 0 : 3);
        },
        {{"QVN_DEBUG_CPU_TYPE", "3"}, {"QVN_CBWR", mode}});
    EXPECT_EQ(0, r.exit_code) << mode;
  }
}

}  // namespace

}  // namespace test_ctrmm_mc3

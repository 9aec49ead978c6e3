// The checks of the plain-loop STRSM solvers of the mc3 and avx targets,
// shared by both targets' test programs: every case bitwise against the
// reference program of the member's dot grouping G, the solves against a
// long double residual, alpha 0 / NaN, no zero skipping, and the bounds.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "blas3/s/mc3/strsm_unblocked_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_strxm_util.h"

namespace strsm_unb_check {

using namespace strxm_test;
using solver = void(const char*, const char*, const char*, const char*, const int64_t*,
                    const int64_t*, const float*, const float*, const int64_t*, float*,
                    const int64_t*);

inline void run(solver* f, char side, char uplo, char transa, char diag, mat& b, float alpha,
                const float* a, int64_t lda) {
  f(&side, &uplo, &transa, &diag, &b.m, &b.n, &alpha, a, &lda, b.p(), &b.ld);
}

// Every case, at orders on both sides of the vector steps and of the dot
// groups, against the reference bitwise; the result also solves the system.
template <int G>
void bitwise_and_residual(solver* f) {
  const int64_t sizes[][2] = {{1, 1}, {3, 5}, {8, 4}, {9, 7}, {16, 3}, {17, 18}, {33, 20}, {40, 37}};
  const float alphas[] = {1.0f, -0.75f, 3.0f};
  uint32_t seed = 1;
  for (const tri_case& c : all_cases())
    for (const auto& s : sizes)
      for (float alpha : alphas) {
        const int64_t m = s[0], n = s[1], k = c.left ? m : n;
        const tri t(k, k + 3, c.upper, c.unit, seed++);
        mat b(m, n, m + 2, seed++), want = b, b0 = b;
        // Lower-case letters and "C" read like their capitals and "T".
        const char side = c.left ? 'l' : 'R', uplo = c.upper ? 'U' : 'l';
        const char transa = c.trans ? (seed % 2 ? 'C' : 't') : 'n';
        const char diag = c.unit ? 'u' : 'N';
        run(f, side, uplo, transa, diag, b, alpha, t.a.data(), t.lda);
        qvn::ref::strsm_unblocked_ref<G>(side, uplo, transa, diag, m, n, alpha, t.a.data(),
                                         t.lda, want.p(), want.ld);
        const std::string what = name(c) + " m=" + std::to_string(m) + " n=" +
                                 std::to_string(n) + " alpha=" + std::to_string(alpha);
        expect_same(b, want, what);
        expect_solves(c, t, alpha, b0, b, what);
      }
}

// alpha 0 (and -0) clears B to +0 without reading A or B; a NaN alpha is
// neither 0 nor 1; m or n not positive writes nothing.
inline void alpha_and_sizes(solver* f) {
  const float* no_a = static_cast<const float*>(qvn_test::no_access_page());
  for (float alpha : {0.0f, -0.0f})
    for (int64_t m : {5, 30}) {
      mat b(m, 3, m + 1, 7);
      for (int64_t i = 0; i < m; ++i) b.v[i] = nan_;
      run(f, 'L', 'U', 'N', 'N', b, alpha, no_a, m);
      for (int64_t j = 0; j < 3; ++j)
        for (int64_t i = 0; i < m; ++i) ASSERT_TRUE(same_bits(b.at(i, j), 0.0f));
      EXPECT_TRUE(b.outside_intact());
    }
  for (const tri_case& c : all_cases()) {
    const tri t(6, 6, c.upper, c.unit, 3);
    mat b(6, 6, 6, 4);
    run(f, c.left ? 'L' : 'R', c.upper ? 'U' : 'L', c.trans ? 'T' : 'N', c.unit ? 'U' : 'N', b,
        nan_, t.a.data(), 6);
    for (int64_t i = 0; i < 36; ++i) ASSERT_TRUE(std::isnan(b.v[i])) << name(c);
    EXPECT_TRUE(b.outside_intact());
  }
  for (int64_t mn : {0, -1}) {
    mat b(4, 4, 4, 5), keep = b;
    int64_t four = 4, ld = 4, lda = 4;
    const float one = 1.0f;
    f("L", "U", "N", "N", &mn, &four, &one, no_a, &lda, b.p(), &ld);
    f("R", "U", "N", "N", &four, &mn, &one, no_a, &lda, b.p(), &ld);
    EXPECT_EQ(b.v, keep.v);
  }
}

// No update is skipped for a zero factor: a zero solution element meeting
// an infinite A element gives NaN (left), a zero A element meeting an
// infinite solution column gives NaN (right).
inline void no_zero_skip(solver* f) {
  {
    const tri t(3, 3, true, false, 9);
    std::vector<float> a = t.a;
    a[0 + 2 * 3] = inf_;  // A(0, 2)
    mat b(3, 1, 3, 1);
    b.v[2] = 0.0f;
    run(f, 'L', 'U', 'N', 'N', b, 1.0f, a.data(), 3);
    EXPECT_TRUE(std::isnan(b.at(0, 0)));
  }
  {
    const tri t(3, 3, true, true, 9);
    std::vector<float> a = t.a;
    a[0 + 1 * 3] = 0.0f;  // A(0, 1)
    mat b(2, 3, 2, 1);
    b.v[0] = inf_;  // column 0 of the solution is infinite in row 0
    run(f, 'R', 'U', 'N', 'U', b, 1.0f, a.data(), 3);
    EXPECT_TRUE(std::isnan(b.at(0, 1)));
  }
}

// A and B flush against guard pages (ld = rows): every case of a shape with
// vector steps and tails in rows and columns.
template <int G>
void bounds(solver* f) {
  for (const tri_case& c : all_cases()) {
    const int64_t m = 37, n = 21, k = c.left ? m : n;
    const tri t(k, k, c.upper, c.unit, 11);
    qvn_test::guarded_array<float> ga(static_cast<size_t>(k * k), true);
    qvn_test::guarded_array<float> gb(static_cast<size_t>(m * n), true);
    std::copy(t.a.begin(), t.a.begin() + k * k, ga.data);
    mat b(m, n, m, 12), want = b;
    std::copy(b.v.begin(), b.v.begin() + m * n, gb.data);
    const char side = c.left ? 'L' : 'R', uplo = c.upper ? 'U' : 'L',
               transa = c.trans ? 'T' : 'N', diag = c.unit ? 'U' : 'N';
    const float alpha = 0.5f;
    f(&side, &uplo, &transa, &diag, &m, &n, &alpha, ga.data, &k, gb.data, &m);
    qvn::ref::strsm_unblocked_ref<G>(side, uplo, transa, diag, m, n, alpha, t.a.data(), k,
                                     want.p(), want.ld);
    for (int64_t i = 0; i < m * n; ++i) ASSERT_TRUE(same_bits(gb.data[i], want.v[i])) << name(c);
  }
}

}  // namespace strsm_unb_check

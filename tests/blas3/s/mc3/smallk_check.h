// The small-K SGEMM kernels of the avx and mc3 targets against their
// scalar reference, bit for bit. The two targets differ only in which rows
// a member does one at a time (`single_row(M, N, K, i, j)`), where the
// four-term dot-product start applies.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "blas3/framework/kobj_variant_road.h"
#include "blas3/s/mc3/sgemm_ref_mc3.h"
#include "support/guard_pages.h"
#include "blas3/s/mc3/s_problem.h"

namespace qvn_test {

using smallk_fn = qvn::gemm_small_k_sig<float>;
using single_row_fn = bool (*)(int64_t M, int64_t N, int64_t K, int64_t i, int64_t j);

inline std::vector<float> smallk_expected(const sproblem& p, float alpha, single_row_fn single) {
  std::vector<float> e = p.c;
  for (int64_t j = 0; j < p.N; ++j)
    for (int64_t i = 0; i < p.M; ++i) {
      float& x = e[i + j * p.ldc];
      auto pr = [&](int64_t l) { return p.ob(l, j) * p.oa(i, l); };
      if (alpha == 1.0f) x = qvn::sref::smallk_unit(x, p.K, pr);
      else if (p.K == 1) x = qvn::sref::smallk_k1(x, alpha, p.oa(i, 0), p.ob(0, j));
      else {
        const bool paired = single(p.M, p.N, p.K, i, j) && !(!p.ta && p.tb);
        x = qvn::sref::smallk_general(x, alpha, p.K, paired, pr);
      }
    }
  return e;
}

// Every depth, case, alpha form and the row counts around the step widths:
// bitwise against the reference, within a few ulps of long double, and C
// outside the block untouched.
inline void check_smallk_all(smallk_fn* const members[10], single_row_fn single) {
  const int64_t ms[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 12, 13, 17};
  const int64_t ns[] = {1, 2, 3, 4, 5, 10};
  const float alphas[] = {1.0f, -1.625f, 0.3f};
  uint32_t seed = 1;
  for (int64_t K = 1; K <= 10; ++K)
    for (int cs = 0; cs < 4; ++cs)
      for (int64_t M : ms)
        for (int64_t N : ns)
          for (float alpha : alphas) {
            sproblem p(M, N, K, cs & 1, cs & 2, seed++);
            const std::vector<float> c0 = p.c;
            const std::vector<float> e = smallk_expected(p, alpha, single);
            const float beta = 1.0f;
            const char* la = p.ta ? (cs & 4 ? "t" : "C") : "n";
            const char* lb = p.tb ? "T" : "N";
            members[K - 1](la, lb, &p.M, &p.N, &p.K, &alpha, p.a.data(), &p.lda, p.b.data(),
                           &p.ldb, &beta, p.c.data(), &p.ldc, 1, 1);
            const int64_t d = first_diff_f(p.c, e);
            ASSERT_EQ(d, -1) << "K=" << K << " case " << cs << " M=" << M << " N=" << N
                             << " alpha=" << alpha << " at " << d;
            for (int64_t j = 0; j < N; ++j)
              for (int64_t i = 0; i < M; ++i) {
                const long double x = p.exact(i, j, alpha, 1.0f, c0[i + j * p.ldc]);
                const long double s = p.scale(i, j, alpha, 1.0f, c0[i + j * p.ldc]);
                ASSERT_LE(std::fabs(p.cc(i, j) - x), (K + 3) * 6e-8L * s);
              }
          }
}

// The quick returns and the beta forms of the zero-alpha road, then a
// caller's beta other than one on the product road (scaled first).
inline void check_smallk_scalars(smallk_fn* const members[10]) {
  struct row {
    float alpha, beta;
    int64_t kpass;
  };
  const row rows[] = {{0.0f, 1.0f, 4},    {-0.0f, 1.0f, 4},  {0.0f, 0.0f, 4}, {0.0f, -0.0f, 4},
                      {0.0f, 3.0f, 4},    {0.0f, s_nan, 4},  {2.0f, 1.0f, 0}, {s_nan, 0.0f, 0},
                      {2.0f, 3.0f, 0}};
  for (const row& r : rows) {
    sproblem p(5, 3, 4, false, false, 77);
    for (int64_t j = 0; j < 3; ++j) p.cc(0, j) = s_nan, p.cc(1, j) = s_inf;
    std::vector<float> e = p.c;
    for (int64_t j = 0; j < 3; ++j)
      for (int64_t i = 0; i < 5; ++i) {
        float& x = e[i + j * p.ldc];
        x = r.beta == 1.0f ? x : r.beta == 0.0f ? 0.0f : r.beta * x;
      }
    // A and B must not be read: NaN everywhere.
    for (float& v : p.a) v = s_nan;
    for (float& v : p.b) v = s_nan;
    int64_t kk = r.kpass;
    members[3]("N", "N", &p.M, &p.N, &kk, &r.alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb,
               &r.beta, p.c.data(), &p.ldc, 1, 1);
    EXPECT_EQ(first_diff_f(p.c, e), -1) << "alpha " << r.alpha << " beta " << r.beta;
  }
  // m or n zero or negative: nothing touched.
  for (int64_t mm : {0, -1, 3})
    for (int64_t nn : {0, -2, 3}) {
      if (mm > 0 && nn > 0) continue;
      sproblem p(3, 3, 4, false, false, 5);
      const std::vector<float> c0 = p.c;
      const float alpha = 2.0f, beta = 0.0f;
      int64_t K = 4;
      members[3]("N", "N", &mm, &nn, &K, &alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, &beta,
                 p.c.data(), &p.ldc, 1, 1);
      EXPECT_EQ(first_diff_f(p.c, c0), -1);
    }
  // A beta other than one with the product: C scaled first, then the
  // product added as with beta one.
  for (float beta : {0.0f, 2.5f}) {
    sproblem p(6, 3, 5, true, false, 9);
    sproblem q = p;
    for (int64_t j = 0; j < 3; ++j)
      for (int64_t i = 0; i < 6; ++i) q.cc(i, j) = beta == 0.0f ? 0.0f : beta * q.cc(i, j);
    if (beta == 0.0f) p.cc(2, 1) = s_nan;
    const float alpha = 1.5f, one = 1.0f;
    members[4]("T", "N", &p.M, &p.N, &p.K, &alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb,
               &beta, p.c.data(), &p.ldc, 1, 1);
    members[4]("T", "N", &q.M, &q.N, &q.K, &alpha, q.a.data(), &q.lda, q.b.data(), &q.ldb, &one,
               q.c.data(), &q.ldc, 1, 1);
    EXPECT_EQ(first_diff_f(p.c, q.c), -1) << "beta " << beta;
  }
}

// Every operand flush against a guard page, transposed A (rows of K
// floats ending at the page) and B transposed: nothing read past them.
inline void check_smallk_guards(smallk_fn* const members[10]) {
  for (int64_t K = 1; K <= 10; ++K)
    for (int cs = 0; cs < 4; ++cs) {
      const int64_t M = 9, N = 5;
      sproblem p(M, N, K, cs & 1, cs & 2, 300 + static_cast<uint32_t>(K));
      // Tight leading dimensions so the last element ends the array.
      const int64_t lda = p.ta ? K : M, ldb = p.tb ? N : K, ldc = M;
      const int64_t ac = p.ta ? M : K, bc = p.tb ? K : N;
      guarded_array<float> ga(static_cast<size_t>(lda * ac), true), gb(static_cast<size_t>(ldb * bc), true),
          gc(static_cast<size_t>(ldc * N), true);
      for (int64_t j = 0; j < ac; ++j)
        for (int64_t i = 0; i < lda; ++i) ga.data[i + j * lda] = p.a[i + j * p.lda];
      for (int64_t j = 0; j < bc; ++j)
        for (int64_t i = 0; i < ldb; ++i) gb.data[i + j * ldb] = p.b[i + j * p.ldb];
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < M; ++i) gc.data[i + j * ldc] = p.cc(i, j);
      const float alpha = 0.75f, beta = 1.0f;
      members[K - 1](p.la(), p.lb(), &p.M, &p.N, &p.K, &alpha, ga.data, &lda, gb.data, &ldb,
                     &beta, gc.data, &ldc, 1, 1);
      members[K - 1](p.la(), p.lb(), &p.M, &p.N, &p.K, &alpha, p.a.data(), &p.lda, p.b.data(),
                     &p.ldb, &beta, p.c.data(), &p.ldc, 1, 1);
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < M; ++i)
          ASSERT_TRUE(same_bits_f(gc.data[i + j * ldc], p.cc(i, j))) << K << " " << cs;
    }
}

}  // namespace qvn_test

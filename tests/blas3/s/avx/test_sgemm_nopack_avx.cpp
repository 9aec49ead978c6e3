// The unpacked SGEMM kernel of the avx target: each of its four forms
// against the scalar reference bit for bit, for every beta form, row
// counts around the vector widths and depths around the chunk and block
// sizes; the special values; every operand flush against a guard page.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blas3/s/avx/sgemm_avx_kernels.h"
#include "blas3/s/avx/sgemm_ref_avx.h"
#include "blas3/s/mc3/s_problem.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_nopack_avx {

namespace {

using namespace qvn_test;

std::vector<float> expected(const sproblem& p, float alpha, float beta) {
  std::vector<float> e = p.c;
  const int64_t m4 = p.M / 4 * 4;
  for (int64_t j = 0; j < p.N; ++j)
    for (int64_t i = 0; i < p.M; ++i) {
      float& x = e[i + j * p.ldc];
      auto pr = [&](int64_t l) { return p.oa(i, l) * p.ob(l, j); };
      if (!p.ta) {
        // Beta first, then the updates with alpha folded into op(B).
        x = beta == 0.0f ? 0.0f : beta == 1.0f ? x : beta * x;
        for (int64_t l = 0; l < p.K; ++l) x = x + p.oa(i, l) * (alpha * p.ob(l, j));
        continue;
      }
      float s;
      if (p.tb) {
        s = qvn::sref::nopack_tt_sum(p.K, pr);
      } else {
        const bool lone = (p.N & 1) && j == p.N - 1;
        const int f = lone ? (i < m4 ? 8 : 2) : (j % 2 == 0 ? 2 : 1);
        s = qvn::sref::nopack_tn_sum(p.K, f, pr);
      }
      x = qvn::sref::small_store(x, alpha, beta, beta == 0.0f, s);
    }
  return e;
}

void run(sproblem& p, float alpha, float beta, const char* la = nullptr, const char* lb = nullptr) {
  qvn::avx::sgemm_nopack_avx(la ? la : p.la(), lb ? lb : p.lb(), &p.M, &p.N, &p.K, &alpha,
                             p.a.data(), &p.lda, p.b.data(), &p.ldb, &beta, p.c.data(), &p.ldc);
}

TEST(SgemmNopackAvx, FourFormsBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  const int64_t ms[] = {1, 3, 4, 7, 8, 9, 15, 16, 17, 33};
  const int64_t ns[] = {1, 2, 3, 5, 8};
  const int64_t ks[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 31, 32, 33, 47};
  const float betas[] = {0.0f, 1.0f, 0.6f, -0.0f};
  const char* letters_t[] = {"T", "t", "C", "c"};
  uint32_t seed = 101;
  for (int cs = 0; cs < 4; ++cs)
    for (int64_t M : ms)
      for (int64_t N : ns)
        for (int64_t K : ks) {
          const float beta = betas[seed % 4], alpha = seed & 4 ? 1.0f : -0.8125f;
          sproblem p(M, N, K, cs & 1, cs & 2, seed++);
          const std::vector<float> c0 = p.c;
          const std::vector<float> e = expected(p, alpha, beta);
          run(p, alpha, beta, p.ta ? letters_t[seed % 4] : (seed & 8 ? "n" : "N"),
              p.tb ? letters_t[(seed / 4) % 4] : "N");
          const int64_t d = first_diff_f(p.c, e);
          ASSERT_EQ(d, -1) << "case " << cs << " M=" << M << " N=" << N << " K=" << K
                           << " beta=" << beta << " at " << d;
          for (int64_t j = 0; j < N; ++j)
            for (int64_t i = 0; i < M; ++i) {
              const float c00 = c0[i + j * p.ldc];
              ASSERT_LE(std::fabs(p.cc(i, j) - p.exact(i, j, alpha, beta, c00)),
                        (K + 4) * 1.2e-7L * p.scale(i, j, alpha, beta, c00) + 1e-30L);
            }
        }
}

// Beta zero never reads C, a NaN beta reaches every element, K = 0 and an
// infinite alpha, alpha zero without a shortcut, m or n not positive.
TEST(SgemmNopackAvx, SpecialValues) {
  QVN_REQUIRE_TARGET(target::avx);
  for (int cs = 0; cs < 4; ++cs) {
    // beta zero over NaN in C: overwritten; NaN beta: NaN everywhere.
    for (float beta : {0.0f, -0.0f, s_nan}) {
      sproblem p(9, 3, 5, cs & 1, cs & 2, 7);
      for (int64_t j = 0; j < 3; ++j)
        for (int64_t i = 0; i < 9; ++i) p.cc(i, j) = s_inf;
      run(p, 1.5f, beta);
      for (int64_t j = 0; j < 3; ++j)
        for (int64_t i = 0; i < 9; ++i) ASSERT_EQ(std::isnan(p.cc(i, j)), std::isnan(beta)) << cs;
    }
    // K = 0: plain-A forms leave beta*C; transposed forms add alpha*(+0),
    // so an infinite alpha gives NaN there.
    sproblem z(5, 3, 0, cs & 1, cs & 2, 8);
    const std::vector<float> c0 = z.c;
    run(z, s_inf, 1.0f);
    for (int64_t j = 0; j < 3; ++j)
      for (int64_t i = 0; i < 5; ++i) {
        if (cs & 1) {
          ASSERT_TRUE(std::isnan(z.cc(i, j)));
        } else {
          ASSERT_TRUE(same_bits_f(z.cc(i, j), c0[i + j * z.ldc]));
        }
      }
    // alpha zero takes no shortcut: an infinite A element still gives NaN.
    sproblem q(6, 2, 3, cs & 1, cs & 2, 9);
    q.a[0] = s_inf;
    run(q, 0.0f, 1.0f);
    EXPECT_TRUE(std::isnan(q.cc(0, 0))) << cs;
  }
  // m or n not positive: C neither read nor written.
  sproblem p(4, 4, 4, false, false, 10);
  const std::vector<float> c0 = p.c;
  for (int64_t mm : {0, -3}) {
    const float one = 1.0f, zero = 0.0f;
    qvn::avx::sgemm_nopack_avx("N", "N", &mm, &p.N, &p.K, &one, p.a.data(), &p.lda, p.b.data(),
                               &p.ldb, &zero, p.c.data(), &p.ldc);
    qvn::avx::sgemm_nopack_avx("T", "T", &p.M, &mm, &p.K, &one, p.a.data(), &p.lda, p.b.data(),
                               &p.ldb, &zero, p.c.data(), &p.ldc);
  }
  EXPECT_EQ(first_diff_f(p.c, c0), -1);
}

TEST(SgemmNopackAvx, NothingTouchedPastOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  for (int cs = 0; cs < 4; ++cs)
    for (int64_t M : {7, 13})
      for (int64_t K : {5, 17}) {
        const int64_t N = 3;
        sproblem p(M, N, K, cs & 1, cs & 2, 60);
        const int64_t lda = p.ta ? K : M, ldb = p.tb ? N : K, ldc = M;
        const int64_t ac = p.ta ? M : K, bc = p.tb ? K : N;
        guarded_array<float> ga(static_cast<size_t>(lda * ac), true),
            gb(static_cast<size_t>(ldb * bc), true), gc(static_cast<size_t>(ldc * N), true);
        for (int64_t j = 0; j < ac; ++j)
          for (int64_t i = 0; i < lda; ++i) ga.data[i + j * lda] = p.a[i + j * p.lda];
        for (int64_t j = 0; j < bc; ++j)
          for (int64_t i = 0; i < ldb; ++i) gb.data[i + j * ldb] = p.b[i + j * p.ldb];
        for (int64_t j = 0; j < N; ++j)
          for (int64_t i = 0; i < M; ++i) gc.data[i + j * ldc] = p.cc(i, j);
        const float alpha = 1.25f, beta = 0.5f;
        qvn::avx::sgemm_nopack_avx(p.la(), p.lb(), &p.M, &p.N, &p.K, &alpha, ga.data, &lda,
                                   gb.data, &ldb, &beta, gc.data, &ldc);
        run(p, alpha, beta);
        for (int64_t j = 0; j < N; ++j)
          for (int64_t i = 0; i < M; ++i)
            ASSERT_TRUE(same_bits_f(gc.data[i + j * ldc], p.cc(i, j))) << cs;
      }
}

}  // namespace

}  // namespace test_sgemm_nopack_avx

// The unpacked small-matrix SGEMM kernels of the avx target: each of the
// ten against its scalar reference bit for bit at sizes around every tile
// and mask edge, within a few ulps of long double, beta zero never reading
// C, and every operand flush against a guard page.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blas3/s/avx/sgemm_avx_kernels.h"
#include "blas3/s/avx/sgemm_ref_avx.h"
#include "blas3/s/mc3/s_problem.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_small_avx {

namespace {

using namespace qvn_test;

enum class form { nn, tn, tt, fixed6 };
struct member {
  const char* name;
  qvn::gemm_sig<float>* fn;
  bool ta, tb, beta0;
  form f;
};
const member members[] = {
    {"nn", qvn::avx::sgemm_nopack_nn_avx, false, false, false, form::nn},
    {"nt", qvn::avx::sgemm_nopack_nt_avx, false, true, false, form::nn},
    {"tn", qvn::avx::sgemm_nopack_tn_avx, true, false, false, form::tn},
    {"tt", qvn::avx::sgemm_nopack_tt_avx, true, true, false, form::tt},
    {"fixed6", qvn::avx::sgemm_fixed6_nn_avx, false, false, false, form::fixed6},
    {"nn_beta0", qvn::avx::sgemm_nopack_nn_beta0_avx, false, false, true, form::nn},
    {"nt_beta0", qvn::avx::sgemm_nopack_nt_beta0_avx, false, true, true, form::nn},
    {"tn_beta0", qvn::avx::sgemm_nopack_tn_beta0_avx, true, false, true, form::tn},
    {"tt_beta0", qvn::avx::sgemm_nopack_tt_beta0_avx, true, true, true, form::tt},
    {"fixed6_beta0", qvn::avx::sgemm_fixed6_nn_beta0_avx, false, false, true, form::fixed6},
};

// The element's sum as its kernel forms it.
float sum_of(const member& k, const sproblem& p, int64_t i, int64_t j) {
  auto pr = [&](int64_t l) { return p.oa(i, l) * p.ob(l, j); };
  const bool wide = j < p.N / 4 * 4;
  switch (k.f) {
    case form::nn: return wide ? qvn::sref::chain(p.K, pr) : qvn::sref::even_odd(p.K, pr);
    case form::tn: return qvn::sref::lanes8_pairs(p.K, pr);
    case form::tt: return qvn::sref::chain(p.K, pr);
    case form::fixed6: return wide ? qvn::sref::fixed6_seq(pr) : qvn::sref::fixed6_split(pr);
  }
  return 0.0f;
}

std::vector<float> expected(const member& k, const sproblem& p, float alpha, float beta) {
  std::vector<float> e = p.c;
  for (int64_t j = 0; j < p.N; ++j)
    for (int64_t i = 0; i < p.M; ++i)
      e[i + j * p.ldc] = qvn::sref::small_store(e[i + j * p.ldc], alpha, beta, k.beta0, sum_of(k, p, i, j));
  return e;
}

void run(const member& k, sproblem& p, float alpha, float beta) {
  k.fn(p.ta ? "t" : "n", p.tb ? "C" : "N", &p.M, &p.N, &p.K, &alpha, p.a.data(), &p.lda,
       p.b.data(), &p.ldb, &beta, p.c.data(), &p.ldc);
}

TEST(SgemmSmallAvx, EveryKernelBitwiseAroundTheEdges) {
  QVN_REQUIRE_TARGET(target::avx);
  const int64_t ms[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 31, 33};
  const int64_t ns[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 16, 31, 35};
  const int64_t ks[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 40};
  uint32_t seed = 11;
  for (const member& k : members)
    for (int64_t M : ms)
      for (int64_t N : ns)
        for (int64_t K : ks) {
          if (k.f == form::fixed6 && (M != 6 || K != 6)) continue;
          const float alpha = (seed & 1) ? -1.375f : 0.7f, beta = k.beta0 ? 0.0f : 0.45f;
          sproblem p(M, N, K, k.ta, k.tb, seed++);
          const std::vector<float> c0 = p.c;
          const std::vector<float> e = expected(k, p, alpha, beta);
          run(k, p, alpha, beta);
          const int64_t d = first_diff_f(p.c, e);
          ASSERT_EQ(d, -1) << k.name << " M=" << M << " N=" << N << " K=" << K << " at " << d;
          for (int64_t j = 0; j < N; ++j)
            for (int64_t i = 0; i < M; ++i) {
              const float c00 = c0[i + j * p.ldc];
              ASSERT_LE(std::fabs(p.cc(i, j) - p.exact(i, j, alpha, beta, c00)),
                        (K + 4) * 1.2e-7L * p.scale(i, j, alpha, beta, c00) + 1e-30L);
            }
        }
  // The fixed shape at every N mod 4.
  for (int64_t N : {1, 2, 3, 4, 5, 6, 7, 9, 100})
    for (const member& k : members) {
      if (k.f != form::fixed6) continue;
      sproblem p(6, N, 6, false, false, seed++);
      const std::vector<float> e = expected(k, p, 1.5f, k.beta0 ? 0.0f : -2.0f);
      run(k, p, 1.5f, k.beta0 ? 0.0f : -2.0f);
      ASSERT_EQ(first_diff_f(p.c, e), -1) << k.name << " N=" << N;
    }
}

// Beta zero stores over NaN; a NaN beta makes every element NaN; K = 0
// stores alpha*(+0) (a negative alpha gives -0) or beta*C + alpha*(+0).
TEST(SgemmSmallAvx, ScalarEdges) {
  QVN_REQUIRE_TARGET(target::avx);
  for (const member& k : members) {
    const int64_t MK = k.f == form::fixed6 ? 6 : 5;
    sproblem p(k.f == form::fixed6 ? 6 : 11, 5, MK, k.ta, k.tb, 3);
    for (int64_t j = 0; j < 5; ++j)
      for (int64_t i = 0; i < p.M; ++i) p.cc(i, j) = s_nan;
    run(k, p, 2.0f, k.beta0 ? -0.0f : s_nan);
    for (int64_t j = 0; j < 5; ++j)
      for (int64_t i = 0; i < p.M; ++i)
        ASSERT_EQ(std::isnan(p.cc(i, j)), !k.beta0) << k.name;
    if (k.f == form::fixed6) continue;
    sproblem z(9, 3, 0, k.ta, k.tb, 4);
    const std::vector<float> c0 = z.c;
    run(k, z, -3.0f, k.beta0 ? 0.0f : 0.5f);
    for (int64_t j = 0; j < 3; ++j)
      for (int64_t i = 0; i < 9; ++i) {
        const float want = k.beta0 ? -0.0f : 0.5f * c0[i + j * z.ldc] + -3.0f * 0.0f;
        ASSERT_TRUE(same_bits_f(z.cc(i, j), want)) << k.name;
      }
  }
}

// Tight leading dimensions and every operand ending at a guard page.
TEST(SgemmSmallAvx, NothingTouchedPastOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  for (const member& k : members)
    for (int64_t M : {6, 7, 13})
      for (int64_t K : {6, 9, 15}) {
        if (k.f == form::fixed6 && (M != 6 || K != 6)) continue;
        const int64_t N = 7;
        sproblem p(M, N, K, k.ta, k.tb, 50);
        const int64_t lda = k.ta ? K : M, ldb = k.tb ? N : K, ldc = M;
        const int64_t ac = k.ta ? M : K, bc = k.tb ? K : N;
        guarded_array<float> ga(static_cast<size_t>(lda * ac), true),
            gb(static_cast<size_t>(ldb * bc), true), gc(static_cast<size_t>(ldc * N), true);
        for (int64_t j = 0; j < ac; ++j)
          for (int64_t i = 0; i < lda; ++i) ga.data[i + j * lda] = p.a[i + j * p.lda];
        for (int64_t j = 0; j < bc; ++j)
          for (int64_t i = 0; i < ldb; ++i) gb.data[i + j * ldb] = p.b[i + j * p.ldb];
        for (int64_t j = 0; j < N; ++j)
          for (int64_t i = 0; i < M; ++i) gc.data[i + j * ldc] = p.cc(i, j);
        const float alpha = 1.25f, beta = k.beta0 ? 0.0f : 0.5f;
        k.fn("N", "N", &p.M, &p.N, &p.K, &alpha, ga.data, &lda, gb.data, &ldb, &beta, gc.data, &ldc);
        run(k, p, alpha, beta);
        for (int64_t j = 0; j < N; ++j)
          for (int64_t i = 0; i < M; ++i)
            ASSERT_TRUE(same_bits_f(gc.data[i + j * ldc], p.cc(i, j))) << k.name;
      }
}

}  // namespace

}  // namespace test_sgemm_small_avx

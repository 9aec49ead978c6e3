// The mc3 SGEMM variant end to end: the small-K road, the unpacked road
// after the beta pass and the blocked road (B packed above 512 KiB per
// block, read in place below) bit for bit against their kernels and sums,
// every road against long double, and the no-memory fallback.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blas3/s/mc3/s_problem.h"
#include "blas3/s/mc3/sgemm_mc3_kernels.h"
#include "blas3/s/mc3/sgemm_ref_mc3.h"
#include "blas3/s/mc3/sgemm_variant_mc3.h"
#include "blas3/s/mc3/variant_check.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_mc3 {

namespace {

using namespace qvn_test;
using namespace qvn::mc3;

// C scaled by any beta but 1 (zeros for 0); then per K block each
// element's block sum added to C. Rows below 4*floor(M/4) sum in one chain;
// the rest in the leftover-row order, over the padded depth when B is
// packed (one packed B block above 512 KiB) and the true depth when it is
// read in place.
std::vector<float> blocked_bits(const sproblem& p, float alpha, float beta) {
  std::vector<float> e = p.c;
  if (beta != 1.0f)
    for (int64_t j = 0; j < p.N; ++j)
      for (int64_t i = 0; i < p.M; ++i) {
        float& x = e[i + j * p.ldc];
        x = beta == 0.0f ? 0.0f : beta * x;
      }
  const int64_t kb = k_block_rule(p.K, 4);
  int64_t nb = p.N > 8 ? p.N : 8;
  nb = (nb > 5000 ? 5000 : nb + 7) / 8 * 8;
  const bool packed_b = 4 * (p.K < kb ? p.K : kb) * (p.N < nb ? p.N : nb) > 524288;
  const int64_t m4 = p.M / 4 * 4, rows = p.M - m4;
  for (int64_t k0 = 0; k0 < p.K; k0 += kb) {
    const int64_t kc = p.K - k0 < kb ? p.K - k0 : kb, kp = (kc + 3) / 4 * 4;
    for (int64_t j = 0; j < p.N; ++j)
      for (int64_t i = 0; i < p.M; ++i) {
        auto pr = [&](int64_t t) {
          return t < kc ? (alpha * p.oa(i, k0 + t)) * p.ob(k0 + t, j) : 0.0f * 0.0f;
        };
        const float s = i < m4 ? qvn::sref::chain(kp, pr)
                               : qvn::sref::mc3_tail_sum(packed_b ? kp : kc, j >= p.N / 4 * 4,
                                                         rows == 1 || (rows == 2 && i == m4), pr);
        float& x = e[i + j * p.ldc];
        x = s + x;
      }
  }
  return e;
}

TEST(SgemmMc3, BlockedRoadBitwise) {
  QVN_REQUIRE_TARGET(target::mc3);
  struct shape {
    int64_t m, n, k;
  };
  // The first four read B in place, the others pack it (N*kb*4 > 512 KiB).
  const shape shapes[] = {{61, 53, 129}, {9, 13, 300}, {6, 8, 130}, {131, 11, 77},
                          {45, 600, 300}, {7, 1000, 256}, {18, 513, 1000}};
  uint32_t seed = 17;
  for (const shape& s : shapes)
    for (int cs = 0; cs < 4; ++cs)
      for (float beta : {0.0f, 1.0f, 0.75f}) {
        sproblem p(s.m, s.n, s.k, cs & 1, cs & 2, seed++);
        const float alpha = 1.125f;
        const std::vector<float> got = run_variant(sgemm_mc3, p, alpha, beta);
        ASSERT_EQ(first_diff_f(got, blocked_bits(p, alpha, beta)), -1)
            << s.m << "x" << s.n << "x" << s.k << " case " << cs << " beta " << beta;
        expect_near_exact(p, got, alpha, beta, "blocked");
      }
}

// The small-K road (beta exactly 1, any alpha) and the unpacked road below
// 4 rows, 8 columns or depth 4, after the beta pass.
TEST(SgemmMc3, SmallKAndUnpackedRoads) {
  QVN_REQUIRE_TARGET(target::mc3);
  struct road {
    int64_t m, n, k;
    bool ta, tb;
    float alpha, beta;
    bool small_k;
  };
  const road roads[] = {
      {10, 10, 10, false, false, 1.5f, 1.0f, true},  {3, 7, 1, true, true, -2.0f, 1.0f, true},
      {10, 10, 10, true, false, 0.0f, 1.0f, true},   {3, 100, 100, false, true, 0.5f, 2.0f, false},
      {100, 7, 30, true, false, 0.5f, 0.0f, false},  {40, 40, 3, true, true, 0.5f, 1.0f, false},
      {10, 7, 11, false, false, 0.5f, 1.0f, false},
  };
  uint32_t seed = 40;
  for (const road& r : roads) {
    sproblem p(r.m, r.n, r.k, r.ta, r.tb, seed++);
    const std::vector<float> got = run_variant(sgemm_mc3, p, r.alpha, r.beta);
    sproblem q = p;
    const float one = 1.0f;
    if (r.small_k) {
      qvn::gemm_small_k_sig<float>* const ks[10] = {
          sgemm_small_k1_mc3, sgemm_small_k2_mc3, sgemm_small_k3_mc3, sgemm_small_k4_mc3,
          sgemm_small_k5_mc3, sgemm_small_k6_mc3, sgemm_small_k7_mc3, sgemm_small_k8_mc3,
          sgemm_small_k9_mc3, sgemm_small_k10_mc3};
      ks[r.k - 1](q.la(), q.lb(), &q.M, &q.N, &q.K, &r.alpha, q.a.data(), &q.lda, q.b.data(),
                  &q.ldb, &one, q.c.data(), &q.ldc, 1, 1);
    } else {
      for (int64_t j = 0; j < q.N; ++j)
        for (int64_t i = 0; i < q.M; ++i)
          if (r.beta != 1.0f) q.cc(i, j) = r.beta == 0.0f ? 0.0f : r.beta * q.cc(i, j);
      sgemm_nopack_mc3(q.la(), q.lb(), &q.M, &q.N, &q.K, &r.alpha, q.a.data(), &q.lda, q.b.data(),
                       &q.ldb, &one, q.c.data(), &q.ldc);
    }
    ASSERT_EQ(first_diff_f(got, q.c), -1) << r.m << "x" << r.n << "x" << r.k;
    expect_near_exact(p, got, r.alpha, r.beta, "road");
  }
}

// Alpha zero off the small-K road: C scaled once (cleared for beta 0), A
// and B never read; m or n not positive touches nothing.
TEST(SgemmMc3, ZeroAlphaAndEmptyShapes) {
  QVN_REQUIRE_TARGET(target::mc3);
  const float* none = static_cast<const float*>(no_access_page());
  ASSERT_NE(none, nullptr);
  for (float beta : {0.0f, 0.5f, 1.0f}) {
    sproblem p(10, 10, 10, false, false, 5);
    p.cc(3, 3) = s_nan;
    const std::vector<float> c0 = p.c;
    const float alpha = 0.0f;
    const float* ab = beta == 1.0f ? p.a.data() : none;  // the small-K road may look at them
    const float* bb = beta == 1.0f ? p.b.data() : none;
    sgemm_mc3("N", "N", &p.M, &p.N, &p.K, &alpha, ab, &p.lda, bb, &p.ldb, &beta, p.c.data(), &p.ldc);
    for (int64_t j = 0; j < 10; ++j)
      for (int64_t i = 0; i < 10; ++i) {
        const float w = c0[i + j * p.ldc];
        ASSERT_TRUE(same_bits_f(p.cc(i, j), beta == 1.0f ? w : beta == 0.0f ? 0.0f : 0.5f * w));
      }
  }
  sproblem p(4, 4, 4, false, false, 4);
  const std::vector<float> c0 = p.c;
  const float alpha = 1.0f, beta = 0.0f;
  for (int64_t z : {0, -1}) {
    sgemm_mc3("N", "N", &z, &p.N, &p.K, &alpha, none, &p.lda, none, &p.ldb, &beta, p.c.data(), &p.ldc);
    sgemm_mc3("T", "T", &p.M, &z, &p.K, &alpha, none, &p.lda, none, &p.ldb, &beta, p.c.data(), &p.ldc);
  }
  EXPECT_EQ(first_diff_f(p.c, c0), -1);
}

TEST(SgemmMc3, NoWorkBufferFallsBackToTheUnpackedKernel) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (int cs = 0; cs < 4; ++cs)
    for (int64_t n : {40, 700}) {
      sproblem p(37, n, 260, cs & 1, cs & 2, 60 + static_cast<uint32_t>(cs));
      const float alpha = 0.875f, beta = 0.5f, one = 1.0f;
      qvn::mem_test_fail_after(0);
      const std::vector<float> got = run_variant(sgemm_mc3, p, alpha, beta);
      qvn::mem_test_fail_after(-1);
      sproblem q = p;
      for (int64_t j = 0; j < q.N; ++j)
        for (int64_t i = 0; i < q.M; ++i) q.cc(i, j) = beta * q.cc(i, j);
      sgemm_nopack_mc3(q.la(), q.lb(), &q.M, &q.N, &q.K, &alpha, q.a.data(), &q.lda, q.b.data(),
                       &q.ldb, &one, q.c.data(), &q.ldc);
      ASSERT_EQ(first_diff_f(got, q.c), -1) << cs << " " << n;
      expect_near_exact(p, got, alpha, beta, "no buffer");
    }
}

}  // namespace

}  // namespace test_sgemm_mc3

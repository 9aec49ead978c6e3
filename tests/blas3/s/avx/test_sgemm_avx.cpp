// The avx SGEMM variant end to end: which kernels each shape and scalar
// reach (results bit for bit equal to those kernels called directly), the
// blocked road bit for bit against its sums over the K blocks (whole
// panels in ascending depth, edge rows in lane chains and a tree), every
// road against long double, and the no-memory fallback.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blas3/s/avx/sgemm_avx_kernels.h"
#include "blas3/s/avx/sgemm_ref_avx.h"
#include "blas3/s/avx/sgemm_variant_avx.h"
#include "blas3/s/mc3/s_problem.h"
#include "blas3/s/mc3/variant_check.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_avx {

namespace {

using namespace qvn_test;
using namespace qvn::avx;

// The blocked road's bits: C scaled by a beta other than 0 and 1 first;
// then per K block (kb from the rule, depth padded to 4, alpha folded into
// A) each element's block sum, stored on the first block when beta is 0,
// added to C otherwise. Rows below 8*floor(M/8) sum in one chain; the rest
// are edge rows (in the last N mod 4 columns of at most 3 edge rows: groups
// of 16, split for the one-row block and row 0 of the two-row block).
std::vector<float> blocked_bits(const sproblem& p, float alpha, float beta) {
  std::vector<float> e = p.c;
  const bool beta0 = beta == 0.0f;
  if (!beta0 && beta != 1.0f)
    for (int64_t j = 0; j < p.N; ++j)
      for (int64_t i = 0; i < p.M; ++i) e[i + j * p.ldc] = beta * e[i + j * p.ldc];
  const int64_t kb = k_block_rule(p.K, 4), m8 = p.M / 8 * 8, rows = p.M - m8;
  for (int64_t k0 = 0; k0 < p.K; k0 += kb) {
    const int64_t kc = p.K - k0 < kb ? p.K - k0 : kb, kp = (kc + 3) / 4 * 4;
    for (int64_t j = 0; j < p.N; ++j)
      for (int64_t i = 0; i < p.M; ++i) {
        auto pr = [&](int64_t t) {
          return t < kc ? (alpha * p.oa(i, k0 + t)) * p.ob(k0 + t, j) : 0.0f * 0.0f;
        };
        float s;
        if (i < m8) {
          s = qvn::sref::chain(kp, pr);
        } else {
          const bool last = j >= p.N / 4 * 4;
          const int64_t r = i - m8;
          s = qvn::sref::edge_sum(kp, last && rows <= 3 ? 16 : 8,
                                  last && (rows == 1 || (rows == 2 && r == 0)), pr);
        }
        float& x = e[i + j * p.ldc];
        x = (k0 == 0 && beta0) ? s : s + x;
      }
  }
  return e;
}

TEST(SgemmAvx, BlockedRoadBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  struct shape {
    int64_t m, n, k;
  };
  // None fits the fixed-shape rule; all reach the blocked driver.
  const shape shapes[] = {{61, 53, 129}, {9, 13, 300}, {8, 8, 200}, {131, 9, 77},
                          {51, 22, 513}, {100, 100, 1000}, {15, 57, 9},  {66, 31, 260}};
  uint32_t seed = 7;
  for (const shape& s : shapes)
    for (int cs = 0; cs < 4; ++cs)
      for (float beta : {0.0f, 1.0f, 0.75f}) {
        sproblem p(s.m, s.n, s.k, cs & 1, cs & 2, seed++);
        if (beta == 0.0f)
          for (int64_t j = 0; j < p.N; ++j) p.cc(0, j) = s_nan;
        const float alpha = -1.25f;
        const std::vector<float> got = run_variant(sgemm_avx, p, alpha, beta);
        ASSERT_EQ(first_diff_f(got, blocked_bits(p, alpha, beta)), -1)
            << s.m << "x" << s.n << "x" << s.k << " case " << cs << " beta " << beta;
        expect_near_exact(p, got, alpha, beta, "blocked");
      }
}

// The roads by shape and scalars: each result equals, bit for bit, the
// kernel the rule names, called directly on the same C.
TEST(SgemmAvx, RoadsBitForBit) {
  QVN_REQUIRE_TARGET(target::avx);
  struct road {
    int64_t m, n, k;
    bool ta, tb;
    float alpha, beta;
    qvn::gemm_sig<float>* kernel;  // null: the blocked road
    float scale_first;        // the beta applied before the kernel (1: none)
    float kernel_beta;
  };
  const road roads[] = {
      {50, 50, 128, false, false, 1.0f, 0.5f, sgemm_nopack_nn_avx, 1.0f, 0.5f},
      {50, 50, 129, false, false, 1.0f, 0.5f, nullptr, 0.5f, 1.0f},
      {31, 4, 4, true, false, 2.0f, 0.0f, sgemm_nopack_tn_beta0_avx, 1.0f, 0.0f},
      {31, 5, 4, true, true, 2.0f, -0.0f, sgemm_nopack_avx, 1.0f, -0.0f},
      {7, 1000, 7, false, true, 1.5f, 2.0f, sgemm_nopack_nt_avx, 1.0f, 2.0f},
      {6, 9, 6, false, false, 1.5f, 2.0f, sgemm_fixed6_nn_avx, 1.0f, 2.0f},
      {6, 9, 6, false, false, 1.5f, 0.0f, sgemm_fixed6_nn_beta0_avx, 1.0f, 0.0f},
      {6, 9, 5, false, false, 1.5f, 0.0f, sgemm_nopack_nn_beta0_avx, 1.0f, 0.0f},
      {20, 20, 20, true, true, -1.0f, 3.0f, sgemm_nopack_tt_avx, 1.0f, 3.0f},
      {20, 20, 20, true, true, -1.0f, 0.0f, sgemm_nopack_tt_beta0_avx, 1.0f, 0.0f},
      // Below the object's minimums: the unpacked kernel after the beta pass.
      {5, 100, 200, false, true, 0.5f, 3.0f, sgemm_nopack_avx, 3.0f, 1.0f},
      {5, 100, 200, true, false, 0.5f, 0.0f, sgemm_nopack_avx, 1.0f, 0.0f},
      {100, 7, 300, true, true, 0.5f, s_nan, sgemm_nopack_avx, s_nan, 1.0f},
      {100, 60, 3, false, false, 0.5f, 1.0f, sgemm_nopack_avx, 1.0f, 1.0f},
      {8, 1000, 7, false, false, 0.5f, 1.0f, nullptr, 1.0f, 1.0f},
  };
  uint32_t seed = 70;
  for (const road& r : roads) {
    sproblem p(r.m, r.n, r.k, r.ta, r.tb, seed++);
    const std::vector<float> got = run_variant(sgemm_avx, p, r.alpha, r.beta);
    std::vector<float> want;
    if (r.kernel) {
      sproblem q = p;
      if (r.scale_first != 1.0f)
        for (int64_t j = 0; j < q.N; ++j)
          for (int64_t i = 0; i < q.M; ++i) q.cc(i, j) = r.scale_first * q.cc(i, j);
      r.kernel(q.la(), q.lb(), &q.M, &q.N, &q.K, &r.alpha, q.a.data(), &q.lda, q.b.data(), &q.ldb,
               &r.kernel_beta, q.c.data(), &q.ldc);
      want = q.c;
    } else {
      want = blocked_bits(p, r.alpha, r.beta);
    }
    ASSERT_EQ(first_diff_f(got, want), -1) << r.m << "x" << r.n << "x" << r.k;
    if (!std::isnan(r.beta)) expect_near_exact(p, got, r.alpha, r.beta, "road");
  }
}

// The fixed-shape selector by beta class, letters and (N, N only) m = k = 6;
// the small-K selector by depth, nothing done above 10.
TEST(SgemmAvx, SelectorsPickTheirKernels) {
  QVN_REQUIRE_TARGET(target::avx);
  struct pick {
    const char *la, *lb;
    int64_t m, k;
    float beta;
    qvn::gemm_sig<float>* kernel;
  };
  const pick picks[] = {
      {"n", "N", 6, 6, 0.5f, sgemm_fixed6_nn_avx},   {"N", "N", 6, 5, 0.5f, sgemm_nopack_nn_avx},
      {"T", "t", 6, 6, -0.0f, sgemm_nopack_tt_beta0_avx}, {"N", "C", 6, 6, s_nan, sgemm_nopack_nt_avx},
      {"N", "N", 6, 6, 0.0f, sgemm_fixed6_nn_beta0_avx}, {"c", "n", 9, 3, 2.0f, sgemm_nopack_tn_avx},
      {"x", "N", 9, 3, 0.0f, sgemm_nopack_tn_beta0_avx}, {"N", "T", 9, 3, 0.0f, sgemm_nopack_nt_beta0_avx},
      {"N", "N", 9, 3, 0.0f, sgemm_nopack_nn_beta0_avx}, {"T", "T", 9, 3, 1.0f, sgemm_nopack_tt_avx},
  };
  uint32_t seed = 300;
  for (const pick& k : picks) {
    const bool ta = (k.la[0] & ~0x20) != 'N', tb = (k.lb[0] & ~0x20) != 'N';
    sproblem p(k.m, 1000, k.k, ta, tb, seed++), q = p;
    const float alpha = 1.5f;
    sgemm_fixed6_select_avx(k.la, k.lb, &p.M, &p.N, &p.K, &alpha, p.a.data(), &p.lda, p.b.data(),
                            &p.ldb, &k.beta, p.c.data(), &p.ldc);
    k.kernel(k.la, k.lb, &q.M, &q.N, &q.K, &alpha, q.a.data(), &q.lda, q.b.data(), &q.ldb, &k.beta,
             q.c.data(), &q.ldc);
    ASSERT_EQ(first_diff_f(p.c, q.c), -1) << k.la << k.lb << " " << k.m << " " << k.k;
  }
  // Products all -0.0: the fixed 6 x 6 kernel's sums start at p0 and stay
  // -0.0, the general kernels' start at +0.0.
  for (int64_t K : {6, 5}) {
    const int64_t M = 6, N = 4, ld = 6;
    std::vector<float> a(36, -1.0f), b(36, 0.0f), c(24, s_nan);
    const float alpha = 1.5f, beta = 0.0f;
    sgemm_fixed6_select_avx("N", "N", &M, &N, &K, &alpha, a.data(), &ld, b.data(), &ld, &beta,
                            c.data(), &ld);
    for (float x : c) ASSERT_TRUE(same_bits_f(x, K == 6 ? -0.0f : 0.0f)) << K;
  }
  for (int64_t K = 1; K <= 11; ++K) {
    sproblem p(9, 7, K, true, false, seed++), q = p;
    const float alpha = 0.5f, one = 1.0f;
    sgemm_small_k_select_avx("T", "N", &p.M, &p.N, &p.K, &alpha, p.a.data(), &p.lda, p.b.data(),
                             &p.ldb, &one, p.c.data(), &p.ldc);
    qvn::gemm_small_k_sig<float>* const ks[10] = {
        sgemm_small_k1_avx, sgemm_small_k2_avx, sgemm_small_k3_avx, sgemm_small_k4_avx,
        sgemm_small_k5_avx, sgemm_small_k6_avx, sgemm_small_k7_avx, sgemm_small_k8_avx,
        sgemm_small_k9_avx, sgemm_small_k10_avx};
    if (K <= 10)
      ks[K - 1]("T", "N", &q.M, &q.N, &q.K, &alpha, q.a.data(), &q.lda, q.b.data(), &q.ldb, &one,
                q.c.data(), &q.ldc, 1, 1);
    ASSERT_EQ(first_diff_f(p.c, q.c), -1) << "K=" << K;
  }
}

// Alpha zero: beta 1 with a small shape leaves C (small-K road); beta 0
// clears C and beta 2.5 scales it once, A and B never read; m or n not
// positive touches nothing.
TEST(SgemmAvx, ZeroAlphaAndEmptyShapes) {
  QVN_REQUIRE_TARGET(target::avx);
  const float* none = static_cast<const float*>(no_access_page());
  ASSERT_NE(none, nullptr);
  for (float beta : {1.0f, 0.0f, 2.5f})
    for (int64_t mn : {5, 100}) {
      sproblem p(mn, mn, 5, false, false, 3);
      for (int64_t j = 0; j < mn; ++j) p.cc(j, j) = s_nan;
      const std::vector<float> c0 = p.c;
      const float alpha = 0.0f;
      sgemm_avx("N", "N", &p.M, &p.N, &p.K, &alpha, none, &p.lda, none, &p.ldb, &beta, p.c.data(),
                &p.ldc);
      for (int64_t j = 0; j < mn; ++j)
        for (int64_t i = 0; i < mn; ++i) {
          const float w = c0[i + j * p.ldc];
          ASSERT_TRUE(same_bits_f(p.cc(i, j), beta == 1.0f ? w : beta == 0.0f ? 0.0f : 2.5f * w));
        }
    }
  sproblem p(4, 4, 4, false, false, 4);
  const std::vector<float> c0 = p.c;
  const float alpha = 1.0f, beta = 0.0f;
  for (int64_t z : {0, -1}) {
    sgemm_avx("N", "N", &z, &p.N, &p.K, &alpha, none, &p.lda, none, &p.ldb, &beta, p.c.data(), &p.ldc);
    sgemm_avx("T", "T", &p.M, &z, &p.K, &alpha, none, &p.lda, none, &p.ldb, &beta, p.c.data(), &p.ldc);
  }
  EXPECT_EQ(first_diff_f(p.c, c0), -1);
}

// No work buffer: the blocked road's product comes from the unpacked
// kernel, with the beta the driver had left (C scaled first otherwise).
TEST(SgemmAvx, NoWorkBufferFallsBackToTheUnpackedKernel) {
  QVN_REQUIRE_TARGET(target::avx);
  for (int cs = 0; cs < 4; ++cs)
    for (float beta : {0.0f, 0.5f}) {
      sproblem p(77, 65, 140, cs & 1, cs & 2, 90 + static_cast<uint32_t>(cs));
      const float alpha = 0.875f;
      qvn::mem_test_fail_after(0);
      const std::vector<float> got = run_variant(sgemm_avx, p, alpha, beta);
      qvn::mem_test_fail_after(-1);
      sproblem q = p;
      if (beta != 0.0f)
        for (int64_t j = 0; j < q.N; ++j)
          for (int64_t i = 0; i < q.M; ++i) q.cc(i, j) = beta * q.cc(i, j);
      const float kb = beta == 0.0f ? 0.0f : 1.0f;
      sgemm_nopack_avx(q.la(), q.lb(), &q.M, &q.N, &q.K, &alpha, q.a.data(), &q.lda, q.b.data(),
                       &q.ldb, &kb, q.c.data(), &q.ldc);
      ASSERT_EQ(first_diff_f(got, q.c), -1) << cs;
      expect_near_exact(p, got, alpha, beta, "no buffer");
    }
}

}  // namespace

}  // namespace test_sgemm_avx

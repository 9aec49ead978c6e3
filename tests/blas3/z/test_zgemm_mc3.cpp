// The mc3 target's ZGEMM: packs, inner kernel and kernel slot, unpacked
// kernel, blocked driver and variant, bitwise against the reference programs
// (zgemm_ref.h); the block rules, beta 0 into the adding kernel, the
// strategy codes, the no-buffer fallback, the small-K table routing, and
// operands against guard pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/z/mc3/zgemm_mc3_ko.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "zgemm_test_util.h"

namespace test_zgemm_mc3 {

namespace {

using namespace ztest;
namespace ref = qvn::ref;
namespace mc3 = qvn::mc3;

std::vector<double> spread_z(size_t count, std::mt19937_64& rng) {
  std::vector<double> v = random_z(count, rng);
  std::uniform_int_distribution<int> e(-20, 20);
  for (double& d : v) d = std::ldexp(d, e(rng));
  return v;
}

TEST(ZgemmMc3Pieces, PacksAndKernelMatchTheReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  std::mt19937_64 rng(41);
  const double alpha[2] = {0.6, -1.4}, one[2] = {1, 0};
  qvn::l3_pack_sig<double>* pa[3] = {mc3::zl3_ko_pack_a_n_mc3, mc3::zl3_ko_pack_a_t_mc3, mc3::zl3_ko_pack_a_c_mc3};
  qvn::l3_pack_sig<double>* pb[3] = {mc3::zl3_ko_pack_b_n_mc3, mc3::zl3_ko_pack_b_t_mc3, mc3::zl3_ko_pack_b_c_mc3};
  for (int o = 0; o < 3; ++o)
    for (int64_t k = 1; k <= 13; k += 3)
      for (int64_t mn = 1; mn <= 9; ++mn) {
        const int64_t kr = (k + 3) & ~3, a_ld = kr + 4, b_ld = 4 * (kr + 4);
        const int64_t lda = (o == 0 ? mn : k) + 2, ldb = (o == 0 ? k : mn) + 1;
        std::vector<double> a = spread_z(size_t(lda * (o == 0 ? k : mn)), rng);
        std::vector<double> b = spread_z(size_t(ldb * (o == 0 ? mn : k)), rng);
        std::vector<double> ga(size_t(2 * a_ld * mn), 9.0), wa = ga, gb(size_t(2 * b_ld * 3), 9.0), wb = gb;
        pa[o](&mn, &k, a.data(), &lda, ga.data(), &a_ld, alpha);
        ref::zko_pack_a_mc3_ref(ref::zop(o), mn, k, a.data(), lda, wa.data(), a_ld, {alpha[0], alpha[1]});
        ASSERT_EQ(first_diff(ga, wa), -1) << "A " << o << " k=" << k << " m=" << mn;
        pb[o](&k, &mn, b.data(), &ldb, gb.data(), &b_ld, nullptr);
        ref::zko_pack_b_mc3_ref(ref::zop(o), k, mn, b.data(), ldb, wb.data(), b_ld);
        ASSERT_EQ(first_diff(gb, wb), -1) << "B " << o << " k=" << k << " n=" << mn;
        // The kernel slot over these packs, C aligned and 8 bytes off.
        for (bool shift : {false, true}) {
          const int64_t ldc = mn + 1;
          std::vector<double> c0 = spread_z(size_t(ldc * mn + 1), rng);
          abuf cg(c0.size(), shift), cw(c0.size(), shift);
          std::memcpy(cg.p, c0.data(), 8 * c0.size());
          std::memcpy(cw.p, c0.data(), 8 * c0.size());
          mc3::zl3_ko_kernel_mc3("N", "N", &mn, &mn, &kr, one, ga.data(), &a_ld, gb.data(), &b_ld, one, cg.p, &ldc,
                                 nullptr, 2);
          ref::zko_kernel_mc3_ref(mn, mn, kr, ga.data(), a_ld, gb.data(), b_ld, cw.p, ldc);
          ASSERT_EQ(0, std::memcmp(cg.p, cw.p, 8 * c0.size())) << "kernel k=" << k << " m=n=" << mn;
        }
      }
}

TEST(ZgemmMc3Pieces, UnpackedKernelMatchesTheReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  std::mt19937_64 rng(42);
  const double betas[4][2] = {{0.0, -0.0}, {1.0, 0.0}, {0.3, -0.7}, {0.0, kNaN}};
  const double alpha[2] = {-1.1, 0.4};
  for (char ta : {'N', 'T', 'C', 't', 'X'})
    for (char tb : {'N', 'T', 'C', 'c'})
      for (int64_t m : {1, 2, 5, 6})
        for (int64_t n : {1, 3})
          for (int64_t k : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 21})
            for (const auto& bt : betas) {
              const bool an = ta == 'N', bn = tb == 'N';
              const int64_t lda = (an ? m : k) + 1, ldb = (bn ? k : n) + 2, ldc = m + 1;
              std::vector<double> a = spread_z(size_t(lda * (an ? k : m) + 1), rng);
              std::vector<double> b = spread_z(size_t(ldb * (bn ? n : k) + 1), rng);
              std::vector<double> c = spread_z(size_t(ldc * n), rng);
              if (bt[0] == 0.0 && bt[1] == 0.0)
                for (double& d : c) d = kNaN;
              c[2 * m] = 7.0;
              std::vector<double> w = c;
              mc3::zgemm_nopack_mc3(&ta, &tb, &m, &n, &k, alpha, a.data(), &lda, b.data(), &ldb, bt, c.data(), &ldc);
              ref::znopack_ref(ta, tb, m, n, k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, {bt[0], bt[1]},
                               w.data(), ldc, true);
              ASSERT_EQ(first_diff_nan(c, w), -1) << ta << tb << " m=" << m << " n=" << n << " k=" << k;
            }
}

TEST(ZgemmMc3Pieces, BlockRules) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  struct kcase {
    int64_t k, kb;
  };
  int64_t t[5] = {0, 0, 0, 0, 0};
  qvn::cpu_cache_sizes_get(t);
  const int64_t want_mb = t[0] != 0 && t[3] <= 4194304 ? 160 : 256;
  for (kcase kc : {kcase{100, 128}, {255, 256}, {256, 128}, {1024, 128}, {1025, 256}}) {
    qvn::l3_kobj<double> o;
    qvn::l3_kobj_clear(&o);
    mc3::zl3_kobj_init_mc3(&o);
    const int64_t m = 10, n = 2001;
    mc3::zl3_ko_blocking_mc3(&m, &n, &kc.k, &o);
    EXPECT_EQ(o.kb, kc.kb) << "K=" << kc.k;
    EXPECT_EQ(o.nb, 2000);
    EXPECT_EQ(o.mb, want_mb);
  }
}

// The blocked nest written from the reference pieces (blocks preset small so
// that every loop turns), after the variant's beta step.
void blocked_ref(char ta, char tb, int64_t M, int64_t N, int64_t K, zval alpha, const double* a, int64_t lda,
                 const double* b, int64_t ldb, double* c, int64_t ldc, int64_t mb, int64_t nb, int64_t kb) {
  const ref::zop oa = ref::zop_of(ta), ob = ref::zop_of(tb);
  auto opa = [&](int64_t i, int64_t p) { return a + 2 * (oa == ref::zop_n ? i + p * lda : p + i * lda); };
  auto opb = [&](int64_t p, int64_t j) { return b + 2 * (ob == ref::zop_n ? p + j * ldb : j + p * ldb); };
  const int64_t kmax = ref::zpad4(std::min(kb, K)), a_ld = kmax, b_ld = 4 * kmax;
  std::vector<double> pa(size_t(2 * a_ld * mb)), pbuf(size_t(2 * b_ld * (nb / 4 + 1)));
  for (int64_t j = 0; j < N; j += nb) {
    const int64_t nc = std::min(nb, N - j);
    for (int64_t p = 0; p < K; p += kb) {
      const int64_t kc = std::min(kb, K - p);
      ref::zko_pack_b_mc3_ref(ob, kc, nc, opb(p, j), ldb, pbuf.data(), b_ld);
      for (int64_t i = 0; i < M; i += mb) {
        const int64_t mc = std::min(mb, M - i);
        ref::zko_pack_a_mc3_ref(oa, mc, kc, opa(i, p), lda, pa.data(), a_ld, alpha);
        ref::zko_kernel_mc3_ref(mc, nc, ref::zpad4(kc), pa.data(), a_ld, pbuf.data(), b_ld, c + 2 * (i + j * ldc), ldc);
      }
    }
  }
}

TEST(ZgemmMc3Driver, VariantAndDriverMatchTheReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  std::mt19937_64 rng(43);
  struct shape {
    int64_t m, n, k;
  };
  const double betas[4][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.3, -0.7}, {kNaN, 1.0}};
  const double alpha[2] = {0.9, -0.35}, one[2] = {1, 0};
  for (shape s : {shape{2, 4, 4}, {7, 9, 21}, {10, 13, 5}, {3, 3, 11}, {1, 9, 9}, {9, 3, 9}, {9, 8, 3}, {20, 6, 300}})
    for (char ta : {'N', 'T', 'C'})
      for (char tb : {'N', 'T', 'C'})
        for (const auto& bt : betas) {
          const bool an = ta == 'N', bn = tb == 'N';
          const int64_t lda = (an ? s.m : s.k) + 1, ldb = (bn ? s.k : s.n) + 3, ldc = s.m + 2;
          std::vector<double> a = spread_z(size_t(lda * (an ? s.k : s.m)), rng);
          std::vector<double> b = spread_z(size_t(ldb * (bn ? s.n : s.k)), rng);
          std::vector<double> c = spread_z(size_t(ldc * s.n), rng);
          if (bt[0] == 0.0)
            for (int64_t j = 0; j < s.n; ++j)
              for (int64_t i = 0; i < 2 * s.m; ++i) c[size_t(2 * j * ldc + i)] = kNaN;
          // The variant at its own blocks.
          std::vector<double> got = c, want = c;
          mc3::zgemm_mc3(&ta, &tb, &s.m, &s.n, &s.k, alpha, a.data(), &lda, b.data(), &ldb, bt, got.data(), &ldc);
          mc3::zgemm_beta_mc3(&s.m, &s.n, bt, want.data(), &ldc);  // the step tested apart below
          if (s.n < 4 || s.k < 4) {
            ref::znopack_ref(ta, tb, s.m, s.n, s.k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, {1, 0},
                             want.data(), ldc, true);
          } else {
            qvn::l3_kobj<double> o;
            qvn::l3_kobj_clear(&o);
            mc3::zl3_kobj_init_mc3(&o);
            mc3::zl3_ko_blocking_mc3(&s.m, &s.n, &s.k, &o);
            if (s.m < 2)
              ref::znopack_ref(ta, tb, s.m, s.n, s.k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, {1, 0},
                               want.data(), ldc, true);
            else
              blocked_ref(ta, tb, s.m, s.n, s.k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, want.data(), ldc,
                          o.mb, o.nb, o.kb);
          }
          // Beta 1 with 3 <= m, n <= 10 and k <= 10 takes the small-K kernels,
          // which their own tests compare with their reference.
          const bool small_k_road =
              s.m >= 3 && s.m <= 10 && s.n >= 3 && s.n <= 10 && s.k <= 10 && bt[0] == 1.0 && bt[1] == 0.0;
          if (!small_k_road) {
            ASSERT_EQ(first_diff_nan(got, want), -1) << "variant " << ta << tb << " m=" << s.m << " n=" << s.n
                                                   << " k=" << s.k << " beta=" << bt[0];
          }
          // The driver entered directly with the caller's beta (0 included),
          // small blocks.
          if (s.m < 2 || s.n < 4 || s.k < 4) continue;
          std::vector<double> g2 = c, w2 = c;
          qvn::l3_kobj<double> o;
          qvn::l3_kobj_clear(&o);
          mc3::zl3_kobj_init_mc3(&o);
          qvn::l3_kobj_set_blocks<double>(3, 8, 8, &o);
          EXPECT_EQ(0, mc3::zgemm_blocked_mc3(&ta, &tb, &s.m, &s.n, &s.k, alpha, a.data(), &lda, b.data(), &ldb, bt,
                                             g2.data(), &ldc, 2, &o));
          if (!(bt[0] == 1.0 && bt[1] == 0.0)) mc3::zgemm_beta_mc3(&s.m, &s.n, bt, w2.data(), &ldc);
          blocked_ref(ta, tb, s.m, s.n, s.k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, w2.data(), ldc, 3, 8, 8);
          ASSERT_EQ(first_diff_nan(g2, w2), -1) << "driver " << ta << tb << " m=" << s.m << " n=" << s.n
                                                << " k=" << s.k << " beta=" << bt[0];
          (void)one;
        }
}

TEST(ZgemmMc3Driver, BetaStepStrategyCodesAndNoBuffer) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  std::mt19937_64 rng(44);
  // beta 0 stores zeros over NaN; beta (0, NaN) multiplies.
  const int64_t m = 3, n = 2, ldc = 3;
  std::vector<double> c(12, kNaN);
  const double b0[2] = {-0.0, 0.0};
  mc3::zgemm_beta_mc3(&m, &n, b0, c.data(), &ldc);
  for (double v : c) EXPECT_TRUE(v == 0.0 && !std::signbit(v));
  // Strategy codes other than 2 (and 0) leave C alone and answer 1.
  qvn::l3_kobj<double> o;
  qvn::l3_kobj_clear(&o);
  mc3::zl3_kobj_init_mc3(&o);
  const double one[2] = {1, 0};
  std::vector<double> a(64, 1.0), b(64, 1.0), cc(64, 3.0);
  const int64_t mm = 4, nn = 4, kk = 4, ld = 4;
  for (int32_t code : {4, 8, 16, 32, 64, 128, 256, 7})
    EXPECT_EQ(1, mc3::zgemm_blocked_mc3("N", "N", &mm, &nn, &kk, one, a.data(), &ld, b.data(), &ld, one, cc.data(),
                                        &ld, code, &o));
  for (double v : cc) EXPECT_EQ(v, 3.0);
  // No work buffer: the unpacked kernel's result, silently.
  const int64_t M = 9, N = 12, K = 70;
  const double alpha[2] = {1.2, 0.1}, beta[2] = {0.5, 0.5};
  std::vector<double> A = spread_z(size_t(M * K), rng), B = spread_z(size_t(K * N), rng);
  std::vector<double> c1 = spread_z(size_t(M * N), rng), c2 = c1;
  testing::internal::CaptureStdout();
  qvn::mem_test_fail_after(0);
  mc3::zgemm_mc3("N", "T", &M, &N, &K, alpha, A.data(), &M, B.data(), &N, beta, c1.data(), &M);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  mc3::zgemm_beta_mc3(&M, &N, beta, c2.data(), &M);
  mc3::zgemm_nopack_mc3("N", "T", &M, &N, &K, alpha, A.data(), &M, B.data(), &N, one, c2.data(), &M);
  EXPECT_EQ(first_diff(c1, c2), -1);
}

int g_small_calls = 0;
void small_k_standin(QVN_GEMM_PARAMS(double)) {
  (void)transa, (void)transb, (void)m, (void)n, (void)alpha, (void)a, (void)lda, (void)b, (void)ldb, (void)beta;
  (void)c, (void)ldc;
  if (*k == 7) ++g_small_calls;
}
TEST(ZgemmMc3Driver, SmallKRoadThroughTheTable) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  qvn::gemm_sig<double>* const kept = mc3::zgemm_small_k_mc3[6].exchange(small_k_standin);
  std::vector<double> a(400, 0.5), b(400, 0.25), c(400, 1.0);
  const double alpha[2] = {1, 0}, one[2] = {1, 0}, two[2] = {2, 0};
  const int64_t k = 7, ld = 12;
  for (int64_t m : {3, 10, 2, 11}) {
    g_small_calls = 0;
    mc3::zgemm_mc3("T", "N", &m, &m, &k, alpha, a.data(), &ld, b.data(), &ld, one, c.data(), &ld);
    EXPECT_EQ(g_small_calls, m >= 3 && m <= 10 ? 1 : 0) << m;
    g_small_calls = 0;
    mc3::zgemm_mc3("T", "N", &m, &m, &k, alpha, a.data(), &ld, b.data(), &ld, two, c.data(), &ld);
    EXPECT_EQ(g_small_calls, 0);
  }
  mc3::zgemm_small_k_mc3[6].store(kept);
}

TEST(ZgemmMc3Driver, OperandsAgainstGuardPages) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  std::mt19937_64 rng(45);
  for (char ta : {'N', 'T', 'C'})
    for (char tb : {'N', 'T', 'C'})
      for (int64_t m : {5, 1})
        for (int64_t n : {7, 3}) {
          const int64_t k = 13;
          const bool an = ta == 'N', bn = tb == 'N';
          const int64_t lda = an ? m : k, ldb = bn ? k : n, ldc = m;
          const size_t na = size_t(lda * (an ? k : m)), nbb = size_t(ldb * (bn ? n : k)), nc = size_t(ldc * n);
          qvn_test::guard_pages ga(16 * na), gb(16 * nbb), gc(16 * nc);
          double* a = ga.ending<double>(2 * na);
          double* b = gb.ending<double>(2 * nbb);
          double* c = gc.ending<double>(2 * nc);
          std::vector<double> av = random_z(na, rng), bv = random_z(nbb, rng), cv = random_z(nc, rng);
          std::memcpy(a, av.data(), 16 * na);
          std::memcpy(b, bv.data(), 16 * nbb);
          std::memcpy(c, cv.data(), 16 * nc);
          const double alpha[2] = {1, 0.5}, beta[2] = {0.5, 0};
          mc3::zgemm_mc3(&ta, &tb, &m, &n, &k, alpha, a, &lda, b, &ldb, beta, c, &ldc);
        }
  SUCCEED();
}

}  // namespace

}  // namespace test_zgemm_mc3

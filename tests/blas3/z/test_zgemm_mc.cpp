// The mc target's ZGEMM over both kernel-object rows: packs, pair and tail
// kernels through the kernel slots, unpacked kernel, block rules, blocked
// driver and variant, bitwise against the reference programs (zgemm_ref.h);
// beta 0 into the adding kernels, the no-buffer fallback, the small-K table
// routing, and operands against guard pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/z/mc/zgemm_mc_ko.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "zgemm_test_util.h"

namespace test_zgemm_mc {

namespace {

using namespace ztest;
namespace ref = qvn::ref;
namespace mc = qvn::mc;

std::vector<double> spread_z(size_t count, std::mt19937_64& rng) {
  std::vector<double> v = random_z(count, rng);
  std::uniform_int_distribution<int> e(-20, 20);
  for (double& d : v) d = std::ldexp(d, e(rng));
  return v;
}

qvn::l3_kobj<double> row_object(int32_t row) {
  qvn::l3_kobj<double> o;
  qvn::l3_kobj_clear(&o);
  mc::zl3_kobj_fill_row_mc(&o, row);
  return o;
}

TEST(ZgemmMcPieces, PacksAndKernelSlotsMatchTheReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  std::mt19937_64 rng(51);
  const double alpha[2] = {0.6, -1.4}, one[2] = {1, 0};
  const double betas[3][2] = {{1, 0}, {0, 0}, {kNaN, 0}};
  for (int32_t row : {0, 1}) {
    qvn::l3_kobj<double> o = row_object(row);
    const int64_t unit = o.kr;
    for (int op = 0; op < 3; ++op)
      for (int64_t k = 1; k <= 9; k += 2)
        for (int64_t mn = 1; mn <= 7; ++mn) {
          const int64_t kr = (k + unit - 1) / unit * unit, a_ld = 2 * (kr + 4), b_ld = 2 * (kr + 4);
          const int64_t lda = (op == 0 ? mn : k) + 2, ldb = (op == 0 ? k : mn) + 1;
          std::vector<double> a = spread_z(size_t(lda * (op == 0 ? k : mn)), rng);
          std::vector<double> b = spread_z(size_t(ldb * (op == 0 ? mn : k)), rng);
          std::vector<double> ga(size_t(2 * a_ld * 4), 9.0), wa = ga, gb(size_t(2 * b_ld * 4), 9.0), wb = gb;
          qvn::l3_pack_sig<double>* pa = op == 0 ? o.pack_a_n : op == 1 ? o.pack_a_t : o.pack_a_c;
          qvn::l3_pack_sig<double>* pb = op == 0 ? o.pack_b_n : op == 1 ? o.pack_b_t : o.pack_b_c;
          pa(&mn, &k, a.data(), &lda, ga.data(), &a_ld, alpha);
          ref::zko_pack_a_pairs_ref(ref::zop(op), mn, k, unit, a.data(), lda, wa.data(), a_ld, {alpha[0], alpha[1]});
          ASSERT_EQ(first_diff(ga, wa), -1) << "row " << row << " A " << op << " k=" << k << " m=" << mn;
          pb(&k, &mn, b.data(), &ldb, gb.data(), &b_ld, nullptr);
          ref::zko_pack_b_pairs_ref(ref::zop(op), k, mn, unit, row == 1, b.data(), ldb, wb.data(), b_ld);
          ASSERT_EQ(first_diff(gb, wb), -1) << "row " << row << " B " << op << " k=" << k << " n=" << mn;
          for (const auto& bt : betas)
            for (bool shift : {false, true}) {
              const int64_t ldc = mn + 1;
              std::vector<double> c0 = spread_z(size_t(ldc * mn + 1), rng);
              abuf cg(c0.size(), shift), cw(c0.size(), shift);
              std::memcpy(cg.p, c0.data(), 8 * c0.size());
              std::memcpy(cw.p, c0.data(), 8 * c0.size());
              o.kernel("N", "N", &mn, &mn, &kr, one, ga.data(), &a_ld, gb.data(), &b_ld, bt, cg.p, &ldc, nullptr, 2);
              ref::zko_kernel_pairs_ref(bt[0] == 0.0, mn, mn, kr, row == 1, ga.data(), a_ld, gb.data(), b_ld, cw.p,
                                        ldc);
              ASSERT_EQ(0, std::memcmp(cg.p, cw.p, 8 * c0.size())) << "row " << row << " kernel k=" << k << " m=n=" << mn;
            }
        }
  }
}

TEST(ZgemmMcPieces, UnpackedKernelMatchesTheReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  std::mt19937_64 rng(52);
  const double betas[4][2] = {{0.0, -0.0}, {1.0, 0.0}, {0.3, -0.7}, {1.0, kNaN}};
  const double alpha[2] = {-1.1, 0.4};
  for (char ta : {'N', 'T', 'C', 'n', 'X'})
    for (char tb : {'N', 'T', 'C', 't'})
      for (int64_t m : {1, 2, 5, 6})
        for (int64_t n : {1, 3})
          for (int64_t k : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 13})
            for (const auto& bt : betas) {
              const bool an = ta == 'N' || ta == 'n', bn = tb == 'N';
              const int64_t lda = (an ? m : k) + 1, ldb = (bn ? k : n) + 2, ldc = m + 1;
              std::vector<double> a = spread_z(size_t(lda * (an ? k : m) + 1), rng);
              std::vector<double> b = spread_z(size_t(ldb * (bn ? n : k) + 1), rng);
              std::vector<double> c = spread_z(size_t(ldc * n), rng);
              if (bt[0] == 0.0)
                for (double& d : c) d = kNaN;
              std::vector<double> w = c;
              mc::zgemm_nopack_mc(&ta, &tb, &m, &n, &k, alpha, a.data(), &lda, b.data(), &ldb, bt, c.data(), &ldc);
              ref::znopack_ref(ta, tb, m, n, k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, {bt[0], bt[1]},
                               w.data(), ldc, true);
              ASSERT_EQ(first_diff_nan(c, w), -1) << ta << tb << " m=" << m << " n=" << n << " k=" << k;
            }
}

TEST(ZgemmMcPieces, BlockRules) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  struct rcase {
    int64_t m, k, kb, mb;
  };
  for (rcase r : {rcase{1000, 300, 150, 374}, {5, 300, 150, 5}, {1000, 512, 128, 440}, {1000, 1000, 224, 250},
                  {1000, 2000, 224, 250}, {1000, 100, 224, 562}, {3, 100, 224, 3}, {1000, 447, 224, 250},
                  {1000, 128, 128, 440}}) {
    qvn::l3_kobj<double> o = row_object(0);
    const int64_t n = 7;
    mc::zl3_ko_blocking_mc(&r.m, &n, &r.k, &o);
    EXPECT_EQ(o.kb, r.kb) << "K=" << r.k;
    EXPECT_EQ(o.mb, r.mb) << "K=" << r.k << " M=" << r.m;
    EXPECT_EQ(o.nb, 7);
  }
  int64_t t[5] = {0, 0, 0, 0, 0};
  qvn::cpu_cache_sizes_get(t);
  for (int64_t k : {255, 256, 1024, 1025}) {
    qvn::l3_kobj<double> o = row_object(1);
    const int64_t m = 9, n = 5001;
    mc::zl3_ko_blocking_alt_mc(&m, &n, &k, &o);
    EXPECT_EQ(o.kb, k == 255 ? 256 : k == 1025 ? 256 : 128);
    EXPECT_EQ(o.mb, t[0] != 0 && t[2] <= 3145728 ? 256 : 512);
    EXPECT_EQ(o.nb, 5000);
  }
}

void blocked_ref(int32_t row, char ta, char tb, int64_t M, int64_t N, int64_t K, zval alpha, const double* a,
                 int64_t lda, const double* b, int64_t ldb, double* c, int64_t ldc, int64_t mb, int64_t nb, int64_t kb) {
  const int64_t unit = row == 0 ? 2 : 4;
  const ref::zop oa = ref::zop_of(ta), ob = ref::zop_of(tb);
  auto opa = [&](int64_t i, int64_t p) { return a + 2 * (oa == ref::zop_n ? i + p * lda : p + i * lda); };
  auto opb = [&](int64_t p, int64_t j) { return b + 2 * (ob == ref::zop_n ? p + j * ldb : j + p * ldb); };
  const int64_t kmax = (std::min(kb, K) + unit - 1) / unit * unit, a_ld = 2 * kmax, b_ld = 2 * kmax;
  std::vector<double> pa(size_t(2 * a_ld * (mb / 2 + 1))), pbuf(size_t(2 * b_ld * (nb / 2 + 1)));
  const double one[2] = {1, 0};
  (void)one;
  for (int64_t j = 0; j < N; j += nb) {
    const int64_t nc = std::min(nb, N - j);
    for (int64_t p = 0; p < K; p += kb) {
      const int64_t kc = std::min(kb, K - p), kp = (kc + unit - 1) / unit * unit;
      ref::zko_pack_b_pairs_ref(ob, kc, nc, unit, row == 1, opb(p, j), ldb, pbuf.data(), b_ld);
      for (int64_t i = 0; i < M; i += mb) {
        const int64_t mcur = std::min(mb, M - i);
        ref::zko_pack_a_pairs_ref(oa, mcur, kc, unit, opa(i, p), lda, pa.data(), a_ld, alpha);
        ref::zko_kernel_pairs_ref(false, mcur, nc, kp, row == 1, pa.data(), a_ld, pbuf.data(), b_ld,
                                  c + 2 * (i + j * ldc), ldc);
      }
    }
  }
}

TEST(ZgemmMcDriver, BothRowsMatchTheReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  std::mt19937_64 rng(53);
  struct shape {
    int64_t m, n, k;
  };
  const double betas[4][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.3, -0.7}, {kNaN, 1.0}};
  const double alpha[2] = {0.9, -0.35};
  for (int32_t row : {0, 1})
    for (shape s : {shape{2, 2, 4}, {7, 9, 21}, {10, 13, 5}, {3, 3, 11}, {9, 5, 3}, {20, 6, 300}})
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
            qvn::l3_kobj<double> o = row_object(row);
            if (s.k < o.min_k) continue;
            // The driver entered directly with the caller's beta, small blocks.
            qvn::l3_kobj_set_blocks<double>(3, 4, 8, &o);
            std::vector<double> got = c, want = c;
            EXPECT_EQ(0, mc::zgemm_blocked_mc(&ta, &tb, &s.m, &s.n, &s.k, alpha, a.data(), &lda, b.data(), &ldb, bt,
                                             got.data(), &ldc, 2, &o));
            if (!(bt[0] == 1.0 && bt[1] == 0.0)) mc::zgemm_beta_mc(&s.m, &s.n, bt, want.data(), &ldc);
            blocked_ref(row, ta, tb, s.m, s.n, s.k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, want.data(), ldc,
                        3, 4, 8);
            ASSERT_EQ(first_diff_nan(got, want), -1) << "row " << row << " " << ta << tb << " m=" << s.m << " n=" << s.n
                                                     << " k=" << s.k << " beta=" << bt[0];
          }
}

TEST(ZgemmMcDriver, VariantMatchesItsRoad) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  std::mt19937_64 rng(54);
  const int32_t row = qvn::cpu_sse41_path_allowed() != 0 ? 1 : 0;
  const double alpha[2] = {0.9, -0.35}, beta[2] = {0.25, 1.5}, one[2] = {1, 0};
  struct shape {
    int64_t m, n, k;
  };
  for (shape s : {shape{17, 9, 300}, {1, 9, 9}, {9, 9, 3}, {12, 5, 130}})
    for (char ta : {'N', 'C'})
      for (char tb : {'T', 'C'}) {
        const bool an = ta == 'N', bn = false;
        const int64_t lda = (an ? s.m : s.k), ldb = (bn ? s.k : s.n), ldc = s.m;
        std::vector<double> a = spread_z(size_t(lda * (an ? s.k : s.m)), rng);
        std::vector<double> b = spread_z(size_t(ldb * s.k), rng);
        std::vector<double> c = spread_z(size_t(ldc * s.n), rng), want = c;
        mc::zgemm_mc(&ta, &tb, &s.m, &s.n, &s.k, alpha, a.data(), &lda, b.data(), &ldb, beta, c.data(), &ldc);
        mc::zgemm_beta_mc(&s.m, &s.n, beta, want.data(), &ldc);
        qvn::l3_kobj<double> o = row_object(row);
        if (s.m < o.mr || s.n < o.nr || s.k < o.kr) {
          mc::zgemm_nopack_mc(&ta, &tb, &s.m, &s.n, &s.k, alpha, a.data(), &lda, b.data(), &ldb, one, want.data(), &ldc);
        } else {
          (row == 0 ? mc::zl3_ko_blocking_mc : mc::zl3_ko_blocking_alt_mc)(&s.m, &s.n, &s.k, &o);
          blocked_ref(row, ta, tb, s.m, s.n, s.k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, want.data(), ldc,
                      o.mb, o.nb, o.kb);
        }
        ASSERT_EQ(first_diff(c, want), -1) << ta << tb << " m=" << s.m << " k=" << s.k;
      }
  // No buffer: the unpacked kernel after the beta step, silently.
  const int64_t M = 9, N = 12, K = 70;
  std::vector<double> A = spread_z(size_t(M * K), rng), B = spread_z(size_t(K * N), rng);
  std::vector<double> c1 = spread_z(size_t(M * N), rng), c2 = c1;
  testing::internal::CaptureStdout();
  qvn::mem_test_fail_after(0);
  mc::zgemm_mc("N", "T", &M, &N, &K, alpha, A.data(), &M, B.data(), &N, beta, c1.data(), &M);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  mc::zgemm_beta_mc(&M, &N, beta, c2.data(), &M);
  mc::zgemm_nopack_mc("N", "T", &M, &N, &K, alpha, A.data(), &M, B.data(), &N, one, c2.data(), &M);
  EXPECT_EQ(first_diff(c1, c2), -1);
}

int g_small_calls = 0;
void small_k_standin(QVN_GEMM_PARAMS(double)) {
  (void)transa, (void)transb, (void)m, (void)n, (void)alpha, (void)a, (void)lda, (void)b, (void)ldb, (void)beta;
  (void)c, (void)ldc;
  if (*k == 10) ++g_small_calls;
}
TEST(ZgemmMcDriver, SmallKRoadThroughTheTable) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  qvn::gemm_sig<double>* const kept = mc::zgemm_small_k_mc[9].exchange(small_k_standin);
  std::vector<double> a(400, 0.5), b(400, 0.25), c(400, 1.0);
  const double alpha[2] = {0, 0}, one[2] = {1, 0}, zero[2] = {0, 0};
  const int64_t k = 10, ld = 12;
  for (int64_t m : {3, 10, 2, 11}) {
    g_small_calls = 0;
    mc::zgemm_mc("N", "C", &m, &m, &k, alpha, a.data(), &ld, b.data(), &ld, one, c.data(), &ld);
    EXPECT_EQ(g_small_calls, m >= 3 && m <= 10 ? 1 : 0) << m;
    g_small_calls = 0;
    mc::zgemm_mc("N", "C", &m, &m, &k, alpha, a.data(), &ld, b.data(), &ld, zero, c.data(), &ld);
    EXPECT_EQ(g_small_calls, 0);
  }
  mc::zgemm_small_k_mc[9].store(kept);
}

TEST(ZgemmMcDriver, OperandsAgainstGuardPages) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  std::mt19937_64 rng(55);
  for (char ta : {'N', 'T', 'C'})
    for (char tb : {'N', 'T', 'C'})
      for (int64_t m : {5, 1})
        for (int64_t n : {7, 2}) {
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
          mc::zgemm_mc(&ta, &tb, &m, &n, &k, alpha, a, &lda, b, &ldb, beta, c, &ldc);
        }
  SUCCEED();
}

}  // namespace

}  // namespace test_zgemm_mc

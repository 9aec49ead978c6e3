// The avx target's ZGEMM: packs, inner kernels and kernel slot, unpacked
// kernel, blocked driver and variant, bitwise against the reference programs
// (zgemm_ref.h); the block rules, the no-buffer fallback, the small-K table
// routing, and operands against guard pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/z/avx/zgemm_avx_ko.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "zgemm_test_util.h"

namespace test_zgemm_avx {

namespace {

using namespace ztest;
namespace ref = qvn::ref;
namespace avx = qvn::avx;

std::vector<double> spread_z(size_t count, std::mt19937_64& rng) {
  std::vector<double> v = random_z(count, rng);
  std::uniform_int_distribution<int> e(-20, 20);
  for (double& d : v) d = std::ldexp(d, e(rng));
  return v;
}

TEST(ZgemmAvxPieces, PacksMatchTheReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  std::mt19937_64 rng(31);
  const double alpha[2] = {0.6, -1.4};
  qvn::l3_pack_sig<double>* pa[3] = {avx::zl3_ko_pack_a_n_avx, avx::zl3_ko_pack_a_t_avx, avx::zl3_ko_pack_a_c_avx};
  qvn::l3_pack_sig<double>* pb[3] = {avx::zl3_ko_pack_b_n_avx, avx::zl3_ko_pack_b_t_avx, avx::zl3_ko_pack_b_c_avx};
  for (int o = 0; o < 3; ++o)
    for (int64_t k = 1; k <= 9; ++k)
      for (int64_t mn = 1; mn <= 9; ++mn) {
        const int64_t kr = (k + 3) & ~3, stride_a = 2 * (kr + 4), stride_b = 4 * (kr + 4);
        const int64_t lda = (o == 0 ? mn : k) + 2;
        std::vector<double> a = spread_z(size_t(lda * (o == 0 ? k : mn)), rng);
        std::vector<double> got(size_t(2 * stride_a * 5), 9.0), want = got;
        pa[o](&mn, &k, a.data(), &lda, got.data(), &stride_a, alpha);
        ref::zko_pack_a_avx_ref(ref::zop(o), mn, k, a.data(), lda, want.data(), stride_a, {alpha[0], alpha[1]});
        ASSERT_EQ(first_diff(got, want), -1) << "A " << o << " k=" << k << " m=" << mn;
        const int64_t ldb = (o == 0 ? k : mn) + 1;
        std::vector<double> b = spread_z(size_t(ldb * (o == 0 ? mn : k)), rng);
        b[1] = 0.0;
        std::vector<double> gb(size_t(2 * stride_b * 3), 9.0), wb = gb;
        pb[o](&k, &mn, b.data(), &ldb, gb.data(), &stride_b, nullptr);
        ref::zko_pack_b_avx_ref(ref::zop(o), k, mn, b.data(), ldb, wb.data(), stride_b);
        ASSERT_EQ(first_diff(gb, wb), -1) << "B " << o << " k=" << k << " n=" << mn;
      }
}

// The kernel slot over every row and column count up to 7 and depths of one
// block of four, one pass, both: store (beta 0, -0) and add (1, NaN part).
TEST(ZgemmAvxPieces, KernelSlotMatchesTheReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  std::mt19937_64 rng(32);
  const double betas[4][2] = {{0.0, 0.0}, {-0.0, 0.0}, {1.0, 0.0}, {kNaN, 0.0}};
  const double one[2] = {1, 0};
  for (int64_t kr : {4, 8, 12, 16})
    for (int64_t m = 1; m <= 7; ++m)
      for (int64_t n = 1; n <= 7; ++n)
        for (const auto& bt : betas)
          for (bool shift : {false, true}) {
            const int64_t a_ld = 2 * kr, b_ld = 4 * kr, ldc = m + 1;
            std::vector<double> pa = spread_z(size_t(a_ld * ((m + 1) / 2)), rng);
            std::vector<double> pb = spread_z(size_t(b_ld * ((n + 3) / 4)), rng);
            if (m % 2)  // the packs leave the missing row of the last panel zero
              for (int64_t l = 0; l < kr; ++l) pa[size_t(2 * ((m / 2) * a_ld + 2 * l + 1))] = 0, pa[size_t(2 * ((m / 2) * a_ld + 2 * l + 1)) + 1] = 0;
            std::vector<double> c0 = spread_z(size_t(ldc * n + 1), rng);
            if (bt[0] == 0.0)
              for (int64_t j = 0; j < n; ++j)
                for (int64_t i = 0; i < 2 * m; ++i) c0[size_t(2 * j * ldc + i)] = kNaN;
            abuf cg(c0.size(), shift), cw(c0.size(), shift);
            std::memcpy(cg.p, c0.data(), 8 * c0.size());
            std::memcpy(cw.p, c0.data(), 8 * c0.size());
            avx::zl3_ko_kernel_avx("N", "N", &m, &n, &kr, one, pa.data(), &a_ld, pb.data(), &b_ld, bt, cg.p, &ldc,
                                   nullptr, 2);
            ref::zko_kernel_avx_ref(bt[0] == 0.0, m, n, kr, pa.data(), a_ld, pb.data(), b_ld, cw.p, ldc);
            ASSERT_EQ(0, std::memcmp(cg.p, cw.p, 8 * c0.size())) << "kr=" << kr << " m=" << m << " n=" << n
                                                                 << " beta=" << bt[0] << " shift=" << shift;
          }
  // A mode other than 2 leaves the tail's row alone.
  const int64_t m = 1, n = 3, kr = 4, a_ld = 8, b_ld = 16, ldc = 1;
  std::vector<double> pa(16, 1.0), pb(32, 1.0), c(6, 5.0);
  avx::zgemm_kernel_tail_avx("N", "N", &m, &n, &kr, one, pa.data(), &a_ld, pb.data(), &b_ld, one, c.data(), &ldc, 3);
  for (double v : c) EXPECT_EQ(v, 5.0);
}

TEST(ZgemmAvxPieces, UnpackedKernelMatchesTheReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  std::mt19937_64 rng(33);
  const double betas[4][2] = {{0.0, -0.0}, {1.0, 0.0}, {0.3, -0.7}, {kNaN, 0.0}};
  const double alpha[2] = {-1.1, 0.4};
  for (char ta : {'N', 'T', 'C', 'n', 't', 'X'})
    for (char tb : {'N', 'T', 'C', 'c'})
      for (int64_t m : {1, 2, 5, 6})
        for (int64_t n : {1, 3})
          for (int64_t k : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13, 17})
            for (const auto& bt : betas) {
              const bool an = ta == 'N' || ta == 'n', bn = tb == 'N';
              const int64_t lda = (an ? m : k) + 1, ldb = (bn ? k : n) + 2, ldc = m + 1;
              std::vector<double> a = spread_z(size_t(lda * (an ? k : m) + 1), rng);
              std::vector<double> b = spread_z(size_t(ldb * (bn ? n : k) + 1), rng);
              std::vector<double> c = spread_z(size_t(ldc * n), rng);
              if (bt[0] == 0.0)
                for (double& d : c) d = kNaN;
              c[2 * m] = 7.0;
              std::vector<double> w = c;
              avx::zgemm_nopack_avx(&ta, &tb, &m, &n, &k, alpha, a.data(), &lda, b.data(), &ldb, bt, c.data(), &ldc);
              ref::znopack_avx_ref(ta, tb, m, n, k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, {bt[0], bt[1]},
                                   w.data(), ldc);
              ASSERT_EQ(first_diff_nan(c, w), -1) << ta << tb << " m=" << m << " n=" << n << " k=" << k
                                                  << " beta=" << bt[0];
            }
}

TEST(ZgemmAvxPieces, BlockRules) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  struct kcase {
    int64_t k, kb;
  };
  for (kcase kc : {kcase{100, 128}, {255, 256}, {256, 256}, {257, 128}, {300, 152}, {511, 256}, {512, 256}, {9000, 256}}) {
    qvn::l3_kobj<double> o;
    qvn::avx::l3_kobj_clear_avx(&o);
    avx::zl3_kobj_init_avx(&o);
    const int64_t m = 10, n = 3;
    avx::zl3_ko_blocking_avx(&m, &n, &kc.k, &o);
    EXPECT_EQ(o.kb, kc.kb) << "K=" << kc.k;
    EXPECT_EQ(o.nb, 4);
    EXPECT_GE(o.mb, 2);
    EXPECT_EQ(o.mb % 2, 0);
    const int64_t llc = qvn::cpu_cache_size_get(0);
    if (llc >= 122880) {
      EXPECT_EQ(o.mb, 2 * (llc / 61440 / 2));
    }
  }
  qvn::l3_kobj<double> o;
  qvn::avx::l3_kobj_clear_avx(&o);
  avx::zl3_kobj_init_avx(&o);
  const int64_t m = 1, n = 5001, k = 10;
  avx::zl3_ko_blocking_avx(&m, &n, &k, &o);
  EXPECT_EQ(o.nb, 5000);
  // The clipped layout: K = 10 gives a_ld = 2 * 12.
  avx::zl3_ko_block_clip_avx(100, 107, &m, &n, &k, &o);
  EXPECT_EQ(o.a_stride, 24);
  EXPECT_EQ(o.b_stride, 48);
}

// The whole variant, bitwise: the beta step, the framework's loop nest with
// this row's blocks (preset small so that every loop turns), the packs and
// the kernel slot, written from the reference pieces.
void blocked_ref(char ta, char tb, int64_t M, int64_t N, int64_t K, zval alpha, const double* a, int64_t lda,
                 const double* b, int64_t ldb, zval beta, double* c, int64_t ldc, int64_t mb, int64_t nb, int64_t kb,
                 bool variant_units = true) {
  const double bv[2] = {beta.re, beta.im}, av[2] = {alpha.re, alpha.im};
  zval wb = beta;
  if (!ref::zis_one(bv) && !ref::zis_zero(bv)) {
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) ref::zst(c + 2 * (i + j * ldc), ref::cmul_sep(ref::zld(c + 2 * (i + j * ldc)), beta));
    wb = {1, 0};
  }
  const double wv[2] = {wb.re, wb.im};
  if (ref::zis_zero(av)) {
    if (ref::zis_zero(wv))
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < M; ++i) ref::zst(c + 2 * (i + j * ldc), {0, 0});
    return;
  }
  if (variant_units && (M < 2 || N < 4 || K < 4))
    return ref::znopack_avx_ref(ta, tb, M, N, K, alpha, a, lda, b, ldb, wb, c, ldc);
  const ref::zop oa = ref::zop_of(ta), ob = ref::zop_of(tb);
  auto opa = [&](int64_t i, int64_t p) { return a + 2 * (oa == ref::zop_n ? i + p * lda : p + i * lda); };
  auto opb = [&](int64_t p, int64_t j) { return b + 2 * (ob == ref::zop_n ? p + j * ldb : j + p * ldb); };
  const int64_t kmax = ref::zpad4(std::min(kb, K)), a_ld = 2 * kmax, b_ld = 4 * kmax;
  std::vector<double> pa(size_t(2 * a_ld * (mb + 1))), pbuf(size_t(2 * b_ld * (nb / 4 + 1)));
  for (int64_t j = 0; j < N; j += nb) {
    const int64_t nc = std::min(nb, N - j);
    bool store = ref::zis_zero(wv);
    for (int64_t p = 0; p < K; p += kb) {
      const int64_t kc = std::min(kb, K - p);
      ref::zko_pack_b_avx_ref(ob, kc, nc, opb(p, j), ldb, pbuf.data(), b_ld);
      for (int64_t i = 0; i < M; i += mb) {
        const int64_t mc = std::min(mb, M - i);
        ref::zko_pack_a_avx_ref(oa, mc, kc, opa(i, p), lda, pa.data(), a_ld, alpha);
        ref::zko_kernel_avx_ref(store, mc, nc, ref::zpad4(kc), pa.data(), a_ld, pbuf.data(), b_ld,
                                c + 2 * (i + j * ldc), ldc);
      }
      store = false;
    }
  }
}

TEST(ZgemmAvxDriver, BlockedDriverMatchesTheReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  std::mt19937_64 rng(34);
  struct shape {
    int64_t m, n, k;
  };
  const double betas[4][2] = {{0.0, 0.0}, {1.0, 0.0}, {0.3, -0.7}, {kNaN, 1.0}};
  const double alpha[2] = {0.9, -0.35};
  for (shape s : {shape{3, 4, 4}, {7, 9, 21}, {10, 13, 5}, {20, 20, 5}, {1, 4, 4}, {9, 3, 9}, {9, 8, 3}})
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
          std::vector<double> w = c, v = c;
          // Small preset blocks: several N, K and M blocks.
          qvn::l3_kobj<double> o;
          qvn::avx::l3_kobj_clear_avx(&o);
          avx::zl3_kobj_init_avx(&o);
          qvn::l3_kobj_set_blocks<double>(4, 8, 8, &o);
          avx::zgemm_blocked_avx(&ta, &tb, &s.m, &s.n, &s.k, alpha, a.data(), &lda, b.data(), &ldb, bt, c.data(), &ldc,
                                 2, &o);
          // The driver's own minimums are 1, 1, 1: every shape is packed.
          blocked_ref(ta, tb, s.m, s.n, s.k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, {bt[0], bt[1]},
                      w.data(), ldc, 4, 8, 8, false);
          // The variant at its own blocks.
          std::vector<double> c2 = v, w2 = v;
          avx::zgemm_avx(&ta, &tb, &s.m, &s.n, &s.k, alpha, a.data(), &lda, b.data(), &ldb, bt, c2.data(), &ldc);
          qvn::l3_kobj<double> o2;
          qvn::avx::l3_kobj_clear_avx(&o2);
          avx::zl3_kobj_init_avx(&o2);
          avx::zl3_ko_blocking_avx(&s.m, &s.n, &s.k, &o2);
          blocked_ref(ta, tb, s.m, s.n, s.k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, {bt[0], bt[1]},
                      w2.data(), ldc, o2.mb, o2.nb, o2.kb);
          // Beta 1 with 3 <= m, n <= 10 and k <= 10 takes the small-K kernels,
          // which their own tests compare with their reference.
          const bool small_k_road =
              s.m >= 3 && s.m <= 10 && s.n >= 3 && s.n <= 10 && s.k <= 10 && bt[0] == 1.0 && bt[1] == 0.0;
          if (!small_k_road) {
            ASSERT_EQ(first_diff_nan(c2, w2), -1) << "variant " << ta << tb << " m=" << s.m << " n=" << s.n << " k=" << s.k
                                                << " beta=" << bt[0];
          }
          ASSERT_EQ(first_diff_nan(c, w), -1) << "driver " << ta << tb << " m=" << s.m << " n=" << s.n << " k=" << s.k
                                                << " beta=" << bt[0];
        }
}

// K = 600 at the row's own blocks: K blocks of 256, 256 and 88; beta 0 makes
// the first store and the others add. Also the no-buffer fallback.
TEST(ZgemmAvxDriver, DeepProductAndNoBuffer) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  std::mt19937_64 rng(35);
  const int64_t m = 7, n = 6, k = 600, lda = 7, ldb = 600, ldc = 7;
  const double alpha[2] = {1.1, 0.2}, beta0[2] = {0, 0}, beta[2] = {0.5, 0.25};
  std::vector<double> a = spread_z(size_t(lda * k), rng), b = spread_z(size_t(ldb * n), rng);
  std::vector<double> c(size_t(2 * ldc * n), kNaN), w = c;
  avx::zgemm_avx("N", "N", &m, &n, &k, alpha, a.data(), &lda, b.data(), &ldb, beta0, c.data(), &ldc);
  blocked_ref('N', 'N', m, n, k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, {0, 0}, w.data(), ldc, 8, 8, 256);
  EXPECT_EQ(first_diff(c, w), -1);
  std::vector<double> c1 = spread_z(size_t(ldc * n), rng), c2 = c1;
  testing::internal::CaptureStdout();
  qvn::mem_test_fail_after(0);
  avx::zgemm_avx("C", "T", &m, &n, &k, alpha, a.data(), &k, b.data(), &n, beta, c1.data(), &ldc);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // beta applied first, then the unpacked kernel with beta one
  avx::zgemm_beta_avx(&m, &n, beta, c2.data(), &ldc);
  const double one[2] = {1, 0};
  avx::zgemm_nopack_avx("C", "T", &m, &n, &k, alpha, a.data(), &k, b.data(), &n, one, c2.data(), &ldc);
  EXPECT_EQ(first_diff(c1, c2), -1);
}

// The small-K road goes through the table: a stand-in installed for K = 3
// receives the call (beta exactly one, 3 <= M, N <= 10), and nothing else does.
int g_small_calls = 0;
void small_k_standin(QVN_GEMM_PARAMS(double)) {
  (void)transa, (void)transb, (void)n, (void)alpha, (void)a, (void)lda, (void)b, (void)ldb, (void)beta, (void)c;
  (void)ldc;
  if (*k == 3 && *m >= 3) ++g_small_calls;
}
TEST(ZgemmAvxDriver, SmallKRoadThroughTheTable) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  qvn::gemm_sig<double>* const kept = avx::zgemm_small_k_avx[2].exchange(small_k_standin);
  std::vector<double> a(200, 0.5), b(200, 0.25), c(200, 1.0);
  const double alpha[2] = {1, 0}, one[2] = {1, -0.0}, two[2] = {2, 0};
  for (int64_t m : {3, 10, 2, 11}) {
    const int64_t n = 3, k = 3, ld = 11;
    g_small_calls = 0;
    avx::zgemm_avx("N", "N", &m, &n, &k, alpha, a.data(), &ld, b.data(), &ld, one, c.data(), &ld);
    EXPECT_EQ(g_small_calls, m >= 3 && m <= 10 ? 1 : 0) << m;
    g_small_calls = 0;
    avx::zgemm_avx("N", "N", &m, &n, &k, alpha, a.data(), &ld, b.data(), &ld, two, c.data(), &ld);
    EXPECT_EQ(g_small_calls, 0);
  }
  avx::zgemm_small_k_avx[2].store(kept);
}

// C, A and B flush against guard pages through the variant (packs, pair
// kernels, tail, unpacked kernel).
TEST(ZgemmAvxDriver, OperandsAgainstGuardPages) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  std::mt19937_64 rng(36);
  for (char ta : {'N', 'T', 'C'})
    for (char tb : {'N', 'T', 'C'})
      for (int64_t m : {5, 2, 1})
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
          avx::zgemm_avx(&ta, &tb, &m, &n, &k, alpha, a, &lda, b, &ldb, beta, c, &ldc);
        }
  SUCCEED();
}

}  // namespace

}  // namespace test_zgemm_avx

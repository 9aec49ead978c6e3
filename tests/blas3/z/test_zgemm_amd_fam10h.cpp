// The ZGEMM road of AMD family-10h processors: both copies of the driver
// bitwise against the road written from the reference pieces (beta first,
// blocks of 192 columns, K blocks of 128 to 256, row blocks of up to 64,
// pair panels with zero partners, the kernel's four sums), the small and
// no-buffer fallbacks, and the hand-over from the classic drivers on a
// family-10h processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/mem.h"
#include "support/child.h"
#include "support/fake_cpu.h"
#include "zgemm_test_util.h"

namespace test_zgemm_amd_fam10h {

namespace {

using namespace ztest;
namespace ref = qvn::ref;

std::vector<double> spread_z(size_t count, std::mt19937_64& rng) {
  std::vector<double> v = random_z(count, rng);
  std::uniform_int_distribution<int> e(-20, 20);
  for (double& d : v) d = std::ldexp(d, e(rng));
  return v;
}

void fam10h_ref(char ta, char tb, int64_t M, int64_t N, int64_t K, zval alpha, const double* a, int64_t lda,
                const double* b, int64_t ldb, zval beta, double* c, int64_t ldc) {
  const double bv[2] = {beta.re, beta.im}, av[2] = {alpha.re, alpha.im};
  if (M <= 0 || N <= 0) return;
  if (!ref::zis_one(bv))
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) {
        double* p = c + 2 * (i + j * ldc);
        ref::zst(p, ref::zis_zero(bv) ? zval{0, 0} : ref::cmul_sep(ref::zld(p), beta));
      }
  if (ref::zis_zero(av)) return;
  if (M <= 2 || N <= 2 || K <= 4) return ref::znopack_ref(ta, tb, M, N, K, alpha, a, lda, b, ldb, {1, 0}, c, ldc);
  const ref::zop oa = ref::zop_of(ta), ob = ref::zop_of(tb);
  auto opa = [&](int64_t i, int64_t p) { return a + 2 * (oa == ref::zop_n ? i + p * lda : p + i * lda); };
  auto opb = [&](int64_t p, int64_t j) { return b + 2 * (ob == ref::zop_n ? p + j * ldb : j + p * ldb); };
  const int64_t k4 = ref::zpad4(K), kb = K >= 256 ? 256 : std::max<int64_t>(k4, 128);
  const int64_t mb = std::min<int64_t>((M + 1) / 2 * 2, 64), nb = 192, b_ld = 2 * std::min(k4, kb);
  std::vector<double> pa(size_t(2 * 2 * 256 * 33)), pb(size_t(2 * b_ld * 97));
  for (int64_t j = 0; j < N; j += nb) {
    const int64_t nc = std::min(nb, N - j);
    for (int64_t p = 0; p < K; p += kb) {
      const int64_t kc = std::min(kb, K - p), kp = ref::zpad4(kc);
      ref::zko_pack_b_pairs_ref(ob, kc, nc, 4, true, opb(p, j), ldb, pb.data(), b_ld);
      for (int64_t i = 0; i < M; i += mb) {
        const int64_t mc = std::min(mb, M - i);
        ref::zko_pack_a_pairs_ref(oa, mc, kc, 4, opa(i, p), lda, pa.data(), 2 * kp, alpha);
        ref::zko_kernel_pairs_ref(false, mc, nc, kp, true, pa.data(), 2 * kp, pb.data(), b_ld, c + 2 * (i + j * ldc),
                                  ldc, true);
      }
    }
  }
}

TEST(ZgemmAmdFam10h, BothCopiesMatchTheReference) {
  std::mt19937_64 rng(61);
  struct shape {
    int64_t m, n, k;
  };
  const double betas[4][2] = {{0.0, 0.0}, {1.0, -0.0}, {0.0, 1.0}, {kNaN, 0.0}};
  const double alpha[2] = {0.9, -0.35};
  qvn::gemm_sig<double>* copies[2] = {qvn::def::zgemm_amd_fam10h_def, qvn::cbwr::zgemm_amd_fam10h_cbwr};
  int turn = 0;
  for (auto* drv : copies)
    for (shape s : {shape{3, 3, 5}, {2, 9, 9}, {9, 2, 9}, {9, 9, 4}, {65, 5, 300}, {7, 193, 9}, {13, 11, 100},
                    {6, 7, 254}})
      for (char ta : {'N', 'T', 'C'})
        for (char tb : {'n', 't', 'c'}) {
          const auto& bt = betas[turn++ % 4];
          const bool an = ta == 'N', bn = tb == 'n';
          const int64_t lda = (an ? s.m : s.k) + 1, ldb = (bn ? s.k : s.n) + 3, ldc = s.m + 2;
          std::vector<double> a = spread_z(size_t(lda * (an ? s.k : s.m)), rng);
          std::vector<double> b = spread_z(size_t(ldb * (bn ? s.n : s.k)), rng);
          std::vector<double> c = spread_z(size_t(ldc * s.n), rng);
          if (bt[0] == 0.0 && bt[1] == 0.0)
            for (int64_t j = 0; j < s.n; ++j)
              for (int64_t i = 0; i < 2 * s.m; ++i) c[size_t(2 * j * ldc + i)] = kNaN;
          std::vector<double> w = c;
          drv(&ta, &tb, &s.m, &s.n, &s.k, alpha, a.data(), &lda, b.data(), &ldb, bt, c.data(), &ldc);
          fam10h_ref(ta, tb, s.m, s.n, s.k, {alpha[0], alpha[1]}, a.data(), lda, b.data(), ldb, {bt[0], bt[1]},
                     w.data(), ldc);
          ASSERT_EQ(first_diff_nan(c, w), -1) << ta << tb << " m=" << s.m << " n=" << s.n << " k=" << s.k
                                              << " beta=" << bt[0];
        }
}

TEST(ZgemmAmdFam10h, AlphaZeroAndNoBuffer) {
  std::mt19937_64 rng(62);
  const int64_t m = 9, n = 7, k = 20, ld = 20;
  std::vector<double> nan_ab(2 * 20 * 20, kNaN), c(2 * 20 * 7, kNaN);
  const double zero[2] = {0, 0}, one[2] = {1, 0};
  qvn::def::zgemm_amd_fam10h_def("N", "N", &m, &n, &k, zero, nan_ab.data(), &ld, nan_ab.data(), &ld, zero, c.data(), &ld);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < 2 * m; ++i) ASSERT_EQ(c[size_t(2 * j * ld + i)], 0.0);
  std::vector<double> a = spread_z(400, rng), b = spread_z(400, rng), c1 = spread_z(140, rng), c2 = c1;
  const double alpha[2] = {1.5, 0.5}, beta[2] = {0.5, -0.5};
  testing::internal::CaptureStdout();
  qvn::mem_test_fail_after(0);
  qvn::cbwr::zgemm_amd_fam10h_cbwr("C", "N", &m, &n, &k, alpha, a.data(), &ld, b.data(), &ld, beta, c1.data(), &ld);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  qvn::cbwr::zgemm_amd_beta_cbwr(&m, &n, beta, c2.data(), &ld);
  qvn::cbwr::zgemm_nopack_cbwr("C", "N", &m, &n, &k, alpha, a.data(), &ld, b.data(), &ld, one, c2.data(), &ld);
  EXPECT_EQ(first_diff(c1, c2), -1);
}

// On a family-10h processor the classic drivers hand every call over (alpha
// 0 and small sizes too): zgemm_def with the mode OFF, zgemm_cbwr in AUTO;
// zgemm_cbwr under COMPATIBLE keeps its own road.
TEST(ZgemmAmdFam10h, ClassicDriversHandOver) {
  struct row {
    const char* cbwr;
    bool use_cbwr, handed;
  };
  for (const row& r : {row{nullptr, false, true}, row{"AUTO", true, true}, row{"COMPATIBLE", true, false}}) {
    qvn_test::env_list env;
    if (r.cbwr) env.push_back({"QVN_CBWR", r.cbwr});
    const auto res = qvn_test::run_on_cpu(
        qvn_test::fake_amd_family10h,
        [&] {
          std::mt19937_64 rng(63);
          const int64_t m = 13, n = 10, k = 70, ld = 70;
          std::vector<double> a = spread_z(size_t(ld * 70), rng), b = spread_z(size_t(ld * 70), rng);
          std::vector<double> c = spread_z(size_t(ld * n), rng), w = c;
          const double alpha[2] = {0.75, 0.25}, beta[2] = {1.5, 0};
          (r.use_cbwr ? qvn::cbwr::zgemm_cbwr : qvn::def::zgemm_def)("N", "T", &m, &n, &k, alpha, a.data(), &ld,
                                                                     b.data(), &ld, beta, c.data(), &ld);
          fam10h_ref('N', 'T', m, n, k, {alpha[0], alpha[1]}, a.data(), ld, b.data(), ld, {beta[0], beta[1]},
                     w.data(), ld);
          std::exit(first_diff(c, w) == -1 ? 1 : 2);
        },
        env);
    EXPECT_EQ(res.exit_code, r.handed ? 1 : 2) << (r.cbwr ? r.cbwr : "OFF") << ": " << res.out;
  }
}

}  // namespace

}  // namespace test_zgemm_amd_fam10h

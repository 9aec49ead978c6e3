// The operand packers, skinny kernels and M = K = 6 kernels of the avx2,
// avx512 and avx512_tkr double-precision framework, bitwise against the
// scalar reference programs of their layouts and arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/dl3x_ref.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dl3x_kernels {

namespace {

using qvn_test::target;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct packer {
  target t;
  const char* name;
  qvn::l3_kernel_sigs<double>::pack* fn;
  bool cross;  // lines across source columns
  int full;
  std::vector<int> rem;
};

TEST(Dl3xPack, LayoutAndScale) {
  const packer packers[] = {
      {target::avx2, "dl3_pack_a_n_avx2", qvn::avx2::dl3_pack_a_n_avx2, false, 12, {8, 4, 2, 1}},
      {target::avx2, "dl3_pack_a_t_avx2", qvn::avx2::dl3_pack_a_t_avx2, true, 12, {8, 4, 2, 1}},
      {target::avx512, "dl3_pack_a_n_avx512", qvn::avx512::dl3_pack_a_n_avx512, false, 24,
       {16, 8, 4, 2, 1}},
      {target::avx512, "dl3_pack_a_t_avx512", qvn::avx512::dl3_pack_a_t_avx512, true, 24,
       {16, 8, 4, 2, 1}},
      {target::avx512, "dl3_pack_b_n_avx512", qvn::avx512::dl3_pack_b_n_avx512, true, 8,
       {4, 2, 1}},
      {target::avx512_tkr, "dl3_pack_a_n_avx512_tkr", qvn::avx512_tkr::dl3_pack_a_n_avx512_tkr,
       false, 8, {4, 2, 1}},
      {target::avx512_tkr, "dl3_pack_a_t_avx512_tkr", qvn::avx512_tkr::dl3_pack_a_t_avx512_tkr,
       true, 8, {4, 2, 1}},
  };
  const int64_t ws[] = {0, 1, 3, 7, 12, 23, 35, 71};
  const int64_t ks[] = {0, 1, 3, 4, 5, 8, 13, 17};
  const double factors[] = {1.0, 2.0, -0.75};
  for (const packer& pk : packers) {
    if (!qvn_test::can_run_case(pk.t, "packer", pk.name)) continue;
    for (int64_t w : ws)
      for (int64_t k : ks)
        for (double f : factors) {
          const int64_t ld = (pk.cross ? k : w) + 5;
          const int64_t len = ld * (pk.cross ? w : k) + 1;
          std::vector<double> src(static_cast<size_t>(len));
          qvn_test::fill_wide(src.data(), len, static_cast<uint32_t>(w * 100 + k));
          const std::vector<double> keep = src;
          // Exactly W*K elements against the upper guard: a write past the
          // panel faults.
          const int64_t n = w * k;
          qvn_test::guarded_array<double> dst(static_cast<size_t>(n > 0 ? n : 1), true);
          double* out = n > 0 ? dst.data : dst.data + 1;
          std::vector<double> want(static_cast<size_t>(n));
          auto line = [&](int64_t r, int64_t p) {
            return pk.cross ? src[p + r * ld] : src[r + p * ld];
          };
          dl3x_ref::pack(k, w, pk.full, pk.rem, f, line, want.data());
          pk.fn(&k, &w, src.data(), &ld, &f, out);
          EXPECT_EQ(qvn_test::first_diff(out, want.data(), n), -1)
              << pk.name << " W=" << w << " K=" << k << " f=" << f;
          EXPECT_TRUE(qvn_test::same_bits(src.data(), keep.data(), len)) << pk.name;
        }
  }
}

struct skinny {
  target t;
  const char* name;
  qvn::dgemm_skinny_sig* nn;
  qvn::dgemm_skinny_sig* tn;
  int64_t tn_max_n;
};
const skinny kSkinny[] = {
    {target::avx512, "avx512", qvn::avx512::dgemm_skinny_nn_avx512,
     qvn::avx512::dgemm_skinny_tn_avx512, 3},
    {target::avx512_tkr, "avx512_tkr", qvn::avx512_tkr::dgemm_skinny_nn_avx512_tkr,
     qvn::avx512_tkr::dgemm_skinny_tn_avx512_tkr, 7},
};

TEST(Dl3xSkinny, NnBitwise) {
  const int64_t ms[] = {1, 2, 3, 7, 31, 32, 40, 63, 501};
  const int64_t ks[] = {1, 2, 3, 4, 6, 7, 99};
  const double betas[] = {0.0, -0.0, 1.0, 0.5, kNaN};
  for (const skinny& sk : kSkinny) {
    if (!qvn_test::can_run_case(sk.t, "skinny NN", sk.name)) continue;
    for (int64_t m : ms)
      for (int64_t k : ks)
        for (double beta : betas) {
          const int64_t n = 2, lda = m + 1, ldb = k + 2, ldc = m + 3;
          std::vector<double> a(lda * k), b(ldb * 2), c(ldc * 2);
          qvn_test::fill_wide(a.data(), lda * k, 11);
          qvn_test::fill_wide(b.data(), ldb * 2, 12);
          qvn_test::fill_wide(c.data(), ldc * 2, 13);
          if (beta == 0) c[0] = kNaN;  // beta 0 never reads C
          std::vector<double> want = c;
          const double alpha = -1.375;
          dl3x_ref::skinny_nn(m, k, alpha, a.data(), lda, b.data(), ldb, beta, beta == 0,
                              want.data(), ldc);
          sk.nn(&m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &ldc);
          EXPECT_EQ(qvn_test::first_diff(c.data(), want.data(), ldc * 2), -1)
              << sk.name << " m=" << m << " k=" << k << " beta=" << beta;
        }
  }
}

TEST(Dl3xSkinny, TnBitwise) {
  const int64_t ms[] = {1, 2, 3, 4, 5, 9};
  const int64_t ks[] = {1, 7, 8, 16, 24, 32, 37, 45, 63, 100};
  const double betas[] = {0.0, -0.0, 2.0, kNaN};
  for (const skinny& sk : kSkinny) {
    if (!qvn_test::can_run_case(sk.t, "skinny TN", sk.name)) continue;
    for (int64_t n = 2; n <= sk.tn_max_n; ++n)
      for (int64_t m : ms)
        for (int64_t k : ks)
          for (double beta : betas) {
            // A and B flush against guards: the masked tail reads nothing
            // past row K of the last columns.
            const int64_t lda = k, ldb = k, ldc = m;
            qvn_test::guarded_array<double> a(lda * m, true), b(ldb * n, true);
            std::vector<double> c(ldc * n);
            qvn_test::fill_wide(a.data, lda * m, 21);
            qvn_test::fill_wide(b.data, ldb * n, 22);
            qvn_test::fill_wide(c.data(), ldc * n, 23);
            std::vector<double> want = c;
            const double alpha = 0.625;
            dl3x_ref::skinny_tn(m, n, k, alpha, a.data, lda, b.data, ldb, beta, beta == 0,
                                want.data(), ldc);
            sk.tn(&m, &n, &k, &alpha, a.data, &lda, b.data, &ldb, &beta, c.data(), &ldc);
            EXPECT_EQ(qvn_test::first_diff(c.data(), want.data(), ldc * n), -1)
                << sk.name << " m=" << m << " n=" << n << " k=" << k << " beta=" << beta;
          }
  }
}

TEST(Dl3xM6k6, Bitwise) {
  if (!qvn_test::can_run_case(target::avx2, "M = K = 6 kernels", "avx2")) return;
  const double betas[] = {0.0, -0.0, 1.0, 3.0, kNaN};
  for (int64_t n = 1; n <= 9; ++n)
    for (double beta : betas) {
      const int64_t m = 6, k = 6, lda = 7, ldb = 8, ldc = 9;
      std::vector<double> a(lda * 6), b(ldb * n), c(ldc * n);
      qvn_test::fill_wide(a.data(), lda * 6, 31);
      qvn_test::fill_wide(b.data(), ldb * n, 32);
      qvn_test::fill_wide(c.data(), ldc * n, 33);
      if (beta == 0) c[1] = std::numeric_limits<double>::infinity();
      std::vector<double> want = c;
      const double alpha = 1.5;
      dl3x_ref::m6k6(n, alpha, a.data(), lda, b.data(), ldb, beta, beta == 0, want.data(), ldc);
      (beta == 0 ? qvn::avx2::dgemm_m6k6_nn_beta0_avx2 : qvn::avx2::dgemm_m6k6_nn_avx2)(
          "N", "N", &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &ldc);
      EXPECT_EQ(qvn_test::first_diff(c.data(), want.data(), ldc * n), -1)
          << "n=" << n << " beta=" << beta;
    }
}

}  // namespace

namespace {
// Operands flush against guard pages: the row pieces of the NN kernels and
// the two-row halves of the M = K = 6 kernels read nothing past them.
TEST(Dl3xSkinny, NnAndFixedStayInsideOperands) {
  for (const skinny& sk : kSkinny) {
    if (!qvn_test::can_run_case(sk.t, "skinny NN", sk.name)) continue;
    for (int64_t m : {1, 3, 7, 31, 45})
      for (int64_t k : {1, 3, 6}) {
        const int64_t n = 2;
        qvn_test::guarded_array<double> a(m * k, true), b(k * 2, true), c(m * 2, true);
        qvn_test::fill_wide(a.data, m * k, 1);
        qvn_test::fill_wide(b.data, k * 2, 2);
        qvn_test::fill_wide(c.data, m * 2, 3);
        std::vector<double> want(c.data, c.data + m * 2);
        const double alpha = 1.5, beta = 0.5;
        dl3x_ref::skinny_nn(m, k, alpha, a.data, m, b.data, k, beta, false, want.data(), m);
        sk.nn(&m, &n, &k, &alpha, a.data, &m, b.data, &k, &beta, c.data, &m);
        EXPECT_EQ(qvn_test::first_diff(c.data, want.data(), m * 2), -1) << sk.name << " m=" << m;
      }
  }
  if (!qvn_test::can_run_case(target::avx2, "M = K = 6 kernels", "avx2")) return;
  for (int64_t n : {1, 4, 5}) {
    const int64_t six = 6;
    qvn_test::guarded_array<double> a(36, true), b(6 * n, true), c(6 * n, true);
    qvn_test::fill_wide(a.data, 36, 4);
    qvn_test::fill_wide(b.data, 6 * n, 5);
    qvn_test::fill_wide(c.data, 6 * n, 6);
    std::vector<double> want(c.data, c.data + 6 * n);
    const double alpha = 2, beta = 3;
    dl3x_ref::m6k6(n, alpha, a.data, 6, b.data, 6, beta, false, want.data(), 6);
    qvn::avx2::dgemm_m6k6_nn_avx2("N", "N", &six, &n, &six, &alpha, a.data, &six, b.data, &six,
                                  &beta, c.data, &six);
    EXPECT_EQ(qvn_test::first_diff(c.data, want.data(), 6 * n), -1) << "n=" << n;
  }
}
}  // namespace

}  // namespace test_dl3x_kernels

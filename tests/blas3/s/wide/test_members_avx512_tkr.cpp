// Members of the avx512_tkr single-precision level-3 kernel sets, each
// against its scalar reference program bitwise (packs, micro-kernels of
// both sets, skinny TN kernels), the road choice of the SGEMM variant, and
// the blocked driver of each kernel set against a long-double product.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/framework/l3_problem.h"
#include "blas3/s/avx512_tkr/sl3_members_avx512_tkr.h"
#include "blas3/s/wide/ref_mic_gemm_ukr.h"
#include "blas3/s/wide/ref_mic_layout.h"
#include "blas3/s/wide/ref_mic_trmm_ukr.h"
#include "blas3/s/wide/ref_mic_trsm_ukr.h"
#include "runtime/cpu.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_members_avx512_tkr {

namespace {

namespace sref = qvn_test::sref;
namespace tkr = qvn::avx512_tkr;
using sref::bform;
using qvn_test::target;

std::vector<float> rnd(int64_t len, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> v(static_cast<size_t>(len > 0 ? len : 0));
  for (float& x : v) x = u(g);
  return v;
}

// Index of the first element whose bits differ, or -1.
int64_t first_diff(const float* x, const float* y, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (std::memcmp(x + i, y + i, sizeof(float)) != 0) return i;
  return -1;
}

// Depths and line counts that cross every sliver tail (16 rows: 8, 4, 2, 1;
// 28 columns: 16, 8, 4, 2, 1) and every depth group (8-pairs, 4, 2, 1).
const int64_t k_depths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 17, 31};
const int64_t k_rows[] = {1, 2, 3, 7, 8, 15, 16, 17, 31, 33};
const int64_t k_cols[] = {1, 2, 3, 5, 13, 27, 28, 29, 31, 57, 63};

using pack_fn = qvn::l3_pack_b_sig<float>;

struct pack_case {
  const char* name;
  pack_fn* fn;
  bool b_side;  // B packs (columns), else A packs (rows)
  bform form;
  bool trans;
};
const pack_case k_packs[] = {
    {"sl3_pack_a_n", tkr::sl3_pack_a_n_avx512_tkr, false, bform::set2, false},
    {"sl3_pack_a_t", tkr::sl3_pack_a_t_avx512_tkr, false, bform::set2, true},
    {"sl3_pack_b_n", tkr::sl3_pack_b_n_avx512_tkr, true, bform::set2, false},
    {"sl3_pack_b_t", tkr::sl3_pack_b_t_avx512_tkr, true, bform::set2, true},
    {"sl3_pack_b_n_4fmaps", tkr::sl3_pack_b_n_4fmaps_avx512_tkr, true, bform::set1, false},
    {"sl3_pack_b_t_4fmaps", tkr::sl3_pack_b_t_4fmaps_avx512_tkr, true, bform::set1, true},
};

// Every pack writes exactly K x lines values of alpha*op(X), one rounding
// each, in its layout; source and destination end at a guard page.
TEST(SMicMembers, PacksMatchLayouts) {
  QVN_REQUIRE_TARGET(target::avx512_tkr);
  const float alpha = -1.3f;
  for (const pack_case& pc : k_packs)
    for (int64_t k : k_depths)
      for (int64_t lines : k_cols) {
        if (k == 0) continue;
        const int64_t ld = (pc.trans == pc.b_side ? lines : k) + 3;
        const int64_t src_len = (pc.trans == pc.b_side ? k : lines) * ld;
        qvn_test::guarded_array<float> src(static_cast<size_t>(src_len), true);
        const std::vector<float> v = rnd(src_len, 11 + static_cast<uint32_t>(k * 100 + lines));
        std::copy(v.begin(), v.end(), src.data);
        const int64_t n = k * lines;
        qvn_test::guarded_array<float> dst(static_cast<size_t>(n), true);
        std::vector<float> want(static_cast<size_t>(n));
        if (pc.b_side)
          sref::pack_b(pc.form, k, lines, src.data, ld, pc.trans, alpha, want.data());
        else
          sref::pack_a(k, lines, src.data, ld, pc.trans, alpha, want.data());
        pc.fn(&k, &lines, src.data, &ld, &alpha, dst.data);
        ASSERT_EQ(first_diff(dst.data, want.data(), n), -1)
            << pc.name << " k " << k << " lines " << lines;
      }
}

struct ukr_case {
  const char* name;
  qvn::gemm_ukr_sig<float>* fn;
  bform form;
  bool beta0;
};
const ukr_case k_ukrs[] = {
    {"sgemm_kernel", tkr::sgemm_kernel_avx512_tkr, bform::set2, false},
    {"sgemm_kernel_beta0", tkr::sgemm_kernel_beta0_avx512_tkr, bform::set2, true},
    {"sgemm_kernel_4fmaps", tkr::sgemm_kernel_4fmaps_avx512_tkr, bform::set1, false},
    {"sgemm_kernel_beta0_4fmaps", tkr::sgemm_kernel_beta0_4fmaps_avx512_tkr, bform::set1, true},
};

// The micro-kernels of both sets against the reference bitwise over every
// tile tail and depth split; packed A, packed B and C end at guard pages,
// so a read past a panel or a write past C faults. The storing members
// must not read C (NaN there).
TEST(SMicMembers, MicroKernelsMatchReference) {
  QVN_REQUIRE_TARGET(target::avx512_tkr);
  for (const ukr_case& uc : k_ukrs)
    for (int64_t m : k_rows)
      for (int64_t n : k_cols)
        for (int64_t k : k_depths) {
          const int64_t ldc = m + 2;
          const uint32_t seed = static_cast<uint32_t>(m * 10007 + n * 101 + k);
          qvn_test::guarded_array<float> a(static_cast<size_t>(m * k + 1), true);
          qvn_test::guarded_array<float> b(static_cast<size_t>(n * k + 1), true);
          a.data += 1, b.data += 1;  // exactly m*k and n*k floats before the guard
          const std::vector<float> av = rnd(m * k, seed), bv = rnd(n * k, seed + 1);
          std::copy(av.begin(), av.end(), a.data);
          std::copy(bv.begin(), bv.end(), b.data);
          const int64_t clen = ldc * (n - 1) + m;
          qvn_test::guarded_array<float> c(static_cast<size_t>(clen), true);
          std::vector<float> c0 = rnd(clen, seed + 2);
          if (uc.beta0) std::fill(c0.begin(), c0.end(), std::nanf(""));
          std::copy(c0.begin(), c0.end(), c.data);
          std::vector<float> want = c0;
          sref::sgemm_ukr(uc.form, uc.beta0, m, n, k, a.data, b.data, want.data(), ldc);
          uc.fn(&m, &n, &k, nullptr, a.data, b.data, c.data, ldc);
          ASSERT_EQ(first_diff(c.data, want.data(), clen), -1)
              << uc.name << " m " << m << " n " << n << " k " << k;
        }
}

struct trsm_case {
  const char* name;
  qvn::trsm_ukr_sig<float>* fn;
  bool left, upper;
};
const trsm_case k_trsms[] = {
    {"strsm_kernel_left_upper", tkr::strsm_kernel_left_upper_avx512_tkr, true, true},
    {"strsm_kernel_left_lower", tkr::strsm_kernel_left_lower_avx512_tkr, true, false},
    {"strsm_kernel_right_upper", tkr::strsm_kernel_right_upper_avx512_tkr, false, true},
    {"strsm_kernel_right_lower", tkr::strsm_kernel_right_lower_avx512_tkr, false, false},
};

// The set-2 STRSM kernels against the reference bitwise: C, and both packed
// panels (the solution copy included), over row and column tails and
// offsets. The panels hold small values so that nothing overflows.
TEST(SMicMembers, TrsmKernelsMatchReference) {
  QVN_REQUIRE_TARGET(target::avx512_tkr);
  auto small = [](int64_t len, uint32_t seed) {
    std::vector<float> v = rnd(len, seed);
    for (float& x : v) x *= 0.125f;
    return v;
  };
  for (const trsm_case& tc : k_trsms)
    for (int64_t m : {1, 3, 16, 17, 31, 40})
      for (int64_t n : {1, 5, 28, 29, 45, 60})
        for (int64_t off : {0, 5, 16}) {
          const int64_t tri = tc.left ? m : n, kk = tri + off + 3, ldc = m + 1;
          const uint32_t seed = static_cast<uint32_t>(m * 1000 + n * 10 + off);
          const std::vector<float> a0 = small(m * kk, seed), b0 = small(n * kk, seed + 1);
          const std::vector<float> c0 = rnd(ldc * n, seed + 2);
          std::vector<float> a = a0, b = b0, c = c0, ra = a0, rb = b0, rc = c0;
          if (tc.left)
            sref::strsm_left(bform::set2, tc.upper, m, n, kk, ra.data(), rb.data(), rc.data(), ldc,
                             off);
          else
            sref::strsm_right(bform::set2, tc.upper, m, n, kk, ra.data(), rb.data(), rc.data(),
                              ldc, off);
          tc.fn(&m, &n, &kk, nullptr, a.data(), b.data(), c.data(), ldc, off);
          const char* what = tc.name;
          ASSERT_EQ(first_diff(c.data(), rc.data(), ldc * n), -1)
              << what << " C m " << m << " n " << n << " off " << off;
          ASSERT_EQ(first_diff(a.data(), ra.data(), m * kk), -1)
              << what << " A m " << m << " n " << n << " off " << off;
          ASSERT_EQ(first_diff(b.data(), rb.data(), n * kk), -1)
              << what << " B m " << m << " n " << n << " off " << off;
        }
}

struct trmm_case {
  const char* name;
  qvn::trmm_ukr_sig<float>* fn;
  bool left, upper;
};
const trmm_case k_trmms[] = {
    {"strmm_kernel_left_upper", tkr::strmm_kernel_left_upper_avx512_tkr, true, true},
    {"strmm_kernel_left_lower", tkr::strmm_kernel_left_lower_avx512_tkr, true, false},
    {"strmm_kernel_right_upper", tkr::strmm_kernel_right_upper_avx512_tkr, false, true},
    {"strmm_kernel_right_lower", tkr::strmm_kernel_right_lower_avx512_tkr, false, false},
};

// The set-2 STRMM kernels against the reference bitwise over row and column
// tails and diagonal offsets; C is never read (NaN there), and the packed
// panels and C end at guard pages.
TEST(SMicMembers, TrmmKernelsMatchReference) {
  QVN_REQUIRE_TARGET(target::avx512_tkr);
  for (const trmm_case& tc : k_trmms)
    for (int64_t m : {1, 3, 16, 17, 31, 40})
      for (int64_t n : {1, 5, 28, 29, 45, 60})
        for (int64_t off : {0, 5, 16}) {
          const int64_t tri = tc.left ? m : n, kk = tri + off + 3, ldc = m + 1;
          const uint32_t seed = static_cast<uint32_t>(m * 1000 + n * 10 + off + 7);
          qvn_test::guarded_array<float> a(static_cast<size_t>(m * kk), true);
          qvn_test::guarded_array<float> b(static_cast<size_t>(n * kk), true);
          const std::vector<float> av = rnd(m * kk, seed), bv = rnd(n * kk, seed + 1);
          std::copy(av.begin(), av.end(), a.data);
          std::copy(bv.begin(), bv.end(), b.data);
          const int64_t clen = ldc * (n - 1) + m;
          qvn_test::guarded_array<float> c(static_cast<size_t>(clen), true);
          std::fill(c.data, c.data + clen, std::nanf(""));
          std::vector<float> want(static_cast<size_t>(clen), std::nanf(""));
          if (tc.left)
            sref::strmm_left(bform::set2, tc.upper, false, m, n, kk, a.data, b.data, want.data(),
                             ldc, off);
          else
            sref::strmm_right(bform::set2, tc.upper, m, n, kk, a.data, b.data, want.data(), ldc,
                              off);
          tc.fn(&m, &n, &kk, nullptr, a.data, b.data, c.data, ldc, off);
          ASSERT_EQ(first_diff(c.data, want.data(), clen), -1)
              << tc.name << " m " << m << " n " << n << " off " << off;
        }
}

// The skinny TN kernels' arithmetic, written from their description: lane l
// of a 16-lane sum takes depths l, l + 16, ... by fused multiply-adds from
// +0.0; quarters added ((q1 + q0) + q2) + q3, lanes (l0 + l1) + (l2 + l3);
// C := fma(s, alpha, beta*C) or, beta 0, fma(s, alpha, +0.0).
float skinny_ref(int64_t k, const float* x, const float* y, float alpha, float beta, float c,
                 bool beta0) {
  float lane[16];
  for (int l = 0; l < 16; ++l) {
    float s = 0.0f;
    for (int64_t p = l; p < k; p += 16) s = std::fma(x[p], y[p], s);
    lane[l] = s;
  }
  float q[4];
  for (int t = 0; t < 4; ++t) q[t] = ((lane[4 + t] + lane[t]) + lane[8 + t]) + lane[12 + t];
  const float s = (q[0] + q[1]) + (q[2] + q[3]);
  return beta0 ? std::fma(s, alpha, 0.0f) : std::fma(s, alpha, beta * c);
}

// The skinny TN road (n = 2..7) over rows in 4/2/1 blocks and every depth
// tail (64-passes, 32, 16, masked rest), beta general, 0 (C not read: NaN
// there) and NaN.
TEST(SMicMembers, SkinnyTnMatchesItsArithmetic) {
  QVN_REQUIRE_TARGET(target::avx512_tkr);
  const float betas[] = {0.75f, 0.0f, std::nanf("")};
  for (int64_t n = 2; n <= 7; ++n)
    for (int64_t m : {1, 2, 3, 5, 6, 7, 9})
      for (int64_t k : {1, 5, 15, 16, 17, 33, 48, 64, 65, 127, 200})
        for (float beta : betas) {
          const int64_t lda = k + 1, ldb = k + 2, ldc = m + 1;
          const uint32_t seed = static_cast<uint32_t>(n * 1000 + m * 50 + k);
          const std::vector<float> a = rnd(lda * m, seed), b = rnd(ldb * n, seed + 5);
          std::vector<float> c = rnd(ldc * n, seed + 9);
          if (beta == 0.0f) std::fill(c.begin(), c.end(), std::nanf(""));
          const float alpha = 1.7f;
          std::vector<float> want = c;
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < m; ++i)
              want[i + j * ldc] = skinny_ref(k, &a[i * lda], &b[j * ldb], alpha, beta,
                                             c[i + j * ldc], beta == 0.0f);
          tkr::sgemm_skinny_tn_avx512_tkr(&m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb,
                                          &beta, c.data(), &ldc);
          ASSERT_EQ(first_diff(c.data(), want.data(), ldc * n), -1)
              << "m " << m << " n " << n << " k " << k << " beta " << beta;
        }
}

// The roads at their thresholds; alpha = 0 is never skinny.
TEST(SMicMembers, RoadThresholds) {
  using qvn::dgemm_road;
  struct row {
    const char *ta, *tb;
    int64_t m, n, k;
    double alpha;
    dgemm_road want;
  };
  const row rows[] = {
      {"T", "N", 100, 2, 10, 1.0, dgemm_road::skinny_tn},
      {"t", "n", 100, 7, 1, 1.0, dgemm_road::skinny_tn},
      {"T", "N", 100, 8, 10, 1.0, dgemm_road::packed},
      {"T", "N", 100, 1, 10, 1.0, dgemm_road::packed},
      {"T", "N", 100, 3, 0, 1.0, dgemm_road::packed},
      {"T", "N", 100, 3, 10, 0.0, dgemm_road::packed},
      {"C", "N", 100, 3, 10, 1.0, dgemm_road::packed},
      {"T", "T", 10, 3, 10, 1.0, dgemm_road::direct},
      {"N", "N", 95, 500, 500, 1.0, dgemm_road::direct},
      {"N", "T", 500, 95, 500, 1.0, dgemm_road::direct},
      {"N", "N", 96, 96, 500, 1.0, dgemm_road::packed},
      {"N", "N", 50, 50, 50, 0.0, dgemm_road::packed},
      {"T", "N", 47, 47, 500, 1.0, dgemm_road::direct},
      {"T", "N", 47, 48, 48, 1.0, dgemm_road::packed},
      {"T", "T", 48, 10, 10, 1.0, dgemm_road::packed},
      {"C", "T", 47, 10, 500, 1.0, dgemm_road::direct},
  };
  for (const row& r : rows)
    EXPECT_EQ(tkr::sgemm_road_avx512_tkr(r.ta, r.tb, r.m, r.n, r.k, r.alpha, 1.0, 0x1F80u),
              r.want)
        << r.ta << r.tb << " " << r.m << "x" << r.n << "x" << r.k << " alpha " << r.alpha;
}

// The parameter record asks for kernel set 1 exactly when the runtime
// allows it, and each set's blocked driver computes GEMM (both transposition
// cases of B, depth and column blocks with tails) close to a long-double
// product; set 1 and set 2 give the same bits where their depth blocks agree.
TEST(SMicMembers, BlockedDriverOfEachSet) {
  QVN_REQUIRE_TARGET(target::avx512_tkr);
  qvn::l3_params rec{};
  tkr::sl3_params_init_avx512_tkr(&rec);
  EXPECT_EQ(rec.set_variant != 0, qvn::cpu_avx512_tkr_e1_active() != 0);
  struct shape {
    int64_t m, n, k;
    const char* tb;
  };
  const shape shapes[] = {{203, 371, 901, "N"}, {61, 45, 30, "T"}, {130, 29, 437, "T"}};
  for (const shape& s : shapes) {
    std::vector<float> got[2];
    for (int set = 0; set < 2; ++set) {
      const int64_t lda = s.m + 1, ldb = (s.tb[0] == 'N' ? s.k : s.n) + 2, ldc = s.m + 3;
      const std::vector<float> a = rnd(lda * s.k, 1), b = rnd(ldb * (s.tb[0] == 'N' ? s.n : s.k), 2);
      std::vector<float> c = rnd(ldc * s.n, 3);
      const std::vector<float> c0 = c;
      const float alpha = 0.5f, beta = -1.25f;
      qvn::sl3_problem p;
      qvn::l3_problem_fill<qvn::s_elem>(&p, qvn::l3_op_gemm, nullptr, nullptr, nullptr, "N", s.tb,
                                        &alpha, &beta);
      qvn::l3_matrix A = qvn::l3_operand(const_cast<float*>(a.data()), s.m, s.k, lda, 4, "N");
      qvn::l3_matrix B = qvn::l3_operand(const_cast<float*>(b.data()), s.k, s.n, ldb, 4, s.tb);
      qvn::l3_matrix C = qvn::l3_operand(c.data(), s.m, s.n, ldc, 4, nullptr);
      qvn::sl3_kernel_set ks;
      tkr::sl3_params_init_avx512_tkr(&ks.params);
      ks.params.set_variant = set == 0 ? qvn::l3_set_second : qvn::l3_set_default;
      tkr::sl3_setup_avx512_tkr(&p, &A, &B, &C, &ks.params, &ks);
      ASSERT_EQ(ks.params.m_r, 16);
      ASSERT_EQ(ks.params.n_r, 28);
      ks.driver(&p, &A, &B, &C, nullptr, &ks);
      for (int64_t j = 0; j < s.n; ++j)
        for (int64_t i = 0; i < s.m; ++i) {
          long double acc = 0, mag = 0;
          for (int64_t l = 0; l < s.k; ++l) {
            const long double x = a[i + l * lda];
            const long double y = s.tb[0] == 'N' ? b[l + j * ldb] : b[j + l * ldb];
            acc += x * y;
            mag += std::fabs(x * y);
          }
          const long double want = alpha * acc + beta * (long double)c0[i + j * ldc];
          const long double tol = 4e-7L * (s.k + 4) * (mag + std::fabs(c0[i + j * ldc]) + 1);
          ASSERT_NEAR((double)c[i + j * ldc], (double)want, (double)tol)
              << "set " << (set == 0 ? 1 : 2) << " " << i << "," << j;
        }
      got[set] = c;
    }
    // Below 672 both sets cut the depth alike (whole, or in halves).
    if (s.k < 672) {
      EXPECT_EQ(first_diff(got[0].data(), got[1].data(), (int64_t)got[0].size()), -1);
    }
  }
}

}  // namespace

}  // namespace test_members_avx512_tkr

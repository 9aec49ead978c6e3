// The single-precision members of the avx512 kernel set, called directly:
// packed micro-kernels, packers and scaling bitwise against the reference
// programs of ref_avx_*.h; the skinny TN kernels bitwise against a reference
// program of their fixed dot-product form (below); the unpacked SGEMM
// against a double evaluation; the road choice of the SGEMM variant as a
// table. Operands end flush against a guard page wherever a member has
// tails, so a read past a panel or column faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/s/sl3x_members.h"
#include "blas3/s/wide/ref_avx_blocked.h"
#include "blas3/s/wide/ref_avx_gemm_ukr.h"
#include "blas3/s/wide/ref_avx_nopack.h"
#include "blas3/s/wide/ref_avx_pack.h"
#include "blas3/s/wide/ref_avx_trsm_solve.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_members_avx512 {

namespace {

using namespace qvn_test::sref;
namespace t = qvn::avx512;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

bool have_avx512() {
  if (qvn_test::can_run(qvn_test::target::avx512)) return true;
  std::printf("avx512 members left out: this processor cannot run the avx512 target\n");
  return false;
}

struct rng {
  uint64_t s;
  float next() {  // in [-1, 1)
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<float>(static_cast<int64_t>(s >> 40) - (1 << 23)) / (1 << 23);
  }
  void fill(float* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = next();
  }
};

// `count` floats ending at an upper guard page.
struct flush {
  qvn_test::guard_pages g;
  float* p;
  explicit flush(size_t count) : g(count * sizeof(float) + 64), p(g.ending<float>(count)) {}
};

::testing::AssertionResult same_bits(const float* got, const float* want, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!bits_match(got[i], want[i]))
      return ::testing::AssertionFailure() << "element " << i << ": " << got[i] << " vs " << want[i];
  return ::testing::AssertionSuccess();
}

// ---- skinny TN reference ---------------------------------------------------------------------------
// Element (i, j) of the skinny TN road: sixteen lanes from +0, lane l taking
// the products A(kk, i)*B(kk, j) with kk = l mod 16 by fused multiply-adds in
// ascending kk; quarters q_r = lanes 4r..4r+3 added as ((q1 + q0) + q2) + q3
// lane-wise, that sum's lanes as (l0 + l1) + (l2 + l3); then
// C := fma(s, alpha, fl(beta*C)), or fma(s, alpha, +0) when beta is zero.
void skinny_tn_ref(int64_t m, int64_t n, int64_t k, float alpha, const float* a, int64_t lda,
                   const float* b, int64_t ldb, float beta, float* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      float lane[16] = {};
      for (int64_t kk = 0; kk < k; ++kk)
        lane[kk % 16] = std::fmaf(a[kk + i * lda], b[kk + j * ldb], lane[kk % 16]);
      float q[4];
      for (int r = 0; r < 4; ++r) q[r] = ((lane[4 + r] + lane[r]) + lane[8 + r]) + lane[12 + r];
      const float s = (q[0] + q[1]) + (q[2] + q[3]);
      float& e = c[i + j * ldc];
      e = std::fmaf(s, alpha, beta == 0.0f ? 0.0f : beta * e);
    }
}

// ---- packed micro-kernels ---------------------------------------------------------------------------
TEST(SAvx512Members, MicroKernelsMatchTheirReference) {
  if (!have_avx512()) GTEST_SKIP() << "no avx512";
  // Rows cross the 48-row block and every sliver (32, 16, 8, 4, 2, 1),
  // columns the 8-column block and its 4, 2, 1 tails, depth the unroll by 4.
  const int64_t ms[] = {1, 2, 3, 7, 13, 31, 48, 63, 97, 111};
  const int64_t ns[] = {1, 3, 7, 8, 9, 15, 17};
  const int64_t ks[] = {0, 1, 3, 4, 5, 17};
  rng r{7};
  for (int64_t m : ms)
    for (int64_t n : ns)
      for (int64_t k : ks)
        for (bool beta0 : {false, true}) {
          flush pa(static_cast<size_t>(m * k) + 1), pb(static_cast<size_t>(k * n) + 1);
          // The panels end exactly at the guard page.
          float* a = pa.g.ending<float>(static_cast<size_t>(m * k));
          float* b = pb.g.ending<float>(static_cast<size_t>(k * n));
          r.fill(a, static_cast<size_t>(m * k));
          r.fill(b, static_cast<size_t>(k * n));
          const int64_t ldc = m + 3;
          std::vector<float> c(static_cast<size_t>(ldc * n)), want;
          r.fill(c.data(), c.size());
          if (beta0)
            for (int64_t j = 0; j < n; ++j) c[static_cast<size_t>(m + j * ldc)] = kNaN;  // padding
          want = c;
          (beta0 ? t::sgemm_kernel_beta0_avx512 : t::sgemm_kernel_avx512)(&m, &n, &k, nullptr, a, b,
                                                                          c.data(), ldc);
          sgemm_ukr_ref(form_avx512, beta0, m, n, k, a, b, want.data(), ldc);
          ASSERT_TRUE(same_bits(c.data(), want.data(), c.size()))
              << m << " x " << n << " x " << k << (beta0 ? " storing" : " adding");
        }
}

// A chain that ends in -0: the storing form keeps it, the adding form gives
// C + (-0).
TEST(SAvx512Members, MicroKernelZeroSigns) {
  if (!have_avx512()) GTEST_SKIP() << "no avx512";
  const int64_t m = 1, n = 1, k = 1;
  const float a = -1e-30f, b = 1e-30f;
  float c = 123.0f, want = c;
  t::sgemm_kernel_beta0_avx512(&m, &n, &k, nullptr, &a, &b, &c, 1);
  sgemm_ukr_ref(form_avx512, true, m, n, k, &a, &b, &want, 1);
  EXPECT_TRUE(same_bits(&c, &want, 1));
  EXPECT_TRUE(std::signbit(c));
}

// ---- packers and scaling ----------------------------------------------------------------------------
TEST(SAvx512Members, PackersMatchTheirReference) {
  if (!have_avx512()) GTEST_SKIP() << "no avx512";
  struct packer {
    const char* name;
    qvn::l3_kernel_sigs<float>::pack* fn;
    bool side_a, trans;
  };
  const packer packers[] = {{"pack_a_n", t::sl3_pack_a_n_avx512, true, false},
                            {"pack_a_t", t::sl3_pack_a_t_avx512, true, true},
                            {"pack_b_n", t::sl3_pack_b_n_avx512, false, false},
                            {"pack_b_t", t::sl3_pack_b_t_avx512, false, true}};
  const int64_t widths[] = {1, 2, 3, 5, 8, 9, 15, 16, 31, 47, 48, 49, 96, 111};
  const int64_t depths[] = {1, 2, 3, 5, 8, 13};
  const float factors[] = {1.0f, -0.75f, 3.0f};
  rng r{11};
  for (const packer& p : packers)
    for (int64_t w : widths)
      for (int64_t k : depths)
        for (float f : factors) {
          // Source as stored: op(A) is w x k (A side) or op(B) is k x w; the
          // last stored column ends at the guard.
          const int64_t rows = p.side_a == p.trans ? k : w, cols = p.side_a == p.trans ? w : k;
          const int64_t ld = rows + 2;
          const size_t src_n = static_cast<size_t>(ld * (cols - 1) + rows);
          flush src(src_n), dst(static_cast<size_t>(w * k));
          r.fill(src.p, src_n);
          std::vector<float> want(static_cast<size_t>(w * k));
          if (p.side_a) pack_a_ref(48, w, k, src.p, ld, p.trans, f, want.data());
          else pack_b_ref(8, k, w, src.p, ld, p.trans, f, want.data());
          p.fn(&k, &w, src.p, &ld, &f, dst.p);
          ASSERT_TRUE(same_bits(dst.p, want.data(), want.size()))
              << p.name << " w " << w << " k " << k << " factor " << f;
        }
}

TEST(SAvx512Members, ScaleMatchesItsReference) {
  if (!have_avx512()) GTEST_SKIP() << "no avx512";
  const float factors[] = {0.0f, -0.0f, 2.5f, -1.0f, kNaN};
  const int64_t ms[] = {1, 5, 15, 16, 17, 31, 32, 33, 70};
  rng r{3};
  for (float s : factors)
    for (int64_t m : ms) {
      const int64_t n = 3, ld = m + 1;
      const size_t count = static_cast<size_t>(ld * (n - 1) + m);
      flush c(count);
      r.fill(c.p, count);
      for (int64_t i = 0; i < m; i += 4) c.p[i] = kNaN;  // factor 0 must not read them
      std::vector<float> want(c.p, c.p + count);
      sl3_scale_ref(m, n, s, want.data(), ld);
      for (int64_t j = 0; j + 1 < n; ++j) want[static_cast<size_t>(m + j * ld)] = c.p[m + j * ld];
      t::sl3_scale_avx512(&m, &n, &s, c.p, &ld);
      ASSERT_TRUE(same_bits(c.p, want.data(), count)) << "factor " << s << " m " << m;
    }
}

// ---- skinny TN ---------------------------------------------------------------------------------------
TEST(SAvx512Members, SkinnyTnMatchesItsReference) {
  if (!have_avx512()) GTEST_SKIP() << "no avx512";
  // Rows: 4-row blocks and the 2- and 1-row remainders; columns: every
  // grouping of 2 to 15; depth: masked step alone, whole 16-, 32-, 64-steps
  // and their combinations with a masked tail.
  const int64_t ms[] = {1, 2, 3, 4, 5, 7, 9};
  const int64_t ks[] = {1, 15, 16, 17, 32, 48, 63, 64, 65, 80, 113, 200};
  const float betas[] = {0.0f, 1.5f, 1.0f, kNaN};
  rng r{5};
  for (int64_t m : ms)
    for (int64_t n = 2; n <= 15; ++n)
      for (int64_t k : ks)
        for (float beta : betas) {
          if (n > 4 && n != 7 && n != 13 && n != 15 && (k % 16 != 1)) continue;
          // A is k x m, B k x n, both with ld = k: the last column of each
          // ends at the guard page.
          const int64_t lda = k, ldb = k, ldc = m + 1;
          flush a(static_cast<size_t>(k * m)), b(static_cast<size_t>(k * n));
          r.fill(a.p, static_cast<size_t>(k * m));
          r.fill(b.p, static_cast<size_t>(k * n));
          std::vector<float> c(static_cast<size_t>(ldc * n));
          r.fill(c.data(), c.size());
          if (beta == 0.0f)
            for (float& x : c) x = kNaN;  // never read
          std::vector<float> want = c;
          const float alpha = -0.625f;
          t::sgemm_skinny_tn_avx512(&m, &n, &k, &alpha, a.p, &lda, b.p, &ldb, &beta, c.data(), &ldc);
          skinny_tn_ref(m, n, k, alpha, a.p, lda, b.p, ldb, beta, want.data(), ldc);
          ASSERT_TRUE(same_bits(c.data(), want.data(), c.size()))
              << m << " x " << n << " x " << k << " beta " << beta;
        }
}

// The reference itself: close to the exact dot product, and its quarter
// order visible (values that round differently when the lanes are summed
// in order).
TEST(SAvx512Members, SkinnyTnReferenceForm) {
  const int64_t m = 1, n = 1, k = 16;
  float a[16], b[16];
  for (int i = 0; i < 16; ++i) a[i] = 1.0f, b[i] = 0.0f;
  // Lanes 0, 2, 3 hold 2^24, 1, 1: (l0 + l1) + (l2 + l3) keeps both ones
  // (2^24 + 2), a running sum over the lanes loses them. Lane 1's quarter
  // column holds 1, 2^24, -2^24: ((q1 + q0) + q2) loses the 1 (0), a sum
  // that cancels the big values first keeps it.
  b[0] = 16777216.0f, b[2] = 1.0f, b[3] = 1.0f;
  b[1] = 1.0f, b[5] = 16777216.0f, b[9] = -16777216.0f;
  float c = 0.0f;
  skinny_tn_ref(m, n, k, 1.0f, a, k, b, k, 0.0f, &c, 1);
  EXPECT_EQ(c, 16777218.0f);
  rng r{9};
  const int64_t kk = 200;
  std::vector<float> x(kk), y(kk);
  r.fill(x.data(), kk);
  r.fill(y.data(), kk);
  long double exact = 0;
  for (int64_t i = 0; i < kk; ++i) exact += static_cast<long double>(x[i]) * y[i];
  float got = 0;
  skinny_tn_ref(1, 1, kk, 1.0f, x.data(), kk, y.data(), kk, 0.0f, &got, 1);
  EXPECT_NEAR(static_cast<double>(got), static_cast<double>(exact), 1e-4);
}

// ---- unpacked SGEMM ----------------------------------------------------------------------------------
TEST(SAvx512Members, UnpackedSgemmAgainstDouble) {
  if (!have_avx512()) GTEST_SKIP() << "no avx512";
  const char* letters[] = {"N", "T", "C"};
  const int64_t shapes[][3] = {{1, 1, 1}, {5, 3, 7}, {17, 2, 33}, {33, 7, 64}, {70, 5, 3}, {4, 9, 0}};
  const float betas[] = {0.0f, 1.0f, -0.5f};
  rng r{13};
  for (const char* ta : letters)
    for (const char* tb : letters)
      for (const auto& s : shapes)
        for (float beta : betas) {
          const int64_t m = s[0], n = s[1], k = s[2];
          const bool at = *ta != 'N', bt = *tb != 'N';
          const int64_t lda = (at ? k : m) + 1, ldb = (bt ? n : k) + 1, ldc = m + 2;
          std::vector<float> a(static_cast<size_t>(lda * (at ? m : k) + 1)),
              b(static_cast<size_t>(ldb * (bt ? k : n) + 1)), c(static_cast<size_t>(ldc * n));
          r.fill(a.data(), a.size());
          r.fill(b.data(), b.size());
          r.fill(c.data(), c.size());
          if (beta == 0.0f)
            for (float& x : c) x = kNaN;
          const std::vector<float> c0 = c;
          const float alpha = 1.25f;
          t::sgemm_nopack_avx512(ta, tb, &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta,
                                 c.data(), &ldc);
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < m; ++i) {
              double sum = 0, mag = 0;
              for (int64_t l = 0; l < k; ++l) {
                const double x = at ? a[static_cast<size_t>(l + i * lda)] : a[static_cast<size_t>(i + l * lda)];
                const double y = bt ? b[static_cast<size_t>(j + l * ldb)] : b[static_cast<size_t>(l + j * ldb)];
                sum += x * y;
                mag += std::fabs(x * y);
              }
              const double old = beta == 0.0f ? 0.0 : c0[static_cast<size_t>(i + j * ldc)];
              const double want = alpha * sum + beta * old;
              const double tol = 4e-7 * (static_cast<double>(k) + 2) * (std::fabs(alpha) * mag + std::fabs(old) + 1e-30);
              ASSERT_NEAR(c[static_cast<size_t>(i + j * ldc)], want, tol)
                  << ta << tb << " " << m << "x" << n << "x" << k << " beta " << beta << " at " << i << "," << j;
            }
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = m; i < ldc; ++i)
              ASSERT_TRUE(bits_match(c[static_cast<size_t>(i + j * ldc)], c0[static_cast<size_t>(i + j * ldc)]));
        }
}

// ---- road choice -------------------------------------------------------------------------------------
TEST(SAvx512Members, SgemmRoads) {
  using qvn::dgemm_road;
  struct road_case {
    const char *ta, *tb;
    int64_t m, n, k;
    double alpha;
    dgemm_road want;
  };
  const dgemm_road skinny = dgemm_road::skinny_tn, direct = dgemm_road::direct,
                   packed = dgemm_road::packed;
  const road_case cases[] = {
      // Skinny TN: T (either case) with N, 2..15 columns, some depth, alpha not 0.
      {"T", "N", 500, 2, 300, 1, skinny},
      {"t", "n", 500, 15, 300, 1, skinny},
      {"T", "N", 500, 16, 300, 1, packed},
      {"T", "N", 500, 1, 300, 1, packed},
      {"C", "N", 500, 5, 300, 1, packed},  // C does not qualify
      {"T", "T", 500, 5, 300, 1, packed},
      {"T", "N", 500, 5, 0, 1, packed},
      {"T", "N", 100, 5, 0, 1, packed},  // k = 0, transposed: neither m <= n nor m < k
      {"T", "N", 4, 5, 0, 1, direct},
      {"T", "N", 500, 5, 300, 0, packed},  // alpha 0 never on the skinny road
      // op(A) = A: fewer than 192 rows or columns.
      {"N", "N", 191, 1000, 1000, 1, direct},
      {"N", "T", 1000, 191, 1000, 1, direct},
      {"N", "N", 192, 192, 1000, 1, packed},
      {"N", "N", 10, 10, 10, 0, packed},
      // op(A) transposed: fewer than 192 rows and (m <= n or m < k).
      {"T", "T", 191, 191, 10, 1, direct},
      {"T", "T", 191, 190, 192, 1, direct},
      {"T", "T", 191, 190, 191, 1, packed},
      {"C", "N", 192, 1000, 1000, 1, packed},
      {"T", "T", 1000, 100, 2000, 1, packed},
  };
  for (const road_case& c : cases) {
    EXPECT_EQ(t::sgemm_road_avx512(c.ta, c.tb, c.m, c.n, c.k, c.alpha, 1.0, 0), c.want)
        << c.ta << c.tb << " " << c.m << "x" << c.n << "x" << c.k << " alpha " << c.alpha;
  }
}

// alpha = 0 on a skinny shape: A and B are not read (they are inaccessible),
// C becomes beta*C.
TEST(SAvx512Members, SgemmAlphaZeroReadsNeitherOperand) {
  if (!have_avx512()) GTEST_SKIP() << "no avx512";
  qvn_test::guard_pages locked(4096);
  locked.lock();
  const float* none = locked.starting<float>();
  const int64_t m = 40, n = 5, k = 64, lda = 64, ldb = 64, ldc = 40;
  const float alpha = 0.0f, beta = 2.0f;
  std::vector<float> c(static_cast<size_t>(ldc * n), 1.5f);
  t::sgemm_avx512("T", "N", &m, &n, &k, &alpha, none, &lda, none, &ldb, &beta, c.data(), &ldc);
  for (float x : c) ASSERT_EQ(x, 3.0f);
}

// The SYRK diagonal blocks: inside the triangle exactly the micro-kernel's
// value on the whole block, outside (and past m) C untouched.
TEST(SAvx512Members, SyrkDiagonalBlocksMatchTheirReference) {
  if (!have_avx512()) GTEST_SKIP() << "no avx512";
  const struct {
    int64_t m, n, k;
  } shapes[] = {{54, 20, 6}, {48, 48, 5}, {97, 17, 3}, {7, 9, 1}, {150, 40, 0}};
  rng r{29};
  using diag_fn = qvn::syrk_diag_sig<float>;
  diag_fn* const members[2][2] = {{t::ssyrk_diag_lower_avx512, t::ssyrk_diag_lower_beta0_avx512},
                                  {t::ssyrk_diag_upper_avx512, t::ssyrk_diag_upper_beta0_avx512}};
  for (const auto& s : shapes)
    for (bool upper : {false, true})
      for (bool beta0 : {false, true})
        for (int64_t off : {-60, -30, -2, 0, 3, 8, 17, 40}) {
          const int64_t m = s.m, n = s.n, k = s.k, ldc = m + 2;
          flush pa(static_cast<size_t>(m * k) + 1), pb(static_cast<size_t>(k * n) + 1);
          float* a = pa.g.ending<float>(static_cast<size_t>(m * k));
          float* b = pb.g.ending<float>(static_cast<size_t>(k * n));
          r.fill(a, static_cast<size_t>(m * k));
          r.fill(b, static_cast<size_t>(k * n));
          std::vector<float> c(static_cast<size_t>(ldc * n));
          r.fill(c.data(), c.size());
          std::vector<float> want = c;
          members[upper][beta0](&m, &n, &k, a, b, c.data(), &ldc, &off);
          ssyrk_diag_ref(form_avx512, upper, beta0, m, n, k, a, b, want.data(), ldc, off);
          ASSERT_TRUE(same_bits(c.data(), want.data(), c.size()))
              << m << " x " << n << " x " << k << " upper " << upper << " beta0 " << beta0
              << " off " << off;
        }
}

// ---- STRSM and STRMM ---------------------------------------------------------------------------------
std::vector<tri_case> every_tri_case() {
  std::vector<tri_case> v;
  for (bool left : {true, false})
    for (bool upper : {true, false})
      for (bool trans : {false, true})
        for (bool unit : {false, true}) v.push_back({left, upper, trans, unit});
  return v;
}

// A triangle of the given order: off-diagonal values in the stored
// triangle, diagonal entries of magnitude 2 to 3 (NaN when unit: never
// read), NaN in the other triangle (never read).
std::vector<float> triangle(rng& r, int64_t order, bool upper, bool unit) {
  std::vector<float> a(static_cast<size_t>(order * order), kNaN);
  for (int64_t c = 0; c < order; ++c)
    for (int64_t i = 0; i < order; ++i) {
      float& e = a[static_cast<size_t>(i + c * order)];
      if (i == c) e = unit ? kNaN : (2.5f + r.next() / 2) * (r.next() < 0 ? -1.0f : 1.0f);
      else if (upper ? i < c : i > c) e = r.next() / 2;
    }
  return a;
}

struct letters {
  const char *side, *uplo, *transa, *diag;
};
letters letters_of(const tri_case& tc) {
  return {tc.left ? "L" : "R", tc.upper ? "U" : "L", tc.trans ? "T" : "N", tc.unit ? "U" : "N"};
}

// The depth block of the STRSM drivers: the set-up's rule over the order
// (max(order, 128) up to 384, order/2 below 768, else 384) raised to the
// register block of the side (48 rows, 8 columns).
int64_t strsm_kb_avx512(bool left, int64_t order) {
  const int64_t kb = order <= 384 ? (order < 128 ? 128 : order) : order < 768 ? order / 2 : 384;
  return round_up(kb, left ? 48 : 8);
}

// Through the variants, blocked road: bitwise equal to the blocked
// reference over the drivers' depth blocks (packers, diagonal fix-ups,
// triangular and GEMM kernels together); rows past m untouched.
TEST(SAvx512Members, StrsmStrmmMatchTheBlockedReference) {
  if (!have_avx512()) GTEST_SKIP() << "no avx512";
  // Orders below and above one depth block (the 384 and 768 rules), row
  // and column counts crossing the 48 x 8 block and its slivers.
  const struct {
    int64_t m, n;
  } shapes[] = {{60, 5}, {5, 70}, {97, 9}, {31, 31}, {3, 2}, {410, 13}, {11, 400}};
  rng r{17};
  for (const tri_case& tc : every_tri_case())
    for (float alpha : {1.0f, -1.5f})
      for (const auto& s : shapes) {
        const int64_t m = s.m, n = s.n, order = tc.left ? m : n, ldb = m + 2, lda = order;
        const std::vector<float> a = triangle(r, order, tc.upper, tc.unit);
        std::vector<float> b(static_cast<size_t>(ldb * n), kNaN);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) b[static_cast<size_t>(i + j * ldb)] = r.next();
        const letters l = letters_of(tc);
        for (bool trsm : {true, false}) {
          std::vector<float> got = b, want = b;
          (trsm ? t::strsm_avx512 : t::strmm_avx512)(l.side, l.uplo, l.transa, l.diag, &m, &n, &alpha,
                                                      a.data(), &lda, got.data(), &ldb, 1, 1, 1, 1);
          if (trsm)
            strsm_blocked_ref(form_avx512, tc, m, n, alpha, a.data(), lda, want.data(), ldb,
                              strsm_kb_avx512(tc.left, order));
          else
            strmm_blocked_ref(form_avx512, false, tc, m, n, alpha, a.data(), lda, want.data(), ldb,
                              strmm_blocked_kb(false, tc.left, order, n));
          ASSERT_TRUE(same_bits(got.data(), want.data(), got.size()))
              << (trsm ? "strsm " : "strmm ") << l.side << l.uplo << l.transa << l.diag << " " << m
              << " x " << n << " alpha " << alpha;
        }
      }
}

// The unpacked members against their reference programs; STRSM with a
// subnormal diagonal entry takes its unpacked member through the variant.
TEST(SAvx512Members, UnpackedStrsmStrmmMatchTheirReference) {
  if (!have_avx512()) GTEST_SKIP() << "no avx512";
  const struct {
    int64_t m, n;
  } shapes[] = {{1, 1}, {19, 7}, {40, 3}, {5, 37}, {70, 2}, {33, 65}};
  rng r{23};
  for (const tri_case& tc : every_tri_case())
    for (float alpha : {1.0f, -0.75f, 0.0f})
      for (const auto& s : shapes) {
        const int64_t m = s.m, n = s.n, order = tc.left ? m : n, ldb = m + 1, lda = order;
        const std::vector<float> a = triangle(r, order, tc.upper, tc.unit);
        std::vector<float> b(static_cast<size_t>(ldb * n), kNaN);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) b[static_cast<size_t>(i + j * ldb)] = r.next();
        const letters l = letters_of(tc);
        std::vector<float> got = b, want = b;
        t::strsm_nopack_avx512(l.side, l.uplo, l.transa, l.diag, &m, &n, &alpha, a.data(), &lda,
                               got.data(), &ldb);
        strsm_solve_ref(false, tc, m, n, alpha, a.data(), lda, want.data(), ldb);
        ASSERT_TRUE(same_bits(got.data(), want.data(), got.size()))
            << "strsm " << l.side << l.uplo << l.transa << l.diag << " " << m << " x " << n;
        got = b, want = b;
        t::strmm_nopack_avx512(l.side, l.uplo, l.transa, l.diag, &m, &n, &alpha, a.data(), &lda,
                               got.data(), &ldb);
        strmm_nopack_ref(tc, m, n, alpha, a.data(), lda, want.data(), ldb);
        ASSERT_TRUE(same_bits(got.data(), want.data(), got.size()))
            << "strmm " << l.side << l.uplo << l.transa << l.diag << " " << m << " x " << n;
        if (tc.unit || alpha == 0.0f || order < 2) continue;
        // A subnormal on the diagonal: the variant scales B by alpha, then
        // the driver hands the whole solve (alpha now 1) to the unpacked member.
        std::vector<float> sub = a;
        sub[static_cast<size_t>((order - 1) * (lda + 1))] = std::ldexp(1.0f, -130);
        got = b, want = b;
        t::strsm_avx512(l.side, l.uplo, l.transa, l.diag, &m, &n, &alpha, sub.data(), &lda,
                        got.data(), &ldb, 1, 1, 1, 1);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) want[static_cast<size_t>(i + j * ldb)] *= alpha;
        strsm_solve_ref(false, tc, m, n, 1.0f, sub.data(), lda, want.data(), ldb);
        ASSERT_TRUE(same_bits(got.data(), want.data(), got.size()))
            << "strsm subnormal " << l.side << l.uplo << l.transa << " " << m << " x " << n;
      }
}

}  // namespace

}  // namespace test_members_avx512

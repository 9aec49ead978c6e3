// The unblocked complex Cholesky kernels of every CPU target: the inline
// regime of the mixed form bitwise against its reference program, accuracy
// of every member in both regimes, the failing column's state in each form,
// the diagonal's imaginary parts and the elements touched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chol_cplx_unblocked_ref.h"
#include "chol_cplx_util.h"
#include "lapack/chol/cchol.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_chol_cplx_unblocked {

using namespace qvn;
using chol_cplx_test::hpd;

namespace {

enum class kind { calling, mixed, mixed_fused };

struct member {
  qvn_test::target t;
  cpotrf_small_fn* upper;
  cpotrf_small_fn* lower;
  kind k;
};

const member k_members[] = {
    {qvn_test::target::def, def::cpotf2_upper_def, def::cpotf2_lower_def, kind::calling},
    {qvn_test::target::mc, mc::cpotf2_upper_mc, mc::cpotf2_lower_mc, kind::mixed},
    {qvn_test::target::mc3, mc3::cpotf2_upper_mc3, mc3::cpotf2_lower_mc3, kind::mixed},
    {qvn_test::target::avx, avx::cpotf2_upper_avx, avx::cpotf2_lower_avx, kind::mixed},
    {qvn_test::target::avx2, avx2::cpotf2_upper_avx2, avx2::cpotf2_lower_avx2, kind::mixed_fused},
    {qvn_test::target::avx512, avx512::cpotf2_upper_avx512, avx512::cpotf2_lower_avx512,
     kind::calling},
    {qvn_test::target::avx512_tkr, avx512_tkr::cpotf2_upper_avx512_tkr,
     avx512_tkr::cpotf2_lower_avx512_tkr, kind::calling},
};

bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), 4 * x.size()) == 0;
}

// Below order 50 the mixed members equal the reference bit for bit (orders
// at the lower triangle's 19/20 switch and the groups' edges); the plain
// and fused references differ on these inputs.
TEST(CholCplxUnblocked, InlineRegimeMatchesItsReference) {
  bool differ = false;
  for (const member& m : k_members) {
    if (m.k == kind::calling) continue;
    if (!qvn_test::can_run_case(m.t, "member", qvn_test::target_name(m.t))) continue;
    for (int64_t n : {17, 19, 20, 26, 49})
      for (bool upper : {true, false}) {
        const int64_t lda = n + 1;
        const std::vector<float> a0 = hpd(n, lda, 31 + static_cast<uint32_t>(n), 2.0f);
        std::vector<float> a = a0, plain = a0, fused = a0;
        int64_t info = 0;
        (upper ? m.upper : m.lower)("?", &n, a.data(), &lda, &info, 1);
        ASSERT_EQ(info, 0);
        EXPECT_EQ(chol_cplx_ref::inline_regime(false, upper, n, plain.data(), lda), 0);
        EXPECT_EQ(chol_cplx_ref::inline_regime(true, upper, n, fused.data(), lda), 0);
        differ |= !same_bits(plain, fused);
        EXPECT_TRUE(same_bits(a, m.k == kind::mixed_fused ? fused : plain))
            << qvn_test::target_name(m.t) << " n=" << n << " upper=" << upper;
      }
  }
  EXPECT_TRUE(differ);
}

// Every member, both triangles, both regimes: an accurate factor, only the
// selected triangle written, every diagonal (value, +0), and NaN imaginary
// parts on the input diagonal change no bit of the result.
TEST(CholCplxUnblocked, EveryMemberFactorsAccurately) {
  for (const member& m : k_members) {
    if (!qvn_test::can_run_case(m.t, "member", qvn_test::target_name(m.t))) continue;
    for (int64_t n : {17, 49, 50, 127})
      for (bool upper : {true, false}) {
        const int64_t lda = n + 2;
        const std::vector<float> a0 = hpd(n, lda, 7 + static_cast<uint32_t>(n));
        std::vector<float> a = a0, b = a0;
        for (int64_t j = 0; j < n; ++j) b[2 * (j + j * lda) + 1] = NAN;
        int64_t info = 0, binfo = 0;
        cpotrf_small_fn* fn = upper ? m.upper : m.lower;
        fn("?", &n, a.data(), &lda, &info, 1);
        fn("?", &n, b.data(), &lda, &binfo, 1);
        const char* name = qvn_test::target_name(m.t);
        ASSERT_EQ(info, 0);
        EXPECT_EQ(binfo, 0);
        EXPECT_LT(chol_cplx_test::residual(a, a0, n, lda, upper), 4.0L) << name << n << upper;
        EXPECT_TRUE(chol_cplx_test::outside_untouched(a, a0, n, lda, upper)) << name << n;
        for (int64_t j = 0; j < n; ++j) {
          const float im = a[2 * (j + j * lda) + 1];
          ASSERT_TRUE(im == 0.0f && !std::signbit(im)) << name << n << " " << j;
        }
        // The NaN diagonal's imaginary parts: outside the triangle too.
        for (int64_t j = 0; j < n; ++j) b[2 * (j + j * lda) + 1] = a[2 * (j + j * lda) + 1];
        EXPECT_TRUE(same_bits(a, b)) << name << n << upper;
      }
  }
}

// A failing column j: INFO = j, (d, +0) on the diagonal, earlier rows
// (columns) final and later ones as on entry; the rest of row (column) j as
// on entry in the calling form, updated but unscaled in the mixed form (both
// regimes); INFO is set, never cleared, and N <= 0 touches nothing.
TEST(CholCplxUnblocked, FailingColumnState) {
  for (const member& m : k_members) {
    if (!qvn_test::can_run_case(m.t, "member", qvn_test::target_name(m.t))) continue;
    const char* name = qvn_test::target_name(m.t);
    for (int64_t n : {30, 60})
      for (bool upper : {true, false}) {
        const int64_t j = 20;  // 0-based failing pivot
        std::vector<float> a0 = hpd(n, n, 13);
        a0[2 * (j + j * n)] = 0.5f;  // far below what the earlier columns remove
        std::vector<float> a = a0, good = a0;
        good[2 * (j + j * n)] = 1e6f;
        int64_t info = -9, ginfo = 0;
        cpotrf_small_fn* fn = upper ? m.upper : m.lower;
        fn("?", &n, a.data(), &n, &info, 1);
        fn("?", &n, good.data(), &n, &ginfo, 1);
        EXPECT_EQ(info, j + 1) << name;
        auto at = [&](int64_t k, int64_t c) { return 2 * (upper ? k + c * n : c + k * n); };
        EXPECT_LT(a[at(j, j)], 0.0f);
        EXPECT_EQ(a[at(j, j) + 1], 0.0f);
        for (int64_t k = 0; k < j; ++k)
          for (int64_t c = k; c < n; ++c)
            ASSERT_EQ(std::memcmp(&a[at(k, c)], &good[at(k, c)], 8), 0) << name << k << " " << c;
        for (int64_t k = j + 1; k < n; ++k)
          for (int64_t c = k; c < n; ++c)
            ASSERT_EQ(std::memcmp(&a[at(k, c)], &a0[at(k, c)], 8), 0) << name << k << " " << c;
        for (int64_t c = j + 1; c < n; ++c) {
          // The updated value a(j,c) - sum_k conj(x(k,j)) x(k,c) in long double.
          long double sr = a0[at(j, c)], si = a0[at(j, c) + 1] * (upper ? 1 : -1);
          for (int64_t k = 0; k < j; ++k) {
            const long double xr = a[at(k, j)], xi = a[at(k, j) + 1] * (upper ? 1 : -1);
            const long double yr = a[at(k, c)], yi = a[at(k, c) + 1] * (upper ? 1 : -1);
            sr -= xr * yr + xi * yi;
            si -= xr * yi - xi * yr;
          }
          const long double gr = a[at(j, c)], gi = a[at(j, c) + 1] * (upper ? 1 : -1);
          if (m.k == kind::calling) {
            ASSERT_EQ(std::memcmp(&a[at(j, c)], &a0[at(j, c)], 8), 0) << name << c;
          } else {
            ASSERT_LT(std::hypot(gr - sr, gi - si), 1e-4L * n) << name << n << upper << c;
          }
        }
      }
    for (int64_t bad : {0, -4}) {
      float z[2] = {-1, -1};
      int64_t info = 9;
      m.upper("U", &bad, z, &bad, &info, 1);
      m.lower("L", &bad, z, &bad, &info, 1);
      EXPECT_EQ(info, 9);
      EXPECT_EQ(z[0], -1.0f);
    }
  }
}

// Bounds: the matrix flush against a no-access page at either end, in both
// regimes of the mixed form and in the calling form.
TEST(CholCplxUnblocked, StaysInsideItsOperands) {
  for (const member& m : k_members) {
    if (!qvn_test::can_run_case(m.t, "member", qvn_test::target_name(m.t))) continue;
    for (int64_t n : {17, 50})
      for (bool upper : {true, false})
        for (bool at_end : {true, false}) {
          const std::vector<float> a0 = hpd(n, n, 43);
          qvn_test::guard_pages g(a0.size() * sizeof(float));
          ASSERT_NE(g.map, nullptr);
          float* a = at_end ? g.ending<float>(a0.size()) : g.starting<float>();
          std::memcpy(a, a0.data(), a0.size() * sizeof(float));
          int64_t info = 0;
          (upper ? m.upper : m.lower)("?", &n, a, &n, &info, 1);
          EXPECT_EQ(info, 0);
        }
  }
}

}  // namespace

}  // namespace test_chol_cplx_unblocked

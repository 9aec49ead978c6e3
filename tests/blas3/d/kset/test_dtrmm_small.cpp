// The avx2, avx512 and avx512_tkr in-register DTRMM for triangles of order 1 to 10:
// every order, side, triangle, transposition and diagonal, alpha 1,
// general, NaN, 0 and -0, bit for bit against each set's reference program
// on both the grouped and the single paths, with NaN in the unread half of
// A (and on a unit diagonal), B against a guard page, ldb 0, the unit
// kernel's untouched row, accuracy in long double, and the variants'
// hand-over.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "blas3/framework/kset/dtrmm_small_ref.h"
#include "blas3/framework/kset/dtrmm_small_sums_ref.h"
#include "blas3/framework/kset/dtrmm_small_members.h"
#include "blas3/framework/dl3x_members.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dtrmm_small {

namespace {

using qvn_test::same_bits;
using qvn_test::target;
namespace a2 = qvn::avx2;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> triangle(int64_t p, char uplo, char diag, uint32_t seed, int64_t lda) {
  std::vector<double> a(static_cast<size_t>(lda * p));
  qvn_test::fill_wide(a.data(), lda * p, seed, -3, 3);
  for (int64_t j = 0; j < p; ++j)
    for (int64_t i = 0; i < p; ++i)
      if (i == j ? diag == 'U' : (uplo == 'U') != (i < j)) a[i + j * lda] = kNaN;
  return a;
}

using ref_fn = void(char, char, char, char, int64_t, int64_t, double, const double*, int64_t,
                    double*, int64_t);
struct member {
  const char* name;
  target t;
  qvn::dtrmm_small_sig* fn;
  ref_fn* ref;
};
// avx2 and avx512_tkr leave the association of the sums free and take one
// chain; avx512 fixes it per term count and path.
const member members[] = {
    {"avx2", target::avx2, a2::dtrmm_small_avx2, qvn::ref::dtrmm_small},
    {"avx512", target::avx512, qvn::avx512::dtrmm_small_avx512, qvn::ref::dtrmm_small_sums},
    {"avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::dtrmm_small_avx512_tkr,
     qvn::ref::dtrmm_small},
};

void run_case(const member& mb, char side, char uplo, char trans, char diag, double alpha,
              int64_t m, int64_t n, uint32_t seed) {
  const int64_t p = side == 'L' ? m : n, lda = p + 1, ldb = m + 3;
  const std::vector<double> a = triangle(p, uplo, diag, seed, lda);
  const int64_t len = ldb * (n - 1) + m;
  // The widest cases end B at a guard page; the others use plain storage.
  std::optional<qvn_test::guarded_array<double>> g;
  std::vector<double> plain;
  struct {
    double* data;
  } b{nullptr};
  if (m >= 9 && n >= 9) {
    g.emplace(static_cast<size_t>(len), true);
    b.data = g->data;
  } else {
    plain.resize(static_cast<size_t>(len));
    b.data = plain.data();
  }
  qvn_test::fill_wide(b.data, len, seed + 7);
  b.data[0] = -0.0;
  b.data[len - 1] = kNaN;
  std::vector<double> want(b.data, b.data + len);
  mb.ref(side, uplo, trans == 'N' ? 'N' : 'T', diag, m, n, alpha, a.data(), lda, want.data(), ldb);
  const char s[] = {static_cast<char>(side | 0x20), 0}, u[] = {uplo, 0}, t[] = {trans, 0},
             d[] = {static_cast<char>(diag | 0x20), 0};
  mb.fn(s, u, t, d, &m, &n, &alpha, lda, a.data(), ldb, b.data);
  ASSERT_EQ(qvn_test::first_diff(b.data, want.data(), len), -1)
      << mb.name << " " << side << uplo << trans << diag << " alpha=" << alpha << " m=" << m
      << " n=" << n;
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) {
        ASSERT_TRUE(same_bits(b.data[i + j * ldb], 0.0));
      }
  }
}

TEST(DtrmmSmall, EveryCaseMatchesTheReference) {
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "dtrmm_small", mb.name)) continue;
    uint32_t seed = 0;
    for (char side : {'L', 'R'})
      for (char uplo : {'U', 'L'})
        for (char tr : {'N', 'T'})
          for (char diag : {'N', 'U'})
            for (double alpha : {1.0, -0.75, kNaN})
              for (int64_t p = 1; p <= 11; ++p)
                for (int64_t other : {1, 3, 6, 9, 17}) {
                  ++seed;
                  const char trans = tr == 'T' && seed % 2 ? 'C' : tr;  // C acts as T
                  run_case(mb, side, uplo, trans, diag, alpha, side == 'L' ? p : other,
                           side == 'L' ? other : p, seed);
                  if (HasFatalFailure()) return;
                }
    // alpha 0 and -0 clear the block, NaN and infinities too.
    for (double alpha : {0.0, -0.0})
      for (char side : {'L', 'R'}) {
        run_case(mb, side, 'U', 'N', 'N', alpha, 13, 5, 99);
        run_case(mb, side, 'L', 'T', 'U', alpha, 5, 13, 98);
      }
  }
}

TEST(DtrmmSmall, UnitKernelLeavesItsRowAndOrderOneAlone) {
  QVN_REQUIRE_TARGET(target::avx2);
  // Unit diagonal, alpha 1: row 0 of a lower side-L product keeps its bits
  // (a NaN stays that very NaN), and order 1 touches nothing.
  const int64_t lda = 4, ldb = 3;
  const std::vector<double> a = triangle(3, 'L', 'U', 3, lda);
  double b[9] = {-kNaN, 1, 2, -0.0, 4, 5, 6, 7, 8};
  const double b0 = b[0], b3 = b[3], one = 1.0;
  int64_t m = 3, n = 3;
  a2::dtrmm_small_avx2("L", "L", "N", "U", &m, &n, &one, lda, a.data(), ldb, b);
  EXPECT_TRUE(same_bits(b[0], b0) && same_bits(b[3], b3));
  double c[2] = {kNaN, 3.0};
  int64_t m1 = 1, n2 = 2;
  a2::dtrmm_small_avx2("L", "U", "N", "U", &m1, &n2, &one, 1, nullptr, 1, c);
  EXPECT_TRUE(std::isnan(c[0]) && c[1] == 3.0);
}

TEST(DtrmmSmall, LeadingDimensionZeroRepeatsTheColumn) {
  for (const member& mb : members) {
  if (!qvn_test::can_run_case(mb.t, "dtrmm_small", mb.name)) continue;
  for (int64_t p : {2, 5, 10}) {
    const int64_t lda = p, n = 6;
    const std::vector<double> a = triangle(p, 'U', 'N', 5, lda);
    std::vector<double> b(static_cast<size_t>(p)), want;
    qvn_test::fill_wide(b.data(), p, 9);
    want = b;
    const double alpha = 0.5;
    mb.ref('L', 'U', 'N', 'N', p, n, alpha, a.data(), lda, want.data(), 0);
    mb.fn("L", "U", "N", "N", &p, &n, &alpha, lda, a.data(), 0, b.data());
    EXPECT_TRUE(same_bits(b.data(), want.data(), p)) << mb.name << " order " << p;
  }
  }
}

TEST(DtrmmSmall, AccurateAgainstLongDouble) {
  QVN_REQUIRE_TARGET(target::avx2);
  const double eps = std::numeric_limits<double>::epsilon();
  for (char side : {'L', 'R'})
    for (char trans : {'N', 'T'}) {
      const int64_t p = 10, m = side == 'L' ? p : 13, n = side == 'L' ? 13 : p, lda = p, ldb = m;
      const std::vector<double> a = triangle(p, 'L', 'N', 11, lda);
      std::vector<double> b(static_cast<size_t>(m * n));
      qvn_test::fill_wide(b.data(), m * n, 12);
      const std::vector<double> b0 = b;
      const double alpha = 1.5;
      const char s[] = {side, 0}, t[] = {trans, 0};
      a2::dtrmm_small_avx2(s, "L", t, "N", &m, &n, &alpha, lda, a.data(), ldb, b.data());
      auto opa = [&](int64_t r, int64_t c) -> long double {
        const int64_t i = trans == 'N' ? r : c, j = trans == 'N' ? c : r;
        return i >= j ? a[i + j * lda] : 0.0L;
      };
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          long double s2 = 0, mag = 0;
          for (int64_t k = 0; k < p; ++k) {
            const long double v = side == 'L' ? opa(i, k) * b0[k + j * ldb] : b0[i + k * ldb] * opa(k, j);
            s2 += v;
            mag += std::fabs(v);
          }
          s2 *= alpha;
          ASSERT_LE(std::fabs(b[i + j * ldb] - s2), 2.0L * (p + 1) * eps * alpha * mag)
              << side << trans << " (" << i << ", " << j << ")";
        }
    }
}

// The DTRMM variants of the three targets hand orders up to 10 to their small
// kernels.
TEST(DtrmmSmall, VariantsHandOverOrdersUpToTen) {
  struct variant {
    const char* name;
    target t;
    qvn::dtrxm_sig* fn;
    qvn::dtrmm_small_sig* small;
  };
  const variant vs[] = {{"avx2", target::avx2, a2::dtrmm_avx2, a2::dtrmm_small_avx2},
                        {"avx512", target::avx512, qvn::avx512::dtrmm_avx512,
                         qvn::avx512::dtrmm_small_avx512},
                        {"avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::dtrmm_avx512_tkr,
                         qvn::avx512_tkr::dtrmm_small_avx512_tkr}};
  for (const variant& v : vs) {
    if (!qvn_test::can_run_case(v.t, "dtrmm variant", v.name)) continue;
    for (char side : {'L', 'R'})
      for (int64_t p : {1, 10}) {
        const int64_t m = side == 'L' ? p : 7, n = side == 'L' ? 7 : p, lda = p, ldb = m;
        const std::vector<double> a = triangle(p, 'U', 'N', 13, lda);
        std::vector<double> b(static_cast<size_t>(m * n)), r;
        qvn_test::fill_wide(b.data(), m * n, 14);
        r = b;
        const double alpha = 0.3;
        const char s[] = {side, 0};
        v.fn(s, "U", "T", "N", &m, &n, &alpha, a.data(), &lda, b.data(), &ldb, 1, 1, 1, 1);
        v.small(s, "U", "T", "N", &m, &n, &alpha, lda, a.data(), ldb, r.data());
        EXPECT_TRUE(same_bits(b.data(), r.data(), m * n)) << v.name << " " << side << " order " << p;
      }
  }
}

}  // namespace

}  // namespace test_dtrmm_small

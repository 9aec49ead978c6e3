// Unpacked DTRSM and DTRMM of the avx2, avx512 and avx512_tkr kernel sets:
// all sixteen letter cases bit for bit against their reference program
// (each set's inner-product bracketing) with NaN in the triangle's unread
// half (and on a unit diagonal), accuracy against long double, alpha 0
// clearing NaN, and B flush against guard pages.
#include <cmath>
#include <cstring>
#include <limits>

#include "blas3/framework/kset/dtrxm_nopack_ref.h"
#include "kset_test_util.h"

namespace test_dtrxm_nopack {

namespace {

using namespace kset_test;
using qvn_test::same_bits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct member {
  const char* name;
  target t;
  int form;
  qvn::dtrxm_nopack_sig* trsm;
  qvn::dtrxm_nopack_sig* trmm;
};
const member members[] = {
    {"avx2", target::avx2, 0, qvn::avx2::dtrsm_nopack_avx2, qvn::avx2::dtrmm_nopack_avx2},
    {"avx512", target::avx512, 1, qvn::avx512::dtrsm_nopack_avx512,
     qvn::avx512::dtrmm_nopack_avx512},
    {"avx512_tkr", target::avx512_tkr, 2, qvn::avx512_tkr::dtrsm_nopack_avx512_tkr,
     qvn::avx512_tkr::dtrmm_nopack_avx512_tkr},
};

void check(const member& mb, bool solve, char side, char uplo, char transa, char diag, int64_t m,
           int64_t n, double alpha, uint32_t seed) {
  const int64_t na = side == 'L' ? m : n, lda = na + 2, ldb = m + 1;
  std::vector<double> a = filled(lda * (na > 0 ? na : 1), seed);
  for (int64_t j = 0; j < na; ++j)
    for (int64_t i = 0; i < na; ++i) {
      double& e = a[i + j * lda];
      const bool in = uplo == 'U' ? i <= j : i >= j;
      if (!in) e = kNaN;
      if (i == j) e = diag == 'U' ? kNaN : std::copysign(1.0 + std::fabs(e), e);
      if (i != j && in) e *= 0.5;
    }
  // B flush against a guard page (its last column ends at it).
  const int64_t len = n > 0 ? ldb * (n - 1) + m : 0;
  qvn_test::guarded_array<double> b(len > 0 ? len : 1, true);
  qvn_test::fill_wide(b.data, len, seed + 1);
  std::vector<double> b0(b.data, b.data + len), want = b0;
  const char s[2] = {side, 0}, u[2] = {static_cast<char>(uplo | 0x20), 0}, t[2] = {transa, 0},
             d[2] = {diag, 0};
  (solve ? mb.trsm : mb.trmm)(s, u, t, d, &m, &n, &alpha, a.data(), &lda, b.data, &ldb);
  qvn::ref::dtrxm_nopack_ref(mb.form, solve, side, uplo, transa, diag, m, n, alpha, a.data(), lda,
                             want.data(), ldb);
  const std::string what = std::string(mb.name) + (solve ? " trsm " : " trmm ") + side + uplo +
                           transa + diag + " m=" + std::to_string(m) + " n=" + std::to_string(n) +
                           " alpha=" + std::to_string(alpha);
  ASSERT_TRUE(same_bits(b.data, want.data(), len)) << what;
  if (alpha == 0.0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) ASSERT_TRUE(same_bits(b.data[i + j * ldb], 0.0)) << what;
    return;
  }
  // op(A) entry (r, c) with the unit diagonal as 1 and the other half 0.
  auto opa = [&](int64_t r, int64_t c) -> long double {
    const int64_t i = transa == 'N' ? r : c, j = transa == 'N' ? c : r;
    if (i == j) return diag == 'U' ? 1.0L : a[i + j * lda];
    const bool in = uplo == 'U' ? i < j : i > j;
    return in ? a[i + j * lda] : 0.0L;
  };
  // Solve: op(A)*X (or X*op(A)) against alpha*B0; product: against
  // alpha*op(A)*B0 (or alpha*B0*op(A)).
  const double eps = std::numeric_limits<double>::epsilon();
  const std::vector<double>& x = solve ? want : b0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double sum = 0, mag = 0;
      for (int64_t q = 0; q < na; ++q) {
        const long double term =
            side == 'L' ? opa(i, q) * x[q + j * ldb] : x[i + q * ldb] * opa(q, j);
        sum += term;
        mag += std::fabs(term);
      }
      const long double lhs = solve ? sum : alpha * sum;
      const long double rhs = solve ? alpha * static_cast<long double>(b0[i + j * ldb])
                                    : static_cast<long double>(b.data[i + j * ldb]);
      ASSERT_LE(std::fabs(lhs - rhs),
                8 * (na + 2) * eps * (std::fabs(alpha) * mag + std::fabs(rhs)))
          << what << " i=" << i << " j=" << j;
    }
}

TEST(DtrxmNopackSets, AllCasesMatchReference) {
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "unpacked DTRSM/DTRMM", mb.name)) continue;
    uint32_t seed = 7000;
    for (int solve = 0; solve < 2; ++solve)
      for (char side : {'L', 'R'})
        for (char uplo : {'U', 'L'})
          for (char transa : {'N', 'T'})
            for (char diag : {'N', 'U'})
              for (const auto& mn : {std::pair<int64_t, int64_t>{1, 1},
                                     {3, 5},
                                     {9, 2},
                                     {17, 4},
                                     {40, 3},
                                     {5, 37},
                                     {0, 3},
                                     {3, 0}})
                for (double alpha : {1.0, -0.75, 0.0}) {
                  check(mb, solve, side, uplo, transa, diag, mn.first, mn.second, alpha, seed);
                  if (HasFatalFailure()) return;
                  ++seed;
                }
  }
}

// A NaN alpha computes (nothing is cleared): every element of B is NaN.
TEST(DtrxmNopackSets, NaNAlphaPropagates) {
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "unpacked DTRSM/DTRMM", mb.name)) continue;
    for (int solve = 0; solve < 2; ++solve) {
      int64_t m = 4, n = 3, ld = 4;
      std::vector<double> a(16, 0.5), b = filled(12, 3);
      const double alpha = kNaN;
      (solve ? mb.trsm : mb.trmm)("L", "U", "N", "N", &m, &n, &alpha, a.data(), &ld, b.data(), &ld);
      for (double v : b) EXPECT_TRUE(std::isnan(v)) << mb.name;
    }
  }
}

}  // namespace

}  // namespace test_dtrxm_nopack

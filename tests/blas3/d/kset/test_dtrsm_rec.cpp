// The recursive DTRSM of the avx2 kernel set: packers, the 24 solve
// kernels, the unblocked solver, the leaf steps and the recursive walk bit
// for bit against their reference programs (the products handed to DGEMM
// come from the library's own DGEMM in both), with NaN in the unread half
// of A (and on a unit diagonal), B against guard pages, subnormal
// diagonals, alpha 0, and the solution's residual in long double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas3/framework/kset/dtrsm_rec.h"
#include "blas3/framework/kset/dtrsm_rec_ref.h"
#include "runtime/mem.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace test_dtrsm_rec {

namespace {

using qvn_test::same_bits;
using qvn_test::target;
namespace a2 = qvn::avx2;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kSub = 3.0e-310;  // subnormal

// A triangle of order n (lda = n + 3): the stored half holds full-width
// values small enough that substitution does not grow, the diagonal values
// of size 1 to 2 (NaN under a unit diagonal), the other half NaN.
std::vector<double> triangle(int64_t n, char uplo, char diag, uint32_t seed, int64_t* lda) {
  *lda = n + 3;
  std::vector<double> a(static_cast<size_t>(*lda * (n > 0 ? n : 1)));
  qvn_test::fill_wide(a.data(), static_cast<int64_t>(a.size()), seed, -3, 0);
  const double s = 1.0 / static_cast<double>(n > 0 ? n : 1);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < *lda; ++i) {
      double& e = a[i + j * *lda];
      if (i >= n) continue;
      if (i == j) e = diag == 'U' ? kNaN : std::copysign(1.0 + std::fabs(e), e);
      else if (uplo == 'U' ? i < j : i > j) e *= s * 2.0;
      else e = kNaN;
    }
  return a;
}

// Makes diagonal entry k subnormal without letting the solution overflow:
// the equation of position k (row k of op(A) and of B on side L, column k
// on side R) is scaled as a whole, so the solution stays the same size.
void make_subnormal(std::vector<double>& a, int64_t lda, int64_t order, char side, char trans,
                    int64_t k, double* b, int64_t m, int64_t n, int64_t ldb) {
  const double s = kSub / std::fabs(a[k * (lda + 1)]);
  const bool row = (side == 'L') == (trans == 'N');
  for (int64_t q = 0; q < order; ++q) a[row ? k + q * lda : q + k * lda] *= s;
  if (side == 'L')
    for (int64_t j = 0; j < n; ++j) b[k + j * ldb] *= s;
  else
    for (int64_t i = 0; i < m; ++i) b[i + k * ldb] *= s;
}

std::string label(const char* what, char side, char uplo, char trans, char diag, int64_t m,
                  int64_t n) {
  return std::string(what) + " " + side + uplo + trans + diag + " m=" + std::to_string(m) +
         " n=" + std::to_string(n);
}

// B: m x n, ldb = m + 2, its last column ending at a guard page.
struct bmat {
  int64_t m, n, ldb, len;
  qvn_test::guarded_array<double> g;
  bmat(int64_t m_, int64_t n_, uint32_t seed)
      : m(m_), n(n_), ldb(m_ + 2), len(n_ > 0 ? (m_ + 2) * (n_ - 1) + m_ : 0),
        g(static_cast<size_t>(len > 0 ? len : 1), true) {
    qvn_test::fill_wide(g.data, len, seed, -2, 2);
  }
  std::vector<double> copy() const { return std::vector<double>(g.data, g.data + len); }
};

// ---- packers ------------------------------------------------------------------------------------

TEST(DtrsmRec, PackersMatchTheSolveOrderLayout) {
  QVN_REQUIRE_TARGET(target::avx2);
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T'})
        for (char diag : {'N', 'U'})
          for (int64_t n : {0, 1, 2, 3, 4, 5, 6, 8, 11, 13}) {
            int64_t lda;
            const std::vector<double> a = triangle(n, uplo, diag, 7 + static_cast<uint32_t>(n), &lda);
            for (bool inv : {true, false}) {
              const std::vector<double> want = qvn::ref::rec_pack(side, uplo, trans, diag, inv, n,
                                                                  a.data(), lda);
              qvn_test::guarded_array<double> buf(want.size() + 1, true);
              buf.data[want.size()] = 12345.0;
              const char s[] = {static_cast<char>(side | 0x20), 0}, u[] = {uplo, 0},
                         t[] = {static_cast<char>(trans | 0x20), 0}, d[] = {diag, 0};
              (inv ? a2::dtrsm_pack_diag_inv_avx2 : a2::dtrsm_pack_diag_avx2)(s, u, t, d, &n,
                                                                              a.data(), &lda,
                                                                              buf.data);
              const std::string what = label(inv ? "pack inv" : "pack", side, uplo, trans, diag, n, n);
              ASSERT_TRUE(same_bits(buf.data, want.data(), static_cast<int64_t>(want.size()))) << what;
              ASSERT_EQ(buf.data[want.size()], 12345.0) << what << ": wrote past the pack";
              ASSERT_EQ(static_cast<int64_t>(want.size()), diag == 'N' ? n * (n + 1) / 2 : n * (n - 1) / 2);
            }
          }
}

TEST(DtrsmRec, PackerWorkedLayouts) {
  QVN_REQUIRE_TARGET(target::avx2);
  // Side L, lower, N, non-unit, order 6: forward, 1/a00, a10, 1/a11, ...
  int64_t n = 6, lda = 6;
  std::vector<double> a(36);
  for (int64_t j = 0; j < 6; ++j)
    for (int64_t i = 0; i < 6; ++i) a[i + j * 6] = 10.0 * i + j + 1.0;
  std::vector<double> buf(21);
  a2::dtrsm_pack_diag_inv_avx2("L", "L", "N", "N", &n, a.data(), &lda, buf.data());
  auto e = [&](int i, int j) { return a[i + j * 6]; };
  const std::vector<double> want = {1 / e(0, 0), e(1, 0), 1 / e(1, 1), e(2, 0), e(2, 1), 1 / e(2, 2),
                                    e(3, 0), e(3, 1), e(3, 2), 1 / e(3, 3), e(4, 0), e(4, 1), e(4, 2),
                                    e(4, 3), 1 / e(4, 4), e(5, 0), e(5, 1), e(5, 2), e(5, 3), e(5, 4),
                                    1 / e(5, 5)};
  EXPECT_TRUE(same_bits(buf.data(), want.data(), 21));
  // Side R, upper, N, unit, order 6: a01, a02, a12, a03, a13, a23 | a04 ...
  std::vector<double> u(15);
  a2::dtrsm_pack_diag_avx2("R", "U", "N", "U", &n, a.data(), &lda, u.data());
  const std::vector<double> wu = {e(0, 1), e(0, 2), e(1, 2), e(0, 3), e(1, 3), e(2, 3), e(0, 4), e(1, 4),
                                  e(2, 4), e(3, 4), e(0, 5), e(1, 5), e(2, 5), e(3, 5), e(4, 5)};
  EXPECT_TRUE(same_bits(u.data(), wu.data(), 15));
  // A zero diagonal entry packs as an infinity of its sign.
  int64_t one = 1, l1 = 1;
  double z = -0.0, out = 0.0;
  a2::dtrsm_pack_diag_inv_avx2("L", "U", "N", "N", &one, &z, &l1, &out);
  EXPECT_TRUE(std::isinf(out) && out < 0);
}

// ---- solve kernels ------------------------------------------------------------------------------

struct kmember {
  const char* name;
  qvn::dtrsm_solve_sig* fn;
  char side;
  bool op_upper;
  int cls;  // 0 recip, 1 div, 2 unit
  int width;
};
#define K(side, sd, shape, up, cls, c, w) \
  {#side "_" #shape "_" #cls "_" #w, a2::dtrsm_solve_##side##_##shape##_##cls##_##w##_avx2, sd, up, c, w}
#define K6(side, sd, shape, up)                                                             \
  K(side, sd, shape, up, recip, 0, 8), K(side, sd, shape, up, recip, 0, 4),                 \
      K(side, sd, shape, up, div, 1, 8), K(side, sd, shape, up, div, 1, 4),                 \
      K(side, sd, shape, up, unit, 2, 8), K(side, sd, shape, up, unit, 2, 4)
const kmember kmembers[] = {K6(left, 'L', upper, true), K6(left, 'L', lower, false),
                            K6(right, 'R', upper, true), K6(right, 'R', lower, false)};
#undef K6
#undef K

TEST(DtrsmRec, SolveKernelsMatchSubstitution) {
  QVN_REQUIRE_TARGET(target::avx2);
  for (const kmember& k : kmembers)
    for (int realize = 0; realize < 2; ++realize) {
      // op(A) upper is A upper untransposed or A lower transposed.
      const char uplo = (realize == 0) == k.op_upper ? 'U' : 'L';
      const char trans = realize == 0 ? 'N' : 'T';
      const char diag = k.cls == 2 ? 'U' : 'N';
      const std::vector<int64_t> orders =
          k.side == 'L' ? std::vector<int64_t>{4, 8, 12, 6} : std::vector<int64_t>{1, 2, 3, 4, 5, 8, 11};
      for (int64_t order : orders)
        for (int64_t count : {int64_t{0}, int64_t{k.width}, int64_t{2 * k.width}}) {
          int64_t lda;
          std::vector<double> a = triangle(order, uplo, diag, 11 + static_cast<uint32_t>(order), &lda);
          const int64_t m = k.side == 'L' ? order : count, n = k.side == 'L' ? count : order;
          // One line more than count of B, which must stay as it is.
          bmat b(k.side == 'L' ? m : m + 1, k.side == 'L' ? n + 1 : n, 3);
          if (k.cls == 1) make_subnormal(a, lda, order, k.side, trans, order / 2, b.g.data, b.m, b.n, b.ldb);
          std::vector<double> want = b.copy();
          qvn::ref::rec_solve(k.side, uplo, trans, k.cls, order, count, a.data(), lda, want.data(), b.ldb);
          const std::vector<double> pk =
              qvn::ref::rec_pack(k.side, uplo, trans, diag, k.cls != 1, order, a.data(), lda);
          std::vector<double> scratch(static_cast<size_t>(order * k.width + 1), kNaN);
          k.fn(&order, &count, pk.data(), scratch.data(), b.g.data, &b.ldb);
          const std::string what = std::string(k.name) + " " + uplo + trans +
                                   " order=" + std::to_string(order) + " count=" + std::to_string(count);
          ASSERT_EQ(qvn_test::first_diff(b.g.data, want.data(), b.len), -1) << what;
          if (count == 0) {
            ASSERT_TRUE(std::isnan(scratch[0])) << what << ": scratch written";
          }
        }
    }
}

// ---- unblocked solver ---------------------------------------------------------------------------

struct dcase {
  int64_t m, n;
  double alpha;
};
const dcase dcases[] = {{1, 1, 1.0}, {5, 3, 0.75}, {21, 4, 1.0}, {37, 6, -1.5}, {16, 17, 1.0},
                        {15, 2, 2.0}, {0, 3, 1.0}, {3, 0, 1.0}};

TEST(DtrsmRec, UnblockedSolverMatchesItsLoopForms) {
  QVN_REQUIRE_TARGET(target::avx2);
  for (const dcase& c : dcases)
    for (char side : {'L', 'R'})
      for (char uplo : {'U', 'L'})
        for (char trans : {'N', 'T', 'C'})
          for (char diag : {'N', 'U'}) {
            const int64_t order = side == 'L' ? c.m : c.n;
            int64_t lda, m = c.m, n = c.n;
            const std::vector<double> a = triangle(order, uplo, diag, 21, &lda);
            bmat b(m, n, 5);
            std::vector<double> want = b.copy();
            qvn::ref::rec_diag_solve(side, uplo, trans == 'N' ? 'N' : 'T', diag, m, n, c.alpha,
                                     a.data(), lda, want.data(), b.ldb);
            // Letters in either case; C acts as T.
            const char s[] = {static_cast<char>(side | 0x20), 0}, u[] = {uplo, 0},
                       t[] = {static_cast<char>(trans | 0x20), 0}, d[] = {diag, 0};
            a2::dtrsm_diag_solve_avx2(s, u, t, d, &m, &n, &c.alpha, a.data(), &lda, b.g.data, &b.ldb);
            ASSERT_EQ(qvn_test::first_diff(b.g.data, want.data(), b.len), -1)
                << label("unblocked", side, uplo, trans, diag, m, n);
          }
}

TEST(DtrsmRec, UnblockedSolverEdgeRules) {
  QVN_REQUIRE_TARGET(target::avx2);
  // A zero multiplier is not skipped: 0 * inf reaches B as NaN.
  int64_t m = 2, n = 1, lda = 2, ldb = 2;
  const double a[4] = {1.0, 0.0, std::numeric_limits<double>::infinity(), 1.0}, one = 1.0;
  double b[2] = {1.0, 0.0};
  a2::dtrsm_diag_solve_avx2("L", "U", "N", "N", &m, &n, &one, a, &lda, b, &ldb);
  EXPECT_TRUE(std::isnan(b[0]));
  // A blank uplo means lower.
  double b1[2] = {1.0, 1.0}, b2[2] = {1.0, 1.0};
  const double l[4] = {2.0, 3.0, kNaN, 5.0};
  a2::dtrsm_diag_solve_avx2("L", " ", "N", "N", &m, &n, &one, l, &lda, b1, &ldb);
  a2::dtrsm_diag_solve_avx2("L", "L", "N", "N", &m, &n, &one, l, &lda, b2, &ldb);
  EXPECT_TRUE(same_bits(b1, b2, 2));
}

// ---- leaf steps ---------------------------------------------------------------------------------

TEST(DtrsmRec, LeafStepsMatchTheirReference) {
  QVN_REQUIRE_TARGET(target::avx2);
  const int64_t sizes[][2] = {{3, 3}, {3, 13}, {4, 4}, {7, 12}, {13, 21}, {20, 8}, {9, 5}, {16, 31}};
  std::vector<double> pack(256 * 132), scratch(256 * 128);
  qvn::dtrsm_rec_level lv[2] = {};
  for (auto& l : lv) l.tri_area = pack.data(), l.panel_area = scratch.data();
  const int64_t last = 1;
  const double one = 1.0;
  for (const auto& sz : sizes)
    for (char side : {'L', 'R'})
      for (char uplo : {'U', 'L'})
        for (char trans : {'N', 'T', 'C'})
          for (int cls = 0; cls < 3; ++cls) {
            int64_t m = sz[0], n = sz[1], lda;
            const int64_t order = side == 'L' ? m : n;
            const char diag = cls == 2 ? 'U' : 'N';
            std::vector<double> a = triangle(order, uplo, diag, 31 + static_cast<uint32_t>(m), &lda);
            // A subnormal at either end of the diagonal (on side L one end
            // lies in the rows left to the unblocked solver) switches the
            // whole leaf to division.
            bmat b(m, n, 9);
            if (cls == 1)
              make_subnormal(a, lda, order, side, trans == 'N' ? 'N' : 'T', order - 1 - (m % 2) * (order - 1),
                             b.g.data, m, n, b.ldb);
            std::vector<double> want = b.copy();
            qvn::ref::rec_step(side, uplo, trans == 'N' ? 'N' : 'T', diag, m, n, a.data(), lda,
                               want.data(), b.ldb, a2::dgemm_nopack_avx2);
            const char up = uplo == 'U', nt = trans == 'N', tt = trans == 'T';
            const char d[] = {static_cast<char>(diag | 0x20), 0};
            (side == 'L' ? a2::dtrsm_step_left_avx2 : a2::dtrsm_step_right_avx2)(
                &up, &nt, &tt, d, &m, &n, &one, a.data(), &lda, b.g.data, &b.ldb, 1, &last, lv,
                nullptr);
            ASSERT_EQ(qvn_test::first_diff(b.g.data, want.data(), b.len), -1)
                << label("step", side, uplo, trans, diag, m, n) << " class " << cls;
          }
}

// ---- the front and the recursive walk -----------------------------------------------------------

void gemm_avx2(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
               const int64_t* k, const double* al, const double* a, const int64_t* lda,
               const double* b, const int64_t* ldb, const double* be, double* c,
               const int64_t* ldc) {
  a2::dgemm_avx2(ta, tb, m, n, k, al, a, lda, b, ldb, be, c, ldc);
}

// Residual of op(A) X = alpha B0 (or X op(A)), in long double, against the
// size of the terms.
void check_residual(char side, char uplo, char trans, char diag, int64_t m, int64_t n,
                    double alpha, const double* a, int64_t lda, const double* x, int64_t ldb,
                    const double* b0, const std::string& what) {
  const int64_t order = side == 'L' ? m : n;
  auto opa = [&](int64_t r, int64_t c) -> long double {
    const int64_t i = trans == 'N' ? r : c, j = trans == 'N' ? c : r;
    if (i == j) return diag == 'U' ? 1.0L : a[i + j * lda];
    return (uplo == 'U' ? i < j : i > j) ? a[i + j * lda] : 0.0L;
  };
  const double eps = std::numeric_limits<double>::epsilon();
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      if (!qvn_test::check_entry(i, j, m, n, m * n * order)) continue;
      long double s = 0, mag = 0;
      for (int64_t q = 0; q < order; ++q) {
        const long double t = side == 'L' ? opa(i, q) * x[q + j * ldb] : x[i + q * ldb] * opa(q, j);
        s += t;
        mag += std::fabs(t);
      }
      const long double want = static_cast<long double>(alpha) * b0[i + j * ldb];
      ASSERT_LE(std::fabs(s - want), 4.0L * order * eps * (mag + std::fabs(want)) + 1e-300L)
          << what << " at (" << i << ", " << j << ")";
    }
}

struct fcase {
  char side;
  int64_t m, n;
  double alpha;
};
// Block edges of the front's table: one leaf, cuts of 128 with a short
// last block, two levels (128 then 32) on side R, two panels of 512.
const fcase fcases[] = {{'L', 1, 5, 1.0},  {'L', 255, 9, 0.5},  {'L', 300, 13, 1.0},
                        {'L', 6, 600, 2.0}, {'R', 7, 1, 1.0},   {'R', 9, 300, -0.5},
                        {'R', 13, 600, 1.0}, {'R', 520, 5, 1.0}};

TEST(DtrsmRec, FrontMatchesTheRecursiveWalk) {
  QVN_REQUIRE_TARGET(target::avx2);
  int k = 0;
  for (const fcase& c : fcases)
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T', 'C'})
        for (char diag : {'N', 'U'}) {
          ++k;
          int64_t m = c.m, n = c.n, lda;
          const int64_t order = c.side == 'L' ? m : n;
          std::vector<double> a = triangle(order, uplo, diag, 41 + static_cast<uint32_t>(k), &lda);
          // Every other non-unit case: one subnormal diagonal entry.
          bmat b(m, n, 13);
          if (diag == 'N' && k % 2)
            make_subnormal(a, lda, order, c.side, trans == 'N' ? 'N' : 'T', order / 3, b.g.data, m,
                           n, b.ldb);
          const std::vector<double> b0 = b.copy();
          std::vector<double> want = b0;
          for (double& v : want) v *= c.alpha == 1.0 ? 1.0 : c.alpha;
          if (c.alpha != 1.0)  // B's whole rectangle, padding rows included, is just scaled
            for (int64_t j = 0; j < n; ++j)
              for (int64_t i = m; i < b.ldb && i + j * b.ldb < b.len; ++i)
                want[i + j * b.ldb] = b0[i + j * b.ldb];
          int64_t tri[2];
          qvn::ref::rec_blocks(c.side, m, n, tri);
          qvn::ref::rec_walk(c.side, uplo, trans == 'N' ? 'N' : 'T', diag, m, n, a.data(), lda,
                             want.data(), b.ldb, tri, 0, gemm_avx2, a2::dgemm_nopack_avx2);
          const char s[] = {c.side, 0}, u[] = {uplo, 0}, t[] = {trans, 0}, d[] = {diag, 0};
          a2::dtrsm_recursive_avx2(s, u, t, d, &m, &n, &c.alpha, a.data(), &lda, b.g.data, &b.ldb);
          const std::string what = label("front", c.side, uplo, trans, diag, m, n);
          ASSERT_EQ(qvn_test::first_diff(b.g.data, want.data(), b.len), -1) << what;
          if (!(diag == 'N' && k % 2) && (trans != 'C'))
            check_residual(c.side, uplo, trans, diag, m, n, c.alpha, a.data(), lda, b.g.data,
                           b.ldb, b0.data(), what);
        }
}

TEST(DtrsmRec, FrontEmptyAndAlphaZero) {
  QVN_REQUIRE_TARGET(target::avx2);
  int64_t lda;
  const std::vector<double> a = triangle(6, 'U', 'N', 3, &lda);
  bmat b(6, 4, 17);
  for (int64_t i = 0; i < b.len; i += 5) b.g.data[i] = kNaN;
  b.g.data[1] = std::numeric_limits<double>::infinity();
  const std::vector<double> b0 = b.copy();
  const double zero = 0.0;
  int64_t m = 6, n = 4, none = 0;
  a2::dtrsm_recursive_avx2("L", "U", "N", "N", &none, &n, &zero, a.data(), &lda, b.g.data, &b.ldb);
  a2::dtrsm_recursive_avx2("R", "U", "N", "N", &m, &none, &zero, a.data(), &lda, b.g.data, &b.ldb);
  EXPECT_TRUE(same_bits(b.g.data, b0.data(), b.len));
  a2::dtrsm_recursive_avx2("L", "U", "N", "N", &m, &n, &zero, nullptr, &lda, b.g.data, &b.ldb);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) ASSERT_TRUE(same_bits(b.g.data[i + j * b.ldb], 0.0));
}

// Without a work buffer the front hands the caller's arguments, alpha
// included, to the unblocked solver.
TEST(DtrsmRec, FrontWithoutWorkBufferSolvesUnblocked) {
  QVN_REQUIRE_TARGET(target::avx2);
  for (char side : {'L', 'R'}) {
    int64_t m = side == 'L' ? 40 : 9, n = side == 'L' ? 9 : 40, lda;
    const std::vector<double> a = triangle(40, 'U', 'N', 71, &lda);
    bmat b(m, n, 29);
    std::vector<double> want = b.copy();
    const double alpha = -1.75;
    qvn::ref::rec_diag_solve(side, 'U', 'T', 'N', m, n, alpha, a.data(), lda, want.data(), b.ldb);
    const char s[] = {side, 0};
    qvn::mem_test_fail_after(0);
    a2::dtrsm_recursive_avx2(s, "U", "T", "N", &m, &n, &alpha, a.data(), &lda, b.g.data, &b.ldb);
    qvn::mem_test_fail_after(-1);
    EXPECT_EQ(qvn_test::first_diff(b.g.data, want.data(), b.len), -1) << side;
  }
}

// The avx2 DTRSM variant: orders up to 12 and multiples of 4 up to 88 go
// to the recursive solver, and so does a subnormal diagonal on the blocked
// road (its safe path); other orders do not.
TEST(DtrsmRec, VariantHandsOverSmallOrdersAndSubnormalDiagonals) {
  QVN_REQUIRE_TARGET(target::avx2);
  struct vcase {
    char side;
    int64_t order;
    bool subnormal, recursive;
  };
  const vcase cases[] = {{'L', 12, false, true}, {'R', 88, false, true}, {'L', 90, true, true},
                         {'R', 13, true, true},  {'L', 90, false, false}};
  for (const vcase& c : cases) {
    int64_t lda, m = c.side == 'L' ? c.order : 11, n = c.side == 'L' ? 11 : c.order;
    std::vector<double> a = triangle(c.order, 'L', 'N', 61, &lda);
    bmat b(m, n, 23), r(m, n, 23);
    if (c.subnormal) make_subnormal(a, lda, c.order, c.side, 'N', 2, b.g.data, m, n, b.ldb);
    std::memcpy(r.g.data, b.g.data, static_cast<size_t>(b.len) * sizeof(double));
    const double alpha = 1.25;
    const char s[] = {c.side, 0};
    a2::dtrsm_avx2(s, "L", "N", "N", &m, &n, &alpha, a.data(), &lda, b.g.data, &b.ldb, 1, 1, 1, 1);
    a2::dtrsm_recursive_avx2(s, "L", "N", "N", &m, &n, &alpha, a.data(), &lda, r.g.data, &r.ldb);
    EXPECT_EQ(qvn_test::first_diff(b.g.data, r.g.data, b.len) == -1, c.recursive)
        << c.side << " order " << c.order;
  }
}

// The unblocked solver alone (the front's answer without a work buffer)
// solves the same systems to the same accuracy.
TEST(DtrsmRec, UnblockedSolverAccuracy) {
  QVN_REQUIRE_TARGET(target::avx2);
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T'}) {
        int64_t m = side == 'L' ? 260 : 7, n = side == 'L' ? 5 : 260, lda;
        const std::vector<double> a = triangle(260, uplo, 'N', 51, &lda);
        bmat b(m, n, 19);
        const std::vector<double> b0 = b.copy();
        const double alpha = 0.5;
        const char s[] = {side, 0}, u[] = {uplo, 0}, t[] = {trans, 0};
        a2::dtrsm_diag_solve_avx2(s, u, t, "N", &m, &n, &alpha, a.data(), &lda, b.g.data, &b.ldb);
        check_residual(side, uplo, trans, 'N', m, n, alpha, a.data(), lda, b.g.data, b.ldb,
                       b0.data(), label("unblocked", side, uplo, trans, 'N', m, n));
      }
}

}  // namespace

}  // namespace test_dtrsm_rec

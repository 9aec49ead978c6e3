// The mc3 CTRSM road above the case kernels: the plain solver equals its
// scalar reference bit for bit (every case, both diagonals, alpha one,
// zero and general; the documented subnormal quotients); the leaf drivers
// send a block to the case kernel of its side, triangle and op, or to the
// plain solver when a non-unit diagonal holds a subnormal part (never for
// a signed zero, never for a unit diagonal); the variant solves every case
// (long-double residual, one problem past 256), zeroes B for alpha 0
// without reading A, touches nothing for an empty problem, reads its
// letters by their upper case with defaults, and hands problems that fit
// one leaf to the kernels after one scaling by alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "blas3/c/kobj/cl3_kobj.h"
#include "blas3/c/mc3/cgemm_mc3.h"
#include "blas3/c/mc3/ctrsm_mc3.h"
#include "ctrsm_mc3_ref.h"
#include "support/guard_pages.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace test_ctrsm_variant_mc3 {

namespace {

using ctrsm_ref::cx;
using qvn_test::target;

const float k_nan = std::numeric_limits<float>::quiet_NaN();
const float k_one[2] = {1.0f, 0.0f};

struct problem {
  int64_t m, n, lda, ldb;
  std::vector<float> a, b;
};
// Order of A from the side; lda and ldb with a margin.
problem make(char side, int64_t m, int64_t n, uint32_t seed) {
  problem p;
  p.m = m, p.n = n;
  const int64_t order = side == 'L' ? m : n;
  p.lda = order + 2, p.ldb = m + 1;
  p.a.resize(2 * p.lda * order);
  ctrsm_ref::fill_triangle(p.a.data(), order, p.lda, seed);
  p.b.resize(2 * p.ldb * n);
  ctrsm_ref::fill_wide(p.b.data(), 2 * p.ldb * n, seed + 1);
  return p;
}

// Every case of the plain solver against the reference loops.
TEST(CtrsmMc3Plain, MatchesTheReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::mc3);
  const cx alphas[] = {{1.0f, 0.0f}, {0.5f, -1.25f}, {0.0f, -0.0f}};
  for (const char side : {'L', 'R'})
    for (const char uplo : {'U', 'l'})
      for (const char trans : {'N', 't', 'C'})
        for (const char diag : {'N', 'U'})
          for (const cx al : alphas) {
            problem p = make(side, 11, 10, 21);
            std::vector<float> want = p.b;
            qvn::mc3::ctrsm_unblocked_mc3(&side, &uplo, &trans, &diag, &p.m, &p.n, &al.re,
                                          p.a.data(), &p.lda, p.b.data(), &p.ldb);
            ctrsm_ref::unblocked<ctrsm_ref::ub::cbwr>(side, uplo, trans, diag, p.m, p.n, al,
                                                      p.a.data(), p.lda, want.data(), p.ldb);
            ASSERT_TRUE(ctrsm_ref::same_bits(p.b.data(), want.data(), static_cast<int64_t>(want.size())))
                << side << uplo << trans << diag << " alpha " << al.re;
          }
}

// Subnormal divisors divide without overflow before the last rounding.
TEST(CtrsmMc3Plain, SubnormalDivisors) {
  QVN_REQUIRE_TARGET(target::mc3);
  const int64_t one = 1, two = 2;
  const float a[2] = {std::ldexp(1.0f, -140), 0.0f};
  float b[4] = {std::ldexp(1.0f, -137), 0.0f, 1.0f, 0.0f};
  qvn::mc3::ctrsm_unblocked_mc3("L", "U", "N", "N", &one, &two, k_one, a, &one, b, &one);
  EXPECT_EQ(b[0], 8.0f);
  EXPECT_EQ(b[1], 0.0f);
  EXPECT_EQ(b[2], std::numeric_limits<float>::infinity());
  EXPECT_EQ(b[3], 0.0f);
}

qvn::mc3::ctrsm_case_sig* case_kernel(bool left, bool upper, int op) {
  using namespace qvn::mc3;
  ctrsm_case_sig* const r[2][3] = {
      {ctrsm_case_right_lower_n_mc3, ctrsm_case_right_lower_t_mc3, ctrsm_case_right_lower_c_mc3},
      {ctrsm_case_right_upper_n_mc3, ctrsm_case_right_upper_t_mc3, ctrsm_case_right_upper_c_mc3}};
  ctrsm_case_sig* const l[2][3] = {
      {ctrsm_case_left_lower_n_mc3, ctrsm_case_left_lower_t_mc3, ctrsm_case_left_lower_c_mc3},
      {ctrsm_case_left_upper_n_mc3, ctrsm_case_left_upper_t_mc3, ctrsm_case_left_upper_c_mc3}};
  return left ? l[upper][op] : r[upper][op];
}

// The leaf drivers: which solver a block goes to, by its diagonal.
TEST(CtrsmMc3Leaf, KernelOrPlainSolverByTheDiagonal) {
  QVN_REQUIRE_TARGET(target::mc3);
  const float sub = std::ldexp(1.0f, -130);
  struct row {
    const char* what;
    char diag;
    float re, im;  // diagonal element 5
    bool plain;
  };
  const row rows[] = {
      {"normal diagonal", 'N', 2.5f, -0.5f, false},
      {"subnormal real part", 'n', sub, 1.0f, true},
      {"subnormal imaginary part", 'N', 1.5f, -sub, true},
      {"signed zero parts", 'N', -0.0f, 1.75f, false},
      {"unit diagonal", 'u', sub, sub, false},
  };
  for (const row& r : rows)
    for (const bool left : {true, false})
      for (const bool upper : {true, false})
        for (int op = 0; op < 3; ++op) {
          const char side = left ? 'L' : 'R';
          problem p = make(side, left ? 8 : 9, left ? 9 : 8, 40 + static_cast<uint32_t>(op));
          p.a[2 * 5 * (p.lda + 1)] = r.re, p.a[2 * 5 * (p.lda + 1) + 1] = r.im;
          std::vector<float> want = p.b;
          const char f_up = upper, f_n = op == 0, f_t = op == 1;
          const char letters[3] = {'N', 'T', 'C'};
          if (r.plain)
            ctrsm_ref::unblocked<ctrsm_ref::ub::cbwr>(side, upper ? 'U' : 'L', letters[op], 'N', p.m,
                                                      p.n, cx{1.0f, 0.0f}, p.a.data(), p.lda,
                                                      want.data(), p.ldb);
          else
            case_kernel(left, upper, op)(&r.diag, &p.m, &p.n, k_one, p.a.data(), &p.lda,
                                         want.data(), &p.ldb);
          (left ? qvn::mc3::ctrsm_leaf_left_mc3 : qvn::mc3::ctrsm_leaf_right_mc3)(
              &f_up, &f_n, &f_t, &r.diag, &p.m, &p.n, k_one, p.a.data(), &p.lda, p.b.data(), &p.ldb,
              0, nullptr, nullptr, nullptr);
          EXPECT_TRUE(ctrsm_ref::same_bits(p.b.data(), want.data(), static_cast<int64_t>(want.size())))
              << r.what << " " << side << (upper ? " upper" : " lower") << " op " << letters[op];
        }
  // The two roads do differ there, so the routing is seen: left op T, order
  // 8, a single column (one chain against stages of two partial sums).
  problem p = make('L', 8, 1, 7);
  std::vector<float> k = p.b, u = p.b;
  qvn::mc3::ctrsm_case_left_upper_t_mc3("N", &p.m, &p.n, k_one, p.a.data(), &p.lda, k.data(), &p.ldb);
  ctrsm_ref::unblocked<ctrsm_ref::ub::cbwr>('L', 'U', 'T', 'N', p.m, p.n, cx{1.0f, 0.0f}, p.a.data(),
                                            p.lda, u.data(), p.ldb);
  EXPECT_FALSE(ctrsm_ref::same_bits(k.data(), u.data(), static_cast<int64_t>(k.size())));
}

void variant(char side, char uplo, char trans, char diag, problem& p, const float* al) {
  qvn::mc3::ctrsm_mc3(&side, &uplo, &trans, &diag, &p.m, &p.n, al, p.a.data(), &p.lda, p.b.data(),
                      &p.ldb, 1, 1, 1, 1);
}

// Every case through the recursion and the blocked updates solves the
// system; sizes cross the level blocks (8, 16/32, 64, 128/256).
TEST(CtrsmMc3Variant, SolvesEveryCase) {
  QVN_REQUIRE_TARGET(target::mc3);
  const cx al = {0.5f, -1.25f};
  struct size {
    int64_t m, n;
  };
  for (const char side : {'L', 'R'})
    for (const char uplo : {'U', 'L'})
      for (const char trans : {'N', 'T', 'C'})
        for (const char diag : {'N', 'U'}) {
          const size sizes[] = {side == 'L' ? size{45, 21} : size{21, 45},
                                side == 'L' ? size{300, 9} : size{9, 270}};
          for (const size s : sizes) {
            if (s.m * s.n > 1000 && (diag == 'U' || trans == 'T')) continue;  // one large per op
            problem p = make(side, s.m, s.n, 5);
            if (diag == 'U')  // keep the unit triangle well conditioned
              for (size_t i = 0; i < p.a.size(); ++i) p.a[i] *= 0.25f;
            const std::vector<float> b0 = p.b;
            variant(side, uplo, trans, diag, p, &al.re);
            const long double r = ctrsm_ref::residual(side, uplo, trans, diag, p.m, p.n, al,
                                                      p.a.data(), p.lda, b0.data(), p.b.data(), p.ldb);
            EXPECT_LT(r, 2e-5L) << side << uplo << trans << diag << " " << s.m << "x" << s.n;
          }
        }
}

// The variant is the recursion over its documented level table: side L
// rows 256, 32, 8 over 1000 columns, side R columns 128 (256 from n = 2000),
// 64, 16, 8 over all rows, each update order solving a block before
// subtracting it; starting at the first level the problem reaches. (The
// level-0 block of 256 from n = 2000 is left out: an A of that order costs
// more test time than the one comparison is worth.)
TEST(CtrsmMc3Variant, RunsTheRecursionOverItsLevelTable) {
  QVN_REQUIRE_TARGET(target::mc3);
  struct row {
    char side;
    int64_t m, n;
  };
  const row rows[] = {{'L', 300, 3}, {'L', 40, 1003}, {'L', 9, 2}, {'R', 2, 200},
                      {'R', 3, 70},  {'R', 5, 17}};
  const float al[2] = {0.625f, 0.5f};
  for (const row& r : rows)
    for (const char uplo : {'U', 'L'})
      for (const char trans : {'N', 'T', 'C'}) {
        if ((r.m > 100 || r.n > 1000) && trans == 'T') continue;  // the big ones for N and C
        problem p = make(r.side, r.m, r.n, 13);
        problem q = p;
        variant(r.side, uplo, trans, 'N', p, al);
        // By hand: scale once, then the recursion from its start level.
        for (int64_t j = 0; j < q.n; ++j)
          for (int64_t i = 0; i < q.m; ++i) {
            float* e = q.b.data() + 2 * (i + j * q.ldb);
            const cx v = ctrsm_ref::mul(cx{al[0], al[1]}, cx{e[0], e[1]});
            e[0] = v.re, e[1] = v.im;
          }
        qvn::ckobj obj;
        qvn::l3_kobj_clear(&obj);
        qvn::mc3::cl3_kobj_init_mc3(&obj);
        obj.strategy = 2;
        const char up = uplo == 'U', nt = trans == 'N', tt = trans == 'T';
        if (r.side == 'L') {
          const int64_t order = nt ? 0 : 1, last = 2;
          const qvn::l3_block_level lv[3] = {{256, 1000, order, nullptr, nullptr},
                                             {32, 1000, order, nullptr, nullptr},
                                             {8, 1000, order, nullptr, nullptr}};
          const int64_t start = r.m >= 256 ? 0 : r.m >= 32 ? 1 : r.m >= 8 ? 2 : 0;
          qvn::mc3::ctrsm_recursive_left_mc3(&up, &nt, &tt, "N", &q.m, &q.n, k_one, q.a.data(),
                                             &q.lda, q.b.data(), &q.ldb, start, &last, lv, &obj);
        } else {
          const int64_t order = nt ? 1 : 0, last = 3;
          const qvn::l3_block_level lv[4] = {{-1, r.n < 2000 ? 128 : 256, order, nullptr, nullptr},
                                             {-1, 64, order, nullptr, nullptr},
                                             {-1, 16, order, nullptr, nullptr},
                                             {-1, 8, order, nullptr, nullptr}};
          const int64_t start = r.n > lv[0].col_block ? 0 : r.n > 64 ? 1 : r.n > 16 ? 2 : r.n > 8 ? 3 : 0;
          qvn::mc3::ctrsm_recursive_right_mc3(&up, &nt, &tt, "N", &q.m, &q.n, k_one, q.a.data(),
                                              &q.lda, q.b.data(), &q.ldb, start, &last, lv, &obj);
        }
        EXPECT_TRUE(ctrsm_ref::same_bits(p.b.data(), q.b.data(), static_cast<int64_t>(p.b.size())))
            << r.side << uplo << trans << " " << r.m << "x" << r.n;
      }
}

// Without a kernel object (a threaded build) the recursions update
// through the plain mc3 CGEMM and still solve.
TEST(CtrsmMc3Variant, RecursionWithoutAKernelObject) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (const char side : {'L', 'R'})
    for (const char trans : {'N', 'C'}) {
      problem p = make(side, side == 'L' ? 70 : 11, side == 'L' ? 11 : 70, 17);
      const std::vector<float> b0 = p.b;
      const char up = 1, nt = trans == 'N', tt = 0;
      const int64_t order = (side == 'L') == (trans == 'N') ? 0 : 1;
      const qvn::l3_block_level lv[3] = {{32, 1000, order, nullptr, nullptr},
                                         {8, 1000, order, nullptr, nullptr},
                                         {-1, 8, order, nullptr, nullptr}};
      const qvn::l3_block_level rv[3] = {{-1, 64, order, nullptr, nullptr},
                                         {-1, 16, order, nullptr, nullptr},
                                         {-1, 8, order, nullptr, nullptr}};
      const int64_t last = side == 'L' ? 1 : 2;
      (side == 'L' ? qvn::mc3::ctrsm_recursive_left_mc3 : qvn::mc3::ctrsm_recursive_right_mc3)(
          &up, &nt, &tt, "N", &p.m, &p.n, k_one, p.a.data(), &p.lda, p.b.data(), &p.ldb, 0, &last,
          side == 'L' ? lv : rv, nullptr);
      const long double r = ctrsm_ref::residual(side, 'U', trans, 'N', p.m, p.n, cx{1.0f, 0.0f},
                                                p.a.data(), p.lda, b0.data(), p.b.data(), p.ldb);
      EXPECT_LT(r, 2e-5L) << side << trans;
    }
}

// Problems that fit one leaf: B scaled by alpha once, then the one case
// kernel (left: panels of 1000 columns, which the kernel's four-column
// blocks do not notice).
TEST(CtrsmMc3Variant, OneLeafProblemsGoStraightToTheKernel) {
  QVN_REQUIRE_TARGET(target::mc3);
  const cx al = {-0.75f, 0.375f};
  struct row {
    char side;
    int64_t m, n;
  };
  const row rows[] = {{'L', 7, 2500}, {'L', 8, 33}, {'R', 29, 8}, {'R', 1, 5}};
  for (const row& r : rows)
    for (const bool upper : {true, false})
      for (int op = 0; op < 3; ++op) {
        const char letters[3] = {'N', 'T', 'C'};
        problem p = make(r.side, r.m, r.n, 60);
        std::vector<float> want = p.b;
        for (int64_t j = 0; j < p.n; ++j)
          for (int64_t i = 0; i < p.m; ++i) {
            float* e = want.data() + 2 * (i + j * p.ldb);
            const cx v = ctrsm_ref::mul(al, cx{e[0], e[1]});
            e[0] = v.re, e[1] = v.im;
          }
        case_kernel(r.side == 'L', upper, op)("N", &p.m, &p.n, k_one, p.a.data(), &p.lda,
                                              want.data(), &p.ldb);
        variant(r.side, upper ? 'U' : 'L', letters[op], 'N', p, &al.re);
        EXPECT_TRUE(ctrsm_ref::same_bits(p.b.data(), want.data(), static_cast<int64_t>(want.size())))
            << r.side << " " << r.m << "x" << r.n << (upper ? " upper " : " lower ") << letters[op];
      }
}

// Alpha zero (either sign): B becomes +0 even over NaN and infinity, and A
// is never read. Empty problems touch nothing, whatever alpha is.
TEST(CtrsmMc3Variant, AlphaZeroAndEmptyProblems) {
  QVN_REQUIRE_TARGET(target::mc3);
  const void* none = qvn_test::no_access_page();
  ASSERT_NE(none, nullptr);
  const float* na = static_cast<const float*>(none);
  for (const float zr : {0.0f, -0.0f}) {
    const float al[2] = {zr, 0.0f};
    const int64_t m = 5, n = 3, ldb = 6, lda = 5;
    std::vector<float> b(2 * ldb * n, k_nan);
    b[0] = std::numeric_limits<float>::infinity();
    qvn::mc3::ctrsm_mc3("L", "U", "N", "N", &m, &n, al, na, &lda, b.data(), &ldb, 1, 1, 1, 1);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < 2 * ldb; ++i) {
        const float v = b[2 * j * ldb + i];
        if (i < 2 * m) EXPECT_TRUE(v == 0.0f && !std::signbit(v)) << i << " " << j;
        else EXPECT_TRUE(std::isnan(v));
      }
  }
  float* nb = static_cast<float*>(const_cast<void*>(none));
  const float zero[2] = {0.0f, 0.0f};
  for (const int64_t m : {0, -1, 4})
    for (const int64_t n : {0, 3}) {
      if (m > 0 && n > 0) continue;
      const int64_t ld = 4;
      qvn::mc3::ctrsm_mc3("R", "L", "T", "N", &m, &n, zero, na, &ld, nb, &ld, 1, 1, 1, 1);
      qvn::mc3::ctrsm_mc3("L", "U", "C", "U", &m, &n, k_one, na, &ld, nb, &ld, 1, 1, 1, 1);
    }
}

// Alpha 1 - 0i is one (B is not scaled: the same bits as 1 + 0i); a NaN
// part scales B into NaN before the solve.
TEST(CtrsmMc3Variant, AlphaOneAndNaN) {
  QVN_REQUIRE_TARGET(target::mc3);
  const float neg_zero_im[2] = {1.0f, -0.0f}, nan_im[2] = {1.0f, k_nan};
  problem p = make('R', 12, 20, 3);
  problem q = p, r = p;
  variant('R', 'U', 'N', 'N', p, k_one);
  variant('R', 'U', 'N', 'N', q, neg_zero_im);
  variant('R', 'U', 'N', 'N', r, nan_im);
  EXPECT_TRUE(ctrsm_ref::same_bits(p.b.data(), q.b.data(), static_cast<int64_t>(p.b.size())));
  for (int64_t j = 0; j < r.n; ++j)
    for (int64_t i = 0; i < 2 * r.m; ++i) EXPECT_TRUE(std::isnan(r.b[2 * j * r.ldb + i]));
}

// Letters: upper or lower case alike; a transa other than N/T is op C, an
// uplo other than U lower, a side other than L right.
TEST(CtrsmMc3Variant, Letters) {
  QVN_REQUIRE_TARGET(target::mc3);
  struct row {
    const char *given, *canonical;  // side, uplo, transa, diag
  };
  const row rows[] = {{"luns", "LUNN"}, {"rltn", "RLTN"}, {"LUxu", "LUCU"},
                      {"LqNN", "LLNN"}, {"zUNN", "RUNN"}, {"Rucn", "RUCN"}};
  const float al[2] = {1.5f, 0.25f};
  for (const row& r : rows) {
    problem p = make(r.canonical[0] == 'L' ? 'L' : 'R', 19, 19, 77);
    problem q = p;
    variant(r.given[0], r.given[1], r.given[2], r.given[3], p, al);
    variant(r.canonical[0], r.canonical[1], r.canonical[2], r.canonical[3], q, al);
    EXPECT_TRUE(ctrsm_ref::same_bits(p.b.data(), q.b.data(), static_cast<int64_t>(p.b.size())))
        << r.given;
  }
}

// A subnormal part on one block's diagonal, inside a multi-level problem:
// that block goes to the plain solver and the whole stays a solution.
TEST(CtrsmMc3Variant, SubnormalDiagonalBlockInsideALargerProblem) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (const char side : {'L', 'R'}) {
    problem p = make(side, side == 'L' ? 40 : 6, side == 'L' ? 6 : 40, 91);
    const int64_t k = 21;
    p.a[2 * k * (p.lda + 1) + 1] = std::ldexp(1.0f, -135);
    const std::vector<float> b0 = p.b;
    variant(side, 'U', 'T', 'N', p, k_one);
    const long double r = ctrsm_ref::residual(side, 'U', 'T', 'N', p.m, p.n, cx{1.0f, 0.0f},
                                              p.a.data(), p.lda, b0.data(), p.b.data(), p.ldb);
    EXPECT_LT(r, 2e-5L) << side;
  }
}

}  // namespace

}  // namespace test_ctrsm_variant_mc3

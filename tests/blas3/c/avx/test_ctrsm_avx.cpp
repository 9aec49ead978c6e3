// CTRSM on the avx target: the leaf drivers bit for bit against their
// split (kernel part through the reference substitution, the leftover rows
// and columns through the unpacked GEMM and the unblocked solver), their
// subnormal-diagonal and work-area routes to the unblocked solver, and the
// variant end to end: every side, triangle, op and diagonal against a
// long-double residual across its block sizes, single-leaf problems bit for
// bit, alpha handling, letters, the worked values, the fallback without a
// work buffer and the buffer it asks for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/ctrsm_avx.h"
#include "ctrsm_avx_ref.h"
#include "runtime/mem.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace test_ctrsm_avx {

namespace {

using qvn_test::target;
namespace R = ctrsm_avx_ref;
using ctrsm_ref::cx;

const float k_one[2] = {1.0f, 0.0f};

struct problem {
  char side, uplo, op, diag;
  int64_t m, n, lda, ldb;
  std::vector<float> a, b;
};

problem make_problem(char side, char uplo, char op, char diag, int64_t m, int64_t n, uint32_t seed) {
  problem p{side, uplo, op, diag, m, n, 0, m + 2, {}, {}};
  const int64_t order = side == 'L' ? m : n;
  p.lda = order + 1;
  p.a.resize(static_cast<size_t>(2 * p.lda * (order > 0 ? order : 1)));
  ctrsm_ref::fill_triangle(p.a.data(), order, p.lda, seed);
  p.b.resize(static_cast<size_t>(2 * p.ldb * (n > 0 ? n : 1)));
  ctrsm_ref::fill_wide(p.b.data(), static_cast<int64_t>(p.b.size()), seed + 7);
  return p;
}

void unblocked(char side, char uplo, char op, char diag, int64_t m, int64_t n, const float* al,
               const float* a, int64_t lda, float* b, int64_t ldb) {
  qvn::avx::ctrsm_unblocked_avx(&side, &uplo, &op, &diag, &m, &n, al, a, &lda, b, &ldb);
}

// The leaf's split, from its description: the kernel part through the
// reference substitution, the rest through the unpacked GEMM and the
// unblocked solver of the library.
void leaf_reference(problem& p) {
  const bool left = p.side == 'L', unit = p.diag != 'N';
  const int64_t m = p.m, n = p.n, lda = p.lda, ldb = p.ldb;
  const float* a = p.a.data();
  float* b = p.b.data();
  auto A = [&](int64_t i, int64_t j) { return a + 2 * (i + j * lda); };
  auto B = [&](int64_t i, int64_t j) { return b + 2 * (i + j * ldb); };
  const bool op_upper = (p.uplo == 'U') == (p.op == 'N');
  if (left) {
    const int64_t mk = m / 4 * 4, mr = m - mk, nk = n / 8 * 8, nr = n - nk;
    if (nk > 0 && mk == 0) unblocked('L', p.uplo, p.op, p.diag, m, nk, k_one, a, lda, b, ldb);
    if (nk > 0 && mk > 0) {
      const int64_t k0 = op_upper ? mr : 0;
      R::solve(true, R::make('L', p.uplo, p.op, A(k0, k0), lda, mk), unit, nk, B(k0, 0), ldb);
      if (mr > 0) {
        const float* ga = op_upper ? (p.uplo == 'U' ? A(0, mr) : A(mr, 0)) : (p.uplo == 'U' ? A(0, mk) : A(mk, 0));
        const float* gb = op_upper ? B(mr, 0) : B(0, 0);
        float* gc = op_upper ? B(0, 0) : B(mk, 0);
        const float mone[2] = {-1.0f, 0.0f};
        const char N = 'N';
        int64_t gm = mr, gn = nk, gk = mk;
        qvn::avx::cgemm_nopack_avx(&p.op, &N, &gm, &gn, &gk, mone, ga, &lda, gb, &ldb, k_one, gc, &ldb);
        const int64_t r0 = op_upper ? 0 : mk;
        unblocked('L', p.uplo, p.op, p.diag, mr, nk, k_one, A(r0, r0), lda, B(r0, 0), ldb);
      }
    }
    if (nr > 0) unblocked('L', p.uplo, p.op, p.diag, m, nr, k_one, a, lda, B(0, nk), ldb);
  } else {
    const int64_t m8 = m / 8 * 8;
    if (m8 > 0) {
      const R::coefs k = R::make('R', p.uplo, p.op, a, lda, n);
      R::solve(false, k, unit, m8, b, ldb);
    }
    if (m > m8) unblocked('R', p.uplo, p.op, p.diag, m - m8, n, k_one, a, lda, B(m8, 0), ldb);
  }
}

// Work areas as the variant would size them for blocks up to `s`.
struct areas {
  std::vector<float> packed, work;
  qvn::l3_block_level lv[2] = {};
  explicit areas(int64_t s, int64_t diag_bytes = -1, int64_t solve_bytes = -1) {
    const int64_t p = (s + 3) / 4 * 4, q = (s / 2 + 2 + 3) / 4 * 4;
    packed.assign(static_cast<size_t>(2 * q * p), 9.0f);
    work.assign(static_cast<size_t>(256 * p), 9.0f);
    lv[1].work_diag = packed.data();
    lv[1].work_solve = work.data();
    lv[1].work_diag_bytes = diag_bytes >= 0 ? diag_bytes : 8 * q * p;
    lv[1].work_solve_bytes = solve_bytes >= 0 ? solve_bytes : 1024 * p;
  }
  bool touched() const {
    for (float x : packed)
      if (x != 9.0f) return true;
    for (float x : work)
      if (x != 9.0f) return true;
    return false;
  }
};

void leaf(problem& p, const areas& ar) {
  const char upper = p.uplo == 'U', nt = p.op == 'N', tt = p.op == 'T';
  const int64_t last = 1;
  (p.side == 'L' ? qvn::avx::ctrsm_leaf_left_avx : qvn::avx::ctrsm_leaf_right_avx)(
      &upper, &nt, &tt, &p.diag, &p.m, &p.n, k_one, p.a.data(), &p.lda, p.b.data(), &p.ldb, 1, &last,
      ar.lv, nullptr);
}

constexpr char k_uplo_op[][2] = {{'U', 'N'}, {'U', 'T'}, {'U', 'C'}, {'L', 'N'}, {'L', 'T'}, {'L', 'C'}};

TEST(CtrsmLeafAvx, SplitsMatchTheirPiecesBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  struct size {
    char side;
    int64_t m, n;
  };
  // Left: m < 4, m a multiple of 4, 1..3 leftover rows; n < 8, multiples
  // of 8, leftover columns. Right: m 7, 8, 16, 24, 31, 33 and odd orders.
  const size sizes[] = {{'L', 3, 9}, {'L', 4, 8},  {'L', 6, 8},   {'L', 9, 7},  {'L', 11, 19},
                        {'L', 33, 16}, {'R', 7, 5}, {'R', 8, 1}, {'R', 16, 4}, {'R', 24, 7},
                        {'R', 31, 9}, {'R', 33, 2}};
  uint32_t seed = 1;
  for (const size& s : sizes)
    for (const auto& uo : k_uplo_op)
      for (char diag : {'N', 'U'}) {
        problem p = make_problem(s.side, uo[0], uo[1], diag, s.m, s.n, seed += 3), want = p;
        areas ar(40);
        leaf(p, ar);
        leaf_reference(want);
        ASSERT_TRUE(ctrsm_ref::same_bits(p.b.data(), want.b.data(), static_cast<int64_t>(p.b.size())))
            << s.side << uo[0] << uo[1] << diag << " m=" << s.m << " n=" << s.n;
      }
}

// A non-unit diagonal with a subnormal real or imaginary part sends the
// whole block to the unblocked solver; the same block with a unit diagonal
// is not looked at. Work areas too small for what the packing or the
// kernels would write do the same, and then the areas stay untouched.
TEST(CtrsmLeafAvx, SubnormalDiagonalAndShortAreasGoToTheUnblockedSolver) {
  QVN_REQUIRE_TARGET(target::avx);
  const float sub = std::ldexp(1.0f, -140);
  struct route {
    const char* what;
    char side, diag;
    int part;  // diagonal part made subnormal: 0 re, 1 im, -1 none
    int64_t diag_bytes, solve_bytes;  // area sizes, -1: as sized for 40
    bool to_unblocked;
  };
  // Blocks of order 12 (left, 12 x 8) and 12 (right, 16 x 12): packed
  // 78 values non-unit (624 bytes), 66 unit (528); left work 768 bytes,
  // right 16-row work 1536.
  const route routes[] = {
      {"subnormal re", 'L', 'N', 0, -1, -1, true},  {"subnormal im", 'L', 'N', 1, -1, -1, true},
      {"subnormal im", 'R', 'N', 1, -1, -1, true},  {"subnormal, unit", 'L', 'U', 1, -1, -1, false},
      {"subnormal, unit", 'R', 'U', 0, -1, -1, false},
      {"packed area short", 'L', 'N', -1, 623, 768, true}, {"packed area exact", 'L', 'N', -1, 624, 768, false},
      {"work area short", 'L', 'U', -1, 528, 767, true},   {"both exact, unit", 'L', 'U', -1, 528, 768, false},
      {"packed area short", 'R', 'N', -1, 623, 1536, true}, {"work area short", 'R', 'N', -1, 624, 1535, true},
      {"both exact", 'R', 'N', -1, 624, 1536, false},
  };
  uint32_t seed = 50;
  for (const route& r : routes)
    for (const auto& uo : k_uplo_op) {
      const int64_t m = r.side == 'L' ? 12 : 16, n = r.side == 'L' ? 8 : 12;
      problem p = make_problem(r.side, uo[0], uo[1], r.diag, m, n, seed += 5);
      if (r.part >= 0) p.a[2 * 5 * (p.lda + 1) + r.part] = sub;
      problem want = p;
      areas ar(40, r.diag_bytes, r.solve_bytes);
      leaf(p, ar);
      if (r.to_unblocked)
        unblocked(r.side, uo[0], uo[1], r.diag, m, n, k_one, want.a.data(), want.lda, want.b.data(), want.ldb);
      else
        leaf_reference(want);
      ASSERT_TRUE(ctrsm_ref::same_bits(p.b.data(), want.b.data(), static_cast<int64_t>(p.b.size())))
          << r.what << " " << r.side << uo[0] << uo[1];
      EXPECT_EQ(ar.touched(), !r.to_unblocked) << r.what << " " << r.side << uo[0] << uo[1];
    }
}

void variant(problem& p, const float* alpha) {
  qvn::avx::ctrsm_avx(&p.side, &p.uplo, &p.op, &p.diag, &p.m, &p.n, alpha, p.a.data(), &p.lda,
                      p.b.data(), &p.ldb, 1, 1, 1, 1);
}

// max |op(A) X - alpha B0| / (|alpha B0| + |op(A)||X|), sampled in the
// sanitizer build.
long double residual(const problem& p, const std::vector<float>& b0, cx al) {
  return ctrsm_ref::residual(p.side, p.uplo, p.op, p.diag, p.m, p.n, al, p.a.data(), p.lda,
                             b0.data(), p.b.data(), p.ldb);
}

TEST(CtrsmAvx, EveryCaseSolvesAcrossTheBlockSizes) {
  QVN_REQUIRE_TARGET(target::avx);
  struct size {
    char side;
    int64_t m, n;
  };
  // Single leaves, leftover rows and columns, and the 128-block levels of
  // both sides (left m >= 256; right n >= 256, then 512 with 32-column
  // leaves).
  const size sizes[] = {{'L', 1, 1},  {'L', 9, 7},   {'L', 33, 17},  {'L', 65, 31},
                        {'L', 129, 9}, {'R', 1, 1},  {'R', 9, 8},    {'R', 31, 33},
                        {'R', 24, 65}, {'R', 17, 129}};
  const float alpha[2] = {0.75f, -0.5f};
  uint32_t seed = 7;
  for (const size& s : sizes)
    for (const auto& uo : k_uplo_op)
      for (char diag : {'N', 'U'}) {
        problem p = make_problem(s.side, uo[0], uo[1], diag, s.m, s.n, seed += 11);
        const std::vector<float> b0 = p.b;
        variant(p, alpha);
        EXPECT_LT(residual(p, b0, {alpha[0], alpha[1]}), 2e-6L)
            << s.side << uo[0] << uo[1] << diag << " m=" << s.m << " n=" << s.n;
      }
  // Across the recursion levels: left 300 rows (blocks of 128), right
  // 600 columns (blocks of 128, leaves of 32, a short block of 88).
  const size large[] = {{'L', 300, 12}, {'R', 10, 600}};
  for (const size& s : large)
    for (const auto& uo : {k_uplo_op[s.side == 'L' ? 0 : 5]}) {
      problem p = make_problem(s.side, uo[0], uo[1], 'N', s.m, s.n, seed += 11);
      const std::vector<float> b0 = p.b;
      variant(p, alpha);
      EXPECT_LT(residual(p, b0, {alpha[0], alpha[1]}), 4e-6L) << s.side << uo[0] << uo[1];
    }
}

// The order of the triangle around every block edge of the two levels and
// of the kernels' tiles, the cases taken in turn.
TEST(CtrsmAvx, BlockEdges) {
  QVN_REQUIRE_TARGET(target::avx);
  const float alpha[2] = {-1.25f, 0.5f};
  uint32_t seed = 900;
  int turn = 0;
  for (char side : {'L', 'R'})
    for (int64_t order : {7, 8, 9, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 257}) {
      const auto& uo = k_uplo_op[turn % 6];
      const char diag = turn++ % 4 < 2 ? 'N' : 'U';
      const int64_t other = 5 + order % 11;
      problem p = make_problem(side, uo[0], uo[1], diag, side == 'L' ? order : other,
                               side == 'L' ? other : order, seed += 13);
      const std::vector<float> b0 = p.b;
      variant(p, alpha);
      EXPECT_LT(residual(p, b0, {alpha[0], alpha[1]}), 4e-6L)
          << side << uo[0] << uo[1] << diag << " order=" << order;
    }
}

// With alpha one and a triangle that fits one leaf, the variant is the
// leaf on the whole problem.
TEST(CtrsmAvx, OneLeafProblemsMatchTheLeafBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 300;
  for (char side : {'L', 'R'})
    for (const auto& uo : k_uplo_op)
      for (char diag : {'N', 'U'}) {
        problem p = make_problem(side, uo[0], uo[1], diag, side == 'L' ? 37 : 41, side == 'L' ? 27 : 23, seed += 3);
        problem want = p;
        variant(p, k_one);
        leaf_reference(want);
        ASSERT_TRUE(ctrsm_ref::same_bits(p.b.data(), want.b.data(), static_cast<int64_t>(p.b.size())))
            << side << uo[0] << uo[1] << diag;
      }
}

TEST(CtrsmAvx, AlphaAndEmptySizes) {
  QVN_REQUIRE_TARGET(target::avx);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Alpha zero of either sign: B becomes +0 even where it held NaN, and A
  // is not read (null).
  const float zeros[][2] = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, -0.0f}};
  for (const auto& z : zeros) {
    problem p = make_problem('L', 'U', 'N', 'N', 5, 3, 1);
    p.b[2] = nan, p.b[3] = inf;
    qvn::avx::ctrsm_avx(&p.side, &p.uplo, &p.op, &p.diag, &p.m, &p.n, z, nullptr, &p.lda,
                        p.b.data(), &p.ldb, 1, 1, 1, 1);
    for (int64_t j = 0; j < 3; ++j)
      for (int64_t i = 0; i < 10; ++i) {
        const float x = p.b[static_cast<size_t>(2 * j * p.ldb + i)];
        EXPECT_TRUE(x == 0.0f && !std::signbit(x));
      }
  }
  // m or n zero or negative: nothing read or written.
  for (int64_t mm : {0, -1, 3}) {
    const int64_t nn = mm == 3 ? 0 : 2;
    qvn::avx::ctrsm_avx("L", "U", "N", "N", &mm, &nn, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1, 1, 1);
  }
  // Alpha (1, -0) counts as one (B not scaled: an infinite part keeps its
  // partner); (1, NaN) and (NaN, 0) scale.
  struct one_case {
    float al[2];
    bool scaled;
  };
  const one_case ones[] = {{{1.0f, 0.0f}, false}, {{1.0f, -0.0f}, false}, {{1.0f, nan}, true}, {{nan, 0.0f}, true}};
  for (const one_case& oc : ones) {
    problem p = make_problem('L', 'L', 'N', 'U', 1, 1, 2);
    p.b[0] = inf, p.b[1] = 0.0f;
    variant(p, oc.al);
    EXPECT_EQ(std::isnan(p.b[1]), oc.scaled) << oc.al[0] << "," << oc.al[1];
  }
}

// Letters: lower case alike; a side other than L is R, a transa other
// than N or T is C.
TEST(CtrsmAvx, Letters) {
  QVN_REQUIRE_TARGET(target::avx);
  struct letters {
    char side, uplo, op, diag;
    char as_side, as_op;
  };
  const letters cases[] = {{'l', 'u', 't', 'n', 'L', 'T'}, {'r', 'l', 'n', 'u', 'R', 'N'},
                           {'x', 'U', 'N', 'N', 'R', 'N'}, {'L', 'L', 'x', 'N', 'L', 'C'},
                           {'R', 'u', 'c', 'N', 'R', 'C'}};
  const float alpha[2] = {1.5f, 0.25f};
  for (const letters& c : cases) {
    const char uplo = static_cast<char>(c.uplo & ~0x20), diag = static_cast<char>(c.diag & ~0x20);
    problem p = make_problem(c.as_side, uplo, c.as_op, diag, 20, 18, 77), want = p;
    p.side = c.side, p.uplo = c.uplo, p.op = c.op, p.diag = c.diag;
    variant(p, alpha);
    variant(want, alpha);
    EXPECT_TRUE(ctrsm_ref::same_bits(p.b.data(), want.b.data(), static_cast<int64_t>(p.b.size())))
        << c.side << c.uplo << c.op << c.diag;
  }
}

// The worked values: A = (2^-140, 0) on the diagonal, B = (2^-139, 2^-140)
// gives (2, 1) exactly (a reciprocal of the diagonal would overflow), here
// on a block the kernels would otherwise take; right op N, A = 3, B = 5
// gives 5 * fl(1/3) = 0x3FD55556 through the kernels (8 rows) and the
// quotient 0x3FD55555 through the unblocked solver (one row).
TEST(CtrsmAvx, WorkedValues) {
  QVN_REQUIRE_TARGET(target::avx);
  for (char side : {'L', 'R'}) {
    problem p = make_problem(side, 'U', 'N', 'N', side == 'L' ? 4 : 8, side == 'L' ? 8 : 4, 5);
    const int64_t order = 4;
    std::fill(p.a.begin(), p.a.end(), 0.0f);
    for (int64_t k = 0; k < order; ++k) p.a[2 * k * (p.lda + 1)] = std::ldexp(1.0f, -140);
    for (int64_t j = 0; j < p.n; ++j)
      for (int64_t i = 0; i < p.m; ++i)
        p.b[2 * (i + j * p.ldb)] = std::ldexp(1.0f, -139), p.b[2 * (i + j * p.ldb) + 1] = std::ldexp(1.0f, -140);
    variant(p, k_one);
    for (int64_t j = 0; j < p.n; ++j)
      for (int64_t i = 0; i < p.m; ++i)
        ASSERT_TRUE(p.b[2 * (i + j * p.ldb)] == 2.0f && p.b[2 * (i + j * p.ldb) + 1] == 1.0f) << side;
  }
  for (int64_t rows : {8, 1}) {
    problem p = make_problem('R', 'U', 'N', 'N', rows, 1, 5);
    p.a[0] = 3.0f, p.a[1] = 0.0f;
    for (int64_t i = 0; i < rows; ++i) p.b[2 * i] = 5.0f, p.b[2 * i + 1] = 0.0f;
    variant(p, k_one);
    uint32_t bits;
    std::memcpy(&bits, &p.b[0], 4);
    EXPECT_EQ(bits, rows == 8 ? 0x3FD55556u : 0x3FD55555u) << rows;
  }
}

// Without a work buffer the unblocked solver does the whole solve with the
// caller's alpha (B not scaled first).
TEST(CtrsmAvx, NoBufferFallsBackToTheUnblockedSolver) {
  QVN_REQUIRE_TARGET(target::avx);
  const float alpha[2] = {0.625f, 0.375f};
  for (char side : {'L', 'R'})
    for (const auto& uo : {k_uplo_op[1], k_uplo_op[3]}) {
      problem p = make_problem(side, uo[0], uo[1], 'N', 30, 29, 9), want = p;
      qvn::mem_test_fail_after(0);
      variant(p, alpha);
      qvn::mem_test_fail_after(-1);
      unblocked(side, uo[0], uo[1], 'N', 30, 29, alpha, want.a.data(), want.lda, want.b.data(), want.ldb);
      EXPECT_TRUE(ctrsm_ref::same_bits(p.b.data(), want.b.data(), static_cast<int64_t>(p.b.size())))
          << side << uo[0] << uo[1];
    }
}

// The recursive solvers without a kernel object update through the plain
// CGEMM of the target; the solve is the same problem solved.
TEST(CtrsmAvx, RecursiveSolversWithoutKernelObject) {
  QVN_REQUIRE_TARGET(target::avx);
  const size_t bytes = 1 << 20;
  std::vector<char> buf(bytes);
  for (char side : {'L', 'R'}) {
    problem p = make_problem(side, 'L', 'T', 'N', side == 'L' ? 270 : 6, side == 'L' ? 6 : 270, 41);
    const std::vector<float> b0 = p.b;
    qvn::l3_block_level lv[2] = {};
    int64_t diag_bytes, solve_bytes;
    qvn::avx::ctrsm_avx_levels(side == 'L', false, p.m, p.n, lv, &diag_bytes, &solve_bytes);
    ASSERT_LE(static_cast<size_t>(diag_bytes + solve_bytes), bytes);
    for (auto& l : lv) {
      l.work_diag = buf.data(), l.work_solve = buf.data() + diag_bytes;
      l.work_diag_bytes = diag_bytes, l.work_solve_bytes = solve_bytes;
    }
    const char upper = 0, nt = 0, tt = 1;
    const int64_t last = 1;
    (side == 'L' ? qvn::avx::ctrsm_recursive_left_avx : qvn::avx::ctrsm_recursive_right_avx)(
        &upper, &nt, &tt, &p.diag, &p.m, &p.n, k_one, p.a.data(), &p.lda, p.b.data(), &p.ldb, 0,
        &last, lv, nullptr);
    EXPECT_LT(residual(p, b0, {1.0f, 0.0f}), 4e-6L) << side;
  }
}

// The level records and area sizes at the edges of the size classes.
TEST(CtrsmAvx, LevelTable) {
  struct row {
    char side;
    int64_t m, n;
    int64_t blk0, blk1;  // along the triangle, levels 0 and 1
    uint64_t bytes;      // the buffer asked for
  };
  const row rows[] = {
      {'L', 255, 9, 256, 256, 548864},    {'L', 256, 9, 128, 128, 217088},
      {'L', 4095, 9, 128, 128, 217088},   {'L', 4096, 9, 512, 128, 217088},
      {'R', 9, 255, 256, 256, 548864},    {'R', 9, 256, 128, 128, 217088},
      {'R', 9, 511, 128, 128, 217088},    {'R', 9, 512, 128, 32, 54272},
      {'R', 199, 2047, 128, 32, 54272},   {'R', 200, 2047, 128, 32, 54272},
      {'R', 199, 2048, 128, 32, 54272},   {'R', 200, 2048, 512, 128, 217088},
      {'R', 199, 4095, 128, 32, 54272},   {'R', 200, 4095, 512, 128, 217088},
      {'R', 199, 4096, 512, 128, 217088}, {'R', 200, 4096, 512, 128, 217088},
  };
  for (const row& r : rows)
    for (bool nt : {true, false}) {
      qvn::l3_block_level lv[2] = {};
      int64_t diag_bytes = 0, solve_bytes = 0;
      qvn::avx::ctrsm_avx_levels(r.side == 'L', nt, r.m, r.n, lv, &diag_bytes, &solve_bytes);
      const bool left = r.side == 'L';
      for (int j = 0; j < 2; ++j) {
        const int64_t blk = j == 0 ? r.blk0 : r.blk1;
        EXPECT_EQ(left ? lv[j].row_block : lv[j].col_block, blk) << r.side << r.m << "x" << r.n;
        EXPECT_EQ(left ? lv[j].col_block : lv[j].row_block, 512);
        // Every update follows the solve of its block.
        EXPECT_EQ(lv[j].row_panel, left ? !nt : nt);
      }
      EXPECT_EQ(static_cast<uint64_t>(diag_bytes + solve_bytes + 16384), r.bytes) << r.side << r.m << "x" << r.n;
    }
}

// The buffer asked for follows the last level's block order s:
// 548,864 bytes for 256, 217,088 for 128, 54,272 for 32.
TEST(CtrsmAvx, BufferRequestFollowsTheLevelTable) {
  QVN_REQUIRE_TARGET(target::avx);
  struct req {
    char side;
    int64_t m, n;
    uint64_t bytes;
  };
  const req reqs[] = {{'L', 255, 1, 548864}, {'L', 256, 1, 217088}, {'R', 1, 255, 548864},
                      {'R', 1, 256, 217088}, {'R', 1, 511, 217088}, {'R', 1, 512, 54272}};
  for (const req& r : reqs) {
    problem p = make_problem(r.side, 'L', 'N', 'U', r.m, r.n, 4);
    qvn::mem_buffer_release_thread();
    variant(p, k_one);
    qvn::mem_cache_view v;
    ASSERT_TRUE(qvn::mem_cache_view_get(0, &v));
    bool seen = false;
    for (int i = 0; i < v.count && i < 5; ++i) seen = seen || v.requested[i] == r.bytes;
    EXPECT_TRUE(seen) << r.side << " m=" << r.m << " n=" << r.n;
  }
}

}  // namespace

}  // namespace test_ctrsm_avx

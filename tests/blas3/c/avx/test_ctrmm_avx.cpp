// The CTRMM variant of the avx target with its two recursions: bitwise
// against a reference walk (the block order, the products and the leaves
// written out from the blocking rules, the products through the target's
// own CGEMM), then against a long-double product for accuracy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/ctrmm_avx.h"
#include "blas3/c/avx/ctrmm_avx_ref.h"
#include "blas3/c/kobj/cl3_kobj.h"
#include "support/child.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace test_ctrmm_avx {

namespace {

using ctrmm_avx_ref::cx;
using qvn_test::target;
namespace R = ctrmm_avx_ref;

const float one[2] = {1.0f, 0.0f};

bool up_is(char c, char u) { return (c & ~0x20) == u; }

// ---- the reference walk -----------------------------------------------------------------------
struct walk {
  bool upper, opn, opt, unit_left, nonunit_right;
  int op() const { return opn ? R::op_n : opt ? R::op_t : R::op_c; }
  const char* letter() const { return opn ? "N" : opt ? "T" : "C"; }
  bool op_upper() const { return upper == opn; }
};

// Side L: row blocks of 256, 32, 8 (from the level given), columns 1000 at
// a time; after each block the rows finished so far take the next block's
// contribution.
void ref_left(const walk& w, int64_t m, int64_t n, const float* a, int64_t lda, float* b,
              int64_t ldb, int level) {
  static const int64_t mbs[3] = {256, 32, 8};
  if (m <= 0 || n <= 0) return;
  const int64_t mb = mbs[level];
  const bool leaf = level == 2 || m <= 8;
  auto A = [&](int64_t i, int64_t k) { return a + 2 * (i + k * lda); };
  for (int64_t c0 = 0; c0 < n; c0 += 1000) {
    const int64_t nc = std::min<int64_t>(1000, n - c0);
    auto B = [&](int64_t i) { return b + 2 * (i + c0 * ldb); };
    std::vector<std::pair<int64_t, int64_t>> blocks;  // [s, e)
    if (w.op_upper())
      for (int64_t s = 0; s < m; s += mb) blocks.push_back({s, std::min(m, s + mb)});
    else
      for (int64_t e = m; e > 0; e -= mb) blocks.push_back({std::max<int64_t>(0, e - mb), e});
    for (size_t q = 0; q < blocks.size(); ++q) {
      const int64_t s = blocks[q].first, e = blocks[q].second, h = e - s;
      if (leaf) R::left_leaf(w.upper, w.op(), w.unit_left, h, nc, A(s, s), lda, B(s), ldb);
      else ref_left(w, h, nc, A(s, s), lda, B(s), ldb, level + 1);
      if (q + 1 == blocks.size()) continue;
      const int64_t x = blocks[q + 1].first, k = blocks[q + 1].second - x;
      if (w.op_upper()) {
        qvn::avx::cgemm_avx(w.letter(), "N", &e, &nc, &k, one, w.upper ? A(0, e) : A(e, 0), &lda,
                            B(x), &ldb, one, B(0), &ldb);
      } else {
        const int64_t mu = m - s;
        qvn::avx::cgemm_avx(w.letter(), "N", &mu, &nc, &k, one, w.upper ? A(x, s) : A(s, x), &lda,
                            B(x), &ldb, one, B(s), &ldb);
      }
    }
  }
}

// Side R: column blocks of 256, 32, 8, all rows at once; after each block
// the columns finished so far take the next block's contribution.
void ref_right(const walk& w, int64_t m, int64_t n, cx al, const float* a, int64_t lda, float* b,
               int64_t ldb, int level) {
  static const int64_t nbs[3] = {256, 32, 8};
  if (m <= 0 || n <= 0) return;
  const int64_t nb = nbs[level];
  const bool leaf = level == 2 || n <= 8;
  auto A = [&](int64_t i, int64_t k) { return a + 2 * (i + k * lda); };
  auto B = [&](int64_t j) { return b + 2 * j * ldb; };
  const bool forward = !w.op_upper();
  std::vector<std::pair<int64_t, int64_t>> blocks;
  if (forward)
    for (int64_t s = 0; s < n; s += nb) blocks.push_back({s, std::min(n, s + nb)});
  else
    for (int64_t e = n; e > 0; e -= nb) blocks.push_back({std::max<int64_t>(0, e - nb), e});
  for (size_t q = 0; q < blocks.size(); ++q) {
    const int64_t s = blocks[q].first, e = blocks[q].second, wd = e - s;
    if (leaf)
      R::right_small(w.upper, w.op(), w.nonunit_right, m, wd, al, A(s, s), lda, B(s), ldb);
    else
      ref_right(w, m, wd, al, A(s, s), lda, B(s), ldb, level + 1);
    if (q + 1 == blocks.size()) continue;
    const int64_t k0 = blocks[q + 1].first, k = blocks[q + 1].second - k0;
    const int64_t d0 = forward ? 0 : s, d = forward ? e : n - s;
    const float* ap = w.opn ? A(k0, d0) : A(d0, k0);
    qvn::avx::cgemm_avx("N", w.letter(), &m, &d, &k, &al.re, B(k0), &ldb, ap, &lda, one, B(d0),
                        &ldb);
  }
}

void ref_variant(char side, char uplo, char transa, char diag, int64_t m, int64_t n, cx al,
                 const float* a, int64_t lda, float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  if (al.re == 0.0f && al.im == 0.0f) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[2 * (i + j * ldb)] = b[2 * (i + j * ldb) + 1] = 0.0f;
    return;
  }
  const walk w{up_is(uplo, 'U'), up_is(transa, 'N'), up_is(transa, 'T'), up_is(diag, 'U'),
               diag == 'N' || diag == 'n'};
  if (up_is(side, 'L')) {
    if (!(al.re == 1.0f && al.im == 0.0f))
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) R::st(b + 2 * (i + j * ldb), R::mul(al, R::ld(b + 2 * (i + j * ldb))));
    ref_left(w, m, n, a, lda, b, ldb, m >= 256 ? 0 : m >= 32 ? 1 : m >= 8 ? 2 : 0);
  } else {
    ref_right(w, m, n, al, a, lda, b, ldb, n > 256 ? 0 : n > 32 ? 1 : 2);
  }
}

void call(char side, char uplo, char transa, char diag, int64_t m, int64_t n, cx al,
          const float* a, int64_t lda, float* b, int64_t ldb) {
  qvn::avx::ctrmm_avx(&side, &uplo, &transa, &diag, &m, &n, &al.re, a, &lda, b, &ldb, 1, 1, 1, 1);
}

struct problem {
  std::vector<float> a, b;
  int64_t lda, ldb;
  problem(int64_t order, int64_t m, int64_t n, uint32_t seed) : lda(order + 1), ldb(m + 2) {
    a.resize(static_cast<size_t>(2 * lda * order));
    b.resize(static_cast<size_t>(2 * ldb * n));
    // Modest entries: the products of large triangles stay well scaled.
    ctrsm_ref::fill_wide(a.data(), static_cast<int64_t>(a.size()), seed, -3, 0);
    ctrsm_ref::fill_wide(b.data(), static_cast<int64_t>(b.size()), seed + 1, -2, 2);
  }
};

const char sides[] = {'L', 'R'}, uplos[] = {'U', 'L'}, transes[] = {'N', 'T', 'C'},
           diags[] = {'N', 'U'};

// Every side, triangle, op and diagonal, at orders around the block edges
// of each level and through every start level, bitwise.
TEST(CtrmmAvx, MatchesTheBlockWalkBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  struct dims { int64_t m, n; };
  const dims left[] = {{7, 5}, {8, 3}, {9, 6}, {20, 4}, {33, 3}, {70, 5}, {255, 2}, {300, 3}};
  const dims right[] = {{5, 8}, {3, 9}, {6, 20}, {1, 33}, {4, 40}, {7, 256}, {2, 300}};
  const cx alphas[] = {{1.0f, 0.0f}, {0.625f, -1.25f}};
  uint32_t seed = 1000;
  for (char side : sides)
    for (char uplo : uplos)
      for (char tr : transes)
        for (char dg : diags) {
          const dims* list = side == 'L' ? left : right;
          const size_t count = side == 'L' ? std::size(left) : std::size(right);
          for (size_t c = 0; c < count; ++c) {
            const int64_t m = list[c].m, n = list[c].n, order = side == 'L' ? m : n;
            const cx al = alphas[(seed++) % 2];
            problem p(order, m, n, seed);
            std::vector<float> want = p.b;
            ref_variant(side, uplo, tr, dg, m, n, al, p.a.data(), p.lda, want.data(), p.ldb);
            call(side, uplo, tr, dg, m, n, al, p.a.data(), p.lda, p.b.data(), p.ldb);
            ASSERT_TRUE(ctrsm_ref::same_bits(p.b.data(), want.data(), static_cast<int64_t>(want.size())))
                << side << uplo << tr << dg << " m " << m << " n " << n;
          }
        }
}

// Columns past 1000 on the left go in further chunks, each finished before
// the next; lower-case letters, whole words and any other op letter (the
// conjugate transpose) read like their upper-case first letters.
TEST(CtrmmAvx, ChunksAndLetters) {
  QVN_REQUIRE_TARGET(target::avx);
  {
    const int64_t m = 9, n = 2100;
    problem p(m, m, n, 77);
    std::vector<float> want = p.b;
    const cx al{-0.5f, 0.75f};
    ref_variant('L', 'U', 'T', 'N', m, n, al, p.a.data(), p.lda, want.data(), p.ldb);
    call('L', 'U', 'T', 'N', m, n, al, p.a.data(), p.lda, p.b.data(), p.ldb);
    EXPECT_TRUE(ctrsm_ref::same_bits(p.b.data(), want.data(), static_cast<int64_t>(want.size())));
  }
  const char* words[][4] = {{"left", "upper", "no transpose", "non-unit"},
                            {"right", "lower", "x", "unit"},
                            {"r", "u", "c", "n"}};
  const char first[][4] = {{'L', 'U', 'N', 'N'}, {'R', 'L', 'C', 'U'}, {'R', 'U', 'C', 'N'}};
  for (int w = 0; w < 3; ++w) {
    const int64_t m = 12, n = 11, order = 12;
    problem p(order, m, n, 80 + w);
    std::vector<float> want = p.b;
    const cx al{1.5f, 0.25f};
    ref_variant(first[w][0], first[w][1], first[w][2], first[w][3], m, n, al, p.a.data(), p.lda,
                want.data(), p.ldb);
    qvn::avx::ctrmm_avx(words[w][0], words[w][1], words[w][2], words[w][3], &m, &n, &al.re,
                        p.a.data(), &p.lda, p.b.data(), &p.ldb, 5, 5, 12, 8);
    EXPECT_TRUE(ctrsm_ref::same_bits(p.b.data(), want.data(), static_cast<int64_t>(want.size())))
        << words[w][0];
  }
}

// Alpha zero fills B with zeros without reading it; empty sizes leave B
// alone even then; a NaN part keeps alpha from counting as zero.
TEST(CtrmmAvx, AlphaZeroAndEmptySizes) {
  QVN_REQUIRE_TARGET(target::avx);
  const float qnan = std::numeric_limits<float>::quiet_NaN();
  for (char side : sides) {
    const int64_t m = 6, n = 10, lda = 10, ldb = 7;
    std::vector<float> a(2 * 100, 1.0f), b(2 * ldb * n, qnan);
    call(side, 'U', 'N', 'N', m, n, {0.0f, -0.0f}, nullptr, lda, b.data(), ldb);  // A unread
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < ldb; ++i) {
        const float* v = &b[2 * (i + j * ldb)];
        if (i < m) EXPECT_TRUE(v[0] == 0.0f && !std::signbit(v[0]) && v[1] == 0.0f && !std::signbit(v[1]));
        else EXPECT_TRUE(std::isnan(v[0]));
      }
    std::vector<float> c(2 * ldb * n, 2.0f);
    call(side, 'L', 'T', 'U', m, n, {0.0f, qnan}, a.data(), lda, c.data(), ldb);
    EXPECT_TRUE(std::isnan(c[0]));
    for (int64_t mm : {0, -3})
      for (int64_t nn : {0, 4}) {
        std::vector<float> d(2 * ldb * n, 3.0f);
        call(side, 'U', 'C', 'N', mm, nn, {0.0f, 0.0f}, nullptr, lda, d.data(), ldb);
        call(side, 'U', 'C', 'N', nn, mm, {2.0f, 0.0f}, nullptr, lda, d.data(), ldb);
        for (float v : d) EXPECT_EQ(v, 3.0f);
      }
  }
}

// The dispatcher sends CPU-type code 4 to this variant.
TEST(CtrmmAvx, DispatchedForItsCpuType) {
  QVN_REQUIRE_TARGET(target::avx);
  const auto r = qvn_test::run_in_child(
      [] {
        const int64_t m = 11, n = 13;
        problem p(n, m, n, 5), q(n, m, n, 5);
        const cx al{0.5f, -2.0f};
        call('R', 'L', 'C', 'N', m, n, al, p.a.data(), p.lda, p.b.data(), p.ldb);
        char s = 'R', u = 'L', t = 'C', d = 'N';
        qvn::ctrmm_dispatch(&s, &u, &t, &d, &m, &n, &al.re, q.a.data(), &q.lda, q.b.data(), &q.ldb,
                            1, 1, 1, 1);
        std::exit(ctrsm_ref::same_bits(p.b.data(), q.b.data(), static_cast<int64_t>(p.b.size())) ? 0 : 3);
      },
      {{"QVN_DEBUG_CPU_TYPE", "4"}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
}

// Accuracy of whole products, against long double.
TEST(CtrmmAvx, AgreesWithLongDouble) {
  QVN_REQUIRE_TARGET(target::avx);
  struct acase { char side, uplo, tr, dg; int64_t m, n; };
  const acase cases[] = {{'L', 'U', 'N', 'N', 260, 7},  {'L', 'L', 'C', 'U', 270, 5},
                         {'R', 'L', 'T', 'N', 6, 265},  {'R', 'U', 'C', 'U', 5, 290},
                         {'L', 'L', 'N', 'N', 40, 33},  {'R', 'U', 'N', 'N', 40, 33}};
  for (const acase& c : cases) {
    const int64_t order = c.side == 'L' ? c.m : c.n;
    problem p(order, c.m, c.n, static_cast<uint32_t>(order * 3 + c.n));
    const std::vector<float> b0 = p.b;
    const cx al{0.75f, 0.5f};
    call(c.side, c.uplo, c.tr, c.dg, c.m, c.n, al, p.a.data(), p.lda, p.b.data(), p.ldb);
    const bool left = c.side == 'L', up = c.uplo == 'U', nt = c.tr == 'N', cj = c.tr == 'C';
    auto opA = [&](int64_t i, int64_t k, long double& re, long double& im) {
      const int64_t r = nt ? i : k, col = nt ? k : i;
      if (up ? r > col : r < col) { re = im = 0; return; }
      if (r == col && c.dg == 'U') { re = 1; im = 0; return; }
      re = p.a[2 * (r + col * p.lda)];
      im = p.a[2 * (r + col * p.lda) + 1];
      if (cj) im = -im;
    };
    long double worst = 0;
    for (int64_t j = 0; j < c.n; ++j)
      for (int64_t i = 0; i < c.m; ++i) {
        if (!qvn_test::check_entry(i, j, c.m, c.n, c.m * c.n * order)) continue;
        long double sr = 0, si = 0, mag = 0;
        for (int64_t k = 0; k < order; ++k) {
          long double ar, ai;
          const float* x;
          if (left) opA(i, k, ar, ai), x = &b0[2 * (k + j * p.ldb)];
          else opA(k, j, ar, ai), x = &b0[2 * (i + k * p.ldb)];
          sr += ar * x[0] - ai * x[1];
          si += ar * x[1] + ai * x[0];
          mag += (std::fabs(ar) + std::fabs(ai)) * (std::fabs(x[0]) + std::fabs(x[1]));
        }
        const long double tr = al.re * sr - al.im * si, ti = al.re * si + al.im * sr;
        const float* got = &p.b[2 * (i + j * p.ldb)];
        const long double err = std::fabs(got[0] - tr) + std::fabs(got[1] - ti);
        if (mag > 0) worst = std::max(worst, err / (mag * 1.25L));
      }
    EXPECT_LT(worst, 8.0L * order * std::numeric_limits<float>::epsilon())
        << c.side << c.uplo << c.tr << c.dg;
  }
}

}  // namespace

}  // namespace test_ctrmm_avx

// The DGEMM direct kernels of the avx2, avx512 and avx512_tkr targets: every kernel of
// the three tables equals its reference program bit for bit over the row
// blocks, masks and column tails (inputs on which the other sum forms round
// differently), never touches memory outside A, B and C, takes the copying
// path with the same bits, and the direct road of the DGEMM variant strings
// them together as the driver's split rule says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blas3/d/dgemm.h"
#include "blas3/framework/kset/ddirect.h"
#include "blas3/framework/kset/ddirect_ref.h"
#include "blas3/framework/dl3x_members.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ddirect {

namespace {

using qvn::ref::ddirect_acc;
using qvn::ref::ddirect_beta;
using qvn_test::target;
using form_fn = ddirect_acc (*)(int64_t, int64_t, int64_t, int64_t);

struct member {
  const char* name;
  target tgt;
  bool ta, tb;
  ddirect_beta bf;
  qvn::ddirect_sig* fn;
  form_fn form;
  int64_t cols;  // column block of the target
};

#define QVN_DDIRECT_ROW(t, tg, suffix, bf, cols)                                                 \
  {#t " nn " #suffix, tg, false, false, bf, qvn::t::dgemm_direct_nn_##suffix##_##t,              \
   qvn::ref::ddirect_form_##t, cols},                                                            \
      {#t " nt " #suffix, tg, false, true, bf, qvn::t::dgemm_direct_nt_##suffix##_##t,           \
       qvn::ref::ddirect_form_##t, cols},                                                        \
      {#t " tn " #suffix, tg, true, false, bf, qvn::t::dgemm_direct_tn_##suffix##_##t,           \
       qvn::ref::ddirect_form_##t, cols},                                                        \
      {#t " tt " #suffix, tg, true, true, bf, qvn::t::dgemm_direct_tt_##suffix##_##t,            \
       qvn::ref::ddirect_form_##t, cols}

const member k_members[] = {
    QVN_DDIRECT_ROW(avx2, target::avx2, beta0, ddirect_beta::zero, 6),
    QVN_DDIRECT_ROW(avx2, target::avx2, beta1, ddirect_beta::one, 6),
    QVN_DDIRECT_ROW(avx2, target::avx2, beta, ddirect_beta::general, 6),
    QVN_DDIRECT_ROW(avx512, target::avx512, beta0, ddirect_beta::zero, 8),
    QVN_DDIRECT_ROW(avx512, target::avx512, beta1, ddirect_beta::one, 8),
    QVN_DDIRECT_ROW(avx512, target::avx512, beta, ddirect_beta::general, 8),
    QVN_DDIRECT_ROW(avx512_tkr, target::avx512_tkr, beta0, ddirect_beta::zero, 8),
    QVN_DDIRECT_ROW(avx512_tkr, target::avx512_tkr, beta1, ddirect_beta::one, 8),
    QVN_DDIRECT_ROW(avx512_tkr, target::avx512_tkr, beta, ddirect_beta::general, 8),
};

void PrintTo(const member& m, std::ostream* os) { *os << m.name; }

// Values spread over binades with full mantissas, so that a product rounded
// before its addition, a sum split by parity and a single chain give
// different bits in most elements.
std::vector<double> spread(size_t count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> e(-6, 6);
  std::vector<double> v(count);
  for (double& d : v) d = std::ldexp(1 + u(rng), e(rng)) * (u(rng) < 0 ? -1 : 1);
  return v;
}

constexpr double kSentinel = -1234.5;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct shape {
  int64_t m, n, k;
};

// Stored sizes of op(A) (m x k) and op(B) (k x n).
int64_t rows_a(const member& mb, const shape& s) { return mb.ta ? s.k : s.m; }
int64_t cols_a(const member& mb, const shape& s) { return mb.ta ? s.m : s.k; }
int64_t rows_b(const member& mb, const shape& s) { return mb.tb ? s.n : s.k; }
int64_t cols_b(const member& mb, const shape& s) { return mb.tb ? s.k : s.n; }

double beta_of(const member& mb, bool nan_beta) {
  switch (mb.bf) {
    case ddirect_beta::zero:
      return nan_beta ? kNaN : 0.0;  // the beta-zero kernels never look at it
    case ddirect_beta::one:
      return 1.0;
    default:
      return nan_beta ? kNaN : -0.5;
  }
}

// The initial C of a case: spread values inside the block, the sentinel in
// the rows past m; for the beta-zero kernels NaN and infinity in the block.
std::vector<double> make_c(const member& mb, const shape& s, int64_t ldc) {
  std::vector<double> c = spread(size_t(ldc * s.n), 13 + s.m * s.n);
  for (int64_t j = 0; j < s.n; ++j)
    for (int64_t i = 0; i < ldc; ++i)
      if (i >= s.m)
        c[size_t(i + j * ldc)] = kSentinel;
      else if (mb.bf == ddirect_beta::zero && (i + j) % 2 == 0)
        c[size_t(i + j * ldc)] = (i % 4) ? kNaN : -std::numeric_limits<double>::infinity();
  return c;
}

::testing::AssertionResult same_bits(const member& mb, const shape& s, const double* got,
                                     const double* want, int64_t ldc, const char* what) {
  for (int64_t j = 0; j < s.n; ++j)
    for (int64_t i = 0; i < ldc; ++i) {
      const size_t e = size_t(i + j * ldc);
      if (std::memcmp(&got[e], &want[e], 8) != 0)
        return ::testing::AssertionFailure()
               << mb.name << " " << what << " m=" << s.m << " n=" << s.n << " k=" << s.k
               << ": C(" << i << ", " << j << ") is " << got[e] << ", reference " << want[e];
    }
  return ::testing::AssertionSuccess();
}

// One case on the kernel and on the reference, with leading dimensions
// `pad` past the stored rows.
::testing::AssertionResult case_matches(const member& mb, const shape& s, double alpha,
                                        int64_t pad, bool nan_beta = false) {
  const int64_t lda = rows_a(mb, s) + pad, ldb = rows_b(mb, s) + pad, ldc = s.m + pad;
  const std::vector<double> a = spread(size_t(lda * cols_a(mb, s)), 3 + s.m + 7 * s.k);
  const std::vector<double> b = spread(size_t(ldb * cols_b(mb, s)), 5 + s.n + 11 * s.k);
  std::vector<double> got = make_c(mb, s, ldc), want = got;
  const double beta = beta_of(mb, nan_beta);
  qvn::ref::ddirect_ref(mb.form, mb.bf, mb.ta, mb.tb, s.m, s.n, s.k, alpha, a.data(), lda,
                        b.data(), ldb, beta, want.data(), ldc);
  mb.fn(s.m, s.n, s.k, &alpha, a.data(), lda, b.data(), ldb, &beta, got.data(), ldc);
  return same_bits(mb, s, got.data(), want.data(), ldc,
                   (std::string("alpha=") + std::to_string(alpha) + " pad=" +
                    std::to_string(pad))
                       .c_str());
}

class Members : public ::testing::TestWithParam<member> {};

// Every row block and mask (M), the column blocks and every tail (N around
// the column block), the depth's unrolled steps and odd remainders (K), both
// leading-dimension sizes, alpha of either sign and zero.
TEST_P(Members, EqualTheirReferenceBitForBit) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  const int64_t ms[] = {1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 47, 48, 49};
  const int64_t c = mb.cols;
  const int64_t ns[] = {1, c - 1, c, c + 1, 2 * c + 1, 2 * c + 2, 3 * c + 3, c + 2};
  const int64_t ks[] = {1, 2, 7, 8, 64, 300};
  // alpha 0 never reaches a kernel from the driver; a kernel given it
  // still multiplies (0 times each sum).
  const double alphas[] = {1.0, -2.0, 0.0};
  const int64_t pads[] = {0, 3, 1};
  size_t idx = 0;
  for (int64_t m : ms)
    for (int r = 0; r < 3; ++r, ++idx) {
      const shape s{m, ns[idx % 8], ks[(idx + idx / 6) % 6]};
      EXPECT_TRUE(case_matches(mb, s, alphas[r], pads[r]));
    }
}

// Every tail width after a full column block, on row blocks of every
// height, full and masked: a tail runs in a tile at least as wide as it
// whose extra columns must neither be stored nor change the others.
TEST_P(Members, EveryTailWidthOnEveryRowBlock) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  for (int64_t m : {3, 13, 20, 24})
    for (int64_t w = 1; w < mb.cols; ++w) {
      const shape s{m, mb.cols + w, 7 + 3 * (w % 2)};
      const int64_t lda = rows_a(mb, s) + 2, ldb = rows_b(mb, s) + 2, ldc = m + 2;
      const std::vector<double> a = spread(size_t(lda * cols_a(mb, s)), 43 + m);
      // One column of B and of C past n: never read into C, never written.
      const std::vector<double> b = spread(size_t(ldb * (cols_b(mb, s) + 1)), 47 + w);
      const shape wide{m, s.n + 1, s.k};
      std::vector<double> got = make_c(mb, wide, ldc), want = got;
      const double alpha = -1.5, beta = beta_of(mb, false);
      qvn::ref::ddirect_ref(mb.form, mb.bf, mb.ta, mb.tb, m, s.n, s.k, alpha, a.data(), lda,
                            b.data(), ldb, beta, want.data(), ldc);
      mb.fn(m, s.n, s.k, &alpha, a.data(), lda, b.data(), ldb, &beta, got.data(), ldc);
      EXPECT_TRUE(same_bits(mb, wide, got.data(), want.data(), ldc, "tail"));
    }
}

// A NaN beta: the beta-zero kernels ignore it; the general kernels scale
// by it.
TEST_P(Members, NanBeta) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  if (mb.bf == ddirect_beta::one) return;
  for (const shape& s : {shape{9, 7, 3}, shape{20, 9, 8}})
    EXPECT_TRUE(case_matches(mb, s, 1.5, 1, true));
}

// Operands flush against guard pages, before and after, with leading
// dimensions equal to the stored rows: masked rows and tails load and store
// nothing past any operand.
TEST_P(Members, TouchNothingOutsideTheOperands) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  const shape shapes[] = {{1, 1, 1}, {5, 7, 3}, {7, 9, 9}, {13, 1, 2},
                          {17, 3, 5}, {23, 10, 4}, {33, 26, 3}};
  for (const shape& s : shapes)
    for (bool at_end : {true, false}) {
      const int64_t lda = rows_a(mb, s), ldb = rows_b(mb, s), ldc = s.m;
      const size_t na = size_t(lda * cols_a(mb, s)), nb = size_t(ldb * cols_b(mb, s)),
                   nc = size_t(ldc * s.n);
      qvn_test::guarded_array<double> ga(na, at_end), gb(nb, at_end), gc(nc, at_end);
      ASSERT_TRUE(ga.g.map && gb.g.map && gc.g.map);
      const std::vector<double> a = spread(na, 17 + s.m), b = spread(nb, 19 + s.n);
      std::memcpy(ga.data, a.data(), na * 8);
      std::memcpy(gb.data, b.data(), nb * 8);
      std::vector<double> want = make_c(mb, s, ldc);
      std::memcpy(gc.data, want.data(), nc * 8);
      const double alpha = 0.75, beta = beta_of(mb, false);
      qvn::ref::ddirect_ref(mb.form, mb.bf, mb.ta, mb.tb, s.m, s.n, s.k, alpha, a.data(), lda,
                            b.data(), ldb, beta, want.data(), ldc);
      mb.fn(s.m, s.n, s.k, &alpha, ga.data, lda, gb.data, ldb, &beta, gc.data, ldc);
      EXPECT_TRUE(same_bits(mb, s, gc.data, want.data(), ldc, at_end ? "at end" : "at start"));
    }
}

// op(A) as stored with its columns off the copy grid (avx2: not 32-byte
// aligned; avx512: off the 8-byte grid) and more columns than the copy
// threshold: the first tile fills the sliver buffer, the later ones read it;
// the bits are those of the reference all the same.
TEST_P(Members, CopyingPathKeepsTheBits) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  if (mb.ta) return;
  for (const shape& s : {shape{13, 3 * mb.cols + 1, 9}, shape{29, 4 * mb.cols, 17}}) {
    const int64_t lda = s.m + 1, ldb = rows_b(mb, s), ldc = s.m;
    const std::vector<double> a = spread(size_t(lda * s.k), 23 + s.m);
    const std::vector<double> b = spread(size_t(ldb * cols_b(mb, s)), 29 + s.n);
    // A 4 bytes off the 8-byte grid.
    std::vector<unsigned char> raw(a.size() * 8 + 16);
    unsigned char* ap = raw.data() + (8 - reinterpret_cast<uintptr_t>(raw.data()) % 8) + 4;
    std::memcpy(ap, a.data(), a.size() * 8);
    std::vector<double> got = make_c(mb, s, ldc), want = got;
    const double alpha = -1.25, beta = beta_of(mb, false);
    qvn::ref::ddirect_ref(mb.form, mb.bf, false, mb.tb, s.m, s.n, s.k, alpha, a.data(), lda,
                          b.data(), ldb, beta, want.data(), ldc);
    mb.fn(s.m, s.n, s.k, &alpha, reinterpret_cast<const double*>(ap), lda, b.data(), ldb, &beta,
          got.data(), ldc);
    EXPECT_TRUE(same_bits(mb, s, got.data(), want.data(), ldc, "copying"));
  }
}

INSTANTIATE_TEST_SUITE_P(Ddirect, Members, ::testing::ValuesIn(k_members),
                         [](const ::testing::TestParamInfo<member>& i) {
                           std::string s = i.param.name;
                           for (char& ch : s)
                             if (ch == ' ') ch = '_';
                           return s;
                         });

// ---- the direct road of the DGEMM variants -----------------------------------------------------
// The driver's split of one dimension: blocks of B while at least L remain,
// the tail above H in two near-equal halves.
struct split3 {
  int64_t lim, blk, half;
};
std::vector<std::pair<int64_t, int64_t>> blocks(int64_t total, split3 s) {
  std::vector<std::pair<int64_t, int64_t>> out;
  for (int64_t at = 0; at < total;) {
    const int64_t rest = total - at;
    const int64_t len = rest >= s.lim ? s.blk : rest > s.half ? (rest + 1) / 2 : rest;
    out.push_back({at, len});
    at += len;
  }
  return out;
}

struct road_target {
  const char* name;
  target tgt;
  qvn::gemm_sig<double>* variant;
  qvn::dgemm_road_fn road;
  form_fn form;
  split3 depth[2][2], col[2][2];  // [op(A) transposed][op(B) transposed]
};

// The first depth block of every C block through the table of its beta, the
// later ones adding through the beta-one kernels, each block with the
// element forms of its own tiles.
void road_reference(const road_target& rt, bool ta, bool tb, int64_t m, int64_t n, int64_t k,
                    double alpha, const double* a, int64_t lda, const double* b, int64_t ldb,
                    double beta, double* c, int64_t ldc) {
  const ddirect_beta first =
      beta == 0.0 ? ddirect_beta::zero : beta == 1.0 ? ddirect_beta::one : ddirect_beta::general;
  const split3 rows{8064, 4032, 6048};
  for (auto kb : blocks(k, rt.depth[ta][tb]))
    for (auto ib : blocks(m, rows))
      for (auto jb : blocks(n, rt.col[ta][tb])) {
        const double* ab = ta ? a + kb.first + ib.first * lda : a + ib.first + kb.first * lda;
        const double* bb = tb ? b + jb.first + kb.first * ldb : b + kb.first + jb.first * ldb;
        qvn::ref::ddirect_ref(rt.form, kb.first == 0 ? first : ddirect_beta::one, ta, tb,
                              ib.second, jb.second, kb.second, alpha, ab, lda, bb, ldb, beta,
                              c + ib.first + jb.first * ldc, ldc);
      }
}

TEST(DdirectRoad, VariantsRunTheKernelsBlockByBlock) {
  const road_target targets[] = {
      {"avx2", target::avx2, qvn::avx2::dgemm_avx2, qvn::dgemm_road_avx2, qvn::ref::ddirect_form_avx2,
       {{{512, 256, 256}, {192, 96, 96}}, {{384, 192, 192}, {192, 96, 96}}},
       {{{96, 48, 72}, {96, 48, 72}}, {{192, 96, 144}, {192, 96, 144}}}},
      {"avx512", target::avx512, qvn::avx512::dgemm_avx512, qvn::dgemm_road_avx512, qvn::ref::ddirect_form_avx512,
       {{{768, 384, 384}, {768, 384, 384}}, {{384, 192, 192}, {384, 192, 192}}},
       {{{128, 64, 96}, {128, 64, 96}}, {{768, 384, 576}, {768, 384, 576}}}},
      {"avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::dgemm_avx512_tkr,
       qvn::dgemm_road_avx512_tkr, qvn::ref::ddirect_form_avx512_tkr,
       {{{256, 128, 128}, {192, 96, 96}}, {{384, 192, 192}, {192, 96, 96}}},
       {{{128, 64, 96}, {128, 64, 96}}, {{192, 96, 144}, {192, 96, 144}}}},
  };
  // Shapes the variants send down the direct road (small, or thin in M or
  // N), with depth and column splits; `on` has bit t set when target t of
  // the list above takes the direct road for it.
  struct call {
    const char *ta, *tb;
    int64_t m, n, k;
    double beta;
    unsigned on;
  };
  const call calls[] = {
      {"N", "N", 17, 100, 600, -0.5, 7}, {"N", "T", 13, 19, 250, 0.0, 7},
      {"T", "N", 9, 150, 200, 1.0, 3},   {"C", "T", 25, 20, 390, -0.5, 7},
      {"T", "c", 150, 100, 151, 0.0, 2}, {"T", "c", 30, 30, 6, 0.0, 5},
      {"n", "N", 40, 7, 9, 1.0, 7},      {"T", "N", 40, 30, 300, -0.5, 4},
  };
  for (size_t t = 0; t < std::size(targets); ++t) {
    const road_target& rt = targets[t];
    if (!qvn_test::can_run_case(rt.tgt, "direct road of", rt.name)) continue;
    for (const call& cl : calls) {
      if (!(cl.on >> t & 1)) continue;
      const bool ta = (cl.ta[0] & ~0x20) != 'N', tb = (cl.tb[0] & ~0x20) != 'N';
      const int64_t lda = (ta ? cl.k : cl.m) + 1, ldb = (tb ? cl.n : cl.k) + 2, ldc = cl.m + 3;
      const std::vector<double> a = spread(size_t(lda * (ta ? cl.m : cl.k)), 31 + cl.m);
      const std::vector<double> b = spread(size_t(ldb * (tb ? cl.k : cl.n)), 37 + cl.n);
      std::vector<double> got = spread(size_t(ldc * cl.n), 41), want = got;
      if (cl.beta == 0.0) got[0] = want[0] = kNaN;
      const double alpha = 1.5;
      ASSERT_EQ(static_cast<int>(rt.road(cl.ta, cl.tb, cl.m, cl.n, cl.k, alpha, cl.beta, 0x1F80)),
                static_cast<int>(qvn::dgemm_road::direct))
          << rt.name << " " << cl.ta << cl.tb << " m=" << cl.m << " n=" << cl.n;
      road_reference(rt, ta, tb, cl.m, cl.n, cl.k, alpha, a.data(), lda, b.data(), ldb, cl.beta,
                     want.data(), ldc);
      rt.variant(cl.ta, cl.tb, &cl.m, &cl.n, &cl.k, &alpha, a.data(), &lda, b.data(), &ldb,
                 &cl.beta, got.data(), &ldc);
      EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * 8), 0)
          << rt.name << " " << cl.ta << cl.tb << " m=" << cl.m << " n=" << cl.n << " k=" << cl.k;
    }
  }
}

}  // namespace

#undef QVN_DDIRECT_ROW

}  // namespace test_ddirect

// The right-side roads and the variant of the mc target's CTRMM: the
// unblocked multiply bit for bit against its reference program (every
// triangle, op and diagonal, lower-case letters too); the panel drivers and
// the variant against the long-double product around their block edges
// (groups of 4, slices of 192, blocks of 128), the variant's roads (alpha
// zero, the small kernels, no work buffer) against the routines they hand
// the call to.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "blas3/c/mc/cl3_kobj_mc.h"
#include "ctrmm_mc_ref.h"
#include "ctrmm_mc_test_util.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrmm_mc {

namespace {

using namespace ctrmm_mc_test;
using ctrmm_mc_ref::cx;
using ctrmm_mc_ref::fill;
using ctrmm_mc_ref::fill_triangle;
using ctrmm_mc_ref::first_diff;

struct problem {
  int64_t m, n, na, lda, ldb;
  std::vector<float> a, b0, b;
  problem(bool left, char uplo, bool unit, int64_t m_, int64_t n_, uint32_t seed)
      : m(m_), n(n_), na(left ? m_ : n_), lda(na + 1), ldb(m_ + 2) {
    a.resize(2 * lda * (na > 0 ? na : 1));
    if (na > 0) fill_triangle(a.data(), na, lda, uplo == 'U', unit, seed);
    b0.resize(2 * ldb * (n > 0 ? n : 1));
    fill(b0.data(), static_cast<int64_t>(b0.size()), seed + 3);
    b = b0;
  }
  bool close(bool left, char uplo, char op, bool unit, cx alpha) const {
    return ctrmm_mc_ref::close_to_product(left, uplo, op, unit, m, n, alpha, a.data(), lda,
                                          b0.data(), b.data(), ldb);
  }
};

struct letters {
  char uplo, op;
};
const letters k_cases[] = {{'U', 'N'}, {'L', 'N'}, {'U', 'T'}, {'L', 'T'}, {'U', 'C'}, {'L', 'C'}};

class CtrmmMc : public ::testing::Test {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

// ---- the unblocked right-side multiply ---------------------------------------------------------

TEST_F(CtrmmMc, UnblockedMatchesTheReferenceForEveryCase) {
  uint32_t seed = 11;
  for (const letters& c : k_cases)
    for (char diag : {'N', 'n', 'U'})
      for (cx alpha : {cx{1.0f, 0.0f}, cx{-0.7f, 0.35f}})
        for (int64_t m : {0, 1, 3, 8, 13, 22})
          for (int64_t n : {1, 2, 5, 10}) {
            const bool unit = diag == 'U';
            problem p(false, c.uplo, unit, m, n, seed++);
            std::vector<float> r = p.b;
            const char side = 'r', uplo = char(c.uplo | 0x20), op = seed % 2 ? c.op : char(c.op | 0x20);
            const float al[2] = {alpha.re, alpha.im};
            qvn::mc::ctrmm_unblocked_right_mc(&side, &uplo, &op, &diag, &m, &n, al, p.a.data(),
                                              &p.lda, p.b.data(), &p.ldb);
            ctrmm_mc_ref::unblocked_right(c.uplo, c.op, diag, m, n, alpha, p.a.data(), p.lda,
                                          r.data(), p.ldb);
            ASSERT_EQ(first_diff(p.b.data(), r.data(), int64_t(r.size())), -1)
                << c.uplo << c.op << diag << " m=" << m << " n=" << n << " alpha=" << alpha.re;
            ASSERT_TRUE(p.close(false, c.uplo, c.op, unit, alpha)) << c.uplo << c.op << diag;
          }
}

// Alpha exactly one with a unit diagonal: op N still multiplies every
// element by one (an infinite part turns the other into NaN); op T/C skips
// the scaling and keeps the bits.
TEST_F(CtrmmMc, UnblockedUnitAlphaOneScalesOnlyForOpN) {
  const float inf = std::numeric_limits<float>::infinity();
  const int64_t m = 1, n = 1, lda = 1, ldb = 1;
  const float a[2] = {std::nanf(""), std::nanf("")};
  const float one[2] = {1.0f, -0.0f};
  for (char op : {'N', 'T', 'C'}) {
    float b[2] = {inf, 1.0f};
    qvn::mc::ctrmm_unblocked_right_mc("R", "U", &op, "U", &m, &n, one, a, &lda, b, &ldb);
    EXPECT_EQ(b[0], inf) << op;
    if (op == 'N')
      EXPECT_TRUE(std::isnan(b[1])) << op;
    else
      EXPECT_EQ(b[1], 1.0f) << op;
  }
}

// B dense against a guard page at either end.
TEST_F(CtrmmMc, UnblockedStaysInsideB) {
  for (const letters& c : k_cases)
    for (bool at_end : {true, false}) {
      const int64_t m = 13, n = 5, lda = 5;
      std::vector<float> a(2 * lda * n);
      fill_triangle(a.data(), n, lda, c.uplo == 'U', false, 17);
      qvn_test::guarded_array<float> gb(2 * m * n, at_end);
      fill(gb.data, 2 * m * n, 18);
      std::vector<float> r(gb.data, gb.data + 2 * m * n);
      const float al[2] = {0.25f, -2.0f};
      qvn::mc::ctrmm_unblocked_right_mc("R", &c.uplo, &c.op, "N", &m, &n, al, a.data(), &lda,
                                        gb.data, &m);
      ctrmm_mc_ref::unblocked_right(c.uplo, c.op, 'N', m, n, cx{0.25f, -2.0f}, a.data(), lda,
                                    r.data(), m);
      ASSERT_EQ(first_diff(gb.data, r.data(), 2 * m * n), -1) << c.uplo << c.op;
    }
}

// The left side, which the variant never sends here, still gives the
// product.
TEST_F(CtrmmMc, UnblockedServesTheLeftSideToo) {
  for (const letters& c : k_cases)
    for (char diag : {'N', 'U'})
      for (cx alpha : {cx{1.0f, 0.0f}, cx{-0.7f, 0.35f}}) {
        problem p(true, c.uplo, diag == 'U', 9, 4, 61);
        const float al[2] = {alpha.re, alpha.im};
        qvn::mc::ctrmm_unblocked_right_mc("l", &c.uplo, &c.op, &diag, &p.m, &p.n, al, p.a.data(),
                                          &p.lda, p.b.data(), &p.ldb);
        ASSERT_TRUE(p.close(true, c.uplo, c.op, diag == 'U', alpha)) << c.uplo << c.op << diag;
      }
}

// ---- the panel drivers -------------------------------------------------------------------------

// A kernel object prepared as the variant prepares it.
struct right_kobj {
  qvn::l3_kobj<float> obj;
  void* raw = nullptr;
  right_kobj() {
    qvn::l3_kobj_clear(&obj);
    qvn::cl3_kobj_fill_from(&obj, qvn::mc::cl3_kobj_rows_mc, 0);
    qvn::l3_kobj_set_blocks<float>(192, 0, 128, &obj);
    const int64_t mb = 192, nb = 0, kb = 128;
    obj.block_clip(qvn::work_a, qvn::clip_to_problem, &mb, &nb, &kb, &obj);
    obj.work_alloc(qvn::work_a, &raw, &obj);
  }
  ~right_kobj() { qvn::mem_buffer_free_call(raw); }
};

qvn::ctrmm_mc_panel_sig* const k_panels[6] = {
    qvn::mc::ctrmm_panel_right_upper_n_mc, qvn::mc::ctrmm_panel_right_lower_n_mc,
    qvn::mc::ctrmm_panel_right_upper_t_mc, qvn::mc::ctrmm_panel_right_lower_t_mc,
    qvn::mc::ctrmm_panel_right_upper_c_mc, qvn::mc::ctrmm_panel_right_lower_c_mc};

TEST_F(CtrmmMc, PanelDriversGiveTheProductAroundTheirBlockEdges) {
  right_kobj k;
  ASSERT_NE(k.raw, nullptr);
  uint32_t seed = 50;
  const cx alpha{0.8f, -0.45f};
  const float al[2] = {alpha.re, alpha.im};
  for (int ci = 0; ci < 6; ++ci)
    for (char diag : {'N', 'U'})
      for (int64_t m : {7, 193})
        for (int64_t n : {5, 9, 12, 37}) {
          const letters& c = k_cases[ci];
          problem p(false, c.uplo, diag == 'U', m, n, seed++);
          k_panels[ci](&diag, &m, &n, al, p.a.data(), &p.lda, p.b.data(), &p.ldb, &k.obj);
          ASSERT_TRUE(p.close(false, c.uplo, c.op, diag == 'U', alpha))
              << c.uplo << c.op << diag << " m=" << m << " n=" << n;
        }
  // One full block, and every GEMM update without its own work buffer.
  for (int ci = 0; ci < 6; ++ci) {
    const letters& c = k_cases[ci];
    const int64_t m = 61, n = 128;
    problem p(false, c.uplo, false, m, n, seed++);
    problem q = p;
    qvn::mem_test_fail_after(ci % 2 == 0 ? 0 : -1);
    k_panels[ci]("N", &m, &n, al, p.a.data(), &p.lda, p.b.data(), &p.ldb, &k.obj);
    qvn::mem_test_fail_after(-1);
    ASSERT_TRUE(p.close(false, c.uplo, c.op, false, alpha)) << c.uplo << c.op << " n=128";
  }
}

TEST_F(CtrmmMc, PanelDriversHandOrdersUpToFourToTheSmallKernel) {
  for (int ci = 0; ci < 6; ++ci)
    for (int64_t n = 1; n <= 4; ++n) {
      const letters& c = k_cases[ci];
      const int64_t m = 300;
      problem p(false, c.uplo, false, m, n, 90 + uint32_t(n));
      std::vector<float> r = p.b;
      qvn::l3_kobj<float> untouched{};  // never read: a null buffer would fault
      const float al[2] = {-1.5f, 0.25f};
      k_panels[ci]("N", &m, &n, al, p.a.data(), &p.lda, p.b.data(), &p.ldb, &untouched);
      right_kernels[ci].fn("N", &m, &n, al, p.a.data(), &p.lda, r.data(), &p.ldb);
      ASSERT_EQ(first_diff(p.b.data(), r.data(), int64_t(r.size())), -1) << c.uplo << c.op;
      EXPECT_EQ(untouched.mb + untouched.nb + untouched.kb, 0);
    }
}

// ---- the variant -----------------------------------------------------------------------------

void variant(char side, const letters& c, char diag, problem& p, cx alpha) {
  const float al[2] = {alpha.re, alpha.im};
  qvn::mc::ctrmm_mc(&side, &c.uplo, &c.op, &diag, &p.m, &p.n, al, p.a.data(), &p.lda, p.b.data(),
                    &p.ldb, 1, 1, 1, 1);
}

TEST_F(CtrmmMc, VariantGivesTheProductOnBothSides) {
  uint32_t seed = 200;
  struct sz { int64_t m, n; };
  // Right: the small kernels, one block without updates, two blocks (one
  // narrow), two slices. Left: a leaf, one split, a 128-row split block.
  const sz right[] = {{7, 8}, {9, 9}, {33, 129}, {193, 133}};
  const sz left[] = {{7, 8}, {9, 9}, {140, 20}};
  for (char side : {'L', 'R'})
    for (const letters& c : k_cases)
      for (sz s : side == 'L' ? std::vector<sz>(left, left + 3) : std::vector<sz>(right, right + 4)) {
          const cx alpha = seed % 2 ? cx{1.0f, 0.0f} : cx{0.6f, 0.5f};
          const char diag = seed % 3 == 0 ? 'U' : 'N';
          problem p(side == 'L', c.uplo, diag == 'U', s.m, s.n, seed++);
          variant(side, c, diag, p, alpha);
          ASSERT_TRUE(p.close(side == 'L', c.uplo, c.op, diag == 'U', alpha))
              << side << c.uplo << c.op << diag << " m=" << s.m << " n=" << s.n;
        }
  // One large case.
  problem p(false, 'L', false, 64, 257, 7);
  variant('r', k_cases[5], 'n', p, cx{0.9f, 0.1f});
  ASSERT_TRUE(p.close(false, 'L', 'C', false, cx{0.9f, 0.1f}));
}

TEST_F(CtrmmMc, VariantRoadsHandTheCallOn) {
  // Alpha zero: B becomes zeros, NaN and infinity included, A not read.
  for (char side : {'L', 'R'}) {
    problem p(side == 'L', 'U', false, 5, 6, 1);
    p.b[3] = std::nanf("");
    std::vector<float> nan_a(p.a.size(), std::nanf(""));
    p.a = nan_a;
    variant(side, k_cases[0], 'N', p, cx{0.0f, -0.0f});
    for (int64_t j = 0; j < p.n; ++j)
      for (int64_t i = 0; i < 2 * p.m; ++i) ASSERT_EQ(p.b[2 * j * p.ldb + i], 0.0f) << side;
  }
  // Side R, order 8 or less: the small kernel, bit for bit.
  for (int ci = 0; ci < 6; ++ci) {
    problem p(false, k_cases[ci].uplo, false, 13, 8, 3);
    std::vector<float> r = p.b;
    const float al[2] = {0.5f, 2.0f};
    variant('R', k_cases[ci], 'N', p, cx{0.5f, 2.0f});
    right_kernels[ci].fn("N", &p.m, &p.n, al, p.a.data(), &p.lda, r.data(), &p.ldb);
    ASSERT_EQ(first_diff(p.b.data(), r.data(), int64_t(r.size())), -1) << ci;
  }
  // Side L with alpha one: no scaling pass, the recursive multiply alone.
  for (int ci = 0; ci < 6; ++ci) {
    problem p(true, k_cases[ci].uplo, false, 20, 6, 4);
    std::vector<float> r = p.b;
    variant('l', k_cases[ci], 'N', p, cx{1.0f, -0.0f});
    left_kernels[ci].recursive("N", &p.m, &p.n, p.a.data(), &p.lda, r.data(), &p.ldb);
    ASSERT_EQ(first_diff(p.b.data(), r.data(), int64_t(r.size())), -1) << ci;
  }
  // Lower-case letters take the same roads, bit for bit.
  for (char side : {'L', 'R'})
    for (const letters& c : k_cases) {
      problem p(side == 'L', c.uplo, false, 21, 19, 6);
      problem q = p;
      variant(side, c, 'N', p, cx{0.5f, 0.5f});
      const letters lc{char(c.uplo | 0x20), char(c.op | 0x20)};
      variant(char(side | 0x20), lc, 'n', q, cx{0.5f, 0.5f});
      ASSERT_EQ(first_diff(p.b.data(), q.b.data(), int64_t(p.b.size())), -1) << side << c.uplo << c.op;
    }
  // Side R without a work buffer: the unblocked multiply, letters unchanged.
  for (int ci = 0; ci < 6; ++ci)
    for (int64_t n : {3, 20}) {
      problem p(false, k_cases[ci].uplo, false, 9, n, 5);
      std::vector<float> r = p.b;
      const float al[2] = {0.5f, -1.0f};
      qvn::mem_test_fail_after(0);
      variant('R', k_cases[ci], 'N', p, cx{0.5f, -1.0f});
      qvn::mem_test_fail_after(-1);
      qvn::mc::ctrmm_unblocked_right_mc("R", &k_cases[ci].uplo, &k_cases[ci].op, "N", &p.m, &p.n,
                                        al, p.a.data(), &p.lda, r.data(), &p.ldb);
      ASSERT_EQ(first_diff(p.b.data(), r.data(), int64_t(r.size())), -1) << ci << " n=" << n;
    }
}

}  // namespace

}  // namespace test_ctrmm_mc

// The avx STRSM pieces below the variant: the diagonal-block packers
// (layout against the reference program, the documented examples), the
// eighteen solve kernels bitwise against the reference solve, the leaf
// drivers (which road each shape takes, residual over every case), and the
// recursive solvers over level tables (long double residual).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../mc3/test_strxm_util.h"
#include "blas3/s/avx/sgemm_variant_avx.h"
#include "blas3/s/avx/strsm_avx.h"
#include "blas3/s/avx/strsm_solve_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_strsm_avx {

namespace {

using namespace strxm_test;
using qvn::ref::strsm_diag_form;
using qvn_test::target;
namespace avx = qvn::avx;

const char* form_name(strsm_diag_form d) {
  return d == strsm_diag_form::inv ? "inv" : d == strsm_diag_form::div ? "div" : "unit";
}

// Both packers of a side over every case, orders with and without single
// rows, against the reference layout bit for bit.
TEST(StrsmPackAvx, LayoutMatchesReference) {
  QVN_REQUIRE_TARGET(target::avx);
  for (bool left : {true, false})
    for (bool upper : {true, false})
      for (bool trans : {true, false})
        for (strsm_diag_form d : {strsm_diag_form::inv, strsm_diag_form::div, strsm_diag_form::unit})
          for (int64_t n : left ? std::vector<int64_t>{8, 16, 24} : std::vector<int64_t>{1, 3, 4, 5, 7, 8, 13}) {
            const tri t(n, n + 2, upper, d == strsm_diag_form::unit, static_cast<uint32_t>(n * 7 + left));
            const std::vector<float> want =
                qvn::ref::strsm_pack_ref(left, upper, trans, d, n, t.a.data(), t.lda);
            ASSERT_EQ(static_cast<int64_t>(want.size()),
                      d == strsm_diag_form::unit ? n * (n - 1) / 2 : n * (n + 1) / 2);
            std::vector<float> got(want.size() + 1, -7.0f);
            const char side = left ? 'L' : 'r', uplo = upper ? 'u' : 'L', tr = trans ? 't' : 'N';
            const char diag = d == strsm_diag_form::unit ? 'U' : 'n';
            auto* f = left ? (d == strsm_diag_form::div ? avx::strsm_pack_diag_left_avx
                                                        : avx::strsm_pack_diag_inv_left_avx)
                           : (d == strsm_diag_form::div ? avx::strsm_pack_diag_right_avx
                                                        : avx::strsm_pack_diag_inv_right_avx);
            f(&side, &uplo, &tr, &diag, &n, t.a.data(), &t.lda, got.data());
            for (size_t i = 0; i < want.size(); ++i)
              ASSERT_TRUE(same_bits(got[i], want[i])) << left << upper << trans << form_name(d) << " n=" << n << " at " << i;
            EXPECT_EQ(got.back(), -7.0f);
          }
}

// The documented examples: side L order 8 lower (1/A(0,0), A(1,0),
// 1/A(1,1), ...), side R order 4 upper transposed unit, and a subnormal
// kept bit for bit by the plain packer.
TEST(StrsmPackAvx, DocumentedExamples) {
  QVN_REQUIRE_TARGET(target::avx);
  std::vector<float> a(64);
  for (int i = 0; i < 64; ++i) a[i] = static_cast<float>(i + 1);
  std::vector<float> p(64);
  const int64_t eight = 8, four = 4, one_n = 1;
  avx::strsm_pack_diag_inv_left_avx("L", "L", "N", "N", &eight, a.data(), &eight, p.data());
  EXPECT_EQ(p[0], 1.0f / a[0]);
  EXPECT_EQ(p[1], a[1]);
  EXPECT_EQ(p[2], 1.0f / a[9]);
  EXPECT_EQ(p[35], 1.0f / a[63]);
  avx::strsm_pack_diag_inv_right_avx("R", "U", "T", "U", &four, a.data(), &four, p.data());
  // c(1,0) = A(2,3), c(2,0) = A(1,3), c(2,1) = A(1,2), c(3,0) = A(0,3), ...
  const float want[] = {a[2 + 12], a[1 + 12], a[1 + 8], a[0 + 12], a[0 + 8], a[0 + 4]};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], want[i]) << i;
  const float sub = 1.0e-40f;
  avx::strsm_pack_diag_right_avx("R", "U", "N", "N", &one_n, &sub, &one_n, p.data());
  EXPECT_TRUE(same_bits(p[0], sub));
}

struct kernel_case {
  bool fwd;
  strsm_diag_form d;
  avx::strsm_solve_sig* f;
  int rows;  // side R tile height; 0 for side L
};

// Every kernel, on several tiles and blocks, bitwise against the reference
// solve of the packed case it serves (packed by the library's packer).
TEST(StrsmSolveAvx, KernelsMatchReference) {
  QVN_REQUIRE_TARGET(target::avx);
  using F = strsm_diag_form;
  const kernel_case left[] = {
      {true, F::inv, avx::strsm_solve_left_fwd_inv_avx, 0},
      {true, F::div, avx::strsm_solve_left_fwd_div_avx, 0},
      {true, F::unit, avx::strsm_solve_left_fwd_unit_avx, 0},
      {false, F::inv, avx::strsm_solve_left_bwd_inv_avx, 0},
      {false, F::div, avx::strsm_solve_left_bwd_div_avx, 0},
      {false, F::unit, avx::strsm_solve_left_bwd_unit_avx, 0}};
  const kernel_case right[] = {
      {true, F::inv, avx::strsm_solve_right_fwd_inv_r16_avx, 16},
      {true, F::inv, avx::strsm_solve_right_fwd_inv_r8_avx, 8},
      {true, F::div, avx::strsm_solve_right_fwd_div_r16_avx, 16},
      {true, F::div, avx::strsm_solve_right_fwd_div_r8_avx, 8},
      {true, F::unit, avx::strsm_solve_right_fwd_unit_r16_avx, 16},
      {true, F::unit, avx::strsm_solve_right_fwd_unit_r8_avx, 8},
      {false, F::inv, avx::strsm_solve_right_bwd_inv_r16_avx, 16},
      {false, F::inv, avx::strsm_solve_right_bwd_inv_r8_avx, 8},
      {false, F::div, avx::strsm_solve_right_bwd_div_r16_avx, 16},
      {false, F::div, avx::strsm_solve_right_bwd_div_r8_avx, 8},
      {false, F::unit, avx::strsm_solve_right_bwd_unit_r16_avx, 16},
      {false, F::unit, avx::strsm_solve_right_bwd_unit_r8_avx, 8}};
  uint32_t seed = 1;
  for (bool is_left : {true, false})
    for (const kernel_case& k : is_left ? std::vector<kernel_case>(left, left + 6)
                                        : std::vector<kernel_case>(right, right + 12))
      for (bool upper : {true, false}) {
        // The stored triangle and transposition that give this direction.
        const bool trans = is_left ? (k.fwd == upper) : (k.fwd != upper);
        const std::vector<std::pair<int64_t, int64_t>> shapes =
            is_left ? std::vector<std::pair<int64_t, int64_t>>{{8, 8}, {16, 8}, {24, 16}, {40, 24}}
                    : std::vector<std::pair<int64_t, int64_t>>{{k.rows, 1}, {k.rows, 6}, {2 * k.rows, 9}, {k.rows, 17}};
        for (auto [m, n] : shapes) {
          const int64_t order = is_left ? m : n;
          const bool unit = k.d == F::unit;
          const tri t(order, order + 1, upper, unit, seed++);
          mat b(m, n, m + 5, seed++), want = b, b0 = b;
          std::vector<float> packed(static_cast<size_t>(order * (order + 1) / 2 + 1));
          std::vector<float> work(static_cast<size_t>(order * 16 + 8));
          const char side = is_left ? 'L' : 'R', uplo = upper ? 'U' : 'L', tr = trans ? 'T' : 'N';
          const char diag = unit ? 'U' : 'N';
          auto* pack = is_left ? (k.d == F::div ? avx::strsm_pack_diag_left_avx : avx::strsm_pack_diag_inv_left_avx)
                               : (k.d == F::div ? avx::strsm_pack_diag_right_avx : avx::strsm_pack_diag_inv_right_avx);
          pack(&side, &uplo, &tr, &diag, &order, t.a.data(), &t.lda, packed.data());
          if (is_left) k.f(&m, &n, packed.data(), work.data(), b.p(), &b.ld);
          else k.f(&n, &m, packed.data(), work.data(), b.p(), &b.ld);
          qvn::ref::strsm_solve_ref(is_left, upper, trans, k.d, m, n, t.a.data(), t.lda, want.p(), want.ld);
          const std::string what = std::string(is_left ? "L " : "R ") + (k.fwd ? "fwd " : "bwd ") +
                                   form_name(k.d) + " rows " + std::to_string(k.rows) +
                                   (upper ? " upper" : " lower") + " m=" + std::to_string(m) +
                                   " n=" + std::to_string(n);
          expect_same(b, want, what);
          expect_solves({is_left, upper, trans, unit}, t, 1.0f, b0, b, what);
        }
      }
}

// len floats from a 4096-byte boundary, as the variant hands them out.
struct page_floats {
  std::vector<float> raw;
  float* p;
  explicit page_floats(size_t len) : raw(len + 1024) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(raw.data());
    p = reinterpret_cast<float*>((v + 4095) & ~uintptr_t{4095});
  }
};

// A leaf's work areas, 4096-aligned, sized for triangles up to `order`.
struct leaf_areas {
  page_floats packed, work;
  qvn::strsm_level lv[2] = {};
  int64_t count = 1;
  explicit leaf_areas(int64_t order)
      : packed(static_cast<size_t>(order * (order + 1) / 2 + 64)),
        work(static_cast<size_t>(order * 16 + 64)) {
    for (auto& l : lv) l.work_a = packed.p, l.work_b = work.p;
  }
};

void leaf(const tri_case& c, const tri& t, mat& b, leaf_areas& w) {
  const char up = c.upper, nt = !c.trans, tt = 0;
  const char diag = c.unit ? 'u' : 'N';
  const float nan_alpha = nan_;  // not read
  (c.left ? avx::strsm_leaf_left_avx : avx::strsm_leaf_right_avx)(
      &up, &nt, &tt, &diag, &b.m, &b.n, &nan_alpha, t.a.data(), &t.lda, b.p(), &b.ld, 1,
      nullptr, w.lv, nullptr);
}

// Every case at shapes around the tile edges solves its system; shapes the
// kernels cover alone give the kernels' bits, shapes below one tile the
// plain-loop solver's bits.
TEST(StrsmLeafAvx, SolvesAndTakesItsRoads) {
  QVN_REQUIRE_TARGET(target::avx);
  leaf_areas w(64);
  uint32_t seed = 300;
  const int64_t orders[] = {1, 5, 8, 9, 16, 19, 32};
  const int64_t others[] = {3, 8, 13, 16, 24, 29};
  for (const tri_case& c : all_cases())
    for (int64_t k : orders)
      for (int64_t o : others) {
        const int64_t m = c.left ? k : o, n = c.left ? o : k;
        const tri t(k, k + 3, c.upper, c.unit, seed++);
        mat b(m, n, m + 1, seed++), b0 = b;
        leaf(c, t, b, w);
        const std::string what = name(c) + " m=" + std::to_string(m) + " n=" + std::to_string(n);
        expect_solves(c, t, 1.0f, b0, b, what);
        const bool all_kernel = c.left ? (m % 8 == 0 && n % 8 == 0) : (m % 8 == 0);
        const bool all_plain = c.left ? (m < 8 || n < 8) : (m < 8);
        if (!all_kernel && !all_plain) continue;
        mat want = b0;
        if (all_kernel) {
          qvn::ref::strsm_solve_ref(c.left, c.upper, c.trans,
                                    c.unit ? strsm_diag_form::unit : strsm_diag_form::inv, m, n,
                                    t.a.data(), t.lda, want.p(), want.ld);
        } else {
          const char side = c.left ? 'L' : 'R', uplo = c.upper ? 'U' : 'L', tr = c.trans ? 'T' : 'N',
                     diag = c.unit ? 'U' : 'N';
          const float one = 1.0f;
          avx::strsm_unblocked_avx(&side, &uplo, &tr, &diag, &m, &n, &one, t.a.data(), &t.lda,
                                   want.p(), &want.ld);
        }
        expect_same(b, want, what + (all_kernel ? " (kernels)" : " (plain)"));
      }
}

// Mixed shapes: the packed part (the block the solve direction meets
// first) carries the kernels' bits, the columns past the last group of 8
// (side L) or the rows past the last tile (side R) the plain-loop solver's.
TEST(StrsmLeafAvx, SplitsBetweenKernelsAndPlainSolver) {
  QVN_REQUIRE_TARGET(target::avx);
  leaf_areas w(32);
  uint32_t seed = 800;
  for (const tri_case& c : all_cases()) {
    const int64_t m = c.left ? 19 : 29, n = c.left ? 13 : 11, k = c.left ? m : n;
    const tri t(k, k + 2, c.upper, c.unit, seed++);
    mat b(m, n, m + 1, seed++), b0 = b;
    leaf(c, t, b, w);
    const char side = c.left ? 'L' : 'R', uplo = c.upper ? 'U' : 'L', tr = c.trans ? 'T' : 'N',
               diag = c.unit ? 'U' : 'N';
    const float one = 1.0f;
    const auto form = c.unit ? strsm_diag_form::unit : strsm_diag_form::inv;
    mat kern = b0, plain = b0;
    if (c.left) {
      const bool forward = c.upper == c.trans;
      const int64_t mb = 16, nb = 8, o = forward ? 0 : m - mb;
      qvn::ref::strsm_solve_ref(true, c.upper, c.trans, form, mb, nb, &t.a[o + o * t.lda], t.lda,
                                kern.p() + o, kern.ld);
      for (int64_t j = 0; j < nb; ++j)
        for (int64_t i = o; i < o + mb; ++i)
          ASSERT_TRUE(same_bits(b.at(i, j), kern.at(i, j))) << name(c) << " kernel (" << i << "," << j << ")";
      const int64_t nr = n - nb;
      avx::strsm_unblocked_avx(&side, &uplo, &tr, &diag, &m, &nr, &one, t.a.data(), &t.lda,
                               plain.p() + nb * plain.ld, &plain.ld);
      for (int64_t j = nb; j < n; ++j)
        for (int64_t i = 0; i < m; ++i)
          ASSERT_TRUE(same_bits(b.at(i, j), plain.at(i, j))) << name(c) << " plain (" << i << "," << j << ")";
    } else {
      const int64_t m8 = 24, mr = m - m8;
      qvn::ref::strsm_solve_ref(false, c.upper, c.trans, form, m8, n, t.a.data(), t.lda, kern.p(),
                                kern.ld);
      avx::strsm_unblocked_avx(&side, &uplo, &tr, &diag, &mr, &n, &one, t.a.data(), &t.lda,
                               plain.p() + m8, &plain.ld);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i)
          ASSERT_TRUE(same_bits(b.at(i, j), i < m8 ? kern.at(i, j) : plain.at(i, j)))
              << name(c) << " (" << i << "," << j << ")";
    }
  }
}

// A diag letter other than "U"/"u" is a non-unit diagonal for every part
// of the block (packer, kernels and plain solver alike): "x" solves as "N".
TEST(StrsmLeafAvx, OtherDiagLettersAreNonUnit) {
  QVN_REQUIRE_TARGET(target::avx);
  leaf_areas w(32);
  for (const tri_case& c : all_cases()) {
    if (c.unit) continue;
    const int64_t m = c.left ? 19 : 29, n = c.left ? 13 : 11, k = c.left ? m : n;
    const tri t(k, k, c.upper, false, 4);
    mat b(m, n, m, 5), want = b;
    const char up = c.upper, nt = !c.trans, tt = 1;
    const float one = 1.0f;
    for (int pass = 0; pass < 2; ++pass) {
      mat& x = pass ? want : b;
      const char diag = pass ? 'N' : 'x';
      (c.left ? avx::strsm_leaf_left_avx : avx::strsm_leaf_right_avx)(
          &up, &nt, &tt, &diag, &x.m, &x.n, &one, t.a.data(), &t.lda, x.p(), &x.ld, 0, nullptr,
          w.lv, nullptr);
    }
    expect_same(b, want, name(c));
  }
}

// A subnormal anywhere on a non-unit diagonal (also outside the packed
// block, and negative) sends the block down the division road; a zero
// does not; a unit diagonal is never read.
TEST(StrsmLeafAvx, SubnormalDiagonalDivides) {
  QVN_REQUIRE_TARGET(target::avx);
  leaf_areas w(32);
  for (const tri_case& c : all_cases())
    for (float d : {1.0e-40f, -1.0e-40f}) {
      const int64_t k = 16, m = c.left ? 16 : 24, n = c.left ? 16 : 16;
      tri t(k, k, c.upper, c.unit, 5);
      for (int64_t i = 0; i < k; ++i) t.a[i * (k + 1)] = c.unit ? d : 1.0f;
      if (!c.unit) t.a[3 * (k + 1)] = d;
      mat b(m, n, m, 6), want = b;
      for (int64_t i = 0; i < m * n; ++i) b.v[i] *= 1.0e-30f;
      want = b;
      leaf(c, t, b, w);
      qvn::ref::strsm_solve_ref(c.left, c.upper, c.trans,
                                c.unit ? strsm_diag_form::unit : strsm_diag_form::div, m, n,
                                t.a.data(), t.lda, want.p(), want.ld);
      expect_same(b, want, name(c));
    }
}

// A and B flush against guard pages (ld = rows), shapes with kernel tiles
// and remainders on both sides.
TEST(StrsmLeafAvx, StaysInsideOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  leaf_areas w(32);
  for (const tri_case& c : all_cases()) {
    const int64_t k = 19, m = c.left ? k : 29, n = c.left ? 21 : k;
    const tri t(k, k, c.upper, c.unit, 9);
    qvn_test::guarded_array<float> ga(static_cast<size_t>(k * k), true);
    qvn_test::guarded_array<float> gb(static_cast<size_t>(m * n), true);
    std::copy(t.a.begin(), t.a.begin() + k * k, ga.data);
    mat b(m, n, m, 10);
    std::copy(b.v.begin(), b.v.begin() + m * n, gb.data);
    const char up = c.upper, nt = !c.trans, tt = 1, diag = c.unit ? 'U' : 'N';
    const float one = 1.0f;
    (c.left ? avx::strsm_leaf_left_avx : avx::strsm_leaf_right_avx)(
        &up, &nt, &tt, &diag, &m, &n, &one, ga.data, &k, gb.data, &m, 0, nullptr, w.lv, nullptr);
    leaf(c, t, b, w);
    for (int64_t i = 0; i < m * n; ++i) ASSERT_TRUE(same_bits(gb.data[i], b.v[i])) << name(c);
  }
}

// The recursive solvers over small tables (so that several levels, short
// blocks at either edge and both update orders run) and over the variant's
// own first table, with a kernel object and without.
struct table {
  qvn::strsm_level lv[2] = {};
  int64_t count = 1;
};

TEST(StrsmRecursiveAvx, SolvesEveryCase) {
  QVN_REQUIRE_TARGET(target::avx);
  qvn::skobj ko{};
  avx::sl3_kobj_init_avx(&ko);
  leaf_areas w(512);
  uint32_t seed = 700;
  for (const tri_case& c : all_cases())
    for (int64_t k : {7, 16, 45, 100, 300})
      for (int variant = 0; variant < 4; ++variant) {
        // 0: small table, the variants' order, kernel object; 1: without
        // one; 2: the other order; 3: the variant's own table.
        const bool var_order = c.left ? c.trans : !c.trans;
        table T;
        for (int i = 0; i < 2; ++i) {
          T.lv[i].work_a = w.packed.p;
          T.lv[i].work_b = w.work.p;
          T.lv[i].order = (variant == 2) ? !var_order : var_order;
          if (variant == 3) {
            T.lv[i].blk_m = c.left ? 512 : 1024;
            T.lv[i].blk_n = c.left ? 1024 : 512;
          } else {
            const int64_t tb = i == 0 ? 40 : 16;
            T.lv[i].blk_m = c.left ? tb : (i == 0 ? -1 : 24);
            T.lv[i].blk_n = c.left ? 24 : tb;
          }
        }
        const int64_t m = c.left ? k : 37, n = c.left ? (k == 16 || k == 17 ? 2100 : 29) : k;  // 2100: three panels
        const tri t(k, k + 1, c.upper, c.unit, seed++);
        mat b(m, n, m + 2, seed++), b0 = b;
        const char up = c.upper, nt = !c.trans, tt = seed % 2;
        const char diag = c.unit ? 'U' : 'N';
        const float one = 1.0f;
        (c.left ? avx::strsm_recursive_left_avx : avx::strsm_recursive_right_avx)(
            &up, &nt, &tt, &diag, &b.m, &b.n, &one, t.a.data(), &t.lda, b.p(), &b.ld, 0, &T.count,
            T.lv, variant == 1 ? nullptr : &ko);
        expect_solves(c, t, 1.0f, b0, b,
                      name(c) + " k=" + std::to_string(k) + " variant " + std::to_string(variant));
      }
}

}  // namespace

}  // namespace test_strsm_avx

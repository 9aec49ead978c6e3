// The mc CTRSM above its kernels: the kernel-object row loader, the solve
// without a work buffer bitwise against its reference program, the
// right-side panel drivers and the variant against a long-double residual
// over their panels, chunks and blocks, and the variant's alpha handling,
// letter decoding, small-order and no-buffer roads; the unblocked solve
// against guard pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/c/ctrsm.h"
#include "blas3/c/mc/cl3_kobj_mc.h"
#include "blas3/c/mc/ctrsm_mc.h"
#include "blas3/c/mc/ctrsm_mc_ref.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrsm_mc {

namespace {

using namespace qvn;
using namespace qvn::mc;
using namespace ctrsm_mc_ref;
using qvn_test::target;

struct problem_case {
  bool upper;
  char op;
};
const problem_case all_cases[] = {{true, 'N'},  {false, 'N'}, {true, 'T'},
                                  {false, 'T'}, {true, 'C'},  {false, 'C'}};
const char up_letter[2] = {'L', 'U'};

TEST(CtrsmMc, RowLoader) {
  for (int32_t row : {0, 1}) {
    ckobj o;
    l3_kobj_clear(&o);
    o.mb = 7, o.nb = 8, o.kb = 9;
    EXPECT_EQ(cl3_kobj_load_row_mc(row, &o), 0);
    EXPECT_EQ(o.row_index, row);
    EXPECT_EQ(o.mr, 4);
    EXPECT_EQ(o.min_k, row == 0 ? 2 : 4);
    EXPECT_EQ(o.kern_area_factor, row == 0 ? 4 : 2);
    EXPECT_EQ(o.strategy_mask, 106u);
    EXPECT_EQ(o.kernel, row == 0 ? &cl3_ko_kernel_mc : &cl3_ko_kernel_sse41_mc);
    EXPECT_EQ(o.pack_a_n, row == 0 ? &cl3_ko_pack_a_n_mc : &cl3_ko_pack_a_n_sse41_mc);
    EXPECT_EQ(o.block_clip, &cl3_ko_work_size_mc);
    EXPECT_EQ(o.mb, 7);  // block words kept
    EXPECT_EQ(o.kb, 9);
    EXPECT_EQ(o.a_pack, nullptr);
  }
  ckobj o, before;
  l3_kobj_clear(&o);
  std::memcpy(&before, &o, sizeof o);
  EXPECT_EQ(cl3_kobj_load_row_mc(2, &o), 1);
  EXPECT_EQ(std::memcmp(&before, &o, sizeof o), 0);
}

TEST(CtrsmMc, UnblockedBitwiseAgainstReference) {
  QVN_REQUIRE_TARGET(target::mc);
  const cx alphas[] = {{1.0f, 0.0f}, {-0.5f, 1.5f}, {0.0f, -0.0f}};
  const struct {
    int64_t m, n;
  } sizes[] = {{1, 1}, {5, 3}, {13, 10}, {20, 2}};
  uint32_t seed = 500;
  for (bool left : {true, false})
    for (const problem_case& c : all_cases)
      for (char diag : {'N', 'U'})
        for (const cx& al : alphas)
          for (const auto& sz : sizes)
            for (int off : {0, 8, 4}) {
              const int64_t m = sz.m, n = sz.n, k = left ? m : n, lda = k + 1;
              const int64_t ldb = m + (off == 8 ? 1 : 2);
              std::vector<float> a(2 * lda * k);
              fill_tri(a.data(), k, lda, seed);
              placed got(2 * ldb * n, off), want(2 * ldb * n, off);
              fill(got.p, 2 * ldb * n, seed + 1);
              std::copy(got.p, got.p + 2 * ldb * n, want.p);
              unblocked(left, c.upper, c.op, diag == 'U', m, n, al, a.data(), lda, want.p, ldb);
              const char side = left ? 'l' : 'r', uplo = up_letter[c.upper];
              const float alpha[2] = {al.re, al.im};
              ctrsm_unblocked_right_mc(&side, &uplo, &c.op, &diag, &m, &n, alpha, a.data(), &lda,
                                       got.p, &ldb);
              EXPECT_TRUE(same(got.p, want.p, 2 * ldb * n))
                  << side << uplo << c.op << diag << " m " << m << " n " << n << " off " << off;
              ++seed;
            }
}

TEST(CtrsmMc, UnblockedStaysInsideOperands) {
  QVN_REQUIRE_TARGET(target::mc);
  for (bool left : {true, false})
    for (const problem_case& c : all_cases)
      for (int64_t m : {1, 5}) {
        const int64_t n = 3, k = left ? m : n;
        const size_t ab = 8 * k * k, bb = 8 * m * n;
        qvn_test::guard_pages ga(ab), gb(bb);
        ASSERT_NE(ga.map, nullptr);
        ASSERT_NE(gb.map, nullptr);
        float* a = reinterpret_cast<float*>(ga.map + ga.page + ga.span - ab);
        float* b = reinterpret_cast<float*>(gb.map + gb.page + gb.span - bb);
        fill_tri(a, k, k, 31);
        fill(b, 2 * m * n, 32);
        const char side = left ? 'L' : 'R', uplo = up_letter[c.upper];
        const float al[2] = {0.5f, 1.0f};
        ctrsm_unblocked_right_mc(&side, &uplo, &c.op, "N", &m, &n, al, a, &k, b, &m);
      }
}

// The right-side object as the variant prepares it.
struct right_object {
  ckobj obj;
  void* raw = nullptr;
  right_object() {
    l3_kobj_clear(&obj);
    cl3_kobj_load_row_mc(0, &obj);
    l3_kobj_set_blocks<float>(192, 0, 128, &obj);
    const int64_t r = 192, c = 0, d = 128;
    obj.block_clip(work_a, clip_to_problem, &r, &c, &d, &obj);
    obj.work_alloc(work_a, &raw, &obj);
  }
  ~right_object() { mem_buffer_free_call(raw); }
};

TEST(CtrsmMc, PanelDrivers) {
  QVN_REQUIRE_TARGET(target::mc);
  ctrsm_panel_sig* const panels[2][3] = {
      {ctrsm_panel_right_lower_n_mc, ctrsm_panel_right_lower_t_mc, ctrsm_panel_right_lower_c_mc},
      {ctrsm_panel_right_upper_n_mc, ctrsm_panel_right_upper_t_mc, ctrsm_panel_right_upper_c_mc}};
  ctrsm_case_right_sig* const kernels[2][3] = {
      {ctrsm_case_right_lower_n_mc, ctrsm_case_right_lower_t_mc, ctrsm_case_right_lower_c_mc},
      {ctrsm_case_right_upper_n_mc, ctrsm_case_right_upper_t_mc, ctrsm_case_right_upper_c_mc}};
  uint32_t seed = 700;
  for (const problem_case& c : all_cases) {
    const int o = c.op == 'N' ? 0 : c.op == 'T' ? 1 : 2;
    // Up to 4 columns: the kernel on the whole block, the object untouched.
    {
      const int64_t m = 5, n = 4, lda = 4, ldb = 5;
      std::vector<float> a(2 * lda * n), b(2 * ldb * n), b2;
      fill_tri(a.data(), n, lda, seed++);
      fill(b.data(), 2 * ldb * n, seed++);
      b2 = b;
      const float al[2] = {0.5f, 2.0f};
      panels[c.upper][o]("N", &m, &n, al, a.data(), &lda, b.data(), &ldb, nullptr);
      kernels[c.upper][o]("N", &m, &n, al, a.data(), &lda, b2.data(), &ldb);
      EXPECT_TRUE(same(b.data(), b2.data(), 2 * ldb * n));
    }
    const struct {
      int64_t m, n;
    } sizes[] = {{193, 5}, {7, 12}, {193, 12}, {7, 128}, {30, 128}};
    for (const auto& sz : sizes) {
      const int64_t m = sz.m, n = sz.n;
      right_object ro;
      ASSERT_NE(ro.raw, nullptr);
      ASSERT_EQ(ro.obj.a_stride, 512);
      const int64_t lda = n + 2, ldb = m + 1;
      std::vector<float> a(2 * lda * n), b(2 * ldb * n), b0;
      fill_tame(a.data(), n, lda, seed++);
      fill(b.data(), 2 * ldb * n, seed++);
      b0 = b;
      const float al[2] = {0.75f, -0.5f};
      panels[c.upper][o]("N", &m, &n, al, a.data(), &lda, b.data(), &ldb, &ro.obj);
      EXPECT_TRUE(solves(false, c.upper, c.op, false, m, n, {al[0], al[1]}, a.data(), lda,
                         b0.data(), ldb, b.data(), ldb))
          << up_letter[c.upper] << c.op << " m " << m << " n " << n;
    }
  }
}

void run_variant(char side, char uplo, char op, char diag, int64_t m, int64_t n,
                 const float* alpha, const float* a, int64_t lda, float* b, int64_t ldb) {
  ctrsm_mc(&side, &uplo, &op, &diag, &m, &n, alpha, a, &lda, b, &ldb, 1, 1, 1, 1);
}

TEST(CtrsmMc, VariantSolves) {
  QVN_REQUIRE_TARGET(target::mc);
  const struct {
    bool left;
    int64_t m, n;
  } sizes[] = {{true, 9, 4},   {true, 140, 6}, {true, 300, 2}, {false, 6, 8},
               {false, 3, 9},  {false, 5, 129}, {false, 4, 300}, {false, 193, 129}};
  uint32_t seed = 900;
  for (const auto& sz : sizes)
    for (const problem_case& c : all_cases)
      for (char diag : {'N', 'U'}) {
        // The largest case (two row chunks, two panels) once per case.
        if (sz.m * sz.n > 20000 && diag == 'U') continue;
        const int64_t m = sz.m, n = sz.n, k = sz.left ? m : n, lda = k + 1, ldb = m + 2;
        std::vector<float> a(2 * lda * k), b(2 * ldb * n), b0;
        fill_tame(a.data(), k, lda, seed++);
        fill(b.data(), 2 * ldb * n, seed++);
        b0 = b;
        const float al[2] = {1.25f, 0.5f};
        run_variant(sz.left ? 'L' : 'R', up_letter[c.upper], c.op, diag, m, n, al, a.data(), lda,
                    b.data(), ldb);
        EXPECT_TRUE(solves(sz.left, c.upper, c.op, diag == 'U', m, n, {al[0], al[1]}, a.data(),
                           lda, b0.data(), ldb, b.data(), ldb))
            << (sz.left ? 'L' : 'R') << up_letter[c.upper] << c.op << diag << " m " << m
            << " n " << n;
      }
}

TEST(CtrsmMc, VariantRoadsAndAlpha) {
  QVN_REQUIRE_TARGET(target::mc);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int64_t m = 6, n = 7, ld = 7;
  std::vector<float> a(2 * ld * ld), b(2 * ld * n);
  fill_tame(a.data(), ld, ld, 1);
  fill(b.data(), 2 * ld * n, 2);
  // alpha zero (either sign): B zeros, NaNs included, A not read.
  for (char side : {'L', 'R'}) {
    std::vector<float> bz(2 * ld * n, nan);
    const float z[2] = {-0.0f, 0.0f};
    run_variant(side, 'U', 'N', 'N', m, n, z, nullptr, ld, bz.data(), ld);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < 2 * ld; ++i)
        EXPECT_EQ(std::isnan(bz[2 * j * ld + i]), i >= 2 * m) << side;
  }
  // n = 0: nothing changes.
  {
    std::vector<float> b2 = b;
    const float al[2] = {2.0f, 0.0f};
    run_variant('L', 'U', 'N', 'N', m, 0, al, a.data(), ld, b2.data(), ld);
    EXPECT_TRUE(same(b.data(), b2.data(), 2 * ld * n));
  }
  // Side R up to order 8: the case kernel on the whole problem; letters in
  // either case, anything but N and T meaning C, anything but U lower.
  {
    std::vector<float> b1 = b, b2 = b;
    const float al[2] = {0.5f, -1.0f};
    run_variant('r', 'x', 'q', 'n', m, n, al, a.data(), ld, b1.data(), ld);
    ctrsm_case_right_lower_c_mc("n", &m, &n, al, a.data(), &ld, b2.data(), &ld);
    EXPECT_TRUE(same(b1.data(), b2.data(), 2 * ld * n));
  }
  // Side L with alpha one leaves B unscaled: the recursive solver alone.
  {
    std::vector<float> b1 = b, b2 = b;
    const float al[2] = {1.0f, -0.0f};
    run_variant('l', 'u', 't', 'U', m, n, al, a.data(), ld, b1.data(), ld);
    ctrsm_recursive_left_upper_t_mc("U", &m, &n, a.data(), &ld, b2.data(), &ld);
    EXPECT_TRUE(same(b1.data(), b2.data(), 2 * ld * n));
  }
  // Side R without a work buffer: the unblocked solver with the same
  // arguments.
  for (int64_t nn : {7, 40}) {
    const int64_t lda = nn, mm = 5;
    std::vector<float> aa(2 * lda * nn), b1(2 * mm * nn), b2;
    fill_tame(aa.data(), nn, lda, 3);
    fill(b1.data(), 2 * mm * nn, 4);
    b2 = b1;
    const float al[2] = {0.5f, 0.25f};
    mem_test_fail_after(0);
    run_variant('R', 'U', 'T', 'N', mm, nn, al, aa.data(), lda, b1.data(), mm);
    mem_test_fail_after(-1);
    ctrsm_unblocked_right_mc("R", "U", "T", "N", &mm, &nn, al, aa.data(), &lda, b2.data(), &mm);
    EXPECT_TRUE(same(b1.data(), b2.data(), 2 * mm * nn)) << nn;
  }
  // The buffer granted but the updates' own work areas refused: the
  // updates still happen.
  {
    const int64_t nn = 140, mm = 9, lda = nn;
    std::vector<float> aa(2 * lda * nn), b1(2 * mm * nn), b0;
    fill_tame(aa.data(), nn, lda, 5);
    fill(b1.data(), 2 * mm * nn, 6);
    b0 = b1;
    const float al[2] = {0.5f, 0.25f};
    mem_test_fail_after(1);
    run_variant('R', 'L', 'C', 'N', mm, nn, al, aa.data(), lda, b1.data(), mm);
    mem_test_fail_after(-1);
    EXPECT_TRUE(solves(false, false, 'C', false, mm, nn, {al[0], al[1]}, aa.data(), lda, b0.data(),
                       mm, b1.data(), mm));
  }
}

}  // namespace

}  // namespace test_ctrsm_mc

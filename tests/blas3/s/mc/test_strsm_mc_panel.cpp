// The right-side STRSM panel drivers of the mc target and the kernel-object
// row loader they rely on: the loader's fields and refusals; each driver bit
// for bit against its reference program over block orders around the step
// width and row counts around the micro-panel and row-block edges, plus the
// long-double residual; the short road and the empty block leave the kernel
// object alone; B against guard pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blas3/s/mc/sl3_kobj_mc.h"
#include "blas3/s/mc/strsm_mc.h"
#include "blas3/s/mc/strsm_ref_mc.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"
#include "test_strsm_mc_util.h"

namespace test_strsm_mc_panel {

namespace {

using namespace strsm_test;
using qvn::ref::strsm_case;
using qvn::skobj;

TEST(Sl3KobjLoadRowMc, CopiesTheRowAndNothingElse) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  skobj obj;
  std::memset(&obj, 0x5a, sizeof obj);
  const skobj before = obj;
  EXPECT_EQ(qvn::mc::sl3_kobj_load_row_mc(2, &obj), 1);
  EXPECT_EQ(qvn::mc::sl3_kobj_load_row_mc(-1, &obj), 1);
  EXPECT_EQ(std::memcmp(&obj, &before, sizeof obj), 0);

  ASSERT_EQ(qvn::mc::sl3_kobj_load_row_mc(1, &obj), 0);
  EXPECT_EQ(obj.row_index, 1);
  EXPECT_EQ(obj.strategy_mask, 126u);
  EXPECT_EQ(obj.kern_area_factor, 2);
  EXPECT_EQ(obj.min_n, 4);
  // Row 0 over row 1: every copied field replaced, blocks and areas kept.
  ASSERT_EQ(qvn::mc::sl3_kobj_load_row_mc(0, &obj), 0);
  const auto& r0 = qvn::mc::sl3_kobj_rows_mc[0];
  EXPECT_EQ(obj.row_index, 0);
  EXPECT_EQ(obj.mr, 8);
  EXPECT_EQ(obj.nr, 4);
  EXPECT_EQ(obj.kr, 4);
  EXPECT_EQ(obj.kern_area_factor, 4);
  EXPECT_EQ(obj.min_m, 8);
  EXPECT_EQ(obj.min_n, 2);
  EXPECT_EQ(obj.min_k, 2);
  EXPECT_EQ(obj.strategy_mask, 382u);
  EXPECT_NE(obj.strategy_mask & 8u, 0u);
  EXPECT_EQ(obj.blocking, r0.blocking);
  EXPECT_EQ(obj.pack_a_n, r0.pack_a_n);
  EXPECT_EQ(obj.pack_b_t, r0.pack_b_t);
  EXPECT_EQ(obj.kernel, r0.kernel);
  EXPECT_EQ(obj.pack_a_mixed, r0.pack_a_mixed);
  EXPECT_EQ(obj.mb, before.mb);
  EXPECT_EQ(obj.a_pack, before.a_pack);
  EXPECT_EQ(obj.a_stride, before.a_stride);
  EXPECT_EQ(obj.kern_buf, before.kern_buf);
}

// The object the right-side paths build: cleared, row 0, blocks (mb, 0,
// 128), the packed A area sized and placed.
struct right_kobj {
  skobj obj;
  void* raw = nullptr;
  explicit right_kobj(int64_t mb) {
    qvn::l3_kobj_clear<float>(&obj);
    qvn::mc::sl3_kobj_load_row_mc(0, &obj);
    qvn::l3_kobj_set_blocks<float>(mb, 0, 128, &obj);
    int64_t M = mb, N = 0, K = 128;
    obj.block_clip(qvn::work_a, qvn::clip_to_problem, &M, &N, &K, &obj);
    obj.work_alloc(qvn::work_a, &raw, &obj);
  }
  ~right_kobj() { qvn::mem_buffer_free(raw); }
};

TEST(Sl3KobjLoadRowMc, RightSidePackedAreaSizes) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  for (auto [mb, bytes] : {std::pair<int64_t, int64_t>{1024, 528384}, {512, 266240}}) {
    right_kobj k(mb);
    ASSERT_NE(k.raw, nullptr);
    EXPECT_EQ(k.obj.a_bytes, bytes);
    EXPECT_EQ(k.obj.a_stride, 1024);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(k.obj.a_pack) % 4096, 0u);
  }
}

struct driver {
  const char* name;
  qvn::mc::strsm_panel_sig* fn;
  strsm_case rc;
  char uplo, trans;
};
const driver k_drivers[] = {
    {"upper_n", qvn::mc::strsm_panel_right_upper_n_mc, strsm_case::upper_n, 'U', 'N'},
    {"lower_n", qvn::mc::strsm_panel_right_lower_n_mc, strsm_case::lower_n, 'L', 'N'},
    {"upper_t", qvn::mc::strsm_panel_right_upper_t_mc, strsm_case::upper_t, 'U', 'T'},
    {"lower_t", qvn::mc::strsm_panel_right_lower_t_mc, strsm_case::lower_t, 'L', 'T'},
};

class StrsmPanelMc : public ::testing::TestWithParam<driver> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

void run(const driver& d, right_kobj& k, char diag, int64_t m, int64_t n, float alpha,
         int64_t ldb, size_t shift, uint32_t seed) {
  const int64_t lda = n + 3;
  std::vector<float> a(lda * n);
  fill_triangle(a.data(), n, lda, d.uplo == 'U', diag == 'U', seed);
  const int64_t len = ldb * n;
  std::vector<float> b0(len);
  fill(b0.data(), len, seed + 1);
  placed pb(len, shift);
  std::memcpy(pb.p, b0.data(), len * 4);
  std::vector<float> r = b0;
  d.fn(&diag, &m, &n, &alpha, a.data(), &lda, pb.p, &ldb, &k.obj);
  qvn::ref::strsm_right_panel(d.rc, diag, m, n, alpha, a.data(), lda, r.data(), ldb);
  std::vector<float> got(pb.p, pb.p + len);
  ASSERT_EQ(first_diff(got.data(), r.data(), len), -1)
      << d.name << " diag=" << diag << " m=" << m << " n=" << n << " alpha=" << alpha
      << " ldb=" << ldb << " shift=" << shift;
  ASSERT_TRUE(residual_ok('R', d.uplo, d.trans, diag, m, n, alpha, a.data(), lda, b0.data(),
                          got.data(), ldb))
      << d.name << " diag=" << diag << " m=" << m << " n=" << n;
}

TEST_P(StrsmPanelMc, BlockOrdersAndRowCountsMatchTheReference) {
  right_kobj k(1024);
  ASSERT_NE(k.raw, nullptr);
  uint32_t seed = 40;
  for (int64_t n : {1, 4, 5, 6, 7, 8, 9, 12, 13, 31, 64, 127, 128})
    for (int64_t m : {1, 7, 9, 13, 64, 203})
      for (char diag : {'N', 'U'})
        for (float alpha : {1.0f, -0.7f})
          {
            run(GetParam(), k, diag, m, n, alpha, m + (seed % 3), (seed % 4) * 4, seed);
            ++seed;
          }
}

TEST_P(StrsmPanelMc, RowBlocksRestartWithAlpha) {
  right_kobj k(1024);
  ASSERT_NE(k.raw, nullptr);
  for (int64_t m : {1024, 1025, 1500, 1033}) run(GetParam(), k, 'N', m, 21, 2.5f, m + 1, 0, 7);
}

TEST_P(StrsmPanelMc, ShortRoadAndEmptyBlockLeaveTheObjectAlone) {
  const driver& d = GetParam();
  auto* none = static_cast<skobj*>(const_cast<void*>(qvn_test::no_access_page()));
  ASSERT_NE(none, nullptr);
  // n < 5: the small kernel with the caller's arguments, the object unread.
  for (int64_t n = 1; n <= 4; ++n) {
    const int64_t m = 1500, lda = n, ldb = m;
    std::vector<float> a(lda * n), b(ldb * n), r;
    fill_triangle(a.data(), n, lda, d.uplo == 'U', false, 3);
    fill(b.data(), ldb * n, 4);
    r = b;
    const float alpha = 0.3f;
    d.fn("N", &m, &n, &alpha, a.data(), &lda, b.data(), &ldb, none);
    qvn::ref::strsm_right_small(d.rc, 'N', m, n, alpha, a.data(), lda, r.data(), ldb);
    ASSERT_EQ(first_diff(b.data(), r.data(), ldb * n), -1) << d.name << " n=" << n;
  }
  // m <= 0 with n >= 5: neither B nor the object is touched.
  auto* nb = static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  for (int64_t m : {0, -4}) {
    const int64_t n = 9, ld = 9;
    const float alpha = 2.0f;
    d.fn("N", &m, &n, &alpha, nb, &ld, nb, &ld, none);
  }
}

TEST_P(StrsmPanelMc, BFlushAgainstGuardPages) {
  const driver& d = GetParam();
  right_kobj k(1024);
  ASSERT_NE(k.raw, nullptr);
  for (int64_t n : {5, 10, 17})
    for (int64_t m : {3, 13, 29})
      for (bool at_end : {true, false}) {
        const int64_t lda = n, ldb = m;
        std::vector<float> a(lda * n);
        fill_triangle(a.data(), n, lda, d.uplo == 'U', false, 8);
        qvn_test::guarded_array<float> gb(ldb * n, at_end);
        ASSERT_NE(gb.g.map, nullptr);
        fill(gb.data, ldb * n, 9);
        std::vector<float> r(gb.data, gb.data + ldb * n);
        const float alpha = -1.25f;
        d.fn("N", &m, &n, &alpha, a.data(), &lda, gb.data, &ldb, &k.obj);
        qvn::ref::strsm_right_panel(d.rc, 'N', m, n, alpha, a.data(), lda, r.data(), ldb);
        ASSERT_EQ(first_diff(gb.data, r.data(), ldb * n), -1) << d.name << " n=" << n;
      }
}

TEST_P(StrsmPanelMc, UpdatesWithoutAWorkBufferGiveTheSameBits) {
  // Every buffer request of the GEMM updates refused: they run from their
  // own fallback area and the block comes out the same.
  right_kobj k(1024);
  ASSERT_NE(k.raw, nullptr);
  qvn::mem_test_fail_after(0);
  for (int64_t n : {5, 12, 64}) run(GetParam(), k, 'N', 37, n, -0.7f, 40, 0, 77);
  qvn::mem_test_fail_after(-1);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrsmPanelMc, ::testing::ValuesIn(k_drivers),
                         [](const ::testing::TestParamInfo<driver>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace

}  // namespace test_strsm_mc_panel

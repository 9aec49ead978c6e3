// The slots of the avx single-complex kernel object: the blocking rules
// (with a positive M block where no cache is known), work sizing and
// carving, and the packs against the layouts written from their
// description; the row the init copies.
#include <cmath>
#include <limits>

#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/ckobj_pack_util.h"
#include "blas3/c/avx/ckobj_test_util.h"
#include "runtime/mem.h"
#include "support/targets.h"

namespace test_cl3_ko_avx {

namespace {

using namespace ckobj_test;
using qvn::ckobj;
using qvn_test::target;

ckobj filled_object() {
  ckobj o{};
  qvn::avx::l3_kobj_clear_avx(&o);
  qvn::avx::cl3_kobj_init_avx(&o);
  return o;
}

TEST(Cl3KoAvx, InitCopiesTheRow) {
  QVN_REQUIRE_TARGET(target::avx);
  const ckobj o = filled_object();
  EXPECT_EQ(o.mr, 4);
  EXPECT_EQ(o.nr, 4);
  EXPECT_EQ(o.kr, 4);
  EXPECT_EQ(o.kern_area_factor, 1);
  EXPECT_EQ(o.min_m, 4);
  EXPECT_EQ(o.min_n, 2);
  EXPECT_EQ(o.min_k, 4);
  EXPECT_EQ(o.strategy_mask, 106u);
  EXPECT_EQ(o.mb, 0);
  EXPECT_EQ(o.nb, 0);
  EXPECT_EQ(o.kb, 0);
  EXPECT_EQ(o.kernel, qvn::avx::cl3_ko_kernel_avx);
  EXPECT_EQ(o.pack_a_c, qvn::avx::cl3_ko_pack_a_c_avx);
  EXPECT_EQ(o.pack_a_mixed, nullptr);
  EXPECT_EQ(o.pack_b_mixed, nullptr);
}

TEST(Cl3KoAvx, BlockingRules) {
  QVN_REQUIRE_TARGET(target::avx);
  const int64_t kcases[][2] = {{10, 128}, {129, 132}, {255, 256}, {256, 256}, {257, 128},
                               {258, 132}, {300, 152}, {511, 256}, {512, 256}, {4000, 256}};
  for (const auto& kc : kcases) {
    ckobj o = filled_object();
    const int64_t m = 8, n = 8;
    qvn::avx::cl3_ko_blocking_avx(&m, &n, &kc[0], &o);
    EXPECT_EQ(o.kb, kc[1]) << "K=" << kc[0];
    EXPECT_GT(o.mb, 0);
  }
  const int64_t ncases[][2] = {{1, 4}, {4, 4}, {5, 8}, {4999, 5000}, {5000, 5000}, {9000, 5000}};
  for (const auto& nc : ncases) {
    ckobj o = filled_object();
    o.nb = 12;  // a preset N block is recomputed
    const int64_t m = 8, k = 8;
    qvn::avx::cl3_ko_blocking_avx(&m, &nc[0], &k, &o);
    EXPECT_EQ(o.nb, nc[1]) << "N=" << nc[0];
  }
  // M block from the last cache level; none known or a tiny one still
  // gives a positive block.
  EXPECT_EQ(qvn::avx::cl3_ko_mb_avx(8388608, 4), 272);
  EXPECT_EQ(qvn::avx::cl3_ko_mb_avx(4194304, 4), 136);
  EXPECT_EQ(qvn::avx::cl3_ko_mb_avx(262144, 4), 8);
  EXPECT_EQ(qvn::avx::cl3_ko_mb_avx(0, 4), 272);
  EXPECT_EQ(qvn::avx::cl3_ko_mb_avx(100000, 4), 4);
  // Presets of the K and M blocks stay.
  ckobj o = filled_object();
  o.kb = 64, o.mb = 40;
  const int64_t m = 8, n = 8, k = 1000;
  qvn::avx::cl3_ko_blocking_avx(&m, &n, &k, &o);
  EXPECT_EQ(o.kb, 64);
  EXPECT_EQ(o.mb, 40);
}

TEST(Cl3KoAvx, WorkSizeAndCarving) {
  QVN_REQUIRE_TARGET(target::avx);
  ckobj o = filled_object();
  o.mb = 272, o.nb = 8, o.kb = 128;
  const int64_t m = 3, n = 5, k = 10;
  EXPECT_EQ(qvn::avx::cl3_ko_work_size_avx(100, 107, &m, &n, &k, &o), 0);
  EXPECT_EQ(o.a_bytes, 896);
  EXPECT_EQ(o.a_stride, 48);
  EXPECT_EQ(o.a_align_log2, 12);
  EXPECT_EQ(o.b_bytes, 1280);
  EXPECT_EQ(o.b_stride, 48);
  EXPECT_EQ(o.b_align_log2, 12);
  EXPECT_EQ(o.kern_bytes, 896);
  EXPECT_EQ(o.kern_align_log2, 7);
  ckobj p = o;
  EXPECT_EQ(qvn::avx::cl3_ko_work_size_avx(100, 109, &m, &n, &k, &p), 1);
  EXPECT_EQ(qvn::avx::cl3_ko_work_size_avx(99, 107, &m, &n, &k, &p), 1);
  // Sizing from the blocks alone.
  EXPECT_EQ(qvn::avx::cl3_ko_work_size_avx(101, 108, &m, &n, &k, &p), 0);
  EXPECT_EQ(p.a_bytes, 8 * 272 * 128 + 512);

  void* buf = nullptr;
  EXPECT_EQ(qvn::avx::cl3_ko_work_alloc_avx(100, &buf, &o), 0);
  ASSERT_NE(buf, nullptr);
  const auto at = [](const void* q) { return reinterpret_cast<uintptr_t>(q); };
  EXPECT_EQ(at(o.a_pack) % 4096, 0u);
  EXPECT_EQ(at(o.b_pack) % 4096, 0u);
  EXPECT_EQ(at(o.kern_buf) % 128, 0u);
  EXPECT_GE(at(o.kern_buf), at(o.a_pack) + 896);  // A, third, B
  EXPECT_GE(at(o.b_pack), at(o.kern_buf) + 896);
  qvn::mem_buffer_free_call(buf);
  EXPECT_EQ(qvn::avx::cl3_ko_work_alloc_avx(104, &buf, &o), 0);
  ASSERT_NE(buf, nullptr);
  EXPECT_GE(at(o.b_pack), at(o.kern_buf) + 896 + 256);  // third, a gap, B
  qvn::mem_buffer_free_call(buf);
  EXPECT_EQ(qvn::avx::cl3_ko_work_alloc_avx(103, &buf, &o), 1);
  EXPECT_EQ(buf, nullptr);
}

// The packs against the layouts of their description, for every letter,
// with partial slivers and padded depth.
TEST(Cl3KoAvx, PacksMatchTheirLayouts) {
  QVN_REQUIRE_TARGET(target::avx);
  const float alpha[2] = {0.75f, -1.375f};
  using pack_fn = void(QVN_L3_PACK_PARAMS(float));
  pack_fn* const pa[3] = {qvn::avx::cl3_ko_pack_a_n_avx, qvn::avx::cl3_ko_pack_a_t_avx,
                          qvn::avx::cl3_ko_pack_a_c_avx};
  pack_fn* const pb[3] = {qvn::avx::cl3_ko_pack_b_n_avx, qvn::avx::cl3_ko_pack_b_t_avx,
                          qvn::avx::cl3_ko_pack_b_c_avx};
  const char letters[3] = {'N', 'T', 'C'};
  for (int l = 0; l < 3; ++l)
    for (int64_t m : {1, 3, 4, 5, 9})
      for (int64_t k : {1, 3, 4, 6, 9}) {
        const int64_t kp = (k + 3) / 4 * 4, ld = 12, stride = 4 * kp + 8;
        const std::vector<float> x = filled(2 * ld * 12, 31 + m + k);
        const std::vector<float> ah = alpha_op_a(letters[l], m, k, kp, x.data(), ld, alpha);
        floats want(2 * stride * slivers(m, 4)), got(2 * stride * slivers(m, 4));
        pack_a_rows(4, m, kp, ah.data(), want.p, stride);
        pa[l](&m, &k, x.data(), &ld, got.p, &stride, alpha);
        ASSERT_EQ(first_diff(want.p, got.p, 2 * stride * slivers(m, 4)), -1)
            << "A " << letters[l] << " m=" << m << " k=" << k;
        // B: n columns of k rows.
        const int64_t n = m;
        const std::vector<float> bh = op_b(letters[l], k, n, kp, x.data(), ld);
        floats wb(2 * stride * slivers(n, 4)), gb(2 * stride * slivers(n, 4));
        pack_b_avx(n, kp, bh.data(), wb.p, stride);
        pb[l](&k, &n, x.data(), &ld, gb.p, &stride, nullptr);
        ASSERT_EQ(first_diff(wb.p, gb.p, 2 * stride * slivers(n, 4)), -1)
            << "B " << letters[l] << " n=" << n << " k=" << k;
      }
}

// Op C stores an imaginary +0 as -0; the padding stays +0.
TEST(Cl3KoAvx, ConjugatedBFlipsZeroSigns) {
  QVN_REQUIRE_TARGET(target::avx);
  const float x[2] = {1.0f, 0.0f};
  int64_t k = 1, n = 1, ld = 1, stride = 8;
  floats d(32);
  qvn::avx::cl3_ko_pack_b_c_avx(&k, &n, x, &ld, d.p, &stride, nullptr);
  EXPECT_TRUE(std::signbit(d.p[2]));   // im b0
  EXPECT_FALSE(std::signbit(d.p[3]));  // im of the zero column b1
  EXPECT_FALSE(std::signbit(d.p[6]));  // a padding row
}

}  // namespace

}  // namespace test_cl3_ko_avx

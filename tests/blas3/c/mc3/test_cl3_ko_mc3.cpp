// The slots of the mc3 single-complex kernel object: its blocking rules
// (each block chosen only while it is 0), work sizing (the avx rule with
// two third-area slivers), and the packs against the layouts written from
// their description; the row the init copies.
#include "blas3/c/avx/ckobj_pack_util.h"
#include "blas3/c/avx/ckobj_test_util.h"
#include "blas3/c/mc3/cgemm_mc3.h"
#include "support/targets.h"

namespace test_cl3_ko_mc3 {

namespace {

using namespace ckobj_test;
using qvn::ckobj;
using qvn_test::target;

ckobj filled_object() {
  ckobj o{};
  qvn::l3_kobj_clear(&o);
  qvn::mc3::cl3_kobj_init_mc3(&o);
  return o;
}

TEST(Cl3KoMc3, InitCopiesTheRow) {
  QVN_REQUIRE_TARGET(target::mc3);
  const ckobj o = filled_object();
  EXPECT_EQ(o.mr, 2);
  EXPECT_EQ(o.nr, 4);
  EXPECT_EQ(o.kr, 4);
  EXPECT_EQ(o.kern_area_factor, 2);
  EXPECT_EQ(o.min_m, 2);
  EXPECT_EQ(o.min_n, 4);
  EXPECT_EQ(o.min_k, 4);
  EXPECT_EQ(o.strategy_mask, 106u);
  EXPECT_EQ(o.kernel, qvn::mc3::cl3_ko_kernel_mc3);
  EXPECT_EQ(o.pack_a_mixed, nullptr);
}

TEST(Cl3KoMc3, BlockingRules) {
  QVN_REQUIRE_TARGET(target::mc3);
  const int64_t kcases[][2] = {{10, 128}, {100, 128}, {200, 200}, {255, 256},
                               {256, 128}, {1024, 128}, {1025, 256}};
  for (const auto& kc : kcases) {
    ckobj o = filled_object();
    const int64_t m = 8, n = 8;
    qvn::mc3::cl3_ko_blocking_mc3(&m, &n, &kc[0], &o);
    EXPECT_EQ(o.kb, kc[1]) << "K=" << kc[0];
    EXPECT_TRUE(o.mb == 320 || o.mb == 512);
  }
  const int64_t ncases[][2] = {{1, 4}, {6, 8}, {5000, 5000}, {7000, 5000}};
  for (const auto& nc : ncases) {
    ckobj o = filled_object();
    const int64_t m = 8, k = 8;
    qvn::mc3::cl3_ko_blocking_mc3(&m, &nc[0], &k, &o);
    EXPECT_EQ(o.nb, nc[1]) << "N=" << nc[0];
  }
  ckobj o = filled_object();
  o.nb = 12, o.kb = 64, o.mb = 40;  // presets stay
  const int64_t m = 8, n = 100, k = 1000;
  qvn::mc3::cl3_ko_blocking_mc3(&m, &n, &k, &o);
  EXPECT_EQ(o.nb, 12);
  EXPECT_EQ(o.kb, 64);
  EXPECT_EQ(o.mb, 40);
  // M block from the cache table: count, then levels 1 to 4.
  const int64_t t3_4m[5] = {3, 32768, 262144, 4194304, 0}, t3_8m[5] = {3, 32768, 262144, 8388608, 0};
  const int64_t t2[5] = {2, 32768, 262144, 0, 0}, none[5] = {0, 0, 0, 0, 0};
  EXPECT_EQ(qvn::mc3::cl3_ko_mb_mc3(t3_4m), 320);
  EXPECT_EQ(qvn::mc3::cl3_ko_mb_mc3(t3_8m), 512);
  EXPECT_EQ(qvn::mc3::cl3_ko_mb_mc3(t2), 320);
  EXPECT_EQ(qvn::mc3::cl3_ko_mb_mc3(none), 512);
}

TEST(Cl3KoMc3, WorkSize) {
  QVN_REQUIRE_TARGET(target::mc3);
  ckobj o = filled_object();
  o.mb = 320, o.nb = 8, o.kb = 128;
  const int64_t m = 3, n = 5, k = 10;
  EXPECT_EQ(qvn::mc3::cl3_ko_work_size_mc3(100, 107, &m, &n, &k, &o), 0);
  EXPECT_EQ(o.a_stride, 2 * 12);
  EXPECT_EQ(o.b_stride, 4 * 12);
  EXPECT_EQ(o.kern_bytes, 64 * 12 + 512);
}

TEST(Cl3KoMc3, PacksMatchTheirLayouts) {
  QVN_REQUIRE_TARGET(target::mc3);
  const float alpha[2] = {-0.625f, 1.25f};
  using pack_fn = void(QVN_L3_PACK_PARAMS(float));
  pack_fn* const pa[3] = {qvn::mc3::cl3_ko_pack_a_n_mc3, qvn::mc3::cl3_ko_pack_a_t_mc3,
                          qvn::mc3::cl3_ko_pack_a_c_mc3};
  pack_fn* const pb[3] = {qvn::mc3::cl3_ko_pack_b_n_mc3, qvn::mc3::cl3_ko_pack_b_t_mc3,
                          qvn::mc3::cl3_ko_pack_b_c_mc3};
  const char letters[3] = {'N', 'T', 'C'};
  for (int l = 0; l < 3; ++l)
    for (int64_t m : {1, 2, 3, 5, 6, 9})
      for (int64_t k : {1, 3, 4, 5, 9}) {
        const int64_t kp = (k + 3) / 4 * 4, ld = 12, sa = 2 * kp + 4, sb = 4 * kp + 4;
        const std::vector<float> x = filled(2 * ld * 12, 61 + m + k);
        const std::vector<float> ah = alpha_op_a(letters[l], m, k, kp, x.data(), ld, alpha);
        floats want(2 * sa * slivers(m, 2)), got(2 * sa * slivers(m, 2));
        pack_a_rows(2, m, kp, ah.data(), want.p, sa);
        pa[l](&m, &k, x.data(), &ld, got.p, &sa, alpha);
        ASSERT_EQ(first_diff(want.p, got.p, 2 * sa * slivers(m, 2)), -1)
            << "A " << letters[l] << " m=" << m << " k=" << k;
        const int64_t n = m;
        const std::vector<float> bh = op_b(letters[l], k, n, kp, x.data(), ld);
        floats wb(2 * sb * slivers(n, 4)), gb(2 * sb * slivers(n, 4));
        pack_b_interleaved(4, false, n, kp, bh.data(), wb.p, sb);
        pb[l](&k, &n, x.data(), &ld, gb.p, &sb, nullptr);
        ASSERT_EQ(first_diff(wb.p, gb.p, 2 * sb * slivers(n, 4)), -1)
            << "B " << letters[l] << " n=" << n << " k=" << k;
      }
}

}  // namespace

}  // namespace test_cl3_ko_mc3

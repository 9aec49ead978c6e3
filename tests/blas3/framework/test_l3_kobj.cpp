// The kernel object's shared operations: clear, fill from a row, block
// preset, and the double-precision strategy functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "blas3/framework/l3_kobj.h"
#include "support/targets.h"

namespace test_l3_kobj {

namespace {

using obj_d = qvn::l3_kobj<double>;

// Distinct routines for every slot, so a misplaced copy shows.
template <int I>
void blocking_r(const int64_t*, const int64_t*, const int64_t*, obj_d*) {}
int32_t clip_r(int32_t, int32_t, const int64_t*, const int64_t*, const int64_t*, obj_d*) { return 0; }
int32_t alloc_r(int32_t, void**, obj_d*) { return 0; }
template <int I>
void pack_r(const int64_t*, const int64_t*, const double*, const int64_t*, double*, const int64_t*,
            const double*) {}
void kernel_r(const char*, const char*, const int64_t*, const int64_t*, const int64_t*,
              const double*, const double*, const int64_t*, const double*, const int64_t*,
              const double*, double*, const int64_t*, double*, int32_t) {}
template <int I>
int32_t mixed_r(int32_t, const char*, ...) { return 1; }

qvn::l3_kobj_row<double> test_row() {
  qvn::l3_kobj_row<double> r{};
  r.mr = 8, r.nr = 4, r.kr = 1;
  r.kern_area_factor = (int64_t{7} << 32) | 4;  // only the low 32 bits count
  r.min_m = 2, r.min_n = 3, r.min_k = 5;
  r.strategy_mask = (int64_t{1} << 40) | 170;
  r.blocking = blocking_r<0>, r.block_clip = clip_r, r.work_alloc = alloc_r;
  r.pack_a_n = pack_r<3>, r.pack_a_t = pack_r<4>, r.pack_a_c = pack_r<5>;
  r.pack_b_n = pack_r<6>, r.pack_b_t = pack_r<7>, r.pack_b_c = pack_r<8>;
  r.kernel = kernel_r;
  r.pack_a_mixed = mixed_r<10>, r.pack_b_mixed = mixed_r<11>;
  return r;
}

// An object whose every byte is set, with known values in the four fields
// that a clear must leave alone.
obj_d dirty() {
  obj_d o;
  std::memset(static_cast<void*>(&o), 0x5A, sizeof o);
  o.min_m = 11, o.min_n = 12, o.min_k = 13, o.kern_area_factor = 14;
  return o;
}

void expect_cleared(const obj_d& o) {
  EXPECT_EQ(o.strategy_mask, 0u);
  EXPECT_EQ(o.strategy, 0);
  EXPECT_EQ(o.mb | o.nb | o.kb | o.mr | o.nr | o.kr, 0);
  EXPECT_EQ(o.a_pack, nullptr);
  EXPECT_EQ(o.b_pack, nullptr);
  EXPECT_EQ(o.kern_buf, nullptr);
  EXPECT_EQ(o.a_stride | o.a_bytes | o.a_align_log2 | o.b_stride | o.b_bytes | o.b_align_log2 |
                o.kern_bytes | o.kern_align_log2,
            0);
  EXPECT_TRUE(!o.blocking && !o.block_clip && !o.work_alloc && !o.pack_a_n && !o.pack_a_t &&
              !o.pack_a_c && !o.pack_b_n && !o.pack_b_t && !o.pack_b_c && !o.kernel &&
              !o.pack_a_mixed && !o.pack_b_mixed);
  // What every fill writes is left as it was.
  EXPECT_EQ(o.min_m, 11);
  EXPECT_EQ(o.min_n, 12);
  EXPECT_EQ(o.min_k, 13);
  EXPECT_EQ(o.kern_area_factor, 14);
}

TEST(L3Kobj, ClearZeroesAllButTheFieldsEveryFillWrites) {
  obj_d o = dirty();
  EXPECT_EQ(qvn::l3_kobj_clear(&o), 0);
  expect_cleared(o);
}

TEST(L3Kobj, AvxClearIsTheSameOperation) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  obj_d o = dirty();
  EXPECT_EQ(qvn::avx::l3_kobj_clear_avx(&o), 0);
  expect_cleared(o);
  qvn::l3_kobj<float> f;
  std::memset(static_cast<void*>(&f), 0x5A, sizeof f);
  EXPECT_EQ(qvn::avx::l3_kobj_clear_avx(&f), 0);
  EXPECT_EQ(f.mb, 0);
  EXPECT_EQ(f.kernel, nullptr);
}

TEST(L3Kobj, FillCopiesTheRowAndNothingElse) {
  obj_d o = dirty();
  qvn::l3_kobj_clear(&o);
  qvn::l3_kobj_set_blocks(192, 0, 128, &o);
  o.a_stride = 99;
  const auto row = test_row();
  qvn::l3_kobj_fill(&o, row, 1);
  EXPECT_EQ(o.mr, 8);
  EXPECT_EQ(o.nr, 4);
  EXPECT_EQ(o.kr, 1);
  EXPECT_EQ(o.kern_area_factor, 4);
  EXPECT_EQ(o.min_m, 2);
  EXPECT_EQ(o.min_n, 3);
  EXPECT_EQ(o.min_k, 5);
  EXPECT_EQ(o.strategy_mask, 170u);
  EXPECT_EQ(o.blocking, row.blocking);
  EXPECT_EQ(o.block_clip, row.block_clip);
  EXPECT_EQ(o.work_alloc, row.work_alloc);
  EXPECT_EQ(o.pack_a_n, row.pack_a_n);
  EXPECT_EQ(o.pack_a_t, row.pack_a_t);
  EXPECT_EQ(o.pack_a_c, row.pack_a_c);
  EXPECT_EQ(o.pack_b_n, row.pack_b_n);
  EXPECT_EQ(o.pack_b_t, row.pack_b_t);
  EXPECT_EQ(o.pack_b_c, row.pack_b_c);
  EXPECT_EQ(o.kernel, row.kernel);  // position 9, before the two mixed packers
  EXPECT_EQ(o.pack_a_mixed, row.pack_a_mixed);
  EXPECT_EQ(o.pack_b_mixed, row.pack_b_mixed);
  // Blocks, areas and the strategy keep what clear and preset left.
  EXPECT_EQ(o.mb, 192);
  EXPECT_EQ(o.nb, 0);
  EXPECT_EQ(o.kb, 128);
  EXPECT_EQ(o.a_stride, 99);
  EXPECT_EQ(o.a_pack, nullptr);
  EXPECT_EQ(o.strategy, 0);
}

TEST(L3Kobj, StrategyFunctions) {
  obj_d o = dirty();
  qvn::l3_kobj_clear(&o);
  const char nl = 'N';
  const int64_t one = 1;
  const double d = 1.0;
  double c = 0.0;
  struct row { int64_t kb, nb, k, n; int32_t mc; };
  const row rows[] = {
      {256, 2048, 1000, 3000, 4},   // 256*8*2048 = 4 MiB exactly: not greater
      {256, 2049, 1000, 2049, 2},   // one column more
      {256, 4096, 100, 5000, 4},    // K below kb: 100*8*4096 = 3.2 MiB
      {512, 4096, 1000, 1100, 2},   // 512*8*1100 > 4 MiB
      {512, 4096, 1000, 1024, 4},   // 512*8*1024 = 4 MiB
  };
  for (const row& r : rows) {
    o.kb = r.kb, o.nb = r.nb;
    EXPECT_EQ(qvn::dgemm_strategy_mc(&nl, &nl, &one, &r.n, &r.k, &d, &d, &one, &d, &one, &d, &c,
                                     &one, &o),
              r.mc)
        << r.kb << " " << r.nb << " " << r.k << " " << r.n;
    EXPECT_EQ(qvn::dgemm_strategy_avx(&nl, &nl, &one, &r.n, &r.k, &d, &d, &one, &d, &one, &d, &c,
                                      &one, &o),
              128);
  }
  EXPECT_EQ(qvn::return_two(), 2);
}

}  // namespace

}  // namespace test_l3_kobj

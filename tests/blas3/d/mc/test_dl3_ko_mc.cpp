// The mc kernel object: its rows and fill, the block choice, the sizing and
// allocation of the work areas, and the routing of the kernel entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas3/d/mc/dl3_kobj_mc.h"
#include "blas3/d/mc/ko_entry_mc.h"
#include "runtime/mem.h"
#include "support/fake_cpu.h"
#include "support/targets.h"

namespace test_dl3_ko_mc {

using namespace qvn;
using namespace qvn::mc;
using qvn_test::target;

namespace {

dkobj fresh(int row) {
  dkobj o;
  std::memset(&o, 0x5A, sizeof o);
  l3_kobj_clear(&o);
  l3_kobj_fill(&o, dl3_kobj_rows_mc[row], row);
  return o;
}

}  // namespace

TEST(KobjMcRows, HeaderValuesAndSlots) {
  const dkobj_row& r0 = dl3_kobj_rows_mc[0];
  const dkobj_row& r1 = dl3_kobj_rows_mc[1];
  const int64_t h0[8] = {4, 4, 4, 2, 2, 2, 2, 382}, h1[8] = {4, 4, 4, 1, 4, 4, 4, 126};
  const int64_t g0[8] = {r0.mr, r0.nr, r0.kr, r0.kern_area_factor, r0.min_m, r0.min_n, r0.min_k, r0.strategy_mask};
  const int64_t g1[8] = {r1.mr, r1.nr, r1.kr, r1.kern_area_factor, r1.min_m, r1.min_n, r1.min_k, r1.strategy_mask};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(g0[i], h0[i]) << "row 0 cell " << i;
    EXPECT_EQ(g1[i], h1[i]) << "row 1 cell " << i;
  }
  EXPECT_EQ(r0.blocking, &dl3_ko_blocking_mc);
  EXPECT_EQ(r1.blocking, &dl3_ko_blocking_alt_mc);
  for (const dkobj_row* r : {&r0, &r1}) {
    EXPECT_EQ(r->block_clip, &dl3_ko_block_clip_mc);
    EXPECT_EQ(r->work_alloc, &dl3_ko_work_alloc_mc);
    EXPECT_EQ(r->pack_a_c, r->pack_a_t);
    EXPECT_EQ(r->pack_b_c, r->pack_b_t);
    EXPECT_NE((r->strategy_mask & 8), 0);
  }
  EXPECT_EQ(r0.pack_a_n, &dl3_ko_pack_a_n_mc);
  EXPECT_EQ(r0.pack_a_t, &dl3_ko_pack_a_t_mc);
  EXPECT_EQ(r0.pack_b_n, &dl3_ko_pack_b_n_mc);
  EXPECT_EQ(r0.pack_b_t, &dl3_ko_pack_b_t_mc);
  EXPECT_EQ(r0.kernel, &dl3_ko_kernel_mc);
  EXPECT_EQ(r0.pack_a_mixed, &dl3_ko_pack_a_split_mc);
  EXPECT_EQ(r0.pack_b_mixed, &dl3_ko_pack_b_split_mc);
  EXPECT_EQ(r1.pack_a_n, &dl3_ko_pack_a_n_alt_mc);
  EXPECT_EQ(r1.pack_a_t, &dl3_ko_pack_a_t_alt_mc);
  EXPECT_EQ(r1.pack_b_n, &dl3_ko_pack_b_n_alt_mc);
  EXPECT_EQ(r1.pack_b_t, &dl3_ko_pack_b_t_alt_mc);
  EXPECT_EQ(r1.kernel, &dl3_ko_kernel_alt_mc);
  EXPECT_EQ(r1.pack_a_mixed, &dl3_ko_pack_a_mixed_alt_mc);
  EXPECT_EQ(r1.pack_b_mixed, &dl3_ko_pack_b_mixed_alt_mc);
}

// The fill picks the row by whether SSE4.1 code is allowed, and writes
// nothing beyond the header values and the routines.
struct init_case {
  std::string name;
  qvn_test::cpu_maker make;
  qvn_test::env_list env;
  const char* expect;
};

class KobjMcInit : public ::testing::TestWithParam<init_case> {};

TEST_P(KobjMcInit, RowByProcessor) {
  const init_case& tc = GetParam();
  auto r = qvn_test::run_on_cpu(tc.make, [] {
    dkobj o;
    std::memset(&o, 0, sizeof o);
    l3_kobj_clear(&o);
    dl3_kobj_init_mc(&o);
    const bool untouched = o.strategy == 0 && o.mb == 0 && o.nb == 0 && o.kb == 0 &&
                           o.a_pack == nullptr && o.b_pack == nullptr && o.kern_buf == nullptr &&
                           o.a_bytes == 0 && o.b_bytes == 0 && o.kern_bytes == 0;
    std::printf("row %d factor %d min %lld %lld %lld mask %u %s", o.row_index, o.kern_area_factor,
                static_cast<long long>(o.min_m), static_cast<long long>(o.min_n),
                static_cast<long long>(o.min_k), o.strategy_mask, untouched ? "clean" : "dirty");
  }, tc.env);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, tc.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Processors, KobjMcInit,
    ::testing::Values(
        init_case{"ssse3", qvn_test::orvex<qvn_test::orvex_level::ssse3>, {},
                  "row 0 factor 2 min 2 2 2 mask 382 clean"},
        init_case{"sse41", qvn_test::orvex<qvn_test::orvex_level::ssse3_sse41>, {},
                  "row 1 factor 1 min 4 4 4 mask 126 clean"},
        init_case{"sse41_cbwr_ssse3", qvn_test::orvex<qvn_test::orvex_level::ssse3_sse41>,
                  {{"QVN_CBWR", "SSSE3"}}, "row 0 factor 2 min 2 2 2 mask 382 clean"}),
    qvn_test::case_name());

// ---- blocking ------------------------------------------------------------------------------

TEST(KobjMcBlocking, KAndNBlocksBothRows) {
  struct c_ { int64_t k, kb; } ks[] = {{100, 128}, {130, 132}, {255, 256}, {256, 256}, {257, 128},
                                        {300, 152}, {511, 256}, {512, 256}, {10000, 256},
                                        {0, 128}, {-5, 128}, {1, 128}};
  struct n_ { int64_t n, nb0, nb1; } ns[] = {{3, 4, 4}, {10, 10, 12}, {10001, 10000, 10000},
                                              {0, 4, 4}, {-3, 4, 4}, {9999, 9999, 10000}};
  for (const auto& kc : ks)
    for (int row = 0; row < 2; ++row) {
      dkobj o = fresh(row);
      o.mb = 77;  // preset: both rows leave it
      const int64_t m = 50, n = 20;
      o.blocking(&m, &n, &kc.k, &o);
      EXPECT_EQ(o.kb, kc.kb) << "K " << kc.k << " row " << row;
      EXPECT_EQ(o.mb, 77);
    }
  for (const auto& nc : ns)
    for (int row = 0; row < 2; ++row) {
      dkobj o = fresh(row);
      const int64_t m = 50, k = 20;
      o.mb = 1;
      o.blocking(&m, &nc.n, &k, &o);
      EXPECT_EQ(o.nb, row == 0 ? nc.nb0 : nc.nb1) << "N " << nc.n << " row " << row;
    }
  // Preset blocks stay, zero ones are chosen; row 0's M block is fixed.
  dkobj o = fresh(0);
  l3_kobj_set_blocks(192, 0, 128, &o);
  const int64_t m = 1000, n = 3000, k = 1000;
  o.blocking(&m, &n, &k, &o);
  EXPECT_EQ(o.mb, 192);
  EXPECT_EQ(o.nb, 3000);
  EXPECT_EQ(o.kb, 128);
  dkobj z = fresh(0);
  z.blocking(&m, &n, &k, &z);
  EXPECT_EQ(z.mb, 512);
}

TEST(KobjMcBlocking, RowOneMBlockByCacheTable) {
  struct c_ { int64_t t[5]; int64_t mb; } cases[] = {
      {{2, 32768, 3145728, 0, 0}, 448},
      {{2, 32768, 3145729, 0, 0}, 1000},
      {{3, 32768, 262144, 8388608, 0}, 448},
      {{0, 0, 0, 0, 0}, 1000},  // no cache parameters reported
  };
  for (const auto& c : cases) EXPECT_EQ(dl3_ko_mb_alt_mc(c.t), c.mb) << c.t[2];
}

TEST(KobjMcBlocking, RowOneReadsTheProcessorsCaches) {
  auto l2_of = [](uint32_t sets) {
    qvn_test::fake_cpu c = qvn_test::fake_orvex(qvn_test::orvex_level::ssse3_sse41);
    qvn_test::fake_add_cache(&c, 1, 1, 8, 1, 64, 64);
    qvn_test::fake_add_cache(&c, 3, 2, 12, 1, 64, sets);
    return c;
  };
  auto mb_in_child = [](const qvn_test::fake_cpu* c, qvn_test::env_list env = {}) {
    return qvn_test::run_on_cpu(c, [] {
      dkobj o = fresh(1);
      const int64_t m = 10, n = 10, k = 10;
      o.blocking(&m, &n, &k, &o);
      std::printf("%lld %lld %lld", static_cast<long long>(o.mb), static_cast<long long>(o.nb),
                  static_cast<long long>(o.kb));
    }, env).out;
  };
  const qvn_test::fake_cpu l2_3mib = l2_of(4096), l2_6mib = l2_of(8192);
  const qvn_test::fake_cpu none = qvn_test::fake_orvex(qvn_test::orvex_level::ssse3_sse41);
  EXPECT_EQ(mb_in_child(&l2_3mib), "448 12 128");
  EXPECT_EQ(mb_in_child(&l2_6mib), "1000 12 128");
  EXPECT_EQ(mb_in_child(&none), "1000 12 128");
  // The reproducible mode fixes the table, so the block no longer follows the machine.
  EXPECT_EQ(mb_in_child(&l2_6mib, {{"QVN_CBWR", "AUTO"}}), "448 12 128");
}

// ---- block clip ------------------------------------------------------------------------------

TEST(KobjMcBlockClip, SizesPerModeAndRow) {
  for (int row = 0; row < 2; ++row) {
    dkobj o = fresh(row);
    l3_kobj_set_blocks(512, 100, 256, &o);
    const int64_t m = 5, n = 6, k = 7;
    ASSERT_EQ(o.block_clip(work_a_b_kern, clip_as_chosen, &m, &n, &k, &o), 0);
    EXPECT_EQ(o.a_bytes, 8 * 512 * 256 + 4096);
    EXPECT_EQ(o.a_stride, 4 * 256);
    EXPECT_EQ(o.b_bytes, 8 * 100 * 256 + 4096);
    EXPECT_EQ(o.b_stride, 4 * 256);
    EXPECT_EQ(o.kern_bytes, row == 0 ? 20480 : 12288);
    EXPECT_EQ(o.a_align_log2, 12);
    EXPECT_EQ(o.b_align_log2, 12);
    EXPECT_EQ(o.kern_align_log2, 7);
    ASSERT_EQ(o.block_clip(work_a_b_kern, clip_to_problem, &m, &n, &k, &o), 0);
    EXPECT_EQ(o.a_bytes, 8 * 8 * 8 + 4096);  // 5 rows -> 8, depth 7 -> 8
    EXPECT_EQ(o.a_stride, 32);
    EXPECT_EQ(o.b_bytes, 8 * 8 * 8 + 4096);
    EXPECT_EQ(o.kern_bytes, 8 * 8 * 4 * (row == 0 ? 2 : 1) + 4096);
  }
}

TEST(KobjMcBlockClip, RequestChoosesAreasAndBadCodesWriteNothing) {
  struct r_ { int32_t req; bool a, b, k; } reqs[] = {
      {100, true, true, true}, {101, true, false, false}, {102, false, true, false},
      {103, true, true, false}, {104, false, true, true}, {105, true, false, true},
      {106, false, false, true}};
  const int64_t m = 40, n = 40, k = 40;
  for (const auto& r : reqs) {
    dkobj o = fresh(0);
    l3_kobj_set_blocks(64, 64, 64, &o);
    o.a_bytes = o.b_bytes = o.kern_bytes = -7;
    ASSERT_EQ(o.block_clip(r.req, clip_to_problem, &m, &n, &k, &o), 0);
    EXPECT_EQ(o.a_bytes != -7, r.a) << r.req;
    EXPECT_EQ(o.b_bytes != -7, r.b) << r.req;
    EXPECT_EQ(o.kern_bytes != -7, r.k) << r.req;
  }
  for (auto bad : {std::pair<int32_t, int32_t>{100, 106}, {100, 109}, {99, 107}, {107, 107}, {0, 108}}) {
    dkobj o = fresh(0);
    l3_kobj_set_blocks(64, 64, 64, &o);
    const dkobj before = o;
    EXPECT_EQ(o.block_clip(bad.first, bad.second, &m, &n, &k, &o), 1);
    EXPECT_EQ(std::memcmp(&o, &before, sizeof o), 0);
  }
}

// ---- work allocation -------------------------------------------------------------------------

TEST(KobjMcWorkAlloc, AreasAlignedInsideOneBuffer) {
  const int32_t served[] = {100, 101, 102, 104, 105, 106};
  for (int row = 0; row < 2; ++row)
    for (int32_t req : served) {
      dkobj o = fresh(row);
      l3_kobj_set_blocks(36, 20, 20, &o);
      const int64_t m = 36, n = 20, k = 20;
      ASSERT_EQ(o.block_clip(req, clip_as_chosen, &m, &n, &k, &o), 0);
      void* buf = reinterpret_cast<void*>(1);
      ASSERT_EQ(o.work_alloc(req, &buf, &o), 0);
      ASSERT_NE(buf, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(buf) % 128, 0u);
      const bool wa = req == 100 || req == 101 || req == 105;
      const bool wb = req == 100 || req == 102 || req == 104;
      const bool wk = req == 100 || req == 104 || req == 105 || req == 106;
      uint64_t size = 0;
      if (wa) size += o.a_bytes + 8192;
      if (wk) size += o.kern_bytes + 256;
      if (wb) size += o.b_bytes + 8192;
      const char* lo = static_cast<const char*>(buf);
      const char* hi = lo + size;
      const char* prev_end = lo;
      // Laid out A, kernel, B; each inside the buffer and after the previous.
      auto check = [&](void* area, int64_t bytes, uintptr_t align, const char* what) {
        const char* p = static_cast<const char*>(area);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << what << " req " << req;
        EXPECT_GE(p, prev_end) << what;
        EXPECT_LE(p + bytes, hi) << what;
        std::memset(area, 0x11, bytes);  // the whole area is ours
        prev_end = p + bytes;
      };
      if (wa) check(o.a_pack, o.a_bytes, 4096, "A");
      if (wk) check(o.kern_buf, o.kern_bytes, 128, "kernel");
      if (wb) check(o.b_pack, o.b_bytes, 4096, "B");
      mem_buffer_free(buf);
    }
}

// The exact layout: B behind the kernel area starts at the next 4096-byte
// boundary after the kernel area's end, plus 256 bytes when the kernel area
// opens the buffer (request 104) and none when A comes first (request 100).
// The kernel sizes sweep one page in 128-byte steps, so some end within 256
// bytes of a page boundary, where the two rules part.
TEST(KobjMcWorkAlloc, BehindTheKernelAreaBStartsWhereTheLayoutSays) {
  auto up = [](uintptr_t p, uintptr_t a) { return (p + a - 1) & ~(a - 1); };
  for (int32_t req : {100, 104})
    for (int64_t extra = 0; extra < 4096; extra += 128) {
      dkobj o = fresh(1);
      l3_kobj_set_blocks(8, 8, 8, &o);
      const int64_t m = 8, n = 8, k = 8;
      ASSERT_EQ(o.block_clip(req, clip_as_chosen, &m, &n, &k, &o), 0);
      o.kern_bytes += extra;
      void* buf = nullptr;
      ASSERT_EQ(o.work_alloc(req, &buf, &o), 0);
      ASSERT_NE(buf, nullptr);
      const uintptr_t at = reinterpret_cast<uintptr_t>(buf);
      const uintptr_t a_at = up(at, 4096);
      const uintptr_t kern = req == 100 ? up(a_at + o.a_bytes, 128) : at;
      if (req == 100) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(o.a_pack), a_at);
      }
      EXPECT_EQ(reinterpret_cast<uintptr_t>(o.kern_buf), kern) << req << " " << extra;
      const uintptr_t gap = req == 104 ? 256 : 0;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(o.b_pack), up(kern + o.kern_bytes + gap, 4096))
          << req << " " << extra;
      mem_buffer_free(buf);
    }
}

TEST(KobjMcWorkAlloc, UnservedCodesAndFailedAllocation) {
  dkobj o = fresh(0);
  l3_kobj_set_blocks(8, 8, 8, &o);
  const int64_t m = 8, n = 8, k = 8;
  ASSERT_EQ(o.block_clip(work_a_b_kern, clip_as_chosen, &m, &n, &k, &o), 0);
  for (int32_t bad : {103, 99, 107}) {
    void* buf = reinterpret_cast<void*>(1);
    EXPECT_EQ(o.work_alloc(bad, &buf, &o), 1) << bad;
    EXPECT_EQ(buf, nullptr);
  }
  auto r = qvn_test::run_in_child([&] {
    dkobj x = o;
    mem_test_fail_after(0);
    void* buf = reinterpret_cast<void*>(1);
    const int32_t rc = x.work_alloc(work_a_b_kern, &buf, &x);
    std::printf("%d %s", rc, buf == nullptr ? "null" : "buffer");
  });
  EXPECT_EQ(r.out, "0 null");
}

// ---- kernel entry routing --------------------------------------------------------------------

namespace {

struct call_log {
  std::string four;
  int64_t four_m = -1;
  const double* four_a = nullptr;
  double* four_c = nullptr;
  int64_t rest_m = -1;
  const double* rest_a = nullptr;
  double* rest_c = nullptr;
  int32_t rest_mode = -1;
};
call_log g_log;

template <int Id>
void four_stub(const char*, const char*, const int64_t* m, const int64_t*, const int64_t*,
               const double*, const double* a, const int64_t*, const double*, const int64_t*,
               const double*, double* c, const int64_t*, double*) {
  static const char* names[8] = {"raw",        "raw_ua",        "raw_beta0",    "raw_beta0_ua",
                                 "packed",     "packed_ua",     "packed_beta0", "packed_beta0_ua"};
  g_log.four = names[Id];
  g_log.four_m = *m, g_log.four_a = a, g_log.four_c = c;
}
void rest_stub(const char*, const char*, const int64_t* m, const int64_t*, const int64_t*,
               const double*, const double* a, const int64_t*, const double*, const int64_t*,
               const double*, double* c, const int64_t*, int32_t mode) {
  g_log.rest_m = *m, g_log.rest_a = a, g_log.rest_c = c, g_log.rest_mode = mode;
}
// Index [packed][zero][aligned] -> stub id (aligned forms have the even ids).
template <bool Row1>
struct stubs {
  static constexpr bool row1 = Row1;
  static constexpr dkernel4_table four = {{
      {{four_stub<1>, four_stub<0>}, {four_stub<3>, four_stub<2>}},
      {{four_stub<5>, four_stub<4>}, {four_stub<7>, four_stub<6>}}}};
  static constexpr dkernel_rest_fn* rest = rest_stub;
};
// Row 0 has one kernel for both alignments of C (it tests C itself).
template <>
struct stubs<false> {
  static constexpr bool row1 = false;
  static constexpr dkernel4_table four = {{
      {{four_stub<0>, four_stub<0>}, {four_stub<2>, four_stub<2>}},
      {{four_stub<4>, four_stub<4>}, {four_stub<6>, four_stub<6>}}}};
  static constexpr dkernel_rest_fn* rest = rest_stub;
};

struct route_case {
  bool row1;
  int64_t m;
  int32_t mode;
  double beta;
  int c_offset;  // elements past a 16-byte boundary
  int64_t ldc;
  const char* four;  // "" when no 4-row kernel runs
  int64_t rest_m;    // -1 when the rest kernel is not called
};

}  // namespace

TEST(KobjMcKernelEntry, SplitsRowsAndChoosesTheKernel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const route_case cases[] = {
      {false, 3, 2, 1.0, 0, 8, "", 3},
      {false, 8, 2, 1.0, 0, 8, "packed", -1},
      {false, 7, 2, 1.0, 1, 8, "packed", 3},  // row 0 does not split on C alignment
      {false, 7, 3, 1.0, 0, 8, "raw", 3},
      {false, 4, 2, 0.0, 0, 8, "packed_beta0", -1},
      {false, 4, 3, -0.0, 0, 8, "raw_beta0", -1},
      {false, 4, 2, nan, 0, 8, "packed", -1},
      {true, 4, 2, 1.0, 0, 8, "packed", -1},
      {true, 4, 2, 1.0, 1, 8, "packed_ua", -1},
      {true, 4, 2, 1.0, 0, 9, "packed_ua", -1},
      {true, 5, 3, 0.0, 0, 8, "raw_beta0", 1},
      {true, 4, 3, 0.0, 1, 8, "raw_beta0_ua", -1},
      {true, 6, 7, nan, 0, 8, "raw", 2},
      {true, 0, 2, 1.0, 0, 8, "", -1},
  };
  alignas(16) static double cbuf[64];
  alignas(16) static double abuf[64];
  const int64_t lda = 12;
  for (const route_case& rc : cases) {
    g_log = call_log{};
    double* c = cbuf + rc.c_offset;
    const int64_t n = 4, k = 4, ldb = 4;
    auto entry = rc.row1 ? ko_kernel_entry<stubs<true>> : ko_kernel_entry<stubs<false>>;
    entry("N", "N", &rc.m, &n, &k, nullptr, abuf, &lda, nullptr, &ldb, &rc.beta, c, &rc.ldc,
          nullptr, rc.mode);
    SCOPED_TRACE("row1 " + std::to_string(rc.row1) + " m " + std::to_string(rc.m));
    EXPECT_EQ(g_log.four, rc.four);
    if (*rc.four) {
      EXPECT_EQ(g_log.four_m, rc.m / 4 * 4);
      EXPECT_EQ(g_log.four_a, abuf);
      EXPECT_EQ(g_log.four_c, c);
    }
    EXPECT_EQ(g_log.rest_m, rc.rest_m);
    if (rc.rest_m > 0) {
      EXPECT_EQ(g_log.rest_a, abuf + (rc.m / 4) * lda);
      EXPECT_EQ(g_log.rest_c, c + rc.m / 4 * 4);
      EXPECT_EQ(g_log.rest_mode, rc.mode);
    }
  }
}

}  // namespace test_dl3_ko_mc

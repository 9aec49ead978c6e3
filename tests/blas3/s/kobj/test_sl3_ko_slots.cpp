// The control slots of the single-precision kernel objects: block choice,
// work sizing and the placement of the work areas in one buffer, for the
// avx, mc3 and mc rows (objects set up with each row's header values).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "blas3/s/kobj/sl3_kobj.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/targets.h"

namespace test_sl3_ko_slots {

using namespace qvn;
using qvn_test::target;

namespace {

struct row_kind {
  const char* name;
  target t;
  int64_t mr, nr, kr, panels;
  sl3_blocking_sig* blocking;
  sl3_work_size_sig* work_size;
  sl3_work_alloc_sig* work_alloc;
  int64_t slack;
  bool nb_always, nb_rounded;
};

const row_kind kRows[] = {
    {"avx", target::avx, 8, 8, 4, 4, avx::sl3_ko_blocking_avx, avx::sl3_ko_work_size_avx,
     avx::sl3_ko_work_alloc_avx, 512, true, true},
    {"mc3", target::mc3, 4, 8, 4, 2, mc3::sl3_ko_blocking_mc3, mc3::sl3_ko_work_size_mc3,
     mc3::sl3_ko_work_alloc_mc3, 512, false, true},
    {"mc row 0", target::mc, 8, 4, 4, 4, mc::sl3_ko_blocking_mc, mc::sl3_ko_work_size_mc,
     mc::sl3_ko_work_alloc_mc, 4096, false, false},
    {"mc row 1", target::mc, 8, 4, 4, 2, mc::sl3_ko_blocking_sse41_mc, mc::sl3_ko_work_size_mc,
     mc::sl3_ko_work_alloc_mc, 4096, false, true},
};

skobj object_of(const row_kind& r) {
  skobj o;
  std::memset(&o, 0x5A, sizeof o);
  l3_kobj_clear(&o);
  o.mr = r.mr, o.nr = r.nr, o.kr = r.kr, o.kern_area_factor = static_cast<int32_t>(r.panels);
  o.blocking = r.blocking, o.block_clip = r.work_size, o.work_alloc = r.work_alloc;
  return o;
}

}  // namespace

TEST(Sl3KoBlocking, KBlockFollowsOneRuleInEveryRow) {
  const int64_t cases[][2] = {{1, 128},   {100, 128}, {130, 132}, {255, 256}, {256, 256},
                              {257, 128}, {300, 152}, {511, 256}, {512, 256}, {100000, 256}};
  for (const row_kind& r : kRows) {
    if (!qvn_test::can_run_case(r.t, "blocking of", r.name)) continue;
    for (const auto& c : cases) {
      skobj o = object_of(r);
      const int64_t m = 50, n = 50, k = c[0];
      r.blocking(&m, &n, &k, &o);
      EXPECT_EQ(o.kb, c[1]) << r.name << " K " << k;
      EXPECT_GT(o.mb, 0) << r.name;
    }
    skobj o = object_of(r);
    o.kb = 77;
    const int64_t m = 50, n = 50, k = 1000;
    r.blocking(&m, &n, &k, &o);
    EXPECT_EQ(o.kb, 77) << r.name << ": a chosen K block stays";
  }
}

TEST(Sl3KoBlocking, NBlockPerRow) {
  // N, then the expected block for avx, mc3, mc row 0, mc row 1.
  const int64_t cases[][5] = {{1, 8, 8, 4, 4},         {3, 8, 8, 4, 4},
                              {7, 8, 8, 7, 8},         {9, 16, 16, 9, 12},
                              {4999, 5000, 5000, 4999, 5000}, {6000, 5000, 5000, 5000, 5000},
                              {20000, 5000, 5000, 5000, 5000}, {-3, 8, 8, 4, 4}};
  for (int ri = 0; ri < 4; ++ri) {
    const row_kind& r = kRows[ri];
    if (!qvn_test::can_run_case(r.t, "blocking of", r.name)) continue;
    for (const auto& c : cases) {
      skobj o = object_of(r);
      const int64_t m = 10, n = c[0], k = 10;
      r.blocking(&m, &n, &k, &o);
      EXPECT_EQ(o.nb, c[ri + 1]) << r.name << " N " << n;
    }
    // A preset N block: replaced on avx only.
    skobj o = object_of(r);
    o.nb = 33;
    const int64_t m = 10, n = 100, k = 10;
    r.blocking(&m, &n, &k, &o);
    EXPECT_EQ(o.nb, r.nb_always ? 104 : 33) << r.name;
  }
}

TEST(Sl3KoBlocking, MBlockFromTheCacheTables) {
  struct { int64_t llc, mb; } avx_cases[] = {
      {8 << 20, 544}, {20 << 20, 1360}, {3 << 20, 200}, {0, 544}, {-1, 544}, {100000, 8}};
  for (const auto& c : avx_cases) EXPECT_EQ(sl3_ko_mb_avx(c.llc, 8), c.mb) << c.llc;
  struct { int64_t table[5]; int64_t mc3, sse41_mc; } tables[] = {
      {{2, 32768, 262144, 0, 0}, 768, 1024},
      {{3, 32768, 262144, 6 << 20, 0}, 1280, 1024},
      {{3, 32768, 262144, 4 << 20, 0}, 768, 1024},
      {{2, 32768, 4 << 20, 0, 0}, 768, 2000},
      {{2, 32768, 3 << 20, 0, 0}, 768, 1024},
      {{0, 0, 0, 0, 0}, 1280, 2000},
  };
  for (const auto& t : tables) {
    EXPECT_EQ(sl3_ko_mb_mc3(t.table), t.mc3) << t.table[0] << " " << t.table[3];
    EXPECT_EQ(sl3_ko_mb_sse41_mc(t.table), t.sse41_mc) << t.table[0] << " " << t.table[2];
  }
  // The slots read this processor's tables; row 0 of mc has a fixed block.
  int64_t table[5] = {0, 0, 0, 0, 0};
  cpu_cache_sizes_get(table);
  const int64_t expect[] = {sl3_ko_mb_avx(cpu_cache_size_get(0), 8), sl3_ko_mb_mc3(table), 1024,
                            sl3_ko_mb_sse41_mc(table)};
  for (int ri = 0; ri < 4; ++ri) {
    const row_kind& r = kRows[ri];
    if (!qvn_test::can_run_case(r.t, "blocking of", r.name)) continue;
    skobj o = object_of(r);
    const int64_t m = 10, n = 10, k = 10;
    r.blocking(&m, &n, &k, &o);
    EXPECT_EQ(o.mb, expect[ri]) << r.name;
    o.mb = 40;
    r.blocking(&m, &n, &k, &o);
    EXPECT_EQ(o.mb, 40) << r.name << ": a chosen M block stays";
  }
}

TEST(Sl3KoWorkSize, AreasOfTheRequests) {
  // M = 3, N = 5, K = 10 against blocks 544, 5000, 256, rounded to each
  // row's units: m' = mr (8 or 4), n' = 8 (nr 8, or 5 up to a multiple of 4),
  // k' = 12.
  for (const row_kind& r : kRows) {
    if (!qvn_test::can_run_case(r.t, "work size of", r.name)) continue;
    const int64_t m = 3, n = 5, k = 10;
    const int64_t mp = r.mr, np = 8, kp = 12;
    skobj o = object_of(r);
    l3_kobj_set_blocks(544, 5000, 256, &o);
    ASSERT_EQ(o.block_clip(work_a_b_kern, clip_to_problem, &m, &n, &k, &o), 0);
    EXPECT_EQ(o.a_stride, r.mr * kp) << r.name;
    EXPECT_EQ(o.a_bytes, 4 * mp * kp + r.slack) << r.name;
    EXPECT_EQ(o.b_stride, r.nr * kp) << r.name;
    EXPECT_EQ(o.b_bytes, 4 * np * kp + r.slack) << r.name;
    EXPECT_EQ(o.kern_bytes, 4 * kp * r.nr * r.panels + r.slack) << r.name;
    EXPECT_EQ(o.a_align_log2, 12);
    EXPECT_EQ(o.b_align_log2, 12);
    EXPECT_EQ(o.kern_align_log2, 7);
    // Clip 108 sizes for the blocks as they stand.
    skobj p = object_of(r);
    l3_kobj_set_blocks(64, 40, 128, &p);
    ASSERT_EQ(p.block_clip(work_a_b_kern, clip_as_chosen, &m, &n, &k, &p), 0);
    EXPECT_EQ(p.a_bytes, 4 * 64 * 128 + r.slack) << r.name;
    EXPECT_EQ(p.b_bytes, 4 * 40 * 128 + r.slack) << r.name;
    // Request 104 sizes B and the scratch area, and leaves A alone.
    skobj q = object_of(r);
    l3_kobj_set_blocks(64, 40, 128, &q);
    q.a_bytes = 7, q.a_stride = 9;
    ASSERT_EQ(q.block_clip(work_b_kern, clip_to_problem, &m, &n, &k, &q), 0);
    EXPECT_EQ(q.a_bytes, 7);
    EXPECT_EQ(q.a_stride, 9);
    EXPECT_EQ(q.b_stride, r.nr * kp);
    // Unknown codes change nothing.
    for (auto bad : {std::pair<int32_t, int32_t>{107, 107}, {100, 109}, {99, 107}}) {
      const skobj before = q;
      EXPECT_EQ(q.block_clip(bad.first, bad.second, &m, &n, &k, &q), 1) << r.name;
      EXPECT_EQ(std::memcmp(&q, &before, sizeof q), 0) << r.name;
    }
  }
  // The worked example of the mc row 0: 4480, 4480, 4864 bytes.
  if (qvn_test::can_run_case(target::mc, "work size of", "mc row 0")) {
    skobj o = object_of(kRows[2]);
    l3_kobj_set_blocks(1024, 5000, 256, &o);
    const int64_t m = 3, n = 5, k = 10;
    ASSERT_EQ(o.block_clip(work_a_b_kern, clip_to_problem, &m, &n, &k, &o), 0);
    EXPECT_EQ(o.a_stride, 96);
    EXPECT_EQ(o.a_bytes, 4480);
    EXPECT_EQ(o.b_stride, 48);
    EXPECT_EQ(o.b_bytes, 4480);
    EXPECT_EQ(o.kern_bytes, 4864);
  }
}

TEST(Sl3KoWorkAlloc, OneBufferAreasInOrderAtTheirBoundaries) {
  auto up = [](uintptr_t p, uintptr_t a) { return (p + a - 1) & ~(a - 1); };
  const int32_t served[] = {100, 101, 102, 104, 105, 106};
  for (const row_kind& r : kRows) {
    if (!qvn_test::can_run_case(r.t, "work allocation of", r.name)) continue;
    for (int32_t req : served)
      for (int64_t extra : {0, 100, 4000}) {
        skobj o = object_of(r);
        l3_kobj_set_blocks(24, 20, 20, &o);
        const int64_t m = 24, n = 20, k = 20;
        ASSERT_EQ(o.block_clip(req, clip_as_chosen, &m, &n, &k, &o), 0);
        o.kern_bytes += extra;
        const bool wa = req == 100 || req == 101 || req == 105;
        const bool wb = req == 100 || req == 102 || req == 104;
        const bool wk = req == 100 || req == 104 || req == 105 || req == 106;
        void* buf = reinterpret_cast<void*>(1);
        ASSERT_EQ(o.work_alloc(req, &buf, &o), 0);
        ASSERT_NE(buf, nullptr);
        // The buffer asked for: each area and twice its alignment.
        uint64_t size = 0;
        if (wa) size += o.a_bytes + 8192;
        if (wk) size += o.kern_bytes + 256;
        if (wb) size += o.b_bytes + 8192;
        mem_cache_view view;
        ASSERT_TRUE(mem_cache_view_get(0, &view));
        bool seen = false;
        for (int i = 0; i < 5; ++i)
          if (view.in_use[i] && view.aligned[i] == reinterpret_cast<uintptr_t>(buf)) {
            EXPECT_EQ(view.requested[i], size) << r.name << " req " << req;
            seen = true;
          }
        EXPECT_TRUE(seen) << r.name << " req " << req;
        // Areas A, scratch, B one after the other, each at its boundary.
        uintptr_t at = reinterpret_cast<uintptr_t>(buf);
        if (wa) {
          EXPECT_EQ(reinterpret_cast<uintptr_t>(o.a_pack), up(at, 4096)) << r.name << req;
          at = reinterpret_cast<uintptr_t>(o.a_pack) + o.a_bytes;
        }
        if (wk) {
          EXPECT_EQ(reinterpret_cast<uintptr_t>(o.kern_buf), up(at, 128)) << r.name << req;
          at = reinterpret_cast<uintptr_t>(o.kern_buf) + o.kern_bytes;
        }
        if (wb) {
          EXPECT_EQ(reinterpret_cast<uintptr_t>(o.b_pack), up(at, 4096)) << r.name << req;
          at = reinterpret_cast<uintptr_t>(o.b_pack) + o.b_bytes;
        }
        EXPECT_LE(at, reinterpret_cast<uintptr_t>(buf) + size) << r.name << req;
        if (wa) std::memset(o.a_pack, 1, o.a_bytes);
        if (wk) std::memset(o.kern_buf, 1, o.kern_bytes);
        if (wb) std::memset(o.b_pack, 1, o.b_bytes);
        mem_buffer_free(buf);
      }
  }
}

TEST(Sl3KoWorkAlloc, RefusedRequestsAndNoMemory) {
  for (const row_kind& r : kRows) {
    if (!qvn_test::can_run_case(r.t, "work allocation of", r.name)) continue;
    skobj o = object_of(r);
    l3_kobj_set_blocks(8, 8, 8, &o);
    const int64_t m = 8, n = 8, k = 8;
    ASSERT_EQ(o.block_clip(work_a_b_kern, clip_as_chosen, &m, &n, &k, &o), 0);
    for (int32_t bad : {103, 99, 107}) {
      void* buf = reinterpret_cast<void*>(1);
      EXPECT_EQ(o.work_alloc(bad, &buf, &o), 1) << r.name << " " << bad;
      EXPECT_EQ(buf, nullptr);
    }
    auto res = qvn_test::run_in_child([&] {
      skobj x = o;
      mem_test_fail_after(0);
      void* buf = reinterpret_cast<void*>(1);
      const int32_t rc = x.work_alloc(work_a_b_kern, &buf, &x);
      std::printf("%d %s", rc, buf == nullptr ? "null" : "buffer");
    });
    EXPECT_EQ(res.out, "0 null") << r.name;
  }
}

}  // namespace test_sl3_ko_slots

// The avx kernel object: its row and fill, the blocking table, the work-area
// sizes and placements, the packed formats, the kernel entry's choice, and a
// packed product assembled from the slots against long double.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "blas3/d/avx/dgemm_avx_kernels.h"
#include "blas3/d/avx/dgemm_avx_ref.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/fake_cpu.h"
#include "test_dgemm_avx_util.h"

namespace test_dl3_ko_avx {

namespace {

using namespace dgemm_avx_test;
using qvn::l3_kobj;
using qvn_test::target;
namespace avx = qvn::avx;

l3_kobj<double> fresh() {
  l3_kobj<double> o{};
  avx::l3_kobj_clear_avx(&o);
  avx::dl3_kobj_init_avx(&o);
  return o;
}

TEST(Dl3KoAvx, ClearAndFill) {
  QVN_REQUIRE_TARGET(target::avx);
  l3_kobj<double> o;
  std::memset(&o, 0x5a, sizeof o);
  EXPECT_EQ(avx::l3_kobj_clear_avx(&o), 0);
  EXPECT_EQ(o.mb, 0);
  EXPECT_EQ(o.a_pack, nullptr);
  EXPECT_EQ(o.kernel, nullptr);
  EXPECT_EQ(o.min_m, 0x5a5a5a5a5a5a5a5a);  // the fill writes the minimums
  avx::dl3_kobj_init_avx(&o);
  EXPECT_EQ(o.mr, 8);
  EXPECT_EQ(o.nr, 4);
  EXPECT_EQ(o.kr, 1);
  EXPECT_EQ(o.min_m, 2);
  EXPECT_EQ(o.min_n, 2);
  EXPECT_EQ(o.min_k, 2);
  EXPECT_EQ(o.kern_area_factor, 4);
  EXPECT_EQ(o.strategy_mask, 170u);
  EXPECT_EQ(o.strategy, 0);
  EXPECT_EQ(o.mb + o.nb + o.kb, 0);
  EXPECT_EQ(o.a_bytes + o.b_bytes + o.kern_bytes + o.a_stride + o.b_stride, 0);
  EXPECT_EQ(o.pack_a_c, o.pack_a_t);
  EXPECT_EQ(o.pack_b_c, o.pack_b_t);
  EXPECT_EQ(o.blocking, &avx::dl3_ko_blocking_avx);
  EXPECT_EQ(o.block_clip, &avx::dl3_ko_block_clip_avx);
  EXPECT_EQ(o.work_alloc, &avx::dl3_ko_work_alloc_avx);
  EXPECT_EQ(o.pack_a_n, &avx::dl3_ko_pack_a_n_avx);
  EXPECT_EQ(o.pack_a_t, &avx::dl3_ko_pack_a_t_avx);
  EXPECT_EQ(o.pack_b_n, &avx::dl3_ko_pack_b_n_avx);
  EXPECT_EQ(o.pack_b_t, &avx::dl3_ko_pack_b_t_avx);
  EXPECT_EQ(o.kernel, &avx::dl3_ko_kernel_avx);
  EXPECT_EQ(o.pack_a_mixed, &avx::dl3_ko_pack_a_mixed_avx);
  EXPECT_EQ(o.pack_b_mixed, &avx::dl3_ko_pack_b_mixed_avx);
  EXPECT_EQ(o.pack_b_mixed(256, "N"), 1);
  EXPECT_EQ(o.pack_a_mixed(256, "N"), 1);
}

struct blk_case {
  int64_t m, n, k, mb, nb, kb;
};

// The blocks come from the shape alone; every block is positive, also for
// empty or negative sizes and whatever the processor reports of its caches.
TEST(Dl3KoAvx, BlockingTable) {
  QVN_REQUIRE_TARGET(target::avx);
  const blk_case cases[] = {
      {7, 3, 20, 8, 4, 128},        {100, 50, 20, 104, 16, 128},  {4999, 1000, 40, 5000, 256, 128},
      {1000, 1000, 300, 1000, 256, 150}, {1000, 1000, 256, 1000, 256, 256},
      {1000, 1000, 600, 1000, 256, 256}, {1000, 1000, 511, 1000, 256, 255},
      {1000, 1000, 257, 1000, 256, 128}, {1000, 1000, 255, 1000, 256, 255},
      {20000, 30, 31, 5000, 16, 128},    {9, 17, 32, 16, 20, 128},
      {0, 0, 0, 8, 4, 128},          {-5, -3, -1, 8, 4, 128},
  };
  for (const auto& cs : cases) {
    l3_kobj<double> o = fresh();
    o.blocking(&cs.m, &cs.n, &cs.k, &o);
    EXPECT_EQ(o.mb, cs.mb) << cs.m << "," << cs.n << "," << cs.k;
    EXPECT_EQ(o.nb, cs.nb) << cs.m << "," << cs.n << "," << cs.k;
    EXPECT_EQ(o.kb, cs.kb) << cs.m << "," << cs.n << "," << cs.k;
  }
  // Preset N and K blocks stay; the M block is always recomputed.
  l3_kobj<double> o = fresh();
  qvn::l3_kobj_set_blocks(192, 40, 96, &o);
  const int64_t m = 1000, n = 1000, k = 1000;
  o.blocking(&m, &n, &k, &o);
  EXPECT_EQ(o.mb, 1000);
  EXPECT_EQ(o.nb, 40);
  EXPECT_EQ(o.kb, 96);
}

// A processor that reports no cache sizes (as many virtual machines and
// other vendors do) gets the same positive blocks: none of them is derived
// from a cache size.
TEST(Dl3KoAvx, BlockingWithoutCacheSizes) {
  QVN_REQUIRE_TARGET(target::avx);
  for (auto make : {&qvn_test::orvex<qvn_test::orvex_level::avx>, &qvn_test::fake_amd}) {
    auto r = qvn_test::run_on_cpu(make, [] {
      int64_t t[5];
      qvn::cpu_cache_sizes_get(t);
      std::printf("%lld:", static_cast<long long>(t[0]));
      for (int64_t k : {20, 300, 600}) {
        l3_kobj<double> o = fresh();
        const int64_t m = 1000, n = 7;
        o.blocking(&m, &n, &k, &o);
        std::printf(" %lld,%lld,%lld", static_cast<long long>(o.mb), static_cast<long long>(o.nb),
                    static_cast<long long>(o.kb));
      }
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "0: 1000,8,128 1000,8,150 1000,8,256");
  }
}

TEST(Dl3KoAvx, BlockClipSizes) {
  QVN_REQUIRE_TARGET(target::avx);
  l3_kobj<double> o = fresh();
  qvn::l3_kobj_set_blocks(1000, 256, 256, &o);
  const int64_t big = 3000;
  ASSERT_EQ(o.block_clip(100, 107, &big, &big, &big, &o), 0);
  EXPECT_EQ(o.a_bytes, 2048512);
  EXPECT_EQ(o.a_stride, 2048);
  EXPECT_EQ(o.a_align_log2, 12);
  EXPECT_EQ(o.b_bytes, 524800);
  EXPECT_EQ(o.b_stride, 1024);
  EXPECT_EQ(o.b_align_log2, 12);
  EXPECT_EQ(o.kern_bytes, 33280);
  EXPECT_EQ(o.kern_align_log2, 7);

  // Clipping to a small problem rounds up to the register block; taking the
  // blocks as chosen ignores the problem.
  const int64_t m = 13, n = 5, k = 7;
  ASSERT_EQ(o.block_clip(100, 107, &m, &n, &k, &o), 0);
  EXPECT_EQ(o.a_bytes, 8 * 16 * 7 + 512);
  EXPECT_EQ(o.b_bytes, 8 * 8 * 7 + 512);
  EXPECT_EQ(o.kern_bytes, 128 * 7 + 512);
  ASSERT_EQ(o.block_clip(100, 108, &m, &n, &k, &o), 0);
  EXPECT_EQ(o.a_bytes, 2048512);

  // A negative extent sizes an empty area, never a negative one.
  const int64_t neg = -20;
  ASSERT_EQ(o.block_clip(100, 107, &neg, &n, &neg, &o), 0);
  EXPECT_EQ(o.a_bytes, 512);
  EXPECT_EQ(o.a_stride, 0);
  EXPECT_EQ(o.b_bytes, 512);
  EXPECT_EQ(o.kern_bytes, 512);

  // Each request sets only its areas; unknown codes set nothing.
  const struct { int32_t req; bool a, b, kern; } reqs[] = {
      {100, true, true, true},  {101, true, false, false}, {102, false, true, false},
      {103, true, true, false}, {104, false, true, true},  {105, true, false, true},
      {106, false, false, true}};
  for (const auto& r : reqs) {
    l3_kobj<double> p = o;
    p.a_bytes = p.b_bytes = p.kern_bytes = -1;
    ASSERT_EQ(p.block_clip(r.req, 107, &m, &n, &k, &p), 0);
    EXPECT_EQ(p.a_bytes != -1, r.a) << r.req;
    EXPECT_EQ(p.b_bytes != -1, r.b) << r.req;
    EXPECT_EQ(p.kern_bytes != -1, r.kern) << r.req;
  }
  for (auto bad : {std::pair<int32_t, int32_t>{100, 109}, {100, 106}, {99, 107}, {107, 107}}) {
    l3_kobj<double> p = o;
    EXPECT_EQ(p.block_clip(bad.first, bad.second, &m, &n, &k, &p), 1);
    EXPECT_EQ(std::memcmp(&p, &o, sizeof o), 0);
  }
}

uint64_t requested_size(void* p) {
  qvn::mem_cache_view v{};
  if (!qvn::mem_cache_view_get(0, &v)) return 0;
  for (int i = 0; i < v.count && i < 5; ++i)
    if (v.aligned[i] == reinterpret_cast<uintptr_t>(p)) return v.requested[i];
  return 0;
}

// Where the areas go: packed B 768 and packed A 1664 bytes past a page, the
// kernel area on 128 bytes, all inside the buffer and apart from each other.
TEST(Dl3KoAvx, WorkAllocPlacement) {
  QVN_REQUIRE_TARGET(target::avx);
  l3_kobj<double> o = fresh();
  qvn::l3_kobj_set_blocks(1000, 256, 256, &o);
  const int64_t big = 3000;
  ASSERT_EQ(o.block_clip(100, 107, &big, &big, &big, &o), 0);
  void* buf = nullptr;
  ASSERT_EQ(o.work_alloc(100, &buf, &o), 0);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(requested_size(buf), 2625664u);
  qvn::mem_buffer_free(buf);

  const int64_t shapes[][3] = {{1000, 256, 256}, {13, 5, 7}, {8, 4, 1}, {5000, 16, 128}};
  for (const auto& s : shapes)
    for (int32_t req : {100, 101, 102, 104, 105, 106}) {
      l3_kobj<double> p = fresh();
      qvn::l3_kobj_set_blocks(s[0], s[1], s[2], &p);
      ASSERT_EQ(p.block_clip(req, 108, &s[0], &s[1], &s[2], &p), 0);
      ASSERT_EQ(p.work_alloc(req, &buf, &p), 0);
      ASSERT_NE(buf, nullptr);
      const uintptr_t lo = reinterpret_cast<uintptr_t>(buf), hi = lo + requested_size(buf);
      EXPECT_EQ(lo % 128, 0u);
      struct area { double* p; int64_t bytes; uintptr_t phase, align; };
      std::vector<area> areas;
      if (req == 100 || req == 101 || req == 105) areas.push_back({p.a_pack, p.a_bytes, 1664, 4096});
      if (req == 100 || req == 102 || req == 104) areas.push_back({p.b_pack, p.b_bytes, 768, 4096});
      if (req >= 104 || req == 100) areas.push_back({p.kern_buf, p.kern_bytes, 0, 128});
      for (size_t i = 0; i < areas.size(); ++i) {
        const uintptr_t x = reinterpret_cast<uintptr_t>(areas[i].p);
        EXPECT_EQ(x % areas[i].align, areas[i].phase) << req;
        EXPECT_GE(x, lo) << req;
        EXPECT_LE(x + areas[i].bytes, hi) << req;
        for (size_t j = 0; j < i; ++j) {
          const uintptr_t y = reinterpret_cast<uintptr_t>(areas[j].p);
          EXPECT_TRUE(x + areas[i].bytes <= y || y + areas[j].bytes <= x) << req;
        }
      }
      // Every byte of every area can be written.
      for (const area& a : areas) std::memset(a.p, 0, static_cast<size_t>(a.bytes));
      qvn::mem_buffer_free(buf);
    }
}

TEST(Dl3KoAvx, WorkAllocRefusals) {
  QVN_REQUIRE_TARGET(target::avx);
  l3_kobj<double> o = fresh();
  qvn::l3_kobj_set_blocks(64, 16, 32, &o);
  ASSERT_EQ(o.block_clip(100, 108, &o.mb, &o.nb, &o.kb, &o), 0);
  void* buf = &o;
  EXPECT_EQ(o.work_alloc(103, &buf, &o), 1);
  EXPECT_EQ(buf, nullptr);
  buf = &o;
  EXPECT_EQ(o.work_alloc(99, &buf, &o), 1);
  EXPECT_EQ(buf, nullptr);
  // No memory: result 0, null buffer (the driver takes its fallback).
  qvn::mem_test_fail_after(0);
  buf = &o;
  EXPECT_EQ(o.work_alloc(100, &buf, &o), 0);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(buf, nullptr);
}

// The packed formats: panels of 8/4/2/1 rows (A, alpha applied) and 4/2/1
// columns (B, bit copies), adjacent, nothing past m*k or k*n. Sources end at
// an inaccessible page.
TEST(Dl3KoAvx, PackedFormats) {
  QVN_REQUIRE_TARGET(target::avx);
  const double alpha = 0.7 + 0x1p-30;
  for (int64_t rows : {1, 2, 3, 7, 8, 15, 16, 29})
    for (int64_t k : {1, 2, 3, 13, 17})
      for (bool trans : {false, true}) {
        const int64_t ld = (trans ? k : rows) + 1;
        const int64_t len = ld * ((trans ? rows : k) - 1) + (trans ? k : rows);
        guarded src(len, true);
        fill(src.data, len, static_cast<uint32_t>(rows * 100 + k));
        auto at = [&](int64_t i, int64_t q) { return trans ? src.data[q + i * ld] : src.data[i + q * ld]; };
        std::vector<double> pa(rows * k + 8, -7.0), pb(rows * k + 8, -7.0);
        const int64_t stride = 12345;  // not read
        (trans ? avx::dl3_ko_pack_a_t_avx : avx::dl3_ko_pack_a_n_avx)(&rows, &k, src.data, &ld,
                                                                     pa.data(), &stride, &alpha);
        // B: the same source read as op(B) of k rows and `rows` columns.
        auto atb = [&](int64_t q, int64_t j) { return at(j, q); };
        (trans ? avx::dl3_ko_pack_b_n_avx : avx::dl3_ko_pack_b_t_avx)(&k, &rows, src.data, &ld,
                                                                     pb.data(), &stride, nullptr);
        for (int64_t i = 0; i < rows; ++i)
          for (int64_t q = 0; q < k; ++q) {
            int64_t s, w, r;
            qvn::ref::dko_panel_of(i, rows, k, 8, &s, &w, &r);
            const double want = alpha * at(i, q);
            ASSERT_EQ(std::memcmp(&pa[s + q * w + r], &want, 8), 0) << rows << "," << k << "," << trans;
            qvn::ref::dko_panel_of(i, rows, k, 4, &s, &w, &r);
            const double wb = atb(q, i);
            ASSERT_EQ(std::memcmp(&pb[s + q * w + r], &wb, 8), 0) << rows << "," << k << "," << trans;
          }
        for (int64_t t = rows * k; t < rows * k + 8; ++t) {
          ASSERT_EQ(pa[t], -7.0);
          ASSERT_EQ(pb[t], -7.0);
        }
      }
  // m = 15, k = 3: panels of 8, 4, 2, 1 rows at 0, 24, 36, 42.
  const int64_t m = 15, k = 3, ld = 15;
  std::vector<double> a(45), p(45);
  for (int i = 0; i < 45; ++i) a[i] = i;
  const double one = 1.0;
  avx::dl3_ko_pack_a_n_avx(&m, &k, a.data(), &ld, p.data(), nullptr, &one);
  EXPECT_EQ(p[24], 8.0);   // 4-row panel, step 0, row 8
  EXPECT_EQ(p[36], 12.0);  // 2-row panel
  EXPECT_EQ(p[42], 14.0);  // 1-row panel
  EXPECT_EQ(p[44], 44.0);  // row 14, step 2
}

// Beta only decides overwrite or add; -0.0 overwrites, NaN adds.
TEST(Dl3KoAvx, KernelEntryChoice) {
  QVN_REQUIRE_TARGET(target::avx);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int64_t k : {63, 64}) {
    int64_t m = 9, n = 5;
    const std::vector<double> a = filled(m * k, 1), b = filled(n * k, 2);
    for (double beta : {0.0, -0.0, 1.0, nan}) {
      std::vector<double> c(m * n, 2.0), want(m * n, 2.0);
      const bool zero = beta == 0.0;
      avx::dl3_ko_kernel_avx("N", "N", &m, &n, &k, nullptr, a.data(), nullptr, b.data(), nullptr,
                             &beta, c.data(), &m, nullptr, 2);
      qvn::ref::dgemm_kernel_avx_ref(zero, m, n, k, a.data(), b.data(), want.data(), m);
      EXPECT_TRUE(same_bits(c.data(), want.data(), m * n)) << k << " " << beta;
    }
  }
}

// A product assembled from the slots (pack A with alpha, pack B, kernel over
// K blocks with beta 0 then 1) against long double, and bit for bit against
// the reference programs composed the same way.
TEST(Dl3KoAvx, SlotsComposeAProduct) {
  QVN_REQUIRE_TARGET(target::avx);
  const int64_t m = 37, n = 29, K = 300;
  for (const char* ta : {"N", "T"})
    for (const char* tb : {"N", "T"}) {
      l3_kobj<double> o = fresh();
      o.blocking(&m, &n, &K, &o);
      ASSERT_EQ(o.kb, 150);
      const bool na = ta[0] == 'N', nb = tb[0] == 'N';
      const int64_t lda = na ? m : K, ldb = nb ? K : n;
      const std::vector<double> a = filled(lda * (na ? K : m), 11), b = filled(ldb * (nb ? n : K), 12);
      const double alpha = -1.5 + 0x1p-33;
      std::vector<double> c(m * n, 9.0), cref(m * n, 9.0);
      std::vector<double> pa(m * o.kb + 64), pb(n * o.kb + 64), ra(m * o.kb), rb(n * o.kb);
      for (int64_t l0 = 0; l0 < K; l0 += o.kb) {
        const int64_t kk = std::min(o.kb, K - l0);
        const double* asrc = na ? a.data() + l0 * lda : a.data() + l0;
        const double* bsrc = nb ? b.data() + l0 : b.data() + l0 * ldb;
        (na ? o.pack_a_n : o.pack_a_t)(&m, &kk, asrc, &lda, pa.data(), &o.a_stride, &alpha);
        (nb ? o.pack_b_n : o.pack_b_t)(&kk, &n, bsrc, &ldb, pb.data(), &o.b_stride, nullptr);
        const double beta = l0 == 0 ? 0.0 : 1.0;
        o.kernel(ta, tb, &m, &n, &kk, &alpha, pa.data(), nullptr, pb.data(), nullptr, &beta,
                 c.data(), &m, nullptr, 2);
        // The reference composition: panel layout from the reference, values alpha*a.
        for (int64_t i = 0; i < m; ++i)
          for (int64_t q = 0; q < kk; ++q) {
            int64_t s, w, r;
            qvn::ref::dko_panel_of(i, m, kk, 8, &s, &w, &r);
            ra[s + q * w + r] = alpha * (na ? asrc[i + q * lda] : asrc[q + i * lda]);
          }
        for (int64_t j = 0; j < n; ++j)
          for (int64_t q = 0; q < kk; ++q) {
            int64_t s, w, r;
            qvn::ref::dko_panel_of(j, n, kk, 4, &s, &w, &r);
            rb[s + q * w + r] = nb ? bsrc[q + j * ldb] : bsrc[j + q * ldb];
          }
        qvn::ref::dgemm_kernel_avx_ref(l0 == 0, m, n, kk, ra.data(), rb.data(), cref.data(), m);
      }
      ASSERT_TRUE(same_bits(c.data(), cref.data(), m * n)) << ta << tb;
      const auto exact = product_ld(ta[0], tb[0], m, n, K, alpha, a.data(), lda, b.data(), ldb,
                                    0.0, c.data(), m);
      expect_close(c.data(), m, exact, m, n, K, K * 4096.0L * 1.5L);
    }
}

}  // namespace

}  // namespace test_dl3_ko_avx

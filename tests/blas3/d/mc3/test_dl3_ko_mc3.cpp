// The mc3 double-precision kernel object: its rows and the row choice, the
// blocking rules (with and without cache sizes), work-area sizing and
// layout, the packed formats, the pair and tail micro-kernels bit for bit
// against their reference programs, and the kernel entry's split of rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "blas3/d/mc3/kobj_mc3.h"
#include "blas3/d/mc3/ref_mc3.h"
#include "blas3/mc3_util.h"
#include "runtime/mem.h"
#include "support/fake_cpu.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dl3_ko_mc3 {

namespace {

using namespace qvn::mc3;
using qvn::l3_kobj;
using qvn_test::orvex_level;
using namespace mc3_test;

l3_kobj<double> filled() {
  l3_kobj<double> o{};
  qvn::l3_kobj_clear(&o);
  qvn::l3_kobj_fill(&o, dl3_kobj_rows_mc3[0], 0);
  return o;
}

// ---- rows and row choice ------------------------------------------------------

TEST(KobjMc3Rows, HeaderValuesAndSlots) {
  for (int r = 0; r < 2; ++r) {
    const auto& row = dl3_kobj_rows_mc3[r];
    EXPECT_EQ(row.mr, 2); EXPECT_EQ(row.nr, 8); EXPECT_EQ(row.kr, 4);
    EXPECT_EQ(row.kern_area_factor, 1);
    EXPECT_EQ(row.min_m, 4); EXPECT_EQ(row.min_n, 4); EXPECT_EQ(row.min_k, 4);
    EXPECT_EQ(row.strategy_mask, 126);
    EXPECT_EQ(row.blocking, &dl3_ko_blocking_mc3);
    EXPECT_EQ(row.block_clip, &dl3_ko_block_clip_mc3);
    EXPECT_EQ(row.work_alloc, &dl3_ko_work_alloc_mc3);
    EXPECT_EQ(row.pack_a_n, &dl3_ko_pack_a_n_mc3);
    EXPECT_EQ(row.pack_a_t, &dl3_ko_pack_a_t_mc3);
    EXPECT_EQ(row.pack_a_c, &dl3_ko_pack_a_t_mc3);
    EXPECT_EQ(row.pack_b_n, &dl3_ko_pack_b_n_mc3);
    EXPECT_EQ(row.pack_b_t, &dl3_ko_pack_b_t_mc3);
    EXPECT_EQ(row.pack_b_c, &dl3_ko_pack_b_t_mc3);
    EXPECT_EQ(row.pack_a_mixed, &dl3_ko_pack_a_mixed_mc3);
    EXPECT_EQ(row.pack_b_mixed, &dl3_ko_pack_b_mixed_mc3);
  }
  EXPECT_EQ(dl3_kobj_rows_mc3[0].kernel, &dl3_ko_kernel_mc3);
  EXPECT_EQ(dl3_kobj_rows_mc3[1].kernel, &dl3_ko_kernel_alt_mc3);
}

// ---- blocking --------------------------------------------------------------------

TEST(KobjMc3Blocking, DepthAndWidthRules) {
  const int64_t kcases[][2] = {{-3, 128}, {0, 128}, {1, 128}, {100, 128}, {130, 132}, {253, 256},
                               {255, 256}, {256, 256}, {257, 128}, {300, 152}, {302, 152},
                               {511, 256}, {512, 256}, {10000, 256}};
  for (const auto& kc : kcases) {
    l3_kobj<double> o = filled();
    o.mb = 7;  // preset: stays
    const int64_t m = 50, n = 20;
    dl3_ko_blocking_mc3(&m, &n, &kc[0], &o);
    EXPECT_EQ(o.kb, kc[1]) << "K=" << kc[0];
    EXPECT_EQ(o.mb, 7);
  }
  const int64_t ncases[][2] = {{-1, 8}, {0, 8}, {3, 8}, {8, 8}, {10, 16}, {4999, 5000}, {5001, 5000}, {100000, 5000}};
  for (const auto& nc : ncases) {
    l3_kobj<double> o = filled();
    o.mb = 7;  // keeps this process off the cache table (the child tests need it fresh)
    const int64_t m = 50, k = 64;
    dl3_ko_blocking_mc3(&m, &nc[0], &k, &o);
    EXPECT_EQ(o.nb, nc[1]) << "N=" << nc[0];
  }
  // Preset blocks are left alone, each on its own.
  l3_kobj<double> o = filled();
  qvn::l3_kobj_set_blocks<double>(384, 24, 64, &o);
  const int64_t m = 5, n = 3000, k = 3000;
  dl3_ko_blocking_mc3(&m, &n, &k, &o);
  EXPECT_EQ(o.nb, 24);
  EXPECT_EQ(o.kb, 64);
  EXPECT_EQ(o.mb, 384);
}

// ---- block clip and work areas -----------------------------------------------------

TEST(KobjMc3BlockClip, SizesPerRequestAndClip) {
  l3_kobj<double> o = filled();
  qvn::l3_kobj_set_blocks<double>(384, 5000, 256, &o);
  const int64_t m = 5, n = 13, k = 7;
  ASSERT_EQ(dl3_ko_block_clip_mc3(qvn::work_a_b_kern, qvn::clip_to_problem, &m, &n, &k, &o), 0);
  EXPECT_EQ(o.a_bytes, 8 * 6 * 8 + 512);  // 5 rows -> 6, depth 7 -> 8
  EXPECT_EQ(o.a_stride, 16);
  EXPECT_EQ(o.a_align_log2, 12);
  EXPECT_EQ(o.b_bytes, 8 * 16 * 8 + 512);
  EXPECT_EQ(o.b_stride, 64);
  EXPECT_EQ(o.b_align_log2, 12);
  EXPECT_EQ(o.kern_bytes, 8 * 8 * 8 + 512);
  EXPECT_EQ(o.kern_align_log2, 7);

  l3_kobj<double> p = filled();
  qvn::l3_kobj_set_blocks<double>(384, 5000, 256, &p);
  ASSERT_EQ(dl3_ko_block_clip_mc3(qvn::work_a_b_kern, qvn::clip_as_chosen, &m, &n, &k, &p), 0);
  EXPECT_EQ(p.a_bytes, 8 * 384 * 256 + 512);
  EXPECT_EQ(p.b_bytes, 8 * 5000 * 256 + 512);
  EXPECT_EQ(p.kern_bytes, 8 * 256 * 8 + 512);

  // Each request sets its own areas only.
  const struct { int32_t req; bool a, b, w; } reqs[] = {
      {100, 1, 1, 1}, {101, 1, 0, 0}, {102, 0, 1, 0}, {103, 1, 1, 0},
      {104, 0, 1, 1}, {105, 1, 0, 1}, {106, 0, 0, 1}};
  for (const auto& r : reqs) {
    l3_kobj<double> q = filled();
    qvn::l3_kobj_set_blocks<double>(384, 5000, 256, &q);
    ASSERT_EQ(dl3_ko_block_clip_mc3(r.req, qvn::clip_to_problem, &m, &n, &k, &q), 0);
    EXPECT_EQ(q.a_bytes != 0, r.a) << r.req;
    EXPECT_EQ(q.b_bytes != 0, r.b) << r.req;
    EXPECT_EQ(q.kern_bytes != 0, r.w) << r.req;
  }
  // Codes it does not serve write nothing.
  for (auto bad : {std::pair<int32_t, int32_t>{100, 106}, {100, 109}, {99, 107}, {107, 107}}) {
    l3_kobj<double> q = filled();
    qvn::l3_kobj_set_blocks<double>(384, 5000, 256, &q);
    EXPECT_EQ(dl3_ko_block_clip_mc3(bad.first, bad.second, &m, &n, &k, &q), 1);
    EXPECT_EQ(q.a_bytes + q.b_bytes + q.kern_bytes + q.a_stride + q.b_stride, 0);
  }
}

TEST(KobjMc3WorkAlloc, AreasAlignedInsideTheBufferAndApart) {
  const int32_t reqs[] = {100, 101, 102, 103, 104, 105, 106};
  for (int32_t req : reqs) {
    l3_kobj<double> o = filled();
    qvn::l3_kobj_set_blocks<double>(384, 200, 256, &o);
    const int64_t m = 1000, n = 1000, k = 1000;
    ASSERT_EQ(dl3_ko_block_clip_mc3(req, qvn::clip_to_problem, &m, &n, &k, &o), 0);
    void* buf = reinterpret_cast<void*>(1);
    ASSERT_EQ(dl3_ko_work_alloc_mc3(req, &buf, &o), 0) << req;
    ASSERT_NE(buf, nullptr);
    char* lo = static_cast<char*>(buf);
    // The size requested: each area plus twice its alignment.
    int64_t size = 0;
    struct area { char* at; int64_t bytes; int64_t align; };
    std::vector<area> areas;
    if (req == 100 || req == 101 || req == 103 || req == 105) {
      size += o.a_bytes + 8192;
      areas.push_back({reinterpret_cast<char*>(o.a_pack), o.a_bytes, 4096});
    }
    if (req == 100 || req == 102 || req == 103 || req == 104) {
      size += o.b_bytes + 8192;
      areas.push_back({reinterpret_cast<char*>(o.b_pack), o.b_bytes, 4096});
    }
    if (req == 100 || req == 104 || req == 105 || req == 106) {
      size += o.kern_bytes + 256;
      areas.push_back({reinterpret_cast<char*>(o.kern_buf), o.kern_bytes, 128});
    }
    for (size_t i = 0; i < areas.size(); ++i) {
      const area& a = areas[i];
      EXPECT_EQ(reinterpret_cast<uintptr_t>(a.at) % a.align, 0u) << req;
      EXPECT_GE(a.at, lo);
      EXPECT_LE(a.at + a.bytes, lo + size) << req;
      for (size_t j = 0; j < i; ++j)
        EXPECT_TRUE(a.at >= areas[j].at + areas[j].bytes || areas[j].at >= a.at + a.bytes) << req;
      std::memset(a.at, 0x5a, static_cast<size_t>(a.bytes));  // the whole area is usable
    }
    // Request 100 lays A, then the kernel area, then B.
    if (req == 100) {
      EXPECT_LT(reinterpret_cast<char*>(o.a_pack), reinterpret_cast<char*>(o.kern_buf));
      EXPECT_LT(reinterpret_cast<char*>(o.kern_buf), reinterpret_cast<char*>(o.b_pack));
    }
    qvn::mem_buffer_free(buf);
  }
  l3_kobj<double> o = filled();
  void* buf = reinterpret_cast<void*>(1);
  EXPECT_EQ(dl3_ko_work_alloc_mc3(107, &buf, &o), 1);
  EXPECT_EQ(buf, nullptr);
  buf = reinterpret_cast<void*>(1);
  EXPECT_EQ(dl3_ko_work_alloc_mc3(99, &buf, &o), 1);
  EXPECT_EQ(buf, nullptr);
}

TEST(KobjMc3WorkAlloc, NoMemoryLeavesTheBufferNull) {
  l3_kobj<double> o = filled();
  qvn::l3_kobj_set_blocks<double>(384, 200, 256, &o);
  const int64_t m = 100, n = 100, k = 100;
  dl3_ko_block_clip_mc3(100, qvn::clip_to_problem, &m, &n, &k, &o);
  qvn::mem_test_fail_after(0);
  void* buf = reinterpret_cast<void*>(1);
  const int32_t r = dl3_ko_work_alloc_mc3(100, &buf, &o);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(buf, nullptr);
}

// ---- packers -------------------------------------------------------------------------

TEST(KobjMc3Pack, APanelsScaledPaddedAndOddRowAlone) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  const double inf = std::numeric_limits<double>::infinity();
  for (char tr : {'N', 'T'})
    for (int64_t m : {1, 2, 5, 6})
      for (int64_t k : {1, 4, 6}) {
        const int64_t lda = 9, kp = (k + 3) / 4 * 4, stride = 2 * kp;
        std::vector<double> a(lda * 9);
        fill_wild(a.data(), lda * 9, static_cast<uint32_t>(m * 10 + k));
        auto at = [&](int64_t i, int64_t q) { return tr == 'N' ? a[i + q * lda] : a[q + i * lda]; };
        for (double alpha : {-0.75, inf}) {
          const int64_t panels = (m + 1) / 2;
          abuf dst(panels * stride + 4);
          for (int64_t i = 0; i < panels * stride + 4; ++i) dst[i] = 777.0;
          (tr == 'N' ? dl3_ko_pack_a_n_mc3 : dl3_ko_pack_a_t_mc3)(&m, &k, a.data(), &lda, dst.p, &stride, &alpha);
          for (int64_t p = 0; p < panels; ++p)
            for (int64_t q = 0; q < kp; ++q)
              for (int r = 0; r < 2; ++r) {
                const int64_t i = 2 * p + r;
                const double want = (q < k && i < m) ? at(i, q) * alpha : 0.0;
                const double got = dst[p * stride + 2 * q + r];
                EXPECT_TRUE(std::memcmp(&want, &got, 8) == 0)
                    << tr << " m=" << m << " k=" << k << " p=" << p << " q=" << q << " r=" << r << " " << got;
              }
          for (int64_t i = panels * stride; i < panels * stride + 4; ++i) EXPECT_EQ(dst[i], 777.0);
        }
      }
  // Non-positive extents write nothing.
  double d[4] = {1, 1, 1, 1}, src[4] = {2, 2, 2, 2}, alpha = 1.0;
  const int64_t zero = 0, two = 2, ld = 2, st = 8;
  dl3_ko_pack_a_n_mc3(&zero, &two, src, &ld, d, &st, &alpha);
  dl3_ko_pack_a_t_mc3(&two, &zero, src, &ld, d, &st, &alpha);
  EXPECT_EQ(d[0] + d[1] + d[2] + d[3], 4.0);
}

// Expected position of op(B)(q, j) in the packed B of n columns, depth kp.
int64_t packed_b_index(int64_t q, int64_t j, int64_t n, int64_t kp, int64_t stride, int64_t* width) {
  const int64_t full = n / 8;
  if (j < 8 * full) return *width = 8, (j / 8) * stride + q * 8 + j % 8;
  int64_t base = full * stride, j0 = 8 * full, left = n - j0;
  if (left >= 4) {
    if (j < j0 + 4) return *width = 4, base + q * 4 + (j - j0);
    base += 4 * kp, j0 += 4, left -= 4;
  }
  *width = left == 3 ? 4 : 2;
  return base + q * *width + (j - j0);
}

// One past the last element of the packed B.
int64_t packed_b_end(int64_t n, int64_t kp, int64_t stride) {
  const int64_t full = n / 8;
  int64_t end = full > 0 ? (full - 1) * stride + 8 * kp : 0, base = full * stride, left = n - 8 * full;
  if (left >= 4) base += 4 * kp, left -= 4, end = base;
  if (left > 0) end = base + (left == 3 ? 4 : 2) * kp;
  return end;
}

TEST(KobjMc3Pack, BPanelsRestsAndZeroRows) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  for (char tr : {'N', 'T'})
    for (int64_t n = 1; n <= 17; ++n)
      for (int64_t k : {3, 4}) {
        const int64_t ldb = 20, kp = 4, stride = 8 * kp + 8;  // a stride longer than the panel
        std::vector<double> b(ldb * 20);
        fill_wild(b.data(), ldb * 20, static_cast<uint32_t>(n * 7 + k));
        const int64_t total = (n / 8) * stride + 8 * kp + 4;
        abuf dst(total);
        for (int64_t i = 0; i < total; ++i) dst[i] = 777.0;
        (tr == 'N' ? dl3_ko_pack_b_n_mc3 : dl3_ko_pack_b_t_mc3)(&k, &n, b.data(), &ldb, dst.p, &stride, nullptr);
        std::vector<char> touched(total, 0);
        for (int64_t q = 0; q < kp; ++q) {
          for (int64_t j = 0; j < n; ++j) {
            int64_t w;
            const int64_t at = packed_b_index(q, j, n, kp, stride, &w);
            const double want = q < k ? (tr == 'N' ? b[q + j * ldb] : b[j + q * ldb]) : 0.0;
            EXPECT_EQ(dst[at], want) << tr << " n=" << n << " q=" << q << " j=" << j;
            touched[at] = 1;
          }
        }
        // Padding columns of the rest panels hold zeros; the gaps between
        // full panels (stride longer than a panel) and everything past the
        // last panel are not written.
        const int64_t end = packed_b_end(n, kp, stride);
        for (int64_t i = 0; i < total; ++i) {
          if (touched[i]) continue;
          const bool gap = i < (n / 8) * stride && i % stride >= 8 * kp;
          if (gap || i >= end) EXPECT_EQ(dst[i], 777.0) << tr << " n=" << n << " index " << i;
          else EXPECT_EQ(dst[i], 0.0) << tr << " n=" << n << " index " << i;
        }
      }
}

TEST(KobjMc3Pack, MixedPackersServeOnlyTheRealComplexCode) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  double dst[64];
  double* pd = dst;
  const int64_t m = 3, k = 2, lda = 3, stride = 8, ignored = 0;
  const double a[6] = {1.5, -2.0, 3.25, 4.0, -5.0, 6.5};
  const char n = 'n';
  EXPECT_EQ(dl3_ko_pack_a_mixed_mc3(256, &n, &ignored, &ignored, &ignored, &m, &k, a, &lda, &pd, &stride), 1);
  for (double& x : dst) x = 9.0;
  ASSERT_EQ(dl3_ko_pack_a_mixed_mc3(4096, &n, &ignored, &ignored, &ignored, &m, &k, a, &lda, &pd, &stride), 0);
  const double want_a[16] = {1.5, -2.0, 4.0, -5.0, 0, 0, 0, 0, 3.25, 0, 6.5, 0, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dst[i], want_a[i]) << i;

  // B: 2 x 3 complex, stored N (ldb in 8-byte units: 4 per column).
  const double b[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  double re[32], im[32];
  double* planes[2] = {re, im};
  const int64_t kb = 2, nb = 3, ldb = 4, bstride = 32;
  const double alpha[2] = {2.0, 0.5};
  ASSERT_EQ(dl3_ko_pack_b_mixed_mc3(4096, &n, &ignored, &ignored, &ignored, &kb, &nb, b, &ldb, planes, &bstride, alpha), 0);
  // Element (q, j) = b[4j + 2q] + i b[4j + 2q + 1]; rest of 3 columns is 4 wide.
  for (int q = 0; q < 2; ++q)
    for (int j = 0; j < 3; ++j) {
      const double xr = b[4 * j + 2 * q], xi = b[4 * j + 2 * q + 1];
      EXPECT_EQ(re[q * 4 + j], xr * 2.0 - xi * 0.5);
      EXPECT_EQ(im[q * 4 + j], xr * 0.5 + xi * 2.0);
    }
  EXPECT_EQ(re[3], 0.0);
  const char c = 'c';
  const double one[2] = {1.0, 0.0};
  ASSERT_EQ(dl3_ko_pack_b_mixed_mc3(4096, &c, &ignored, &ignored, &ignored, &kb, &nb, b, &ldb, planes, &bstride, one), 0);
  // "C" reads transposed (element (q, j) at 16 j + 8 ldb q bytes) and conjugates.
  EXPECT_EQ(re[0], b[0]);
  EXPECT_EQ(im[0], -b[1]);
  EXPECT_EQ(re[1], b[2]);
  EXPECT_EQ(re[4], b[4]);
}

// ---- micro-kernels -----------------------------------------------------------------------

using pair_fn = void(const char*, const char*, const int64_t*, const int64_t*, const int64_t*,
                     const double*, const double*, const int64_t*, const double*, const int64_t*,
                     const double*, double*, const int64_t*, double*);
struct pair_member {
  const char* name;
  pair_fn* fn;
  bool packed, beta0, aligned_only;
};
const pair_member k_pairs[] = {
    {"packb", dgemm_kernel_packb_mc3, true, false, true},
    {"packb_ua", dgemm_kernel_packb_ua_mc3, true, false, false},
    {"packb_beta0", dgemm_kernel_packb_beta0_mc3, true, true, false},
    {"packb_beta0_ua", dgemm_kernel_packb_beta0_ua_mc3, true, true, false},
    {"rawb", dgemm_kernel_rawb_mc3, false, false, true},
    {"rawb_ua", dgemm_kernel_rawb_ua_mc3, false, false, false},
    {"rawb_beta0", dgemm_kernel_rawb_beta0_mc3, false, true, false},
    {"rawb_beta0_ua", dgemm_kernel_rawb_beta0_ua_mc3, false, true, false},
    {"packb_alt", dgemm_kernel_packb_alt_mc3, true, false, true},
    {"packb_ua_alt", dgemm_kernel_packb_ua_alt_mc3, true, false, false},
    {"packb_beta0_alt", dgemm_kernel_packb_beta0_alt_mc3, true, true, false},
    {"packb_beta0_ua_alt", dgemm_kernel_packb_beta0_ua_alt_mc3, true, true, false},
    {"rawb_alt", dgemm_kernel_rawb_alt_mc3, false, false, true},
    {"rawb_ua_alt", dgemm_kernel_rawb_ua_alt_mc3, false, false, false},
    {"rawb_beta0_alt", dgemm_kernel_rawb_beta0_alt_mc3, false, true, false},
    {"rawb_beta0_ua_alt", dgemm_kernel_rawb_beta0_ua_alt_mc3, false, true, false},
};

// Logical operands of one kernel call and their packed forms.
struct operands {
  int64_t m, n, k, kp;
  std::vector<double> ahat, bhat;  // m x kp and kp x n, zero beyond k
  abuf apack, bpack;
  int64_t a_stride, b_stride;
  operands(int64_t m_, int64_t n_, int64_t k_, uint32_t seed)
      : m(m_), n(n_), k(k_), kp((k_ + 3) / 4 * 4), ahat(m_ * kp), bhat(kp * n_),
        apack(((m_ + 1) / 2) * 2 * kp), bpack((n_ / 8 + 1) * 8 * kp + 8 * kp) {
    fill_wild(ahat.data(), m * kp, seed);
    fill_wild(bhat.data(), kp * n, seed + 1);
    for (int64_t i = 0; i < m; ++i)
      for (int64_t q = k; q < kp; ++q) ahat[i * kp + q] = 0.0;
    for (int64_t q = k; q < kp; ++q)
      for (int64_t j = 0; j < n; ++j) bhat[q * n + j] = 0.0;
    a_stride = 2 * kp;
    b_stride = 8 * kp;
    for (int64_t i = 0; i < m; ++i)
      for (int64_t q = 0; q < kp; ++q) apack[(i / 2) * a_stride + 2 * q + (i & 1)] = A(i, q);
    for (int64_t q = 0; q < kp; ++q)
      for (int64_t j = 0; j < n; ++j) {
        int64_t w;
        bpack[packed_b_index(q, j, n, kp, b_stride, &w)] = B(q, j);
      }
  }
  double A(int64_t i, int64_t q) const { return ahat[i * kp + q]; }
  double B(int64_t q, int64_t j) const { return bhat[q * n + j]; }
  // op(B) stored as the caller keeps it: N (k x n, ld) or T (n x k, ld).
  std::vector<double> stored_b(char tr, int64_t ld) const {
    std::vector<double> s(ld * ((tr & ~0x20) == 'N' ? n : k) + 1, 1e300);
    for (int64_t q = 0; q < k; ++q)
      for (int64_t j = 0; j < n; ++j) ((tr & ~0x20) == 'N' ? s[q + j * ld] : s[j + q * ld]) = B(q, j);
    return s;
  }
};

class Mc3PairKernel : public testing::TestWithParam<pair_member> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc3); }
};

TEST_P(Mc3PairKernel, MatchesReferenceBitwise) {
  const pair_member& pm = GetParam();
  const int64_t depths_packed[] = {4, 8, 12, 16, 36};
  const int64_t depths_raw[] = {1, 2, 3, 5, 8, 13};
  uint32_t seed = 1;
  for (int64_t m : {2, 4, 6})
    for (int64_t n = 1; n <= 17; ++n)
      for (int64_t k : pm.packed ? std::vector<int64_t>(std::begin(depths_packed), std::end(depths_packed))
                                  : std::vector<int64_t>(std::begin(depths_raw), std::end(depths_raw)))
        for (int64_t cphase : pm.aligned_only ? std::vector<int64_t>{0} : std::vector<int64_t>{0, 1})
          for (int64_t ldc_extra : pm.aligned_only ? std::vector<int64_t>{0} : std::vector<int64_t>{0, 1})
            for (char tr : pm.packed ? std::vector<char>{'N'} : std::vector<char>{'N', 't', 'c', 'n'}) {
              operands op(m, n, k, seed++);
              const int64_t ldc = m + 2 + ldc_extra;
              abuf c1(ldc * n, cphase), c2(ldc * n, cphase);
              fill_wild(c1.p, ldc * n, seed + 99);
              if (pm.beta0)
                for (int64_t i = 0; i < ldc * n; ++i) c1[i] = std::nan("");
              std::memcpy(c2.p, c1.p, ldc * n * 8);
              const int64_t ldb = tr == 'N' || tr == 'n' ? k + 3 : n + 1;
              std::vector<double> sb = op.stored_b(tr, ldb);
              abuf work(8 * op.kp + 64);
              const double one = 1.0, beta = pm.beta0 ? 0.0 : 1.0;
              const char ta = 'N';
              const int64_t kk = pm.packed ? op.kp : k;
              pm.fn(&ta, &tr, &m, &n, &kk, &one, op.apack.p, &op.a_stride,
                    pm.packed ? op.bpack.p : sb.data(), pm.packed ? &op.b_stride : &ldb, &beta, c1.p,
                    &ldc, work.p);
              qvn::ref::mc3_pair(
                  m, n, op.kp, [&](int64_t i, int64_t q) { return op.A(i, q); },
                  [&](int64_t q, int64_t j) { return op.B(q, j); }, pm.beta0, c2.p, ldc);
              ASSERT_TRUE(same_bits(c1.p, c2.p, ldc * n))
                  << pm.name << " m=" << m << " n=" << n << " k=" << k << " tr=" << tr << " phase=" << cphase
                  << " ldc=" << ldc;
            }
}

TEST_P(Mc3PairKernel, NonPositiveWidthTouchesNothing) {
  const pair_member& pm = GetParam();
  operands op(2, 8, 4, 5);
  double c[16];
  for (double& x : c) x = 3.0;
  const int64_t m = 2, ldc = 2, k = 4;
  const double one = 1.0, beta = pm.beta0 ? 0.0 : 1.0;
  abuf work(64);
  for (int64_t n : {0, -3})
    pm.fn("N", "N", &m, &n, &k, &one, op.apack.p, &op.a_stride, op.bpack.p, &op.b_stride, &beta, c, &ldc, work.p);
  for (double x : c) EXPECT_EQ(x, 3.0);
}
INSTANTIATE_TEST_SUITE_P(Members, Mc3PairKernel, testing::ValuesIn(k_pairs),
                         [](const testing::TestParamInfo<pair_member>& i) { return std::string(i.param.name); });

// The tail kernel: one row, its even/odd and eight-phase sums.
TEST(Mc3TailKernel, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  uint32_t seed = 500;
  int64_t differs_from_sequential = 0;
  for (int32_t mode : {2, 3, 7})
    for (int64_t n : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 20})
      for (int64_t k : mode == 2 ? std::vector<int64_t>{4, 8, 12, 16, 40} : std::vector<int64_t>{1, 2, 7, 8, 9, 12, 16, 23})
        for (char tr : mode == 2 ? std::vector<char>{'N'} : std::vector<char>{'N', 'n', 'T', 'c'})
          for (bool beta0 : {false, true}) {
            operands op(1, n, k, seed++);
            const int64_t ldc = 3;
            abuf c1(ldc * n, 1), c2(ldc * n, 1), c3(ldc * n, 1);
            fill_wild(c1.p, ldc * n, seed);
            std::memcpy(c2.p, c1.p, ldc * n * 8);
            std::memcpy(c3.p, c1.p, ldc * n * 8);
            const int64_t ldb = tr == 'N' || tr == 'n' ? k + 1 : n + 2;
            std::vector<double> sb = op.stored_b(tr, ldb);
            const double beta = beta0 ? -0.0 : std::nan("");
            const int64_t one = 1;
            const int64_t kk = mode == 2 ? op.kp : k;
            dgemm_kernel_tail_mc3("N", &tr, &one, &n, &kk, nullptr, op.apack.p, nullptr,
                                  mode == 2 ? op.bpack.p : sb.data(), mode == 2 ? &op.b_stride : &ldb,
                                  &beta, c1.p, &ldc, mode);
            auto a = [&](int64_t q) { return op.A(0, q); };
            auto b = [&](int64_t q, int64_t j) { return op.B(q, j); };
            qvn::ref::mc3_tail_row(n, kk, a, b, mode == 2, beta0, c2.p, ldc);
            ASSERT_TRUE(same_bits(c1.p, c2.p, ldc * n))
                << "mode=" << mode << " n=" << n << " k=" << k << " tr=" << tr << " beta0=" << beta0;
            qvn::ref::mc3_pair(1, n, kk, [&](int64_t, int64_t q) { return op.A(0, q); }, b, beta0, c3.p, ldc);
            differs_from_sequential += same_bits(c1.p, c3.p, ldc * n) ? 0 : 1;
          }
  // The inputs are such that the tail's order shows.
  EXPECT_GT(differs_from_sequential, 100);
}

TEST(Mc3TailKernel, EdgeValues) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  // K = 0: +0.0 (beta zero) or C + 0, which turns -0.0 into +0.0.
  double c[3] = {-0.0, 5.0, std::nan("")};
  const int64_t one = 1, n = 3, k0 = 0, ldc = 1, ldb = 1;
  const double b[1] = {0}, a[2] = {0, 0}, beta1 = 1.0, beta0 = 0.0;
  dgemm_kernel_tail_mc3("N", "N", &one, &n, &k0, nullptr, a, nullptr, b, &ldb, &beta1, c, &ldc, 3);
  EXPECT_FALSE(std::signbit(c[0]));
  EXPECT_EQ(c[1], 5.0);
  EXPECT_TRUE(std::isnan(c[2]));
  dgemm_kernel_tail_mc3("N", "N", &one, &n, &k0, nullptr, a, nullptr, b, &ldb, &beta0, c, &ldc, 3);
  EXPECT_EQ(c[2], 0.0);
  // m or n below 1: nothing read or written.
  double d[2] = {7, 7};
  const int64_t zero = 0;
  dgemm_kernel_tail_mc3("N", "N", &zero, &n, &k0, nullptr, nullptr, nullptr, nullptr, &ldb, &beta1, d, &ldc, 3);
  dgemm_kernel_tail_mc3("N", "N", &one, &zero, &k0, nullptr, nullptr, nullptr, nullptr, &ldb, &beta1, d, &ldc, 2);
  EXPECT_EQ(d[0] + d[1], 14.0);
}

// The kernel entry: pair kernels on the even rows, the tail kernel on the
// odd last row with A advanced by whole panels; both rows' entries agree.
TEST(Mc3KernelEntry, SplitsRowsAndBothRowsAgree) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  uint32_t seed = 900;
  for (int32_t mode : {2, 3})
    for (int64_t m : {1, 2, 3, 6, 7})
      for (int64_t n : {1, 8, 13})
        for (int64_t cphase : {0, 1})
          for (double beta : {0.0, 1.0, std::nan("")}) {
            const int64_t k = mode == 2 ? 8 : 6;
            operands op(m, n, k, seed++);
            const int64_t ldc = m + 1 + cphase;
            abuf c1(ldc * n, cphase), c2(ldc * n, cphase), c3(ldc * n, cphase);
            fill_wild(c1.p, ldc * n, seed);
            std::memcpy(c2.p, c1.p, ldc * n * 8);
            std::memcpy(c3.p, c1.p, ldc * n * 8);
            const int64_t ldb = k;
            std::vector<double> sb = op.stored_b('N', ldb);
            abuf work(8 * op.kp + 64);
            const double one = 1.0;
            const int64_t kk = mode == 2 ? op.kp : k;
            const double* bb = mode == 2 ? op.bpack.p : sb.data();
            const int64_t* lb = mode == 2 ? &op.b_stride : &ldb;
            dl3_ko_kernel_mc3("N", "N", &m, &n, &kk, &one, op.apack.p, &op.a_stride, bb, lb, &beta, c1.p, &ldc, work.p, mode);
            dl3_ko_kernel_alt_mc3("N", "N", &m, &n, &kk, &one, op.apack.p, &op.a_stride, bb, lb, &beta, c3.p, &ldc, work.p, mode);
            const bool beta0 = beta == 0.0;
            const int64_t m2 = m & ~int64_t{1};
            qvn::ref::mc3_pair(m2, n, op.kp, [&](int64_t i, int64_t q) { return op.A(i, q); },
                               [&](int64_t q, int64_t j) { return op.B(q, j); }, beta0, c2.p, ldc);
            if (m & 1)
              qvn::ref::mc3_tail_row(n, kk, [&](int64_t q) { return op.A(m - 1, q); },
                                     [&](int64_t q, int64_t j) { return op.B(q, j); }, mode == 2, beta0,
                                     c2.p + m2, ldc);
            ASSERT_TRUE(same_bits(c1.p, c2.p, ldc * n)) << "mode=" << mode << " m=" << m << " n=" << n << " beta=" << beta;
            ASSERT_TRUE(same_bits(c1.p, c3.p, ldc * n)) << "alt: mode=" << mode << " m=" << m << " n=" << n;
          }
}

// Packed operands placed against a page the process may not touch: the
// kernels read nothing past the end of the packed data.
TEST(Mc3Kernels, NoReadPastPackedData) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  std::vector<std::unique_ptr<qvn_test::guard_pages>> pages;
  auto guarded = [&](int64_t doubles) {
    pages.push_back(std::make_unique<qvn_test::guard_pages>(static_cast<size_t>(doubles) * 8));
    return pages.back()->ending<double>(static_cast<size_t>(doubles));  // ends at the guard
  };
  for (int64_t n : {8, 13, 15, 3}) {
    for (int64_t m : {2, 3}) {
      operands op(m, n, 8, static_cast<uint32_t>(n * 3 + m));
      const int64_t a_len = ((m + 1) / 2) * op.a_stride;
      const int64_t b_len = packed_b_end(n, op.kp, op.b_stride);
      double* ag = guarded(a_len);
      double* bg = guarded(b_len);
      std::memcpy(ag, op.apack.p, a_len * 8);
      std::memcpy(bg, op.bpack.p, b_len * 8);
      const int64_t ldc = m;
      std::vector<double> c(ldc * n, 1.0);
      const double one = 1.0;
      abuf work(8 * op.kp + 64);
      dl3_ko_kernel_mc3("N", "N", &m, &n, &op.kp, &one, ag, &op.a_stride, bg, &op.b_stride, &one, c.data(), &ldc, work.p, 2);
      SUCCEED();
    }
  }
}

}  // namespace

}  // namespace test_dl3_ko_mc3

// The single-complex mc kernel object: rows and fill, the blocking rules,
// work sizing and placement (through the allocator hook), the packs and the
// kernels bitwise against their scalar reference programs, the kernel
// entry's routing through fixture kernel sets, and the packs and kernels
// against guard pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "blas3/c/mc/cgemm_mc_test_util.h"
#include "blas3/c/mc/cl3_kobj_mc.h"
#include "blas3/framework/l3_util.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_cl3_ko_mc {

namespace {

using namespace qvn;
using namespace qvn::mc;
using namespace cmc_test;
using qvn_test::target;

ckobj fresh(int32_t row) {
  ckobj o;
  l3_kobj_clear(&o);
  l3_kobj_fill(&o, cl3_kobj_rows_mc[row], row);
  return o;
}

TEST(Cl3KobjMc, RowsAndFill) {
  const struct { int64_t mr, nr, kr, t, mm, mn, mk; } want[2] = {{4, 2, 2, 4, 4, 2, 2},
                                                                 {4, 2, 4, 2, 4, 2, 4}};
  for (int32_t r = 0; r < 2; ++r) {
    const ckobj_row& row = cl3_kobj_rows_mc[r];
    EXPECT_EQ(row.mr, want[r].mr);
    EXPECT_EQ(row.nr, want[r].nr);
    EXPECT_EQ(row.kr, want[r].kr);
    EXPECT_EQ(row.kern_area_factor, want[r].t);
    EXPECT_EQ(row.min_m, want[r].mm);
    EXPECT_EQ(row.min_n, want[r].mn);
    EXPECT_EQ(row.min_k, want[r].mk);
    EXPECT_EQ(row.strategy_mask, 106);
    EXPECT_EQ(row.work_alloc, cl3_ko_work_alloc_mc);
    EXPECT_EQ(row.block_clip, cl3_ko_work_size_mc);
    EXPECT_EQ(row.pack_a_mixed, l3_ko_op_check_mc);
    EXPECT_EQ(row.pack_b_mixed, l3_ko_op_check_mc);
    EXPECT_EQ(cl3_kobj_row_index_mc[r], r);
  }
  EXPECT_EQ(cl3_kobj_rows_mc[0].kernel, cl3_ko_kernel_mc);
  EXPECT_EQ(cl3_kobj_rows_mc[1].kernel, cl3_ko_kernel_sse41_mc);
  EXPECT_EQ(cl3_kobj_rows_mc[1].pack_b_c, cl3_ko_pack_b_c_sse41_mc);
  // The fill copies the row and leaves the blocks for the blocking slot.
  ckobj o;
  l3_kobj_clear(&o);
  cl3_kobj_init_mc(&o);
  const bool row1 = cgemm_kernels_sse41_mc.main != nullptr;  // wired at merge time
  EXPECT_EQ(o.row_index, row1 ? 1 : 0) << "row 1 only once its SSE4.1 kernels are wired";
  EXPECT_EQ(o.kr, row1 ? 4 : 2);
  EXPECT_EQ(o.mb | o.nb | o.kb, 0);
  EXPECT_EQ(o.strategy, 0);
}

TEST(Cl3KobjMc, OpCheck) {
  EXPECT_EQ(l3_ko_op_check_mc(256, nullptr), 0);
  EXPECT_EQ(l3_ko_op_check_mc(4096, nullptr), 0);
  for (int32_t op : {0, 255, 257, 1024, 4095, -256}) EXPECT_EQ(l3_ko_op_check_mc(op, nullptr), 1);
}

TEST(Cl3KobjMc, BlockingRules) {
  QVN_REQUIRE_TARGET(target::mc);
  // Row 0: (M, N, K) -> (mb, nb, kb).
  const struct { int64_t m, n, k, mb, nb, kb; } row0[] = {
      {10000, 7, 384, 880, 7, 128},  {10000, 7, 300, 748, 7, 150},  {10000, 7, 257, 880, 7, 128},
      {10000, 7, 511, 440, 7, 256},  {10000, 7, 100, 1124, 7, 256}, {10000, 7, 1000, 440, 7, 256},
      {10000, 6000, 256, 440, 5000, 256}, {10, 1, 300, 10, 2, 150}, {10, 7, 128, 10, 7, 128},
      {1, 1, 2, 4, 2, 256}};
  for (const auto& c : row0) {
    ckobj o = fresh(0);
    cl3_ko_blocking_mc(&c.m, &c.n, &c.k, &o);
    EXPECT_EQ(o.mb, c.mb) << c.m << "," << c.n << "," << c.k;
    EXPECT_EQ(o.nb, c.nb) << c.m << "," << c.n << "," << c.k;
    EXPECT_EQ(o.kb, c.kb) << c.m << "," << c.n << "," << c.k;
  }
  // A preset block is kept; with kb preset the M block sizes for the whole depth.
  ckobj o = fresh(0);
  o.kb = 64;
  const int64_t m = 100000, n = 9, k = 300;
  cl3_ko_blocking_mc(&m, &n, &k, &o);
  EXPECT_EQ(o.kb, 64);
  EXPECT_EQ(o.mb, 112640 / 300 / 4 * 4);
  // Row 1 K blocks (M unread); its M block depends on the processor's caches.
  const struct { int64_t k, kb; } row1[] = {{100, 128}, {200, 200}, {253, 256}, {256, 128},
                                             {1024, 128}, {1025, 256}, {1, 128}};
  for (const auto& c : row1) {
    ckobj p = fresh(1);
    const int64_t nn = 7;
    cl3_ko_blocking_sse41_mc(nullptr, &nn, &c.k, &p);
    EXPECT_EQ(p.kb, c.kb) << c.k;
    EXPECT_EQ(p.nb, 8);
    EXPECT_TRUE(p.mb == 448 || p.mb == 1000) << p.mb;
  }
  ckobj p = fresh(1);
  const int64_t big = 6000, kk = 10;
  cl3_ko_blocking_sse41_mc(nullptr, &big, &kk, &p);
  EXPECT_EQ(p.nb, 5000);
}

TEST(Cl3KobjMc, WorkSizeAndPlacement) {
  QVN_REQUIRE_TARGET(target::mc);
  ckobj o = fresh(0);
  o.mb = o.nb = o.kb = 1000;
  const int64_t m = 5, n = 3, k = 3;
  ASSERT_EQ(cl3_ko_work_size_mc(100, 107, &m, &n, &k, &o), 0);
  EXPECT_EQ(o.a_bytes, 4352);
  EXPECT_EQ(o.a_stride, 16);
  EXPECT_EQ(o.b_bytes, 4224);
  EXPECT_EQ(o.b_stride, 8);
  EXPECT_EQ(o.kern_bytes, 4352);
  EXPECT_EQ(o.a_align_log2, 12);
  EXPECT_EQ(o.b_align_log2, 12);
  EXPECT_EQ(o.kern_align_log2, 7);
  // Sizing from the blocks alone; unknown codes write nothing.
  o.mb = 8, o.nb = 6, o.kb = 10;
  ASSERT_EQ(cl3_ko_work_size_mc(101, 108, &m, &n, &k, &o), 0);
  EXPECT_EQ(o.a_bytes, 8 * 8 * 10 + 4096);
  EXPECT_EQ(o.b_bytes, 4224);
  EXPECT_EQ(cl3_ko_work_size_mc(99, 107, &m, &n, &k, &o), 1);
  EXPECT_EQ(cl3_ko_work_size_mc(100, 109, &m, &n, &k, &o), 1);
  EXPECT_EQ(o.a_bytes, 8 * 8 * 10 + 4096);

  // Request 100: A, third, B in that order, each on its own boundary.
  o.mb = o.nb = o.kb = 1000;
  cl3_ko_work_size_mc(100, 107, &m, &n, &k, &o);
  void* raw = reinterpret_cast<void*>(1);
  ASSERT_EQ(cl3_ko_work_alloc_mc(100, &raw, &o), 0);
  ASSERT_NE(raw, nullptr);
  auto u = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  EXPECT_EQ(u(o.a_pack) % 4096, 0u);
  EXPECT_EQ(u(o.kern_buf) % 128, 0u);
  EXPECT_EQ(u(o.b_pack) % 4096, 0u);
  EXPECT_GE(u(o.kern_buf), u(o.a_pack) + 4352);
  EXPECT_GE(u(o.b_pack), u(o.kern_buf) + 4352);
  EXPECT_GE(u(o.a_pack), u(raw));
  std::memset(o.a_pack, 1, 4352), std::memset(o.kern_buf, 2, 4352), std::memset(o.b_pack, 3, 4224);
  mem_buffer_free_call(raw);
  // Request 104: third first; B at the next 4 KiB boundary after its end plus 256 bytes.
  ASSERT_EQ(cl3_ko_work_alloc_mc(104, &raw, &o), 0);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(u(o.b_pack), (u(o.kern_buf) + 4352 + 256 + 4095) / 4096 * 4096);
  mem_buffer_free_call(raw);
  // Request 103 is not served; a failed allocation leaves a null buffer.
  raw = reinterpret_cast<void*>(1);
  EXPECT_EQ(cl3_ko_work_alloc_mc(103, &raw, &o), 1);
  EXPECT_EQ(raw, nullptr);
  mem_test_fail_after(0);
  raw = reinterpret_cast<void*>(1);
  const int32_t rc = cl3_ko_work_alloc_mc(100, &raw, &o);
  mem_test_fail_after(-1);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(raw, nullptr);
}

// ---- packs -----------------------------------------------------------------------------------
struct pack_set {
  int64_t ku;
  bool two_wide;
  cl3_pack_sig *an, *at, *ac, *bn, *bt, *bc;
};
const pack_set kPacks[2] = {
    {2, false, cl3_ko_pack_a_n_mc, cl3_ko_pack_a_t_mc, cl3_ko_pack_a_c_mc, cl3_ko_pack_b_n_mc,
     cl3_ko_pack_b_t_mc, cl3_ko_pack_b_c_mc},
    {4, true, cl3_ko_pack_a_n_sse41_mc, cl3_ko_pack_a_t_sse41_mc, cl3_ko_pack_a_c_sse41_mc,
     cl3_ko_pack_b_n_sse41_mc, cl3_ko_pack_b_t_sse41_mc, cl3_ko_pack_b_c_sse41_mc}};

TEST(Cl3PackMc, EveryPackEqualsTheLayoutBitwise) {
  QVN_REQUIRE_TARGET(target::mc);
  const float alphas[][2] = {{0.7f, -1.3f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {-2.5f, 0.25f}};
  for (const pack_set& ps : kPacks)
    for (int64_t m : {1, 2, 3, 4, 5, 7, 8, 9, 13})
      for (int64_t k : {1, 2, 3, 5, 8})
        for (char op : {'N', 'T', 'C'})
          for (const auto& al : alphas) {
            // A: op(A) is m x k; with an odd leading dimension and an offset source.
            const int64_t ld = (op == 'N' ? m : k) + 3;
            cmat A(ld, op == 'N' ? k : m, ld, uint32_t(m * 100 + k));
            A.v[3] = -0.0f;
            const int64_t kp = (k + ps.ku - 1) / ps.ku * ps.ku, sa = 4 * kp + 8;
            const int64_t slivers = (m + 3) / 4;
            std::vector<float> got(2 * sa * slivers + 16, 7.0f), want = got;
            pack_a_ref(m, k, ps.ku, A.v.data() + 2, ld, op, al, want.data(), sa);
            (op == 'N' ? ps.an : op == 'T' ? ps.at : ps.ac)(&m, &k, A.v.data() + 2, &ld,
                                                             got.data(), &sa, al);
            ASSERT_TRUE(same_bits(got.data(), want.data(), got.size()))
                << "A ku " << ps.ku << " m " << m << " k " << k << " op " << op << " alpha "
                << al[0] << "," << al[1];
            // B: op(B) is k x m (m serves as the column count).
            const int64_t n = m, ldb = (op == 'N' ? k : n) + 1;
            cmat B(ldb, op == 'N' ? n : k, ldb, uint32_t(m * 7 + k));
            B.v[1] = 0.0f;
            const int64_t sb = 2 * kp + 2;
            std::vector<float> gb(2 * sb * ((n + 1) / 2) + 16, 7.0f), wb = gb;
            pack_b_ref(k, n, ps.ku, ps.two_wide, B.v.data(), ldb, op, wb.data(), sb);
            (op == 'N' ? ps.bn : op == 'T' ? ps.bt : ps.bc)(&k, &n, B.v.data(), &ldb, gb.data(),
                                                             &sb, nullptr);
            ASSERT_TRUE(same_bits(gb.data(), wb.data(), gb.size()))
                << "B ku " << ps.ku << " n " << n << " k " << k << " op " << op;
          }
}

TEST(Cl3PackMc, EmptyBlocksWriteNothingAndConjugationGivesMinusZero) {
  QVN_REQUIRE_TARGET(target::mc);
  const float one[2] = {1, 0};
  float src[8] = {2, 0, 3, 0, 4, 0, 5, 0};
  float dst[16];
  for (const pack_set& ps : kPacks) {
    for (auto mk : {std::pair<int64_t, int64_t>{0, 3}, {3, 0}, {-1, 2}}) {
      std::fill(dst, dst + 16, 9.0f);
      const int64_t ld = 4, st = 4;
      ps.an(&mk.first, &mk.second, src, &ld, dst, &st, one);
      ps.bn(&mk.second, &mk.first, src, &ld, dst, &st, nullptr);
      for (float x : dst) ASSERT_EQ(x, 9.0f);
    }
    const int64_t k = 1, n = 1, ld = 1, st = 8;
    ps.bc(&k, &n, src, &ld, dst, &st, nullptr);
    EXPECT_EQ(dst[0], 2.0f);
    EXPECT_TRUE(std::signbit(dst[1]));
  }
}

// ---- kernels ---------------------------------------------------------------------------------
TEST(CgemmKernelMc, MainAndTailKernelsEqualTheirReferencesBitwise) {
  QVN_REQUIRE_TARGET(target::mc);
  alignas(16) static float third[64 * 256 + 64];
  for (int64_t m : {4, 8, 12})
    for (int64_t n : {1, 2, 3, 5})
      for (int64_t k : {2, 6, 128, 130, 256})
        for (int cpos : {0, 2, 1}) {  // C on a 16-byte boundary, 8 past it, 4 past it
          const int64_t lda = 4 * k + 4, ldb = 2 * k + 6;
          const int64_t ldc = m + (cpos == 0 ? 2 : 1);
          cmat A(2 * lda, 3, 2 * lda, uint32_t(m + n + k));
          cmat B(2 * ldb, 3, 2 * ldb, uint32_t(5 * k + n));
          std::vector<float> cbuf(2 * ldc * n + 8);
          std::mt19937 rng{uint32_t(k)};
          std::uniform_real_distribution<float> u(-1, 1);
          for (float& x : cbuf) x = u(rng);
          std::vector<float> want = cbuf;
          main_kernel_ref(m, n, k, A.v.data(), lda, B.v.data(), ldb, want.data() + cpos, ldc);
          std::vector<float> got = cbuf;
          const float one[2] = {1, 0};
          cgemm_kernel_mc("N", "N", &m, &n, &k, one, A.v.data(), &lda, B.v.data(), &ldb, one,
                          got.data() + cpos, &ldc, third);
          ASSERT_TRUE(same_bits(got.data(), want.data(), got.size()))
              << "m " << m << " n " << n << " k " << k << " c at " << cpos;
          if (k == 128) {
            std::vector<float> g128 = cbuf;
            cgemm_kernel_kb128_mc("N", "N", &m, &n, &k, one, A.v.data(), &lda, B.v.data(), &ldb,
                                  one, g128.data() + cpos, &ldc, third);
            ASSERT_TRUE(same_bits(g128.data(), want.data(), got.size())) << "kb128 n " << n;
          }
          for (int64_t rows = 1; rows <= 3; ++rows) {
            std::vector<float> gt = cbuf, wt = cbuf;
            tail_kernel_ref(rows, n, k, A.v.data(), B.v.data(), ldb, wt.data() + cpos, ldc);
            cgemm_kernel_tail_mc("N", "N", &rows, &n, &k, one, A.v.data(), &lda, B.v.data(), &ldb,
                                 one, gt.data() + cpos, &ldc, 2);
            ASSERT_TRUE(same_bits(gt.data(), wt.data(), gt.size())) << "tail rows " << rows;
            std::vector<float> g3 = cbuf;
            cgemm_kernel_tail_mc("N", "N", &rows, &n, &k, one, A.v.data(), &lda, B.v.data(), &ldb,
                                 one, g3.data() + cpos, &ldc, 3);
            ASSERT_TRUE(same_bits(g3.data(), cbuf.data(), g3.size())) << "tail mode 3";
          }
        }
}

// Packed A, packed B and C flush against guard pages: nothing outside them
// is read or written (the A area of a product has no slack here).
TEST(CgemmKernelMc, OperandsAgainstGuardPages) {
  QVN_REQUIRE_TARGET(target::mc);
  alignas(16) static float third[64 * 16];
  for (int64_t m : {4, 7, 3})
    for (int64_t n : {1, 3}) {
      const int64_t k = 6, lda = 4 * k, ldb = 2 * k, ldc = m;
      // The last B sliver of an odd n is one column wide: k elements.
      const size_t na = size_t(2 * lda * ((m + 3) / 4)), nb = size_t(2 * (ldb * (n / 2) + (n % 2) * k));
      const size_t nc = size_t(2 * ldc * n);
      qvn_test::guard_pages ga(na * 4), gb(nb * 4), gc(nc * 4);
      float* a = ga.ending<float>(na);
      float* b = gb.ending<float>(nb);
      float* c = gc.ending<float>(nc);
      for (size_t i = 0; i < na; ++i) a[i] = float(i % 7) - 3;
      for (size_t i = 0; i < nb; ++i) b[i] = float(i % 5) - 2;
      for (size_t i = 0; i < nc; ++i) c[i] = 1;
      const float one[2] = {1, 0};
      cl3_ko_kernel_mc("N", "N", &m, &n, &k, one, a, &lda, b, &ldb, one, c, &ldc, third, 2);
      std::vector<float> want(nc, 1.0f);
      main_kernel_ref(m, n, k, a, lda, b, ldb, want.data(), ldc);
      if (m % 4) {
        const int64_t rows = m % 4;
        tail_kernel_ref(rows, n, k, a + 2 * (m / 4) * lda, b, ldb, want.data() + 2 * (m / 4 * 4), ldc);
      }
      ASSERT_TRUE(same_bits(c, want.data(), nc)) << m << " " << n;
    }
}

// ---- the kernel entry over fixture kernel sets --------------------------------------------------
std::vector<std::string> g_calls;
const float* g_a0 = nullptr;
float* g_c0 = nullptr;

template <int Id>
void main_fx(QVN_GEMM_PARAMS(float), float* third) {
  (void)transa, (void)transb, (void)n, (void)alpha, (void)lda, (void)b, (void)ldb, (void)beta;
  (void)ldc, (void)third;
  g_calls.push_back("main" + std::to_string(Id) + " m=" + std::to_string(*m) + " k=" +
                    std::to_string(*k) + " a+" + std::to_string((a - g_a0) / 2) + " c+" +
                    std::to_string((c - g_c0) / 2));
}
void tail_fx(QVN_GEMM_PARAMS(float), int32_t mode) {
  (void)transa, (void)transb, (void)n, (void)k, (void)alpha, (void)lda, (void)b, (void)ldb;
  (void)beta, (void)ldc;
  g_calls.push_back("tail m=" + std::to_string(*m) + " a+" + std::to_string((a - g_a0) / 2) +
                    " c+" + std::to_string((c - g_c0) / 2) + " mode=" + std::to_string(mode));
}
const cgemm_mc_kernel_set kRow0Fx = {main_fx<128>, main_fx<0>, nullptr, tail_fx};
const cgemm_mc_kernel_set kRow1Fx = {nullptr, main_fx<1>, main_fx<2>, tail_fx};

TEST(Cl3KernelEntryMc, RoutesRowsAndKernelsReadAsATable) {
  QVN_REQUIRE_TARGET(target::mc);
  struct entry_case {
    const cgemm_mc_kernel_set* set;
    int64_t m, k, ldc;
    int c_off;  // complex elements past a 16-byte boundary
    std::vector<std::string> calls;
  };
  const entry_case cases[] = {
      {&kRow0Fx, 7, 6, 8, 0, {"main0 m=4 k=6 a+0 c+0", "tail m=3 a+40 c+4 mode=2"}},
      {&kRow0Fx, 3, 6, 8, 0, {"tail m=3 a+0 c+0 mode=2"}},
      {&kRow0Fx, 8, 128, 8, 1, {"main128 m=8 k=128 a+0 c+1"}},
      {&kRow0Fx, 8, 130, 8, 0, {"main0 m=8 k=130 a+0 c+0"}},
      {&kRow1Fx, 8, 128, 8, 0, {"main1 m=8 k=128 a+0 c+0"}},
      {&kRow1Fx, 8, 8, 8, 1, {"main2 m=8 k=8 a+0 c+1"}},
      {&kRow1Fx, 9, 8, 9, 0, {"main2 m=8 k=8 a+0 c+0", "tail m=1 a+80 c+8 mode=2"}},
  };
  alignas(16) static float abuf[2 * 40 * 4], cbuf[2 * 16 * 4 + 8];
  for (const entry_case& ec : cases) {
    g_calls.clear();
    g_a0 = abuf, g_c0 = cbuf;
    const int64_t n = 2, lda = 40, ldb = 4;
    const float one[2] = {1, 0};
    cl3_ko_kernel_entry_mc(*ec.set, "N", "N", &ec.m, &n, &ec.k, one, abuf, &lda, abuf, &ldb, one,
                           cbuf + 2 * ec.c_off, &ec.ldc, nullptr, 2);
    EXPECT_EQ(g_calls, ec.calls) << "m " << ec.m << " k " << ec.k;
  }
}

// A zero beta must leave the product alone in the block: stale values and
// NaNs are cleared first, rows past the last whole sliver included.
TEST(Cl3KernelEntryMc, ZeroBetaOverwritesTheBlock) {
  QVN_REQUIRE_TARGET(target::mc);
  alignas(16) static float third[64 * 8];
  const int64_t m = 7, n = 3, k = 4, lda = 16, ldb = 8, ldc = 9;
  cmat A(2 * lda, 2, 2 * lda, 3), B(2 * ldb, 2, 2 * ldb, 4);
  std::vector<float> c(2 * ldc * n, NAN), want(2 * ldc * n, NAN);
  for (int64_t j = 0; j < n; ++j) std::fill(want.begin() + 2 * j * ldc, want.begin() + 2 * (j * ldc + m), 0.0f);
  main_kernel_ref(m, n, k, A.v.data(), lda, B.v.data(), ldb, want.data(), ldc);
  tail_kernel_ref(3, n, k, A.v.data() + 2 * lda, B.v.data(), ldb, want.data() + 8, ldc);
  const float one[2] = {1, 0}, zero[2] = {0, -0.0f};
  cl3_ko_kernel_mc("N", "N", &m, &n, &k, one, A.v.data(), &lda, B.v.data(), &ldb, zero, c.data(),
                   &ldc, third, 2);
  ASSERT_TRUE(same_bits(c.data(), want.data(), c.size()));
}

}  // namespace

}  // namespace test_cl3_ko_mc

// The FMA4 SGEMM path: block sizes, work buffer, the four packs and their
// adapters, the kernel's tiles against the fused reference, and the driver
// against the order of accumulation it promises (beta once; per K block and
// element the fused sum of its tile, added to C once), its small-problem
// and buffer-failure roads through the def unpacked SGEMM with beta 1, and
// the "xdgemm" report.
//
// The path is compiled with AVX and fused multiply-add: FMA4 and FMA3 round
// a*b + c once alike, so any processor with the avx2 target's instruction
// sets runs it, and every test here is skipped on one without.
#include "sgemm_amd_util.h"

#include "entry/child_capture.h"
#include "entry/diag.h"

namespace test_sgemm_amd_fma4 {

namespace {

using namespace samd_test;
namespace f4 = qvn::fma4;

#define REQUIRE_FMA() QVN_REQUIRE_TARGET(qvn_test::target::avx2)

TEST(SgemmAmdFma4, BlockSizes) {
  REQUIRE_FMA();
  const block_row rows[] = {
      {12, 4, 2, 24, 4, 128},      {23, 7, 100, 24, 7, 128},     {1, 1, 255, 24, 4, 255},
      {24, 4, 256, 24, 4, 256},    {24, 4, 257, 24, 4, 128},     {24, 4, 301, 24, 4, 150},
      {24, 4, 511, 24, 4, 255},    {24, 4, 512, 24, 4, 256},     {24, 4, 1000, 24, 4, 256},
      {25, 512, 2, 48, 512, 128},  {9999, 513, 2, 10000, 512, 128}, {10001, 3, 2, 10000, 4, 128},
  };
  for (const block_row& r : rows) {
    int64_t mb = 0, nb = 0, kb = 0;
    f4::sgemm_amd_fma4_blocking_def(&r.m, &r.n, &r.k, &mb, &nb, &kb);
    EXPECT_EQ(mb, r.mb) << r.m << " " << r.n << " " << r.k;
    EXPECT_EQ(nb, r.nb) << r.m << " " << r.n << " " << r.k;
    EXPECT_EQ(kb, r.kb) << r.m << " " << r.n << " " << r.k;
  }
  int64_t mb = 48, nb = 8, kb = 64;
  const int64_t big = 1000;
  f4::sgemm_amd_fma4_blocking_def(&big, &big, &big, &mb, &nb, &kb);
  EXPECT_EQ(mb, 48);
  EXPECT_EQ(nb, 8);
  EXPECT_EQ(kb, 64);
}

TEST(SgemmAmdFma4, WorkBufferLayoutAndSize) {
  REQUIRE_FMA();
  struct row {
    int64_t mb, nb, kb, size;
  };
  for (const row r : {row{24, 4, 128, 33280}, row{1008, 512, 256, 2097664}, row{48, 7, 150, 0}}) {
    void* raw = nullptr;
    float *pa = nullptr, *pb = nullptr;
    f4::sgemm_amd_fma4_work_alloc_def(&r.mb, &r.nb, &r.kb, &raw, &pa, &pb);
    ASSERT_NE(raw, nullptr);
    const int64_t size = (4 * r.mb + 8 * r.nb) * r.kb + 16896;
    if (r.size) { EXPECT_EQ(size, r.size); }
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    EXPECT_EQ(start % 128, 0u);
    EXPECT_EQ(requested_size(raw), size);
    const uintptr_t a0 = (start + 4095) & ~uintptr_t{4095};
    const uintptr_t b0 = (a0 + uintptr_t(4 * r.mb * r.kb) + 4095) & ~uintptr_t{4095};
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pa), a0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pb), b0);
    EXPECT_LE(b0 + uintptr_t(8 * r.nb * r.kb), start + uintptr_t(size));
    std::memset(raw, 0x5a, size_t(size));
    qvn::mem_buffer_free_call(raw);
  }
  // A zero size asks for nothing; a failed request leaves raw null.
  float mark = 0;
  struct zrow {
    int64_t mb, nb, kb;
  };
  for (const zrow r : {zrow{0, 4, 128}, zrow{24, 0, 128}, zrow{24, 4, 0}}) {
    void* raw = &mark;
    float *pa = &mark, *pb = &mark;
    EXPECT_TRUE(asks_no_buffer([&] { f4::sgemm_amd_fma4_work_alloc_def(&r.mb, &r.nb, &r.kb, &raw, &pa, &pb); }));
    EXPECT_EQ(raw, nullptr);
  }
  no_buffers guard(0);
  void* raw = &mark;
  float *pa = nullptr, *pb = nullptr;
  const int64_t mb = 24, nb = 4, kb = 128;
  f4::sgemm_amd_fma4_work_alloc_def(&mb, &nb, &kb, &raw, &pa, &pb);
  EXPECT_EQ(raw, nullptr);
}

// Panel of height (width) h starting at row (column) x0 of an extent of
// len, in the packing order the path promises.
int64_t panel_of(int64_t x, int64_t len, bool rows, int64_t* x0) {
  return qvn::ref::sgemm_amd_fma4_panel_of(x, len, rows ? 24 : 4, rows ? 16 : 2, x0);
}

// The packs against the gapless panel layout (24s, then 16, 8, 4, 2, 1 rows;
// 4s, then 2, 1 columns), each value one rounded product with the scale;
// nothing written past the block; the adapters swap the sizes and give A
// alpha and B the scale 1.
TEST(SgemmAmdFma4, PackedFormats) {
  REQUIRE_FMA();
  for (const int64_t kc : {1, 3, 5, 9}) {
    for (const int64_t mc : {1, 2, 3, 4, 7, 12, 16, 23, 24, 47, 50}) {
      for (char t : {'N', 'T'}) {
        const float scale = t == 'N' ? -1.375f : 3.0f;
        const int64_t lda = (t == 'N' ? mc : kc) + 3;
        fbuf a(lda * (t == 'N' ? kc : mc), 1, 61);
        fbuf got(mc * kc + 16), via(mc * kc + 16);
        got.set(nan_f);
        via.set(nan_f);
        if (t == 'N') {
          f4::sl3_pack_a_n_amd_fma4_def(&kc, &mc, a.p, &lda, &scale, got.p);
          f4::sgemm_amd_fma4_pack_a_n_def(&mc, &kc, a.p, &lda, via.p, &scale);
        } else {
          f4::sl3_pack_a_t_amd_fma4_def(&kc, &mc, a.p, &lda, &scale, got.p);
          f4::sgemm_amd_fma4_pack_a_t_def(&mc, &kc, a.p, &lda, via.p, &scale);
        }
        EXPECT_TRUE(same_bits(got.p, via.p, got.len));
        for (int64_t i = 0; i < mc; ++i) {
          int64_t i0 = 0;
          const int64_t h = panel_of(i, mc, true, &i0);
          for (int64_t d = 0; d < kc; ++d) {
            const float want = scale * (t == 'N' ? a.p[i + d * lda] : a.p[d + i * lda]);
            ASSERT_TRUE(same_bits(got.p[i0 * kc + d * h + (i - i0)], want)) << t << " mc " << mc << " kc " << kc << " (" << i << ", " << d << ")";
          }
        }
        for (int64_t e = mc * kc; e < got.len; ++e) ASSERT_TRUE(std::isnan(got.p[e])) << "written past the block";
      }
    }
    for (const int64_t nc : {1, 2, 3, 4, 5, 7, 8, 11}) {
      for (char t : {'N', 'T'}) {
        const float scale = 0.75f, one = 1.0f;
        const int64_t ldb = (t == 'N' ? kc : nc) + 2;
        fbuf b(ldb * (t == 'N' ? nc : kc), 2, 67);
        fbuf got(nc * kc + 16), unit(nc * kc + 16), via(nc * kc + 16);
        got.set(nan_f);
        unit.set(nan_f);
        via.set(nan_f);
        if (t == 'N') {
          f4::sl3_pack_b_n_amd_fma4_def(&kc, &nc, b.p, &ldb, &scale, got.p);
          f4::sl3_pack_b_n_amd_fma4_def(&kc, &nc, b.p, &ldb, &one, unit.p);
          f4::sgemm_amd_fma4_pack_b_n_def(&kc, &nc, b.p, &ldb, via.p);
        } else {
          f4::sl3_pack_b_t_amd_fma4_def(&kc, &nc, b.p, &ldb, &scale, got.p);
          f4::sl3_pack_b_t_amd_fma4_def(&kc, &nc, b.p, &ldb, &one, unit.p);
          f4::sgemm_amd_fma4_pack_b_t_def(&kc, &nc, b.p, &ldb, via.p);
        }
        EXPECT_TRUE(same_bits(unit.p, via.p, got.len));
        for (int64_t j = 0; j < nc; ++j) {
          int64_t j0 = 0;
          const int64_t w = panel_of(j, nc, false, &j0);
          for (int64_t d = 0; d < kc; ++d) {
            const float v = t == 'N' ? b.p[d + j * ldb] : b.p[j + d * ldb];
            ASSERT_TRUE(same_bits(got.p[j0 * kc + d * w + (j - j0)], scale * v)) << t << " nc " << nc << " (" << d << ", " << j << ")";
            ASSERT_TRUE(same_bits(unit.p[j0 * kc + d * w + (j - j0)], v));
          }
        }
        for (int64_t e = nc * kc; e < got.len; ++e) ASSERT_TRUE(std::isnan(got.p[e])) << "written past the block";
      }
    }
  }
}

// The kernel against the fused reference, bit for bit, over every tile
// shape (row panels of 24, 16, 8, 4, 2, 1 against column panels of 4, 2, 1)
// and depths with and without steps of 4 and single steps; C at odd offsets
// with rows past the block that must stay. The inputs are checked to tell
// the promised order from unfused arithmetic and from one accumulator in
// the two-sum tiles.
TEST(SgemmAmdFma4, KernelMatchesFusedReference) {
  REQUIRE_FMA();
  struct row {
    int64_t mc, nc, kc;
  };
  const row rows[] = {
      {1, 1, 1},   {2, 2, 2},   {3, 3, 3},  {4, 4, 4},   {7, 7, 5},    {8, 1, 8},    {12, 4, 2},
      {16, 2, 7},  {23, 7, 9},  {24, 4, 4}, {24, 3, 13}, {47, 7, 130}, {50, 11, 256}, {63, 5, 33},
  };
  bool differs_unfused = false, differs_one_sum = false;
  uint32_t seed = 500;
  for (const row& r : rows) {
    fbuf pa(r.mc * r.kc + 32, 1, seed += 3), pb(r.nc * r.kc + 8, 2, seed + 1);
    const int64_t ldc = r.mc + 5;
    fbuf c(ldc * r.nc, 3, seed + 2);
    for (int64_t j = 0; j < r.nc; ++j)
      for (int64_t i = r.mc; i < ldc; ++i) c.p[i + j * ldc] = -0.0f;
    fbuf want(c, 1), unfused(c, 0), one_sum(c, 0);
    f4::sgemm_amd_fma4_kernel_def(&r.mc, &r.nc, &r.kc, pa.p, pb.p, c.p, ldc);
    qvn::ref::sgemm_amd_fma4_kernel(r.mc, r.nc, r.kc, pa.p, pb.p, want.p, ldc);
    EXPECT_EQ(first_diff(c.p, want.p, c.len), -1) << r.mc << " " << r.nc << " " << r.kc;
    std::vector<float> av(size_t(r.kc)), bv(size_t(r.kc));
    for (int64_t j = 0; j < r.nc; ++j)
      for (int64_t i = 0; i < r.mc; ++i) {
        int64_t i0 = 0, j0 = 0;
        const int64_t h = panel_of(i, r.mc, true, &i0), w = panel_of(j, r.nc, false, &j0);
        float s = 0.0f;
        for (int64_t d = 0; d < r.kc; ++d) {
          av[size_t(d)] = pa.p[i0 * r.kc + d * h + (i - i0)];
          bv[size_t(d)] = pb.p[j0 * r.kc + d * w + (j - j0)];
          s = s + av[size_t(d)] * bv[size_t(d)];
        }
        unfused.p[i + j * ldc] = unfused.p[i + j * ldc] + s;
        if (qvn::ref::sgemm_amd_fma4_two_sums(h, w))
          one_sum.p[i + j * ldc] =
              one_sum.p[i + j * ldc] + qvn::ref::sgemm_amd_fma4_tile_sum(24, 4, r.kc, av.data(), bv.data());
        else
          one_sum.p[i + j * ldc] = want.p[i + j * ldc];
      }
    differs_unfused |= !same_bits(unfused.p, want.p, c.len);
    differs_one_sum |= !same_bits(one_sum.p, want.p, c.len);
  }
  EXPECT_TRUE(differs_unfused) << "the inputs do not tell fused from unfused arithmetic";
  EXPECT_TRUE(differs_one_sum) << "the inputs do not tell two partial sums from one";
}

// ---- driver ---------------------------------------------------------------------------

bool small(const problem& q) { return q.m < 12 || q.n < 4 || q.k < 2; }

// The promised result: the beta step, then the def unpacked SGEMM with
// beta 1 for small problems, or per K block, M block and N block each
// element's tile sum over fl(alpha*a) and b, added to C once.
void expected(const problem& q, float* c) {
  beta_step(q, c);
  if (q.alpha == 0.0f) return;
  const float one = 1.0f;
  const char ta[2] = {q.ta, 0}, tb[2] = {q.tb, 0};
  if (small(q)) {
    plain_product(ta, tb, &q.m, &q.n, &q.k, &q.alpha, q.a.p, &q.lda, q.b.p, &q.ldb, &one, c, &q.ldc);
    return;
  }
  int64_t mb = 0, nb = 0, kb = 0;
  f4::sgemm_amd_fma4_blocking_def(&q.m, &q.n, &q.k, &mb, &nb, &kb);
  std::vector<float> av(static_cast<size_t>(kb)), bv(static_cast<size_t>(kb));
  for (int64_t k0 = 0; k0 < q.k; k0 += kb) {
    const int64_t kc = std::min(kb, q.k - k0);
    for (int64_t j = 0; j < q.n; ++j)
      for (int64_t i = 0; i < q.m; ++i) {
        int64_t x0 = 0;
        const int64_t h = panel_of(i % mb, std::min(mb, q.m - i / mb * mb), true, &x0);
        const int64_t w = panel_of(j % nb, std::min(nb, q.n - j / nb * nb), false, &x0);
        for (int64_t d = 0; d < kc; ++d) {
          av[size_t(d)] = q.alpha * q.op_a(i, k0 + d);
          bv[size_t(d)] = q.op_b(k0 + d, j);
        }
        float& e = c[i + j * q.ldc];
        e = e + qvn::ref::sgemm_amd_fma4_tile_sum(h, w, kc, av.data(), bv.data());
      }
  }
}

struct shape {
  char ta, tb;
  int64_t m, n, k;
  float alpha, beta;
};

class SgemmAmdFma4Driver : public testing::Test {
 protected:
  void SetUp() override { REQUIRE_FMA(); }
  with_fixtures fixtures;
};

TEST_F(SgemmAmdFma4Driver, MatchesItsOrderOfAccumulation) {
  const shape shapes[] = {
      // the unpacked road: M 11, N 3, K 1, K 0
      {'N', 'N', 11, 4, 2, 1.5f, 0.5f},
      {'T', 'N', 12, 3, 5, -2.0f, 0.0f},
      {'N', 'T', 20, 7, 1, 0.75f, 1.0f},
      {'T', 'T', 20, 7, 0, 0.75f, 2.0f},
      // the smallest blocked problem: an 8-row and a 4-row panel, one 4-column panel
      {'N', 'N', 12, 4, 2, 1.0f, 1.0f},
      // panels of 16, 4, 2, 1 rows and 4, 2, 1 columns
      {'T', 'N', 23, 7, 5, 0.5f, -1.25f},
      // K blocks of 150, 150 and 1; of 256, 256, 256 and 232
      {'N', 'T', 47, 9, 301, -0.5f, 2.0f},
      {'T', 'T', 30, 6, 1000, 1.25f, 0.0f},
      // M blocks of 10000 and 1 rows; N blocks of 512 and 1
      {'N', 'N', 10001, 4, 2, 1.0f, 0.5f},
      {'T', 'N', 13, 513, 3, 0.5f, 1.0f},
      // lower-case and C letters
      {'n', 'C', 50, 10, 40, 1.0f, 0.5f},
      {'c', 't', 14, 5, 9, 2.0f, 1.0f},
  };
  uint32_t seed = 700;
  for (const shape& s : shapes) {
    const problem q(s.ta, s.tb, s.m, s.n, s.k, s.alpha, s.beta, seed += 10);
    std::vector<float> got = q.c_copy(), want = q.c_copy();
    unpacked_calls() = unpacked_log{};
    q.run(qvn::def::sgemm_amd_fma4_def, got.data());
    expected(q, want.data());
    EXPECT_EQ(first_diff(got.data(), want.data(), q.c.len), -1)
        << s.ta << s.tb << " m " << s.m << " n " << s.n << " k " << s.k;
    const unpacked_log& l = unpacked_calls();
    EXPECT_EQ(l.def_calls, small(q) ? 1 : 0);
    EXPECT_EQ(l.cbwr_calls, 0);
    if (small(q)) {
      EXPECT_TRUE(l.beta == 1.0f && l.alpha == q.alpha && l.m == q.m && l.n == q.n && l.k == q.k &&
                  l.ta == q.ta && l.tb == q.tb && l.a == q.a.p && l.b == q.b.p && l.c == got.data());
    }
    if (s.m * s.n * s.k < 200000) expect_accurate(q, got.data());
  }
}

TEST_F(SgemmAmdFma4Driver, BetaAndAlphaShortcuts) {
  const gemm_fn f = qvn::def::sgemm_amd_fma4_def;
  // alpha 0, beta 0: +0 over NaN, rows past M untouched, no buffer.
  problem q('N', 'N', 25, 9, 7, 0.0f, 0.0f, 5);
  q.c.set(nan_f);
  std::vector<float> got = q.c_copy();
  EXPECT_TRUE(asks_no_buffer([&] { q.run(f, got.data()); }));
  for (int64_t j = 0; j < q.n; ++j)
    for (int64_t i = 0; i < q.ldc; ++i) {
      const float v = got[size_t(i + j * q.ldc)];
      if (i < q.m) ASSERT_TRUE(same_bits(v, 0.0f)) << i << " " << j;
      else ASSERT_TRUE(std::isnan(v)) << "touched outside C";
    }
  // alpha -0, beta 1: C untouched, nothing asked for, no unpacked call.
  problem r('T', 'N', 25, 9, 7, -0.0f, 1.0f, 6);
  got = r.c_copy();
  EXPECT_TRUE(asks_no_buffer([&] { r.run(f, got.data()); }));
  EXPECT_TRUE(same_bits(got.data(), r.c.p, r.c.len));
  EXPECT_EQ(unpacked_calls().def_calls, 0);
  // beta 0 and alpha != 0 over NaN: no NaN reaches the result.
  problem s('N', 'T', 26, 7, 5, 1.0f, 0.0f, 7);
  s.c.set(nan_f);
  got = s.c_copy();
  std::vector<float> want = s.c_copy();
  s.run(f, got.data());
  expected(s, want.data());
  EXPECT_TRUE(same_bits(got.data(), want.data(), s.c.len));
  for (int64_t j = 0; j < s.n; ++j)
    for (int64_t i = 0; i < s.m; ++i) ASSERT_FALSE(std::isnan(got[size_t(i + j * s.ldc)]));
  // An empty C (M or N 0 or below): nothing read, written or called.
  for (const int64_t mn : {0, -1}) {
    problem e('N', 'N', 24, 8, 5, 1.0f, 0.0f, 9);
    got = e.c_copy();
    const float zero = 0.0f;
    EXPECT_TRUE(asks_no_buffer([&] {
      f("N", "N", &mn, &e.n, &e.k, &e.alpha, e.a.p, &e.lda, e.b.p, &e.ldb, &zero, got.data(), &e.ldc);
      f("N", "N", &e.m, &mn, &e.k, &e.alpha, e.a.p, &e.lda, e.b.p, &e.ldb, &zero, got.data(), &e.ldc);
    }));
    EXPECT_TRUE(same_bits(got.data(), e.c.p, e.c.len));
  }
  EXPECT_EQ(unpacked_calls().def_calls + unpacked_calls().cbwr_calls, 0);
  // A NaN alpha is not 0: the product is computed, and is NaN.
  problem u('T', 'T', 24, 5, 9, nan_f, 0.5f, 8);
  got = u.c_copy();
  u.run(f, got.data());
  for (int64_t j = 0; j < u.n; ++j)
    for (int64_t i = 0; i < u.m; ++i) ASSERT_TRUE(std::isnan(got[size_t(i + j * u.ldc)]));
}

std::string handled;
void recording_handler(const char* name, const void* status, int64_t len) {
  int32_t code = 0;
  std::memcpy(&code, status, sizeof code);
  handled += "[" + std::string(name, size_t(len)) + " " + std::to_string(code) + " " + std::to_string(len) + "]";
}

// No work buffer: one "xdgemm" report (printed, or to an installed handler),
// then the beta step and the def unpacked SGEMM with beta 1 over the whole
// problem.
TEST_F(SgemmAmdFma4Driver, WithoutWorkBufferReportsAndComputesUnpacked) {
  const problem q('T', 'N', 29, 11, 13, -1.5f, 0.25f, 21);
  for (const bool handler : {false, true}) {
    const std::string out = child_out([&] {
      if (handler) qvn::xerbla_install_default(recording_handler);
      std::vector<float> got = q.c_copy(), want = q.c_copy();
      {
        no_buffers guard(0);
        q.run(qvn::def::sgemm_amd_fma4_def, got.data());
      }
      beta_step(q, want.data());
      const float one = 1.0f;
      plain_product("T", "N", &q.m, &q.n, &q.k, &q.alpha, q.a.p, &q.lda, q.b.p, &q.ldb, &one, want.data(), &q.ldc);
      std::printf("%scalls %d beta %g same %d", handled.c_str(), unpacked_calls().def_calls,
                  double(unpacked_calls().beta), int(same_bits(got.data(), want.data(), q.c.len)));
    });
    if (handler)
      EXPECT_EQ(out, "[xdgemm 1089 6]calls 1 beta 1 same 1");
    else
      EXPECT_EQ(out, "\nOrvex QVN INTERNAL ERROR: Not enough work memory in function xdgemm\ncalls 1 beta 1 same 1");
  }
}

// Operands ending at a page with no access: nothing is read or written past
// A, B or C, in any panel shape.
TEST_F(SgemmAmdFma4Driver, StaysInsideItsOperands) {
  for (const shape& s : {shape{'N', 'N', 23, 7, 5, 1.0f, 0.5f}, shape{'T', 'T', 25, 6, 3, 2.0f, 1.0f},
                         shape{'N', 'T', 13, 5, 6, 1.0f, 0.0f}, shape{'T', 'N', 47, 7, 9, -1.0f, 2.0f}}) {
    const problem q(s.ta, s.tb, s.m, s.n, s.k, s.alpha, s.beta, 31, 0);
    guarded a(q.a.len), b(q.b.len), c(q.c.len);
    std::memcpy(a.p, q.a.p, size_t(q.a.len) * 4);
    std::memcpy(b.p, q.b.p, size_t(q.b.len) * 4);
    std::memcpy(c.p, q.c.p, size_t(q.c.len) * 4);
    const char ta[2] = {s.ta, 0}, tb[2] = {s.tb, 0};
    qvn::def::sgemm_amd_fma4_def(ta, tb, &q.m, &q.n, &q.k, &q.alpha, a.p, &q.lda, b.p, &q.ldb, &q.beta, c.p, &q.ldc);
    std::vector<float> want = q.c_copy();
    expected(q, want.data());
    EXPECT_TRUE(same_bits(c.p, want.data(), q.c.len)) << s.ta << s.tb;
  }
}

}  // namespace

#undef REQUIRE_FMA

}  // namespace test_sgemm_amd_fma4

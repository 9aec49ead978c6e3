// The family-10h SGEMM path: block sizes, work buffer, the alpha-scaled
// panel copy and the four packs, the 8 by 4 kernel against its reference,
// the beta step of both roads, and both drivers against the order of
// accumulation they promise (beta once, then per K block one ascending sum
// per element added to C) or, for small problems and without a buffer,
// against their road's unpacked SGEMM with beta 1.
//
// The path's code needs SSE3 and the prefetch for writing; every processor
// with the mc target's instruction sets runs it.
#include "sgemm_amd_util.h"

#include "entry/child_capture.h"

namespace test_sgemm_amd_fam10h {

namespace {

using namespace samd_test;
namespace f10 = qvn::fam10h;

void blocking(int64_t m, int64_t n, int64_t k, int64_t* mb, int64_t* nb, int64_t* kb) {
  int64_t mr = 0, nr = 0, ku = 0;
  f10::sgemm_amd_fam10h_blocking_cbwr(&m, &n, &k, mb, nb, kb, &mr, &nr, &ku);
  EXPECT_EQ(mr, 8);
  EXPECT_EQ(nr, 4);
  EXPECT_EQ(ku, 4);
}

TEST(SgemmAmdFam10h, BlockSizes) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  const block_row rows[] = {
      {5, 3, 3, 8, 4, 128},        {1, 1, 100, 8, 4, 128},      {9, 7, 130, 16, 7, 132},
      {8, 4, 255, 8, 4, 256},      {8, 4, 256, 8, 4, 256},      {8, 4, 257, 8, 4, 128},
      {8, 4, 300, 8, 4, 152},      {8, 4, 511, 8, 4, 256},      {8, 4, 512, 8, 4, 256},
      {8, 4, 1000, 8, 4, 256},     {256, 512, 8, 256, 512, 128}, {257, 513, 8, 256, 512, 128},
      {600, 1030, 8, 256, 512, 128},
  };
  for (const block_row& r : rows) {
    int64_t mb = 0, nb = 0, kb = 0;
    blocking(r.m, r.n, r.k, &mb, &nb, &kb);
    EXPECT_EQ(mb, r.mb) << r.m << " " << r.n << " " << r.k;
    EXPECT_EQ(nb, r.nb) << r.m << " " << r.n << " " << r.k;
    EXPECT_EQ(kb, r.kb) << r.m << " " << r.n << " " << r.k;
  }
  // Sizes the caller gives stay as they are.
  int64_t mb = 40, nb = 12, kb = 64;
  blocking(1000, 1000, 1000, &mb, &nb, &kb);
  EXPECT_EQ(mb, 40);
  EXPECT_EQ(nb, 12);
  EXPECT_EQ(kb, 64);
}

TEST(SgemmAmdFam10h, WorkBufferLayoutAndSize) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  using alloc_fn = decltype(&f10::sgemm_amd_fam10h_work_alloc_cbwr);
  for (alloc_fn f : {&f10::sgemm_amd_fam10h_work_alloc_cbwr, &f10::sgemm_amd_fam10h_work_alloc_def}) {
    struct row {
      int64_t mb, nb, kb;
    };
    for (const row r : {row{8, 4, 128}, row{88, 6, 152}, row{256, 512, 256}}) {
      void* raw = nullptr;
      float *pa = nullptr, *pb = nullptr, *x = nullptr;
      f(&r.mb, &r.nb, &r.kb, &raw, &pa, &pb, &x);
      ASSERT_NE(raw, nullptr);
      const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
      const int64_t size = (4 * r.mb + 8 * r.nb + 64) * r.kb + 21760;
      EXPECT_EQ(start % 128, 0u);
      EXPECT_EQ(requested_size(raw), size);
      const uintptr_t a0 = (start + 4095) & ~uintptr_t{4095};
      const uintptr_t t = (a0 + uintptr_t(4 * r.mb * r.kb) + 127) & ~uintptr_t{127};
      const uintptr_t b0 = (t + uintptr_t(64 * r.kb + 640) + 4095) & ~uintptr_t{4095};
      EXPECT_EQ(reinterpret_cast<uintptr_t>(pa), a0);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(x), t + 128);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(pb), b0);
      EXPECT_LE(b0 + uintptr_t(8 * r.nb * r.kb), start + uintptr_t(size));
      std::memset(raw, 0x5a, size_t(size));  // the whole buffer is usable
      qvn::mem_buffer_free_call(raw);
    }
    no_buffers guard(0);
    void* raw = &raw;
    float *pa = nullptr, *pb = nullptr, *x = nullptr;
    const int64_t mb = 8, nb = 4, kb = 128;
    f(&mb, &nb, &kb, &raw, &pa, &pb, &x);
    EXPECT_EQ(raw, nullptr);
  }
}

// The alpha-scaled copy of whole 8-row panels: every written value one
// rounded product, the columns up to the next multiple of 4 zero, nothing
// else touched (the gap of a larger panel distance included); the def name
// writes the same bytes.
TEST(SgemmAmdFam10h, PanelCopy) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  struct row {
    int64_t m, k, lda_extra, shift, ldp_extra;
    float alpha;
    bool specials;  // infinities and NaNs in the source
  };
  const row rows[] = {
      {7, 4, 0, 0, 0, 2.0f, false},   {8, 1, 1, 1, 0, -0.75f, false}, {16, 2, 3, 2, 4, 1.0f, false},
      {24, 3, 0, 3, 0, 1.5f, false},  {29, 4, 5, 1, 8, 3.0f, false},  {40, 9, 1, 0, 0, -1.25f, false},
      {16, 6, 2, 1, 0, 0.0f, true},   {24, 5, 0, 2, 12, 1.0f, true},
  };
  for (const row& r : rows) {
    const int64_t lda = r.m + r.lda_extra, k4 = (r.k + 3) / 4 * 4, ldp = 8 * k4 + r.ldp_extra;
    const int64_t panels = std::max<int64_t>(r.m / 8, 1);
    fbuf a(lda * r.k, r.shift, 17);
    if (r.specials) a.p[0] = inf_f, a.p[lda + 1] = -inf_f, a.p[2 * lda + 3] = nan_f;
    fbuf got(panels * ldp + 8), got_def(panels * ldp + 8);
    got.set(nan_f);
    got_def.set(nan_f);
    f10::sgemm_amd_fam10h_pack_a_panels_cbwr(&r.m, &r.k, a.p, &lda, got.p, &ldp, &r.alpha);
    f10::sgemm_amd_fam10h_pack_a_panels_def(&r.m, &r.k, a.p, &lda, got_def.p, &ldp, &r.alpha);
    EXPECT_TRUE(same_bits(got.p, got_def.p, got.len));
    for (int64_t p = 0; p < panels; ++p)
      for (int64_t e = 0; e < ldp; ++e) {
        const int64_t j = e / 8, rr = e % 8;
        const float v = got.p[p * ldp + e];
        if (r.m < 8 || e >= 8 * k4) {
          ASSERT_TRUE(std::isnan(v)) << "written outside the panels: " << p << " " << e;
        } else if (j >= r.k) {
          ASSERT_TRUE(same_bits(v, 0.0f)) << "zero column " << j;
        } else {
          const float want = r.alpha * a.p[8 * p + rr + j * lda];
          ASSERT_TRUE(same_bits(v, want)) << r.m << " " << r.k << " panel " << p << " (" << rr
                                          << ", " << j << ")";
        }
      }
  }
}

// The four packs of both twins against the packed formats: zero rows of the
// last A sliver, zero depths to the next multiple of 4, doubled B values in
// whole groups and single ones in the narrow group, nothing written past a
// sliver.
TEST(SgemmAmdFam10h, PackedFormats) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  using pack_a = decltype(&f10::sgemm_amd_fam10h_pack_a_n_cbwr);
  using pack_b = decltype(&f10::sgemm_amd_fam10h_pack_b_n_cbwr);
  const float alpha = -1.375f;
  for (const int64_t kc : {1, 5, 8}) {
    const int64_t kr = (kc + 3) / 4 * 4;
    for (const int64_t mc : {1, 7, 8, 13, 24}) {
      const int64_t a_stride = 8 * kr + 4, slivers = (mc + 7) / 8;
      for (char t : {'N', 'T'}) {
        const int64_t lda = (t == 'N' ? mc : kc) + 2;
        fbuf a(lda * (t == 'N' ? kc : mc), 1, 23);
        const pack_a f_cbwr = t == 'N' ? &f10::sgemm_amd_fam10h_pack_a_n_cbwr : &f10::sgemm_amd_fam10h_pack_a_t_cbwr;
        const pack_a f_def = t == 'N' ? &f10::sgemm_amd_fam10h_pack_a_n_def : &f10::sgemm_amd_fam10h_pack_a_t_def;
        fbuf got(slivers * a_stride), got_def(slivers * a_stride);
        got.set(nan_f);
        got_def.set(nan_f);
        f_cbwr(&mc, &kc, a.p, &lda, got.p, &a_stride, &alpha);
        f_def(&mc, &kc, a.p, &lda, got_def.p, &a_stride, &alpha);
        EXPECT_TRUE(same_bits(got.p, got_def.p, got.len)) << t;
        for (int64_t s = 0; s < slivers; ++s)
          for (int64_t e = 0; e < a_stride; ++e) {
            const int64_t d = e / 8, r = e % 8, i = 8 * s + r;
            const float v = got.p[s * a_stride + e];
            float want = 0.0f;
            if (e >= 8 * kr) {
              ASSERT_TRUE(std::isnan(v)) << "written past sliver " << s;
              continue;
            }
            if (d < kc && i < mc) want = alpha * (t == 'N' ? a.p[i + d * lda] : a.p[d + i * lda]);
            ASSERT_TRUE(same_bits(v, want)) << t << " mc " << mc << " kc " << kc << " (" << i << ", " << d << ")";
          }
      }
    }
    for (const int64_t nc : {1, 2, 3, 4, 7, 13}) {
      const int64_t b_stride = 8 * kr + 8, whole = nc / 4, w = nc % 4;
      for (char t : {'N', 'T'}) {
        const int64_t ldb = (t == 'N' ? kc : nc) + 1;
        fbuf b(ldb * (t == 'N' ? nc : kc), 2, 29);
        const pack_b f_cbwr = t == 'N' ? &f10::sgemm_amd_fam10h_pack_b_n_cbwr : &f10::sgemm_amd_fam10h_pack_b_t_cbwr;
        const pack_b f_def = t == 'N' ? &f10::sgemm_amd_fam10h_pack_b_n_def : &f10::sgemm_amd_fam10h_pack_b_t_def;
        const int64_t len = (whole + 1) * b_stride;
        fbuf got(len), got_def(len);
        got.set(nan_f);
        got_def.set(nan_f);
        f_cbwr(&kc, &nc, b.p, &ldb, got.p, &b_stride, nullptr);
        f_def(&kc, &nc, b.p, &ldb, got_def.p, &b_stride, nullptr);
        EXPECT_TRUE(same_bits(got.p, got_def.p, len)) << t;
        auto op_b = [&](int64_t d, int64_t j) { return t == 'N' ? b.p[d + j * ldb] : b.p[j + d * ldb]; };
        for (int64_t g = 0; g <= whole; ++g) {
          const int64_t width = g < whole ? 8 : w;  // floats per depth
          for (int64_t e = 0; e < b_stride; ++e) {
            const float v = got.p[g * b_stride + e];
            if (width == 0 || e >= width * kr) {
              ASSERT_TRUE(std::isnan(v)) << t << " written past group " << g << " at " << e;
              continue;
            }
            const int64_t d = e / width;
            const int64_t j = g < whole ? 4 * g + (e % 8) / 2 : 4 * whole + e % width;
            const float want = d < kc ? op_b(d, j) : 0.0f;
            ASSERT_TRUE(same_bits(v, want)) << t << " nc " << nc << " kc " << kc << " group " << g << " at " << e;
          }
        }
      }
    }
  }
}

// Packed operands as the kernel reads them, with NaN in every place it must
// not use: the gaps after the A slivers and B groups and the broadcast area.
struct packed_operands {
  int64_t m, n, k, a_stride, b_stride;
  fbuf pa, pb, x;
  packed_operands(int64_t m_, int64_t n_, int64_t k_, uint32_t seed)
      : m(m_), n(n_), k(k_), a_stride(8 * k_ + 12), b_stride(8 * k_ + 10),
        pa(((m_ + 7) / 8) * a_stride), pb((n_ / 4 + 1) * b_stride), x(16 * k_ + 16) {
    pa.set(nan_f);
    pb.set(nan_f);
    x.set(nan_f);
    std::vector<float> v(static_cast<size_t>(8 * k + 8));
    for (int64_t s = 0; s < (m + 7) / 8; ++s) {
      fill(v.data(), 8 * k, seed + uint32_t(s));
      // Rows past m hold +0, as the packs leave them.
      for (int64_t d = 0; d < k; ++d)
        for (int64_t r = 0; r < 8; ++r) pa.p[s * a_stride + 8 * d + r] = 8 * s + r < m ? v[size_t(8 * d + r)] : 0.0f;
    }
    for (int64_t g = 0; g < n / 4; ++g) {
      fill(v.data(), 4 * k, seed + 100 + uint32_t(g));
      for (int64_t i = 0; i < 4 * k; ++i) pb.p[g * b_stride + 2 * i] = pb.p[g * b_stride + 2 * i + 1] = v[size_t(i)];
    }
    if (n % 4) fill(pb.p + (n / 4) * b_stride, (n % 4) * k, seed + 200);
  }
};

// The kernel against the unfused reference, bit for bit, on every depth
// layout and every mix of whole and partial slivers and groups; C at odd
// offsets with rows past m that must stay as they are. The inputs are
// checked to tell the promised order from adding C first.
TEST(SgemmAmdFam10h, KernelMatchesReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  struct row {
    int64_t m, n, k;
  };
  const row rows[] = {
      {1, 4, 4},   {2, 4, 8},   {3, 4, 4},  {5, 4, 12},  {6, 4, 4},    {7, 4, 4},    {8, 1, 4},
      {8, 2, 8},   {9, 3, 4},   {13, 7, 68}, {13, 7, 4}, {13, 7, 32},  {16, 8, 36},  {13, 7, 64},
      {24, 5, 96}, {13, 7, 100}, {33, 11, 256}, {256, 12, 256},
  };
  bool discriminating = false;
  uint32_t seed = 300;
  for (const row& r : rows) {
    const packed_operands op(r.m, r.n, r.k, seed += 7);
    const int64_t ldc = r.m + 3;
    fbuf c(ldc * r.n, 1, seed + 1);
    // -0.0 past the block: adding even the zero sums of the missing rows
    // would turn it into +0.0.
    for (int64_t j = 0; j < r.n; ++j)
      for (int64_t i = r.m; i < ldc; ++i) c.p[i + j * ldc] = -0.0f;
    fbuf want(c, 2), c_first(c, 0);
    f10::sgemm_amd_fam10h_kernel_cbwr(nullptr, nullptr, &r.m, &r.n, &r.k, nullptr, op.pa.p, &op.a_stride,
                                      op.pb.p, &op.b_stride, nullptr, c.p, &ldc, op.x.p);
    qvn::ref::sgemm_amd_fam10h_kernel(r.m, r.n, r.k, op.pa.p, op.a_stride, op.pb.p, op.b_stride, want.p, ldc);
    EXPECT_EQ(first_diff(c.p, want.p, c.len), -1) << r.m << " " << r.n << " " << r.k;
    // The def name is the same routine; a second call adds the same sums.
    fbuf again(c, 3), again_want(want, 1);
    f10::sgemm_amd_fam10h_kernel_def(nullptr, nullptr, &r.m, &r.n, &r.k, nullptr, op.pa.p, &op.a_stride,
                                     op.pb.p, &op.b_stride, nullptr, again.p, &ldc, op.x.p);
    qvn::ref::sgemm_amd_fam10h_kernel(r.m, r.n, r.k, op.pa.p, op.a_stride, op.pb.p, op.b_stride, again_want.p, ldc);
    EXPECT_TRUE(same_bits(again.p, again_want.p, c.len));
    // C first, then the products one by one.
    for (int64_t j = 0; j < r.n; ++j)
      for (int64_t i = 0; i < r.m; ++i) {
        float& e = c_first.p[i + j * ldc];
        for (int64_t d = 0; d < r.k; ++d) {
          const float bv = j / 4 < r.n / 4 ? op.pb.p[(j / 4) * op.b_stride + 8 * d + 2 * (j % 4)]
                                           : op.pb.p[(j / 4) * op.b_stride + (r.n % 4) * d + j % 4];
          e = e + op.pa.p[(i / 8) * op.a_stride + 8 * d + i % 8] * bv;
        }
      }
    discriminating |= !same_bits(c_first.p, want.p, c.len);
  }
  EXPECT_TRUE(discriminating) << "the inputs do not tell the orders apart";
}

// The beta step of both roads: +0 for a zero beta of either sign over NaN
// and infinity, one rounded product otherwise (a NaN beta included), at
// every phase of C against a 16-byte boundary; rows past M untouched.
TEST(SgemmAmdFam10h, BetaStep) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  struct row {
    int64_t m, n, shift;
    float beta;
  };
  const row rows[] = {
      {1, 1, 0, 0.5f},   {7, 3, 1, -2.5f}, {8, 4, 2, 0.0f},   {9, 5, 3, -0.0f},  {25, 6, 1, 0.0f},
      {33, 9, 2, 3.0f},  {24, 4, 3, nan_f}, {17, 7, 0, 1.5f}, {40, 1, 1, -0.0f},
  };
  for (const row& r : rows) {
    const int64_t ldc = r.m + 1 + r.shift;
    fbuf c0(ldc * r.n, r.shift, 51);
    c0.p[0] = nan_f;
    c0.p[ldc * r.n - 1 - (ldc - r.m)] = inf_f;
    for (int64_t j = 0; j < r.n; ++j)
      for (int64_t i = r.m; i < ldc; ++i) c0.p[i + j * ldc] = -7.0f;
    for (beta_fn f : {&qvn::def::sgemm_amd_fam10h_beta_def, &qvn::cbwr::sgemm_amd_fam10h_beta_cbwr,
                      &qvn::def::sgemm_amd_fma4_beta_def}) {
      fbuf c(c0, r.shift);
      f(&r.m, &r.n, &r.beta, c.p, &ldc);
      for (int64_t j = 0; j < r.n; ++j)
        for (int64_t i = 0; i < ldc; ++i) {
          const float old = c0.p[i + j * ldc];
          const float want = i >= r.m ? old : (r.beta == 0.0f ? 0.0f : r.beta * old);
          if (i < r.m && std::isnan(r.beta)) {
            ASSERT_TRUE(std::isnan(c.p[i + j * ldc]));
            continue;
          }
          ASSERT_TRUE(same_bits(c.p[i + j * ldc], want)) << r.m << " " << r.n << " (" << i << ", " << j << ")";
        }
    }
  }
}

// ---- drivers ---------------------------------------------------------------------------

struct twin {
  const char* name;
  gemm_fn driver;
  bool def;
};
void PrintTo(const twin& t, std::ostream* os) { *os << t.name; }
const twin twins[] = {
    {"cbwr", qvn::cbwr::sgemm_amd_fam10h_cbwr, false},
    {"def", qvn::def::sgemm_amd_fam10h_def, true},
};

bool small(const problem& q) { return q.m <= 4 || q.n <= 2 || q.k <= 2; }

// The promised result: the beta step, then either the road's unpacked
// SGEMM with beta 1, or per K block one ascending sum of the rounded
// products alpha*a (rounded) times b, added to C once.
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
  blocking(q.m, q.n, q.k, &mb, &nb, &kb);
  for (int64_t j = 0; j < q.n; ++j)
    for (int64_t i = 0; i < q.m; ++i) {
      float& e = c[i + j * q.ldc];
      for (int64_t k0 = 0; k0 < q.k; k0 += kb) {
        float s = 0.0f;
        for (int64_t p = k0; p < std::min(q.k, k0 + kb); ++p) s = s + (q.alpha * q.op_a(i, p)) * q.op_b(p, j);
        e = e + s;
      }
    }
}

class SgemmAmdFam10hDriver : public testing::TestWithParam<twin> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
  with_fixtures fixtures;
};

struct shape {
  char ta, tb;
  int64_t m, n, k;
  float alpha, beta;
};

TEST_P(SgemmAmdFam10hDriver, MatchesItsOrderOfAccumulation) {
  const twin& tw = GetParam();
  const shape shapes[] = {
      // the unpacked road: M 4, N 2, K 2, K 0
      {'N', 'N', 4, 9, 7, 1.5f, 0.5f},
      {'T', 'N', 9, 2, 7, -2.0f, 0.0f},
      {'N', 'T', 9, 7, 2, 0.75f, 1.0f},
      {'T', 'T', 9, 7, 0, 0.75f, 2.0f},
      // the smallest blocked problem: one narrow group of 3, one sliver with 3 zero rows
      {'N', 'N', 5, 3, 3, 1.0f, 1.0f},
      {'T', 'N', 13, 7, 68, 0.5f, -1.25f},
      // K blocks of 128, 128 and 1; of 152 and 148
      {'N', 'T', 17, 6, 257, -0.5f, 2.0f},
      {'T', 'T', 20, 9, 300, 1.25f, 0.0f},
      // M blocks of 256, 256 and 88; N blocks of 512, 512 and 6
      {'N', 'N', 600, 5, 9, 1.0f, 0.5f},
      {'T', 'N', 9, 1030, 5, 0.5f, 1.0f},
      // lower-case and C letters
      {'n', 'C', 30, 10, 40, 1.0f, 0.5f},
      {'c', 't', 14, 5, 9, 2.0f, 1.0f},
  };
  uint32_t seed = 100;
  for (const shape& s : shapes) {
    const problem q(s.ta, s.tb, s.m, s.n, s.k, s.alpha, s.beta, seed += 10);
    std::vector<float> got = q.c_copy(), want = q.c_copy();
    unpacked_calls() = unpacked_log{};
    q.run(tw.driver, got.data());
    expected(q, want.data());
    EXPECT_EQ(first_diff(got.data(), want.data(), q.c.len), -1)
        << s.ta << s.tb << " m " << s.m << " n " << s.n << " k " << s.k;
    // The unpacked road is the road's own, with beta 1 and the caller's
    // other arguments.
    const unpacked_log& l = unpacked_calls();
    EXPECT_EQ(l.def_calls, small(q) && tw.def ? 1 : 0);
    EXPECT_EQ(l.cbwr_calls, small(q) && !tw.def ? 1 : 0);
    if (small(q)) {
      EXPECT_TRUE(l.beta == 1.0f && l.alpha == q.alpha && l.m == q.m && l.n == q.n && l.k == q.k &&
                  l.ta == q.ta && l.tb == q.tb && l.a == q.a.p && l.b == q.b.p && l.c == got.data());
    }
    if (s.m * s.n * s.k < 200000) expect_accurate(q, got.data());
  }
}

TEST_P(SgemmAmdFam10hDriver, BetaAndAlphaShortcuts) {
  const twin& tw = GetParam();
  // alpha 0, beta 0: +0 over NaN in C, rows past M untouched, no buffer.
  problem q('N', 'N', 25, 9, 7, 0.0f, 0.0f, 5);
  q.c.set(nan_f);
  std::vector<float> got = q.c_copy();
  EXPECT_TRUE(asks_no_buffer([&] { q.run(tw.driver, got.data()); }));
  for (int64_t j = 0; j < q.n; ++j)
    for (int64_t i = 0; i < q.ldc; ++i) {
      const float v = got[size_t(i + j * q.ldc)];
      if (i < q.m) ASSERT_TRUE(same_bits(v, 0.0f)) << i << " " << j;
      else ASSERT_TRUE(std::isnan(v)) << "touched outside C";
    }
  // alpha 0, beta 1: C untouched, nothing asked for, no unpacked call.
  problem r('T', 'N', 25, 9, 7, -0.0f, 1.0f, 6);
  got = r.c_copy();
  EXPECT_TRUE(asks_no_buffer([&] { r.run(tw.driver, got.data()); }));
  EXPECT_TRUE(same_bits(got.data(), r.c.p, r.c.len));
  EXPECT_EQ(unpacked_calls().def_calls + unpacked_calls().cbwr_calls, 0);
  // beta 0 and alpha != 0 over NaN: no NaN reaches the result.
  problem s('N', 'T', 26, 7, 5, 1.0f, 0.0f, 7);
  s.c.set(nan_f);
  got = s.c_copy();
  std::vector<float> want = s.c_copy();
  s.run(tw.driver, got.data());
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
      tw.driver("N", "N", &mn, &e.n, &e.k, &e.alpha, e.a.p, &e.lda, e.b.p, &e.ldb, &zero, got.data(), &e.ldc);
      tw.driver("N", "N", &e.m, &mn, &e.k, &e.alpha, e.a.p, &e.lda, e.b.p, &e.ldb, &zero, got.data(), &e.ldc);
    }));
    EXPECT_TRUE(same_bits(got.data(), e.c.p, e.c.len));
  }
  EXPECT_EQ(unpacked_calls().def_calls + unpacked_calls().cbwr_calls, 0);
  // A NaN alpha is not 0: the product is computed, and is NaN.
  problem u('T', 'T', 12, 5, 9, nan_f, 0.5f, 8);
  got = u.c_copy();
  u.run(tw.driver, got.data());
  for (int64_t j = 0; j < u.n; ++j)
    for (int64_t i = 0; i < u.m; ++i) ASSERT_TRUE(std::isnan(got[size_t(i + j * u.ldc)]));
}

// No work buffer: the beta step, then the road's unpacked SGEMM with beta 1
// over the whole problem; nothing is printed.
TEST_P(SgemmAmdFam10hDriver, WithoutWorkBufferTheUnpackedRoadComputesAll) {
  const twin& tw = GetParam();
  const problem q('T', 'N', 29, 11, 13, -1.5f, 0.25f, 21);
  std::vector<float> got = q.c_copy(), want = q.c_copy();
  const std::string out = child_out([&] {
    {
      no_buffers guard(0);
      q.run(tw.driver, got.data());
    }
    beta_step(q, want.data());
    const float one = 1.0f;
    plain_product("T", "N", &q.m, &q.n, &q.k, &q.alpha, q.a.p, &q.lda, q.b.p, &q.ldb, &one, want.data(), &q.ldc);
    std::printf("calls %d %d beta %g same %d", unpacked_calls().def_calls, unpacked_calls().cbwr_calls, double(unpacked_calls().beta),
                int(same_bits(got.data(), want.data(), q.c.len)));
  });
  EXPECT_EQ(out, tw.def ? "calls 1 0 beta 1 same 1" : "calls 0 1 beta 1 same 1");
}

// Operands ending at a page with no access: nothing is read or written past
// A, B or C, partial slivers and narrow groups included.
TEST_P(SgemmAmdFam10hDriver, StaysInsideItsOperands) {
  const twin& tw = GetParam();
  for (const shape& s : {shape{'N', 'N', 13, 7, 5, 1.0f, 0.5f}, shape{'T', 'T', 11, 6, 3, 2.0f, 1.0f},
                         shape{'N', 'T', 9, 5, 6, 1.0f, 0.0f}, shape{'T', 'N', 8, 4, 9, -1.0f, 2.0f}}) {
    const problem q(s.ta, s.tb, s.m, s.n, s.k, s.alpha, s.beta, 31, 0);
    guarded a(q.a.len), b(q.b.len), c(q.c.len);
    std::memcpy(a.p, q.a.p, size_t(q.a.len) * 4);
    std::memcpy(b.p, q.b.p, size_t(q.b.len) * 4);
    std::memcpy(c.p, q.c.p, size_t(q.c.len) * 4);
    const char ta[2] = {s.ta, 0}, tb[2] = {s.tb, 0};
    tw.driver(ta, tb, &q.m, &q.n, &q.k, &q.alpha, a.p, &q.lda, b.p, &q.ldb, &q.beta, c.p, &q.ldc);
    std::vector<float> want = q.c_copy();
    expected(q, want.data());
    EXPECT_TRUE(same_bits(c.p, want.data(), q.c.len)) << s.ta << s.tb;
  }
}

INSTANTIATE_TEST_SUITE_P(Twins, SgemmAmdFam10hDriver, testing::ValuesIn(twins),
                         [](const testing::TestParamInfo<twin>& i) { return i.param.name; });

// The reproducible driver's result depends only on values: the same
// matrices at other addresses and leading dimensions give the same bits.
TEST(SgemmAmdFam10h, ReproducibleDriverIgnoresAddresses) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  const problem q('N', 'T', 29, 15, 150, 0.7f, -0.3f, 41, 0, 0);
  const int64_t lda = q.lda + 5, ldb = q.ldb + 1, ldc = q.ldc + 3;
  fbuf a(lda * q.k, 1), b(ldb * q.k, 3), c(ldc * q.n, 2);
  for (int64_t p = 0; p < q.k; ++p)
    for (int64_t i = 0; i < q.m; ++i) a.p[i + p * lda] = q.a.p[i + p * q.lda];
  for (int64_t p = 0; p < q.k; ++p)
    for (int64_t j = 0; j < q.n; ++j) b.p[j + p * ldb] = q.b.p[j + p * q.ldb];
  for (int64_t j = 0; j < q.n; ++j)
    for (int64_t i = 0; i < q.m; ++i) c.p[i + j * ldc] = q.c.p[i + j * q.ldc];
  std::vector<float> got = q.c_copy();
  q.run(qvn::cbwr::sgemm_amd_fam10h_cbwr, got.data());
  qvn::cbwr::sgemm_amd_fam10h_cbwr("N", "T", &q.m, &q.n, &q.k, &q.alpha, a.p, &lda, b.p, &ldb,
                                   &q.beta, c.p, &ldc);
  for (int64_t j = 0; j < q.n; ++j)
    for (int64_t i = 0; i < q.m; ++i)
      ASSERT_TRUE(same_bits(got[size_t(i + j * q.ldc)], c.p[i + j * ldc])) << i << " " << j;
}

}  // namespace

}  // namespace test_sgemm_amd_fam10h

// The FMA4 DGEMM path: block sizes, work area, packed formats, the 12 by 4
// fused micro-kernel against its reference, and both drivers against the
// order of accumulation they promise (packed part fused depth by depth, edge
// rows by the unpacked routine per K block, edge columns by DGEMV).
//
// All of the path is compiled with AVX and fused multiply-add: any processor
// with the avx2 target's instruction sets runs it, and every test here is
// skipped on one without.
#include "dgemm_amd_util.h"

namespace test_dgemm_amd_fma4 {

namespace {

using namespace amd_test;
using qvn::dgemm_amd_fma4_kernel_args;
namespace f4 = qvn::fma4;

struct twin {
  const char* name;
  gemm_fn driver;
  beta_fn beta;
  gemm_fn nopack;
  gemv_fn gemv;
};
void PrintTo(const twin& t, std::ostream* os) { *os << t.name; }
const twin twins[] = {
    {"cbwr", qvn::cbwr::dgemm_amd_fma4_cbwr, qvn::cbwr::dgemm_amd_beta_cbwr,
     qvn::cbwr::dgemm_amd_nopack_cbwr, qvn::cbwr::dgemv_cbwr},
    {"def", qvn::def::dgemm_amd_fma4_def, qvn::def::dgemm_amd_beta_def,
     qvn::def::dgemm_amd_nopack_def, qvn::def::dgemv_def},
};

void blocking(int64_t m, int64_t n, int64_t k, int64_t* mb, int64_t* nb, int64_t* kb) {
  int64_t mr = 0, nr = 0, ku = 0;
  f4::dgemm_amd_fma4_blocking_cbwr(&m, &n, &k, mb, nb, kb, &mr, &nr, &ku);
  EXPECT_EQ(mr, 12);
  EXPECT_EQ(nr, 4);
  EXPECT_EQ(ku, 2);
}

TEST(DgemmAmdFma4, BlockSizes) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx2);
  const block_row rows[] = {
      {12, 4, 2, 12, 4, 128},      {13, 6, 3, 24, 6, 128},       {11, 3, 127, 12, 4, 128},
      {1, 1, 128, 12, 4, 128},     {30, 9, 129, 36, 9, 130},     {30, 9, 255, 36, 9, 256},
      {30, 9, 256, 36, 9, 256},    {30, 9, 257, 36, 9, 128},     {30, 9, 259, 36, 9, 130},
      {30, 9, 511, 36, 9, 256},    {30, 9, 512, 36, 9, 256},     {30, 9, 10000, 36, 9, 256},
      {504, 5000, 2, 504, 5000, 128}, {505, 5003, 2, 504, 5000, 128}, {10000, 10000, 10000, 504, 5000, 256},
  };
  // Sizes given by the caller stay as they are.
  expect_block_sizes(rows, blocking, block_row{1000, 1000, 1000, 36, 8, 64});
}

TEST(DgemmAmdFma4, WorkAreaLayoutAndSize) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx2);
  using alloc_fn = decltype(&f4::dgemm_amd_fma4_work_alloc_cbwr);
  for (alloc_fn f : {&f4::dgemm_amd_fma4_work_alloc_cbwr, &f4::dgemm_amd_fma4_work_alloc_def}) {
    struct row {
      int64_t mb, nb, kk;
    };
    for (const row r : {row{12, 4, 2}, row{24, 6, 4}, row{504, 300, 258}, row{36, 5000, 130}}) {
      void* buffer = nullptr;
      double *pa = nullptr, *pb = nullptr;
      f(&r.mb, &r.nb, &r.kk, &buffer, &pa, &pb);
      ASSERT_NE(buffer, nullptr);
      const uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
      const int64_t size = (r.mb + r.nb) * r.kk * 8 + 16896;
      EXPECT_EQ(start % 128, 0u);
      EXPECT_EQ(requested_size(buffer), size);
      const uintptr_t a0 = (start + 4095) & ~uintptr_t{4095};
      const uintptr_t b0 = (a0 + uintptr_t(r.mb * r.kk * 8) + 4095) & ~uintptr_t{4095};
      EXPECT_EQ(reinterpret_cast<uintptr_t>(pa), a0);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(pb), b0);
      EXPECT_LE(b0 + uintptr_t(r.nb * r.kk * 8), start + uintptr_t(size));
      // The whole area is usable.
      std::memset(buffer, 0x5a, size_t(size));
      qvn::mem_buffer_free_call(buffer);
    }
    // A zero size asks for nothing and leaves the area pointers alone.
    double mark = 0;
    for (const row r : {row{0, 4, 2}, row{12, 0, 2}, row{12, 4, 0}}) {
      void* buffer = &mark;
      double *pa = &mark, *pb = &mark;
      EXPECT_TRUE(asks_no_buffer([&] { f(&r.mb, &r.nb, &r.kk, &buffer, &pa, &pb); }));
      EXPECT_EQ(buffer, nullptr);
      EXPECT_EQ(pa, &mark);
      EXPECT_EQ(pb, &mark);
    }
    {
      no_buffers guard(0);
      void* buffer = &mark;
      const int64_t mb = 12, nb = 4, kk = 2;
      double *pa = nullptr, *pb = nullptr;
      f(&mb, &nb, &kk, &buffer, &pa, &pb);
      EXPECT_EQ(buffer, nullptr);
    }
  }
}

// Packed A and B against their formats, odd blocks with their zero group;
// the _def names write the same bytes as the _cbwr ones.
TEST(DgemmAmdFma4, PackedFormats) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx2);
  struct row {
    int64_t rows, kbb, extra;  // A: mbb (multiple of 12); B: nbb (multiple of 4)
    double alpha;
  };
  for (const row r : {row{12, 1, 0, 1.0}, row{24, 5, 3, -0.75}, row{36, 8, 1, 3.0}}) {
    for (char t : {'N', 'T'}) {
      const int64_t lda = (t == 'N' ? r.rows : r.kbb) + r.extra;
      buf a(lda * (t == 'N' ? r.kbb : r.rows), 1, 7);
      const int64_t kpad = r.kbb + (r.kbb & 1);
      const int64_t len = r.rows * kpad;
      buf got(len + 12), got_def(len + 12);
      std::fill(got.p, got.p + len + 12, nan_v);
      std::fill(got_def.p, got_def.p + len + 12, nan_v);
      if (t == 'N') {
        f4::dgemm_amd_fma4_pack_a_n_cbwr(&r.rows, &r.kbb, a.p, &lda, got.p, &r.alpha);
        f4::dgemm_amd_fma4_pack_a_n_def(&r.rows, &r.kbb, a.p, &lda, got_def.p, &r.alpha);
      } else {
        f4::dgemm_amd_fma4_pack_a_t_cbwr(&r.rows, &r.kbb, a.p, &lda, got.p, &r.alpha);
        std::memcpy(got_def.p, got.p, size_t(len + 12) * 8);
      }
      for (int64_t s = 0; s < r.rows / 12; ++s)
        for (int64_t k = 0; k < kpad; ++k)
          for (int64_t i = 0; i < 12; ++i) {
            const int64_t row_i = 12 * s + i;
            const double want =
                k < r.kbb ? r.alpha * (t == 'N' ? a.p[row_i + k * lda] : a.p[k + row_i * lda]) : 0.0;
            ASSERT_EQ(std::memcmp(&got.p[s * 12 * kpad + 12 * k + i], &want, 8), 0)
                << t << " strip " << s << " depth " << k << " row " << i;
          }
      EXPECT_TRUE(std::isnan(got.p[len])) << "written past the block";
      EXPECT_TRUE(same_bits(got.p, got_def.p, len + 12));
    }
    // B: nbb columns of kbb depths.
    const int64_t nbb = r.rows / 3;
    for (char t : {'N', 'T'}) {
      const int64_t ldb = (t == 'N' ? r.kbb : nbb) + r.extra;
      buf b(ldb * (t == 'N' ? nbb : r.kbb), 1, 9);
      const int64_t kpad = r.kbb + (r.kbb & 1);
      const int64_t len = nbb * kpad;
      buf got(len + 4), got_def(len + 4);
      std::fill(got.p, got.p + len + 4, nan_v);
      std::fill(got_def.p, got_def.p + len + 4, nan_v);
      if (t == 'N') {
        f4::dgemm_amd_fma4_pack_b_n_cbwr(&r.kbb, &nbb, b.p, &ldb, got.p);
        f4::dgemm_amd_fma4_pack_b_n_def(&r.kbb, &nbb, b.p, &ldb, got_def.p);
      } else {
        f4::dgemm_amd_fma4_pack_b_t_cbwr(&r.kbb, &nbb, b.p, &ldb, got.p);
        f4::dgemm_amd_fma4_pack_b_t_def(&r.kbb, &nbb, b.p, &ldb, got_def.p);
      }
      for (int64_t s = 0; s < nbb / 4; ++s)
        for (int64_t k = 0; k < kpad; ++k)
          for (int64_t c = 0; c < 4; ++c) {
            const int64_t j = 4 * s + c;
            const double want = k < r.kbb ? (t == 'N' ? b.p[k + j * ldb] : b.p[j + k * ldb]) : 0.0;
            ASSERT_EQ(std::memcmp(&got.p[s * 4 * kpad + 4 * k + c], &want, 8), 0)
                << t << " strip " << s << " depth " << k << " column " << c;
          }
      EXPECT_TRUE(std::isnan(got.p[len])) << "written past the block";
      EXPECT_TRUE(same_bits(got.p, got_def.p, len + 4));
    }
  }
}

// The micro-kernel against the fused reference, bit for bit, on C blocks at
// odd element offsets with odd leading dimensions. The inputs are checked to
// tell the fused order from the unfused one.
TEST(DgemmAmdFma4, KernelMatchesFusedReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx2);
  struct row {
    int64_t m, n, k, ldc;
  };
  bool discriminating = false;
  for (const row r : {row{12, 4, 1, 13}, row{12, 4, 2, 12}, row{24, 8, 7, 27}, row{36, 12, 130, 41},
                      row{48, 4, 256, 49}}) {
    const int64_t kpad = r.k + (r.k & 1);
    buf pa(r.m * kpad, 0, 11), pb(r.n * kpad, 0, 12), c(r.ldc * r.n, 1, 13);
    // The zero group of an odd block, as the packs leave it.
    if (r.k & 1) {
      for (int64_t s = 0; s < r.m / 12; ++s)
        for (int64_t i = 0; i < 12; ++i) pa.p[s * 12 * kpad + 12 * r.k + i] = 0.0;
      for (int64_t s = 0; s < r.n / 4; ++s)
        for (int64_t i = 0; i < 4; ++i) pb.p[s * 4 * kpad + 4 * r.k + i] = 0.0;
    }
    buf want(c, 1), unfused(c, 1);
    const dgemm_amd_fma4_kernel_args got_args{pa.p, pb.p, c.p, r.m, r.n, r.k, r.ldc};
    const dgemm_amd_fma4_kernel_args ref_args{pa.p, pb.p, want.p, r.m, r.n, r.k, r.ldc};
    f4::dgemm_amd_fma4_kernel_cbwr(&got_args);
    qvn::ref::dgemm_amd_fma4_kernel(ref_args);
    EXPECT_EQ(first_diff(c.p, want.p, c.len), -1) << r.m << " " << r.n << " " << r.k;
    for (int64_t j = 0; j < r.n; ++j)
      for (int64_t i = 0; i < r.m; ++i) {
        double& e = unfused.p[i + j * r.ldc];
        for (int64_t k = 0; k < kpad; ++k)
          e = e + pa.p[(i / 12) * 12 * kpad + 12 * k + i % 12] * pb.p[(j / 4) * 4 * kpad + 4 * k + j % 4];
      }
    discriminating |= !same_bits(unfused.p, want.p, c.len);
  }
  EXPECT_TRUE(discriminating) << "the inputs do not tell fused from unfused arithmetic";
}

// The driver's promised order, built from the reference kernel, the packing
// rule (alpha*a rounded once) and calls of the same unpacked and GEMV
// routines on the same sub-blocks.
void expected(const twin& tw, const problem& q, double* c) {
  const double one = 1.0;
  const int64_t inc1 = 1;
  const char ta[2] = {q.ta, 0}, tb[2] = {q.tb, 0};
  if (!(q.beta == 1.0)) tw.beta(&q.m, &q.n, &q.beta, c, &q.ldc);
  if (q.alpha == 0.0) return;
  if (q.m < 12 || q.n < 4 || q.k < 2) {
    tw.nopack(ta, tb, &q.m, &q.n, &q.k, &q.alpha, q.a.p, &q.lda, q.b.p, &q.ldb, &one, c, &q.ldc);
    return;
  }
  int64_t mb = 0, nb = 0, kb = 0;
  blocking(q.m, q.n, q.k, &mb, &nb, &kb);
  const int64_t m_main = q.m / 12 * 12, n_main = q.n / 4 * 4, mrem = q.m - m_main;
  for (int64_t j = 0; j < n_main; ++j)
    for (int64_t i = 0; i < m_main; ++i) {
      double& e = c[i + j * q.ldc];
      for (int64_t l0 = 0; l0 < q.k; l0 += kb) {
        const int64_t kbb = std::min(l0 + kb, q.k) - l0;
        for (int64_t p = l0; p < l0 + kbb; ++p) e = std::fma(q.alpha * q.op_a(i, p), q.op_b(p, j), e);
        if (kbb & 1) e = std::fma(0.0, 0.0, e);
      }
    }
  if (mrem > 0)
    for (int64_t j0 = 0; j0 < n_main; j0 += nb) {
      const int64_t nbb = std::min(j0 + nb, n_main) - j0;
      for (int64_t l0 = 0; l0 < q.k; l0 += kb) {
        const int64_t kbb = std::min(l0 + kb, q.k) - l0;
        tw.nopack(ta, tb, &mrem, &nbb, &kbb, &q.alpha, at_a(q, m_main, l0), &q.lda,
                  at_b(q, l0, j0), &q.ldb, &one, c + m_main + j0 * q.ldc, &q.ldc);
      }
    }
  const int64_t rows = is_n(q.ta) ? q.m : q.k, cols = is_n(q.ta) ? q.k : q.m;
  for (int64_t j = n_main; j < q.n; ++j)
    tw.gemv(ta, &rows, &cols, &q.alpha, q.a.p, &q.lda, at_b(q, 0, j), is_n(q.tb) ? &inc1 : &q.ldb,
            &one, c + j * q.ldc, &inc1);
}

struct shape {
  char ta, tb;
  int64_t m, n, k;
  double alpha, beta;
};

class DgemmAmdFma4Driver : public testing::TestWithParam<twin> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::avx2); }
};

TEST_P(DgemmAmdFma4Driver, MatchesItsOrderOfAccumulation) {
  const twin& tw = GetParam();
  const shape shapes[] = {
      // under one register block: the unpacked routine alone
      {'N', 'N', 11, 4, 2, 1.5, 0.5},
      {'N', 'N', 12, 3, 5, 1.5, 0.5},
      {'T', 'N', 20, 7, 1, -2.0, 0.0},
      // one tile, depth 2; then edge rows and columns, depth padded
      {'N', 'N', 12, 4, 2, 1.0, 1.0},
      {'N', 'T', 13, 6, 3, 0.75, -1.25},
      // three K blocks (128, 128, 1), each a call for the edge rows
      {'T', 'N', 25, 9, 257, -0.5, 2.0},
      {'T', 'T', 17, 10, 300, 1.25, 0.0},
      // lower-case and C letters
      {'n', 'C', 30, 10, 40, 1.0, 0.5},
      {'c', 't', 14, 5, 9, 2.0, 1.0},
      // two row blocks (504 and 12) and edge rows
      {'N', 'N', 520, 5, 4, 1.0, 1.0},
      // one column block of 5000 and three GEMV columns; two column blocks
      {'N', 'T', 13, 5003, 2, 0.5, 1.0},
      {'T', 'N', 12, 5004, 3, 0.5, 0.0},
  };
  uint32_t seed = 100;
  for (const shape& s : shapes) {
    const problem q(s.ta, s.tb, s.m, s.n, s.k, s.alpha, s.beta, seed += 10);
    std::vector<double> got = q.c_copy(), want = q.c_copy();
    q.run(tw.driver, got.data());
    expected(tw, q, want.data());
    EXPECT_EQ(first_diff(got.data(), want.data(), q.c.len), -1)
        << s.ta << s.tb << " m " << s.m << " n " << s.n << " k " << s.k;
    if (s.m * s.n * s.k < 200000) expect_accurate(q, got.data());
  }
}

TEST_P(DgemmAmdFma4Driver, BetaAndAlphaShortcuts) {
  const twin& tw = GetParam();
  // beta 0 stores +0 over NaN; with alpha 0 nothing else happens.
  problem q('N', 'N', 25, 9, 7, 0.0, 0.0, 5);
  std::fill(q.c.p, q.c.p + q.c.len, nan_v);
  std::vector<double> got = q.c_copy();
  q.run(tw.driver, got.data());
  for (int64_t j = 0; j < q.n; ++j)
    for (int64_t i = 0; i < q.ldc; ++i) {
      const double v = got[i + j * q.ldc];
      if (i < q.m)
        ASSERT_TRUE(v == 0.0 && !std::signbit(v)) << i << " " << j;
      else
        ASSERT_TRUE(std::isnan(v)) << "touched outside C";
    }
  // beta 1, alpha 0: C untouched and no work area asked for.
  problem r('T', 'N', 25, 9, 7, 0.0, 1.0, 6);
  got = r.c_copy();
  EXPECT_TRUE(asks_no_buffer([&] { r.run(tw.driver, got.data()); }));
  EXPECT_TRUE(same_bits(got.data(), r.c.p, r.c.len));
  // beta 0 and alpha != 0 over NaN: no NaN reaches the product.
  problem s('N', 'T', 26, 7, 5, 1.0, 0.0, 7);
  std::fill(s.c.p, s.c.p + s.c.len, nan_v);
  got = s.c_copy();
  std::vector<double> want = s.c_copy();
  s.run(tw.driver, got.data());
  expected(tw, s, want.data());
  EXPECT_TRUE(same_bits(got.data(), want.data(), s.c.len));
  for (int64_t j = 0; j < s.n; ++j)
    for (int64_t i = 0; i < s.m; ++i) ASSERT_FALSE(std::isnan(got[i + j * s.ldc]));
}

// No work area: beta scaling, then the unpacked routine over the whole
// problem.
TEST_P(DgemmAmdFma4Driver, WithoutWorkAreaTheUnpackedRoutineComputesAll) {
  const twin& tw = GetParam();
  const problem q('T', 'N', 29, 11, 13, -1.5, 0.25, 21);
  std::vector<double> got = q.c_copy(), want = q.c_copy();
  {
    no_buffers guard(0);
    q.run(tw.driver, got.data());
  }
  const double one = 1.0;
  tw.beta(&q.m, &q.n, &q.beta, want.data(), &q.ldc);
  tw.nopack("T", "N", &q.m, &q.n, &q.k, &q.alpha, q.a.p, &q.lda, q.b.p, &q.ldb, &one, want.data(),
            &q.ldc);
  EXPECT_TRUE(same_bits(got.data(), want.data(), q.c.len));
}

// Operands ending at a page with no access: nothing is read or written past
// A, B or C, edge rows and columns included.
TEST_P(DgemmAmdFma4Driver, StaysInsideItsOperands) {
  const twin& tw = GetParam();
  for (const shape& s : {shape{'N', 'N', 27, 7, 5, 1.0, 0.5}, shape{'T', 'T', 25, 6, 3, 2.0, 1.0}}) {
    const problem q(s.ta, s.tb, s.m, s.n, s.k, s.alpha, s.beta, 31, 0);
    guarded a(q.a.len), b(q.b.len), c(q.c.len);
    std::memcpy(a.p, q.a.p, size_t(q.a.len) * 8);
    std::memcpy(b.p, q.b.p, size_t(q.b.len) * 8);
    std::memcpy(c.p, q.c.p, size_t(q.c.len) * 8);
    const char ta[2] = {s.ta, 0}, tb[2] = {s.tb, 0};
    tw.driver(ta, tb, &q.m, &q.n, &q.k, &q.alpha, a.p, &q.lda, b.p, &q.ldb, &q.beta, c.p, &q.ldc);
    std::vector<double> want = q.c_copy();
    expected(tw, q, want.data());
    EXPECT_TRUE(same_bits(c.p, want.data(), q.c.len));
  }
}

INSTANTIATE_TEST_SUITE_P(Twins, DgemmAmdFma4Driver, testing::ValuesIn(twins),
                         [](const testing::TestParamInfo<twin>& i) { return i.param.name; });

// The reproducible driver's result depends only on values: the same
// matrices at other addresses and leading dimensions give the same bits.
TEST(DgemmAmdFma4, ReproducibleDriverIgnoresAddresses) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx2);
  const problem q('N', 'T', 29, 15, 150, 0.7, -0.3, 41, 0, 0);
  // The same operands at other positions: shifted by odd element counts,
  // with longer leading dimensions.
  const int64_t lda = q.lda + 5, ldb = q.ldb + 1, ldc = q.ldc + 3;
  buf a(lda * q.k, 1), b(ldb * q.k, 3), c(ldc * q.n, 1);
  for (int64_t p = 0; p < q.k; ++p)
    for (int64_t i = 0; i < q.m; ++i) a.p[i + p * lda] = q.a.p[i + p * q.lda];
  for (int64_t p = 0; p < q.k; ++p)
    for (int64_t j = 0; j < q.n; ++j) b.p[j + p * ldb] = q.b.p[j + p * q.ldb];
  for (int64_t j = 0; j < q.n; ++j)
    for (int64_t i = 0; i < q.m; ++i) c.p[i + j * ldc] = q.c.p[i + j * q.ldc];
  std::vector<double> got = q.c_copy();
  q.run(qvn::cbwr::dgemm_amd_fma4_cbwr, got.data());
  qvn::cbwr::dgemm_amd_fma4_cbwr("N", "T", &q.m, &q.n, &q.k, &q.alpha, a.p, &lda, b.p, &ldb,
                                 &q.beta, c.p, &ldc);
  for (int64_t j = 0; j < q.n; ++j)
    for (int64_t i = 0; i < q.m; ++i)
      ASSERT_EQ(std::memcmp(&got[i + j * q.ldc], &c.p[i + j * ldc], 8), 0) << i << " " << j;
}

}  // namespace

}  // namespace test_dgemm_amd_fma4

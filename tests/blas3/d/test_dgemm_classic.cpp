// The classic SSE2 DGEMM drivers dgemm_def and dgemm_cbwr: block sizes and
// work-buffer layout, the packers and packed kernels against their
// reference programs, the whole driver bitwise against the reference
// composition (packed sums per K block, unpacked odd row, DGEMV edge
// columns), the no-buffer fallback, address independence of dgemm_cbwr,
// accuracy, and the AMD hand-over decision.
#include <cstdio>
#include <ostream>
#include <limits>
#include <string>

#include "blas2/dgemv.h"
#include "blas2/level2.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/fake_cpu.h"
#include "test_dgemm_classic_cases.h"

namespace test_dgemm_classic {

namespace {

using namespace classic_test;
const double nan_v = std::numeric_limits<double>::quiet_NaN();

// ---- plan --------------------------------------------------------------------------------------

TEST(ClassicPlan, BlockSizesAndRequest) {
  struct row {
    int64_t m, n, k, kb, mb, nb, m_main, n_main;
  };
  const row rows[] = {
      {3, 5, 3, 128, 512, 5, 2, 4},            // the small example: 572160 bytes
      {4, 4, 124, 128, 512, 4, 4, 4},          // one block of 124
      {4, 4, 125, 128, 512, 4, 4, 4},          // kbl4 = 128
      {4, 4, 129, 64, 512, 4, 4, 4},           // 64, 64, 1
      {4, 4, 200, 100, 512, 4, 4, 4},          // 100, 100
      {4, 4, 203, 100, 512, 4, 4, 4},          // 100, 100, 3
      {4, 4, 256, 128, 512, 4, 4, 4},          // 128, 128
      {4, 4, 257, 128, 512, 4, 4, 4},          // 128, 128, 1
      {5000, 5000, 16, 128, 1536, 4992, 5000, 5000},
      {5000, 5000, 17, 128, 1024, 4992, 5000, 5000},
      {9980, 20, 20, 128, 1024, 20, 9980, 20},  // m + n = 10000
      {9979, 20, 20, 128, 512, 20, 9978, 20},   // m + n = 9999
      {5000, 5000, 64, 128, 768, 4992, 5000, 5000},
      {5000, 5000, 65, 128, 512, 4992, 5000, 5000},
      {5000, 5000, 130, 64, 768, 4992, 5000, 5000},  // q = kb = 64
      {5000, 5000, 256, 128, 512, 4992, 5000, 5000},
      {10000, 10000, 300, 128, 512, 4992, 10000, 10000},
      {7, 4993, 9, 128, 512, 4992, 6, 4992},
      {2, 3, 2, 128, 512, 3, 2, 0},
  };
  for (const row& r : rows) {
    const qvn::classic_blocks bl = qvn::classic_blocks_get(r.m, r.n, r.k);
    EXPECT_EQ(bl.kb, r.kb) << r.m << " " << r.n << " " << r.k;
    EXPECT_EQ(bl.mb, r.mb) << r.m << " " << r.n << " " << r.k;
    EXPECT_EQ(bl.nb, r.nb) << r.m << " " << r.n << " " << r.k;
    EXPECT_EQ(bl.m_main, r.m_main);
    EXPECT_EQ(bl.n_main, r.n_main);
    EXPECT_EQ(bl.bytes, r.mb * r.kb * 8 + r.kb * 192 + r.kb * r.nb * 8 + 18176);
  }
  EXPECT_EQ(qvn::classic_blocks_get(3, 5, 3).bytes, 572160);
}

// For buffers at every 128-byte phase of a page: packed A and B on page
// boundaries, the work area on a 128-byte one, in that order, without
// overlap and inside the request.
TEST(ClassicPlan, AreasLieInsideTheBuffer) {
  const int64_t shapes[][3] = {{3, 5, 3}, {5000, 5000, 16}, {1000, 6000, 300}, {9, 4, 200}};
  for (auto& s : shapes) {
    const qvn::classic_blocks bl = qvn::classic_blocks_get(s[0], s[1], s[2]);
    for (uintptr_t base = 0x100000; base < 0x101000; base += 128) {
      const qvn::classic_areas ar = qvn::classic_areas_get(reinterpret_cast<void*>(base), bl);
      const uintptr_t a = reinterpret_cast<uintptr_t>(ar.a), w = reinterpret_cast<uintptr_t>(ar.work),
                      b = reinterpret_cast<uintptr_t>(ar.b);
      EXPECT_EQ(a % 4096, 0u);
      EXPECT_EQ(b % 4096, 0u);
      EXPECT_EQ(w % 128, 0u);
      EXPECT_GE(a, base);
      EXPECT_LE(a + static_cast<uintptr_t>(bl.mb * bl.kb * 8), w);
      EXPECT_LE(w + static_cast<uintptr_t>(bl.kb * 192), b);
      EXPECT_LE(b + static_cast<uintptr_t>(bl.kb * bl.nb * 8), base + static_cast<uintptr_t>(bl.bytes));
    }
  }
  // The offsets of the small example from a page-aligned buffer.
  const qvn::classic_blocks bl = qvn::classic_blocks_get(3, 5, 3);
  char* base = reinterpret_cast<char*>(0x200000);
  const qvn::classic_areas ar = qvn::classic_areas_get(base, bl);
  EXPECT_EQ(reinterpret_cast<char*>(ar.a) - base, 4096);
  EXPECT_EQ(reinterpret_cast<char*>(ar.work) - base, 524288 + 8704 + 640);
  EXPECT_EQ(reinterpret_cast<char*>(ar.b) - base, (524288 + 8704 + 24576 + 768) / 4096 * 4096 + 4096);
}

// ---- packers and kernels --------------------------------------------------------------------

struct packers {
  const char* name;
  qvn_test::target isa;
  void (*a_n)(QVN_CLASSIC_PACK_A_ARGS);
  void (*a_t)(QVN_CLASSIC_PACK_A_ARGS);
  void (*b_n)(QVN_CLASSIC_PACK_B_ARGS);
  void (*b_t)(QVN_CLASSIC_PACK_B_ARGS);
  void (*kernel)(QVN_CLASSIC_KERNEL_ARGS);
  void (*kernel128)(QVN_CLASSIC_KERNEL_ARGS);
};
void PrintTo(const packers& p, std::ostream* os) { *os << p.name; }
const packers packer_sets[] = {
    {"cbwr", qvn_test::target::cbwr, qvn::cbwr::dgemm_pack_a_n_cbwr, qvn::cbwr::dgemm_pack_a_t_cbwr,
     qvn::cbwr::dgemm_pack_b_n_cbwr, qvn::cbwr::dgemm_pack_b_t_cbwr, qvn::cbwr::dgemm_kernel_cbwr,
     qvn::cbwr::dgemm_kernel_kb128_cbwr},
    {"def", qvn_test::target::def, qvn::def::dgemm_pack_a_n_def, qvn::def::dgemm_pack_a_t_def,
     qvn::def::dgemm_pack_b_n_def, qvn::def::dgemm_pack_b_t_def, qvn::def::dgemm_kernel_def,
     qvn::def::dgemm_kernel_kb128_def},
};

class ClassicPacked : public testing::TestWithParam<packers> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

// Packed layouts (alpha in A, zero padding to a multiple of 4, odd rows and
// leftover columns not packed) from sources on and off 16-byte boundaries
// with odd and even leading dimensions; nothing written past the block.
TEST_P(ClassicPacked, PackersWriteTheLayout) {
  const packers& pk = GetParam();
  const double alpha = -1.375;
  const int64_t zero = 0;
  for (int64_t shift : {0, 1})
    for (int64_t ld : {131, 132})
      for (int64_t kbl : {1, 3, 4, 9, 125}) {
        for (int64_t mbl : {2, 7, 10}) {
          buf src(ld * 130, shift);
          fill(src.p, src.len, static_cast<uint32_t>(kbl + mbl));
          const int64_t size = mbl * ((kbl + 3) & ~3);
          for (bool n_form : {true, false}) {
            buf got(size + 8), want(size + 8);
            for (int64_t i = 0; i < size + 8; ++i) got.p[i] = want.p[i] = 7.0;
            (n_form ? pk.a_n : pk.a_t)(&mbl, &kbl, src.p, &ld, got.p, &alpha);
            qvn::ref::classic_pack_a_ref(n_form, mbl, kbl, src.p, ld, want.p, alpha);
            EXPECT_EQ(first_diff(got.p, want.p, size + 8), -1)
                << "A " << n_form << " mbl " << mbl << " kbl " << kbl << " ld " << ld << " shift " << shift;
          }
        }
        for (int64_t nbj : {4, 8, 12, 16, 20, 24, 28, 31}) {
          buf src(ld * 130, shift);
          fill(src.p, src.len, static_cast<uint32_t>(kbl * nbj));
          const int64_t size = (nbj & ~3) * ((kbl + 3) & ~3);
          for (bool n_form : {true, false}) {
            buf got(size + 8), want(size + 8);
            for (int64_t i = 0; i < size + 8; ++i) got.p[i] = want.p[i] = 7.0;
            (n_form ? pk.b_n : pk.b_t)(&kbl, &nbj, src.p, &ld, got.p, &zero);
            qvn::ref::classic_pack_b_ref(n_form, kbl, nbj, src.p, ld, want.p);
            EXPECT_EQ(first_diff(got.p, want.p, size + 8), -1)
                << "B " << n_form << " nbj " << nbj << " kbl " << kbl << " ld " << ld << " shift " << shift;
          }
        }
      }
}

// Column blocks (4) (8) (12) (12 4) (12 8) (12 12), one or several row
// pairs, short and full K, C on the aligned and on the 8-byte path: every
// element of C (and nothing else) as the reference sums it.
TEST_P(ClassicPacked, KernelMatchesItsReferenceBitwise) {
  const packers& pk = GetParam();
  const int64_t zero = 0;
  alignas(16) const double beta2[2] = {nan_v, nan_v};
  for (int64_t kr : {4, 8, 64, 124, 128})
    for (int64_t m : {0, 2, 6})
      for (int64_t n : {4, 8, 12, 16, 20, 24, 27})
        for (int64_t cshift : {0, 1})
          for (int64_t ldc : {m + 2, m + 3}) {
            buf pa(m * kr), pb(n * kr), work(kr * 24), c(ldc * (n + 1), cshift);
            fill(pa.p, pa.len, 11);
            fill(pb.p, pb.len, 12);
            fill(c.p, c.len, 13);
            buf want(c, cshift);
            pk.kernel(&m, &n, &kr, pa.p, pb.p, &zero, c.p, &ldc, work.p, beta2);
            qvn::ref::classic_kernel_ref(m, n, kr, pa.p, pb.p, want.p, ldc);
            EXPECT_EQ(first_diff(c.p, want.p, c.len), -1)
                << "kr " << kr << " m " << m << " n " << n << " ldc " << ldc << " shift " << cshift;
            if (kr == 128) {
              buf again(want, cshift);
              fill(again.p, again.len, 13);
              pk.kernel128(&m, &n, &kr, pa.p, pb.p, &zero, again.p, &ldc, work.p, beta2);
              EXPECT_EQ(first_diff(again.p, c.p, c.len), -1) << "kb128, m " << m << " n " << n;
            }
          }
}

// A -0.0 in C that receives only zero products ends as +0.0 (the sums
// start at +0.0); infinities and NaNs of the operands propagate.
TEST_P(ClassicPacked, KernelSignedZerosAndSpecials) {
  const packers& pk = GetParam();
  const int64_t m = 2, n = 4, kr = 4, ldc = 2, zero = 0;
  alignas(16) double pa[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  double pb[16] = {0};
  alignas(16) double work[4 * 24];
  double c[8];
  for (double& v : c) v = -0.0;
  pk.kernel(&m, &n, &kr, pa, pb, &zero, c, &ldc, work, pa);
  for (double v : c) EXPECT_TRUE(same_bits(v, 0.0));
  pa[0] = std::numeric_limits<double>::infinity();
  pb[0] = 1.0;
  pk.kernel(&m, &n, &kr, pa, pb, &zero, c, &ldc, work, pa);
  EXPECT_TRUE(std::isinf(c[0]));
  EXPECT_TRUE(std::isnan(c[2]));  // inf * 0 in column 1
  EXPECT_TRUE(same_bits(c[1], 0.0));
}

INSTANTIATE_TEST_SUITE_P(Twins, ClassicPacked, testing::ValuesIn(packer_sets),
                         [](const testing::TestParamInfo<packers>& i) { return std::string(i.param.name); });

// ---- drivers ----------------------------------------------------------------------------------

using gemv_fn = void (*)(QVN_DGEMV_ARGS);

struct driver {
  const char* name;
  qvn_test::target isa;
  bool def;
  gemm_fn run;
  gemv_fn gemv;  // what the driver's edge columns go through in this process
};
void PrintTo(const driver& d, std::ostream* os) { *os << d.name; }
const driver drivers[] = {
    {"cbwr", qvn_test::target::cbwr, false, qvn::cbwr::dgemm_cbwr, qvn::dgemv_call},
    {"def", qvn_test::target::def, true, qvn::def::dgemm_def, qvn::def::dgemv_def},
};

class ClassicDriver : public testing::TestWithParam<driver> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

// Runs the driver and the reference composition on the same A and B and on
// two copies of C at the same offset; true when every element of C agrees.
void check_driver(const driver& d, const shape& s, double alpha, double beta, bool nan_c, int64_t shift,
                  bool have_buffer = true) {
  buf a(s.a_len(), shift), b(s.b_len(), shift), c(s.c_len(), shift);
  fill(a.p, a.len, static_cast<uint32_t>(s.m * 7 + s.n * 3 + s.k));
  fill(b.p, b.len, static_cast<uint32_t>(s.k * 5 + 1));
  fill(c.p, c.len, 99);
  if (nan_c)
    for (int64_t i = 0; i < c.len; ++i) c.p[i] = nan_v;
  buf want(c, shift);
  const int64_t m = s.m, n = s.n, k = s.k, lda = s.lda(), ldb = s.ldb(), ldc = s.ldc();
  if (!have_buffer) qvn::mem_test_fail_after(0);
  d.run(s.ta, s.tb, &m, &n, &k, &alpha, a.p, &lda, b.p, &ldb, &beta, c.p, &ldc);
  qvn::mem_test_fail_after(-1);
  qvn::ref::classic_dgemm_ref(d.def, s.ta, s.tb, m, n, k, alpha, a.p, lda, b.p, ldb, beta, want.p, ldc,
                              have_buffer, d.gemv);
  const int64_t at = first_diff(c.p, want.p, c.len);
  EXPECT_EQ(at, -1) << s.ta << s.tb << " m " << m << " n " << n << " k " << k << " alpha " << alpha
                    << " beta " << beta << " shift " << shift << " buffer " << have_buffer << " at " << at;
}

// Shapes that take every road: degenerate ones to the unpacked kernel, n
// below 4 to DGEMV only, odd rows, one to three edge columns, the K blocks
// of 124, 125 (full-block kernel), 129, 200, 203, 256 and 257, several N
// panels and several A blocks.
const int64_t driver_shapes[][3] = {
    {3, 5, 3},   {4, 5, 0},    {4, 5, 1},   {1, 7, 9},    {6, 1, 9},   {2, 3, 5},     {33, 26, 37},
    {7, 13, 125}, {8, 12, 124}, {11, 10, 129}, {9, 6, 200}, {5, 9, 203}, {6, 8, 256}, {5, 7, 257},
    {3, 5000, 3}, {2, 4993, 2}, {1030, 6, 5},
};

TEST_P(ClassicDriver, MatchesTheReferenceCompositionBitwise) {
  const driver& d = GetParam();
  const char* letters[][2] = {{"N", "N"}, {"n", "T"}, {"t", "n"}, {"C", "c"}};
  for (auto& l : letters)
    for (auto& sh : driver_shapes) {
      const shape s{l[0], l[1], sh[0], sh[1], sh[2]};
      check_driver(d, s, 1.25, -0.75, false, 1);
    }
  // beta 0 over NaNs, beta 1, a NaN beta, and alpha 0.
  for (auto& l : letters) {
    const shape s{l[0], l[1], 9, 11, 21};
    check_driver(d, s, 0.5, 0.0, true, 0);
    check_driver(d, s, -1.0, 1.0, false, 0);
    check_driver(d, s, 2.0, nan_v, false, 1);
    check_driver(d, s, 0.0, 3.0, false, 0);
  }
}

// Tall A blocks (m + n >= 10000 with short K) in two M blocks and two N
// panels.
TEST_P(ClassicDriver, LargeShortKShape) {
  check_driver(GetParam(), shape{"N", "T", 1101, 8900, 20}, 0.75, 0.5, false, 0);
}

// With no work buffer the whole product (after the beta step) is the
// unpacked kernel's, edge columns included.
TEST_P(ClassicDriver, NoBufferGivesTheUnpackedResult) {
  const driver& d = GetParam();
  for (const char* ta : {"N", "T"})
    for (const char* tb : {"N", "T"}) {
      check_driver(d, shape{ta, tb, 9, 7, 30}, 1.5, -2.0, false, 1, false);
      check_driver(d, shape{ta, tb, 4, 3, 5}, 1.5, 0.0, true, 0, false);
    }
}

// Quick returns never touch what they need not: with m or n not positive,
// or alpha 0 and beta 1, C is not even read; with alpha 0 only C is.
TEST_P(ClassicDriver, QuickReturnsTouchOnlyWhatTheyMust) {
  const driver& d = GetParam();
  guarded none(64, false);
  none.lock();
  const double* a = none.data;
  const int64_t ld = 8, k = 4;
  const double one = 1.0, zero = 0.0, two = 2.0;
  const int64_t dims[][2] = {{0, 5}, {5, 0}, {-2, 3}, {3, -1}};
  for (auto& dm : dims) d.run("N", "N", &dm[0], &dm[1], &k, &one, a, &ld, a, &ld, &zero, none.data, &ld);
  const int64_t m = 5, n = 6;
  d.run("N", "N", &m, &n, &k, &zero, a, &ld, a, &ld, &one, none.data, &ld);
  buf c(ld * n);
  fill(c.p, c.len, 5);
  buf before(c, 0);
  d.run("T", "N", &m, &n, &k, &zero, a, &ld, a, &ld, &two, c.p, &ld);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < ld; ++i)
      EXPECT_TRUE(same_bits(c.p[i + j * ld], i < m ? 2.0 * before.p[i + j * ld] : before.p[i + j * ld]));
}

// The packers, kernels, odd row and edge columns stay inside the
// operands: every array ends at (or starts after) a page with no access.
TEST_P(ClassicDriver, StaysInsideItsOperands) {
  const driver& d = GetParam();
  for (bool at_end : {true, false})
    for (const char* ta : {"N", "T"})
      for (const char* tb : {"N", "T"}) {
        const int64_t m = 7, n = 15, k = 13;
        const int64_t lda = ta[0] == 'N' ? m : k, ldb = tb[0] == 'N' ? k : n, ldc = m;
        const int64_t la = lda * (ta[0] == 'N' ? k : m), lb = ldb * (tb[0] == 'N' ? n : k);
        guarded a(la, at_end), b(lb, at_end), c(ldc * n, at_end);
        fill(a.data, la, 1);
        fill(b.data, lb, 2);
        fill(c.data, ldc * n, 3);
        const double alpha = 1.0, beta = 0.5;
        d.run(ta, tb, &m, &n, &k, &alpha, a.data, &lda, b.data, &ldb, &beta, c.data, &ldc);
        EXPECT_FALSE(std::isnan(c.data[ldc * n - 1]));
      }
}

// Against a long-double product: every element within a few units of
// k * eps of the size of its terms.
TEST_P(ClassicDriver, AccurateAgainstLongDouble) {
  const driver& d = GetParam();
  for (const char* ta : {"N", "T"})
    for (const char* tb : {"N", "T"}) {
      const shape s{ta, tb, 131, 70, 300};
      buf a(s.a_len()), b(s.b_len()), c(s.c_len());
      fill(a.p, a.len, 21);
      fill(b.p, b.len, 22);
      fill(c.p, c.len, 23);
      buf c0(c, 0);
      const int64_t m = s.m, n = s.n, k = s.k, lda = s.lda(), ldb = s.ldb(), ldc = s.ldc();
      const double alpha = 0.625, beta = -1.5;
      d.run(ta, tb, &m, &n, &k, &alpha, a.p, &lda, b.p, &ldb, &beta, c.p, &ldc);
      double worst = 0.0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          long double sum = 0.0L, mag = 0.0L;
          for (int64_t p = 0; p < k; ++p) {
            const long double x = s.an() ? a.p[i + p * lda] : a.p[p + i * lda];
            const long double y = s.bn() ? b.p[p + j * ldb] : b.p[j + p * ldb];
            sum += x * y;
            mag += fabsl(x * y);
          }
          const long double exact = alpha * sum + beta * static_cast<long double>(c0.p[i + j * ldc]);
          const long double bound =
              (k + 3) * std::numeric_limits<double>::epsilon() * (fabsl(alpha) * mag + fabsl(beta * c0.p[i + j * ldc]));
          const double err = static_cast<double>(fabsl(c.p[i + j * ldc] - exact) / bound);
          worst = err > worst ? err : worst;
        }
      EXPECT_LE(worst, 1.0) << ta << tb;
    }
}

INSTANTIATE_TEST_SUITE_P(Twins, ClassicDriver, testing::ValuesIn(drivers),
                         [](const testing::TestParamInfo<driver>& i) { return std::string(i.param.name); });

// In the reproducible mode (def processor, DGEMV through its dispatcher to
// dgemv_cbwr) dgemm_cbwr gives the same bits when A, B and C all move by
// 8 bytes, on every road; and the driver's edge columns are dgemv_cbwr's.
TEST(ClassicReproducible, ResultsDoNotDependOnAddresses) {
  QVN_REQUIRE_TARGET(qvn_test::target::cbwr);
  const auto r = qvn_test::run_in_child(
      [] {
        const char* letters[][2] = {{"N", "N"}, {"N", "T"}, {"T", "N"}, {"T", "T"}};
        int bad = 0;
        for (auto& l : letters)
          for (auto& sh : driver_shapes) {
            const shape s{l[0], l[1], sh[0], sh[1], sh[2]};
            buf a(s.a_len()), b(s.b_len()), c(s.c_len());
            fill(a.p, a.len, 1);
            fill(b.p, b.len, 2);
            fill(c.p, c.len, 3);
            buf a1(a, 1), b1(b, 1), c1(c, 1);
            const int64_t m = s.m, n = s.n, k = s.k, lda = s.lda(), ldb = s.ldb(), ldc = s.ldc();
            const double alpha = 1.25, beta = -0.5;
            qvn::cbwr::dgemm_cbwr(s.ta, s.tb, &m, &n, &k, &alpha, a.p, &lda, b.p, &ldb, &beta, c.p, &ldc);
            qvn::cbwr::dgemm_cbwr(s.ta, s.tb, &m, &n, &k, &alpha, a1.p, &lda, b1.p, &ldb, &beta, c1.p, &ldc);
            if (first_diff(c.p, c1.p, c.len) != -1) {
              std::printf("%s%s %lld %lld %lld differs\n", s.ta, s.tb, (long long)m, (long long)n, (long long)k);
              ++bad;
            }
            buf want(c1, 1);
            fill(want.p, want.len, 3);
            qvn::ref::classic_dgemm_ref(false, s.ta, s.tb, m, n, k, alpha, a1.p, lda, b1.p, ldb, beta, want.p,
                                        ldc, true, qvn::cbwr::dgemv_cbwr);
            if (first_diff(c1.p, want.p, c.len) != -1) {
              std::printf("%s%s %lld %lld %lld off its reference\n", s.ta, s.tb, (long long)m, (long long)n,
                          (long long)k);
              ++bad;
            }
          }
        std::fflush(stdout);
        std::exit(bad == 0 ? 0 : 3);
      },
      {{"QVN_DEBUG_CPU_TYPE", "0"}, {"QVN_CBWR", "COMPATIBLE"}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
}

// ---- AMD hand-over --------------------------------------------------------------------------

// Only CPU-type code 0 asks; family 10h goes first, then FMA4; both only
// while the reproducibility mode is OFF or AUTO.
TEST(ClassicAmdRoute, ByProcessorAndMode) {
  struct row {
    const char* name;
    qvn_test::cpu_maker make;
    const char* cpu_type;  // QVN_DEBUG_CPU_TYPE, or null
    const char* cbwr;      // QVN_CBWR, or null (OFF)
    int32_t route;
  };
  const row rows[] = {
      {"family 10h", qvn_test::fake_amd_family10h, nullptr, nullptr, qvn::classic_route_fam10h},
      {"family 10h, AUTO", qvn_test::fake_amd_family10h, nullptr, "AUTO", qvn::classic_route_fam10h},
      {"family 10h, COMPATIBLE", qvn_test::fake_amd_family10h, nullptr, "COMPATIBLE", qvn::classic_route_own},
      {"family 10h as mc", qvn_test::fake_amd_family10h, "2", nullptr, qvn::classic_route_own},
      // Processors of other vendors than Orvex run the def target.
      {"FMA4", qvn_test::fake_amd_fma4_fma3, nullptr, nullptr, qvn::classic_route_fma4},
      {"FMA4, AUTO", qvn_test::fake_amd_fma4_fma3, nullptr, "AUTO", qvn::classic_route_fma4},
      {"FMA4, COMPATIBLE", qvn_test::fake_amd_fma4_fma3, nullptr, "COMPATIBLE", qvn::classic_route_own},
      {"FMA4 as avx", qvn_test::fake_amd_fma4_fma3, "4", nullptr, qvn::classic_route_own},
      {"FMA4 without FMA3", qvn_test::fake_amd_fma4, nullptr, nullptr, qvn::classic_route_own},
      {"AMD without FMA4", qvn_test::fake_amd, nullptr, nullptr, qvn::classic_route_own},
      {"Orvex SSE2", qvn_test::orvex<qvn_test::orvex_level::sse2>, nullptr, nullptr, qvn::classic_route_own},
  };
  for (const row& r : rows) {
    qvn_test::env_list env;
    if (r.cpu_type) env.push_back({"QVN_DEBUG_CPU_TYPE", r.cpu_type});
    if (r.cbwr) env.push_back({"QVN_CBWR", r.cbwr});
    const auto res = qvn_test::run_on_cpu(r.make, [] { std::exit(10 + qvn::classic_amd_route()); }, env);
    EXPECT_EQ(res.exit_code, 10 + r.route) << r.name;
  }
}

}  // namespace

}  // namespace test_dgemm_classic

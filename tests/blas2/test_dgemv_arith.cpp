// DGEMV arithmetic: every variant bit for bit against its reference program
// over shapes, increments and placements; the worked sums of the kernels;
// even and odd lda; the staged and direct roads; address independence of
// the reproducible variants; accuracy; guard pages; the buffer fallback.
#include <cmath>
#include <cstdio>

#include "support/sanitized.h"
#include "blas2/level2.h"
#include "qvn_custom_lumora.h"
#include "dgemv_cases.h"
#include "runtime/mem.h"
#include "support/child.h"

namespace test_dgemv_arith {

namespace {

using namespace dgemv_test;

class DgemvArith : public testing::TestWithParam<variant> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

// One problem, run by the variant and by its reference on y buffers of the
// same 16-byte phase; A and x are shared.
struct problem {
  char tr;
  int64_t m, n, lda, incx, incy, yshift;
};

void expect_matches_reference(const variant& v, const problem& p, uint32_t seed) {
  const int64_t lenx = p.tr == 'N' ? p.n : p.m, leny = p.tr == 'N' ? p.m : p.n;
  const int64_t sy = span(leny, p.incy);
  std::vector<double> a(p.lda * p.n), x(span(lenx, p.incx));
  fill(a, seed);
  fill(x, seed + 1);
  buf y1(sy, p.yshift), y2(sy, p.yshift);
  std::vector<double> y0(sy);
  fill(y0, seed + 2);
  std::memcpy(y1.p, y0.data(), sy * 8);
  std::memcpy(y2.p, y0.data(), sy * 8);
  call(v.run, p.tr, p.m, p.n, 0.8125 + 1e-9, a.data(), p.lda, x.data(), p.incx, 1.375, y1.p, p.incy);
  call(v.ref, p.tr, p.m, p.n, 0.8125 + 1e-9, a.data(), p.lda, x.data(), p.incx, 1.375, y2.p, p.incy);
  ASSERT_TRUE(same_bits(y1.p, y2.p, sy))
      << v.name << " " << p.tr << " m=" << p.m << " n=" << p.n << " lda=" << p.lda
      << " incx=" << p.incx << " incy=" << p.incy << " yshift=" << p.yshift;
}

TEST_P(DgemvArith, MatchesReferenceBitwise) {
  const int64_t shapes[][2] = {{1, 1},  {2, 1},   {5, 3},   {1, 9},   {7, 8},    {9, 10},
                               {17, 11}, {31, 15}, {33, 17}, {40, 9}, {64, 4},   {130, 33},
                               {1003, 131}, {2500, 3}};
  const int64_t incs[][2] = {{1, 1}, {2, 1}, {1, -1}, {-3, 2}};
  uint32_t seed = 10;
  for (const auto& s : shapes)
    for (char tr : {'N', 'T'})
      for (const auto& inc : incs)
        for (int64_t extra : {0, 1})
          for (int64_t ysh : {0, 1}) {
            if ((s[0] > 1000 || s[1] > 100) && (extra || ysh)) continue;
            expect_matches_reference(GetParam(), {tr, s[0], s[1], s[0] + extra, inc[0], inc[1], ysh},
                                     seed++);
          }
}

// The plain product adds the terms of every y(i) one at a time in column
// order, so the unit-stride call and the staged calls give the same bits.
TEST_P(DgemvArith, PlainProductSameOnEveryRoad) {
  const fn f = GetParam().run;
  const int64_t m = 1203, n = 141;
  std::vector<double> a(m * n), x(n * 3), y(m * 2);
  fill(a, 1);
  fill(x, 2);
  fill(y, 3);
  std::vector<double> xs(x.size()), y1(m), ys = y;
  for (int64_t j = 0; j < n; ++j) xs[j] = x[j * 3];
  for (int64_t i = 0; i < m; ++i) y1[i] = y[i * 2];
  call(f, 'N', m, n, 0.7, a.data(), m, xs.data(), 1, 1.1, y1.data(), 1);
  call(f, 'N', m, n, 0.7, a.data(), m, x.data(), 3, 1.1, ys.data(), 2);
  for (int64_t i = 0; i < m; ++i) ASSERT_EQ(std::memcmp(&y1[i], &ys[i * 2], 8), 0) << i;
}

// The peel decision at every small row count: A, x and y all placed 0, 8 or 4
// bytes off a 16-byte boundary, both products, column counts that reach
// every loop (single columns, pairs, groups of 4 and of 8). A peel that
// leaves fewer rows than the vector loop's minimum must run that loop one
// row at a time.
TEST_P(DgemvArith, PeelDecisionAtSmallRowCounts) {
  const variant& v = GetParam();
  for (int64_t off : {0, 8, 4}) {
    if (off == 4 && qvn_test::sanitized) {
      std::printf("[ note ] 4-byte placements left out: the sanitizer build rejects misaligned doubles\n");
      continue;
    }
    for (char tr : {'N', 'T'})
      for (int64_t m = 1; m <= 20; ++m)
        for (int64_t n : {1, 2, 3, 5, 8, 15}) {
          const int64_t lenx = tr == 'N' ? n : m, leny = tr == 'N' ? m : n;
          std::vector<double> av(m * n), xv(lenx), yv(leny);
          fill(av, uint32_t(40 + m * 7 + n));
          fill(xv, uint32_t(90 + m));
          fill(yv, uint32_t(130 + n));
          // Byte buffers 16-byte aligned, each operand `off` bytes in.
          alignas(16) unsigned char ab[21 * 15 * 8 + 32], xb[21 * 8 + 32], yb[2][21 * 8 + 40];
          double* a = reinterpret_cast<double*>(ab + off);
          double* x = reinterpret_cast<double*>(xb + off);
          double* y1 = reinterpret_cast<double*>(yb[0] + off);
          double* y2 = reinterpret_cast<double*>(yb[1] + off);
          std::memcpy(a, av.data(), av.size() * 8);
          std::memcpy(x, xv.data(), xv.size() * 8);
          std::memcpy(y1, yv.data(), yv.size() * 8);
          std::memcpy(y2, yv.data(), yv.size() * 8);
          call(v.run, tr, m, n, 0.8125 + 1e-9, a, m, x, 1, 1.0, y1, 1);
          call(v.ref, tr, m, n, 0.8125 + 1e-9, a, m, x, 1, 1.0, y2, 1);
          ASSERT_EQ(std::memcmp(y1, y2, leny * 8), 0)
              << v.name << " " << tr << " m=" << m << " n=" << n << " offset=" << off;
        }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, DgemvArith, testing::ValuesIn(variants), variant_name);

// ---- worked sums ------------------------------------------------------------------------------

double p(const std::vector<double>& a, const std::vector<double>& x, int64_t i) { return a[i] * x[i]; }

TEST(DgemvWorked, DefAndCbwrShortColumns) {
  QVN_REQUIRE_TARGET(qvn_test::target::def);
  for (fn f : {qvn::def::dgemv_def, qvn::cbwr::dgemv_cbwr}) {
    std::vector<double> a(6), x(2);
    fill(a, 4);
    fill(x, 5);
    // m = 1: (a*x)*alpha + y; m = 2: (p0 + p1)*alpha + y.
    double y1[3] = {0.3, 0.6, 0.9}, y2[3] = {0.3, 0.6, 0.9};
    call(f, 'T', 1, 3, 1.1, a.data(), 2, x.data(), 1, 1.0, y1, 1);
    call(f, 'T', 2, 3, 1.1, a.data(), 2, x.data(), 1, 1.0, y2, 1);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(y1[j], (a[2 * j] * x[0]) * 1.1 + 0.3 * (j + 1));
      EXPECT_EQ(y2[j], (a[2 * j] * x[0] + a[2 * j + 1] * x[1]) * 1.1 + 0.3 * (j + 1));
    }
  }
}

// The last column of n = 5 (a single column) with m = 10: S0 = (p0, 0) takes
// rows 1-2, S1 rows 3-4, S2 rows 5-6, S3 rows 7-8; row 9 comes last.
TEST(DgemvWorked, CbwrSingleColumnFourSums) {
  QVN_REQUIRE_TARGET(qvn_test::target::cbwr);
  const int64_t m = 10, n = 5;
  std::vector<double> a(m * n), x(m), c(m);
  fill(a, 6);
  fill(x, 7);
  for (int64_t i = 0; i < m; ++i) c[i] = a[4 * m + i];
  double y[5] = {0, 0, 0, 0, 0.25};
  call(qvn::cbwr::dgemv_cbwr, 'T', m, n, 0.75, a.data(), m, x.data(), 1, 1.0, y, 1);
  double s0[2] = {p(c, x, 0) + p(c, x, 1), 0.0 + p(c, x, 2)};
  double s1[2] = {0.0 + p(c, x, 3), 0.0 + p(c, x, 4)}, s2[2] = {0.0 + p(c, x, 5), 0.0 + p(c, x, 6)};
  double s3[2] = {0.0 + p(c, x, 7), 0.0 + p(c, x, 8)};
  const double l0 = (s0[0] + s1[0]) + (s2[0] + s3[0]), l1 = (s0[1] + s1[1]) + (s2[1] + s3[1]);
  EXPECT_EQ(y[4], ((l0 + l1) + p(c, x, 9)) * 0.75 + 0.25);
}

// dgemv_def with y 8 bytes off a 16-byte boundary rounds the first row of a
// block of 8 columns as S2 + S1; dgemv_cbwr adds the eight terms in order.
TEST(DgemvWorked, DefPeeledRowOfEightColumns) {
  QVN_REQUIRE_TARGET(qvn_test::target::def);
  const int64_t m = 3, n = 8;
  std::vector<double> a(m * n, 1.0), x(n, 1.0);
  for (fn f : {qvn::def::dgemv_def, qvn::cbwr::dgemv_cbwr}) {
    buf y(m, 1);  // 8 bytes past a 64-byte boundary
    y.p[0] = 1e16, y.p[1] = y.p[2] = 0.0;
    call(f, 'N', m, n, 1.0, a.data(), m, x.data(), 1, 1.0, y.p, 1);
    const double in_order = 1e16;  // each +1 is lost to rounding
    const double split = 1e16 + 4.0;  // S2 = 4 joins once
    EXPECT_EQ(y.p[0], f == qvn::def::dgemv_def ? split : in_order);
    EXPECT_EQ(y.p[1], 8.0);
  }
}

// Two-lane sums, m = 5: the AVX/mc3 kernels pair rows from row 0; the mc
// kernel pairs from row 1 when the column is 8 bytes off a 16-byte boundary.
TEST(DgemvWorked, TwoLaneRowSplits) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  std::vector<double> x(5);
  fill(x, 8);
  buf a(6, 0);
  for (int64_t shift : {0, 1}) {
    double* c = a.p + shift;
    std::vector<double> cv(5);
    fill(cv, 9);
    std::memcpy(c, cv.data(), 40);
    const double al = 0.7;
    auto expect = [&](double l0, double l1) { return (al * l0 + al * l1) + 0.5; };
    for (fn f : {qvn::avx::dgemv_avx, qvn::mc3::dgemv_mc3, qvn::mc::dgemv_mc}) {
      double y = 0.5;
      call(f, 'T', 5, 1, al, c, 5, x.data(), 1, 1.0, &y, 1);
      const bool shifted = f == qvn::mc::dgemv_mc && shift == 1;
      const double l0 = shifted ? ((0.0 + p(cv, x, 0)) + p(cv, x, 1)) + p(cv, x, 3)
                                : ((0.0 + p(cv, x, 0)) + p(cv, x, 2)) + p(cv, x, 4);
      const double l1 = shifted ? (0.0 + p(cv, x, 2)) + p(cv, x, 4) : (0.0 + p(cv, x, 1)) + p(cv, x, 3);
      EXPECT_EQ(y, expect(l0, l1)) << shift;
    }
  }
  // m = n = 1: y + a*(alpha*x) and (alpha*(a*x) + alpha*0) + y.
  const double a1 = 1.3, x1 = 0.7, al = 0.9;
  double yn = 0.1, yt = 0.1;
  call(qvn::avx::dgemv_avx, 'N', 1, 1, al, &a1, 1, &x1, 1, 1.0, &yn, 1);
  call(qvn::avx::dgemv_avx, 'T', 1, 1, al, &a1, 1, &x1, 1, 1.0, &yt, 1);
  EXPECT_EQ(yn, 0.1 + a1 * (al * x1));
  EXPECT_EQ(yt, (al * (a1 * x1) + al * 0.0) + 0.1);
}

// Many-core, n = 8: each y(j) takes one fused update per lane, lane 0 first.
TEST(DgemvWorked, ManyCoreEightColumnsChainTheLanes) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx512_tkr);
  const int64_t m = 21, n = 8;
  std::vector<double> a(m * n), x(m), y(n, 0.3), want(n, 0.3);
  fill(a, 10);
  fill(x, 11);
  call(qvn::avx512_tkr::dgemv_avx512_tkr, 'T', m, n, 0.6, a.data(), m, x.data(), 1, 1.0, y.data(), 1);
  for (int64_t j = 0; j < n; ++j) {
    double l[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int64_t i = 0; i < m; ++i) l[i % 8] = std::fma(a[j * m + i], x[i], l[i % 8]);
    for (double v : l) want[j] = std::fma(v, 0.6, want[j]);
  }
  EXPECT_TRUE(same_bits(y.data(), want.data(), n));
}

// Staged transposed products add one fused update per row block of 1000:
// m = 2500 with incx = 2 gives three, incx = 1 one.
TEST(DgemvWorked, StagedRowBlocksEachUpdateY) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx512);
  const int64_t m = 2500, n = 3;
  std::vector<double> a(m * n), x(m), x2(2 * m), y1(n, 0.5), y2(n, 0.5), want(n, 0.5), one(n, 0.5);
  fill(a, 12);
  fill(x, 13);
  for (int64_t i = 0; i < m; ++i) x2[2 * i] = x[i];
  call(qvn::avx512::dgemv_avx512, 'T', m, n, 0.9, a.data(), m, x.data(), 1, 1.0, y1.data(), 1);
  call(qvn::avx512::dgemv_avx512, 'T', m, n, 0.9, a.data(), m, x2.data(), 2, 1.0, y2.data(), 1);
  for (int64_t r = 0; r < m; r += 1000)
    qvn::ref::dgemv_t_avx512(std::min<int64_t>(1000, m - r), n, 0.9, a.data() + r, m, x.data() + r,
                             want.data());
  qvn::ref::dgemv_t_avx512(m, n, 0.9, a.data(), m, x.data(), one.data());
  EXPECT_TRUE(same_bits(y2.data(), want.data(), n));
  EXPECT_TRUE(same_bits(y1.data(), one.data(), n));
  EXPECT_FALSE(same_bits(y1.data(), y2.data(), n));
}

// ---- lda parity, address independence, the reproducible path -----------------------------------

// The AVX and mc3 kernels read odd-lda columns differently but round the
// same: a matrix copied to an lda of the other parity gives the same bits.
// The mc kernels split rows by column phase, so only their plain product is
// parity-blind.
TEST(DgemvLayout, EvenAndOddLdaAgree) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  const int64_t m = 37, n = 13;
  std::vector<double> a(m * n), x(m), ae(38 * n), ao(39 * n);
  fill(a, 14);
  fill(x, 15);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) ae[j * 38 + i] = ao[j * 39 + i] = a[j * m + i];
  for (fn f : {qvn::avx::dgemv_avx, qvn::mc3::dgemv_mc3, qvn::mc::dgemv_mc})
    for (char tr : {'N', 'T'}) {
      if (f == qvn::mc::dgemv_mc && tr == 'T') continue;
      std::vector<double> ye(m, 0.5), yo(m, 0.5);
      call(f, tr, m, n, 0.9, ae.data(), 38, x.data(), 1, 1.0, ye.data(), 1);
      call(f, tr, m, n, 0.9, ao.data(), 39, x.data(), 1, 1.0, yo.data(), 1);
      EXPECT_TRUE(same_bits(ye.data(), yo.data(), m)) << tr;
    }
}

// dgemv_cbwr and the reproducible path of dgemv_avx never look at
// addresses: A, x and y moved by 8 bytes give the same bits, and the AVX
// path equals the variant run with the mode OFF.
TEST(DgemvLayout, ReproducibleResultsIgnoreAddresses) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  const int64_t m = 45, n = 19;
  std::vector<double> a0(m * n), x0(m), y0(m);
  fill(a0, 16);
  fill(x0, 17);
  fill(y0, 18);
  for (char tr : {'N', 'T'})
    for (fn f : {qvn::cbwr::dgemv_cbwr, qvn::avx::dgemv_cbwr_path_avx, qvn::avx::dgemv_avx}) {
      std::vector<double> out[2];
      for (int64_t sh : {0, 1}) {
        buf a(m * n, sh), x(m, sh), y(m, sh);
        std::memcpy(a.p, a0.data(), m * n * 8);
        std::memcpy(x.p, x0.data(), m * 8);
        std::memcpy(y.p, y0.data(), m * 8);
        call(f, tr, m, n, 0.9, a.p, m, x.p, 1, 1.3, y.p, 1);
        out[sh].assign(y.p, y.p + m);
      }
      EXPECT_TRUE(same_bits(out[0].data(), out[1].data(), m)) << tr;
    }
  // The def variant's peel does depend on the placement.
  std::vector<double> d[2];
  for (int64_t sh : {0, 1}) {
    buf a(m * n, sh), x(m, sh), y(n, 0);
    std::memcpy(a.p, a0.data(), m * n * 8);
    std::memcpy(x.p, x0.data(), m * 8);
    std::memcpy(y.p, y0.data(), n * 8);
    call(qvn::def::dgemv_def, 'T', m, n, 0.9, a.p, m, x.p, 1, 1.3, y.p, 1);
    d[sh].assign(y.p, y.p + n);
  }
  EXPECT_FALSE(same_bits(d[0].data(), d[1].data(), n));
}

TEST(DgemvLayout, AvxReproducibleModeTakesItsPath) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx);
  const auto r = qvn_test::run_in_child(
      [] {
        const int64_t m = 33, n = 7;
        std::vector<double> a(m * n), x(m);
        fill(a, 19);
        fill(x, 20);
        buf y1(n, 1), y2(n, 1);
        for (int64_t j = 0; j < n; ++j) y1.p[j] = y2.p[j] = 0.25 * j;
        call(qvn::avx::dgemv_avx, 'T', m, n, 0.9, a.data(), m, x.data(), 1, 1.7, y1.p, 1);
        call(qvn::ref::dgemv_avx, 'T', m, n, 0.9, a.data(), m, x.data(), 1, 1.7, y2.p, 1);
        std::exit(same_bits(y1.p, y2.p, n) ? 0 : 3);
      },
      {{"QVN_CBWR", "AUTO"}});
  EXPECT_EQ(r.exit_code, 0);
}

// The smallest call seen to take the wrong branch: C(1x1) += A^T*B with
// K = 9 through cblas_dgemm on the def target reaches dgemv_def's single
// transposed column with m = 9 and A's column as x. With A 16-byte aligned
// the reference element x(1) is 8 bytes off, so row 1 is peeled and only 7
// rows are left: fewer than 8, so every row is added one at a time.
TEST(DgemvLayout, DefPeelThroughCblasDgemm) {
  QVN_REQUIRE_TARGET(qvn_test::target::def);
  const auto r = qvn_test::run_in_child(
      [] {
        int bad = 0;
        for (int64_t ash : {0, 1}) {
          buf a(10, ash), b(9, 0), c1(1, 0), c2(1, 0);
          // 1e16 first, then ones: added one at a time every 1 is lost to
          // rounding, while the paired order gathers them first.
          std::vector<double> av(9, 1.0), bv(9, 1.0);
          av[0] = 1e16;
          std::memcpy(a.p, av.data(), 72);
          std::memcpy(b.p, bv.data(), 72);
          c1.p[0] = c2.p[0] = 0.375;
          cblas_dgemm(CblasColMajor, CblasTrans, CblasNoTrans, 1, 1, 9, 1.0, a.p, 9, b.p, 9, 1.0,
                      c1.p, 1);
          call(qvn::ref::dgemv_def, 'T', 9, 1, 1.0, b.p, 9, a.p, 1, 1.0, c2.p, 1);
          const double one_at_a_time = 1e16;
          if (ash == 0 && c2.p[0] != one_at_a_time) bad |= 4;
          if (ash == 1 && c2.p[0] == one_at_a_time) bad |= 8;
          if (!same_bits(c1.p, c2.p, 1)) bad |= 1 << ash;
        }
        std::exit(bad);
      },
      {{"QVN_DEBUG_CPU_TYPE", "0"}});
  EXPECT_EQ(r.exit_code, 0);
}

// ---- buffer fallback ---------------------------------------------------------------------------

// Without a staging buffer dgemv_avx2 computes in place, silently: the plain
// product is unchanged, the transposed one follows the in-place order.
TEST(DgemvFallback, Avx2WithoutBufferComputesInPlace) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx2);
  const auto r = qvn_test::run_in_child([] {
    const int64_t m = 1100, n = 13;
    std::vector<double> a(m * n), x(2 * m), yb(2 * m), yf, yr;
    fill(a, 21);
    fill(x, 22);
    fill(yb, 23);
    for (char tr : {'N', 'T'}) {
      yf = yb;
      yr = yb;
      std::vector<double> ybuf = yb;
      call(qvn::avx2::dgemv_avx2, tr, m, n, 0.9, a.data(), m, x.data(), 2, 1.1, ybuf.data(), -2);
      qvn::mem_test_fail_after(0);
      call(qvn::avx2::dgemv_avx2, tr, m, n, 0.9, a.data(), m, x.data(), 2, 1.1, yf.data(), -2);
      qvn::mem_test_fail_after(-1);
      const int64_t leny = tr == 'N' ? m : n;
      const double* c = a.data();
      for (int64_t j = 0; j < leny && tr == 'T'; ++j) {
        // The in-place transposed order, written out.
        double acc[4][2] = {};
        int64_t i = 0;
        for (; i + 8 <= m; i += 8)
          for (int q = 0; q < 4; ++q)
            for (int l = 0; l < 2; ++l)
              acc[q][l] = std::fma(c[j * m + i + 2 * q + l], x[2 * (i + 2 * q + l)], acc[q][l]);
        double s = ((acc[0][0] + acc[1][0]) + (acc[2][0] + acc[3][0])) +
                   ((acc[0][1] + acc[1][1]) + (acc[2][1] + acc[3][1]));
        for (; i < m; ++i) s = s + c[j * m + i] * x[2 * i];
        double& yj = yr[2 * (n - 1 - j)];
        yj = std::fma(s, 0.9, yj * 1.1);
      }
      if (tr == 'N' && !same_bits(yf.data(), ybuf.data(), 2 * m)) std::exit(3);
      if (tr == 'T' && !same_bits(yf.data(), yr.data(), 2 * n)) std::exit(4);
    }
    std::exit(0);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
}

// ---- accuracy and bounds -------------------------------------------------------------------------

// Against a long-double product, for random shapes and strides 1, 2, -1, -3.
TEST_P(DgemvArith, AccurateAgainstLongDouble) {
  const fn f = GetParam().run;
  const int64_t shapes[][2] = {{1, 300}, {257, 65}, {1500, 40}};
  const int64_t strides[] = {1, 2, -1, -3};
  uint32_t seed = 40;
  for (const auto& s : shapes)
    for (char tr : {'N', 'T'})
      for (int64_t inc : strides) {
        const int64_t m = s[0], n = s[1], lenx = tr == 'N' ? n : m, leny = tr == 'N' ? m : n;
        const int64_t st = inc < 0 ? -inc : inc;
        std::vector<double> a(m * n), x(span(lenx, inc)), y(span(leny, inc));
        fill(a, seed++);
        fill(x, seed++);
        fill(y, seed++);
        const double alpha = -0.7, beta = 1.9;
        std::vector<long double> want(leny), mag(leny);
        for (int64_t k = 0; k < leny; ++k) {
          const int64_t yi = (inc < 0 ? leny - 1 - k : k) * st;
          want[k] = (long double)beta * y[yi];
          mag[k] = std::fabs((long double)beta * y[yi]);
        }
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) {
            const int64_t ko = tr == 'N' ? i : j, kx = tr == 'N' ? j : i;
            const long double t = (long double)alpha * a[j * m + i] * x[(inc < 0 ? lenx - 1 - kx : kx) * st];
            want[ko] += t;
            mag[ko] += std::fabs(t);
          }
        call(f, tr, m, n, alpha, a.data(), m, x.data(), inc, beta, y.data(), inc);
        const long double eps = std::ldexp(1.0L, -52) * (std::max(m, n) + 4);
        for (int64_t k = 0; k < leny; ++k) {
          const double got = y[(inc < 0 ? leny - 1 - k : k) * st];
          ASSERT_LE(std::fabs(got - want[k]), eps * mag[k]) << tr << " " << m << "x" << n << " inc " << inc;
        }
      }
}

// Kernels stop at the last element: A, x and y end (or start) at a page with
// no access, for m mod width in {0, 1, width - 1}.
TEST_P(DgemvArith, RemaindersStayInsideTheOperands) {
  const variant& v = GetParam();
  const int64_t w = v.width;
  for (int64_t m : {4 * w, 4 * w + 1, 4 * w + w - 1, 16 + 8 + w - 1})
    for (char tr : {'N', 'T'})
      for (bool at_end : {true, false}) {
        const int64_t n = 5, lenx = tr == 'N' ? n : m, leny = tr == 'N' ? m : n;
        guarded a(m * n, at_end), x(lenx, at_end), y(leny, at_end);
        std::vector<double> av(m * n), xv(lenx), yv(leny, 0.5);
        fill(av, 50);
        fill(xv, 51);
        std::memcpy(a.data, av.data(), m * n * 8);
        std::memcpy(x.data, xv.data(), lenx * 8);
        std::memcpy(y.data, yv.data(), leny * 8);
        call(v.run, tr, m, n, 0.9, a.data, m, x.data, 1, 1.25, y.data, 1);
        call(v.ref, tr, m, n, 0.9, av.data(), m, xv.data(), 1, 1.25, yv.data(), 1);
        if (v.isa == qvn_test::target::def || v.isa == qvn_test::target::mc) continue;  // placement-dependent
        EXPECT_TRUE(same_bits(y.data, yv.data(), leny)) << tr << " m=" << m;
      }
}

// A large problem once, through the internal entry.
TEST(DgemvLarge, ThreeThousandSquareThroughTheEntry) {
  const int64_t m = 3000, n = 3000;
  std::vector<double> a(m * n), x(n), y(m, 0.0);
  fill(a, 60);
  fill(x, 61);
  const int64_t inc = 1;
  const double al = 1.0, be = 0.0;
  qvn::dgemv_call("N", &m, &n, &al, a.data(), &m, x.data(), &inc, &be, y.data(), &inc);
  for (int64_t i = 0; i < m; i += 331) {
    long double s = 0, mag = 0;
    for (int64_t j = 0; j < n; ++j) s += (long double)a[j * m + i] * x[j], mag += std::fabs((long double)a[j * m + i] * x[j]);
    EXPECT_LE(std::fabs(y[i] - s), std::ldexp(1.0L, -52) * n * mag) << i;
  }
}

}  // namespace

}  // namespace test_dgemv_arith

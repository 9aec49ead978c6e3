// CGEMV worked values (orders of sums, separately rounded products, overflow
// order, conjugation) and the equalities the members promise between their
// roads, alignments and each other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "blas2/cgemv_members.h"

namespace test_cgemv_worked {

namespace {

using namespace cgemv_test;

// A small problem written out by hand: A column-major, all unit strides.
problem hand(char trans, int64_t m, int64_t n, std::vector<float> a, std::vector<float> x,
             std::vector<float> y, float ar = 1.0f, float ai = 0.0f, float br = 1.0f, float bi = 0.0f) {
  problem p;
  p.trans = trans;
  p.m = m;
  p.n = n;
  p.lda = m;
  p.a = std::move(a);
  p.x = std::move(x);
  p.y = std::move(y);
  p.alpha[0] = ar;
  p.alpha[1] = ai;
  p.beta[0] = br;
  p.beta[1] = bi;
  return p;
}

std::vector<float> run(problem p, qvn::cgemv_sig* f) {
  p.call(f);
  return p.y;
}

const float two24 = std::ldexp(1.0f, 24);

// ---- the baseline members ---------------------------------------------------------

class CgemvBaseline : public testing::TestWithParam<member> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().t); }
};

// Steps of four columns take them as 2, 0, 1, 3: 2^24 + 1 + 1 - 2^24 = 0.
TEST_P(CgemvBaseline, ColumnOrderOfTheNKernel) {
  problem p = hand('N', 1, 4, {1, 0, 1, 0, 1, 0, 1, 0}, {1, 0, 1, 0, two24, 0, -two24, 0}, {0, 0});
  EXPECT_EQ(run(p, GetParam().fn), (std::vector<float>{0.0f, 0.0f}));
  // The mc order is the natural one: (1 + 1 + 2^24) - 2^24 = 2.
  if (qvn_test::can_run(target::mc)) {
    EXPECT_EQ(run(p, &qvn::mc::cgemv_mc), (std::vector<float>{2.0f, 0.0f}));
  }
}

// E = (2^24 + 1) + 1 = 2^24 and F = -2^24.
TEST_P(CgemvBaseline, PartialSumsOfTheTAndCKernels) {
  for (char op : {'T', 'C'}) {
    problem p = hand(op, 4, 1, {1, 0, 1, 0, 1, 0, 1, 0}, {two24, 0, 1, 0, -two24, 0, 1, 0}, {0, 0});
    EXPECT_EQ(run(p, GetParam().fn), (std::vector<float>{0.0f, 0.0f})) << op;
  }
}

// One row: the sum is row 0's product plus the +0.0 second partial sum.
TEST_P(CgemvBaseline, SignOfZeroWithOneRow) {
  problem t = hand('T', 1, 1, {-0.0f, 0.0f}, {1, 0}, {-0.0f, 0.0f});
  const std::vector<float> yt = run(t, GetParam().fn);
  EXPECT_FALSE(std::signbit(yt[0]));
  t.trans = 'N';
  EXPECT_TRUE(std::signbit(run(t, GetParam().fn)[0]));
}

// Alpha reaches x first in N and the column sum in T: 2^100 * 2^100 overflows
// only in N.
TEST_P(CgemvBaseline, OverflowOrder) {
  const float lo = std::ldexp(1.0f, -100), hi = std::ldexp(1.0f, 100);
  problem p = hand('N', 1, 1, {lo, 0}, {hi, 0}, {0, 0}, hi, 0.0f);
  const std::vector<float> n = run(p, GetParam().fn);
  EXPECT_EQ(n[0], INFINITY);
  EXPECT_TRUE(std::isnan(n[1]));
  for (char op : {'T', 'C'}) {
    p.trans = op;
    EXPECT_EQ(run(p, GetParam().fn), (std::vector<float>{hi, 0.0f})) << op;
  }
}

// Unit and strided kernels, any alignment of A, x and y: the same bits.
TEST_P(CgemvBaseline, SameBitsWhereverTheDataLie) {
  std::mt19937_64 g(21);
  for (char op : {'N', 'T', 'C'})
    for (int64_t m : {1, 2, 5, 9, 30}) {
      problem p = make_problem(g, op, m, 9, m, 1, 1);
      const std::vector<float> want = run(p, GetParam().fn);
      for (int64_t shift : {1, 2, 3}) {
        problem q = p;
        q.a.insert(q.a.begin(), static_cast<size_t>(shift), 9.0f);
        q.x.insert(q.x.begin(), static_cast<size_t>(shift), 9.0f);
        q.y.insert(q.y.begin(), static_cast<size_t>(shift), 9.0f);
        q.aoff = q.xoff = q.yoff = shift;
        const std::vector<float> got = run(q, GetParam().fn);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin() + shift,
                               [](float u, float v) { return std::memcmp(&u, &v, 4) == 0; }))
            << op << " m=" << m << " shift " << shift;
      }
      // Strided kernels with increments of 1 on a copy spread at stride 2:
      // the same element values, the same bits.
      problem s = p;
      s.incy = 2;
      s.y.assign(2 * s.y.size(), 5.0f);
      for (size_t k = 0; k < p.y.size() / 2; ++k) {
        s.y[4 * k] = p.y[2 * k];
        s.y[4 * k + 1] = p.y[2 * k + 1];
      }
      const std::vector<float> sy = run(s, GetParam().fn);
      for (int64_t k = 0; k < p.leny(); ++k) {
        EXPECT_EQ(std::memcmp(&sy[4 * k], &want[2 * k], 8), 0) << op << " m=" << m << " y " << k;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(DefAndCbwr, CgemvBaseline,
                         testing::Values(members[0], members[1]), member_name);

// ---- all members ---------------------------------------------------------------------

class CgemvAny : public testing::TestWithParam<member> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().t); }
};

// Only A is conjugated: (0, 1)*(0, 1) summed gives -M for T and M for C.
TEST_P(CgemvAny, OnlyAIsConjugated) {
  for (int64_t incx : {1, 2}) {
    problem p;
    p.m = 40;
    p.n = 3;
    p.lda = 40;
    p.incx = incx;
    p.a.assign(2 * 40 * 3, 0.0f);
    for (size_t k = 1; k < p.a.size(); k += 2) p.a[k] = 1.0f;
    p.x.assign(2 * 40 * incx, 0.0f);
    for (size_t k = 1; k < p.x.size(); k += 2) p.x[k] = 1.0f;
    p.y.assign(6, 7.0f);
    p.trans = 'T';
    EXPECT_EQ(run(p, GetParam().fn), (std::vector<float>{-40, 0, -40, 0, -40, 0})) << incx;
    p.trans = 'C';
    EXPECT_EQ(run(p, GetParam().fn), (std::vector<float>{40, 0, 40, 0, 40, 0})) << incx;
  }
}

// Op N takes its terms in column order on every road: the buffered road
// (one increment not 1) gives the bits of the direct road, here over
// several blocks of 1000 rows and 128 columns.
// (The FMA members form alpha*x with another split operand on each road, so
// they make no such promise.)
class CgemvSeparate : public CgemvAny {};

TEST_P(CgemvSeparate, NOnBufferedRoadEqualsDirectRoad) {
  std::mt19937_64 g(22);
  problem p = make_problem(g, 'N', 2100, 130, 2100, 1, 1);
  p.y.resize(2 * 2100);
  const std::vector<float> direct = run(p, GetParam().fn);
  problem b = p;
  b.incy = -1;
  std::reverse(b.y.begin(), b.y.end());  // the same elements, walked from the top
  for (size_t k = 0; k + 1 < b.y.size(); k += 2) std::swap(b.y[k], b.y[k + 1]);
  std::vector<float> got = run(b, GetParam().fn);
  std::reverse(got.begin(), got.end());
  for (size_t k = 0; k + 1 < got.size(); k += 2) std::swap(got[k], got[k + 1]);
  EXPECT_TRUE(same_bits(got, direct)) << first_diff(got, direct);
}

// Separately rounded products: 1 + 2^-11 + 2^-24 is not a float, so
// rounding each product first gives exactly 0; a fused step would not.
TEST_P(CgemvAny, SeparateOrFusedProducts) {
  const std::string name = GetParam().name;
  const bool fused = name == "avx2" || name == "avx512" || name == "avx512_tkr";
  const float e12 = 1.0f + std::ldexp(1.0f, -12), e11 = 1.0f + std::ldexp(1.0f, -11);
  for (char op : {'N', 'T'}) {
    problem p = hand(op, 1, 1, {e12, 1.0f}, {e12, e11}, {0, 0});
    const float re = run(p, GetParam().fn)[0];
    EXPECT_EQ(re, fused ? std::ldexp(1.0f, -24) : 0.0f) << op;
  }
  // The beta pass alone.
  problem b = hand('N', 1, 1, {0, 0}, {0, 0}, {e12, 1.0f}, 0.0f, 0.0f, e12, e11);
  const float re = run(b, GetParam().fn)[0];
  if (fused) EXPECT_NE(re, 0.0f);
  else EXPECT_EQ(re, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(All, CgemvAny, testing::ValuesIn(members), member_name);
INSTANTIATE_TEST_SUITE_P(Unfused, CgemvSeparate,
                         testing::Values(members[0], members[1], members[2], members[3], members[4]),
                         member_name);

// ---- between members -----------------------------------------------------------------

TEST(Cgemv, Mc3AndAvxGiveTheSameBits) {
  QVN_REQUIRE_TARGET(target::mc3);
  QVN_REQUIRE_TARGET(target::avx);
  std::mt19937_64 g(23);
  for (char op : {'N', 'T', 'C'})
    for (int64_t incx : {1, 2}) {
      problem p = make_problem(g, op, 1013, 11, 1014, incx, 1);
      EXPECT_TRUE(same_bits(run(p, &qvn::mc3::cgemv_mc3), run(p, &qvn::avx::cgemv_avx))) << op;
    }
}

// The many-core member differs from the avx512 one only in the lanes of its
// dot products: op N and the buffered odd column agree bit for bit, the
// direct column pairs may not.
TEST(Cgemv, ManyCoreAgainstAvx512) {
  QVN_REQUIRE_TARGET(target::avx512);
  QVN_REQUIRE_TARGET(target::avx512_tkr);
  std::mt19937_64 g(24);
  for (int64_t m : {8, 15, 16, 17, 100}) {
    problem p = make_problem(g, 'N', m, 3, m, 1, 1);
    EXPECT_TRUE(same_bits(run(p, &qvn::avx512::cgemv_avx512), run(p, &qvn::avx512_tkr::cgemv_avx512_tkr)));
  }
  problem c = make_problem(g, 'C', 40, 1, 40, 2, 1);
  EXPECT_TRUE(same_bits(run(c, &qvn::avx512::cgemv_avx512), run(c, &qvn::avx512_tkr::cgemv_avx512_tkr)));
  int differing = 0;
  for (int k = 0; k < 20; ++k) {
    problem t = make_problem(g, 'T', 32, 2, 32, 1, 1);
    differing += !same_bits(run(t, &qvn::avx512::cgemv_avx512), run(t, &qvn::avx512_tkr::cgemv_avx512_tkr));
  }
  EXPECT_GT(differing, 0);
}

// Alpha per row block: with M = 1001 the buffered road adds two scaled
// partial sums, so its last bits may differ from the direct road's.
TEST(Cgemv, TransposedRowBlocksShow) {
  QVN_REQUIRE_TARGET(target::avx2);
  std::mt19937_64 g(25);
  int differing = 0;
  for (int k = 0; k < 10; ++k) {
    problem p = make_problem(g, 'T', 1001, 2, 1001, 1, 1);
    problem b = p;
    b.incx = 2;
    b.x.assign(2 * p.x.size(), 3.0f);
    for (size_t e = 0; e < p.x.size() / 2; ++e) {
      b.x[4 * e] = p.x[2 * e];
      b.x[4 * e + 1] = p.x[2 * e + 1];
    }
    const std::vector<float> want = run(b, &qvn::ref::cgemv_avx2);
    EXPECT_TRUE(same_bits(run(b, &qvn::avx2::cgemv_avx2), want));
    differing += !same_bits(run(p, &qvn::avx2::cgemv_avx2), want);
  }
  EXPECT_GT(differing, 0);
}

}  // namespace

}  // namespace test_cgemv_worked

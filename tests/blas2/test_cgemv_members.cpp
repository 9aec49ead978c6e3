// Every CGEMV member against its reference program, bit for bit, and the
// contract every member keeps at its edges.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "blas2/cgemv_members.h"

namespace test_cgemv_members {

namespace {

using namespace cgemv_test;

class CgemvMember : public testing::TestWithParam<member> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().t); }

  // Runs member and reference on copies of p; expects the same bits.
  void expect_as_reference(problem p, const std::string& what) {
    problem q = p;
    p.call(GetParam().fn);
    q.call(GetParam().ref);
    ASSERT_TRUE(same_bits(p.y, q.y)) << what << ": " << first_diff(p.y, q.y);
  }
};

// Shapes that take every column group and row step of every member (groups
// of 4/2/1, pairs and odd columns, steps of 32/16/8/4/2/1, masked
// remainders), block edges of the buffered roads (1000 rows, 128 columns),
// with both parities of lda, negative and non-unit strides, and A, x, y at
// 16-byte, 8-byte and 4-byte offsets.
TEST_P(CgemvMember, MatchesItsReferenceBitForBit) {
  std::mt19937_64 g(11);
  struct shape { int64_t m, n; };
  const shape shapes[] = {{1, 1}, {2, 3}, {3, 7}, {4, 5}, {7, 6}, {8, 9}, {9, 2}, {15, 4},
                          {16, 1}, {17, 3}, {24, 2}, {25, 5}, {31, 1}, {32, 2}, {36, 1}, {40, 3},
                          {63, 8}, {1001, 3}, {5, 129}, {33, 257}};
  struct strides { int64_t incx, incy; };
  const strides incs[] = {{1, 1}, {2, 1}, {1, -1}, {-3, 2}};
  struct offsets { int64_t a, x, y; };
  const offsets offs[] = {{0, 0, 0}, {2, 2, 2}, {2, 0, 2}, {1, 1, 1}, {0, 1, 0}};
  for (const shape& s : shapes)
    for (char op : {'N', 'T', 'C'})
      for (const strides& in : incs)
        for (const offsets& o : offs)
          for (int64_t extra : {0, 1}) {
            if (s.m * s.n > 3000 && (o.a != 0 || extra != 0)) continue;  // keep it quick
            problem p = make_problem(g, op, s.m, s.n, s.m + extra, in.incx, in.incy, o.a, o.x, o.y);
            expect_as_reference(p, std::string(1, op) + " m=" + std::to_string(s.m) +
                                       " n=" + std::to_string(s.n) + " lda=" +
                                       std::to_string(p.lda) + " incx=" + std::to_string(in.incx) +
                                       " incy=" + std::to_string(in.incy) + " aoff=" +
                                       std::to_string(o.a) + " xoff=" + std::to_string(o.x));
            if (HasFatalFailure()) return;
          }
}

// The same matrix values stored with an even and with an odd lda.
TEST_P(CgemvMember, EvenLdaEqualsOddLda) {
  std::mt19937_64 g(12);
  for (char op : {'N', 'T', 'C'})
    for (int64_t m : {5, 6, 19}) {
      problem odd = make_problem(g, op, m, 7, m % 2 ? m : m + 1, 1, 1);
      problem even = odd;
      even.lda = odd.lda + 1;
      even.a.assign(static_cast<size_t>(2 * even.lda * 7 + 8), 7.0f);
      for (int64_t j = 0; j < 7; ++j)
        for (int64_t i = 0; i < 2 * m; ++i) even.a[2 * j * even.lda + i] = odd.a[2 * j * odd.lda + i];
      odd.call(GetParam().fn);
      even.call(GetParam().fn);
      EXPECT_TRUE(same_bits(odd.y, even.y)) << op << " m=" << m;
    }
}

// ---- the contract ---------------------------------------------------------------

constexpr float qnan = std::numeric_limits<float>::quiet_NaN();

// A and x on pages that may not be read; y ordinary.
struct unreadable_operands {
  guarded ga{4096}, gx{4096};
  problem p;
  unreadable_operands(char trans, float ar, float ai, float br, float bi) {
    p.trans = trans;
    p.m = 3;
    p.n = 2;
    p.lda = 3;
    p.alpha[0] = ar;
    p.alpha[1] = ai;
    p.beta[0] = br;
    p.beta[1] = bi;
    p.y = {qnan, 1.0f, 2.0f, INFINITY, -3.0f, 4.0f, 5.0f, 6.0f};
    ga.lock();
    gx.lock();
  }
  void call(qvn::cgemv_sig* f) {
    const char tr[2] = {p.trans, 0};
    f(tr, &p.m, &p.n, p.alpha, ga.at_start(), &p.lda, gx.at_start(), &p.incx, p.beta, p.y.data(),
      &p.incy);
  }
};

TEST_P(CgemvMember, AlphaZeroBetaOneReadsNothing) {
  for (char op : {'N', 'T', 'C'}) {
    unreadable_operands u(op, -0.0f, 0.0f, 1.0f, -0.0f);
    const std::vector<float> before = u.p.y;
    u.call(GetParam().fn);
    EXPECT_TRUE(same_bits(u.p.y, before)) << op;
  }
}

TEST_P(CgemvMember, AlphaZeroBetaZeroClearsYWithoutReadingIt) {
  for (int64_t incy : {1, 2, -1}) {
    unreadable_operands u('T', 0.0f, 0.0f, 0.0f, -0.0f);
    u.p.incy = incy;
    u.call(GetParam().fn);
    const int64_t touched = 2 * (1 + (2 - 1) * std::abs(incy));
    for (int64_t k = 0; k < 8; ++k) {
      const bool written = k < touched && (k / 2) % std::abs(incy) == 0;
      if (written) {
        EXPECT_EQ(u.p.y[k], 0.0f) << "incy " << incy << " float " << k;
        EXPECT_FALSE(std::signbit(u.p.y[k]));
      }
    }
  }
}

TEST_P(CgemvMember, AlphaZeroScalesYByBetaOnly) {
  unreadable_operands u('N', 0.0f, 0.0f, 2.0f, 0.0f);
  u.p.y = {1.0f, -2.0f, 3.0f, 4.0f, -5.0f, 6.0f, 7.0f, 8.0f};
  u.call(GetParam().fn);
  const std::vector<float> want = {2.0f, -4.0f, 6.0f, 8.0f, -10.0f, 12.0f, 7.0f, 8.0f};
  EXPECT_TRUE(same_bits(u.p.y, want)) << first_diff(u.p.y, want);
}

TEST_P(CgemvMember, EmptyShapesTouchNothing) {
  std::mt19937_64 g(13);
  for (auto mn : {std::pair<int64_t, int64_t>{0, 4}, {4, 0}}) {
    problem p = make_problem(g, 'N', 4, 4, 4, 1, 1);
    p.m = mn.first;
    p.n = mn.second;
    p.beta[0] = p.beta[1] = 0.0f;
    p.y[0] = qnan;
    const std::vector<float> before = p.y;
    p.call(GetParam().fn);
    EXPECT_TRUE(same_bits(p.y, before));
  }
}

TEST_P(CgemvMember, NanScalarsPropagate) {
  std::mt19937_64 g(14);
  for (int which = 0; which < 2; ++which) {
    problem p = make_problem(g, 'T', 5, 3, 5, 1, 1);
    (which == 0 ? p.alpha : p.beta)[1] = qnan;
    p.call(GetParam().fn);
    for (int64_t k = 0; k < 6; ++k) EXPECT_TRUE(std::isnan(p.y[k])) << which << " float " << k;
  }
}

// Only the first letter counts; everything that is neither N nor T is A^H.
TEST_P(CgemvMember, TransLetters) {
  std::mt19937_64 g(15);
  const problem base = make_problem(g, 'N', 6, 6, 6, 1, 1);
  const auto run = [&](char t) {
    problem p = base;
    p.trans = t;
    p.call(GetParam().fn);
    return p.y;
  };
  EXPECT_TRUE(same_bits(run('n'), run('N')));
  EXPECT_TRUE(same_bits(run('t'), run('T')));
  const std::vector<float> c = run('C');
  for (char t : {'c', 'X', ' ', 'R'}) EXPECT_TRUE(same_bits(run(t), c)) << "'" << t << "'";
  EXPECT_FALSE(same_bits(run('T'), c));
}

// Guard pages right after the last element of A, x and y, and right before
// the first: row counts at multiples of 16 and one below and above them.
TEST_P(CgemvMember, StaysInsideItsOperands) {
  std::mt19937_64 g(16);
  for (int64_t m : {1, 3, 4, 7, 8, 15, 16, 17, 31, 33})
    for (char op : {'N', 'T', 'C'})
      for (int64_t incx : {1, 2})
        for (bool at_end : {true, false}) {
          const int64_t n = 3;
          problem p = make_problem(g, op, m, n, m, incx, 1);
          const size_t na = static_cast<size_t>(2 * m * n);
          const size_t nx = static_cast<size_t>(2 * (1 + (p.lenx() - 1) * incx));
          const size_t ny = static_cast<size_t>(2 * p.leny());
          guarded ga(na * 4), gx(nx * 4), gy(ny * 4);
          float* a = at_end ? ga.at_end(na) : ga.at_start();
          float* x = at_end ? gx.at_end(nx) : gx.at_start();
          float* y = at_end ? gy.at_end(ny) : gy.at_start();
          std::memcpy(a, p.a.data(), na * 4);
          std::memcpy(x, p.x.data(), nx * 4);
          std::memcpy(y, p.y.data(), ny * 4);
          // The reference on the same addresses (some members' sums follow
          // the alignment of A), then the member on the original y.
          const char tr[2] = {op, 0};
          GetParam().ref(tr, &p.m, &p.n, p.alpha, a, &p.lda, x, &p.incx, p.beta, y, &p.incy);
          const std::vector<float> want(y, y + ny);
          std::memcpy(y, p.y.data(), ny * 4);
          GetParam().fn(tr, &p.m, &p.n, p.alpha, a, &p.lda, x, &p.incx, p.beta, y, &p.incy);
          EXPECT_EQ(std::memcmp(y, want.data(), ny * 4), 0) << op << " m=" << m;
        }
}

// Against a long-double evaluation of alpha*op(A)*x + beta*y: the error of
// each element bounded by a few units of the sum of the magnitudes.
TEST_P(CgemvMember, AccurateAgainstLongDouble) {
  std::mt19937_64 g(17);
  struct shape { int64_t m, n; };
  for (const shape s : {shape{37, 29}, shape{300, 170}, shape{1203, 5}, shape{3000, 3000}})
    for (char op : {'N', 'T', 'C'})
      for (int64_t inc : {1, 2, -1, -3}) {
        // One full-size case per direction keeps the run short.
        if (s.m == 3000 && (inc != 1 || op == 'T')) continue;
        problem p = make_problem(g, op, s.m, s.n, s.m + 3, inc, -inc);
        const auto at = [](const std::vector<float>& v, int64_t k) {
          return std::complex<long double>(v[2 * k], v[2 * k + 1]);
        };
        const int64_t lx = p.lenx(), ly = p.leny();
        const int64_t x0 = p.incx < 0 ? (1 - lx) * p.incx : 0, y0 = p.incy < 0 ? (1 - ly) * p.incy : 0;
        std::vector<std::complex<long double>> want(ly);
        std::vector<long double> mag(ly);
        const std::complex<long double> al(p.alpha[0], p.alpha[1]), be(p.beta[0], p.beta[1]);
        for (int64_t k = 0; k < ly; ++k) {
          const auto yk = at(p.y, y0 + k * p.incy);
          want[k] = be * yk;
          mag[k] = std::abs(be) * std::abs(yk);
        }
        for (int64_t j = 0; j < s.n; ++j)
          for (int64_t i = 0; i < s.m; ++i) {
            auto aij = at(p.a, i + j * p.lda);
            if (op == 'C') aij = std::conj(aij);
            const int64_t xi = op == 'N' ? j : i, yi = op == 'N' ? i : j;
            const auto t = al * aij * at(p.x, x0 + xi * p.incx);
            want[yi] += t;
            mag[yi] += std::abs(al) * std::abs(aij) * std::abs(at(p.x, x0 + xi * p.incx));
          }
        p.call(GetParam().fn);
        const long double eps = std::numeric_limits<float>::epsilon();
        const long double len = static_cast<long double>(op == 'N' ? s.n : s.m);
        for (int64_t k = 0; k < ly; ++k) {
          const auto got = at(p.y, y0 + k * p.incy);
          ASSERT_LE(std::abs(got - want[k]), 4 * (len + 4) * eps * mag[k] + 1e-30L)
              << op << " m=" << s.m << " inc=" << inc << " element " << k;
        }
      }
}

INSTANTIATE_TEST_SUITE_P(All, CgemvMember, testing::ValuesIn(members), member_name);

}  // namespace

}  // namespace test_cgemv_members

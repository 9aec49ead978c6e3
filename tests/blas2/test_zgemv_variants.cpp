// ZGEMV variants: the contract, bitwise agreement with the reference
// programs, the design's worked values, road equivalences, accuracy and
// bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas2/gemv/zgemv_ref.h"
#include "blas2/zgemv.h"
#include "support/targets.h"
#include "support/guard_pages.h"

namespace test_zgemv_variants {

namespace {

using qvn::ref::zfamily;
using qvn_test::target;
using zfn = void (*)(const char*, const int64_t*, const int64_t*, const double*, const double*,
                     const int64_t*, const double*, const int64_t*, const double*, double*,
                     const int64_t*);

struct variant {
  const char* name;
  target tgt;
  zfn fn;
  zfamily fam;
};

const variant kVariants[] = {
    {"def", target::def, &qvn::def::zgemv_def, zfamily::def},
    {"cbwr", target::cbwr, &qvn::cbwr::zgemv_cbwr, zfamily::def},
    {"mc", target::mc, &qvn::mc::zgemv_mc, zfamily::mc},
    {"mc3", target::mc3, &qvn::mc3::zgemv_mc3, zfamily::sse3},
    {"avx", target::avx, &qvn::avx::zgemv_avx, zfamily::sse3},
    {"avx2", target::avx2, &qvn::avx2::zgemv_avx2, zfamily::avx2},
    {"avx512", target::avx512, &qvn::avx512::zgemv_avx512, zfamily::avx512},
    {"avx512_tkr", target::avx512_tkr, &qvn::avx512_tkr::zgemv_avx512_tkr, zfamily::avx512_tkr},
};

void PrintTo(const variant& v, std::ostream* os) { *os << v.name; }

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Random values over many binades and both signs, so that every change of
// association or fusion shows in the last bits.
std::vector<double> rand_vec(std::mt19937_64& g, size_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(-8, 8);
  std::vector<double> v(n);
  for (auto& d : v) d = std::ldexp(u(g), e(g));
  return v;
}

// A call on freshly made data, run by a variant and by its reference.
struct problem {
  char trans = 'N';
  int64_t m = 1, n = 1, lda = 1, incx = 1, incy = 1;
  double alpha[2] = {1.0, 0.0}, beta[2] = {1.0, 0.0};
  int64_t lenx() const { return trans == 'N' ? n : m; }
  int64_t leny() const { return trans == 'N' ? m : n; }
};

// Arrays with room in front, so callers can shift them by whole doubles.
struct arrays {
  std::vector<double> a, x, y;
};

arrays make_arrays(const problem& p, std::mt19937_64& g) {
  arrays r;
  r.a = rand_vec(g, static_cast<size_t>(2 * p.lda * p.n + 8));
  r.x = rand_vec(g, static_cast<size_t>(2 * (1 + (p.lenx() - 1) * std::llabs(p.incx)) + 8));
  r.y = rand_vec(g, static_cast<size_t>(2 * (1 + (p.leny() - 1) * std::llabs(p.incy)) + 8));
  return r;
}

// Runs fn (a variant or, with fam, the reference) on copies of the arrays
// shifted by sa, sx, sy doubles; returns y.
std::vector<double> run(const problem& p, const arrays& d, zfn fn, const zfamily* fam, int sa = 0,
                        int sx = 0, int sy = 0) {
  // 16-byte-aligned storage so that shifts fix the alignment exactly.
  auto place = [](const std::vector<double>& v, int s, std::vector<double>* store) {
    store->assign(v.size() + 4, 0.0);
    double* base = store->data();
    if (reinterpret_cast<uintptr_t>(base) % 16) ++base;
    std::copy(v.begin(), v.end(), base + s);
    return base + s;
  };
  std::vector<double> sta, stx, sty;
  const double* a = place(d.a, sa, &sta);
  const double* x = place(d.x, sx, &stx);
  double* y = place(d.y, sy, &sty);
  const char t[2] = {p.trans, 0};
  if (fam) qvn::ref::zgemv_ref(*fam, t, &p.m, &p.n, p.alpha, a, &p.lda, x, &p.incx, p.beta, y, &p.incy);
  else fn(t, &p.m, &p.n, p.alpha, a, &p.lda, x, &p.incx, p.beta, y, &p.incy);
  return std::vector<double>(y, y + d.y.size());
}

class Zgemv : public ::testing::TestWithParam<variant> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().tgt); }
  std::vector<double> var(const problem& p, const arrays& d, int sa = 0, int sx = 0, int sy = 0) {
    return run(p, d, GetParam().fn, nullptr, sa, sx, sy);
  }
  std::vector<double> ref(const problem& p, const arrays& d, int sa = 0, int sx = 0, int sy = 0) {
    return run(p, d, nullptr, &GetParam().fam, sa, sx, sy);
  }
};

// ---- guard pages ----------------------------------------------------------

// `count` doubles that end flush against an inaccessible page (or start
// flush after one), so any read or write beyond them faults.
struct guarded : qvn_test::guarded_array<double> {
  guarded(size_t count, bool at_end) : guarded_array(count, at_end), p(data) {}
  double* p;
};

// A whole page nobody may touch, for arguments that must not be read.
struct no_access {
  const double* p() const { return static_cast<const double*>(qvn_test::no_access_page()); }
};

// ---- the contract ----------------------------------------------------------

TEST_P(Zgemv, EmptyShapesReadNothingAndLeaveYAlone) {
  no_access na;
  const int64_t cases[][2] = {{0, 3}, {3, 0}, {0, 0}};
  for (auto& mn : cases) {
    double y[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int64_t lda = 3, inc = 1;
    // alpha, beta, A and x are all unreadable: nothing beyond m and n is read.
    GetParam().fn("N", &mn[0], &mn[1], na.p(), na.p(), &lda, na.p(), &inc, na.p(), y, &inc);
    const double want[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, std::memcmp(y, want, sizeof y)) << mn[0] << "x" << mn[1];
  }
}

TEST_P(Zgemv, AlphaZeroBetaOneLeavesYAndNeverReadsAOrX) {
  no_access na;
  const double alphas[][2] = {{0.0, 0.0}, {-0.0, 0.0}, {0.0, -0.0}};
  const double beta[2] = {1.0, -0.0};
  for (auto& al : alphas) {
    for (const char* t : {"N", "T", "C"}) {
      double y[6] = {NAN, 1, INFINITY, 2, 3, -0.0};
      double want[6];
      std::memcpy(want, y, sizeof y);
      const int64_t m = 3, n = 3, lda = 3, inc = -1;
      GetParam().fn(t, &m, &n, al, na.p(), &lda, na.p(), &inc, beta, y, &inc);
      EXPECT_EQ(0, std::memcmp(y, want, sizeof y)) << t;
    }
  }
}

TEST_P(Zgemv, AlphaZeroAppliesOnlyBeta) {
  no_access na;
  const double al[2] = {0.0, 0.0};
  struct beta_case {
    double beta[2];
    double want[8];
  } cases[] = {
      // beta zero writes zeros without reading y: NaN and infinity vanish.
      {{0.0, 0.0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{-0.0, 0.0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{2.0, 0.0}, {2, 4, 6, 8, 10, 12, 14, 16}},
  };
  for (auto& bc : cases) {
    for (int64_t inc : {1, 2, -1}) {
      std::vector<double> y(16, 0.0);
      for (int k = 0; k < 4; ++k) {
        const int64_t at = inc > 0 ? k * inc : (3 - k);
        y[2 * at] = bc.beta[0] == 2.0 ? 2.0 * k + 1 : NAN;
        y[2 * at + 1] = bc.beta[0] == 2.0 ? 2.0 * k + 2 : INFINITY;
      }
      const int64_t m = 4, n = 2, lda = 4, one = 1;
      GetParam().fn("N", &m, &n, al, na.p(), &lda, na.p(), &one, bc.beta, y.data(), &inc);
      for (int k = 0; k < 4; ++k) {
        const int64_t at = inc > 0 ? k * inc : (3 - k);
        EXPECT_EQ(bc.want[2 * k], y[2 * at]) << "inc " << inc;
        EXPECT_EQ(bc.want[2 * k + 1], y[2 * at + 1]) << "inc " << inc;
        EXPECT_FALSE(std::signbit(y[2 * at])) << "inc " << inc;
      }
    }
  }
}

TEST_P(Zgemv, NanScalarsPropagate) {
  std::mt19937_64 g(7);
  problem p;
  p.m = 5, p.n = 3, p.lda = 5;
  const arrays d = make_arrays(p, g);
  for (const char t : {'N', 'T', 'C'}) {
    p.trans = t;
    p.alpha[0] = NAN, p.alpha[1] = 0.0, p.beta[0] = 1.0, p.beta[1] = 0.0;
    const auto ya = var(p, d);
    for (int64_t k = 0; k < p.leny(); ++k) EXPECT_TRUE(std::isnan(ya[2 * k])) << t;
    p.alpha[0] = 0.0, p.beta[0] = 1.0, p.beta[1] = NAN;  // neither zero nor one
    const auto yb = var(p, d);
    for (int64_t k = 0; k < p.leny(); ++k) EXPECT_TRUE(std::isnan(yb[2 * k + 1])) << t;
  }
}

TEST_P(Zgemv, OnlyTheFirstLetterOfTransCounts) {
  std::mt19937_64 g(11);
  problem p;
  p.m = 6, p.n = 6, p.lda = 7;
  const arrays d = make_arrays(p, g);
  auto with = [&](char c) {
    p.trans = c;
    return var(p, d);
  };
  EXPECT_TRUE(same_bits(with('N'), with('n')));
  EXPECT_TRUE(same_bits(with('T'), with('t')));
  const auto yc = with('C');
  EXPECT_FALSE(same_bits(yc, with('T')));
  for (char c : {'c', 'X', ' ', 'R'}) EXPECT_TRUE(same_bits(yc, with(c))) << "'" << c << "'";
}

// ---- bitwise against the reference programs -------------------------------

TEST_P(Zgemv, MatchesItsReferenceBitwise) {
  std::mt19937_64 g(1234);
  const int64_t ms[] = {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 16, 17, 33, 40};
  const int64_t ns[] = {1, 2, 3, 4, 5, 6, 7, 9};
  const int64_t incs[][2] = {{1, 1}, {2, 1}, {1, 2}, {-1, -3}, {-2, 1}};
  for (const char t : {'N', 'T', 'C'})
    for (int64_t m : ms)
      for (int64_t n : ns)
        for (auto& inc : incs) {
          problem p;
          p.trans = t, p.m = m, p.n = n, p.lda = m + (n % 2), p.incx = inc[0], p.incy = inc[1];
          p.alpha[0] = 0.75, p.alpha[1] = -1.25, p.beta[0] = 0.5, p.beta[1] = 0.375;
          const arrays d = make_arrays(p, g);
          ASSERT_TRUE(same_bits(var(p, d), ref(p, d)))
              << t << " m=" << m << " n=" << n << " incx=" << inc[0] << " incy=" << inc[1];
        }
}

// Shapes across the 1000-row and 128-column blocks of the buffered roads.
TEST_P(Zgemv, MatchesItsReferenceAcrossBlocks) {
  std::mt19937_64 g(99);
  const int64_t shapes[][2] = {{1001, 3}, {1003, 130}, {2500, 5}, {13, 129}};
  for (const char t : {'N', 'T', 'C'})
    for (auto& s : shapes)
      for (int64_t inc : {1, 2}) {
        problem p;
        p.trans = t, p.m = s[0], p.n = s[1], p.lda = s[0] + 1, p.incx = inc, p.incy = 1;
        p.alpha[0] = -0.5, p.alpha[1] = 1.5, p.beta[0] = 1.0, p.beta[1] = 0.0;
        const arrays d = make_arrays(p, g);
        ASSERT_TRUE(same_bits(var(p, d), ref(p, d))) << t << " m=" << s[0] << " n=" << s[1] << " inc=" << inc;
      }
}

// Elements 8 bytes off a 16-byte boundary (the mc N kernel's straddled
// cases) and a vector 4 bytes off an 8-byte boundary (mc's buffered road).
TEST_P(Zgemv, MatchesItsReferenceAtEveryAlignment) {
  std::mt19937_64 g(5);
  for (const char t : {'N', 'T', 'C'})
    for (int64_t m : {1, 2, 5, 8, 9, 13})
      for (int64_t n : {1, 2, 3, 4, 7})
        for (int sa : {0, 1})
          for (int sy : {0, 1}) {
            problem p;
            p.trans = t, p.m = m, p.n = n, p.lda = m;
            p.alpha[0] = 1.5, p.alpha[1] = -0.25;
            const arrays d = make_arrays(p, g);
            ASSERT_TRUE(same_bits(var(p, d, sa, 0, sy), ref(p, d, sa, 0, sy)))
                << t << " m=" << m << " n=" << n << " sa=" << sa << " sy=" << sy;
          }
  // x 4 bytes off: only the mc variant changes road for it.
  problem p;
  p.m = 9, p.n = 5, p.lda = 9;
  const arrays d = make_arrays(p, g);
  std::vector<unsigned char> raw(d.x.size() * sizeof(double) + 16);
  unsigned char* xb = raw.data() + (16 - reinterpret_cast<uintptr_t>(raw.data()) % 16) % 16 + 4;
  std::memcpy(xb, d.x.data(), d.x.size() * sizeof(double));
  const double* xm = reinterpret_cast<const double*>(xb);
  for (const char t : {'N', 'T'}) {
    const char tr[2] = {t, 0};
    std::vector<double> yv = d.y, yr = d.y;
    GetParam().fn(tr, &p.m, &p.n, p.alpha, d.a.data(), &p.lda, xm, &p.incx, p.beta, yv.data(), &p.incy);
    qvn::ref::zgemv_ref(GetParam().fam, tr, &p.m, &p.n, p.alpha, d.a.data(), &p.lda, xm, &p.incx,
                        p.beta, yr.data(), &p.incy);
    EXPECT_TRUE(same_bits(yv, yr)) << t;
  }
}

// ---- road and layout invariances ------------------------------------------

// With 16-byte elements every column starts on the same 16-byte grid, so the
// parity of lda changes nothing.
TEST_P(Zgemv, EvenLdaEqualsOddLda) {
  std::mt19937_64 g(3);
  for (const char t : {'N', 'T', 'C'}) {
    problem p;
    p.trans = t, p.m = 11, p.n = 7, p.lda = 12;
    const arrays d = make_arrays(p, g);
    problem q = p;
    q.lda = 13;
    arrays e = d;
    e.a.assign(static_cast<size_t>(2 * q.lda * q.n + 8), 0.0);
    for (int64_t j = 0; j < p.n; ++j)
      std::memcpy(&e.a[2 * j * q.lda], &d.a[2 * j * p.lda], 2 * p.m * sizeof(double));
    EXPECT_TRUE(same_bits(var(p, d), var(q, e))) << t;
  }
}

// Op N gives the same bits on the direct and the buffered road for every
// variant but mc (whose N kernel order follows the alignment of its y).
TEST_P(Zgemv, OpNDirectRoadEqualsBufferedRoad) {
  if (GetParam().fam == zfamily::mc) GTEST_SKIP() << "mc's op N order depends on the road";
  std::mt19937_64 g(17);
  for (int64_t m : {7, 1003, 2500}) {
    problem p;
    p.trans = 'N', p.m = m, p.n = 130, p.lda = m;
    const arrays d = make_arrays(p, g);
    problem q = p;
    q.incx = 2, q.incy = 2;
    arrays e = make_arrays(q, g);
    for (int64_t k = 0; k < p.n; ++k) std::memcpy(&e.x[4 * k], &d.x[2 * k], 2 * sizeof(double));
    for (int64_t k = 0; k < p.m; ++k) std::memcpy(&e.y[4 * k], &d.y[2 * k], 2 * sizeof(double));
    e.a = d.a;
    const auto y1 = var(p, d), y2 = var(q, e);
    for (int64_t k = 0; k < p.m; ++k)
      ASSERT_EQ(0, std::memcmp(&y1[2 * k], &y2[4 * k], 2 * sizeof(double))) << "m=" << m << " row " << k;
  }
}

TEST(ZgemvBaseline, UnitKernelsEqualStridedKernelsAndCbwrEqualsDef) {
  QVN_REQUIRE_TARGET(target::def);
  std::mt19937_64 g(21);
  problem p;
  p.m = 9, p.n = 7, p.lda = 10;
  p.alpha[0] = 0.3, p.alpha[1] = 0.7;
  const arrays d = make_arrays(p, g);
  const int64_t one = 1;
  const double cone[2] = {1.0, 0.0};
  const zfn units[] = {&qvn::def::zgemv_kernel_n_unit_def, &qvn::def::zgemv_kernel_t_unit_def,
                       &qvn::def::zgemv_kernel_c_unit_def};
  const zfn strided[] = {&qvn::def::zgemv_kernel_n_strided_def, &qvn::def::zgemv_kernel_t_strided_def,
                         &qvn::def::zgemv_kernel_c_strided_def};
  for (int k = 0; k < 3; ++k) {
    std::vector<double> y1 = d.y, y2 = d.y;
    units[k]("N", &p.m, &p.n, p.alpha, d.a.data(), &p.lda, d.x.data(), &one, cone, y1.data(), &one);
    strided[k]("N", &p.m, &p.n, p.alpha, d.a.data(), &p.lda, d.x.data(), &one, cone, y2.data(), &one);
    EXPECT_TRUE(same_bits(y1, y2)) << k;
  }
  // The reproducible variant: the bits of def, wherever the data sit.
  for (const char t : {'N', 'T', 'C'}) {
    p.trans = t;
    const auto want = run(p, d, &qvn::def::zgemv_def, nullptr);
    for (int s = 0; s < 2; ++s) {
      const auto got = run(p, d, &qvn::cbwr::zgemv_cbwr, nullptr, s, 1 - s, s);
      EXPECT_TRUE(same_bits(want, got)) << t << " shift " << s;
    }
  }
}

// ---- the design's worked values --------------------------------------------

// y(0) of one call, 1x1 unless the arrays say otherwise.
std::vector<double> call1(zfn fn, char t, int64_t m, int64_t n, std::vector<double> a,
                          std::vector<double> x, std::vector<double> al, std::vector<double> be,
                          std::vector<double> y) {
  const char tr[2] = {t, 0};
  const int64_t lda = m, one = 1;
  fn(tr, &m, &n, al.data(), a.data(), &lda, x.data(), &one, be.data(), y.data(), &one);
  return y;
}

TEST_P(Zgemv, WorkedValues) {
  const zfn f = GetParam().fn;
  const bool fused = GetParam().fam == zfamily::avx2 || GetParam().fam == zfamily::avx512 ||
                     GetParam().fam == zfamily::avx512_tkr;
  const double e30 = std::ldexp(1.0, -30), e29 = std::ldexp(1.0, -29), e53 = std::ldexp(1.0, 53);
  const double e60 = std::ldexp(1.0, -60);
  // Beta pass: separately rounded products cancel exactly; the split product
  // keeps the fused remainder 2^-60.
  auto y = call1(f, 'N', 1, 1, {0, 0}, {0, 0}, {0, 0}, {1 + e30, 1 + e29}, {1 + e30, 1.0});
  EXPECT_EQ(fused ? e60 : 0.0, y[0]);
  // The same numbers in the product pass, A*x with alpha one.
  for (const char t : {'N', 'T'}) {
    y = call1(f, t, 1, 1, {1 + e30, 1.0}, {1 + e30, 1 + e29}, {1, 0}, {1, 0}, {0, 0});
    if (!fused) {
      EXPECT_EQ(0.0, y[0]) << t;
    }
  }
  // Sums start from the first product: -0.0 survives M = 1 in op T. (Op C
  // combines Srr + Sii = -0.0 + 0.0, which is +0.0 whatever the start.)
  y = call1(f, 'T', 1, 1, {-0.0, 0.0}, {1, 0}, {1, 0}, {1, 0}, {-0.0, 0.0});
  if (!fused) {
    EXPECT_TRUE(std::signbit(y[0]));
  }
  // Op N adds the columns in their natural order.
  std::vector<double> ones = {1, 0, 1, 0, 1, 0, 1, 0};
  y = call1(f, 'N', 1, 4, ones, {1, 0, 1, 0, e53, 0, -e53, 0}, {1, 0}, {1, 0}, {0, 0});
  EXPECT_EQ(2.0, y[0]);
  y = call1(f, 'N', 1, 4, ones, {e53, 0, 1, 0, 1, 0, -e53, 0}, {1, 0}, {1, 0}, {0, 0});
  EXPECT_EQ(0.0, y[0]);
  // Column sums in row order: ((2^53 + 1) - 2^53) + 1 = 1 (a single running
  // sum); the lane sums of the FMA members pair rows 0 and 2 instead.
  y = call1(f, 'T', 4, 1, ones, {e53, 0, 1, 0, -e53, 0, 1, 0}, {1, 0}, {1, 0}, {0, 0});
  if (!fused) {
    EXPECT_EQ(1.0, y[0]);
  }
  // Alpha meets x first in op N (overflow), the finished sum in op T/C.
  const double tiny = std::ldexp(1.0, -600), big = std::ldexp(1.0, 600);
  y = call1(f, 'N', 1, 1, {tiny, 0}, {big, 0}, {big, 0}, {1, 0}, {0, 0});
  EXPECT_TRUE(std::isinf(y[0]));
  for (const char t : {'T', 'C'}) {
    y = call1(f, t, 1, 1, {tiny, 0}, {big, 0}, {big, 0}, {1, 0}, {0, 0});
    EXPECT_EQ(big, y[0]) << t;
    EXPECT_EQ(0.0, y[1]) << t;
  }
  // Conjugation: A = i everywhere, x = 1: T sums to (0, M), C to (0, -M).
  std::vector<double> ai(2 * 6, 0.0), xo(2 * 6, 0.0);
  for (int i = 0; i < 6; ++i) ai[2 * i + 1] = 1.0, xo[2 * i] = 1.0;
  y = call1(f, 'T', 6, 1, ai, xo, {1, 0}, {1, 0}, {0, 0});
  EXPECT_EQ(6.0, y[1]);
  y = call1(f, 'C', 6, 1, ai, xo, {1, 0}, {1, 0}, {0, 0});
  EXPECT_EQ(-6.0, y[1]);
  // Op C with A(i, j) = (a, +0.0) forms its term with (a, -0.0).
  y = call1(f, 'C', 1, 1, {2.0, 0.0}, {1.0, 0.0}, {1, 0}, {1, 0}, {-0.0, -0.0});
  EXPECT_EQ(2.0, y[0]);
}

// The FMA members' lane sums, by hand: p0..p2 the terms of one column.
TEST(ZgemvLanes, TkrSumsTheLastRowsApartAvx512InLanes) {
  const double e53 = std::ldexp(1.0, 53);
  // Terms 2^53, 1, -2^53 (rows 0..2), x = 1, alpha = 1, N = 2 (pair columns).
  const std::vector<double> a = {e53, 0, 1, 0, -e53, 0, e53, 0, 1, 0, -e53, 0};
  const std::vector<double> x = {1, 0, 1, 0, 1, 0};
  const int64_t m = 3, n = 2, lda = 3, one = 1;
  const double al[2] = {1, 0}, be[2] = {1, 0};
  struct c {
    target t;
    zfn fn;
    double want;
  } cases[] = {
      // tkr direct: r = ((p0 + p1) + p2) = 0; avx512: (p0 + p2) + p1 = 1.
      {target::avx512_tkr, &qvn::avx512_tkr::zgemv_avx512_tkr, 0.0},
      {target::avx512, &qvn::avx512::zgemv_avx512, 1.0},
      // avx2 pair, M < 4: a running sum from zero: 0.
      {target::avx2, &qvn::avx2::zgemv_avx2, 0.0},
  };
  for (auto& k : cases) {
    if (!qvn_test::can_run(k.t)) continue;
    std::vector<double> y(4, 0.0);
    k.fn("T", &m, &n, al, a.data(), &lda, x.data(), &one, be, y.data(), &one);
    EXPECT_EQ(k.want, y[0]) << qvn_test::target_name(k.t);
    EXPECT_EQ(k.want, y[2]) << qvn_test::target_name(k.t);
  }
}

// ---- accuracy ----------------------------------------------------------------

TEST_P(Zgemv, AccurateAgainstLongDouble) {
  std::mt19937_64 g(77);
  struct shape {
    int64_t m, n, incx, incy;
  } shapes[] = {{37, 23, 1, 1}, {120, 61, 2, -1}, {1500, 9, -3, 2}, {1, 300, -1, -3}};
  for (const char t : {'N', 'T', 'C'})
    for (auto& s : shapes) {
      problem p;
      p.trans = t, p.m = s.m, p.n = s.n, p.lda = s.m + 3, p.incx = s.incx, p.incy = s.incy;
      p.alpha[0] = 0.5, p.alpha[1] = -2.0, p.beta[0] = -1.0, p.beta[1] = 0.25;
      const arrays d = make_arrays(p, g);
      const auto y = var(p, d);
      // Long-double reference on logical elements.
      const int64_t lx = p.lenx(), ly = p.leny();
      auto xi = [&](int64_t k) { return 2 * (p.incx > 0 ? k * p.incx : (k - lx + 1) * p.incx); };
      auto yi = [&](int64_t k) { return 2 * (p.incy > 0 ? k * p.incy : (k - ly + 1) * p.incy); };
      for (int64_t k = 0; k < ly; ++k) {
        long double sr = 0, si = 0, mag = 0;
        for (int64_t l = 0; l < lx; ++l) {
          const int64_t i = t == 'N' ? k : l, j = t == 'N' ? l : k;
          long double ar = d.a[2 * (i + j * p.lda)], ai = d.a[2 * (i + j * p.lda) + 1];
          if (t == 'C') ai = -ai;
          const long double xr = d.x[xi(l)], xm = d.x[xi(l) + 1];
          sr += ar * xr - ai * xm, si += ar * xm + ai * xr;
          mag += std::fabs(ar) * std::fabs(xr) + std::fabs(ai) * std::fabs(xm) +
                 std::fabs(ar) * std::fabs(xm) + std::fabs(ai) * std::fabs(xr);
        }
        const long double yr = d.y[yi(k)], ym = d.y[yi(k) + 1];
        const long double wr = p.alpha[0] * sr - p.alpha[1] * si + p.beta[0] * yr - p.beta[1] * ym;
        const long double wi = p.alpha[0] * si + p.alpha[1] * sr + p.beta[0] * ym + p.beta[1] * yr;
        const long double tol = 4.0L * (lx + 4) * 0x1p-52L * (2.5L * mag + 2.0L * (std::fabs(yr) + std::fabs(ym)));
        ASSERT_LE(std::fabs(y[yi(k)] - wr), tol) << t << " m=" << s.m << " k=" << k;
        ASSERT_LE(std::fabs(y[yi(k) + 1] - wi), tol) << t << " m=" << s.m << " k=" << k;
      }
    }
}

// One large problem for every variant on the same data.
TEST(ZgemvLarge, ThreeThousandSquareAgreesWithLongDouble) {
  const int64_t m = 3000, n = 3000;
  std::mt19937_64 g(2024);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> a(static_cast<size_t>(2 * m * n)), x(2 * m);
  for (auto& v : a) v = u(g);
  for (auto& v : x) v = u(g);
  std::vector<long double> wr(n), wi(n);
  for (int64_t j = 0; j < n; ++j) {
    long double sr = 0, si = 0;
    for (int64_t i = 0; i < m; ++i) {
      const long double ar = a[2 * (i + j * m)], ai = a[2 * (i + j * m) + 1];
      sr += ar * x[2 * i] + ai * x[2 * i + 1];  // conj(A) * x
      si += ar * x[2 * i + 1] - ai * x[2 * i];
    }
    wr[j] = sr, wi[j] = si;
  }
  const double al[2] = {1, 0}, be[2] = {0, 0};
  const int64_t one = 1;
  for (const variant& v : kVariants) {
    if (!qvn_test::can_run(v.tgt)) continue;
    std::vector<double> y(2 * n, NAN);
    v.fn("C", &m, &n, al, a.data(), &m, x.data(), &one, be, y.data(), &one);
    for (int64_t j = 0; j < n; ++j) {
      ASSERT_NEAR(y[2 * j], static_cast<double>(wr[j]), 1e-10) << v.name << " j=" << j;
      ASSERT_NEAR(y[2 * j + 1], static_cast<double>(wi[j]), 1e-10) << v.name << " j=" << j;
    }
  }
}

// ---- bounds --------------------------------------------------------------------

// A, x and y flush against inaccessible pages, before and after, for row
// counts around every register width and row step (m mod 4 and mod 8 in
// {0, 1, width - 1}), on both roads.
TEST_P(Zgemv, StaysInsideItsOperands) {
  std::mt19937_64 g(31);
  for (const char t : {'N', 'T', 'C'})
    for (int64_t m : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33})
      for (int64_t n : {1, 2, 3})
        for (int64_t inc : {1, 2})
          for (bool at_end : {true, false}) {
            problem p;
            p.trans = t, p.m = m, p.n = n, p.lda = m, p.incx = inc, p.incy = 1;
            p.beta[0] = 0.5;
            const arrays d = make_arrays(p, g);
            const size_t na = static_cast<size_t>(2 * m * n);
            const size_t nx = static_cast<size_t>(2 * (1 + (p.lenx() - 1) * inc));
            const size_t ny = static_cast<size_t>(2 * p.leny());
            guarded ga(na, at_end), gx(nx, at_end), gy(ny, at_end);
            std::memcpy(ga.p, d.a.data(), na * sizeof(double));
            std::memcpy(gx.p, d.x.data(), nx * sizeof(double));
            std::memcpy(gy.p, d.y.data(), ny * sizeof(double));
            const char tr[2] = {t, 0};
            GetParam().fn(tr, &p.m, &p.n, p.alpha, ga.p, &p.lda, gx.p, &p.incx, p.beta, gy.p, &p.incy);
            std::vector<double> want(d.y.begin(), d.y.begin() + ny);
            qvn::ref::zgemv_ref(GetParam().fam, tr, &p.m, &p.n, p.alpha, ga.p, &p.lda, gx.p, &p.incx,
                                p.beta, want.data(), &p.incy);
            ASSERT_EQ(0, std::memcmp(gy.p, want.data(), ny * sizeof(double)))
                << t << " m=" << m << " n=" << n << " inc=" << inc;
          }
}

INSTANTIATE_TEST_SUITE_P(Variants, Zgemv, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<variant>& i) { return std::string(i.param.name); });

}  // namespace

}  // namespace test_zgemv_variants

// Every SGEMV member: the GEMV contract, bit-for-bit agreement with its
// reference program over shapes, increments and addresses, guard pages
// around the masked remainders, and accuracy against long double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas2/sgemv_cases.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace test_sgemv_members {

namespace {

using namespace sgemv_test;

const float qnan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// One call's data: A (lda x n), x and y as stored (span of their
// increments), each placed `shift` floats past a 64-byte boundary.
struct problem {
  char trans = 'N';
  int64_t m = 1, n = 1, lda = 1, incx = 1, incy = 1;
  float alpha = 1.25f, beta = 0.75f;
  int ash = 0, xsh = 0, ysh = 0;
  std::vector<float> a, x, y;

  int64_t lenx() const { return trans == 'N' || trans == 'n' ? n : m; }
  int64_t leny() const { return trans == 'N' || trans == 'n' ? m : n; }

  problem& fill(uint32_t seed) {
    a = values(static_cast<size_t>(lda * n), seed);
    x = values(span(lenx(), incx), seed + 1);
    y = values(span(leny(), incy), seed + 2);
    return *this;
  }

  static float* place(std::vector<float>& store, const std::vector<float>& v, int shift) {
    store.assign(v.size() + 32, 0.0f);
    const uintptr_t base = reinterpret_cast<uintptr_t>(store.data());
    float* p = reinterpret_cast<float*>((base + 63) & ~uintptr_t(63)) + shift;
    if (!v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(float));
    return p;
  }

  template <class F>
  std::vector<float> run(F&& fn) const {
    std::vector<float> sa, sx, sy;
    const float* pa = place(sa, a, ash);
    const float* px = place(sx, x, xsh);
    float* py = place(sy, y, ysh);
    const char t[2] = {trans, 0};
    fn(t, &m, &n, &alpha, pa, &lda, px, &incx, &beta, py, &incy);
    return std::vector<float>(py, py + y.size());
  }
};

std::string describe(const problem& p) {
  return std::string("trans ") + p.trans + " m " + std::to_string(p.m) + " n " +
         std::to_string(p.n) + " lda " + std::to_string(p.lda) + " incx " + std::to_string(p.incx) +
         " incy " + std::to_string(p.incy) + " shifts " + std::to_string(p.ash) + "/" +
         std::to_string(p.xsh) + "/" + std::to_string(p.ysh);
}

// The index of the first element whose bits differ, or -1.
int64_t first_difference(const std::vector<float>& u, const std::vector<float>& v) {
  if (u.size() != v.size()) return 0;
  for (size_t i = 0; i < u.size(); ++i)
    if (bits(u[i]) != bits(v[i])) return static_cast<int64_t>(i);
  return -1;
}

#define EXPECT_SAME_BITS(u, v, what)                                                             \
  do {                                                                                           \
    const int64_t at_ = first_difference(u, v);                                                  \
    EXPECT_EQ(at_, -1) << (what) << ": element " << at_ << " "                                   \
                       << (at_ >= 0 && static_cast<size_t>(at_) < (u).size() ? (u)[at_] : 0.0f)  \
                       << " vs "                                                                 \
                       << (at_ >= 0 && static_cast<size_t>(at_) < (v).size() ? (v)[at_] : 0.0f); \
  } while (0)

class SgemvMember : public ::testing::TestWithParam<member> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

// ---- the contract ----

// alpha = 0 never reads A or x: both lie on a page no access may touch.
TEST_P(SgemvMember, QuickReturnsAndBetaOnlyNeverReadAOrX) {
  const member& v = GetParam();
  struct row {
    int64_t m, n;
    float alpha, beta;
    const char* trans;
    int64_t incy;
    std::vector<float> y, expect;
  };
  const std::vector<row> rows = {
      {0, 3, 1.0f, 0.0f, "N", 1, {qnan, 5.0f}, {qnan, 5.0f}},  // empty: not even beta = 0
      {3, 0, 1.0f, 0.0f, "T", 1, {qnan, 5.0f}, {qnan, 5.0f}},
      {3, 2, 0.0f, 1.0f, "N", 1, {qnan, inf, 7.0f}, {qnan, inf, 7.0f}},    // nothing to do
      {3, 2, 0.0f, 0.0f, "N", 1, {qnan, -inf, 7.0f}, {0.0f, 0.0f, 0.0f}},  // zeros, not products
      {2, 3, 0.0f, 0.0f, "T", -2, {qnan, 9.0f, inf, 9.0f, 1.0f}, {0.0f, 9.0f, 0.0f, 9.0f, 0.0f}},
      {40, 2, 0.0f, 2.0f, "N", 1, std::vector<float>(40, 1.5f), std::vector<float>(40, 3.0f)},
      {3,
       5,
       0.0f,
       2.0f,
       "t",
       3,
       std::vector<float>(13, 1.5f),
       {3.0f, 1.5f, 1.5f, 3.0f, 1.5f, 1.5f, 3.0f, 1.5f, 1.5f, 3.0f, 1.5f, 1.5f, 3.0f}},
  };
  float* nowhere = guarded::forbidden();
  for (const row& r : rows) {
    std::vector<float> y = r.y;
    const int64_t lda = r.m > 0 ? r.m : 1, incx = 1;
    v.fn(r.trans, &r.m, &r.n, &r.alpha, nowhere, &lda, nowhere, &incx, &r.beta, y.data(), &r.incy);
    EXPECT_SAME_BITS(y, r.expect,
                     std::string("m ") + std::to_string(r.m) + " n " + std::to_string(r.n));
    if (r.beta == 0.0f) {
      for (float f : y) EXPECT_FALSE(std::signbit(f));
    }
  }
}

TEST_P(SgemvMember, NanAlphaOrBetaReachesEveryElement) {
  const member& v = GetParam();
  for (const char t : {'N', 'T'})
    for (const bool nan_alpha : {true, false}) {
      problem p;
      p.trans = t, p.m = 37, p.n = 21, p.lda = 37;
      p.alpha = nan_alpha ? qnan : 1.0f;
      p.beta = nan_alpha ? 1.0f : qnan;
      const std::vector<float> y = p.fill(3).run(v.fn);
      for (float f : y) EXPECT_TRUE(std::isnan(f)) << t << (nan_alpha ? " alpha" : " beta");
    }
}

// beta = 0 over a y full of NaN and infinities gives exactly the product
// term, as if y had held zeros.
TEST_P(SgemvMember, BetaZeroForgetsNanInY) {
  const member& v = GetParam();
  for (const char t : {'N', 'T'})
    for (const int64_t incy : {1, -2}) {
      problem p;
      p.trans = t, p.m = 45, p.n = 19, p.lda = 47, p.incy = incy, p.beta = 0.0f;
      p.fill(5);
      problem zeros = p;
      for (size_t i = 0; i < p.y.size(); ++i) {
        p.y[i] = i % 2 ? qnan : -inf;
        zeros.y[i] = i % 2 ? qnan : 0.0f;  // the gaps of a strided y keep their NaN
      }
      const std::vector<float> got = p.run(v.fn);
      const std::vector<float> want = zeros.run(v.fn);
      for (size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]) && std::isnan(got[i])) continue;
        EXPECT_EQ(bits(got[i]), bits(want[i])) << t << " incy " << incy << " element " << i;
      }
    }
}

TEST_P(SgemvMember, OnlyNAndLowerNSelectThePlainProduct) {
  const member& v = GetParam();
  problem p;
  p.m = 23, p.n = 23, p.lda = 25;
  p.fill(7);
  p.trans = 'N';
  const std::vector<float> plain = p.run(v.fn);
  p.trans = 'T';
  const std::vector<float> transposed = p.run(v.fn);
  EXPECT_NE(first_difference(plain, transposed), -1);
  for (const char t : {'n'}) {
    p.trans = t;
    EXPECT_SAME_BITS(p.run(v.fn), plain, std::string(1, t));
  }
  for (const char t : {'t', 'C', 'c', 'X', 'M', '\0'}) {
    p.trans = t;
    EXPECT_SAME_BITS(p.run(v.fn), transposed, std::string(1, t));
  }
}

// A negative increment walks the vector from its far end: the same result
// as the reversed vector with the positive increment of the same size.
TEST_P(SgemvMember, NegativeIncrementsEqualReversedVectors) {
  const member& v = GetParam();
  for (const char t : {'N', 'T'})
    for (const int64_t ix : {2, 3, -2, -3})
      for (const int64_t iy : {2, -2, 3, -3}) {
        if (ix > 0 && iy > 0) continue;
        problem p;
        p.trans = t, p.m = 70, p.n = 27, p.lda = 70, p.incx = ix, p.incy = iy;
        p.fill(11);
        problem q = p;
        q.incx = std::abs(ix), q.incy = std::abs(iy);
        const int64_t lx = p.lenx(), ly = p.leny(), sx = q.incx, sy = q.incy;
        if (ix < 0)
          for (int64_t k = 0; k < lx; ++k) q.x[k * sx] = p.x[(lx - 1 - k) * sx];
        if (iy < 0)
          for (int64_t k = 0; k < ly; ++k) q.y[k * sy] = p.y[(ly - 1 - k) * sy];
        std::vector<float> got = p.run(v.fn);
        const std::vector<float> want = q.run(v.fn);
        std::vector<float> back = got;
        if (iy < 0)
          for (int64_t k = 0; k < ly; ++k) back[k * sy] = got[(ly - 1 - k) * sy];
        EXPECT_SAME_BITS(back, want, describe(p));
      }
}

// x and y as two disjoint pieces of one array, as the triangular drivers
// pass them.
TEST_P(SgemvMember, DisjointPiecesOfOneArray) {
  const member& v = GetParam();
  for (const char t : {'N', 'T'}) {
    problem p;
    p.trans = t, p.m = 33, p.n = 29, p.lda = 33, p.alpha = 1.0f, p.beta = 1.0f;
    p.fill(13);
    const std::vector<float> separate = p.run(v.fn);
    std::vector<float> one(p.x.size() + p.y.size());
    std::memcpy(one.data(), p.y.data(), p.y.size() * sizeof(float));
    std::memcpy(one.data() + p.y.size(), p.x.data(), p.x.size() * sizeof(float));
    const char tr[2] = {t, 0};
    v.fn(tr, &p.m, &p.n, &p.alpha, p.a.data(), &p.lda, one.data() + p.y.size(), &p.incx, &p.beta,
         one.data(), &p.incy);
    one.resize(p.y.size());
    // Different addresses may move an alignment peel: compare with the
    // reference at the same addresses rather than bit for bit with `separate`.
    std::vector<float> ref(p.x.size() + p.y.size());
    std::memcpy(ref.data(), p.y.data(), p.y.size() * sizeof(float));
    std::memcpy(ref.data() + p.y.size(), p.x.data(), p.x.size() * sizeof(float));
    v.ref(tr, &p.m, &p.n, &p.alpha, p.a.data(), &p.lda, ref.data() + p.y.size(), &p.incx, &p.beta,
          ref.data(), &p.incy);
    ref.resize(p.y.size());
    EXPECT_SAME_BITS(one, ref, std::string(1, t));
    for (size_t i = 0; i < one.size(); ++i)
      EXPECT_NEAR(one[i], separate[i], 1e-4f * (1 + std::fabs(one[i])));
  }
}

// ---- bit for bit against the reference program ----

TEST_P(SgemvMember, MatchesItsReferenceProgram) {
  const member& v = GetParam();
  const int64_t w = v.width;
  const std::vector<int64_t> ms = {1, 2,     3,         4,         7,  8,  9,  w - 1,
                                   w, w + 1, 2 * w + 1, 4 * w - 1, 33, 64, 65, 100};
  const std::vector<int64_t> ns = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17};
  const std::vector<std::pair<int64_t, int64_t>> incs = {{1, 1},  {2, 1},  {1, 2}, {-1, 1},
                                                         {1, -3}, {-3, 2}, {0, 1}};
  uint32_t seed = 100;
  int checked = 0;
  for (const char t : {'N', 'T'})
    for (const int64_t m : ms)
      for (const int64_t n : ns)
        for (const auto& inc : incs) {
          problem p;
          p.trans = t, p.m = m, p.n = n, p.lda = m + (seed % 3), p.incx = inc.first,
          p.incy = inc.second;
          p.ash = seed % 4, p.xsh = (seed / 4) % 4, p.ysh = (seed / 16) % 4;
          p.alpha = seed % 5 ? 1.25f : -0.7f;
          p.beta = seed % 7 == 0 ? 0.0f : seed % 7 == 1 ? 1.0f : 0.75f;
          p.fill(seed++);
          EXPECT_SAME_BITS(p.run(v.fn), p.run(v.ref), describe(p));
          ++checked;
        }
  // Longer shapes: staging blocks of 512, 1000 and 128, pairs of 32 rows.
  struct big {
    char t;
    int64_t m, n, incx, incy;
  };
  for (const big& b : {big{'N', 1100, 130, 1, 2}, big{'N', 513, 9, 2, -2},
                       big{'T', 1500, 131, 2, 1}, big{'T', 1500, 7, 1, 1}, big{'T', 600, 6, -3, 1},
                       big{'T', 1025, 5, 1, 3}, big{'N', 700, 20, 1, 1}, big{'T', 70, 11, 1, 1}}) {
    problem p;
    p.trans = b.t, p.m = b.m, p.n = b.n, p.lda = b.m + 1, p.incx = b.incx, p.incy = b.incy;
    p.ysh = 1;
    p.fill(seed++);
    EXPECT_SAME_BITS(p.run(v.fn), p.run(v.ref), describe(p));
  }
  EXPECT_GT(checked, 0);
}

// incy = 0: y[0] times beta to the length of y, in the member's lanes.
TEST_P(SgemvMember, PowerOfBetaWithZeroIncrement) {
  const member& v = GetParam();
  for (const float beta : {0.9f, 1.1f, -0.97f})
    for (int64_t len = 1; len <= 70; ++len) {
      problem p;
      p.trans = len % 2 ? 'N' : 'T';
      p.m = p.trans == 'N' ? len : 3;
      p.n = p.trans == 'N' ? 3 : len;
      p.lda = p.m, p.incy = 0, p.alpha = 0.0f, p.beta = beta;
      p.fill(static_cast<uint32_t>(len));
      EXPECT_SAME_BITS(p.run(v.fn), p.run(v.ref), describe(p) + " beta " + std::to_string(beta));
    }
}

// The product with incy = 0 adds every row's (or column's) term to the one
// element; no staging copy may drop any of them.
TEST_P(SgemvMember, ZeroIncrementOfYKeepsEveryTerm) {
  const member& v = GetParam();
  for (const char t : {'N', 'T'})
    for (const int64_t incx : {1, 2}) {
      problem p;
      p.trans = t, p.m = 1030, p.n = 150, p.lda = 1030, p.incx = incx, p.incy = 0, p.beta = 0.5f;
      p.fill(17);
      long double want = static_cast<long double>(p.y[0]);
      for (int64_t k = 0; k < p.leny(); ++k) want *= 0.5L;
      long double mag = std::fabs(want);
      for (int64_t j = 0; j < p.n; ++j)
        for (int64_t i = 0; i < p.m; ++i) {
          const long double xv = p.x[(t == 'N' ? j : i) * incx];
          const long double term = static_cast<long double>(p.alpha) * p.a[i + j * p.lda] * xv;
          want += term;
          mag += std::fabs(term);
        }
      const std::vector<float> got = p.run(v.fn);
      EXPECT_NEAR(static_cast<double>(got[0]), static_cast<double>(want),
                  static_cast<double>(mag) * 2e-4)
          << t << " incx " << incx;
    }
}

// ---- guard pages around the masked remainders ----

TEST_P(SgemvMember, RemaindersStayInsideTheOperands) {
  const member& v = GetParam();
  const int64_t w = v.width;
  for (const int64_t m :
       {4 * w, 4 * w + 1, 4 * w + w - 1, w - 1, int64_t{1}, int64_t{3}, 2 * w + 2, int64_t{33}})
    for (const int64_t n : {int64_t{1}, int64_t{3}, int64_t{6}, int64_t{9}})
      for (const char t : {'N', 'T'})
        for (const int64_t inc : {1, 2})
          for (const bool before : {false, true}) {
            problem p;
            p.trans = t, p.m = m, p.n = n, p.lda = m, p.incx = inc, p.incy = inc;
            p.fill(static_cast<uint32_t>(m * 31 + n));
            guarded ga(p.a.size(), before), gx(p.x.size(), before), gy(p.y.size(), before);
            std::memcpy(ga.data, p.a.data(), p.a.size() * sizeof(float));
            std::memcpy(gx.data, p.x.data(), p.x.size() * sizeof(float));
            std::memcpy(gy.data, p.y.data(), p.y.size() * sizeof(float));
            const char tr[2] = {t, 0};
            v.fn(tr, &p.m, &p.n, &p.alpha, ga.data, &p.lda, gx.data, &p.incx, &p.beta, gy.data,
                 &p.incy);
            // Same addresses for the reference, so peels agree.
            std::memcpy(ga.data, p.a.data(), p.a.size() * sizeof(float));
            std::vector<float> got(gy.data, gy.data + p.y.size());
            std::memcpy(gy.data, p.y.data(), p.y.size() * sizeof(float));
            v.ref(tr, &p.m, &p.n, &p.alpha, ga.data, &p.lda, gx.data, &p.incx, &p.beta, gy.data,
                  &p.incy);
            EXPECT_SAME_BITS(got, std::vector<float>(gy.data, gy.data + p.y.size()), describe(p));
          }
}

// The plain product with a strided y (or a strided x and unit y): the rows
// go through the lanes of a vector in blocks of up to four vectors, the last
// one masked, so every row count around 16 and 64 is taken with every kind
// of increment; A, x and y lie flush against a guard page, in turn after
// their last element and before their first, and the reference runs on the
// same addresses.
TEST_P(SgemvMember, StridedPlainProductInsideTheOperands) {
  const member& v = GetParam();
  uint32_t seed = 900;
  for (const int64_t m : {1, 15, 16, 17, 33, 64, 100})
    for (const int64_t n : {1, 3, 4, 7, 9})
      for (const int64_t incx : {1, 2, -1, 0})
        for (const int64_t incy : {1, 2, -3, 131}) {
          if (incx == 1 && incy == 1) continue;
          problem p;
          p.m = m, p.n = n, p.lda = m + seed % 3, p.incx = incx, p.incy = incy;
          p.alpha = seed % 5 ? 1.25f : -0.7f;
          p.beta = seed % 7 == 0 ? 0.0f : seed % 7 == 1 ? 1.0f : 0.75f;
          p.fill(seed);
          const bool before = seed++ % 2;
          guarded ga(p.a.size(), before), gx(p.x.size(), !before), gy(p.y.size(), before);
          std::memcpy(ga.data, p.a.data(), p.a.size() * sizeof(float));
          std::memcpy(gx.data, p.x.data(), p.x.size() * sizeof(float));
          auto call = [&](const ref_fn& f) {
            std::memcpy(gy.data, p.y.data(), p.y.size() * sizeof(float));
            f("N", &p.m, &p.n, &p.alpha, ga.data, &p.lda, gx.data, &p.incx, &p.beta, gy.data,
              &p.incy);
            return std::vector<float>(gy.data, gy.data + p.y.size());
          };
          const std::vector<float> got = call(v.fn);
          EXPECT_SAME_BITS(got, call(v.ref), describe(p) + (before ? " before" : " after"));
        }
}

// Strides whose fifteen steps in bytes (or, past the second, in elements)
// overflow a signed 32-bit integer, on both sides of those limits: y spans
// gigabytes of address space but only its m elements are touched, so it
// lives in a mapping that reserves no memory.
TEST_P(SgemvMember, StridesBeyondThirtyTwoBitOffsets) {
  const member& v = GetParam();
#ifdef _WIN32
  (void)v;
  GTEST_SKIP() << "no mapping that reserves no memory in this build";
#else
  for (const int64_t incy : {int64_t{35791394}, int64_t{35791395}, int64_t{-35791395},
                             int64_t{143165577}, int64_t{-143165577}})
    for (const int64_t m : {17, 33})
      for (const char t : {'N', 'T'}) {
        const int64_t n = t == 'N' ? 9 : m, rows = t == 'N' ? m : 9;  // y has m elements
        const int64_t ay = incy < 0 ? -incy : incy, lda = rows + 1, incx = 2;
        const size_t bytes = static_cast<size_t>((m - 1) * ay + 1) * sizeof(float);
        void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (map == MAP_FAILED) GTEST_SKIP() << "no sparse mapping of " << bytes << " bytes here";
        float* y = static_cast<float*>(map);
        const std::vector<float> a = values(static_cast<size_t>(lda * n), 31);
        const std::vector<float> x = values(span(t == 'N' ? n : rows, incx), 32);
        const std::vector<float> y0 = values(static_cast<size_t>(m), 33);
        const float alpha = 1.25f, beta = 0.75f;
        auto call = [&](const ref_fn& f) {
          for (int64_t k = 0; k < m; ++k) y[k * ay] = y0[k];
          const char tr[2] = {t, 0};
          f(tr, &rows, &n, &alpha, a.data(), &lda, x.data(), &incx, &beta, y, &incy);
          std::vector<float> r(m);
          for (int64_t k = 0; k < m; ++k) r[k] = y[k * ay];
          return r;
        };
        const std::vector<float> got = call(v.fn);
        EXPECT_SAME_BITS(got, call(v.ref),
                         std::string(1, t) + " m " + std::to_string(m) + " incy " +
                             std::to_string(incy));
        munmap(map, bytes);
      }
#endif
}

// ---- accuracy against long double ----

TEST_P(SgemvMember, AccurateAgainstLongDouble) {
  const member& v = GetParam();
  struct shape {
    char t;
    int64_t m, n, incx, incy;
  };
  std::vector<shape> shapes = {{'N', 301, 77, 1, 1},    {'T', 301, 77, 2, -1},
                               {'N', 129, 1003, -3, 2}, {'T', 1001, 130, -1, -3},
                               {'N', 57, 5, 2, 1},      {'T', 5, 57, 1, 2}};
  if (v.isa == target::avx512 || v.isa == target::avx2) shapes.push_back({'T', 3000, 3000, 1, 1});
  for (const shape& s : shapes) {
    problem p;
    p.trans = s.t, p.m = s.m, p.n = s.n, p.lda = s.m + 3, p.incx = s.incx, p.incy = s.incy;
    p.fill(static_cast<uint32_t>(s.m + s.n));
    const std::vector<float> got = p.run(v.fn);
    const int64_t lx = p.lenx(), ly = p.leny();
    const int64_t ox = s.incx < 0 ? (1 - lx) * s.incx : 0, oy = s.incy < 0 ? (1 - ly) * s.incy : 0;
    const int64_t depth = s.t == 'N' ? s.n : s.m;
    for (int64_t k = 0; k < ly; ++k) {
      const float y0 = p.y[oy + k * s.incy];
      long double sum = 0.0L, mag = 0.0L;
      for (int64_t l = 0; l < depth; ++l) {
        const int64_t i = s.t == 'N' ? k : l, j = s.t == 'N' ? l : k;
        const long double term =
            static_cast<long double>(p.a[i + j * p.lda]) * p.x[ox + l * s.incx];
        sum += term;
        mag += std::fabs(term);
      }
      const long double want =
          static_cast<long double>(p.alpha) * sum + static_cast<long double>(p.beta) * y0;
      const long double bound = (std::fabs(static_cast<long double>(p.alpha)) * mag +
                                 std::fabs(static_cast<long double>(p.beta) * y0)) *
                                (depth + 4) * std::numeric_limits<float>::epsilon();
      ASSERT_LE(std::fabs(static_cast<long double>(got[oy + k * s.incy]) - want), bound)
          << describe(p) << " element " << k;
    }
  }
}

std::string member_name(const ::testing::TestParamInfo<member>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(All, SgemvMember, ::testing::ValuesIn(members()), member_name);

// ---- address independence of the reproducible members ----

class SgemvReproducible : public SgemvMember {};

TEST_P(SgemvReproducible, SameBitsWhereverTheDataLie) {
  const member& v = GetParam();
  for (const char t : {'N', 'T'})
    for (const auto& inc :
         std::vector<std::pair<int64_t, int64_t>>{{1, 1}, {2, 1}, {1, 3}, {-1, -2}})
      for (const int64_t m : {int64_t{9}, int64_t{40}, int64_t{131}}) {
        problem p;
        p.trans = t, p.m = m, p.n = 15, p.lda = m, p.incx = inc.first, p.incy = inc.second;
        p.fill(static_cast<uint32_t>(m));
        const std::vector<float> base = p.run(v.fn);
        for (int s = 1; s < 4; ++s) {
          problem q = p;
          q.ash = s, q.xsh = (s + 1) % 4, q.ysh = (s + 2) % 4;
          EXPECT_SAME_BITS(q.run(v.fn), base, describe(q));
        }
      }
}

std::vector<member> reproducible_members() {
  std::vector<member> r;
  for (const member& v : members())
    if (v.reproducible) r.push_back(v);
  return r;
}

INSTANTIATE_TEST_SUITE_P(All, SgemvReproducible, ::testing::ValuesIn(reproducible_members()),
                         member_name);

}  // namespace

#undef EXPECT_SAME_BITS

}  // namespace test_sgemv_members

// The small-K SGEMM kernels of the mc target: every member equals its
// reference program bit for bit (values whose sums round differently in any
// other order, both alpha forms, every letter, odd M and N around the
// four-row and two-column steps, operands at every 4-byte phase and with
// spare rows), is accurate against a long-double product, honours the
// documented special values and the scale-only path, and reads and writes
// nothing outside its operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "blas3/s/mc/sgemm_smallk_mc.h"
#include "blas3/s/mc/sgemm_smallk_ref_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_smallk_mc {

using qvn_test::target;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Full 24-bit mantissas over a spread of exponents and both signs: any
// other grouping or order of the sums changes last bits.
void fill_wide(float* v, int64_t len, uint32_t seed, int emin = -6, int emax = 6) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<uint32_t> mant(1u << 23, (1u << 24) - 1);
  std::uniform_int_distribution<int> e(emin, emax), sign(0, 1);
  for (int64_t i = 0; i < len; ++i) {
    const float x = std::ldexp(float(mant(g)), e(g) - 24);
    v[i] = sign(g) ? -x : x;
  }
}

bool same_bits(const float* x, const float* y, int64_t len) {
  return std::memcmp(x, y, size_t(len) * sizeof(float)) == 0;
}

int64_t first_diff(const float* x, const float* y, int64_t len) {
  for (int64_t i = 0; i < len; ++i)
    if (std::memcmp(x + i, y + i, sizeof(float)) != 0) return i;
  return -1;
}

// len floats whose first element lies `phase` floats past a 64-byte
// boundary.
struct placed {
  std::vector<float> raw;
  float* p;
  int64_t len;
  placed(int64_t n, int64_t phase) : raw(size_t(n + phase + 32)), len(n) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(raw.data());
    p = reinterpret_cast<float*>((v + 63) & ~uintptr_t{63}) + phase;
  }
};

void call(int64_t K, const char* ta, const char* tb, int64_t m, int64_t n, float alpha,
          const float* a, int64_t lda, const float* b, int64_t ldb, float beta, float* c,
          int64_t ldc, int64_t k_arg = -1) {
  const int64_t k = k_arg < 0 ? K : k_arg;
  qvn::mc::sgemm_small_k_mc[K - 1](ta, tb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc,
                                   1, 1);
}

bool is_n(const char* t) { return *t == 'N' || *t == 'n'; }

struct layout {
  int64_t m, n;
  int64_t phase;  // of C; A and B sit at the next two phases
  int64_t spare;  // rows past the block in every leading dimension
};

// One case against the reference. Every element of C's storage, the spare
// rows included, must match bit for bit.
::testing::AssertionResult same_as_reference(int64_t K, const char* ta, const char* tb, layout s,
                                             float alpha, float beta, bool nan_c = false) {
  const int64_t m = s.m, n = s.n;
  const bool an = is_n(ta), bn = is_n(tb);
  const int64_t lda = (an ? m : K) + s.spare, ldb = (bn ? K : n) + s.spare, ldc = m + s.spare;
  placed a(lda * (an ? K : m), (s.phase + 1) % 4), b(ldb * (bn ? n : K), (s.phase + 2) % 4);
  placed c(ldc * n, s.phase);
  fill_wide(a.p, a.len, uint32_t(17 + K * 31 + m));
  fill_wide(b.p, b.len, uint32_t(91 + K * 7 + n));
  fill_wide(c.p, c.len, uint32_t(5 + m * n), -2, 10);
  if (nan_c)
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) c.p[i + j * ldc] = (i + j) % 2 ? kNaN : -kInf;
  std::vector<float> want(c.p, c.p + c.len);
  qvn::ref::sgemm_small_k_mc(an, bn, m, n, K, alpha, a.p, lda, b.p, ldb, beta, want.data(), ldc);
  call(K, ta, tb, m, n, alpha, a.p, lda, b.p, ldb, beta, c.p, ldc);
  const int64_t d = first_diff(c.p, want.data(), c.len);
  if (d < 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "K=" << K << " " << ta << tb << " m=" << m << " n=" << n << " alpha=" << alpha
         << " beta=" << beta << " phase=" << s.phase << " spare=" << s.spare << ": element "
         << d << " is " << c.p[d] << ", reference " << want[size_t(d)];
}

const char* const kLetters[][2] = {{"N", "N"}, {"N", "T"}, {"T", "N"}, {"T", "T"}};

// Both alpha forms (a NaN alpha takes the general one), every M from 1 to
// 10 (vector steps, tails, rows alone) and N from 1 to 10 (pairs and a last
// column), at every phase of the operands.
TEST(SmallKMc, MembersEqualTheReferenceBitForBit) {
  QVN_REQUIRE_TARGET(target::mc);
  for (int64_t K = 1; K <= 10; ++K)
    for (auto& l : kLetters)
      for (float alpha : {1.0f, 0.75f, -3.1f, kNaN})
        for (int64_t m = 1; m <= 10; ++m)
          for (int64_t n : {1, 2, 3, 6, 9, 10}) {
            const layout s{m, n, (m + n) % 4, (m * n) % 3};
            EXPECT_TRUE(same_as_reference(K, l[0], l[1], s, alpha, 1.0f));
          }
}

// Where the operands lie and how long their columns are never changes a bit.
TEST(SmallKMc, PlacementDoesNotChangeTheResult) {
  QVN_REQUIRE_TARGET(target::mc);
  for (int64_t K : {1, 3, 4, 5, 6, 8, 10})
    for (auto& l : kLetters)
      for (int64_t phase = 0; phase < 4; ++phase)
        for (int64_t spare : {0, 1, 4})
          for (float alpha : {1.0f, -0.3f}) {
            EXPECT_TRUE(same_as_reference(K, l[0], l[1], {7, 5, phase, spare}, alpha, 1.0f));
            EXPECT_TRUE(same_as_reference(K, l[0], l[1], {10, 3, phase, spare}, alpha, 1.0f));
          }
}

// Only the first character counts, without regard to case: N and n keep the
// operand as stored, every other letter transposes it.
TEST(SmallKMc, LettersDecodeWithoutRegardToCase) {
  QVN_REQUIRE_TARGET(target::mc);
  for (int64_t K : {1, 2, 4, 7, 10})
    for (const char* ta : {"n", "t", "C", "c", "No transpose", "Transpose", "x"})
      for (const char* tb : {"n", "T", "c", "C", "t"})
        EXPECT_TRUE(same_as_reference(K, ta, tb, {5, 6, 1, 1}, 0.5f, 1.0f));
}

// Accuracy: within a few ulps of the terms' magnitude of the exact product
// (long-double check), both forms, every letter pair.
TEST(SmallKMc, AccurateAgainstLongDouble) {
  QVN_REQUIRE_TARGET(target::mc);
  const float eps = std::numeric_limits<float>::epsilon();
  for (int64_t K = 1; K <= 10; ++K)
    for (auto& l : kLetters)
      for (float alpha : {1.0f, -1.7f}) {
        const int64_t m = 9, n = 7, ld = 11;
        const bool an = is_n(l[0]), bn = is_n(l[1]);
        std::vector<float> a(size_t(ld * 11)), b(size_t(ld * 11)), c(size_t(ld * n));
        fill_wide(a.data(), int64_t(a.size()), uint32_t(K), -2, 2);
        fill_wide(b.data(), int64_t(b.size()), uint32_t(K + 50), -2, 2);
        fill_wide(c.data(), int64_t(c.size()), uint32_t(K + 90), -2, 2);
        const std::vector<float> c0 = c;
        call(K, l[0], l[1], m, n, alpha, a.data(), ld, b.data(), ld, 1.0f, c.data(), ld);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) {
            const long double c_old = c0[size_t(i + j * ld)];
            long double s = 0, mag = std::fabs(c_old);
            for (int64_t q = 0; q < K; ++q) {
              const long double p = (long double)a[size_t(an ? i + q * ld : q + i * ld)] *
                                    b[size_t(bn ? q + j * ld : j + q * ld)];
              s += p;
              mag += std::fabs((long double)alpha * p);
            }
            const long double exact = (long double)alpha * s + c_old;
            EXPECT_LE(std::fabs((long double)c[size_t(i + j * ld)] - exact), (K + 3) * mag * eps)
                << "K=" << K << " " << l[0] << l[1] << " alpha=" << alpha << " (" << i << ","
                << j << ")";
          }
      }
}

// The documented orders of the sums, on values where another order rounds
// otherwise.
TEST(SmallKMc, DocumentedValues) {
  QVN_REQUIRE_TARGET(target::mc);
  const float two24 = 16777216.0f;
  // K = 2: op(A) row (1, 1), op(B) column (2^24, 1). Alpha one: C joins
  // after the first product, so -2^24 + 2^24 + 1 = 1. Alpha 2: the sum
  // 2^24 + 1 rounds to 2^24 before alpha and C enter.
  {
    const float a[] = {1, 1, 1, 1}, b[] = {two24, 1, two24, 1};
    float c1[] = {-two24, -two24, -two24, -two24};
    call(2, "N", "N", 2, 2, 1.0f, a, 2, b, 2, 1.0f, c1, 2);
    for (float v : c1) EXPECT_EQ(v, 1.0f);
    float c2[] = {-2 * two24, -2 * two24, -2 * two24, -2 * two24};
    call(2, "N", "N", 2, 2, 2.0f, a, 2, b, 2, 1.0f, c2, 2);
    for (float v : c2) EXPECT_EQ(v, 0.0f);
  }
  // All ones with C = 2^24: every single addition of 1 rounds back on the
  // alpha-one form; alpha 0.5 adds K/2 at once (2^24 + 4 for K = 7 .. 10);
  // K = 6 with products 0.5 and alpha 2 gives 2^24 + 6.
  {
    std::vector<float> ones(100, 1.0f), halves(100, 0.5f);
    for (int64_t K = 1; K <= 10; ++K)
      for (auto& l : kLetters) {
        std::vector<float> c(30, two24);
        call(K, l[0], l[1], 5, 3, 1.0f, ones.data(), 10, ones.data(), 10, 1.0f, c.data(), 10);
        for (int64_t j = 0; j < 3; ++j)
          for (int64_t i = 0; i < 10; ++i) EXPECT_EQ(c[size_t(i + 10 * j)], two24) << K;
        call(K, l[0], l[1], 5, 3, 0.5f, ones.data(), 10, ones.data(), 10, 1.0f, c.data(), 10);
        // 2^24 + K/2 rounded once.
        const float want = float(16777216.0 + 0.5 * double(K));
        for (int64_t j = 0; j < 3; ++j)
          for (int64_t i = 0; i < 10; ++i)
            EXPECT_EQ(c[size_t(i + 10 * j)], i < 5 ? want : two24) << K << l[0] << l[1];
      }
    std::vector<float> c(20, two24);
    call(6, "N", "T", 7, 2, 2.0f, ones.data(), 10, halves.data(), 10, 1.0f, c.data(), 10);
    for (int64_t i = 0; i < 7; ++i) EXPECT_EQ(c[size_t(i)], two24 + 6);
  }
  // K = 1 scales op(B) first: C + (3*b)*a, which for these values differs
  // from C + 3*(a*b).
  {
    float a = 0, b = 0;
    std::mt19937 g(7);
    for (int t = 0; t < 1000; ++t) {
      fill_wide(&a, 1, g());
      fill_wide(&b, 1, g());
      const float x = 3.0f * b, y = a * b;
      if (x * a != 3.0f * y) break;
    }
    const float want_p = (3.0f * b) * a;
    ASSERT_NE(want_p, 3.0f * (a * b));
    const float av[] = {a, a, a, a, a}, bv[] = {b, b, b};
    std::vector<float> c(15, 0.0f);
    call(1, "T", "N", 5, 3, 3.0f, av, 1, bv, 1, 1.0f, c.data(), 5);
    for (float v : c) EXPECT_EQ(v, want_p);
  }
  // A NaN alpha with beta 1 takes the product path: every element is NaN.
  for (int64_t K = 1; K <= 10; ++K) {
    std::vector<float> ones(100, 1.0f), c(12, 2.0f);
    call(K, "N", "N", 3, 4, kNaN, ones.data(), 10, ones.data(), 10, 1.0f, c.data(), 3);
    for (float v : c) EXPECT_TRUE(std::isnan(v)) << K;
  }
  // The depth is the member's own: the K = 6 member called with k = 3 still
  // forms six products.
  {
    std::vector<float> ones(100, 1.0f), c(4, 0.0f);
    call(6, "N", "N", 2, 2, 1.0f, ones.data(), 10, ones.data(), 10, 1.0f, c.data(), 2, 3);
    for (float v : c) EXPECT_EQ(v, 6.0f);
  }
}

// Alpha of either zero, or k = 0, scales C by beta without reading A or B
// (they lie in a page no access may touch): beta 1 leaves C untouched and
// unread, beta 0 stores +0.0 over NaN, infinities and -0.0, any other beta
// multiplies. Rows past M keep their bits. An empty or negative M or N
// touches nothing at all.
TEST(SmallKMc, ScaleOnlyPath) {
  QVN_REQUIRE_TARGET(target::mc);
  const float* no = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(no, nullptr);
  float* no_c = const_cast<float*>(no);
  struct road {
    float alpha;
    int64_t k;  // -1: the member's own
  };
  const road roads[] = {{0.0f, -1}, {-0.0f, -1}, {2.0f, 0}};
  for (int64_t K = 1; K <= 10; ++K)
    for (auto& l : kLetters) {
      for (const road& r : roads) {
        call(K, l[0], l[1], 10, 10, r.alpha, no, 10, no, 10, 1.0f, no_c, 10, r.k);
        for (float beta : {0.0f, -0.0f, 3.0f, kNaN}) {
          const int64_t m = 7, n = 5, ldc = 9;
          std::vector<float> c(size_t(ldc * n));
          fill_wide(c.data(), int64_t(c.size()), uint32_t(K));
          c[0] = kNaN, c[1] = kInf, c[2] = -0.0f, c[ldc] = -kInf;
          const std::vector<float> c0 = c;
          call(K, l[0], l[1], m, n, r.alpha, no, 10, no, 10, beta, c.data(), ldc, r.k);
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < ldc; ++i) {
              const float got = c[size_t(i + j * ldc)], old = c0[size_t(i + j * ldc)];
              const float want = i >= m ? old : beta == 0.0f ? 0.0f : old * beta;
              EXPECT_TRUE(same_bits(&got, &want, 1) || (std::isnan(got) && std::isnan(want)))
                  << "K=" << K << " beta=" << beta << " (" << i << "," << j << ")";
            }
        }
      }
      for (int64_t mn : {0, -1})
        for (float beta : {0.0f, 2.0f, 1.0f}) {
          call(K, l[0], l[1], mn, 4, 1.0f, no, 10, no, 10, beta, no_c, 10);
          call(K, l[0], l[1], 4, mn, 0.0f, no, 10, no, 10, beta, no_c, 10);
        }
    }
}

// A non-zero alpha with a beta other than 1 (never sent by the mc variant)
// still gets the GEMM result: C is scaled first, a zero beta storing +0.0
// over NaN and infinities, and the product is then added in the orders
// above.
TEST(SmallKMc, OtherBetaScalesFirst) {
  QVN_REQUIRE_TARGET(target::mc);
  for (int64_t K = 1; K <= 10; ++K)
    for (auto& l : kLetters)
      for (float alpha : {1.0f, -0.6f}) {
        EXPECT_TRUE(same_as_reference(K, l[0], l[1], {9, 5, 1, 1}, alpha, 0.0f, true));
        EXPECT_TRUE(same_as_reference(K, l[0], l[1], {6, 4, 2, 0}, alpha, -0.0f, true));
        EXPECT_TRUE(same_as_reference(K, l[0], l[1], {10, 7, 3, 2}, alpha, 2.5f));
      }
}

// Bounds: every operand flush against a guard page at its end and at its
// start, with leading dimensions equal to the row counts, so any read past
// a row of A or a column of C faults.
TEST(SmallKMc, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(target::mc);
  for (int64_t K = 1; K <= 10; ++K)
    for (auto& l : kLetters)
      for (int64_t m : {1, 3, 4, 6, 9, 10})
        for (int64_t n : {1, 2, 7})
          for (bool at_end : {true, false}) {
            const bool an = is_n(l[0]), bn = is_n(l[1]);
            const int64_t lda = an ? m : K, ldb = bn ? K : n;
            const size_t na = size_t(m * K), nb = size_t(K * n), nc = size_t(m * n);
            qvn_test::guarded_array<float> ga(na, at_end), gb(nb, at_end), gc(nc, at_end);
            fill_wide(ga.data, int64_t(na), 1);
            fill_wide(gb.data, int64_t(nb), 2);
            fill_wide(gc.data, int64_t(nc), 3);
            std::vector<float> want(gc.data, gc.data + nc);
            qvn::ref::sgemm_small_k_mc(an, bn, m, n, K, 0.9f, ga.data, lda, gb.data, ldb, 1.0f,
                                       want.data(), m);
            call(K, l[0], l[1], m, n, 0.9f, ga.data, lda, gb.data, ldb, 1.0f, gc.data, m);
            EXPECT_TRUE(same_bits(gc.data, want.data(), int64_t(nc)))
                << "K=" << K << " " << l[0] << l[1] << " m=" << m << " n=" << n;
          }
}

}  // namespace

}  // namespace test_sgemm_smallk_mc

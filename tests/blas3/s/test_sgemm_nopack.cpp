// The unpacked SGEMM kernels of the classic driver (def and reproducible
// twins) and their scaling steps: bitwise against the reference program over
// every letter case, shapes around each group and lane width, and operands
// placed at every float offset from a 16-byte boundary (which moves the def
// twin's peels); zero beta never reading C, K = 0, accuracy in long double,
// and operands flush against guard pages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "blas3/s/sgemm.h"
#include "blas3/s/sgemm_classic_ref.h"
#include "sgemm_test_util.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_nopack {

namespace {

using namespace sgemm_test;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct twin {
  const char* name;
  qvn_test::target isa;
  bool def;
  qvn::gemm_sig<float>* nopack;
  qvn::sgemm_beta_sig* beta;
  void (*zero)(QVN_SGEMM_ZERO_ARGS);
};
void PrintTo(const twin& t, std::ostream* os) { *os << t.name; }
const twin twins[] = {
    {"cbwr", qvn_test::target::cbwr, false, qvn::cbwr::sgemm_nopack_cbwr, qvn::cbwr::sgemm_beta_cbwr,
     qvn::cbwr::sgemm_zero_cbwr},
    {"def", qvn_test::target::def, true, qvn::def::sgemm_nopack_def, qvn::def::sgemm_beta_def,
     qvn::def::sgemm_zero_def},
};

class Nopack : public testing::TestWithParam<twin> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

struct shape {
  const char *ta, *tb;
  int64_t m, n, k;
};

// Runs the member and the reference on operands at the same offsets (C
// `cs` floats and B `bs` floats past a 64-byte boundary, so both see the
// same peels) and compares all of C, the rows past m included.
::testing::AssertionResult same_as_reference(const twin& tw, const shape& s, float alpha, float beta,
                                             int64_t cs, int64_t bs, int64_t ldc_extra, bool nan_c = false) {
  const bool an = letter_n(s.ta), bn = letter_n(s.tb);
  const int64_t lda = (an ? s.m : s.k) + 1, ldb = (bn ? s.k : s.n) + 3, ldc = s.m + ldc_extra;
  const int64_t acols = an ? s.k : s.m, bcols = bn ? s.n : s.k;
  const std::vector<float> a = spread(size_t(lda * (acols > 0 ? acols : 1)), 3 + s.m + s.k);
  const std::vector<float> b = spread(size_t(ldb * (bcols > 0 ? bcols : 1)), 5 + s.n + s.k);
  std::vector<float> c0 = spread(size_t(ldc * s.n), 7 + s.m);
  if (nan_c)
    for (size_t e = 0; e < c0.size(); ++e) c0[e] = e % 2 ? kNaN : -kInf;
  placed pa(a, 1), pb(b, bs), pc(c0, cs), want(c0, cs);
  const int64_t m = s.m, n = s.n, k = s.k;
  qvn::ref::sgemm_nopack_ref(tw.def, s.ta, s.tb, m, n, k, alpha, pa.p, lda, pb.p, ldb, beta, want.p, ldc);
  tw.nopack(s.ta, s.tb, &m, &n, &k, &alpha, pa.p, &lda, pb.p, &ldb, &beta, pc.p, &ldc);
  return same_bits(pc.p, want.p, c0.size(), ldc,
                   std::string(tw.name) + " " + s.ta + s.tb + " m=" + std::to_string(m) + " k=" +
                       std::to_string(k) + " beta=" + std::to_string(beta) + " C+" + std::to_string(cs) +
                       " B+" + std::to_string(bs));
}

const char* const k_letters[][2] = {{"N", "N"}, {"n", "T"}, {"T", "N"}, {"t", "c"}, {"C", "n"}};

// Every group width of the column update (8, 4, 2, 1), the quads, single
// rows and lanes of the dot forms, each with every peel of C and B; three
// and six columns (the transposed pair takes four columns at a time).
TEST_P(Nopack, EqualsTheReferenceBitForBit) {
  const twin& tw = GetParam();
  const int64_t ms[] = {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 17, 33};
  const int64_t ks[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 17, 35};
  for (const auto& l : k_letters)
    for (int64_t m : ms)
      for (int64_t k : ks)
        for (float beta : {0.0f, 1.0f, 0.7f})
          for (int64_t off = 0; off < 4; ++off)
            ASSERT_TRUE(same_as_reference(tw, {l[0], l[1], m, off < 2 ? 3 : 6, k}, -1.3f, beta, off,
                                          (off + 1) % 4, off == 2 ? 1 : 0));
}

// Long columns with short and medium K (rows of A staged in chunks, A read
// once for a few columns): the same bits as the reference.
TEST_P(Nopack, LongColumnsEqualTheReference) {
  const twin& tw = GetParam();
  for (const auto& l : k_letters)
    for (int64_t m : {131, 300})
      for (int64_t k : {1, 3, 5, 7, 9, 20, 31})
        for (int64_t off = 0; off < 4; ++off)
          ASSERT_TRUE(same_as_reference(tw, {l[0], l[1], m, 5, k}, 0.8f, off == 3 ? 0.0f : 1.3f, off,
                                        (off + 2) % 4, off == 1 ? 1 : 0));
}

// A negative K is an empty inner dimension: C := beta*C, A and B unread.
TEST_P(Nopack, NegativeKScalesOnly) {
  const twin& tw = GetParam();
  const float* none = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  for (const auto& l : k_letters)
    for (int64_t k : {-1, -3, -8}) {
      const int64_t m = 13, n = 2, ld = 13;
      std::vector<float> c = spread(26, 4), want = c;
      const float alpha = 1.0f, beta = 0.5f;
      for (float& v : want) v = beta * v;
      tw.nopack(l[0], l[1], &m, &n, &k, &alpha, none, &ld, none, &ld, &beta, c.data(), &ld);
      EXPECT_EQ(c, want) << l[0] << l[1] << " k=" << k;
    }
}

// Zero beta never reads C: NaN and infinity everywhere in C leave no trace;
// a NaN beta makes every element NaN.
TEST_P(Nopack, ZeroBetaIgnoresCAndNaNBetaSpreads) {
  const twin& tw = GetParam();
  for (const auto& l : k_letters)
    for (int64_t m : {3, 8, 13, 30})
      for (int64_t k : {0, 5, 9}) {
        EXPECT_TRUE(same_as_reference(tw, {l[0], l[1], m, 2, k}, 0.75f, 0.0f, 1, 0, 0, true));
        EXPECT_TRUE(same_as_reference(tw, {l[0], l[1], m, 2, k}, 0.75f, -0.0f, 0, 3, 1, true));
        EXPECT_TRUE(same_as_reference(tw, {l[0], l[1], m, 2, k}, 0.75f, kNaN, 0, 0, 0));
      }
}

// Against long double: every letter case on a long K.
TEST_P(Nopack, Accuracy) {
  const twin& tw = GetParam();
  for (const auto& l : k_letters) {
    const int64_t m = 37, n = 5, k = 301, lda = 301, ldb = 301, ldc = 40;
    const std::vector<float> a = spread(size_t(lda * 301), 1), b = spread(size_t(ldb * 301), 2);
    const std::vector<float> c0 = spread(size_t(ldc * n), 3);
    std::vector<float> c = c0;
    const float alpha = 0.37f, beta = -1.5f;
    tw.nopack(l[0], l[1], &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &ldc);
    EXPECT_TRUE(close_to_exact(l[0], l[1], m, n, k, alpha, a.data(), lda, b.data(), ldb, beta, c0.data(),
                               c.data(), ldc))
        << l[0] << l[1];
  }
}

// Operands ending exactly at a guard page (the last column of C, A and B):
// no read or write past them. N not positive, or M not positive, touches
// nothing at all.
TEST_P(Nopack, StaysInsideItsOperands) {
  const twin& tw = GetParam();
  for (const auto& l : k_letters)
    for (int64_t m : {1, 5, 8, 11, 13})
      for (int64_t k : {1, 7, 13}) {
        const bool an = letter_n(l[0]), bn = letter_n(l[1]);
        const int64_t n = 3, lda = an ? m : k, ldb = bn ? k : n, ldc = m;
        const size_t na = size_t(lda * (an ? k : m)), nb = size_t(ldb * (bn ? n : k)), nc = size_t(ldc * n);
        qvn_test::guard_pages ga(na * 4), gb(nb * 4), gc(nc * 4);
        float* a = ga.ending<float>(na);
        float* b = gb.ending<float>(nb);
        float* c = gc.ending<float>(nc);
        for (size_t e = 0; e < na; ++e) a[e] = 1.0f + float(e % 7);
        for (size_t e = 0; e < nb; ++e) b[e] = 0.5f;
        for (size_t e = 0; e < nc; ++e) c[e] = 2.0f;
        const float alpha = 1.0f, beta = 0.5f;
        tw.nopack(l[0], l[1], &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc);
        const float* a_last = an ? a + (m - 1) : a + (m - 1) * lda;
        float want = 0.0f;
        for (int64_t q = 0; q < k; ++q) want += (an ? a_last[q * lda] : a_last[q]) * 0.5f;
        EXPECT_FLOAT_EQ(c[nc - 1], 1.0f + want) << l[0] << l[1] << " m=" << m << " k=" << k;
      }
  const void* none = qvn_test::no_access_page();
  ASSERT_NE(none, nullptr);
  float* c = static_cast<float*>(const_cast<void*>(none));
  const float* x = static_cast<const float*>(none);
  const int64_t zero = 0, neg = -2, four = 4;
  const float one = 1.0f;
  tw.nopack("N", "N", &four, &zero, &four, &one, x, &four, x, &four, &one, c, &four);
  tw.nopack("T", "N", &neg, &four, &four, &one, x, &four, x, &four, &one, c, &four);
  tw.beta(&four, &zero, &one, c, &four);
  tw.zero(&four, &neg, c, &four);
}

// The scaling steps: one product per element (NaN stays NaN, infinity
// keeps its sign times beta's), the zero step +0.0 without reading C; the
// def twin's alignment never changes a value; rows past m untouched.
TEST_P(Nopack, ScalingSteps) {
  const twin& tw = GetParam();
  for (int64_t m : {1, 7, 8, 13, 24, 25, 33, 64})
    for (int64_t off = 0; off < 4; ++off) {
      const int64_t n = 3, ldc = m + 3;
      std::vector<float> c0 = spread(size_t(ldc * n), 9 + m);
      c0[0] = kNaN;
      c0[size_t(ldc + m - 1)] = -kInf;
      for (float beta : {-2.0f, 0.3f}) {
        placed pc(c0, off);
        tw.beta(&m, &n, &beta, pc.p, &ldc);
        std::vector<float> want = c0;
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) want[size_t(i + j * ldc)] = beta * c0[size_t(i + j * ldc)];
        EXPECT_TRUE(same_bits(pc.p, want.data(), c0.size(), ldc, "beta m=" + std::to_string(m)));
      }
      placed pz(c0, off);
      tw.zero(&m, &n, pz.p, &ldc);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < ldc; ++i) {
          const float v = pz.p[i + j * ldc];
          if (i < m)
            EXPECT_TRUE(v == 0.0f && !std::signbit(v)) << "zero m=" << m;
          else
            EXPECT_EQ(std::memcmp(&v, &c0[size_t(i + j * ldc)], 4), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Twins, Nopack, testing::ValuesIn(twins),
                         [](const testing::TestParamInfo<twin>& i) { return std::string(i.param.name); });

// The reference orders have power on the test data: the reproducible dot
// form's quads and single rows differ (identical data in rows 0 and 4,
// M = 5, K = 17; with K = 9 the two orders coincide), and the def twin's
// peels change some sums.
TEST(NopackReference, OrdersDifferOnTheTestData) {
  const int64_t m = 5, n = 1, k = 17, lda = 17, ldb = 17;
  const std::vector<float> col = spread(17, 21);
  std::vector<float> a(size_t(lda * m));
  for (int64_t i = 0; i < m; ++i)
    for (int64_t q = 0; q < k; ++q) a[size_t(q + i * lda)] = col[size_t(q)] * (i == 0 || i == 4 ? 1.0f : 0.5f);
  int differ = 0;
  for (uint64_t seed = 0; seed < 64; ++seed) {
    const std::vector<float> b = spread(17, 100 + seed);
    float c[5] = {};
    qvn::ref::sgemm_nopack_ref(false, "T", "N", m, n, k, 1.0f, a.data(), lda, b.data(), ldb, 0.0f, c, 5);
    differ += c[0] != c[4];
  }
  EXPECT_GT(differ, 8);

  int peeled = 0;
  for (int64_t off = 1; off < 4; ++off) {
    const int64_t mm = 13, kk = 35, ld = 13;
    const std::vector<float> aa = spread(size_t(ld * kk), 31), bb = spread(size_t(kk), 32);
    const std::vector<float> c0 = spread(size_t(mm), 33);
    placed cd(c0, off), cc(c0, off), pb(bb, off);
    qvn::ref::sgemm_nopack_ref(true, "N", "N", mm, 1, kk, 1.0f, aa.data(), ld, pb.p, kk, 1.0f, cd.p, mm);
    qvn::ref::sgemm_nopack_ref(false, "N", "N", mm, 1, kk, 1.0f, aa.data(), ld, pb.p, kk, 1.0f, cc.p, mm);
    for (int64_t i = 0; i < mm; ++i) peeled += cd.p[i] != cc.p[i];
  }
  EXPECT_GT(peeled, 0);
}

}  // namespace

}  // namespace test_sgemm_nopack

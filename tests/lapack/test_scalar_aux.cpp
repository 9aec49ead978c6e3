// Machine parameters, scalar helpers, interface conversions and the
// last-non-zero scans: exact values and the stated NaN and sign rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "lapack/lapack.h"

namespace test_scalar_aux {

using namespace qvn;

namespace {

const float fnan = std::numeric_limits<float>::quiet_NaN();
const float finf = std::numeric_limits<float>::infinity();

uint32_t bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  return u;
}

TEST(MachineParameters, EveryLetterExactInBothPrecisions) {
  struct row {
    const char* cmach;
    float s;
    double d;
  };
  const row rows[] = {
      {"E", std::ldexp(1.0f, -24), std::ldexp(1.0, -53)},
      {"S", std::numeric_limits<float>::min(), std::numeric_limits<double>::min()},
      {"B", 2, 2},
      {"P", std::numeric_limits<float>::epsilon(), std::numeric_limits<double>::epsilon()},
      {"N", 24, 53},
      {"R", 1, 1},
      {"M", -125, -1021},
      {"U", std::numeric_limits<float>::min(), std::numeric_limits<double>::min()},
      {"L", 128, 1024},
      {"O", std::numeric_limits<float>::max(), std::numeric_limits<double>::max()},
      {"A", std::ldexp(1.0f, -42), std::ldexp(1.0, -340)},
      {"I", std::ldexp(1.0f, 42), std::ldexp(1.0, 340)},
      {"F", std::ldexp(1.0f, -51), std::ldexp(1.0, -484)},
      {"X", std::ldexp(1.0f, 51), std::ldexp(1.0, 484)},
      {"T", 8, 98.70149282610821},
      // Lower case and whole words select by their first letter.
      {"e", std::ldexp(1.0f, -24), std::ldexp(1.0, -53)},
      {"Epsilon", std::ldexp(1.0f, -24), std::ldexp(1.0, -53)},
      {"Safe minimum", std::numeric_limits<float>::min(), std::numeric_limits<double>::min()},
      {"o", std::numeric_limits<float>::max(), std::numeric_limits<double>::max()},
      {"Z", 0, 0},
      {"1", 0, 0},
      // Bytes that share a letter's low five bits but are no letter.
      {"%", 0, 0},
      {"\xc5", 0, 0},
      {"\x85", 0, 0},
  };
  for (const row& r : rows) {
    EXPECT_EQ(bits(SLAMCH(r.cmach)), bits(r.s)) << r.cmach;
    EXPECT_EQ(DLAMCH(r.cmach), r.d) << r.cmach;
  }
  // "T" of double is 2^(53/8), the eps^(-1/8) of the bidiagonal iteration.
  EXPECT_EQ(DLAMCH("T"), static_cast<double>(std::pow(2.0L, 53.0L / 8)));
  // "A", "F" follow their definitions from "S" and "E".
  EXPECT_EQ(DLAMCH("A"), std::ldexp(1.0, static_cast<int>(std::log2(DLAMCH("S")) / 3)));
  EXPECT_EQ(DLAMCH("F"),
            std::ldexp(1.0, static_cast<int>(std::log2(DLAMCH("S") / DLAMCH("E")) / 2)));
}

TEST(ScalarHelpers, NanTestsRangeGuardAndTruncation) {
  const float vals[] = {fnan, finf, -0.0f, 1.0f};
  const int64_t want[] = {1, 0, 0, 0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(SISNAN(&vals[k]), want[k]) << k;
  float one = 1.0f, two = 2.0f;
  EXPECT_EQ(SLAISNAN(&one, &two), 1);

  float small = std::ldexp(1.0f, -126), large = std::ldexp(1.0f, 126);
  SLABAD(&small, &large);
  EXPECT_EQ(small, std::ldexp(1.0f, -126));
  EXPECT_EQ(large, std::ldexp(1.0f, 126));

  const double t_in[] = {-2.7, 2.7, 3e9, -3e9, std::nan(""), -2147483648.0, 2147483647.9};
  const int32_t t_out[] = {-2, 2, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 2147483647};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(double_to_int_trunc(&t_in[k]), t_out[k]) << t_in[k];
}

TEST(ScalarHelpers, SignTransferBitRules) {
  struct row {
    float a, b, want;
  };
  const row rows[] = {{0.0f, -1.0f, 0.0f},  {3.0f, -0.0f, 3.0f},  {-3.0f, 0.0f, 3.0f},
                      {-3.0f, -1.0f, -3.0f}, {2.0f, fnan, 2.0f},   {3.0f, -1.0f, -3.0f},
                      {-0.0f, 1.0f, 0.0f},   {-0.0f, -1.0f, -0.0f}};
  for (const row& r : rows) {
    EXPECT_EQ(bits(ssign_value(&r.a, &r.b)), bits(r.want)) << r.a << " " << r.b;
    const double a = r.a, b = r.b;
    EXPECT_EQ(std::signbit(dsign_value(&a, &b)), std::signbit(r.want));
    EXPECT_EQ(std::fabs(dsign_value(&a, &b)), std::fabs(a));
  }
  // A NaN A comes back with its sign flipped when B is negative.
  const float neg = -1.0f;
  EXPECT_EQ(bits(ssign_value(&fnan, &neg)), bits(fnan) ^ 0x80000000u);
}

TEST(ScalarHelpers, Lapy2) {
  struct row {
    float x, y, want;
  };
  const row rows[] = {{3, 4, 5}, {0, -7, 7}, {-7, 0, 7}, {0, 0, 0}, {1e30f, 1e30f, 1.4142135e30f}};
  for (const row& r : rows) EXPECT_EQ(SLAPY2(&r.x, &r.y), r.want) << r.x << " " << r.y;
  const float one = 1.0f;
  EXPECT_TRUE(std::isnan(SLAPY2(&one, &fnan)));
  const float zero = 0.0f;
  EXPECT_TRUE(std::isnan(SLAPY2(&fnan, &one)));
  EXPECT_TRUE(std::isnan(SLAPY2(&fnan, &zero)));
  // The steps are z/w, squared, plus one, root, times w, each rounded.
  const float x = 0.3f, y = 1.7f;
  float q = x / y;
  q = q * q;
  q = q + 1.0f;
  EXPECT_EQ(SLAPY2(&x, &y), y * std::sqrt(q));
}

TEST(ScalarHelpers, ScaledSumsOfSquares) {
  // Chaining SLASSQ over pieces gives scale^2*sumsq = the sum of squares.
  std::vector<float> x = {0.0f, -3.0f, 1e-20f, 4.0f, 0.0f, 1e20f, 2.5f};
  float scale = 0, sumsq = 1;
  const int64_t n1 = 3, n2 = 4, inc = 1;
  SLASSQ(&n1, x.data(), &inc, &scale, &sumsq);
  SLASSQ(&n2, x.data() + 3, &inc, &scale, &sumsq);
  long double ref = 0;
  for (float v : x) ref += (long double)v * v;
  EXPECT_NEAR((long double)scale * scale * sumsq / ref, 1.0L, 1e-6L);
  EXPECT_EQ(scale, 1e20f);

  // Zeros leave the pair unchanged; a NaN keeps SCALE and poisons SUMSQ.
  float zeros[3] = {0, -0.0f, 0};
  const int64_t three = 3, one = 1;
  scale = 2;
  sumsq = 5;
  SLASSQ(&three, zeros, &one, &scale, &sumsq);
  EXPECT_EQ(scale, 2.0f);
  EXPECT_EQ(sumsq, 5.0f);
  SLASSQ(&one, &fnan, &one, &scale, &sumsq);
  EXPECT_EQ(scale, 2.0f);
  EXPECT_TRUE(std::isnan(sumsq));
  const float m3 = -3.0f;
  scale = 0;
  sumsq = 1;
  SLASSQ(&one, &m3, &one, &scale, &sumsq);
  EXPECT_EQ(scale, 3.0f);
  EXPECT_EQ(sumsq, 1.0f);
  // Stride: every second element.
  float strided[6] = {3, 100, 4, 100, 0, 100};
  scale = 0;
  sumsq = 1;
  const int64_t two = 2;
  SLASSQ(&three, strided, &two, &scale, &sumsq);
  EXPECT_FLOAT_EQ(scale * std::sqrt(sumsq), 5.0f);

  // snrm2_generic: the increment is tested before N = 1.
  const int64_t zero = 0;
  EXPECT_EQ(snrm2_generic(&one, &m3, &zero), 0.0f);
  EXPECT_EQ(snrm2_generic(&one, &m3, &one), 3.0f);
  EXPECT_EQ(snrm2_generic(&zero, &m3, &one), 0.0f);
  const int64_t n7 = 7;
  long double r2 = 0;
  for (float v : x) r2 += (long double)v * v;
  EXPECT_NEAR(snrm2_generic(&n7, x.data(), &one) / std::sqrt(r2), 1.0L, 1e-6L);
  float withnan[3] = {1, fnan, 2};
  EXPECT_TRUE(std::isnan(snrm2_generic(&three, withnan, &one)));
  float big[2] = {3e30f, 4e30f};
  EXPECT_FLOAT_EQ(snrm2_generic(&two, big, &one), 5e30f);
}

TEST(Conversions, StringConcatenation) {
  struct row {
    const char* s1;
    const char* s2;
    int32_t len, l1, l2;
    const char* want;
  };
  const row rows[] = {{"N", "T", 2, 1, 1, "NT"},   {"N", "T", 4, 1, 1, "NT  "},
                      {"ABC", "T", 2, 3, 1, "AB"}, {"AB", "CD", 3, 2, 2, "ABC"},
                      {"", "X", 3, 0, 1, "X  "},   {"L", "U", 1, 1, 1, "L"}};
  for (const row& r : rows) {
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    fortran_str_concat(buf, r.s1, r.s2, r.len, r.l1, r.l2);
    EXPECT_EQ(std::string(buf, r.len), r.want);
    EXPECT_EQ(buf[r.len], '#') << "wrote past LEN";
  }
}

TEST(Conversions, WorkspaceSizesReadBackAtLeastTheInteger) {
  struct frow {
    int64_t n;
    float want;
  };
  const frow frows[] = {{16777217, 16777218.0f},
                        {100, 100.0f},
                        {0, 0.0f},
                        {INT64_MAX, 9223371487098961920.0f},
                        {9223371487098961920LL, 9223371487098961920.0f}};
  for (const frow& r : frows) EXPECT_EQ(lwork_to_float(&r.n), r.want) << r.n;
  const int64_t d1 = 9007199254740993LL;
  EXPECT_EQ(lwork_to_double(&d1), 9007199254740994.0);
  const int64_t dmax = INT64_MAX;
  EXPECT_EQ(lwork_to_double(&dmax), 9223372036854774784.0);
  // Over awkward sizes the value never truncates below n and stays within
  // a few units of the last place of n.
  for (int64_t n = (1 << 24) - 40; n < (1 << 24) + 4000; n += 7) {
    const float f = lwork_to_float(&n);
    EXPECT_GE(static_cast<int64_t>(f), n);
    EXPECT_LE(static_cast<int64_t>(f), n + 4);
  }
  for (int64_t n = (1LL << 40) + 1; n < (1LL << 40) + 300000; n += 9973) {
    const float f = lwork_to_float(&n);
    EXPECT_GE(static_cast<int64_t>(f), n);
    EXPECT_LE(static_cast<long double>(f), n * (1 + 2.5e-7L));
  }
}

TEST(Conversions, PartitionRange) {
  struct row {
    int64_t p, parts, items, off, count;
  };
  const row rows[] = {{0, 4, 10, 0, 3}, {1, 4, 10, 3, 3}, {2, 4, 10, 6, 2}, {3, 4, 10, 8, 2},
                      {3, 5, 3, 3, 0},  {4, 5, 3, 3, 0},  {0, 5, 3, 0, 1},  {0, 1, 7, 0, 7},
                      {1, 1, 7, 0, 0},  {0, 0, 7, 0, 7},  {-1, 4, 10, 0, 0}, {4, 4, 10, 0, 0}};
  for (const row& r : rows) {
    int64_t count = -99;
    EXPECT_EQ(partition_range(&r.p, &r.parts, &r.items, &count), r.off) << r.p << "/" << r.parts;
    EXPECT_EQ(count, r.count) << r.p << "/" << r.parts;
  }
}

TEST(LastNonZero, RealAndComplexScans) {
  // 3 by 2, lda 4; the only non-zero is A(2, 1).
  float a[8] = {0, 5, 0, 99, 0, 0, 0, 99};
  const int64_t m = 3, n = 2, lda = 4;
  EXPECT_EQ(ILASLR(&m, &n, a, &lda), 2);
  EXPECT_EQ(ILASLC(&m, &n, a, &lda), 1);
  a[1] = 0;
  EXPECT_EQ(ILASLR(&m, &n, a, &lda), 0);
  EXPECT_EQ(ILASLC(&m, &n, a, &lda), 0);
  a[4] = fnan;  // A(1, 2)
  EXPECT_EQ(ILASLR(&m, &n, a, &lda), 1);
  EXPECT_EQ(ILASLC(&m, &n, a, &lda), 2);
  const int64_t zero = 0;
  EXPECT_EQ(ILASLC(&m, &zero, a, &lda), 0);
  EXPECT_EQ(ILASLR(&zero, &n, a, &lda), 0);

  // Complex: a non-zero imaginary part alone counts; -0 does not.
  std::vector<float> c(2 * 4 * 3, 0.0f);  // 3 by 3, lda 4
  const int64_t m3 = 3, n3 = 3, lda4 = 4;
  c[2 * (0 * 4 + 1) + 1] = -0.0f;
  EXPECT_EQ(ILACLC(&m3, &n3, c.data(), &lda4), 0);
  EXPECT_EQ(ILACLR(&m3, &n3, c.data(), &lda4), 0);
  c[2 * (1 * 4 + 1) + 1] = 1e-30f;  // C(2, 2) imaginary part
  EXPECT_EQ(ILACLC(&m3, &n3, c.data(), &lda4), 2);
  EXPECT_EQ(ILACLR(&m3, &n3, c.data(), &lda4), 2);
  c[2 * (2 * 4 + 2)] = 1.0f;  // the corner C(3, 3)
  EXPECT_EQ(ILACLC(&m3, &n3, c.data(), &lda4), 3);
  EXPECT_EQ(ILACLR(&m3, &n3, c.data(), &lda4), 3);
}

TEST(LastNonZero, ConjugationFlipsOnlySignBits) {
  const int64_t inc_cases[] = {1, 2, -2};
  for (int64_t inc : inc_cases) {
    float x[12] = {1, 2, 3, -0.0f, 5, 6, 7, 8, 9, fnan, 11, 12};
    float want[12];
    std::memcpy(want, x, sizeof x);
    const int64_t n = 3;
    const int64_t step = inc < 0 ? -inc : inc;
    for (int k = 0; k < 3; ++k) {
      uint32_t u = bits(want[2 * k * step + 1]) ^ 0x80000000u;
      std::memcpy(&want[2 * k * step + 1], &u, 4);
    }
    CLACGV(&n, x, &inc);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(bits(x[k]), bits(want[k])) << inc << " " << k;
  }
  const int64_t zero = 0, three = 3, two = 2;
  float y[2] = {1, 2};
  CLACGV(&three, y, &zero);
  EXPECT_EQ(y[1], -2.0f);
  CLACGV(&two, y, &zero);
  EXPECT_EQ(y[1], -2.0f);
}

}  // namespace

}  // namespace test_scalar_aux

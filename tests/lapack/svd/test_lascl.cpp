// Scaling without overflow (xLASCL) and the NaN test (DISNAN, DLAISNAN).
//
// xLASCL takes the reference's steps, so every storage type and every
// stepping path (ratio representable, stepping up, stepping down, infinite
// or zero CTO, infinite CFROM, CFROM = CTO) is compared bitwise with the
// reference build, including the entries that must stay untouched; the
// argument checks are a table of (arguments, INFO) with the report and the
// untouched matrix checked too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "entry/diag.h"
#include "lapack/svd/gen_reference.h"
#include "lapack/svd/svd.h"
#include "lapack/svd/xerbla_record.h"

namespace test_lascl {

namespace {

using qvn_test::g_report;

void lascl(const char* t, int64_t kl, int64_t ku, double cf, double ct, int64_t m, int64_t n,
           double* a, int64_t lda, int64_t* info) {
  qvn::DLASCL(t, &kl, &ku, &cf, &ct, &m, &n, a, &lda, info);
}
void lascl(const char* t, int64_t kl, int64_t ku, float cf, float ct, int64_t m, int64_t n,
           float* a, int64_t lda, int64_t* info) {
  qvn::SLASCL(t, &kl, &ku, &cf, &ct, &m, &n, a, &lda, info);
}
const char* name_of(double) { return "DLASCL"; }
const char* name_of(float) { return "SLASCL"; }

template <class T>
class Lascl : public ::testing::Test {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Lascl, precisions);

TYPED_TEST(Lascl, ArgumentChecks) {
  using T = TypeParam;
  qvn_test::xerbla_record_reset();
  const T nan = std::numeric_limits<T>::quiet_NaN();
  struct row {
    const char* type;
    int64_t kl, ku;
    T cfrom, cto;
    int64_t m, n, lda, info;
  };
  const row rows[] = {
      {"X", 0, 0, 1, 2, 2, 2, 2, -1},     {"G", 0, 0, 0, 2, -1, 2, 2, -4},
      {"g", 0, 0, nan, 2, 2, 2, 2, -4},   {"G", 0, 0, 1, nan, 2, 2, 2, -5},
      {"G", 0, 0, 1, 2, -1, 2, 2, -6},    {"U", 0, 0, 1, 2, 2, -1, 2, -7},
      {"B", 1, 1, 1, 2, 4, 5, 4, -7},     {"Q", 1, 1, 1, 2, 4, 3, 4, -7},
      {"H", 0, 0, 1, 2, 3, 3, 2, -9},     {"G", 0, 0, 1, 2, 0, 3, 0, -9},
      {"Z", -1, 1, 1, 2, 3, 3, 9, -2},    {"Z", 3, 1, 1, 2, 3, 3, 9, -2},
      {"Z", 1, 3, 1, 2, 3, 3, 9, -3},     {"Q", 1, 2, 1, 2, 4, 4, 9, -3},
      {"B", 1, 1, 1, 2, 4, 4, 1, -9},     {"Q", 2, 2, 1, 2, 4, 4, 2, -9},
      {"Z", 1, 1, 1, 2, 3, 3, 3, -9},     {"Z", 1, 1, 1, 2, 3, 3, 4, 0},
  };
  for (const row& r : rows) {
    std::vector<T> a(64, T(3));
    g_report = qvn_test::xerbla_report{};
    int64_t info = 7;
    lascl(r.type, r.kl, r.ku, r.cfrom, r.cto, r.m, r.n, a.data(), r.lda, &info);
    EXPECT_EQ(info, r.info) << r.type << " m=" << r.m << " n=" << r.n;
    if (r.info == 0) {
      EXPECT_EQ(g_report.count, 0);
      continue;
    }
    EXPECT_EQ(g_report.count, 1);
    EXPECT_EQ(g_report.name, name_of(T()));
    EXPECT_EQ(g_report.pos, -r.info);
    for (T x : a) EXPECT_EQ(x, T(3));
  }
  // An empty matrix returns before reading A.
  int64_t info = 7;
  lascl("G", 0, 0, T(1), T(2), 0, 5, static_cast<T*>(nullptr), 1, &info);
  EXPECT_EQ(info, 0);
  lascl("U", 0, 0, T(1), T(2), 5, 0, static_cast<T*>(nullptr), 5, &info);
  EXPECT_EQ(info, 0);
}

// Every storage type on a matrix of distinct entries, with LDA beyond the
// stored rows, for each stepping path: bitwise equal to the reference,
// entries outside the type's rows included.
TYPED_TEST(Lascl, BitwiseAgainstReferenceAllTypesAndSteps) {
  using T = TypeParam;
  const auto& ref = qvn_test::gen_ref_get<T>();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  const T inf = std::numeric_limits<T>::infinity();
  const T big = std::numeric_limits<T>::max() / 4, small = std::numeric_limits<T>::min() * 4;
  const T pairs[][2] = {{T(1), T(3)},    {T(3), T(3)},    {small, big},   {big, small},
                        {T(7), big},     {T(5), small},   {inf, T(2)},    {-inf, T(2)},
                        {T(2), T(0)},    {T(2), inf},     {inf, inf},     {T(-3), T(0.5)}};
  struct shape {
    const char* type;
    int64_t kl, ku, m, n, lda;
  };
  const shape shapes[] = {{"G", 0, 0, 5, 4, 7}, {"L", 0, 0, 3, 5, 4}, {"U", 0, 0, 3, 5, 4},
                          {"U", 0, 0, 6, 3, 6}, {"H", 0, 0, 5, 5, 6}, {"L", 0, 0, 6, 3, 6},
                          {"B", 2, 2, 5, 5, 4}, {"Q", 2, 2, 5, 5, 4}, {"Z", 1, 2, 6, 5, 7},
                          {"Z", 2, 1, 4, 6, 8}, {"h", 0, 0, 7, 4, 7}};
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (const shape& s : shapes)
    for (const auto& p : pairs) {
      std::vector<T> a(static_cast<size_t>(s.lda * s.n));
      for (T& x : a) x = static_cast<T>(std::ldexp(u(rng), static_cast<int>(rng() % 40) - 20));
      a[0] = T(0);  // a zero times an infinite factor
      std::vector<T> b = a;
      int64_t info = 9;
      lascl(s.type, s.kl, s.ku, p[0], p[1], s.m, s.n, a.data(), s.lda, &info);
      const int kl = static_cast<int>(s.kl), ku = static_cast<int>(s.ku);
      const int m = static_cast<int>(s.m), n = static_cast<int>(s.n), lda = static_cast<int>(s.lda);
      int rinfo = 9;
      ref.lascl(s.type, &kl, &ku, &p[0], &p[1], &m, &n, b.data(), &lda, &rinfo, 1);
      EXPECT_EQ(info, 0);
      EXPECT_EQ(rinfo, 0);
      for (size_t k = 0; k < a.size(); ++k)
        EXPECT_EQ(std::memcmp(&a[k], &b[k], sizeof(T)), 0)
            << s.type << " " << p[0] << "->" << p[1] << " entry " << k << ": " << a[k]
            << " vs " << b[k];
    }
}

// Fixed values: the ratio applied in one step when representable, in two
// when not (an entry of 1e-308 times 1e300/1e-300 ends near 1e292, nothing
// overflows on the way), and the zero factor of an infinite CFROM.
TEST(LasclWitnesses, Stepping) {
  int64_t info;
  std::vector<double> a(6, 1.0);
  lascl("G", 0, 0, 1.0, 1e300, 2, 3, a.data(), 2, &info);
  for (double x : a) EXPECT_EQ(x, 1e300);
  double v[2] = {1e-308, -2.0};
  lascl("G", 0, 0, 1e-300, 1e300, 2, 1, v, 2, &info);
  EXPECT_NEAR(v[0] / 1e292, 1.0, 1e-14);
  EXPECT_TRUE(std::isinf(v[1]) && v[1] < 0);  // -2e600 overflows as IEEE gives
  double w[2] = {4.0, -4.0};
  lascl("G", 0, 0, -std::numeric_limits<double>::infinity(), 3.0, 2, 1, w, 2, &info);
  EXPECT_EQ(w[0], 0.0);
  EXPECT_TRUE(std::signbit(w[0]));
  EXPECT_FALSE(std::signbit(w[1]));
}

TEST(Disnan, Patterns) {
  const uint64_t nans[] = {0x7FF8000000000000u, 0x7FF0000000000001u, 0xFFF8000000000000u,
                           0xFFF0000000000001u, 0x7FFFFFFFFFFFFFFFu};
  for (uint64_t bits : nans) {
    double x;
    std::memcpy(&x, &bits, 8);
    EXPECT_EQ(qvn::DISNAN(&x), 1) << std::hex << bits;
  }
  for (double x : {0.0, -0.0, 1.0, std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(), 4.9e-324}) {
    EXPECT_EQ(qvn::DISNAN(&x), 0) << x;
  }
  const double a = 1.0, b = 2.0;
  EXPECT_EQ(qvn::DLAISNAN(&a, &b), 1);
  EXPECT_EQ(qvn::DLAISNAN(&a, &a), 0);
}

}  // namespace

}  // namespace test_lascl

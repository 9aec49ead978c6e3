// The internal entries: their quick returns leave everything untouched (NaN
// operands and null addresses show any read), and past them they give what
// the callee gives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lapack/lapack.h"

namespace test_entries {

using namespace qvn;

namespace {

TEST(InternalEntries, QuickReturnsReadNothing) {
  const double dnan = std::nan("");
  const int64_t zero = 0, one = 1, neg = -1, three = 3;
  double b[4] = {1, 2, 3, 4};
  const float fnan = std::nanf("");
  float fb[2] = {1, 2};
  // Triangular solve and product with an empty side: B untouched even for NaN alpha.
  for (const int64_t* mm : {&zero, &neg, &three})
    for (const int64_t* nn : {&zero, &neg}) {
      dtrsm_entry("L", "U", "N", "N", mm, nn, &dnan, nullptr, &one, b, &one);
      dtrmm_entry("R", "L", "T", "U", nn, mm, &dnan, nullptr, &one, b, &one);
      strsm_entry("R", "U", "N", "N", mm, nn, &fnan, nullptr, &one, fb, &one);
      strmm_entry("L", "L", "C", "U", nn, mm, &fnan, nullptr, &one, fb, &one);
    }
  EXPECT_EQ(b[0] + b[1] + b[2] + b[3], 10.0);
  EXPECT_EQ(fb[0] + fb[1], 3.0f);
  // Index of the largest element: N = 1 answers 1 without reading X.
  EXPECT_EQ(isamax_entry(&one, nullptr, &one), 1);
  EXPECT_EQ(icamax_entry(&one, nullptr, &three), 1);
  EXPECT_EQ(idamax_entry(&one, nullptr, &one), 1);
  EXPECT_EQ(isamax_entry(&zero, nullptr, &one), 0);
  EXPECT_EQ(idamax_entry(&three, nullptr, &zero), 0);
  EXPECT_EQ(icamax_entry(&three, nullptr, &neg), 0);
  EXPECT_EQ(scasum_entry(&zero, nullptr, &one), 0.0f);
  csscal_entry(&neg, nullptr, nullptr, &one);
}

TEST(InternalEntries, PastTheQuickReturnsTheCalleeAnswers) {
  const int64_t three = 3, one = 1, two = 2;
  const float s[6] = {1, -5, 2, 4, -3, 0.5f};
  EXPECT_EQ(isamax_entry(&three, s, &two), 3);  // 1, 2, -3
  EXPECT_EQ(icamax_entry(&three, s, &one), 1);  // |1|+|-5| = 6 is the largest
  const double d[3] = {1, -7, 7};
  EXPECT_EQ(idamax_entry(&three, d, &one), 2);  // the first of equal magnitudes
  EXPECT_EQ(scasum_entry(&three, s, &one), 15.5f);
  float c[4] = {1, 2, 3, 4};
  const float half = 0.5f;
  csscal_entry(&two, &half, c, &one);
  EXPECT_EQ(c[3], 2.0f);

  // 2 by 2 upper triangle solve and product round-trip.
  const double a[4] = {2, 0, 1, 4};
  double b[4] = {3, 8, 5, 12};
  const double alpha = 1;
  dtrmm_entry("L", "U", "N", "N", &two, &two, &alpha, a, &two, b, &two);
  dtrsm_entry("L", "U", "N", "N", &two, &two, &alpha, a, &two, b, &two);
  EXPECT_DOUBLE_EQ(b[0], 3);
  EXPECT_DOUBLE_EQ(b[1], 8);
  EXPECT_DOUBLE_EQ(b[3], 12);
  const float fa[4] = {2, 0, 1, 4}, falpha = 1;
  float fb[4] = {3, 8, 5, 12};
  strmm_entry("L", "U", "N", "N", &two, &two, &falpha, fa, &two, fb, &two);
  EXPECT_EQ(fb[0], 14.0f);  // 2*3 + 1*8
  strsm_entry("L", "U", "N", "N", &two, &two, &falpha, fa, &two, fb, &two);
  EXPECT_FLOAT_EQ(fb[0], 3);
  EXPECT_FLOAT_EQ(fb[3], 12);

  // The norm entries forward to the dispatchers.
  const double m[6] = {1, -2, 3, -4, 5, -6};
  double w[3];
  const int64_t rows = 3;
  EXPECT_EQ(dlange_entry("I", &rows, &two, m, &rows, w), 9.0);
  const float fm[6] = {1, -2, 3, -4, 5, -6};
  float fw[3];
  EXPECT_EQ(slange_entry("O", &rows, &two, fm, &rows, fw), 15.0f);
  EXPECT_EQ(clange_entry("M", &rows, &one, fm, &rows, fw), static_cast<float>(std::sqrt(61.0)));
  EXPECT_EQ(slansy_entry("M", "U", &two, fm, &rows, fw), 5.0f);
}

}  // namespace

}  // namespace test_entries

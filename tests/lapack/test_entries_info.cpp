// The entries that hand INFO back as their value: a stale INFO is cleared,
// the value equals the INFO written, and the first zero pivot (LU) or the
// first non-positive leading minor (Cholesky) is what they report.
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "lapack/chol/chol.h"
#include "lapack/lu/lu.h"

namespace test_entries_info {

using namespace qvn;

namespace {

// Column-major 3 by 3; "rank2" has its second column twice the first, so
// the second pivot is exactly zero whatever the row order.
const double full[9] = {4, 1, 2, 1, 5, 3, 2, -1, 6};
const double rank2[9] = {1, 2, 4, 2, 4, 8, 3, -1, 5};

TEST(InfoEntries, LuReportsTheFirstZeroPivot) {
  struct row {
    const double* a;
    int64_t want;
  };
  const int64_t three = 3;
  for (const row& r : {row{full, 0}, row{rank2, 2}}) {
    int64_t ipiv[3], info = -7;
    std::vector<double> d(r.a, r.a + 9);
    EXPECT_EQ(dgetrf_recursive_entry(&three, &three, d.data(), &three, ipiv, &info), r.want);
    EXPECT_EQ(info, r.want);
    info = -7;
    std::vector<float> s(r.a, r.a + 9);
    EXPECT_EQ(sgetrf_recursive_entry(&three, &three, s.data(), &three, ipiv, &info), r.want);
    EXPECT_EQ(info, r.want);
    info = -7;
    std::vector<std::complex<float>> c(r.a, r.a + 9);
    EXPECT_EQ(cgetrf_recursive_entry(&three, &three, reinterpret_cast<float*>(c.data()), &three,
                                     ipiv, &info),
              r.want);
    EXPECT_EQ(info, r.want);
  }
}

TEST(InfoEntries, CholeskyEmptyAndIndefinite) {
  const int64_t zero = 0, two = 2;
  int64_t info = 5;
  EXPECT_EQ(spotrf_recursive_entry("L", &zero, nullptr, &two, &info), 0);
  EXPECT_EQ(info, 0);
  struct row {
    const char* uplo;
    float a[4];
    int64_t want;
  };
  const row rows[] = {{"L", {4, 2, 2, 5}, 0}, {"U", {4, 2, 2, 5}, 0}, {"L", {1, 2, 2, 1}, 2},
                      {"U", {-1, 0, 0, 1}, 1}};
  for (const row& r : rows) {
    float a[4] = {r.a[0], r.a[1], r.a[2], r.a[3]};
    info = -3;
    EXPECT_EQ(spotrf_recursive_entry(r.uplo, &two, a, &two, &info), r.want) << r.uplo;
    EXPECT_EQ(info, r.want);
    if (r.want == 0) {
      EXPECT_EQ(a[0], 2.0f);  // [[4, 2], [2, 5]] = L L^T with L = [[2, 0], [1, 2]]
      EXPECT_EQ(a[3], 2.0f);
      EXPECT_EQ(r.uplo[0] == 'L' ? a[1] : a[2], 1.0f);
    }
  }
}

}  // namespace

}  // namespace test_entries_info

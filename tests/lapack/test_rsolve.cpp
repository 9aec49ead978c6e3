// The real linear-system exports sgesv_ and sposv_: residuals of the solution
// for orders around the small-kernel and block edges, singular and not
// positive definite matrices (INFO > 0, B untouched). The argument errors and
// the stopped factorisation of both precisions are in test_csolve.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lapack/lu/lu.h"
#include "qvn_custom_lumora.h"
#include "support/child.h"

namespace test_rsolve {

namespace {

struct shape {
  int n, nrhs;
};
const shape kShapes[] = {{1, 1}, {8, 8}, {9, 1}, {17, 9}, {100, 17}, {9, 100}, {100, 1}};

std::vector<float> random_matrix(int rows, int cols, int ld, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> m(static_cast<size_t>(ld) * cols, 0.0f);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) m[static_cast<size_t>(j) * ld + i] = dist(gen);
  return m;
}

// ||A*X - B||_inf / (||A||_inf * ||X||_inf * n * eps) in long double, over
// all columns.
double scaled_residual(int n, int nrhs, const std::vector<float>& a, int lda,
                       const std::vector<float>& x, const std::vector<float>& b, int ldb) {
  long double anorm = 0, xnorm = 0, rnorm = 0;
  for (int i = 0; i < n; ++i) {
    long double row = 0;
    for (int j = 0; j < n; ++j) row += std::fabs(static_cast<long double>(a[j * lda + i]));
    anorm = std::max(anorm, row);
  }
  for (int k = 0; k < nrhs; ++k) {
    long double xcol = 0;
    for (int i = 0; i < n; ++i) {
      long double r = -static_cast<long double>(b[k * ldb + i]);
      for (int j = 0; j < n; ++j)
        r += static_cast<long double>(a[j * lda + i]) * x[k * ldb + j];
      rnorm = std::max(rnorm, std::fabs(r));
      xcol = std::max(xcol, std::fabs(static_cast<long double>(x[k * ldb + i])));
    }
    xnorm = std::max(xnorm, xcol);
  }
  const long double eps = std::numeric_limits<float>::epsilon();
  return static_cast<double>(rnorm / (anorm * xnorm * n * eps));
}

TEST(RealSolve, GeneralResidualsThroughTheExport) {
  for (const shape& s : kShapes) {
    const int n = s.n, nrhs = s.nrhs, lda = n + 3, ldb = n + 2;
    const std::vector<float> a0 = random_matrix(n, n, lda, 11u + n);
    const std::vector<float> b0 = random_matrix(n, nrhs, ldb, 97u + nrhs);
    std::vector<float> a = a0, x = b0;
    std::vector<int> ipiv(n, -7);
    int info = 5;
    sgesv_(&n, &nrhs, a.data(), &lda, ipiv.data(), x.data(), &ldb, &info);
    ASSERT_EQ(info, 0) << "n=" << n << " nrhs=" << nrhs;
    for (int i = 0; i < n; ++i) {
      EXPECT_TRUE(ipiv[i] >= i + 1 && ipiv[i] <= n) << "n=" << n << " i=" << i;
    }
    EXPECT_LT(scaled_residual(n, nrhs, a0, lda, x, b0, ldb), 10.0) << "n=" << n << " nrhs=" << nrhs;
    // Padding rows of B below N are not written.
    for (int k = 0; k < nrhs; ++k) {
      EXPECT_EQ(x[k * ldb + n], b0[k * ldb + n]);
    }
  }
}

TEST(RealSolve, PositiveDefiniteResidualsThroughTheExport) {
  const char* uplos[] = {"U", "l"};
  for (const shape& s : kShapes) {
    for (const char* uplo : uplos) {
      const int n = s.n, nrhs = s.nrhs, lda = n + 1, ldb = n + 4;
      // A = M*M**T + n*I, symmetric positive definite and well conditioned.
      const std::vector<float> m = random_matrix(n, n, n, 5u + n);
      std::vector<float> a0(static_cast<size_t>(lda) * n, 0.0f);
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          double sum = i == j ? n : 0.0;
          for (int k = 0; k < n; ++k) sum += static_cast<double>(m[k * n + i]) * m[k * n + j];
          a0[j * lda + i] = static_cast<float>(sum);
        }
      const std::vector<float> b0 = random_matrix(n, nrhs, ldb, 31u + nrhs);
      // The triangle that does not hold A is never read: NaN there would
      // show in the solution.
      std::vector<float> a = a0, x = b0;
      const bool upper = uplo[0] == 'U';
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          if (upper ? i > j : i < j) a[j * lda + i] = std::nanf("");
        }
      int info = 5;
      sposv_(uplo, &n, &nrhs, a.data(), &lda, x.data(), &ldb, &info);
      ASSERT_EQ(info, 0) << "n=" << n << " uplo=" << uplo;
      EXPECT_LT(scaled_residual(n, nrhs, a0, lda, x, b0, ldb), 10.0)
          << "n=" << n << " nrhs=" << nrhs << " uplo=" << uplo;
    }
  }
}

TEST(RealSolve, SingularAndIndefiniteLeaveBUnchanged) {
  // A zero column k stays zero under elimination: U(k,k) is exactly zero.
  const struct {
    int n, k;
  } cases[] = {{1, 1}, {5, 3}, {9, 9}, {40, 23}};
  for (const auto& c : cases) {
    const int n = c.n, nrhs = 2;
    std::vector<float> a = random_matrix(n, n, n, 3u + n);
    for (int i = 0; i < n; ++i) a[(c.k - 1) * n + i] = 0.0f;
    const std::vector<float> b0 = random_matrix(n, nrhs, n, 8u);
    std::vector<float> b = b0;
    std::vector<int> ipiv(n, 0);
    int info = 0;
    sgesv_(&n, &nrhs, a.data(), &n, ipiv.data(), b.data(), &n, &info);
    EXPECT_EQ(info, c.k) << "n=" << n;
    EXPECT_EQ(b, b0) << "n=" << n;

    // The identity with -1 at (k,k): the leading minor of order k is the
    // first that is not positive definite.
    std::vector<float> s(static_cast<size_t>(n) * n, 0.0f);
    for (int i = 0; i < n; ++i) s[i * n + i] = 1.0f;
    s[(c.k - 1) * n + (c.k - 1)] = -1.0f;
    for (const char* uplo : {"L", "u"}) {
      std::vector<float> sa = s, sb = b0;
      info = 0;
      sposv_(uplo, &n, &nrhs, sa.data(), &n, sb.data(), &n, &info);
      EXPECT_EQ(info, c.k) << "n=" << n << " uplo=" << uplo;
      EXPECT_EQ(sb, b0) << "n=" << n;
    }
  }
}

TEST(RealSolve, EmptyProblems) {
  // N = 0 passes with unit leading dimensions; NRHS = 0 still factors A.
  int zero = 0, one = 1, two = 2, info = 9;
  float a[4] = {4, 2, 2, 3}, b[2] = {7, 7};
  int ipiv[2] = {0, 0};
  sgesv_(&zero, &one, a, &one, ipiv, b, &one, &info);
  EXPECT_EQ(info, 0);
  sposv_("U", &zero, &one, a, &one, b, &one, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(a[0], 4.0f);
  sposv_("L", &two, &zero, a, &two, b, &two, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(a[0], 2.0f);  // the Cholesky factor's first entry, sqrt(4)
  EXPECT_EQ(b[0], 7.0f);
  float g[4] = {1, 2, 3, 4};
  sgesv_(&two, &zero, g, &two, ipiv, b, &two, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(ipiv[0], 2);  // |2| > |1|: the rows were swapped
  EXPECT_EQ(b[0], 7.0f);
}

}  // namespace

}  // namespace test_rsolve

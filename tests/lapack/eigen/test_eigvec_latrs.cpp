// CLATRS: the scaled triangular solve, on the fast path (level-2 solve) and
// the careful column loop, against op(A) x = s b in long double and the
// reference LAPACK's clatrs_.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "eigvec_ref.h"
#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "support/child.h"
#include "support/xerbla_text.h"

namespace test_eigvec_latrs {

namespace {

using eigvec_test::cf;
using eigvec_test::cl;
using eigvec_test::fl;
using eigvec_test::wide;

// max_i |op(A) x − s b|_i / max_i (|op(A)| |x| + s |b|)_i, A triangular as
// given (the other triangle is not read; a unit diagonal is taken as 1).
long double solve_residual(const std::vector<cf>& a, int64_t lda, int64_t n, bool upper,
                           char trans, bool unit, const std::vector<cf>& x, float s,
                           const std::vector<cf>& b) {
  long double num = 0, den = 0;
  for (int64_t i = 0; i < n; ++i) {
    cl sum = -static_cast<long double>(s) * wide(b[i]);
    long double mag = s * std::abs(wide(b[i]));
    for (int64_t k = 0; k < n; ++k) {
      // op(A)(i, k)
      const int64_t r = trans == 'N' ? i : k, c = trans == 'N' ? k : i;
      if (upper ? r > c : r < c) continue;
      cl e = r == c && unit ? cl(1) : wide(a[r + c * lda]);
      if (trans == 'C') e = std::conj(e);
      sum += e * wide(x[k]);
      mag += std::abs(e) * std::abs(wide(x[k]));
    }
    num = std::max(num, std::abs(sum));
    den = std::max(den, mag);
  }
  return den == 0 ? num : num / den;
}

struct solve_case {
  const char* what;
  int64_t n;
  int kind;  // 0 well conditioned, 1 tiny diagonal, 2 huge off-diagonal, 3 huge b,
            // 4 diagonal below the solve's small-number threshold
};

// Every option combination on a benign triangle and on three overflow-prone
// ones; each result satisfies op(A) x = s b and matches the reference.
TEST(Clatrs, SolvesAgainstResidualAndReference) {
  const auto& ref = eigvec_test::ref_eigvec_get();
  for (const solve_case& sc : {solve_case{"benign", 37, 0}, solve_case{"tiny diagonal", 30, 1},
                               solve_case{"huge columns", 25, 2}, solve_case{"huge rhs", 20, 3},
                               solve_case{"diagonal below threshold", 9, 4}}) {
    for (const char* uplo : {"U", "L"})
      for (const char* trans : {"N", "T", "C"})
        for (const char* diag : {"N", "U"}) {
          const int64_t n = sc.n, lda = n + 3;
          std::vector<cf> a = eigvec_test::random_matrix(n, n, lda, 11 + sc.kind);
          std::vector<cf> b = eigvec_test::random_matrix(n, 1, n, 97 + sc.kind);
          for (int64_t j = 0; j < n; ++j) {
            if (sc.kind == 0) a[j + j * lda] += cf(4, 1);
            if (sc.kind == 1) a[j + j * lda] *= 1e-30f;
            if (sc.kind == 4) a[j + j * lda] *= 1e-33f;
            if (sc.kind == 2)
              for (int64_t i = 0; i < n; ++i)
                if (i != j) a[i + j * lda] *= 1e35f;
            if (sc.kind == 3) b[j] *= 3e38f;
          }
          std::vector<cf> x = b, xr = b;
          std::vector<float> cnorm(n), cnr(n);
          float s = -1, sr = -1;
          int64_t info = 5;
          qvn::CLATRS(uplo, trans, diag, "N", &n, fl(a), &lda, fl(x), &s, cnorm.data(), &info);
          const std::string where = std::string(sc.what) + " " + uplo + trans + diag;
          ASSERT_EQ(info, 0) << where;
          ASSERT_TRUE(s >= 0 && s <= 1) << where << " scale " << s;
          for (const cf& v : x)
            ASSERT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag())) << where;
          if (sc.kind == 0) {
            EXPECT_EQ(s, 1.0f) << where;
          }
          if (sc.kind == 2 || sc.kind == 3) {
            EXPECT_LT(s, 1.0f) << where;
          }
          // The column norms come back as computed: 1-norms of the
          // off-diagonal parts (after a scale and its undoing when huge).
          for (int64_t j = 0; j < n; ++j) {
            long double sum = 0;
            for (int64_t i = 0; i < n; ++i)
              if (uplo[0] == 'U' ? i < j : i > j)
                sum += std::fabs(a[i + j * lda].real()) + std::fabs(a[i + j * lda].imag());
            EXPECT_NEAR(cnorm[j], sum, 1e-5 * sum) << where << " cnorm " << j;
          }
          EXPECT_LT(solve_residual(a, lda, n, uplo[0] == 'U', trans[0], diag[0] == 'U', x, s, b),
                    1e-5)
              << where;
          if (!ref.ok) continue;
          const int ni = static_cast<int>(n), ldai = static_cast<int>(lda);
          int ri = 0;
          ref.clatrs(uplo, trans, diag, "N", &ni, a.data(), &ldai, xr.data(), &sr, cnr.data(), &ri,
                     1, 1, 1, 1);
          EXPECT_NEAR(s, sr, 1e-4f * sr) << where;
          long double xmax = 0;
          for (int64_t i = 0; i < n; ++i) xmax = std::max(xmax, std::abs(wide(xr[i])));
          for (int64_t i = 0; i < n; ++i)
            EXPECT_LE(std::abs(wide(x[i]) - wide(xr[i])), 1e-3L * xmax) << where << " x " << i;
        }
  }
  if (!ref.ok) std::printf("reference comparison skipped: %s\n", ref.why.c_str());
}

// A zero diagonal entry: s = 0 and x solves A x = 0 with x(j) = 1 at the
// last zero met; NORMIN "Y" takes the caller's norms; N = 0 keeps SCALE.
TEST(Clatrs, SingularAndGivenNorms) {
  const int64_t n = 6, lda = 6;
  std::vector<cf> a = eigvec_test::random_upper(n, lda, 5);
  for (int64_t j = 0; j < n; ++j) a[j + j * lda] += cf(3, 0);
  a[2 + 2 * lda] = cf(0, 0);
  std::vector<cf> b = eigvec_test::random_matrix(n, 1, n, 6);
  std::vector<cf> x = b;
  std::vector<float> cnorm(n);
  float s = 7;
  int64_t info = 3;
  qvn::CLATRS("Upper", "No transpose", "Non-unit", "N", &n, fl(a), &lda, fl(x), &s, cnorm.data(),
              &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(x[2], cf(1, 0));
  for (int64_t i = 3; i < n; ++i) EXPECT_EQ(x[i], cf(0, 0));
  EXPECT_LT(solve_residual(a, lda, n, true, 'N', false, x, 0, b), 1e-6);

  // Norms given: a lower triangle, the caller's norms are used and kept.
  std::vector<cf> l = eigvec_test::random_matrix(n, n, lda, 8);
  for (int64_t j = 0; j < n; ++j) l[j + j * lda] += cf(3, 0);
  std::vector<float> given(n);
  for (int64_t j = 0; j < n; ++j) {
    given[j] = 0;
    for (int64_t i = j + 1; i < n; ++i) given[j] += std::fabs(l[i + j * lda].real()) + std::fabs(l[i + j * lda].imag());
  }
  const std::vector<float> kept = given;
  x = b;
  qvn::CLATRS("l", "c", "n", "y", &n, fl(l), &lda, fl(x), &s, given.data(), &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(given, kept);
  EXPECT_LT(solve_residual(l, lda, n, false, 'C', false, x, s, b), 1e-6);

  const int64_t zero = 0;
  s = 0.25f;
  qvn::CLATRS("U", "N", "N", "N", &zero, fl(a), &lda, fl(x), &s, cnorm.data(), &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(s, 0.25f);
}

// Each bad argument is reported under CLATRS with its position and nothing
// is written.
TEST(Clatrs, ArgumentErrors) {
  struct bad {
    const char *uplo, *trans, *diag, *normin;
    int64_t n, lda, pos;
  };
  const bad cases[] = {{"x", "N", "N", "N", 2, 2, 1}, {"U", "x", "N", "N", 2, 2, 2},
                       {"U", "N", "x", "N", 2, 2, 3}, {"U", "N", "N", "x", 2, 2, 4},
                       {"U", "N", "N", "N", -1, 2, 5}, {"U", "N", "N", "N", 2, 1, 7},
                       {"L", "T", "U", "Y", 0, 0, 7}};
  const auto run = qvn_test::run_in_child([&] {
    qvn::xerbla_install_default(qvn::xerbla_default_call);
    for (const bad& b : cases) {
      float a[8], x[4], cnorm[2], s = 3;
      for (float& v : a) v = 2;
      for (float& v : x) v = 2;
      cnorm[0] = cnorm[1] = 2;
      int64_t info = 0;
      qvn::CLATRS(b.uplo, b.trans, b.diag, b.normin, &b.n, a, &b.lda, x, &s, cnorm, &info);
      bool same = s == 3 && cnorm[0] == 2 && cnorm[1] == 2;
      for (float v : x) same = same && v == 2;
      std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
    }
  });
  std::string want;
  for (const bad& b : cases) want += qvn_test::xerbla_rejected("CLATRS", b.pos);
  EXPECT_EQ(run.out, want);
}

}  // namespace

}  // namespace test_eigvec_latrs

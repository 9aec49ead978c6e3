// Two-stage bidiagonal reduction (dgesvd_2stage_bidiag and its single
// twin): the singular values of the bidiagonal it returns against the
// reference LAPACK's dgesvd_ on A, the factors U and VT against the
// definition, the rotation fallback, the argument checks and the query.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lapack/svd/band_ref.h"
#include "lapack/svd/svd.h"
#include "runtime/mem.h"

namespace test_band_2stage {

namespace {

using band_test::mat;

template <class T>
struct result {
  std::vector<T> s, e;
  mat<T> u, vt;
  int64_t info = 0;
};

template <class T>
void call(const char* ju, const char* jv, int64_t m, int64_t n, int64_t kd, mat<T>& a,
          T* s, T* e, T* tq, T* tp, mat<T>& u, mat<T>& vt, T* work, int64_t lwork, int64_t* info) {
  if constexpr (sizeof(T) == 8)
    qvn::dgesvd_2stage_bidiag(ju, jv, &m, &n, &kd, a.p(), &a.ld, s, e, tq, tp, u.p(), &u.ld,
                              vt.p(), &vt.ld, work, &lwork, info);
  else
    qvn::sgesvd_2stage_bidiag(ju, jv, &m, &n, &kd, a.p(), &a.ld, s, e, tq, tp, u.p(), &u.ld,
                              vt.p(), &vt.ld, work, &lwork, info);
}

// Query, then reduce with exactly the workspace the query asked for.
template <class T>
result<T> reduce(const char* ju, const char* jv, const mat<T>& a0, int64_t kd) {
  const int64_t m = a0.m, n = a0.n, mn = std::min(m, n);
  const bool wu = ju[0] == 'A', wv = jv[0] == 'A';
  result<T> r;
  r.u = wu ? mat<T>(m, m) : mat<T>(1, 1);
  r.vt = wv ? mat<T>(n, n) : mat<T>(1, 1);
  mat<T> a = a0;
  r.s.assign(size_t(mn), T(0));
  r.e.assign(size_t(mn), T(0));
  std::vector<T> tq(size_t(mn), T(0)), tp(size_t(mn), T(0));
  T wq = T(0);
  call(ju, jv, m, n, kd, a, r.s.data(), r.e.data(), tq.data(), tp.data(), r.u, r.vt, &wq, -1,
       &r.info);
  if (r.info != 0) return r;
  std::vector<T> work(static_cast<size_t>(wq));
  call(ju, jv, m, n, kd, a, r.s.data(), r.e.data(), tq.data(), tp.data(), r.u, r.vt, work.data(),
       int64_t(work.size()), &r.info);
  return r;
}

// The M by N bidiagonal: upper for M >= N, lower for M < N (upper for
// every shape on the rotation road).
template <class T>
mat<long double> band_b(const result<T>& r, int64_t m, int64_t n, bool rotations) {
  mat<long double> b(m, n);
  const int64_t mn = std::min(m, n);
  for (int64_t i = 0; i < mn; ++i) {
    b(i, i) = r.s[size_t(i)];
    if (i + 1 < mn) {
      if (m >= n || rotations)
        b(i, i + 1) = r.e[size_t(i)];
      else
        b(i + 1, i) = r.e[size_t(i)];
    }
  }
  return b;
}

template <class X, class Y>
mat<long double> mul(const X& x, bool tx, const Y& y, bool ty) {
  const int64_t m = tx ? x.n : x.m, k = tx ? x.m : x.n, n = ty ? y.m : y.n;
  mat<long double> c(m, n);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0;
      for (int64_t l = 0; l < k; ++l)
        s += (long double)(tx ? x(l, i) : x(i, l)) * (long double)(ty ? y(j, l) : y(l, j));
      c(i, j) = s;
    }
  return c;
}
double max_diff(const mat<long double>& x, const mat<long double>& y) {
  double w = 0;
  for (int64_t j = 0; j < x.n; ++j)
    for (int64_t i = 0; i < x.m; ++i) w = std::max(w, double(std::fabs(x(i, j) - y(i, j))));
  return w;
}

// With both factors: U^T*A*VT^T = B. With one: U^T*A*A^T*U = B*B^T, or
// VT*A^T*A*VT^T = B^T*B, which do not depend on the missing factor.
template <class T>
void check_factors(const result<T>& r, const mat<T>& a, bool wu, bool wv, double tol,
                   const char* tag, bool rotations = false) {
  const mat<long double> b = band_b(r, a.m, a.n, rotations);
  if (wu) {
    EXPECT_LT(band_test::orth_error(r.u), tol) << tag;
  }
  if (wv) {
    EXPECT_LT(band_test::orth_error(r.vt), tol) << tag;
  }
  if (wu && wv) {
    EXPECT_LT(max_diff(mul(mul(r.u, true, a, false), false, r.vt, true), b), tol) << tag;
  } else if (wu) {
    EXPECT_LT(max_diff(mul(mul(r.u, true, a, false), false, mul(a, true, r.u, false), false),
                       mul(b, false, b, true)),
              4 * tol)
        << tag;
  } else if (wv) {
    EXPECT_LT(max_diff(mul(mul(r.vt, false, a, true), false, mul(a, false, r.vt, true), false),
                       mul(b, true, b, false)),
              4 * tol)
        << tag;
  }
}

struct scase {
  int64_t m, n, kd;
  const char *ju, *jv;
};
// Tall, square and wide; several panels and a last short one; a tall
// matrix whose band ends above its last rows (M > N + KD); the widest band
// accepted (KD = min(M, N) - 2); one factor only, on both shapes (the wide
// band is reduced transposed, its factors exchanged).
const scase k_cases[] = {
    {40, 30, 4, "A", "A"}, {40, 30, 4, "N", "N"}, {30, 30, 3, "A", "A"}, {30, 30, 3, "O", "N"},
    {26, 41, 4, "A", "A"}, {26, 41, 4, "N", "N"}, {50, 12, 3, "A", "A"}, {12, 12, 10, "A", "A"},
    {9, 14, 7, "A", "A"},  {26, 41, 4, "A", "N"}, {26, 41, 4, "N", "A"}, {33, 20, 5, "N", "A"},
};

TEST(TwoStageBidiag, SingularValuesAndFactors) {
  std::mt19937_64 g(21);
  std::string why;
  for (const scase& c : k_cases) {
    const mat<double> a = band_test::random_band<double>(g, c.m, c.n, c.m, c.n);
    const std::string tag = std::to_string(c.m) + "x" + std::to_string(c.n) + " kd " +
                            std::to_string(c.kd) + " " + c.ju + c.jv;
    const result<double> r = reduce(c.ju, c.jv, a, c.kd);
    ASSERT_EQ(r.info, 0) << tag;
    check_factors(r, a, c.ju[0] == 'A', c.jv[0] == 'A', 1e-13, tag.c_str());
    const std::vector<double> want = band_test::ref_singular_values(a, &why);
    if (want.empty()) {
      std::printf("reference comparison left out: %s\n", why.c_str());
      continue;
    }
    const int64_t mn = std::min(c.m, c.n);
    const std::vector<double> got =
        band_test::ref_singular_values(band_test::bidiag_matrix(r.s.data(), r.e.data(), mn), &why);
    ASSERT_EQ(got.size(), want.size()) << tag;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-13 * want[0]) << tag << " " << i;
  }
}

TEST(TwoStageBidiag, Single) {
  std::mt19937_64 g(22);
  for (const scase& c : {scase{36, 24, 4, "A", "A"}, scase{20, 31, 3, "A", "A"}}) {
    const mat<float> a = band_test::random_band<float>(g, c.m, c.n, c.m, c.n);
    const result<float> r = reduce(c.ju, c.jv, a, c.kd);
    ASSERT_EQ(r.info, 0);
    check_factors(r, a, true, true, 2e-5, "single");
  }
}

// Without memory the panels take their unfused forms, and the band
// reduction in full storage cannot run with factors: the rotation road on
// band storage finishes on top of the stage-1 factors.
TEST(TwoStageBidiag, NoBufferAndRotationFallback) {
  std::mt19937_64 g(23);
  for (const scase& c : {scase{30, 22, 3, "A", "A"}, scase{21, 30, 3, "A", "A"}}) {
    const mat<double> a = band_test::random_band<double>(g, c.m, c.n, c.m, c.n);
    const result<double> normal = reduce(c.ju, c.jv, a, c.kd);
    for (int64_t successes : {0, 1}) {
      qvn::mem_test_fail_after(successes);
      const result<double> r = reduce(c.ju, c.jv, a, c.kd);
      qvn::mem_test_fail_after(-1);
      ASSERT_EQ(r.info, 0);
      check_factors(r, a, true, true, 1e-13, "fallback", true);
      EXPECT_NE(r.s, normal.s);  // another road than the Householder chase
    }
  }
}

// Bad arguments: INFO only, nothing reported, nothing written. An empty
// matrix returns at once, even from a query.
TEST(TwoStageBidiag, ArgumentChecks) {
  struct row {
    const char *ju, *jv;
    int64_t m, n, kd, lda, ldu, ldvt, want;
  };
  const row rows[] = {
      {"X", "N", 8, 6, 2, 8, 1, 1, -1},  {"S", "N", 8, 6, 2, 8, 8, 1, -1},
      {"N", "X", 8, 6, 2, 8, 1, 1, -2},  {"O", "O", 8, 6, 2, 8, 1, 1, -2},
      {"N", "S", 8, 6, 2, 8, 1, 6, -2},  {"N", "N", 8, 6, 0, 8, 1, 1, -5},
      {"N", "N", 8, 6, 5, 8, 1, 1, -5},  {"N", "N", 8, 6, 4, 7, 1, 1, -7},
      {"A", "N", 8, 6, 2, 8, 7, 1, -13}, {"N", "N", 8, 6, 2, 8, 0, 1, -13},
      {"N", "A", 8, 6, 2, 8, 1, 5, -15},
  };
  for (const row& r : rows) {
    std::vector<double> a(64, 3), s(8, 4), e(8), tq(8), tp(8), u(64, 5), vt(64, 6), w(400, 7);
    const int64_t lwork = 400;
    int64_t info = 0;
    qvn::dgesvd_2stage_bidiag(r.ju, r.jv, &r.m, &r.n, &r.kd, a.data(), &r.lda, s.data(), e.data(),
                              tq.data(), tp.data(), u.data(), &r.ldu, vt.data(), &r.ldvt, w.data(),
                              &lwork, &info);
    EXPECT_EQ(info, r.want) << "row " << &r - rows;
    EXPECT_TRUE(a[0] == 3 && s[0] == 4 && u[0] == 5 && vt[0] == 6 && w[0] == 7) << "row " << &r - rows;
  }
  const int64_t zero = 0, n = 5, kd = 1, lda = 1, ld = 1, q = -1;
  double w = 9, x = 0;
  int64_t info = 3;
  qvn::dgesvd_2stage_bidiag("N", "N", &zero, &n, &kd, &x, &lda, &x, &x, &x, &x, &x, &ld, &x, &ld,
                            &w, &q, &info);
  EXPECT_EQ(w, 9.0);
  EXPECT_EQ(info, 3);
}

}  // namespace

}  // namespace test_band_2stage

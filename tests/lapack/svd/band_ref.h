// Shared helpers of the band-reduction tests: symbols of the reference
// LAPACK (opened once by lapack_reference.h), column-major matrices and the
// checks of an orthogonal reduction to bidiagonal form.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lapack/lapack_reference.h"

namespace band_test {

// A routine of the reference LAPACK, or null (why says what is missing).
inline void* ref_symbol(const char* name, std::string* why) {
  qvn_test::ref_lookup look;
  void* f = look.fn<void*>(name);
  if (!f) *why = look.why();
  return f;
}

template <class T>
struct mat {
  int64_t m = 0, n = 0, ld = 1;
  std::vector<T> a;
  mat() = default;
  mat(int64_t m_, int64_t n_, int64_t ld_ = 0)
      : m(m_), n(n_), ld(std::max<int64_t>(1, ld_ ? ld_ : m_)), a(size_t(ld * std::max<int64_t>(n_, 1)), T(0)) {}
  T& operator()(int64_t i, int64_t j) { return a[size_t(i + j * ld)]; }  // 0-based
  T operator()(int64_t i, int64_t j) const { return a[size_t(i + j * ld)]; }
  T* p() { return a.data(); }
};

// Random entries in [-1, 1] on the band -kl <= j - i <= ku, zeros elsewhere.
template <class T>
mat<T> random_band(std::mt19937_64& g, int64_t m, int64_t n, int64_t kl, int64_t ku,
                   int64_t ld = 0) {
  std::uniform_real_distribution<double> u(-1, 1);
  mat<T> a(m, n, ld);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i)
      if (j - i <= ku && i - j <= kl) a(i, j) = T(u(g));
  return a;
}

// max |(X^T X - I)(i, j)| over the n columns of X (long double sums).
template <class T>
double orth_error(const mat<T>& x) {
  double worst = 0;
  for (int64_t i = 0; i < x.n; ++i)
    for (int64_t j = 0; j < x.n; ++j) {
      long double s = 0;
      for (int64_t k = 0; k < x.m; ++k) s += (long double)x(k, i) * x(k, j);
      worst = std::max(worst, std::fabs(double(s - (i == j ? 1 : 0))));
    }
  return worst;
}

// max |(Q^T A P - B)(i, j)| for P = PT^T and B upper bidiagonal (d, e),
// or lower bidiagonal when lower is set.
template <class T>
double bidiag_residual(const mat<T>& a, const mat<T>& q, const mat<T>& pt, const T* d,
                       const T* e, bool lower = false) {
  const int64_t m = a.m, n = a.n;
  std::vector<long double> ap(size_t(m * n), 0);  // A*P
  for (int64_t j = 0; j < n; ++j)
    for (int64_t k = 0; k < n; ++k) {
      const long double p = pt(j, k);
      if (p == 0) continue;
      for (int64_t i = 0; i < m; ++i) ap[size_t(i + j * m)] += (long double)a(i, k) * p;
    }
  double worst = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0;
      for (int64_t k = 0; k < m; ++k) s += (long double)q(k, i) * ap[size_t(k + j * m)];
      long double b = 0;
      if (i == j && i < std::min(m, n)) b = d[i];
      if (!lower && j == i + 1 && i < std::min(m, n) - 1) b = e[i];
      if (lower && i == j + 1 && j < std::min(m, n) - 1) b = e[j];
      worst = std::max(worst, std::fabs(double(s - b)));
    }
  return worst;
}

// Singular values (descending) of a dense double matrix by the reference
// dgesvd_; empty when the reference is missing (why says what).
inline std::vector<double> ref_singular_values(const mat<double>& a, std::string* why) {
  using fn = void (*)(const char*, const char*, const int*, const int*, double*, const int*,
                      double*, double*, const int*, double*, const int*, double*, const int*,
                      int*, size_t, size_t);
  auto f = reinterpret_cast<fn>(ref_symbol("dgesvd_", why));
  if (!f) return {};
  mat<double> c = a;
  const int m = int(a.m), n = int(a.n), lda = int(c.ld), one = 1;
  std::vector<double> s(size_t(std::min(m, n))), work(size_t(5 * (m + n) + 64));
  const int lwork = int(work.size());
  int info = 0;
  double dummy = 0;
  f("N", "N", &m, &n, c.p(), &lda, s.data(), &dummy, &one, &dummy, &one, work.data(), &lwork,
    &info, 1, 1);
  if (info != 0) {
    *why = "reference dgesvd_ failed";
    return {};
  }
  return s;
}

// The dense upper bidiagonal matrix (d, e) of order n.
template <class T>
mat<double> bidiag_matrix(const T* d, const T* e, int64_t n) {
  mat<double> b(n, n);
  for (int64_t i = 0; i < n; ++i) {
    b(i, i) = d[i];
    if (i + 1 < n) b(i, i + 1) = e[i];
  }
  return b;
}

}  // namespace band_test

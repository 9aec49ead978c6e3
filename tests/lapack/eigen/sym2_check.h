// Shared pieces of the two-stage reduction tests: the similarity residual
// of a tridiagonal factorisation and the eigenvalues of a tridiagonal by
// the reference LAPACK.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "eig_check.h"

namespace sym2_test {

// max |(A0 - Q*T*Q^T)(i, j)| / max |A0|, T = tridiag(E, D, E), A0 given in
// full (both triangles).
inline long double similarity_residual(const std::vector<float>& a0, int64_t lda, const float* q,
                                       int64_t ldq, const float* d, const float* e, int64_t n) {
  std::vector<long double> qt(static_cast<size_t>(n * n));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      long double s = (long double)q[i + j * ldq] * d[j];
      if (j > 0) s += (long double)q[i + (j - 1) * ldq] * e[j - 1];
      if (j + 1 < n) s += (long double)q[i + (j + 1) * ldq] * e[j];
      qt[i + j * n] = s;
    }
  long double anorm = 0, worst = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) anorm = std::max(anorm, (long double)std::fabs(a0[i + j * lda]));
  if (anorm == 0) anorm = 1;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (!qvn_test::check_entry(i, j, n, n, n * n * n)) continue;
      long double s = a0[i + j * lda];
      for (int64_t r = 0; r < n; ++r) s -= qt[i + r * n] * q[j + r * ldq];
      worst = std::max(worst, std::fabs(s));
    }
  return worst / anorm;
}

// Eigenvalues (ascending) of tridiag(E, D, E) by the reference ssterf_.
inline std::vector<float> tridiagonal_values(const float* d, const float* e, int64_t n) {
  const auto& ref = eig_test::ref_eig_get();
  std::vector<float> dd(d, d + n), ee(e, e + std::max<int64_t>(n - 1, 0));
  ee.push_back(0.0f);
  int nn = static_cast<int>(n), info = 0;
  ref.ssterf(&nn, dd.data(), ee.data(), &info);
  return dd;
}

// Eigenvalues of the symmetric A0 (full storage) by the reference ssyev_.
inline std::vector<float> reference_values(const std::vector<float>& a0, int64_t n, int64_t lda) {
  const auto& ref = eig_test::ref_eig_get();
  std::vector<float> a = a0, w(static_cast<size_t>(std::max<int64_t>(n, 1)));
  int nn = static_cast<int>(n), ld = static_cast<int>(lda), info = 0;
  int lwork = std::max(1, 3 * nn - 1) + 64 * nn;
  std::vector<float> work(static_cast<size_t>(lwork));
  ref.ssyev("N", "L", &nn, a.data(), &ld, w.data(), work.data(), &lwork, &info, 1, 1);
  w.resize(static_cast<size_t>(n));
  return w;
}

inline float max_abs_diff(const std::vector<float>& x, const std::vector<float>& y) {
  float m = 0;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) m = std::max(m, std::fabs(x[i] - y[i]));
  return m;
}

}  // namespace sym2_test

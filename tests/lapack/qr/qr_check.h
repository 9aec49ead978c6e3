// Checks shared by the QR tests: random matrices, Q formed by applying the
// stored reflectors to the identity, and the scaled residuals
// |A - Q*R| / (|A| * max(M, N) * eps) and |Q^T*Q - I| / (M * eps) in long
// double.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "lapack/qr/qr.h"
#include "support/sanitized.h"

namespace qr_test {

template <class T>
std::vector<T> random_matrix(int64_t m, int64_t n, int64_t lda, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<T> a(static_cast<size_t>(lda * (n > 0 ? n : 1)), T(0));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) a[i + j * lda] = static_cast<T>(u(g));
  return a;
}

template <class T>
void larf(const char* side, const int64_t* m, const int64_t* n, const T* v, const int64_t* incv,
          const T* tau, T* c, const int64_t* ldc, T* work) {
  if constexpr (sizeof(T) == 8)
    qvn::DLARF(side, m, n, v, incv, tau, c, ldc, work);
  else
    qvn::SLARF(side, m, n, v, incv, tau, c, ldc, work);
}

// The M by M matrix Q = H(1)*...*H(K) of reflectors stored below the
// diagonal of A (unit diagonal implied), built as H(1)*(...*(H(K)*I)).
template <class T>
std::vector<T> form_q(int64_t m, int64_t k, const T* a, int64_t lda, const T* tau) {
  std::vector<T> q(static_cast<size_t>(m * m), T(0));
  for (int64_t i = 0; i < m; ++i) q[i + i * m] = 1;
  std::vector<T> v(static_cast<size_t>(m)), work(static_cast<size_t>(m));
  const int64_t one = 1;
  for (int64_t i = k - 1; i >= 0; --i) {
    const int64_t len = m - i;
    v[0] = 1;
    for (int64_t r = 1; r < len; ++r) v[r] = a[i + r + i * lda];
    larf<T>("L", &len, &m, v.data(), &one, &tau[i], &q[i], &m, work.data());
  }
  return q;
}

struct qr_quality {
  double resid;  // |A - Q*R|_F / (|A|_F * max(M, N) * eps)
  double orth;   // |Q^T*Q - I|_F / (M * eps)
};

// a0: the original M by N matrix, af: its factored form (both leading
// dimension LDA).
template <class T>
qr_quality check_qr(int64_t m, int64_t n, const T* a0, const T* af, int64_t lda, const T* tau) {
  const int64_t k = m < n ? m : n;
  const std::vector<T> q = form_q(m, k, af, lda, tau);
  const long double eps = std::numeric_limits<T>::epsilon();
  long double num = 0, den = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      den += static_cast<long double>(a0[i + j * lda]) * a0[i + j * lda];
      if (!qvn_test::check_entry(i, j, m, n, m * n * k)) continue;
      long double s = a0[i + j * lda];
      const int64_t top = j < m - 1 ? j : m - 1;
      for (int64_t l = 0; l <= top; ++l)
        s -= static_cast<long double>(q[i + l * m]) * af[l + j * lda];
      num += s * s;
    }
  long double o = 0;
  for (int64_t j = 0; j < m; ++j)
    for (int64_t i = 0; i <= j; ++i) {
      if (!qvn_test::check_entry(i, j, m, m, m * m * m)) continue;
      long double s = i == j ? -1.0L : 0.0L;
      for (int64_t l = 0; l < m; ++l) s += static_cast<long double>(q[l + i * m]) * q[l + j * m];
      o += (i == j ? 1 : 2) * s * s;
    }
  const int64_t mx = m > n ? m : n;
  qr_quality r;
  r.resid = den == 0 ? static_cast<double>(std::sqrt(num))
                     : static_cast<double>(std::sqrt(num) / (std::sqrt(den) * mx * eps));
  r.orth = m == 0 ? 0.0 : static_cast<double>(std::sqrt(o) / (m * eps));
  return r;
}

}  // namespace qr_test

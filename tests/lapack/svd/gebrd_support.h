// Shared pieces of the bidiagonal-reduction tests: the reference LAPACK's
// routines of the same names (opened through lapack_reference.h), random
// matrices, and the check that the stored reflectors really take A to its
// bidiagonal form.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lapack/lapack_reference.h"

namespace qvn_test {

struct ref_bidiag {
  using gebrd_fn = void (*)(const int*, const int*, void*, const int*, void*, void*, void*,
                            void*, void*, const int*, int*);
  using labrd_fn = void (*)(const int*, const int*, const int*, void*, const int*, void*, void*,
                            void*, void*, void*, const int*, void*, const int*);
  using clartg_fn = void (*)(const void*, const void*, float*, void*, void*);
  gebrd_fn dgebrd = nullptr, sgebrd = nullptr;
  labrd_fn dlabrd = nullptr, slabrd = nullptr;
  clartg_fn clartg = nullptr;
  bool ok = false;
  std::string why;
};

// The routines of the reference build, or why they are missing.
inline const ref_bidiag& ref_bidiag_get() {
  static const ref_bidiag lib = [] {
    ref_bidiag r{};
    ref_lookup look;
    r.dgebrd = look.fn<ref_bidiag::gebrd_fn>("dgebrd_");
    r.sgebrd = look.fn<ref_bidiag::gebrd_fn>("sgebrd_");
    r.dlabrd = look.fn<ref_bidiag::labrd_fn>("dlabrd_");
    r.slabrd = look.fn<ref_bidiag::labrd_fn>("slabrd_");
    r.clartg = look.fn<ref_bidiag::clartg_fn>("clartg_");
    r.ok = look.ok();
    r.why = look.why();
    return r;
  }();
  return lib;
}

template <class T>
std::vector<T> random_matrix(int64_t rows, int64_t cols, int64_t ld, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<T> a(static_cast<size_t>(ld * cols), T(0));
  for (int64_t j = 0; j < cols; ++j)
    for (int64_t i = 0; i < rows; ++i) a[i + j * ld] = static_cast<T>(u(gen));
  return a;
}

// Applies the reflector I - tau*v*v^T (v given in full, length len, from
// index off) to w from the left (rows) or the right (columns), in double.
inline void apply_reflector(std::vector<double>& w, int64_t m, int64_t n, bool left,
                            const std::vector<double>& v, int64_t off, double tau) {
  if (tau == 0.0) return;
  const int64_t len = static_cast<int64_t>(v.size());
  if (left) {
    for (int64_t j = 0; j < n; ++j) {
      double s = 0;
      for (int64_t k = 0; k < len; ++k) s += v[k] * w[off + k + j * m];
      for (int64_t k = 0; k < len; ++k) w[off + k + j * m] -= tau * v[k] * s;
    }
  } else {
    for (int64_t i = 0; i < m; ++i) {
      double s = 0;
      for (int64_t k = 0; k < len; ++k) s += w[i + (off + k) * m] * v[k];
      for (int64_t k = 0; k < len; ++k) w[i + (off + k) * m] -= tau * s * v[k];
    }
  }
}

// max |Q^T*A0*P - B| / (max |A0| * max(m, n)), with Q, P and B read from
// the reduced matrix as the reduction stores them (A0 the original).
template <class T>
double bidiag_residual(int64_t m, int64_t n, const T* a0, int64_t lda0, const T* a, int64_t lda,
                       const T* d, const T* e, const T* tauq, const T* taup) {
  std::vector<double> w(static_cast<size_t>(m * n));
  double amax = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      w[i + j * m] = static_cast<double>(a0[i + j * lda0]);
      amax = std::fmax(amax, std::fabs(w[i + j * m]));
    }
  const int64_t k = m < n ? m : n;
  const bool upper = m >= n;
  for (int64_t i = 0; i < k; ++i) {
    // Q side: column i from row i (upper) or i + 1 (lower).
    const int64_t q0 = upper ? i : i + 1;
    if (q0 < m) {
      std::vector<double> v(static_cast<size_t>(m - q0));
      v[0] = 1;
      for (int64_t r = q0 + 1; r < m; ++r) v[r - q0] = static_cast<double>(a[r + i * lda]);
      apply_reflector(w, m, n, true, v, q0, static_cast<double>(tauq[i]));
    }
    const int64_t p0 = upper ? i + 1 : i;
    if (p0 < n) {
      std::vector<double> u(static_cast<size_t>(n - p0));
      u[0] = 1;
      for (int64_t c = p0 + 1; c < n; ++c) u[c - p0] = static_cast<double>(a[i + c * lda]);
      apply_reflector(w, m, n, false, u, p0, static_cast<double>(taup[i]));
    }
  }
  double err = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      double b = 0;
      if (i == j && i < k) b = static_cast<double>(d[i]);
      if (upper && j == i + 1 && i < k - 1) b = static_cast<double>(e[i]);
      if (!upper && i == j + 1 && j < k - 1) b = static_cast<double>(e[j]);
      err = std::fmax(err, std::fabs(w[i + j * m] - b));
    }
  const double scale = amax * static_cast<double>(m > n ? m : n);
  return scale > 0 ? err / scale : err;
}

}  // namespace qvn_test

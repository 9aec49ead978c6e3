// Shared pieces of the complex Hessenberg QR tests: random Hessenberg and
// triangular matrices, Schur residuals in long double, eigenvalue matching,
// and the reference LAPACK's chseqr_, clahqr_ and ctrexc_.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../lapack_reference.h"
#include "support/sanitized.h"

namespace eigqr_test {

using cl = std::complex<long double>;

inline cl el(const std::vector<float>& a, int64_t ld, int64_t i, int64_t j) {
  return cl(a[2 * (i + j * ld)], a[2 * (i + j * ld) + 1]);
}

// n by n upper Hessenberg (lower = 1) or triangular (lower = 0) matrix with
// entries in [-1, 1) + i[-1, 1); zeros elsewhere; leading dimension ld.
inline std::vector<float> random_upper(int64_t n, int64_t ld, int lower, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> a(static_cast<size_t>(2 * ld * std::max<int64_t>(n, 1)), 0.0f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i <= std::min(n - 1, j + lower); ++i) {
      a[2 * (i + j * ld)] = u(gen);
      a[2 * (i + j * ld) + 1] = u(gen);
    }
  return a;
}

// max |(A - Z T Z^H)(i, j)| / max(max|A|, 1) over the n by n matrices, T
// taken as upper triangular (sub = 0) or upper Hessenberg (sub = 1).
inline long double schur_residual(const std::vector<float>& a, int64_t lda,
                                  const std::vector<float>& t, int64_t ldt,
                                  const std::vector<float>& z, int64_t ldz, int64_t n,
                                  int64_t sub = 0) {
  long double anorm = 1, worst = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) anorm = std::max(anorm, std::abs(el(a, lda, i, j)));
  // ZT = Z*T first, then ZT*Z^H entry by entry.
  std::vector<cl> zt(static_cast<size_t>(n * n));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      cl s = 0;
      for (int64_t r = 0; r <= std::min(j + sub, n - 1); ++r) s += el(z, ldz, i, r) * el(t, ldt, r, j);
      zt[i + j * n] = s;
    }
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (!qvn_test::check_entry(i, j, n, n, n * n * n)) continue;
      cl s = el(a, lda, i, j);
      for (int64_t r = 0; r < n; ++r) s -= zt[i + r * n] * std::conj(el(z, ldz, j, r));
      worst = std::max(worst, std::abs(s));
    }
  return worst / anorm;
}

// max |(Z^H Z - I)(i, j)|.
inline long double unitarity(const std::vector<float>& z, int64_t ldz, int64_t n) {
  long double worst = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i <= j; ++i) {
      if (!qvn_test::check_entry(i, j, n, n, n * n * n / 2)) continue;
      cl s = 0;
      for (int64_t r = 0; r < n; ++r) s += std::conj(el(z, ldz, r, i)) * el(z, ldz, r, j);
      if (i == j) s -= 1;
      worst = std::max(worst, std::abs(s));
    }
  return worst;
}

// The largest distance from an eigenvalue of `got` to its partner in `want`,
// partners chosen greedily nearest-first (each used once).
inline long double eig_distance(const std::vector<float>& got, const std::vector<float>& want,
                                int64_t n) {
  std::vector<bool> used(static_cast<size_t>(n), false);
  long double worst = 0;
  for (int64_t i = 0; i < n; ++i) {
    const cl g(got[2 * i], got[2 * i + 1]);
    long double best = INFINITY;
    int64_t at = -1;
    for (int64_t j = 0; j < n; ++j) {
      if (used[j]) continue;
      const long double d = std::abs(g - cl(want[2 * j], want[2 * j + 1]));
      if (d < best || at < 0) {
        best = d;
        at = j;
      }
    }
    used[at] = true;
    worst = std::max(worst, best);
  }
  return worst;
}

struct ref_hqr {
  using hseqr_fn = void (*)(const char*, const char*, const int*, const int*, const int*, float*,
                            const int*, float*, float*, const int*, float*, const int*, int*,
                            size_t, size_t);
  using lahqr_fn = void (*)(const int*, const int*, const int*, const int*, const int*, float*,
                            const int*, float*, const int*, const int*, float*, const int*, int*);
  using trexc_fn = void (*)(const char*, const int*, float*, const int*, float*, const int*,
                            const int*, const int*, int*, size_t);
  hseqr_fn chseqr = nullptr;
  lahqr_fn clahqr = nullptr;
  trexc_fn ctrexc = nullptr;
  bool ok = false;
  std::string why;
};

inline const ref_hqr& ref_hqr_get() {
  static const ref_hqr lib = [] {
    ref_hqr r;
    qvn_test::ref_lookup look;
    r.chseqr = look.fn<ref_hqr::hseqr_fn>("chseqr_");
    r.clahqr = look.fn<ref_hqr::lahqr_fn>("clahqr_");
    r.ctrexc = look.fn<ref_hqr::trexc_fn>("ctrexc_");
    r.ok = look.ok();
    r.why = look.why();
    return r;
  }();
  return lib;
}

}  // namespace eigqr_test

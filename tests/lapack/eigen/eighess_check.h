// Shared pieces of the balancing and Hessenberg tests: random complex
// matrices, residuals in long double, and the reference LAPACK routines of
// the same names (opened next to the ones of lapack_reference.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../lapack_reference.h"

namespace eighess_test {

using cld = std::complex<long double>;

// n by m column-major complex matrix (2*ld*m floats), entries with parts in
// [-1, 1); padding rows hold 7.
inline std::vector<float> random_matrix(int64_t n, int64_t m, int64_t ld, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> a(static_cast<size_t>(2 * ld * std::max<int64_t>(m, 1)), 7.0f);
  for (int64_t j = 0; j < m; ++j)
    for (int64_t i = 0; i < n; ++i) {
      a[2 * (i + j * ld)] = u(gen);
      a[2 * (i + j * ld) + 1] = u(gen);
    }
  return a;
}

inline cld at(const float* a, int64_t ld, int64_t i, int64_t j) {
  return cld(a[2 * (i + j * ld)], a[2 * (i + j * ld) + 1]);
}

// Dense long-double copy of an n by m matrix.
inline std::vector<cld> widen(const float* a, int64_t ld, int64_t n, int64_t m) {
  std::vector<cld> w(static_cast<size_t>(n * m));
  for (int64_t j = 0; j < m; ++j)
    for (int64_t i = 0; i < n; ++i) w[i + j * n] = at(a, ld, i, j);
  return w;
}

// max |(Q^H Q - I)(i, j)| over the n columns of q.
inline long double unitarity(const float* q, int64_t ld, int64_t n) {
  long double worst = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i <= j; ++i) {
      cld s = 0;
      for (int64_t r = 0; r < n; ++r) s += std::conj(at(q, ld, r, i)) * at(q, ld, r, j);
      if (i == j) s -= 1;
      worst = std::max(worst, std::abs(s));
    }
  return worst;
}

// max |(A - Q H Q^H)(i, j)| / max |A(i, j)|, H the upper Hessenberg part of
// h (entries below the first subdiagonal taken as zero).
inline long double hessenberg_residual(const std::vector<cld>& a, const float* q, int64_t ldq,
                                       const float* h, int64_t ldh, int64_t n) {
  std::vector<cld> qh(static_cast<size_t>(n * n));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      cld s = 0;
      for (int64_t r = 0; r <= std::min(j + 1, n - 1); ++r) s += at(q, ldq, i, r) * at(h, ldh, r, j);
      qh[i + j * n] = s;
    }
  long double anorm = 0, worst = 0;
  for (const cld& x : a) anorm = std::max(anorm, std::abs(x));
  if (anorm == 0) anorm = 1;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      cld s = a[i + j * n];
      for (int64_t r = 0; r < n; ++r) s -= qh[i + r * n] * std::conj(at(q, ldq, j, r));
      worst = std::max(worst, std::abs(s));
    }
  return worst / anorm;
}

struct ref_hess {
  using gebal_fn = void (*)(const char*, const int*, float*, const int*, int*, int*, float*, int*,
                            size_t);
  using gebak_fn = void (*)(const char*, const char*, const int*, const int*, const int*,
                            const float*, const int*, float*, const int*, int*, size_t, size_t);
  using gehrd_fn = void (*)(const int*, const int*, const int*, float*, const int*, float*,
                            float*, const int*, int*);
  gebal_fn cgebal = nullptr;
  gebak_fn cgebak = nullptr;
  gehrd_fn cgehrd = nullptr;
  bool ok = false;
  std::string why;
};

inline const ref_hess& ref_hess_get() {
  static const ref_hess lib = [] {
    ref_hess r;
    qvn_test::ref_lookup look;
    r.cgebal = look.fn<ref_hess::gebal_fn>("cgebal_");
    r.cgebak = look.fn<ref_hess::gebak_fn>("cgebak_");
    r.cgehrd = look.fn<ref_hess::gehrd_fn>("cgehrd_");
    r.ok = look.ok();
    r.why = look.why();
    return r;
  }();
  return lib;
}

}  // namespace eighess_test

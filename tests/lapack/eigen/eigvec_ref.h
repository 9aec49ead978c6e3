// Shared pieces of the eigenvector tests: random complex matrices, complex
// arithmetic in long double, and the reference LAPACK's routines of the
// same names (opened next to the ones of lapack_reference.h).
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../lapack_reference.h"

namespace eigvec_test {

using cf = std::complex<float>;
using cl = std::complex<long double>;

// m by n column-major complex matrix with leading dimension ld, entries with
// parts in [-1, 1), padding filled with 7.
inline std::vector<cf> random_matrix(int64_t m, int64_t n, int64_t ld, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<cf> a(static_cast<size_t>(ld * (n > 0 ? n : 1)), cf(7.0f, 7.0f));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const float re = u(gen);
      a[i + j * ld] = cf(re, u(gen));
    }
  return a;
}

// The same, upper triangular (zeros below the diagonal).
inline std::vector<cf> random_upper(int64_t n, int64_t ld, uint32_t seed) {
  std::vector<cf> a = random_matrix(n, n, ld, seed);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = j + 1; i < n; ++i) a[i + j * ld] = cf(0, 0);
  return a;
}

inline float* fl(std::vector<cf>& v) { return reinterpret_cast<float*>(v.data()); }
inline cl wide(cf z) { return cl(z.real(), z.imag()); }

// max over the columns of ‖A v − λ v‖∞ / (‖A‖∞-ish · ‖v‖∞) for the right
// vectors (left = false) or ‖vᴴ A − λ vᴴ‖ for the left ones; A is n by n.
inline long double eig_residual(const std::vector<cf>& a, int64_t lda, const cf* v, int64_t ldv,
                                const cf* w, int64_t n, bool left) {
  long double anorm = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) anorm = std::max(anorm, std::abs(wide(a[i + j * lda])));
  if (anorm == 0) anorm = 1;
  long double worst = 0;
  for (int64_t c = 0; c < n; ++c) {
    long double vmax = 0;
    for (int64_t i = 0; i < n; ++i) vmax = std::max(vmax, std::abs(wide(v[i + c * ldv])));
    if (vmax == 0) return INFINITY;
    const cl lam = wide(w[c]);
    for (int64_t i = 0; i < n; ++i) {
      cl s = 0;
      if (!left) {
        for (int64_t r = 0; r < n; ++r) s += wide(a[i + r * lda]) * wide(v[r + c * ldv]);
        s -= lam * wide(v[i + c * ldv]);
      } else {  // entry i of (vᴴ A − λ vᴴ)ᴴ = Aᴴ v − conj(λ) v
        for (int64_t r = 0; r < n; ++r)
          s += std::conj(wide(a[r + i * lda])) * wide(v[r + c * ldv]);
        s -= std::conj(lam) * wide(v[i + c * ldv]);
      }
      worst = std::max(worst, std::abs(s) / (anorm * vmax * static_cast<long double>(n)));
    }
  }
  return worst;
}

struct ref_eigvec {
  using latrs_fn = void (*)(const char*, const char*, const char*, const char*, const int*,
                            const void*, const int*, void*, float*, float*, int*, size_t,
                            size_t, size_t, size_t);
  using trevc3_fn = void (*)(const char*, const char*, const int*, const int*, void*,
                             const int*, void*, const int*, void*, const int*, const int*, int*,
                             void*, const int*, float*, const int*, int*, size_t, size_t);
  using geev_fn = void (*)(const char*, const char*, const int*, void*, const int*, void*,
                           void*, const int*, void*, const int*, void*, const int*, float*,
                           int*, size_t, size_t);
  latrs_fn clatrs = nullptr;
  trevc3_fn ctrevc3 = nullptr;
  geev_fn cgeev = nullptr;
  bool ok = false;
  std::string why;
};

inline const ref_eigvec& ref_eigvec_get() {
  static const ref_eigvec lib = [] {
    ref_eigvec r;
    qvn_test::ref_lookup look;
    r.clatrs = look.fn<ref_eigvec::latrs_fn>("clatrs_");
    r.ctrevc3 = look.fn<ref_eigvec::trevc3_fn>("ctrevc3_");
    r.cgeev = look.fn<ref_eigvec::geev_fn>("cgeev_");
    r.ok = look.ok();
    r.why = look.why();
    return r;
  }();
  return lib;
}

}  // namespace eigvec_test

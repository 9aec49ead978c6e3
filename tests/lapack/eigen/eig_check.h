// Shared pieces of the symmetric eigenvalue tests: random symmetric
// matrices, residuals in long double, and the reference LAPACK routines of
// the same names (opened next to the ones of lapack_reference.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "../lapack_reference.h"
#include "support/sanitized.h"

namespace eig_test {

// n by n column-major symmetric matrix (both triangles filled), entries in
// [-1, 1), leading dimension ld.
inline std::vector<float> symmetric(int64_t n, int64_t ld, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> a(static_cast<size_t>(ld * (n > 0 ? n : 1)), 7.0f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = j; i < n; ++i) a[i + j * ld] = a[j + i * ld] = u(gen);
  return a;
}

// max |(Z^T Z - I)(i, j)| over the n columns of z (sampled entries in the
// sanitizer build, as for every check below).
inline long double orthogonality(const float* z, int64_t ldz, int64_t n) {
  long double worst = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i <= j; ++i) {
      if (!qvn_test::check_entry(i, j, n, n, n * n * n)) continue;
      long double s = 0;
      for (int64_t r = 0; r < n; ++r) s += (long double)z[r + i * ldz] * z[r + j * ldz];
      if (i == j) s -= 1;
      worst = std::max(worst, std::fabs(s));
    }
  return worst;
}

// max |(A Z - Z diag(w))(i, j)| / max|A|, A symmetric given in full.
inline long double eigen_residual(const std::vector<float>& a, int64_t lda, const float* z,
                                  int64_t ldz, const float* w, int64_t n) {
  long double anorm = 0, worst = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) anorm = std::max(anorm, (long double)std::fabs(a[i + j * lda]));
  if (anorm == 0) anorm = 1;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (!qvn_test::check_entry(i, j, n, n, n * n * n)) continue;
      long double s = -(long double)z[i + j * ldz] * w[j];
      for (int64_t r = 0; r < n; ++r) s += (long double)a[i + r * lda] * z[r + j * ldz];
      worst = std::max(worst, std::fabs(s));
    }
  return worst / anorm;
}

struct ref_eig {
  using syev_fn = void (*)(const char*, const char*, const int*, float*, const int*, float*,
                           float*, const int*, int*, size_t, size_t);
  using sterf_fn = void (*)(const int*, float*, float*, int*);
  using steqr_fn = void (*)(const char*, const int*, float*, float*, float*, const int*, float*,
                            int*, size_t);
  using lae2_fn = void (*)(const float*, const float*, const float*, float*, float*);
  using laev2_fn = void (*)(const float*, const float*, const float*, float*, float*, float*,
                            float*);
  syev_fn ssyev = nullptr;
  sterf_fn ssterf = nullptr;
  steqr_fn ssteqr = nullptr;
  lae2_fn slae2 = nullptr;
  laev2_fn slaev2 = nullptr;
  bool ok = false;
  std::string why;
};

inline const ref_eig& ref_eig_get() {
  static const ref_eig lib = [] {
    ref_eig r;
    qvn_test::ref_lookup look;
    r.ssyev = look.fn<ref_eig::syev_fn>("ssyev_");
    r.ssterf = look.fn<ref_eig::sterf_fn>("ssterf_");
    r.ssteqr = look.fn<ref_eig::steqr_fn>("ssteqr_");
    r.slae2 = look.fn<ref_eig::lae2_fn>("slae2_");
    r.slaev2 = look.fn<ref_eig::laev2_fn>("slaev2_");
    r.ok = look.ok();
    r.why = look.why();
    return r;
  }();
  return lib;
}

}  // namespace eig_test

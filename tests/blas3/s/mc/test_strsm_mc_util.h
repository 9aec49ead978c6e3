// Shared helpers of the mc STRSM and STRMM tests: operand values, float storage at a
// chosen byte phase, bitwise comparison and the long-double residual check.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace strsm_test {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Full-width mantissas over a few binades and both signs: sums of such
// values round differently as soon as the order changes.
inline void fill(float* v, int64_t len, uint32_t seed, int emin = -3, int emax = 3) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(emin, emax);
  for (int64_t i = 0; i < len; ++i) v[i] = std::ldexp(u(g), e(g));
}

// An n x n triangle (upper or lower) that is well conditioned: diagonal
// entries of magnitude 1 to 2, off-diagonal entries below 1/n in size.
// The other triangle holds NaN, and so does the diagonal when unit: a
// kernel that reads either turns its output NaN.
inline void fill_triangle(float* a, int64_t n, int64_t lda, bool upper, bool unit,
                          uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const float off = 1.0f / static_cast<float>(n > 1 ? n : 1);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < lda; ++i) {
      float v;
      if (i >= n) v = kNaN;
      else if (i == j) v = unit ? kNaN : (u(g) < 0 ? -1.0f : 1.0f) * (1.0f + std::fabs(u(g)));
      else if ((i < j) == upper) v = off * u(g);
      else v = kNaN;
      a[i + j * lda] = v;
    }
}

inline int64_t first_diff(const float* x, const float* y, int64_t len) {
  for (int64_t i = 0; i < len; ++i)
    if (std::memcmp(x + i, y + i, sizeof(float)) != 0) return i;
  return -1;
}

// Bytes for len floats starting `shift` bytes past a 64-byte boundary.
struct placed {
  std::vector<char> raw;
  float* p;
  placed(int64_t len, size_t shift) : raw(static_cast<size_t>(len) * 4 + 128) {
    const uintptr_t v = (reinterpret_cast<uintptr_t>(raw.data()) + 63) & ~uintptr_t{63};
    p = reinterpret_cast<float*>(v + shift);
  }
};

// X solved from op(A)*X = alpha*B (left) or X*op(A) = alpha*B (right):
// max |op(A)X - alpha*B| (or |X op(A) - alpha B|), in long double, against
// a bound of a few ulps of float times the size of the terms.
inline bool residual_ok(char side, char uplo, char trans, char diag, int64_t m, int64_t n,
                        float alpha, const float* a, int64_t lda, const float* b0,
                        const float* x, int64_t ldb) {
  const bool left = side == 'L', upper = uplo == 'U', nt = trans == 'N';
  const bool unit = diag == 'U' || diag == 'u';
  const int64_t order = left ? m : n;
  auto tri = [&](int64_t i, int64_t j) -> long double {
    if (i == j) return unit ? 1.0L : a[i + j * lda];
    if ((i < j) != upper) return 0.0L;
    return a[i + j * lda];
  };
  auto op = [&](int64_t i, int64_t j) { return nt ? tri(i, j) : tri(j, i); };
  const long double eps = std::ldexp(1.0L, -23);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t j = 0; j < n; ++j) {
      long double s = 0, mag = 0;
      for (int64_t k = 0; k < order; ++k) {
        const long double t = left ? op(i, k) * x[k + j * ldb] : x[i + k * ldb] * op(k, j);
        s += t;
        mag += std::fabs(t);
      }
      const long double want = static_cast<long double>(alpha) * b0[i + j * ldb];
      if (!(std::fabs(s - want) <= 8 * eps * (order + 2) * (mag + std::fabs(want)) + 1e-30L))
        return false;
    }
  return true;
}

// B_new against alpha*op(A)*B (left) or alpha*B*op(A) (right) in long
// double, within a few ulps of float of the magnitude of the terms.
inline bool product_ok(char side, char uplo, char trans, char diag, int64_t m, int64_t n,
                       float alpha, const float* a, int64_t lda, const float* b0,
                       const float* got, int64_t ldb) {
  const bool left = side == 'L', upper = uplo == 'U', nt = trans == 'N';
  const bool unit = !(diag == 'N' || diag == 'n');
  const int64_t order = left ? m : n;
  auto tri = [&](int64_t i, int64_t j) -> long double {
    if (i == j) return unit ? 1.0L : a[i + j * lda];
    if ((i < j) != upper) return 0.0L;
    return a[i + j * lda];
  };
  auto op = [&](int64_t i, int64_t j) { return nt ? tri(i, j) : tri(j, i); };
  const long double eps = std::ldexp(1.0L, -23);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t j = 0; j < n; ++j) {
      long double s = 0, mag = 0;
      for (int64_t k = 0; k < order; ++k) {
        const long double t = static_cast<long double>(alpha) *
                              (left ? op(i, k) * b0[k + j * ldb] : b0[i + k * ldb] * op(k, j));
        s += t;
        mag += std::fabs(t);
      }
      if (!(std::fabs(got[i + j * ldb] - s) <= 4 * eps * (order + 2) * mag + 1e-30L)) return false;
    }
  return true;
}

}  // namespace strsm_test

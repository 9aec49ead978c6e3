// Single-precision GEMM operands for the kernel tests of the avx and mc3
// targets: values whose sums round differently in any other order, padded
// storage whose unused parts hold a sentinel, op accessors, bitwise
// comparison and a long-double product for accuracy checks.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace qvn_test {

const float s_nan = std::numeric_limits<float>::quiet_NaN();
const float s_inf = std::numeric_limits<float>::infinity();

// Full-width mantissas with exponents over emin .. emax and both signs.
inline void fill_wide_f(float* v, int64_t len, uint32_t seed, int emin = -8, int emax = 8) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(emin, emax);
  for (int64_t i = 0; i < len; ++i) v[i] = std::ldexp(u(g), e(g));
}

inline bool same_bits_f(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// A GEMM problem with op(A) m x k, op(B) k x n, C m x n, each stored with a
// leading dimension larger than its rows; A and B outside their logical
// parts hold NaN (a kernel that reads them turns results into NaN), C
// outside its block a sentinel that must survive.
struct sproblem {
  int64_t M, N, K;
  bool ta, tb;
  int64_t lda, ldb, ldc;
  std::vector<float> a, b, c;
  static constexpr float sentinel = -7.25f;
  sproblem(int64_t m, int64_t n, int64_t k, bool ta_, bool tb_, uint32_t seed, int pad = 3)
      : M(m), N(n), K(k), ta(ta_), tb(tb_) {
    const int64_t ar = ta ? K : M, ac = ta ? M : K;
    const int64_t br = tb ? N : K, bc = tb ? K : N;
    lda = (ar > 0 ? ar : 1) + pad;
    ldb = (br > 0 ? br : 1) + pad + 1;
    ldc = (M > 0 ? M : 1) + pad;
    a.assign(static_cast<size_t>(lda * (ac > 0 ? ac : 1) + 8), s_nan);
    b.assign(static_cast<size_t>(ldb * (bc > 0 ? bc : 1) + 8), s_nan);
    c.assign(static_cast<size_t>(ldc * ((N > 0 ? N : 0) + 1)), sentinel);
    std::vector<float> v(static_cast<size_t>(ar * ac + br * bc + M * N + 1));
    fill_wide_f(v.data(), static_cast<int64_t>(v.size()), seed);
    size_t q = 0;
    for (int64_t j = 0; j < ac; ++j)
      for (int64_t i = 0; i < ar; ++i) a[i + j * lda] = v[q++];
    for (int64_t j = 0; j < bc; ++j)
      for (int64_t i = 0; i < br; ++i) b[i + j * ldb] = v[q++];
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) c[i + j * ldc] = v[q++];
  }
  float oa(int64_t i, int64_t l) const { return ta ? a[l + i * lda] : a[i + l * lda]; }
  float ob(int64_t l, int64_t j) const { return tb ? b[j + l * ldb] : b[l + j * ldb]; }
  float& cc(int64_t i, int64_t j) { return c[i + j * ldc]; }
  const char* la() const { return ta ? "T" : "N"; }
  const char* lb() const { return tb ? "T" : "N"; }
  // The rounded product of element (i, j) at depth l, op(A) value first.
  float prod(int64_t i, int64_t j, int64_t l) const { return oa(i, l) * ob(l, j); }
  // alpha*op(A)*op(B) + beta*C0 in long double, and a bound of its error.
  long double exact(int64_t i, int64_t j, float alpha, float beta, float c0) const {
    long double s = 0;
    for (int64_t l = 0; l < K; ++l) s += static_cast<long double>(oa(i, l)) * ob(l, j);
    return static_cast<long double>(alpha) * s + (beta == 0.0f ? 0.0L : static_cast<long double>(beta) * c0);
  }
  long double scale(int64_t i, int64_t j, float alpha, float beta, float c0) const {
    long double s = 0;
    for (int64_t l = 0; l < K; ++l) s += std::fabs(static_cast<long double>(oa(i, l)) * ob(l, j));
    return std::fabs(static_cast<long double>(alpha)) * s +
           (beta == 0.0f ? 0.0L : std::fabs(static_cast<long double>(beta) * c0));
  }
};

// Index of the first element of the first `len` whose bits differ, or -1.
inline int64_t first_diff_f(const std::vector<float>& x, const std::vector<float>& y) {
  for (size_t i = 0; i < x.size() && i < y.size(); ++i)
    if (!same_bits_f(x[i], y[i])) return static_cast<int64_t>(i);
  return x.size() == y.size() ? -1 : static_cast<int64_t>(x.size());
}

}  // namespace qvn_test

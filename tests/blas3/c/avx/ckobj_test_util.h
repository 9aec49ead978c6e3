// Shared pieces of the single-complex kernel tests of the avx, mc3 and mc
// targets: values whose sums round differently in other orders, aligned
// float storage, bitwise comparison, the packed layouts written from their
// descriptions (independently of the library's packs), and a long-double
// product for accuracy checks.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "blas3/c/avx/cgemm_ref_kobj.h"

namespace ckobj_test {

// Full-width mantissas, exponents -6 .. 6, both signs.
inline std::vector<float> filled(int64_t floats, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-6, 6);
  std::vector<float> v(static_cast<size_t>(floats > 0 ? floats : 1));
  for (auto& x : v) x = std::ldexp(u(g), e(g));
  return v;
}

inline bool same_bits(const float* a, const float* b, int64_t floats) {
  return std::memcmp(a, b, static_cast<size_t>(floats) * sizeof(float)) == 0;
}
inline int64_t first_diff(const float* a, const float* b, int64_t floats) {
  for (int64_t i = 0; i < floats; ++i)
    if (std::memcmp(a + i, b + i, sizeof(float)) != 0) return i;
  return -1;
}

// Zero-filled floats starting `shift` floats past a 64-byte boundary.
struct floats {
  std::vector<float> raw;
  float* p;
  explicit floats(int64_t n, int64_t shift = 0) : raw(static_cast<size_t>(n + shift + 32), 0.0f) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(raw.data());
    p = reinterpret_cast<float*>((v + 63) & ~uintptr_t{63}) + shift;
  }
};

// ---- packed layouts -----------------------------------------------------------------------------------
// ahat: m by D complex, column-major (ld m); bhat: D by n (ld D). Strides in
// complex elements. The destinations hold exactly the packed data.

// avx A: 4-row slivers, 32 bytes a step, missing rows zero.
inline void pack_a_rows(int64_t mr, int64_t m, int64_t D, const float* ahat, float* dst,
                        int64_t stride) {
  for (int64_t s = 0; s * mr < m; ++s)
    for (int64_t p = 0; p < D; ++p)
      for (int64_t r = 0; r < mr; ++r) {
        const int64_t i = s * mr + r;
        float* d = dst + 2 * (s * stride + p * mr + r);
        d[0] = i < m ? ahat[2 * (i + p * m)] : 0.0f;
        d[1] = i < m ? ahat[2 * (i + p * m) + 1] : 0.0f;
      }
}
inline int64_t slivers(int64_t x, int64_t r) { return (x + r - 1) / r; }

// avx B: 4-column slivers in split pair order; 1 or 2 columns left: 4 floats
// a step; 3 columns: 8 floats with b3 zero.
inline void pack_b_avx(int64_t n, int64_t D, const float* bhat, float* dst, int64_t stride) {
  for (int64_t j0 = 0; j0 < n; j0 += 4) {
    const int64_t w = n - j0 < 4 ? n - j0 : 4, step = w >= 3 ? 8 : 4;
    float* d = dst + 2 * (j0 / 4) * stride;
    for (int64_t p = 0; p < D; ++p)
      for (int64_t q = 0; q < step / 2; ++q) {
        const int64_t j = j0 + q;
        const float re = q < w ? bhat[2 * (p + j * D)] : 0.0f;
        const float im = q < w ? bhat[2 * (p + j * D) + 1] : 0.0f;
        d[p * step + 4 * (q / 2) + (q % 2)] = re;
        d[p * step + 4 * (q / 2) + 2 + (q % 2)] = im;
      }
  }
}

// Interleaved B: slivers of nr columns, each step the sliver's elements in
// column order. mc3: a narrow last sliver holds only its w columns; the
// SSE4.1 mc row pads an odd last column with a zero column (pad_full).
inline void pack_b_interleaved(int64_t nr, bool pad_full, int64_t n, int64_t D, const float* bhat,
                               float* dst, int64_t stride) {
  for (int64_t j0 = 0; j0 < n; j0 += nr) {
    const int64_t w = n - j0 < nr ? n - j0 : nr, width = pad_full ? nr : w;
    float* d = dst + 2 * (j0 / nr) * stride;
    for (int64_t p = 0; p < D; ++p)
      for (int64_t q = 0; q < width; ++q) {
        const int64_t j = j0 + q;
        d[2 * (p * width + q)] = q < w ? bhat[2 * (p + j * D)] : 0.0f;
        d[2 * (p * width + q) + 1] = q < w ? bhat[2 * (p + j * D) + 1] : 0.0f;
      }
  }
}

// ---- accuracy ---------------------------------------------------------------------------------------
// C := alpha*op(A)*op(B) + beta*C in long double.
inline void gemm_ld(char ta, char tb, int64_t M, int64_t N, int64_t K, const float* alpha,
                    const float* A, int64_t lda, const float* B, int64_t ldb, const float* beta,
                    const float* C, int64_t ldc, std::vector<long double>& out) {
  using qvn::cref::op_elem;
  using qvn::cref::op_of;
  out.assign(static_cast<size_t>(2 * M * N), 0.0L);
  const auto oa = op_of(ta), ob = op_of(tb);
  for (int64_t j = 0; j < N; ++j)
    for (int64_t i = 0; i < M; ++i) {
      long double sr = 0, si = 0;
      for (int64_t k = 0; k < K; ++k) {
        const auto x = op_elem(oa, A, lda, i, k), y = op_elem(ob, B, ldb, k, j);
        sr += (long double)x.re * y.re - (long double)x.im * y.im;
        si += (long double)x.re * y.im + (long double)x.im * y.re;
      }
      const long double ar = alpha[0], ai = alpha[1], br = beta[0], bi = beta[1];
      long double cr = 0, ci = 0;
      if (!(br == 0 && bi == 0)) {
        const long double xr = C[2 * (i + j * ldc)], xi = C[2 * (i + j * ldc) + 1];
        cr = br * xr - bi * xi, ci = br * xi + bi * xr;
      }
      out[2 * (i + j * M)] = ar * sr - ai * si + cr;
      out[2 * (i + j * M) + 1] = ar * si + ai * sr + ci;
    }
}
// Largest error of C against `exact`, in units of eps * (K + 2) * scale,
// scale the largest magnitude of the products' terms (1 for these values).
inline double worst_error(const float* C, int64_t ldc, int64_t M, int64_t N,
                          const std::vector<long double>& exact) {
  double w = 0;
  for (int64_t j = 0; j < N; ++j)
    for (int64_t i = 0; i < M; ++i)
      for (int h = 0; h < 2; ++h) {
        const long double d = std::fabs((long double)C[2 * (i + j * ldc) + h] - exact[2 * (i + j * M) + h]);
        if (d > w) w = static_cast<double>(d);
      }
  return w;
}

}  // namespace ckobj_test

// Shared pieces of the single-complex mc tests: complex test matrices,
// the scalar reference programs of the packed layouts and the kernels (one
// per arithmetic form, from the layouts' and kernels' own definitions),
// and a long-double check of a whole product.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/c/mc/cl3_kobj_mc.h"

namespace cmc_test {

// A complex operand of r x c elements, leading dimension ld, as floats.
struct cmat {
  int64_t r = 0, c = 0, ld = 0;
  std::vector<float> v;
  cmat() = default;
  cmat(int64_t rows, int64_t cols, int64_t lead, uint32_t seed) : r(rows), c(cols), ld(lead) {
    v.resize(static_cast<size_t>(2 * ld * (cols > 0 ? cols : 1) + 8));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (float& x : v) x = u(rng);
  }
  float* at(int64_t i, int64_t j) { return v.data() + 2 * (i + j * ld); }
  const float* at(int64_t i, int64_t j) const { return v.data() + 2 * (i + j * ld); }
};

inline bool same_bits(const float* x, const float* y, size_t n) {
  return std::memcmp(x, y, n * sizeof(float)) == 0;
}

// op(X)(r, q) from a column-major X: op 'N', 'T' or 'C' (conjugated).
inline void op_elem(const float* x, int64_t ld, char op, int64_t r, int64_t q, float out[2]) {
  const float* p = x + 2 * (op == 'N' ? r + q * ld : q + r * ld);
  out[0] = p[0];
  out[1] = p[1];
  if (op == 'C') out[1] = -out[1];
}

// ---- packed layouts ------------------------------------------------------------------------
// A: 4-row slivers SA elements apart, (row 4p + i, step q) at 4q + i; alpha*x
// as (ar*xr - ai*xi, ar*xi + ai*xr), x conjugated first for op C (for op C
// the layout's definition reads (ar*xr + ai*xi, ai*xr - ar*xi)); padding +0.
inline void pack_a_ref(int64_t m, int64_t k, int64_t ku, const float* src, int64_t ld, char op,
                       const float* alpha, float* dst, int64_t sa) {
  if (m <= 0 || k <= 0) return;
  const int64_t kp = (k + ku - 1) / ku * ku;
  for (int64_t p = 0; p * 4 < m; ++p)
    for (int64_t q = 0; q < kp; ++q)
      for (int64_t i = 0; i < 4; ++i) {
        float* d = dst + 2 * (p * sa + 4 * q + i);
        d[0] = d[1] = 0.0f;
        if (4 * p + i >= m || q >= k) continue;
        const float* x = src + 2 * (op == 'N' ? 4 * p + i + q * ld : q + (4 * p + i) * ld);
        const float ar = alpha[0], ai = alpha[1];
        if (op == 'C') {
          const float p1 = ar * x[0], p2 = ai * x[1], p3 = ai * x[0], p4 = ar * x[1];
          d[0] = p1 + p2, d[1] = p3 - p4;
        } else {
          const float p1 = ar * x[0], p2 = ai * x[1], p3 = ar * x[1], p4 = ai * x[0];
          d[0] = p1 - p2, d[1] = p3 + p4;
        }
      }
}
// B: 2-column slivers SB apart, (step q, column 2j + c) at 2q + c; an odd
// last column one wide (row 0) or two wide with zeros (row 1); op C flips
// the imaginary sign bit; padding +0.
inline void pack_b_ref(int64_t k, int64_t n, int64_t ku, bool odd_two_wide, const float* src,
                       int64_t ld, char op, float* dst, int64_t sb) {
  if (k <= 0 || n <= 0) return;
  const int64_t kp = (k + ku - 1) / ku * ku;
  for (int64_t j = 0; 2 * j < n; ++j) {
    const int64_t w = 2 * j + 1 < n || odd_two_wide ? 2 : 1;
    for (int64_t q = 0; q < kp; ++q)
      for (int64_t cc = 0; cc < w; ++cc) {
        float* d = dst + 2 * (j * sb + w * q + cc);
        d[0] = d[1] = 0.0f;
        const int64_t col = 2 * j + cc;
        if (col >= n || q >= k) continue;
        const float* x = src + 2 * (op == 'N' ? q + col * ld : col + q * ld);
        uint32_t bits[2];
        std::memcpy(bits, x, 8);
        if (op == 'C') bits[1] ^= 0x80000000u;
        std::memcpy(d, bits, 8);
      }
  }
}

// ---- kernels -------------------------------------------------------------------------------
// Row-0 main kernels: per element four sums from zero over increasing k,
// S1 = S ar*br, S2 = S ai*br, S3 = S ar*bi, S4 = S ai*bi; then C.re + (S1 -
// S4), C.im + (S2 + S3). bw: floats of B per K step in the element's sliver.
// two_wide: the row-1 layout, whose odd last column is a two-wide sliver.
inline void main_kernel_ref(int64_t m, int64_t n, int64_t k, const float* a, int64_t lda,
                            const float* b, int64_t ldb, float* c, int64_t ldc,
                            bool two_wide = false) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m / 4 * 4; ++i) {
      const int64_t w = (j / 2) * 2 + 1 < n || two_wide ? 2 : 1;
      float s1 = 0, s2 = 0, s3 = 0, s4 = 0;
      for (int64_t q = 0; q < k; ++q) {
        const float* x = a + 2 * ((i / 4) * lda + 4 * q + i % 4);
        const float* y = b + 2 * ((j / 2) * ldb + w * q + j % 2);
        s1 = s1 + x[0] * y[0];
        s2 = s2 + x[1] * y[0];
        s3 = s3 + x[0] * y[1];
        s4 = s4 + x[1] * y[1];
      }
      float* z = c + 2 * (i + j * ldc);
      z[0] = z[0] + (s1 - s4);
      z[1] = z[1] + (s2 + s3);
    }
}
// Remainder kernel: re += ar*br, re -= ai*bi, im += ar*bi, im += ai*br per
// step from zero, then one addition to C; rows read 32 bytes per K step.
inline void tail_kernel_ref(int64_t rows, int64_t n, int64_t k, const float* a, const float* b,
                            int64_t ldb, float* c, int64_t ldc, bool two_wide = false) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t r = 0; r < rows; ++r) {
      const int64_t w = (j / 2) * 2 + 1 < n || two_wide ? 2 : 1;
      float re = 0, im = 0;
      for (int64_t q = 0; q < k; ++q) {
        const float ar = a[8 * q + 2 * r], ai = a[8 * q + 2 * r + 1];
        const float* y = b + 2 * ((j / 2) * ldb + w * q + j % 2);
        re = re + ar * y[0];
        re = re - ai * y[1];
        im = im + ar * y[1];
        im = im + ai * y[0];
      }
      float* z = c + 2 * (r + j * ldc);
      z[0] = z[0] + re;
      z[1] = z[1] + im;
    }
}

// ---- accuracy of a whole product -------------------------------------------------------------
// C_out against alpha*op(A)*op(B) + beta*C_in in long double, with a bound
// from the depth and the magnitudes (|beta|*|C| + |alpha|*S|a||b|).
inline void expect_product(char ta, char tb, int64_t M, int64_t N, int64_t K, const float* alpha,
                           const cmat& A, const cmat& B, const float* beta, const cmat& C_in,
                           const std::vector<float>& c_out, int64_t ldc, const char* what) {
  const bool bzero = beta[0] == 0.0f && beta[1] == 0.0f;
  const long double eps = std::ldexp(1.0L, -23);
  for (int64_t j = 0; j < N; ++j)
    for (int64_t i = 0; i < M; ++i) {
      long double sr = 0, si = 0, mag = 0;
      for (int64_t q = 0; q < K; ++q) {
        float x[2], y[2];
        op_elem(A.v.data(), A.ld, ta, i, q, x);
        op_elem(B.v.data(), B.ld, tb, q, j, y);
        sr += (long double)x[0] * y[0] - (long double)x[1] * y[1];
        si += (long double)x[0] * y[1] + (long double)x[1] * y[0];
        mag += (std::fabs(x[0]) + std::fabs(x[1])) * (std::fabs(y[0]) + std::fabs(y[1]));
      }
      const long double ar = alpha[0], ai = alpha[1];
      long double wr = ar * sr - ai * si, wi = ar * si + ai * sr;
      long double bound = (std::fabs(ar) + std::fabs(ai)) * mag;
      if (!bzero) {
        const float* z = C_in.at(i, j);
        wr += (long double)beta[0] * z[0] - (long double)beta[1] * z[1];
        wi += (long double)beta[0] * z[1] + (long double)beta[1] * z[0];
        bound += (std::fabs(beta[0]) + std::fabs(beta[1])) * (std::fabs(z[0]) + std::fabs(z[1]));
      }
      const float* got = c_out.data() + 2 * (i + j * ldc);
      const long double tol = 4 * (K + 4) * eps * bound + 1e-30L;
      ASSERT_TRUE(std::isfinite(got[0]) && std::isfinite(got[1]))
          << what << " at " << i << "," << j;
      ASSERT_LE(std::fabs(got[0] - wr), tol) << what << " re at " << i << "," << j;
      ASSERT_LE(std::fabs(got[1] - wi), tol) << what << " im at " << i << "," << j;
    }
}

}  // namespace cmc_test

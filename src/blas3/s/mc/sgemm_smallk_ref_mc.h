// Reference program of the mc small-K SGEMM kernels (baseline code,
// namespace qvn::ref): one element at a time, in the order of roundings the
// members fix (see sgemm_smallk_mc.h). The members must agree bit for bit.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

// C := beta*C on the m x n block: +0.0 for a zero beta (C not read),
// nothing for beta 1, one rounded product otherwise.
inline void sgemm_small_k_scale_mc(int64_t m, int64_t n, float beta, float* c, int64_t ldc) {
  if (beta == 1.0f) return;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      float& e = c[i + j * ldc];
      e = beta == 0.0f ? 0.0f : beta * e;
    }
}

// C := alpha*op(A)*op(B) + beta*C for depth k, which must be the member's
// own depth (1 .. 10) or 0. a_n / b_n: the operand as stored (letter N),
// otherwise transposed.
inline void sgemm_small_k_mc(bool a_n, bool b_n, int64_t m, int64_t n, int64_t k, float alpha,
                             const float* a, int64_t lda, const float* b, int64_t ldb,
                             float beta, float* c, int64_t ldc) {
  if (m <= 0 || n <= 0) return;
  sgemm_small_k_scale_mc(m, n, beta, c, ldc);
  if (alpha == 0.0f || k == 0) return;
  auto opa = [&](int64_t i, int64_t l) { return a_n ? a[i + l * lda] : a[l + i * lda]; };
  auto opb = [&](int64_t l, int64_t j) { return b_n ? b[l + j * ldb] : b[j + l * ldb]; };
  for (int64_t j = 0; j < n; ++j) {
    // Depth 1 off the unit form: alpha meets op(B) once for the column.
    const float t = alpha * opb(0, j);
    for (int64_t i = 0; i < m; ++i) {
      float& cij = c[i + j * ldc];
      if (alpha == 1.0f) {
        // The old C joins right after the first product.
        float s = opa(i, 0) * opb(0, j);
        s = s + cij;
        for (int64_t l = 1; l < k; ++l) {
          const float p = opa(i, l) * opb(l, j);
          s = s + p;
        }
        cij = s;
      } else if (k == 1) {
        const float p = t * opa(i, 0);
        cij = p + cij;
      } else {
        // The products summed in rising l, then scaled once, C last.
        float s = opa(i, 0) * opb(0, j);
        for (int64_t l = 1; l < k; ++l) {
          const float p = opa(i, l) * opb(l, j);
          s = s + p;
        }
        const float u = s * alpha;
        cij = u + cij;
      }
    }
  }
}

}  // namespace ref
}  // namespace qvn

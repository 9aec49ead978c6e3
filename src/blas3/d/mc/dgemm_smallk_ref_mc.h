// Reference program of the mc small-K DGEMM kernels (baseline code,
// namespace qvn::ref): one element at a time, in the order of roundings the
// members fix. The members must agree bit for bit.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

// C := alpha*op(A)*op(B) + C for depth k (beta 1). a_n / b_n: the operand
// is used as stored (letter N), otherwise transposed.
inline void dgemm_small_k_mc(bool a_n, bool b_n, int64_t m, int64_t n, int64_t k, double alpha,
                             const double* a, int64_t lda, const double* b, int64_t ldb,
                             double* c, int64_t ldc) {
  if (alpha == 0.0 || k == 0) return;
  auto opa = [&](int64_t i, int64_t l) { return a_n ? a[i + l * lda] : a[l + i * lda]; };
  auto opb = [&](int64_t l, int64_t j) { return b_n ? b[l + j * ldb] : b[j + l * ldb]; };
  for (int64_t j = 0; j < n; ++j) {
    for (int64_t i = 0; i < m; ++i) {
      double& cij = c[i + j * ldc];
      if (alpha == 1.0) {
        // The old C joins right after the first product.
        double t = opa(i, 0) * opb(0, j) + cij;
        for (int64_t l = 1; l < k; ++l) t = t + opa(i, l) * opb(l, j);
        cij = t;
      } else if (k == 1) {
        // Alpha scales the value of op(B) before it meets A.
        const double v = alpha * opb(0, j);
        cij = v * opa(i, 0) + cij;
      } else {
        double s = opa(i, 0) * opb(0, j);
        for (int64_t l = 1; l < k; ++l) s = s + opa(i, l) * opb(l, j);
        cij = s * alpha + cij;
      }
    }
  }
}

}  // namespace ref
}  // namespace qvn

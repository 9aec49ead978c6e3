// Scalar reference programs of the rank-1 (K = 1) members of the real
// precisions: one per arithmetic form, performing element by element the
// exact roundings that the vector members must reproduce. Baseline code
// (namespace qvn::ref) for the tests and for any baseline caller.
//
// C := alpha*x*y^T + beta*C, x of m elements (stride incx), y of n (stride
// incy). t_j = fl(y_j*alpha) is formed once per column before any product
// with x (alpha*x_i is never formed). Per element:
//
//   case                      unfused                      fused
//   alpha != 0, beta == 0     fl(x_i*t_j)                  the same
//   alpha != 0, beta == 1     fl(fl(x_i*t_j) + c)          fma(t_j, x_i, c)
//   alpha != 0, other beta    fl(fl(c*beta) + fl(x_i*t_j)) fma(beta, c, fl(t_j*x_i))
//   alpha == 0, beta == 0     +0.0, C not read
//   alpha == 0, beta == 1     C untouched
//   alpha == 0, other beta    fl(c*beta)
//
// The tests of alpha and beta are ordered IEEE equalities: -0.0 is zero, a
// NaN takes the last branch.
#pragma once

#include <cmath>
#include <cstdint>

namespace qvn {
namespace ref {

enum class k1_form { unfused, fused };

template <k1_form F, class R>
void gemm_k1_ref(int64_t m, int64_t n, R alpha, const R* x, int64_t incx, const R* y,
                 int64_t incy, R beta, R* c, int64_t ldc) {
  if (m <= 0 || n <= 0) return;
  if (alpha == 0.0) {
    if (beta == 1.0) return;
    for (int64_t j = 0; j < n; ++j) {
      R* cj = c + j * ldc;
      for (int64_t i = 0; i < m; ++i) cj[i] = beta == 0 ? R(0) : cj[i] * beta;
    }
    return;
  }
  for (int64_t j = 0; j < n; ++j) {
    const R t = y[j * incy] * alpha;
    R* cj = c + j * ldc;
    for (int64_t i = 0; i < m; ++i) {
      const R xi = x[i * incx];
      if (beta == 0.0) {
        cj[i] = xi * t;
      } else if (beta == 1.0) {
        cj[i] = F == k1_form::fused ? std::fma(t, xi, cj[i]) : xi * t + cj[i];
      } else {
        cj[i] = F == k1_form::fused ? std::fma(beta, cj[i], t * xi) : cj[i] * beta + xi * t;
      }
    }
  }
}

template <k1_form F>
void dgemm_k1_ref(int64_t m, int64_t n, double alpha, const double* x, int64_t incx,
                  const double* y, int64_t incy, double beta, double* c, int64_t ldc) {
  gemm_k1_ref<F, double>(m, n, alpha, x, incx, y, incy, beta, c, ldc);
}

}  // namespace ref
}  // namespace qvn

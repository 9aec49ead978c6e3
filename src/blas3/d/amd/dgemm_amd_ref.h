// Scalar reference programs of the AMD DGEMM paths (baseline code, namespace
// qvn::ref): one per arithmetic form, element by element, on the packed
// formats of dgemm_amd.h. The vector kernels must agree with them bit for
// bit.
#pragma once

#include <cstdint>

#include "blas3/d/amd/dgemm_amd.h"
#include "simd/reference.h"

namespace qvn {
namespace ref {

// FMA4 path, fused form: each element of the C block takes its depths in
// ascending order, the zero group of an odd block included, as
// c := fma(a, b, c) (a already alpha-scaled by the pack).
inline void dgemm_amd_fma4_kernel(const dgemm_amd_fma4_kernel_args& g) {
  const int64_t kpad = g.k + (g.k & 1);
  for (int64_t j = 0; j < g.n; ++j)
    for (int64_t i = 0; i < g.m; ++i) {
      const double* as = g.pa + (i / 12) * 12 * kpad + i % 12;
      const double* bs = g.pb + (j / 4) * 4 * kpad + j % 4;
      double c = g.c[i + j * g.ldc];
      for (int64_t k = 0; k < kpad; ++k) c = fused(as[12 * k], bs[4 * k], c);
      g.c[i + j * g.ldc] = c;
    }
}

// Family-10h path, unfused form: per element one running sum from +0, a
// rounded product and a rounded add per depth (padding included), then the
// sum added to C once. B's last panel has its own width n mod 4.
inline void dgemm_amd_fam10h_kernel(int64_t m, int64_t n, int64_t kp, const double* pa,
                                    int64_t ldpa, const double* pb, int64_t ldpb, double* c,
                                    int64_t ldc) {
  const int64_t whole = n / 4;
  for (int64_t j = 0; j < n; ++j) {
    const int64_t width = j / 4 < whole ? 4 : n % 4;
    const double* bp = pb + (j / 4) * ldpb + j % 4;
    for (int64_t i = 0; i < m; ++i) {
      const double* ap = pa + (i / 4) * ldpa + i % 4;
      double s = 0.0;
      for (int64_t k = 0; k < kp; ++k) s = s + ap[4 * k] * bp[width * k];
      c[i + j * ldc] = c[i + j * ldc] + s;
    }
  }
}

}  // namespace ref
}  // namespace qvn

// Reference programs of the packed SGEMM micro-kernels of the avx2 (24 x 4)
// and avx512 (48 x 8) kernel sets and of the SYRK-type diagonal blocks
// built on them, element by element.
//
// Element (i, j) of the block is found in its row sliver (h rows) of the
// packed A panel and its column sliver (w columns) of the packed B panel.
// Its sum over the k steps starts at +0.0 and takes one fused multiply-add
// per step in increasing order (on avx2 the tiles of avx2_two_sets() split
// the unrolled loop into two partial sums); the adding kernel then stores
// C + sum (one rounding), the storing kernel the sum, C unread.
#pragma once

#include <cstdint>

#include "blas3/s/wide/ref_avx_common.h"

namespace qvn_test {
namespace sref {

// The sum of element (i, j) of an m x n block over k steps.
inline float gemm_ukr_sum(const ukr_form& f, int64_t i, int64_t j, int64_t m, int64_t n, int64_t k,
                          const float* a, const float* b) {
  const sliver r = sliver_of(i, m, f.mr), c = sliver_of(j, n, f.nr);
  const float* as = a + r.start * k + (i - r.start);  // A(i, p) at as[p*h]
  const float* bs = b + c.start * k + (j - c.start);  // B(p, j) at bs[p*w]
  return run_sum(as, r.size, bs, c.size, k, f.two_sets(r.size, c.size), 0.0f);
}

// sgemm_kernel_*: C(i, j) := [C(i, j) +] sum. k = 0 gives C + 0.0 or +0.0.
inline void sgemm_ukr_ref(const ukr_form& f, bool beta0, int64_t m, int64_t n, int64_t k,
                          const float* a, const float* b, float* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const float s = gemm_ukr_sum(f, i, j, m, n, k, a, b);
      float& e = c[i + j * ldc];
      e = beta0 ? s : e + s;
    }
}

// ssyrk_diag_*: the elements of the m x n block on the updated side of the
// diagonal (i + off <= j upper, i + off >= j lower) receive exactly what
// the micro-kernel gives them on the whole block: the band around the
// diagonal is a storing product into a temporary, merged by one addition
// (or a copy), which rounds as the adding (storing) kernel does. Elements
// on the other side are neither read nor written.
inline void ssyrk_diag_ref(const ukr_form& f, bool upper, bool beta0, int64_t m, int64_t n,
                           int64_t k, const float* a, const float* b, float* c, int64_t ldc,
                           int64_t off) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      if (upper ? i + off > j : i + off < j) continue;
      const float s = gemm_ukr_sum(f, i, j, m, n, k, a, b);
      float& e = c[i + j * ldc];
      e = beta0 ? s : e + s;
    }
}

}  // namespace sref
}  // namespace qvn_test

// Reference program of the packed SGEMM micro-kernels of the avx512_tkr
// target, both kernel sets, adding and storing:
//   sgemm_kernel_4fmaps_avx512_tkr, sgemm_kernel_beta0_4fmaps_avx512_tkr
//     (set 1: packed B in 4/2/1 depth groups),
//   sgemm_kernel_avx512_tkr, sgemm_kernel_beta0_avx512_tkr
//     (set 2: packed B one row of w floats per depth).
//
// Every element's sum starts at +0.0 and takes one fused multiply-add per
// depth in increasing depth: the four-step instruction of set 1 is four
// such steps in depth order, and its 2- and 1-depth tails are single
// broadcast steps, so both sets give the same chain. There is one
// accumulator per column and no partial sums, so neither the tile an
// element falls in nor the split of the depth into loops and tails changes
// its value. The adding form then adds the sum to C with one rounding, the
// storing form stores it without reading C. Alpha never enters (it is in
// packed A) and beta only chooses the form.
#pragma once

#include <cmath>
#include <cstdint>

#include "blas3/s/wide/ref_mic_layout.h"

namespace qvn_test {
namespace sref {

// The chain of one element from +0.0; a_at(p) and b_at(p) give the factors
// of depth p.
template <class A, class B>
inline float fma_chain(int64_t p0, int64_t p1, A a_at, B b_at, float acc = 0.0f) {
  for (int64_t p = p0; p < p1; ++p) acc = std::fma(a_at(p), b_at(p), acc);
  return acc;
}

// The member's arguments by value: m, n, k, packed A, packed B, C, ldc.
inline void sgemm_ukr(bform f, bool beta0, int64_t m, int64_t n, int64_t k, const float* a,
                      const float* b, float* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const float s = fma_chain(
          0, k, [&](int64_t p) { return a[a_pos(m, k, i, p)]; },
          [&](int64_t p) { return b[b_pos(f, n, k, p, j)]; });
      float& e = c[i + j * ldc];
      e = beta0 ? s : e + s;
    }
}

}  // namespace sref
}  // namespace qvn_test

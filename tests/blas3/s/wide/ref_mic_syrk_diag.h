// Reference program of the SYRK-type diagonal-block members of the
// avx512_tkr target (ssyrk_diag_{upper,lower}[_beta0][_4fmaps]_avx512_tkr):
// the micro-kernel's product written only into one triangle of the C block,
// diagonal included. Element (i, j) is on the diagonal of C when
// i + offset = j; upper keeps i + offset <= j, lower i + offset >= j.
//
// Whichever route an element takes (a direct micro-kernel call into C, or a
// storing call into the stack tile and then one addition or a copy), its
// value is the micro-kernel's: the adding members leave C + sum, the
// storing members the sum (the micro-kernel's sum does not depend on the
// tile, see ref_mic_gemm_ukr.h). Elements of the other triangle are neither
// read nor written; the storing members read no C at all.
#pragma once

#include <cmath>
#include <cstdint>

#include "blas3/s/wide/ref_mic_gemm_ukr.h"

namespace qvn_test {
namespace sref {

// The member's arguments by value: m, n, k, packed A, packed B, C, ldc, offset.
inline void ssyrk_diag(bform f, bool upper, bool beta0, int64_t m, int64_t n, int64_t k,
                       const float* a, const float* b, float* c, int64_t ldc, int64_t offset) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      if (upper ? i + offset > j : i + offset < j) continue;
      const float s = fma_chain(
          0, k, [&](int64_t p) { return a[a_pos(m, k, i, p)]; },
          [&](int64_t p) { return b[b_pos(f, n, k, p, j)]; });
      float& e = c[i + j * ldc];
      e = beta0 ? s : e + s;
    }
}

}  // namespace sref
}  // namespace qvn_test

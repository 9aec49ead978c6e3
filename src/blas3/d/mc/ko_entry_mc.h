// The kernel entry of the mc kernel object, as a template over its kernels
// so that the routing can be checked with stand-ins.
//
// The entry gives the whole groups of 4 rows to one 4-row kernel and the 1
// to 3 rows left to the rest kernel. Row 0's 4-row kernels are chosen by the
// mode and by beta; row 1 adds the alignment of C (16-byte address and even
// ldc), since its aligned kernels use aligned loads and stores on C.
// Beta is compared ordered: a NaN counts as nonzero, so C is read.
//
// Policy K: `static constexpr bool row1`, `static constexpr dkernel4_table four`
// indexed [B form][beta class][C aligned] and `static constexpr dkernel_rest_fn* rest`.
#pragma once

#include <cstdint>

#include "blas3/d/mc/dl3_kobj_mc.h"
#include "blas3/framework/kernel_table.h"

namespace qvn {
namespace mc {

// The 4-row kernels of one row: [B form][beta class (any, zero)][C aligned].
using dkernel4_table = kernel_table<dkernel4_fn, 2, 2, 2>;

template <class K>
void ko_kernel_entry(QVN_GEMM_PARAMS(double), double* work, int32_t mode) {
  const int64_t mm = *m;
  const int64_t m4 = mm >= 0 ? mm & ~int64_t{3} : -((-mm) & ~int64_t{3});
  const int64_t rest = mm - m4;
  if (m4 > 0) {
    const int32_t beta_class = *beta == 0.0 ? l3::beta_zero : l3::beta_any;
    int32_t aligned = 0;
    if (K::row1)
      aligned = (reinterpret_cast<uintptr_t>(c) & 15u) == 0 && (*ldc & 1) == 0 ? 1 : 0;
    l3::kernel_at(K::four, l3::b_form_of(mode), beta_class, aligned)(
        transa, transb, &m4, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work);
  }
  if (rest != 0) {
    const double* ar = a + (m4 / 4) * *lda;
    K::rest(transa, transb, &rest, n, k, alpha, ar, lda, b, ldb, beta, c + m4, ldc, mode);
  }
}

}  // namespace mc
}  // namespace qvn

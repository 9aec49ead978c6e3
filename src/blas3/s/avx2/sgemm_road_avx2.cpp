// The road of an SGEMM call on the avx2 target.
//
// A zero alpha only scales C (the descriptor road). The fixed 6 x 6 kernels
// take NN products with m = k = 6; otherwise a product with m or n below 72
// (op(A) = N) or below 56 (op(A) transposed) is too small for packing to pay
// and takes the direct driver; the rest the descriptor road (unpacked when
// too thin for the register block, else the blocked driver).
#include "blas3/s/avx2/sl3_avx2.h"

namespace qvn {

dgemm_road sgemm_road_avx2(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
                           double alpha, double, uint32_t) {
  if (alpha == 0.0) return dgemm_road::packed;
  const bool an = (*ta & ~0x20) == 'N', bn = (*tb & ~0x20) == 'N';
  const int64_t lim = an ? 72 : 56;
  if (m < lim || n < lim) {
    if (an && bn && m == 6 && k == 6) return dgemm_road::fixed_m6k6;
    return dgemm_road::direct;
  }
  return dgemm_road::packed;
}

}  // namespace qvn

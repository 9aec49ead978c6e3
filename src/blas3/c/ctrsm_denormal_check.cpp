// The diagonal test of the CTRSM variants: a part is subnormal when its
// exponent field is zero and its fraction is not (zeros, infinities and NaNs
// never count). Every element is examined, without an early exit.
#include <cstdint>
#include <cstring>

#include "blas3/c/ctrsm.h"

namespace qvn {

int32_t ctrsm_denormal_check(const int64_t* n, const float* x, const int64_t* incx) {
  const int64_t cnt = *n, inc = *incx;
  uint32_t found = 0;
  for (int64_t i = 0; i < cnt; ++i) {
    uint32_t w[2];
    std::memcpy(w, x + 2 * i * inc, 8);
    for (uint32_t v : w) found |= ((v & 0x7f800000u) == 0) & ((v & 0x007fffffu) != 0);
  }
  return found ? 1 : 0;
}

}  // namespace qvn

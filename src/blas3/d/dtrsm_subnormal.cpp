// The subnormal scan of the DTRSM variants of the def target and the
// reproducible mode: a non-unit diagonal holding a subnormal entry sends
// their call to the unblocked solver. Bit test, so the result never depends
// on the rounding mode or on flush-to-zero settings.
#include <cstring>

#include "blas3/d/dtrsm.h"

namespace qvn {

int32_t dvec_any_subnormal(const int64_t* n, const double* x, const int64_t* incx) {
  const int64_t count = *n;
  if (count <= 0) return 0;
  const int64_t inc = *incx;
  int32_t found = 0;
  // Every entry is examined, also after a hit.
  for (int64_t i = 0; i < count; ++i) {
    uint64_t bits;
    std::memcpy(&bits, x + i * inc, sizeof bits);
    const uint64_t exponent = (bits >> 52) & 0x7ff, fraction = bits & ((uint64_t{1} << 52) - 1);
    found |= (exponent == 0 && fraction != 0) ? 1 : 0;
  }
  return found;
}

}  // namespace qvn

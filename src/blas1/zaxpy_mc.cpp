// The mc double-complex AXPY selector's choice between its two bodies.
#include "blas1/level1_b.h"

namespace qvn {

zaxpy_kernel_fn zaxpy_mc_pick(int32_t cpu_type, int32_t (*sse41_allowed)()) {
  if (cpu_type == 2 && sse41_allowed() != 0) return mc::zaxpy_kernel_mc_sse41;
  return mc::zaxpy_kernel_mc;
}

}  // namespace qvn

// The mc target's double-complex AXPY and its choice between two bodies.
#include "blas1/level1_b.h"
#include "runtime/cpu.h"

namespace qvn {

zaxpy_kernel_fn zaxpy_mc_pick(int32_t cpu_type, int32_t (*sse41_allowed)()) {
  if (cpu_type == 2 && sse41_allowed() != 0) return mc::zaxpy_kernel_mc_sse41;
  return mc::zaxpy_kernel_mc;
}

namespace mc {

// Asked on every call rather than cached here: the runtime settles both
// answers once per process, so asking again is cheap and this member keeps no
// state of its own for threads to race on.
void zaxpy_mc(const int64_t* n, const double* alpha, const double* x, const int64_t* incx, double* y,
              const int64_t* incy) {
  zaxpy_mc_pick(cpu_type_get(), cpu_sse41_path_allowed)(n, alpha, x, incx, y, incy);
}

}  // namespace mc

}  // namespace qvn

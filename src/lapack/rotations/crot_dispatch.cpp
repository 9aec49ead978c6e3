// crot_dispatch: the complex rotation through the kernel of this processor's
// CPU target, chosen on the first call and kept in a slot. Codes 0 and 2
// take the reproducible member unless the reproducibility mode is OFF.
//
// Arguments: those of the kernels (crot.h), passed on unchanged.
// A CPU-type code without a kernel (1, or outside 0 .. 7) is fatal before
// any argument is read: catalog message 1214 with the code, then exit code
// 1.
#include <atomic>

#include "blas1/level1_b.h"
#include "entry/diag.h"
#include "lapack/rotations/crot.h"
#include "runtime/core.h"
#include "runtime/cpu.h"

namespace qvn {
namespace {

std::atomic<crot_fn*> g_slot{nullptr};

crot_fn* pick() {
  const int32_t code = cpu_type_get();
  const bool repro = (code == 0 || code == 2) && cbwr_mode_get(1) != 1;
  switch (code) {
    case 0: return repro ? cbwr::crot_cbwr : def::crot_def;
    case 2: return repro ? cbwr::crot_cbwr : mc::crot_mc;
    case 3: return mc3::crot_mc3;
    case 4: return avx::crot_avx;
    case 5: return avx2::crot_avx2;
    case 6: return avx512_tkr::crot_avx512_tkr;
    case 7: return avx512::crot_avx512;
    default: break;
  }
  msg_print(0, 1213, 1, code);
  fatal_exit(1);
  return nullptr;
}

}  // namespace

void crot_dispatch(const int64_t* n, float* cx, const int64_t* incx, float* cy,
                   const int64_t* incy, const float* c, const float* s) {
  crot_fn* f = g_slot.load(std::memory_order_acquire);
  if (!f) {
    // Threads racing here all store the same kernel.
    f = pick();
    g_slot.store(f, std::memory_order_release);
  }
  f(n, cx, incx, cy, incy, c, s);
}

}  // namespace qvn

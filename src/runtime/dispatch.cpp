// The selection rule shared by every dispatcher.
#include "runtime/dispatch.h"

#include "entry/diag.h"
#include "runtime/cpu.h"

namespace qvn {

int32_t dispatch_target_select(int32_t cpu_code, bool has_cbwr, int32_t (*mode_get)(int32_t)) {
  switch (cpu_code) {
    case cpu_avx512: return dt_avx512;
    case cpu_avx512_tkr: return dt_avx512_tkr;
    case cpu_avx2: return dt_avx2;
    case cpu_avx: return dt_avx;
    case cpu_mc3: return dt_mc3;
    case cpu_mc:
      return (!has_cbwr || mode_get(1) == cbwr_off) ? dt_mc : dt_cbwr;
    case cpu_def:
      return (!has_cbwr || mode_get(1) == cbwr_off) ? dt_def : dt_cbwr;
    default: return -1;
  }
}

int32_t dispatch_target_choose(bool has_cbwr) {
  const int32_t t = dispatch_target_select(cpu_type_get(), has_cbwr, cbwr_mode_get);
  if (t >= 0) return t;
  msg_print(0, 1213, 1, static_cast<int>(cpu_type_get()));
  fatal_exit(1);
}

}  // namespace qvn

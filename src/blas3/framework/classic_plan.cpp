// Where the classic drivers of every precision hand a call over on AMD
// processors. Baseline code: the def and reproducible twins call it.
#include "blas3/framework/classic_plan.h"
#include "runtime/cpu.h"

namespace qvn {

int32_t classic_amd_route() {
  if (cpu_type_get() != cpu_def) return classic_route_own;
  if (cpu_amd_family10h()) return classic_route_fam10h;
  // The FMA4 path is built with the three-operand fused multiply-add, which
  // rounds as FMA4 does; the first FMA4 processors lack it, so they keep the
  // classic path rather than meet an instruction they cannot execute.
  if (cpu_amd_fma4() && cpu_features_have(feat_fma)) return classic_route_fma4;
  return classic_route_own;
}

}  // namespace qvn

// The plan of the classic ZGEMM drivers (baseline code, shared by the def
// and reproducible copies): blocks and buffer layout depend on m, n and k
// only, never on the processor.
#include "blas3/z/zclassic_plan.h"

#include <cstdint>

namespace qvn {

classic_blocks zclassic_blocks_get(int64_t m, int64_t n, int64_t) {
  classic_blocks b;
  b.kb = 64;
  b.mb = 320;
  b.nb = n < 2000 ? n : 2000;
  b.m_main = m - m % 2;
  b.n_main = n - n % 4;
  b.bytes = 1024 * b.nb + 353536;
  return b;
}

zclassic_areas zclassic_areas_get(void* buf, const classic_blocks&) {
  const uintptr_t b0 = reinterpret_cast<uintptr_t>(buf);
  zclassic_areas ar;
  ar.a = reinterpret_cast<double*>((b0 & ~uintptr_t{4095}) + 4096);
  ar.work = reinterpret_cast<double*>(((b0 + 336384) & ~uintptr_t{127}) + 640);
  ar.b = reinterpret_cast<double*>(((b0 + 345344) & ~uintptr_t{4095}) + 4096);
  return ar;
}

}  // namespace qvn

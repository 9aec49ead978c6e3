// The M blocks of the single-precision blocking rules that read the cache
// tables (declared in sl3_kobj.h). Target-independent arithmetic.
#include "blas3/s/kobj/sl3_kobj.h"

namespace qvn {

int64_t sl3_ko_mb_avx(int64_t last_level_bytes, int64_t mr) {
  // About a fifteenth of the last level per packed A block. A processor
  // that reports no cache gets the block of an 8 MiB last level; a cache
  // too small for one register block still gets one.
  if (last_level_bytes <= 0) return 544;
  const int64_t mb = mr * ((last_level_bytes / 15360) / mr);
  return mb >= mr ? mb : mr;
}

int64_t sl3_ko_mb_mc3(const int64_t table[5]) {
  return (table[0] != 0 && table[3] <= 4194304) ? 768 : 1280;
}

int64_t sl3_ko_mb_sse41_mc(const int64_t table[5]) {
  return (table[0] != 0 && table[2] <= 3145728) ? 1024 : 2000;
}

}  // namespace qvn

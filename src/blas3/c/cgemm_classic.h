// The per-call plan of the classic CGEMM drivers (baseline code, shared by
// the def and cbwr twins): block sizes and the layout of the work buffer.
#pragma once

#include <cstdint>

#include "blas3/framework/classic_plan.h"

namespace qvn {

// K chunks of 64 (the first one the tail of K), row blocks of 320, column
// blocks of min(n, 2000); rows below m - m mod 4 and columns below n - n mod
// 4 for the inner kernels; a buffer of min(n, 2000)*512 + 189696 bytes. They
// depend on m, n and k only.
classic_blocks cclassic_blocks_get(int64_t m, int64_t n, int64_t k);

// The three areas of the work buffer buf (128-byte aligned): packed A at
// the first 4096-byte boundary above buf, the kernels' expanded-B area at
// buf + 172928, packed B at the first 4096-byte boundary above buf + 181504.
struct cclassic_areas {
  float* a;
  float* work;
  float* b;
};
cclassic_areas cclassic_areas_get(void* buf, const classic_blocks& bl);

}  // namespace qvn

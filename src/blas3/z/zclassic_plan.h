// The per-call plan of the classic ZGEMM drivers: K blocks of 64 (the tail
// of K first), row blocks of 320 over m - m mod 2 rows, column blocks of
// min(n, 2000) over n - n mod 4 columns, one buffer of
// 1024*min(n, 2000) + 353536 bytes. Packed A at the first 4096-byte
// boundary above the buffer, the kernels' 8 KiB scratch at the 128-byte
// boundary at or below buffer + 336384 plus 640, packed B at the first
// 4096-byte boundary above buffer + 345344: the three never overlap and
// lie inside the buffer.
#pragma once

#include "blas3/framework/classic_plan.h"
#include "blas3/z/zgemm.h"

namespace qvn {

classic_blocks zclassic_blocks_get(int64_t m, int64_t n, int64_t k);
zclassic_areas zclassic_areas_get(void* buf, const classic_blocks& bl);

}  // namespace qvn

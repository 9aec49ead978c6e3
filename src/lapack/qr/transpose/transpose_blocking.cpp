// Block sizes of the transpose kernels, shared by every target's kernels
// (plain integer code, compiled once for the baseline).
#include "lapack/qr/transpose/mat_transpose.h"

namespace qvn {

uint64_t mat_transpose_page_block_height(uint64_t lda, uint64_t ldb) {
  const uint64_t line = 8 * lda;
  const uint64_t ra = (line + 4095) / line;  // source lines starting within one page
  uint64_t h = 8 * ldb <= 4096 ? 8 * ra : 54 * ra;
  // A line length that is a multiple of 32768 bytes maps every line of a
  // tall block onto the same cache sets: keep the block short then.
  if ((line * ra) % 32768 == 0 && 8 * ra < h) h = 8 * ra;
  return h;
}

uint64_t mat_transpose_tile_block_height(uint64_t m, uint64_t lda, uint64_t ldb) {
  const uint32_t p = static_cast<uint32_t>(ldb * lda * 8);
  if (p > (1u << 24)) return 16;
  if (p == (1u << 24) && ldb > 128 && m >= 64) return 16;
  return 8;
}

uint64_t mat_transpose_strip_width(uint64_t lda) { return 4096 / lda < 16 ? 2048 : 512; }

}  // namespace qvn

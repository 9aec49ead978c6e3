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

namespace {

// Page rule: r source lines start within one 4 KiB page; a block spans 16
// pages' worth of lines, 46 when a line of B is longer than a page. The
// buffer is used when r lines of A step a multiple of 32 KiB (give or take
// 32 or 480 bytes) through memory.
smat_transpose_plan page_rule(uint64_t lda, uint64_t ldb, bool round8) {
  const uint64_t r = (1024 + lda - 1) / lda;
  uint64_t nb = 4 * ldb <= 4096 ? 16 * r : 46 * r;
  if (round8 && 4 * ldb > 4096) nb = nb / 8 * 8;
  const uint64_t s = ((4 * lda * r) % 32768) / 8;
  return {nb, s == 0 || s == 4 || s == 60, 0};
}

}  // namespace

smat_transpose_plan smat_transpose_tile_plan(uint64_t lda, uint64_t ldb) {
  const uint32_t p = static_cast<uint32_t>(4 * lda * ldb);
  smat_transpose_plan plan{16, false, 0};
  if (p == (1u << 24))
    plan.nb = 8;
  else if (p > (1u << 24))
    plan = page_rule(lda, ldb, true);
  plan.chunk = 4096 / lda / 4 > 1 ? 1024 : 4096;
  return plan;
}

smat_transpose_plan smat_transpose_page_plan(uint64_t lda, uint64_t ldb) {
  return page_rule(lda, ldb, false);
}

}  // namespace qvn

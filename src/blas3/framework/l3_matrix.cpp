// Element addressing of level-3 operand descriptors.
//
// Plain 64-bit arithmetic, no checks against the operand's extent: the
// callers walk their own bounds. The offset is formed in unsigned
// arithmetic, which wraps exactly as the machine's 64-bit multiply and add
// do and keeps a huge product from being undefined behaviour.
#include "blas3/framework/l3_matrix.h"

namespace qvn {

static void* l3_elem_at(const l3_matrix* d, uint64_t off_elems) {
  const uint64_t off = off_elems * static_cast<uint64_t>(d->elem_size);
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(d->base) + off);
}

void* l3_elem_addr_n(int64_t i, int64_t j, const l3_matrix* d) {
  return l3_elem_at(d, static_cast<uint64_t>(i) +
                           static_cast<uint64_t>(j) * static_cast<uint64_t>(d->ld));
}

void* l3_elem_addr_t(int64_t i, int64_t j, const l3_matrix* d) {
  return l3_elem_at(d, static_cast<uint64_t>(j) +
                           static_cast<uint64_t>(i) * static_cast<uint64_t>(d->ld));
}

void* l3_packed_addr(int64_t i, int64_t j, const l3_matrix* d) {
  const int64_t u = d->panel_unroll > 0 ? d->panel_unroll : 1;
  const int64_t depth = (d->rows + u - 1) / u * u;
  return l3_elem_at(d, static_cast<uint64_t>(i) * static_cast<uint64_t>(d->panel_width) +
                           static_cast<uint64_t>(j) * static_cast<uint64_t>(depth));
}

const l3_elem_addr_fn l3_packed_addr_avx512_tkr = l3_packed_addr;

l3_matrix l3_operand(void* base, int64_t rows, int64_t cols, int64_t ld, int64_t elem_size,
                     const char* trans) {
  l3_matrix d{};
  d.base = base;
  d.rows = rows;
  d.cols = cols;
  d.ld = ld;
  d.rows_padded = rows;
  d.elem_size = elem_size;
  d.flags = 0;
  d.elem_addr = l3_elem_addr_n;
  if (trans != nullptr) {
    const char l = static_cast<char>(*trans & ~0x20);
    if (l == 'N') d.flags = l3_flag_n;
    else if (l == 'T') d.flags = l3_flag_t;
    else if (l == 'C') d.flags = l3_flag_c;
    if (l != 'N') d.elem_addr = l3_elem_addr_t;
  }
  return d;
}

l3_matrix l3_block(const l3_matrix& d, int64_t i, int64_t j, int64_t rows, int64_t cols) {
  l3_matrix b = d;
  b.base = d.elem_addr(i, j, &d);
  b.rows = rows;
  b.cols = cols;
  return b;
}

}  // namespace qvn

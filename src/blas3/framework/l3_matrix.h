// The operand descriptor of the avx2, avx512 and avx512_tkr level-3 paths,
// as far as element addressing needs it, and its two element-address
// functions for operands in the caller's arrays.
//
// A builder stores the address function that matches the operand's letter
// (l3_elem_addr_n for N and for C or a right-hand side, l3_elem_addr_t for
// T or C), so code that walks the operand calls it through the descriptor
// and never tests the letter again. Conjugation is the packing code's
// business, not the address's.
#pragma once

#include <cstdint>

namespace qvn {

struct l3_matrix;

// (i, j, descriptor) -> address of element (i, j) of the operand as the
// operation sees it; indexes zero-based, relative to `base`.
using l3_elem_addr_fn = void* (*)(int64_t i, int64_t j, const l3_matrix* d);

struct l3_matrix {
  void* base;                 // the stored array
  int64_t ld;                 // leading dimension, in elements
  uint64_t elem_size;         // bytes: 4, 8, 8 or 16 for s, d, c, z
  l3_elem_addr_fn elem_addr;  // l3_elem_addr_n or l3_elem_addr_t
};

// base + (i + j*ld) * elem_size: element (i, j) of the column-major array.
void* l3_elem_addr_n(int64_t i, int64_t j, const l3_matrix* d);
// base + (j + i*ld) * elem_size: element (j, i) of the stored array, which
// is element (i, j) of its transpose.
void* l3_elem_addr_t(int64_t i, int64_t j, const l3_matrix* d);

}  // namespace qvn

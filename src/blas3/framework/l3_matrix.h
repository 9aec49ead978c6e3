// The operand descriptor of the avx2, avx512 and avx512_tkr level-3 paths
// and its element-address functions.
//
// A builder stores the address function that matches the operand's letter
// (l3_elem_addr_n for N, for C and for a right-hand side; l3_elem_addr_t
// for T, C or an unrecognised letter), so code that walks the operand calls
// it through the descriptor and never tests the letter again. Packed panels
// inside a work buffer carry l3_packed_addr instead. Conjugation is the
// packing code's business, not the address's.
#pragma once

#include <cstdint>

namespace qvn {

struct l3_matrix;

// (i, j, descriptor) -> address of element (i, j) of the operand as the
// operation sees it; indexes zero-based, relative to `base`.
using l3_elem_addr_fn = void* (*)(int64_t i, int64_t j, const l3_matrix* d);

// flags of a descriptor.
enum : uint32_t {
  l3_flag_n = 0x1,         // used as given
  l3_flag_t = 0x2,         // used transposed
  l3_flag_c = 0x4,         // used conjugate-transposed
  l3_flag_lower = 0x8,     // only the lower triangle is referenced
  l3_flag_upper = 0x10,    // only the upper triangle is referenced
  l3_flag_nonunit = 0x20,  // non-unit diagonal
  l3_flag_unit = 0x40,     // unit diagonal
  l3_flag_packed = 0x80,   // a packed panel inside a work buffer
  l3_flag_trans_any = l3_flag_t | l3_flag_c,
};

struct l3_matrix {
  void* base;                 // element (0, 0), or the start of a packed panel
  int64_t rows;               // rows of op(X)
  int64_t cols;               // columns of op(X)
  int64_t ld;                 // leading dimension; in a panel, elements per full sliver
  int64_t panel_unroll;       // 0 plain; in a panel the unit the depth is rounded up to
  int64_t panel_width;        // 0 plain; in a panel the sliver width
  int64_t rows_padded;        // rows (plain); the depth rounded up to panel_unroll (panel)
  int64_t elem_size;          // bytes: 4, 8, 8 or 16 for s, d, c, z
  uint32_t flags;             // l3_flag_* bits
  l3_elem_addr_fn elem_addr;  // l3_elem_addr_n, l3_elem_addr_t or l3_packed_addr
};

// base + (i + j*ld) * elem_size: element (i, j) of the column-major array.
void* l3_elem_addr_n(int64_t i, int64_t j, const l3_matrix* d);
// base + (j + i*ld) * elem_size: element (j, i) of the stored array, which
// is element (i, j) of its transpose.
void* l3_elem_addr_t(int64_t i, int64_t j, const l3_matrix* d);
// base + (i*panel_width + j*round_up(rows, panel_unroll)) * elem_size: depth
// position i of the sliver that starts at line j of a packed panel (j a
// multiple of the sliver width, or the start of a remainder sliver).
void* l3_packed_addr(int64_t i, int64_t j, const l3_matrix* d);
// The many-core target's name for the same function.
extern const l3_elem_addr_fn l3_packed_addr_avx512_tkr;

// A plain operand of the caller: rows x cols of op(X), flags and the
// address function taken from the transposition letter (null: as given,
// flags 0, as for C and for the B of TRSM and TRMM).
l3_matrix l3_operand(void* base, int64_t rows, int64_t cols, int64_t ld, int64_t elem_size,
                     const char* trans);
// A copy of d narrowed to the block at (i, j) of rows x cols.
l3_matrix l3_block(const l3_matrix& d, int64_t i, int64_t j, int64_t rows, int64_t cols);

}  // namespace qvn

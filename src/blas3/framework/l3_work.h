// The work record of the blocked level-3 drivers of the avx2, avx512 and
// avx512_tkr kernel sets, all precisions.
//
// A driver given no record builds one with its target's block set-up (cache
// blocks, packed-area templates, callbacks; no memory yet), obtains the
// buffer through `alloc`, packs into the two areas and gives the buffer
// back through `release` before it returns. A null `buffer` after `alloc`
// sends the driver to its kernel set's unpacked slot.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_matrix.h"

namespace qvn {

// What a work buffer holds (the record's `kind`).
enum : int32_t {
  l3_work_a = 1,        // one packed-A block of mb x kb
  l3_work_b = 2,        // one packed-B panel of kb x nb (caller-packed A)
  l3_work_ab = 3,       // one packed-B panel and one packed-A block
  l3_work_b_many = 4,   // `count` packed-B panels
  l3_work_a_many = 5,   // `count` packed-A blocks
};

// The parameter record's `work_kind`: how the record obtains its memory.
enum : uint32_t {
  l3_work_plain = 0,    // one request, areas placed inside it
  l3_work_header = 2,   // a request that starts with a packed-operand header
};

struct l3_work;
using l3_work_alloc_fn = int32_t (*)(l3_work* w);
using l3_work_attach_fn = int32_t (*)(void* buffer, l3_work* w);
using l3_work_release_fn = void (*)(l3_work* w);

struct l3_work {
  void* buffer;          // null until alloc/attach, and when no memory could be had
  void* header;          // packed-operand header (header kind only)
  l3_matrix packed_a;    // packed-A area: rows = depth, cols = width, slivers of m_r
  l3_matrix packed_b;    // packed-B area: slivers of n_r
  int32_t kind;          // l3_work_* kind
  int64_t mb;            // rows of op(A) packed at a time (or triangle positions)
  int64_t nb;            // columns of op(B) packed at a time
  int64_t kb;            // depth block
  int64_t a_offset;      // bytes from the alignment boundary to the packed-A area
  int64_t a_align;       // that boundary, bytes
  int64_t b_offset;
  int64_t b_align;
  int64_t count;         // panels of a kind-4 or kind-5 buffer; 1 from every set-up
  l3_work_alloc_fn alloc;
  l3_work_attach_fn attach;  // null for the plain allocation
  l3_work_release_fn release;
};

}  // namespace qvn

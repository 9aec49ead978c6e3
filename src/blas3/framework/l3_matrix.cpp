// Element addressing of level-3 operand descriptors.
//
// Plain 64-bit arithmetic, no checks against the operand's extent: the
// callers walk their own bounds. The offset is formed in unsigned
// arithmetic, which wraps exactly as the machine's 64-bit multiply and add
// do and keeps a huge product from being undefined behaviour.
#include "blas3/framework/l3_matrix.h"

namespace qvn {

static void* l3_elem_at(const l3_matrix* d, int64_t row, int64_t col) {
  const uint64_t off =
      (static_cast<uint64_t>(row) + static_cast<uint64_t>(col) * static_cast<uint64_t>(d->ld)) *
      d->elem_size;
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(d->base) + off);
}

void* l3_elem_addr_n(int64_t i, int64_t j, const l3_matrix* d) { return l3_elem_at(d, i, j); }

void* l3_elem_addr_t(int64_t i, int64_t j, const l3_matrix* d) { return l3_elem_at(d, j, i); }

}  // namespace qvn

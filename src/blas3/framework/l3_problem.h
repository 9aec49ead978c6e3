// The problem record of the avx2, avx512 and avx512_tkr level-3 paths, its
// operation codes and the codes of the option letters.
//
// A variant fills one l3_problem on its stack per call, next to the three
// operand descriptors (l3_matrix.h); from then on the set-up, the slots and
// the drivers see the call only through these records. The record is one
// template over the element policy (l3_elem.h): only the scalar fields
// change between precisions.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_elem.h"

namespace qvn {

// Operation codes (l3_op).
enum : int32_t {
  l3_op_gemm = 0,
  l3_op_symm = 1,
  l3_op_hemm = 2,
  l3_op_syrk = 3,
  l3_op_herk = 4,
  l3_op_syr2k = 5,
  l3_op_her2k = 6,
  l3_op_trmm = 7,
  l3_op_trsm = 8,
  l3_op_gemmt = 9,
};
using l3_op = int32_t;
static_assert(l3_op_gemmt + 1 == l3_op_count, "one routine name per operation code");

// The operations that update one triangle of C in the real precisions:
// SYRK, SYR2K and GEMMT (bits 3, 5 and 9).
constexpr uint64_t l3_syrk_type_mask = 0x228;
static constexpr bool l3_is_syrk_type(l3_op op) {
  return op >= 0 && op < 64 && ((l3_syrk_type_mask >> op) & 1u) != 0;
}
// In the complex precisions HERK and HER2K (bits 4 and 6) update one
// triangle too.
constexpr uint64_t l3_herk_type_mask = 0x50;
template <class E>
static constexpr bool l3_is_syrk_type_of(l3_op op) {
  const uint64_t mask = E::complex ? l3_syrk_type_mask | l3_herk_type_mask : l3_syrk_type_mask;
  return op >= 0 && op < 64 && ((mask >> op) & 1u) != 0;
}
// SYMM, and HEMM in the complex precisions: the blocked GEMM driver with
// the symmetric (Hermitian) operand's packs.
template <class E>
static constexpr bool l3_is_symm_type_of(l3_op op) {
  return op == l3_op_symm || (E::complex && op == l3_op_hemm);
}

// The routine name of an operation in the precision of E (null for a code
// outside the table).
template <class E>
static constexpr const char* l3_op_name(l3_op op) {
  return op >= 0 && op < l3_op_count ? E::op_names[op] : nullptr;
}

// Letter codes. A missing letter (null pointer) has its own code, an
// unrecognised one -1.
enum : int32_t {
  l3_side_left = 0, l3_side_right = 1, l3_side_none = 2,
  l3_uplo_upper = 0, l3_uplo_lower = 1, l3_uplo_none = 2,
  l3_diag_unit = 0, l3_diag_nonunit = 1, l3_diag_none = 2,
  l3_trans_n = 0, l3_trans_t = 1, l3_trans_c = 2, l3_trans_none = 3,
  l3_letter_bad = -1,
};

// Letters are compared with bit 0x20 cleared, so lower case reads as upper.
static constexpr char l3_letter_upper(char c) { return static_cast<char>(c & ~0x20); }
static inline int32_t l3_side_code(const char* p) {
  if (p == nullptr) return l3_side_none;
  const char l = l3_letter_upper(*p);
  return l == 'L' ? l3_side_left : l == 'R' ? l3_side_right : l3_letter_bad;
}
static inline int32_t l3_uplo_code(const char* p) {
  if (p == nullptr) return l3_uplo_none;
  const char l = l3_letter_upper(*p);
  return l == 'U' ? l3_uplo_upper : l == 'L' ? l3_uplo_lower : l3_letter_bad;
}
static inline int32_t l3_diag_code(const char* p) {
  if (p == nullptr) return l3_diag_none;
  const char l = l3_letter_upper(*p);
  return l == 'U' ? l3_diag_unit : l == 'N' ? l3_diag_nonunit : l3_letter_bad;
}
static inline int32_t l3_trans_code(const char* p) {
  if (p == nullptr) return l3_trans_none;
  const char l = l3_letter_upper(*p);
  return l == 'N' ? l3_trans_n : l == 'T' ? l3_trans_t : l == 'C' ? l3_trans_c : l3_letter_bad;
}

template <class E>
struct l3_problem {
  using real = typename E::real;
  const char* side_letter;    // null when the operation has no SIDE (GEMM)
  const char* uplo_letter;
  const char* diag_letter;
  const char* transa_letter;
  const char* transb_letter;  // null for TRSM and TRMM
  real alpha[E::comps];       // TRSM/TRMM write 1 once B has been scaled by it
  real beta[E::comps];        // the drivers write 1 once C has been scaled by it
  int32_t side;
  int32_t uplo;
  int32_t diag;
  int32_t transa;
  int32_t transb;
  l3_op op;
};

// Fills a problem record from the caller's letters (any may be null) and
// scalars (beta may be null: 1, as TRSM and TRMM carry it).
template <class E>
static inline void l3_problem_fill(l3_problem<E>* p, l3_op op, const char* side, const char* uplo,
                            const char* diag, const char* transa, const char* transb,
                            const typename E::real* alpha, const typename E::real* beta) {
  p->side_letter = side;
  p->uplo_letter = uplo;
  p->diag_letter = diag;
  p->transa_letter = transa;
  p->transb_letter = transb;
  for (int i = 0; i < E::comps; ++i) {
    p->alpha[i] = alpha[i];
    p->beta[i] = beta != nullptr ? beta[i] : (i == 0 ? 1 : 0);
  }
  p->side = l3_side_code(side);
  p->uplo = l3_uplo_code(uplo);
  p->diag = l3_diag_code(diag);
  p->transa = l3_trans_code(transa);
  p->transb = l3_trans_code(transb);
  p->op = op;
}

}  // namespace qvn

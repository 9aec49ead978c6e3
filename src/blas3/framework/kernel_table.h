// The one table form of level-3 kernels: every kernel object's entry and
// every direct-kernel table picks its kernel from a kernel_table, indexed by
// the operands' form pair, the class of beta and, where a kernel set has
// more members than that, one further form (alignment of C, depth class).
//
// The form pair of a direct-kernel table is the transposition pair of
// op(A) and op(B) (pair_index); in a kernel object's entry, where A always
// arrives packed, it is the form in which B arrives (b_form).
//
// A table is plain constant data; the index helpers have internal linkage,
// so nothing here is a symbol two CPU targets could share.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_util.h"

namespace qvn {

template <class Fn, int Pairs, int Betas, int Forms = 1>
struct kernel_table {
  Fn* k[Pairs][Betas][Forms];
};

namespace l3 {

// The classes of beta a table tells apart. beta_any: C is read (scaled or
// added to; a NaN beta included); beta_zero: C is written without being
// read; beta_one: C is added to as it stands. A table of two classes holds
// beta_any and beta_zero.
enum beta_class : int32_t { beta_any = 0, beta_zero = 1, beta_one = 2 };

// The form in which B reaches a kernel object's kernel.
enum b_form : int32_t { b_in_place = 0, b_packed = 1 };
static inline b_form b_form_of(int32_t kernel_mode) {
  return kernel_mode == kernel_b_packed ? b_packed : b_in_place;
}

// Transposition pairs: op(A) * 2 + op(B) for real data (nn, nt, tn, tt),
// op(A) * 3 + op(B) for complex data (C after T).
static inline int32_t pair_index(op_code a, op_code b, bool complex) {
  return complex ? a * 3 + b : a * 2 + b;
}
static inline int32_t pair_index(const char* transa, const char* transb, bool complex) {
  return pair_index(op_of(transa, complex), op_of(transb, complex), complex);
}

template <class Fn, int P, int B, int F>
static inline Fn* kernel_at(const kernel_table<Fn, P, B, F>& t, int32_t pair, int32_t beta,
                            int32_t form = 0) {
  return t.k[pair][beta][form];
}

}  // namespace l3
}  // namespace qvn

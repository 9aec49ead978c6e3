// The recursive CTRMM of the avx and mc3 targets: the per-call recursion
// plan, the signatures of the recursions, their leaf switches and the small
// kernels at the bottom, and the declarations of the members of both
// targets.
//
// B := alpha*op(A)*B (side left, A of order m) or alpha*B*op(A) (side
// right, A of order n) in place; complex singles are pairs of floats, real
// part first, and the pointers are float pointers; integers are 64-bit,
// by address unless noted.
#pragma once

#include <cstdint>

namespace qvn {

// One depth of the recursion: the diagonal blocks of the triangle are
// row_block rows (side left) or col_block columns (side right) at a time,
// and the other dimension of B goes in chunks of the other field (-1: all
// rows at once). update_form chooses which off-diagonal panel of A the
// products of that depth read: 1 the panel in the rows of the diagonal
// block, 0 the panel in its columns.
struct ctrmm_plan_level {
  int64_t row_block;
  int64_t col_block;
  uint64_t update_form;
};

// Built by the variant for one call on its own stack; the recursions only
// read it.
struct ctrmm_recursion_plan {
  ctrmm_plan_level levels[3];
  int64_t last_level;
};

// Fills the plan for one side: side left cuts the triangle at 256, 32 and 8
// rows with chunks of 1000 columns, side right at 256, 32 and 8 columns with
// all rows at once. The update form follows the op so that every depth adds
// a block's unchanged values into the finished part before the block is
// multiplied. The deepest level is 2.
void ctrmm_plan_fill(ctrmm_recursion_plan* plan, bool side_left, bool op_n);

// The level a recursion starts at for a triangle of the given order: side
// left the first level whose row block is at most m (0 when none is),
// side right the first whose column block is below n.
uint64_t ctrmm_plan_start_level(const ctrmm_recursion_plan* plan, bool side_left, int64_t order);

// The recursions, the leaf switches and (with alpha unread) the side-left
// leaves: the flag bytes (A upper; op(A) = A; op(A) = A^T; both op flags 0
// for the conjugate transpose; any non-zero byte counts as set), the diag
// letter, m, n, alpha, A, lda, B, ldb, the level index by value, the
// deepest level index and the plan's levels. The switches and the leaves
// do not read the last three.
using ctrmm_rec_sig = void(const char* upper, const char* op_n, const char* op_t,
                           const char* diag, const int64_t* m, const int64_t* n,
                           const float* alpha, const float* a, const int64_t* lda, float* b,
                           const int64_t* ldb, uint64_t level, const int64_t* last_level,
                           const ctrmm_plan_level* levels);

// The parameter list of ctrmm_rec_sig, and its forwarding.
#define QVN_CTRMM_REC_PARAMS                                                                  \
  const char *upper, const char *op_n, const char *op_t, const char *diag, const int64_t *m, \
      const int64_t *n, const float *alpha, const float *a, const int64_t *lda, float *b,    \
      const int64_t *ldb, uint64_t level, const int64_t *last_level,                         \
      const ctrmm_plan_level *levels
#define QVN_CTRMM_REC_FWD \
  upper, op_n, op_t, diag, m, n, alpha, a, lda, b, ldb, level, last_level, levels

// The small kernels: (diag, m, n, alpha, A, lda, B, ldb). The side-right
// ones compute B := alpha*B*op(A) for a triangle of order n (1 to 8 from
// every caller), non-unit for "N" or "n"; the side-left ones B := op(A)*B
// for a triangle of order m, unit for "U" or "u", alpha unread.
using ctrmm_small_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                             const float* alpha, const float* a, const int64_t* lda, float* b,
                             const int64_t* ldb);

#define QVN_CTRMM_SMALL_KERNELS(t)            \
  ctrmm_small_sig ctrmm_right_small_upper_n_##t; \
  ctrmm_small_sig ctrmm_right_small_lower_n_##t; \
  ctrmm_small_sig ctrmm_right_small_upper_t_##t; \
  ctrmm_small_sig ctrmm_right_small_lower_t_##t; \
  ctrmm_small_sig ctrmm_right_small_upper_c_##t; \
  ctrmm_small_sig ctrmm_right_small_lower_c_##t; \
  ctrmm_small_sig ctrmm_case_left_upper_n_##t;   \
  ctrmm_small_sig ctrmm_case_left_upper_t_##t;   \
  ctrmm_small_sig ctrmm_case_left_upper_c_##t;   \
  ctrmm_small_sig ctrmm_case_left_lower_n_##t;   \
  ctrmm_small_sig ctrmm_case_left_lower_t_##t;   \
  ctrmm_small_sig ctrmm_case_left_lower_c_##t;

#define QVN_CTRMM_RECURSIONS(t)              \
  ctrmm_rec_sig ctrmm_recursive_left_##t;       \
  ctrmm_rec_sig ctrmm_recursive_right_##t;      \
  ctrmm_rec_sig ctrmm_right_small_select_##t;   \
  ctrmm_rec_sig ctrmm_leaf_left_##t;

namespace mc3 { QVN_CTRMM_SMALL_KERNELS(mc3) QVN_CTRMM_RECURSIONS(mc3) }
namespace avx { QVN_CTRMM_SMALL_KERNELS(avx) QVN_CTRMM_RECURSIONS(avx) }

}  // namespace qvn

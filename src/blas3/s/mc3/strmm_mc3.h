// Single-precision triangular multiply of the mc3 target: the right-side
// small-triangle kernels, the left-side leaf kernels, the two leaf switches
// and the recursive splitters with their blocking plan. Declarations only;
// each routine is compiled for mc3 in its own file here.
#pragma once

#include <cstdint>

#include "blas3/s/strxm.h"

namespace qvn {

// Three levels (0 the coarsest) and the index of the deepest.
struct strmm_split_plan {
  strmm_split_level levels[3];
  int64_t last_level;
};

namespace mc3 {

// (diag, m, n, alpha, a, lda, b, ldb), all by address.
#define QVN_STRMM_KERNEL_ARGS                                                            \
  const char *diag, const int64_t *m, const int64_t *n, const float *alpha, const float *a, \
      const int64_t *lda, float *b, const int64_t *ldb
using strmm_kernel_sig = void(QVN_STRMM_KERNEL_ARGS);

// B := alpha*B*op(A), A of order n; diag "N"/"n" non-unit, anything else
// unit.
strmm_kernel_sig strmm_right_small_upper_n_mc3, strmm_right_small_lower_n_mc3,
    strmm_right_small_upper_t_mc3, strmm_right_small_lower_t_mc3;
// B := op(A)*B, A of order m; diag "U"/"u" unit; alpha not read.
strmm_kernel_sig strmm_case_left_upper_n_mc3, strmm_case_left_upper_t_mc3,
    strmm_case_left_lower_n_mc3, strmm_case_left_lower_t_mc3;

// The leaf switches: (is_upper, is_notrans, is_trans_t, diag, m, n, alpha,
// a, lda, b, ldb). The left one multiplies with 1.0, the right one passes
// alpha on.
#define QVN_STRMM_LEAF_ARGS                                                                   \
  const char *is_upper, const char *is_notrans, const char *is_trans_t, const char *diag,      \
      const int64_t *m, const int64_t *n, const float *alpha, const float *a, const int64_t *lda, \
      float *b, const int64_t *ldb
void strmm_leaf_left_mc3(QVN_STRMM_LEAF_ARGS);
void strmm_right_small_select_mc3(QVN_STRMM_LEAF_ARGS);

// The splitters: the leaf arguments, then the level by value, the address
// of the plan's last level index and of its first level.
void strmm_recursive_left_mc3(QVN_STRMM_LEAF_ARGS, int64_t level, const int64_t* last_level,
                              const strmm_split_level* levels);
void strmm_recursive_right_mc3(QVN_STRMM_LEAF_ARGS, int64_t level, const int64_t* last_level,
                               const strmm_split_level* levels);

}  // namespace mc3
}  // namespace qvn

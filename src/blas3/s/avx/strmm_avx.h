// Single-precision triangular multiply of the avx target: the right-side
// small-triangle kernels, the left leaf kernels, the two leaf switches and
// the recursive splitters with their blocking table. Declarations only;
// each routine is compiled for avx in its own file here.
#pragma once

#include <cstdint>

#include "blas3/s/strxm.h"

namespace qvn {

namespace avx {

// (diag, m, n, alpha, a, lda, b, ldb), all by address.
#define QVN_STRMM_AVX_KERNEL_ARGS                                                        \
  const char *diag, const int64_t *m, const int64_t *n, const float *alpha, const float *a, \
      const int64_t *lda, float *b, const int64_t *ldb
using strmm_kernel_sig = void(QVN_STRMM_AVX_KERNEL_ARGS);

// B := alpha*B*op(A), A of order n; diag "N"/"n" non-unit.
strmm_kernel_sig strmm_right_small_upper_n_avx, strmm_right_small_lower_n_avx,
    strmm_right_small_upper_t_avx, strmm_right_small_lower_t_avx;
// B := op(A)*B, A of order m; diag "U"/"u" unit; alpha not read.
strmm_kernel_sig strmm_leaf_left_upper_n_avx, strmm_leaf_left_upper_t_avx,
    strmm_leaf_left_lower_n_avx, strmm_leaf_left_lower_t_avx;

// The leaf switches: (upper, notrans, trans_t flags, diag, m, n, alpha, a,
// lda, b, ldb). The left one multiplies with 1.0, the right one passes
// alpha on.
#define QVN_STRMM_AVX_LEAF_ARGS                                                             \
  const char *is_upper, const char *is_notrans, const char *is_trans_t, const char *diag,      \
      const int64_t *m, const int64_t *n, const float *alpha, const float *a, const int64_t *lda, \
      float *b, const int64_t *ldb
void strmm_leaf_left_avx(QVN_STRMM_AVX_LEAF_ARGS);
void strmm_right_small_select_avx(QVN_STRMM_AVX_LEAF_ARGS);

// The splitters: the leaf arguments, the level by value, the address of
// the last level's index and the table.
void strmm_recursive_left_avx(QVN_STRMM_AVX_LEAF_ARGS, int64_t level, const int64_t* last_level,
                              const strmm_split_level* levels);
void strmm_recursive_right_avx(QVN_STRMM_AVX_LEAF_ARGS, int64_t level, const int64_t* last_level,
                               const strmm_split_level* levels);

}  // namespace avx
}  // namespace qvn

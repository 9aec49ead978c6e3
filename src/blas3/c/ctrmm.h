// Single-complex triangular multiply (CTRMM): the one header other modules
// include.
//
// CTRMM computes B := alpha*op(A)*B (side left, A m by m) or
// B := alpha*B*op(A) (side right, A n by n) in place in B; A is triangular,
// column-major; op(A) is A, its transpose or its conjugate transpose.
// Complex scalars and elements are pairs of floats, real part first, and the
// pointers are float pointers.
//
// CTRMM is an internal routine: the LAPACK code (Hessenberg reduction,
// triangular inversion, block reflectors, the QR sweep) calls it through
// ctrmm_dispatch after its own quick return for m <= 0 or n <= 0; no
// exported entry reaches it.
//
// The def target and the reproducible mode share one fixed blocking: blocks
// of 256 or 128 along the triangle at the top, 128, 64 or 32 in the blocked
// layer, steps of 32 rows (left) or 16 columns (right) for the case kernels,
// and pieces of 1024 across. Every block size and order depends only on the
// sizes, the side, the triangle and the op. The reproducible members never
// let the placement of A or B change a rounding; the def case kernels for
// side left op N and op T group a few sums by the alignment of one address.
#pragma once

#include <cstdint>

namespace qvn {

// The fifteen-argument form of the dispatcher, the variants and the two
// block layers of def and the reproducible mode: the eleven operation
// arguments by address, then the lengths of the four option strings (passed
// along, never read). Only the first character of each letter counts.
#define QVN_CTRMM_ARGS                                                                       \
  const char *side, const char *uplo, const char *transa, const char *diag, const int64_t *m, \
      const int64_t *n, const float *alpha, const float *a, const int64_t *lda, float *b,     \
      const int64_t *ldb, int32_t side_len, int32_t uplo_len, int32_t transa_len,             \
      int32_t diag_len
#define QVN_CTRMM_FWD \
  side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, side_len, uplo_len, transa_len, diag_len
using ctrmm_sig = void(QVN_CTRMM_ARGS);

// The variant of this processor, chosen on the first call: def -> ctrmm_def,
// mc -> ctrmm_mc, both -> ctrmm_cbwr when the reproducibility mode is not
// OFF; mc3, avx, avx2, avx512_tkr and avx512 their own.
ctrmm_sig ctrmm_dispatch;

// ---- def and the reproducible mode ------------------------------------------------------
//
// The case kernels under the diagonal-block layer: B := alpha*op(A)*B (left,
// A m by m, m <= 32 from the layer) or B := alpha*B*op(A) (right, A n by n,
// n <= 16), all nine arguments by address. upper and nonunit are words
// holding 1 or 0 (nonunit 0: the diagonal of A is never read). Alpha is
// always applied, with no test for zero or one.
#define QVN_CTRMM_CASE_ARGS                                                              \
  const int64_t *m, const int64_t *n, const float *alpha, const float *a, const int64_t *lda, \
      float *b, const int64_t *ldb, const int64_t *upper, const int64_t *nonunit
#define QVN_CTRMM_CASE_FWD m, n, alpha, a, lda, b, ldb, upper, nonunit
using ctrmm_case_sig = void(QVN_CTRMM_CASE_ARGS);

// The members of the def target and of the reproducible mode, from the top:
//   ctrmm_<t>                 variant: alpha zero, blocks of 256/128
//   ctrmm_blocked_<t>         blocks of 128/64/32
//   ctrmm_diag_blocked_<t>    steps of 32 rows (left) / 16 columns (right)
//   ctrmm_case_{left,right}_{n,t,c}_<t>   case kernels
// Every layer adds the rest of its product with the CGEMM of its road.
#define QVN_CTRMM_CLASSIC_MEMBERS(t)  \
  ctrmm_sig ctrmm_##t;                \
  ctrmm_sig ctrmm_blocked_##t;        \
  ctrmm_sig ctrmm_diag_blocked_##t;   \
  ctrmm_case_sig ctrmm_case_left_n_##t;  \
  ctrmm_case_sig ctrmm_case_left_t_##t;  \
  ctrmm_case_sig ctrmm_case_left_c_##t;  \
  ctrmm_case_sig ctrmm_case_right_n_##t; \
  ctrmm_case_sig ctrmm_case_right_t_##t; \
  ctrmm_case_sig ctrmm_case_right_c_##t;

namespace def { QVN_CTRMM_CLASSIC_MEMBERS(def) }
namespace cbwr { QVN_CTRMM_CLASSIC_MEMBERS(cbwr) }

// ---- the variants of the other targets -----------------------------------------------------
namespace mc { ctrmm_sig ctrmm_mc; }
namespace mc3 { ctrmm_sig ctrmm_mc3; }
namespace avx { ctrmm_sig ctrmm_avx; }
namespace avx2 { ctrmm_sig ctrmm_avx2; }
namespace avx512 { ctrmm_sig ctrmm_avx512; }
namespace avx512_tkr { ctrmm_sig ctrmm_avx512_tkr; }

// ---- the recursions of avx and mc3 ----------------------------------------------------------
//
// Option flags: ctrmm_avx and ctrmm_mc3 decode the letters once into three
// bytes (0 or 1) and pass their addresses down: upper (uplo U/u), op N
// (transa N/n), op T (transa T/t); both op flags zero is the conjugate
// transpose. Any non-zero byte counts as set.
struct ctrmm_option_flags {
  char upper;
  char op_n;
  char op_t;
};

// One depth of the recursion plan.
struct ctrmm_plan_level {
  int64_t row_block;     // block along m (rows of B); -1: all rows at once
  int64_t col_block;     // block along n (columns of B)
  uint64_t update_form;  // 1: the update reads A's panel in the rows of the
                         // diagonal block; 0: the panel in its columns
};

// The plan one call of ctrmm_avx / ctrmm_mc3 builds and its recursion
// reads: three levels, coarsest first, and the index of the deepest.
//   left:  row_block 256, 32, 8; col_block 1000; update_form 1 for op T/C, 0 for N
//   right: row_block -1; col_block 256, 32, 8;   update_form 1 for op N, 0 for T/C
struct ctrmm_recursion_plan {
  ctrmm_plan_level levels[3];
  int64_t last_level;  // always 2
};

// The recursive routines and the leaf switches: the three flag bytes, diag,
// M, N, alpha, A, lda, B, ldb, the level to start at (by value), the index
// of the deepest level and the plan's levels. The switches read only the
// first eleven (the left ones not alpha either).
#define QVN_CTRMM_REC_ARGS                                                                      \
  const char *upper, const char *op_n, const char *op_t, const char *diag, const int64_t *m,     \
      const int64_t *n, const float *alpha, const float *a, const int64_t *lda, float *b,        \
      const int64_t *ldb, uint64_t level, const int64_t *last_level,                             \
      const ctrmm_plan_level *levels
#define QVN_CTRMM_REC_FWD \
  upper, op_n, op_t, diag, m, n, alpha, a, lda, b, ldb, level, last_level, levels
using ctrmm_rec_sig = void(QVN_CTRMM_REC_ARGS);

// The unrolled kernels at the bottom of the avx, mc3 and mc roads: diag, M,
// N, alpha, A, lda, B, ldb. Right side: B := alpha*B*op(A), 1 <= n <= 8,
// diag N/n non-unit. Left side (avx, mc3): B := op(A)*B, alpha not read,
// diag U/u unit.
#define QVN_CTRMM_SMALL_ARGS                                                             \
  const char *diag, const int64_t *m, const int64_t *n, const float *alpha, const float *a, \
      const int64_t *lda, float *b, const int64_t *ldb
#define QVN_CTRMM_SMALL_FWD diag, m, n, alpha, a, lda, b, ldb
using ctrmm_small_sig = void(QVN_CTRMM_SMALL_ARGS);

#define QVN_CTRMM_RECURSIVE_MEMBERS(t)              \
  ctrmm_rec_sig ctrmm_recursive_left_##t;           \
  ctrmm_rec_sig ctrmm_recursive_right_##t;          \
  ctrmm_rec_sig ctrmm_right_small_select_##t;       \
  ctrmm_rec_sig ctrmm_leaf_left_##t;                \
  ctrmm_small_sig ctrmm_right_small_upper_n_##t;    \
  ctrmm_small_sig ctrmm_right_small_lower_n_##t;    \
  ctrmm_small_sig ctrmm_right_small_upper_t_##t;    \
  ctrmm_small_sig ctrmm_right_small_lower_t_##t;    \
  ctrmm_small_sig ctrmm_right_small_upper_c_##t;    \
  ctrmm_small_sig ctrmm_right_small_lower_c_##t;    \
  ctrmm_small_sig ctrmm_case_left_upper_n_##t;      \
  ctrmm_small_sig ctrmm_case_left_upper_t_##t;      \
  ctrmm_small_sig ctrmm_case_left_upper_c_##t;      \
  ctrmm_small_sig ctrmm_case_left_lower_n_##t;      \
  ctrmm_small_sig ctrmm_case_left_lower_t_##t;      \
  ctrmm_small_sig ctrmm_case_left_lower_c_##t;

namespace mc3 { QVN_CTRMM_RECURSIVE_MEMBERS(mc3) }
namespace avx { QVN_CTRMM_RECURSIVE_MEMBERS(avx) }

// ---- the mc road -----------------------------------------------------------------------------
template <class T>
struct l3_kobj;

// Side left, alpha already applied: B := op(A)*B; diag, M, N, A, lda, B, ldb
// (diag N/n non-unit).
#define QVN_CTRMM_MC_LEFT_ARGS                                                           \
  const char *diag, const int64_t *m, const int64_t *n, const float *a, const int64_t *lda, \
      float *b, const int64_t *ldb
using ctrmm_mc_left_sig = void(QVN_CTRMM_MC_LEFT_ARGS);
// Side right, one diagonal block of k <= 128 columns over all m rows of B,
// through the kernel object's packed area: diag, M, K, alpha, A, lda, B, ldb,
// object.
#define QVN_CTRMM_MC_PANEL_ARGS                                                            \
  const char *diag, const int64_t *m, const int64_t *k, const float *alpha, const float *a, \
      const int64_t *lda, float *b, const int64_t *ldb, l3_kobj<float> *kobj
using ctrmm_mc_panel_sig = void(QVN_CTRMM_MC_PANEL_ARGS);
// The whole product without a work area: the eleven operation arguments.
#define QVN_CTRMM11_ARGS                                                                     \
  const char *side, const char *uplo, const char *transa, const char *diag, const int64_t *m, \
      const int64_t *n, const float *alpha, const float *a, const int64_t *lda, float *b,     \
      const int64_t *ldb
using ctrmm11_sig = void(QVN_CTRMM11_ARGS);

namespace mc {
ctrmm_mc_left_sig ctrmm_recursive_left_upper_n_mc;
ctrmm_mc_left_sig ctrmm_recursive_left_lower_n_mc;
ctrmm_mc_left_sig ctrmm_recursive_left_upper_t_mc;
ctrmm_mc_left_sig ctrmm_recursive_left_lower_t_mc;
ctrmm_mc_left_sig ctrmm_recursive_left_upper_c_mc;
ctrmm_mc_left_sig ctrmm_recursive_left_lower_c_mc;
ctrmm_small_sig ctrmm_case_right_upper_n_mc;
ctrmm_small_sig ctrmm_case_right_lower_n_mc;
ctrmm_small_sig ctrmm_case_right_upper_t_mc;
ctrmm_small_sig ctrmm_case_right_lower_t_mc;
ctrmm_small_sig ctrmm_case_right_upper_c_mc;
ctrmm_small_sig ctrmm_case_right_lower_c_mc;
ctrmm_mc_panel_sig ctrmm_panel_right_upper_n_mc;
ctrmm_mc_panel_sig ctrmm_panel_right_lower_n_mc;
ctrmm_mc_panel_sig ctrmm_panel_right_upper_t_mc;
ctrmm_mc_panel_sig ctrmm_panel_right_lower_t_mc;
ctrmm_mc_panel_sig ctrmm_panel_right_upper_c_mc;
ctrmm_mc_panel_sig ctrmm_panel_right_lower_c_mc;
ctrmm11_sig ctrmm_unblocked_right_mc;
}  // namespace mc

}  // namespace qvn

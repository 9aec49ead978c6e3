// Single-precision triangular level 3 (STRSM, STRMM): the one header other
// modules include.
//
// STRSM solves op(A)*X = alpha*B (side left) or X*op(A) = alpha*B (side
// right) in place in B; STRMM forms B := alpha*op(A)*B or alpha*B*op(A).
// A is triangular of order m (left) or n (right); column-major; op(A) is A
// or its transpose ("C" acts as "T": the data are real).
//
// The def target and the reproducible mode share one fixed blocking: every
// block size and order depends only on the arguments. The reproducible
// members never let the placement of A or B change a rounding; the def
// members may step to 16-byte boundaries, which changes the grouping of a
// few sums (the transposed left kernels and the unblocked transposed dots).
#pragma once

#include <cstdint>

namespace qvn {

// The fifteen-argument form of the dispatchers, the variants, the blocked
// and diagonal-block drivers and the STRSM kernels: the eleven operation
// arguments by address, then the lengths of the four option strings
// (passed along, never read).
using strxm_sig = void(const char* side, const char* uplo, const char* transa, const char* diag,
                       const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                       const int64_t* lda, float* b, const int64_t* ldb, int32_t side_len,
                       int32_t uplo_len, int32_t transa_len, int32_t diag_len);

#define QVN_STRXM_ARGS                                                                       \
  const char *side, const char *uplo, const char *transa, const char *diag, const int64_t *m, \
      const int64_t *n, const float *alpha, const float *a, const int64_t *lda, float *b,     \
      const int64_t *ldb, int32_t side_len, int32_t uplo_len, int32_t transa_len,             \
      int32_t diag_len
#define QVN_STRXM_FWD \
  side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, side_len, uplo_len, transa_len, diag_len

// The side-left STRMM diagonal-block kernels: (diag, m, n, alpha, a, lda, b,
// ldb, diag length), the length not read.
using strmm_left_kernel_sig = void(const char* diag, const int64_t* m, const int64_t* n,
                                   const float* alpha, const float* a, const int64_t* lda,
                                   float* b, const int64_t* ldb, int64_t diag_len);

// One level of the level table of the avx and mc3 STRSM and STRMM: nine
// 64-bit words. The recursive solvers and splitters cut the problem by the
// first three; the avx STRSM leaf drivers work in the two areas.
struct strsm_level {
  int64_t blk_m;   // rows of B per block; -1 means all rows (side right)
  int64_t blk_n;   // columns of B per block
  int64_t order;   // update order: 1 when, seen as a left-side solve, op(A) is transposed
  float* work_a;   // first work area of the avx leaf drivers (4096-byte aligned)
  int64_t word5;
  float* work_b;   // second work area of the avx leaf drivers (4096-byte aligned)
  int64_t word7, word8, word9;
};
static_assert(sizeof(strsm_level) == 72, "strsm_level: nine 64-bit words");

// One level of the STRMM splitters of the avx and mc3 targets: the three
// words they read (the variants fill them from their strsm_level tables).
struct strmm_split_level {
  int64_t row_block;  // side L: diagonal-block order; side R: rows per chunk (-1: all)
  int64_t col_block;  // side L: columns per chunk; side R: diagonal-block order
  int64_t row_panel;  // 0: the update reads A beside the block in its columns; else its rows
};

// The variant of this processor, chosen on the first call.
strxm_sig strsm_dispatch;
strxm_sig strmm_dispatch;

// The members of the def target and of the reproducible mode, from the top:
//   strsm_<t>                 variant: subnormal test, alpha, blocks of 256
//   strsm_blocked_<t>         blocks of 128 (the variant's side-right level)
//   strsm_diag_driver_<t>     blocks of 64 to the diagonal-block kernels
//   strsm_diag_*_<t>          diagonal-block kernels (triangle of at most 64)
//   strsm_unblocked_<t>       plain loops, for a subnormal non-unit diagonal
//   svec_any_subnormal_<t>    1 when one of c floats x[0], x[s], ... is
//                             subnormal; c <= 0 reads nothing
//   strmm_<t>, strmm_blocked_<t>, strmm_diag_driver_<t>, strmm_diag_*_<t>
//                             the same levels of STRMM
#define QVN_STRXM_CLASSIC_MEMBERS(t)                                                   \
  strxm_sig strsm_##t;                                                                 \
  strxm_sig strsm_blocked_##t;                                                         \
  strxm_sig strsm_diag_driver_##t;                                                     \
  strxm_sig strsm_diag_left_upper_n_##t;                                               \
  strxm_sig strsm_diag_left_lower_n_##t;                                               \
  strxm_sig strsm_diag_left_t_##t;                                                     \
  strxm_sig strsm_diag_right_##t;                                                      \
  strxm_sig strsm_unblocked_##t;                                                       \
  int32_t svec_any_subnormal_##t(const int64_t* c, const float* x, const int64_t* s); \
  strxm_sig strmm_##t;                                                                 \
  strxm_sig strmm_blocked_##t;                                                         \
  strxm_sig strmm_diag_driver_##t;                                                     \
  strmm_left_kernel_sig strmm_diag_left_upper_n_##t;                                   \
  strmm_left_kernel_sig strmm_diag_left_lower_n_##t;                                   \
  strmm_left_kernel_sig strmm_diag_left_upper_t_##t;                                   \
  strmm_left_kernel_sig strmm_diag_left_lower_t_##t;                                   \
  strxm_sig strmm_diag_right_##t;

namespace def { QVN_STRXM_CLASSIC_MEMBERS(def) }
namespace mc { strxm_sig strsm_mc, strmm_mc; }    // blas3/s/mc/strxm_variant_mc.cpp
namespace mc3 { strxm_sig strsm_mc3, strmm_mc3; }  // blas3/s/mc3/strxm_variant_mc3.cpp
namespace avx512 { strxm_sig strsm_avx512, strmm_avx512; }  // blas3/s/avx512/strxm_variant_avx512.cpp
namespace avx { strxm_sig strsm_avx, strmm_avx; }  // blas3/s/avx/strxm_variant_avx.cpp
namespace avx512_tkr { strxm_sig strsm_avx512_tkr, strmm_avx512_tkr; }  // blas3/s/avx512_tkr/strxm_variant_avx512_tkr.cpp
namespace avx2 { strxm_sig strmm_avx2; }  // wide framework (blas3/s/avx2/strmm_variant_avx2.cpp)
namespace cbwr { QVN_STRXM_CLASSIC_MEMBERS(cbwr) }

}  // namespace qvn

// Single-complex triangular solve (CTRSM): the one header other modules
// include.
//
// CTRSM solves op(A)*X = alpha*B (side left) or X*op(A) = alpha*B (side
// right) in place in B; A is triangular of order m (left) or n (right),
// column-major; op(A) is A, its transpose or its conjugate transpose.
// Complex scalars and elements are pairs of floats, real part first, and the
// pointers are float pointers.
//
// The def target and the reproducible mode share one fixed blocking (blocks
// of 256, then 64, then 32 along the triangle, pieces of 1024 across): every
// block size and order depends only on the arguments. The reproducible
// members never let the placement of A or B change a rounding; the def
// members may step to 16-byte boundaries, which regroups a few dot products.
// Every division is either a product with a reciprocal formed in double
// precision (the case kernels) or a quotient formed in double precision (the
// unblocked solvers, which take every non-unit problem whose diagonal holds
// a subnormal part, whose reciprocal would overflow).
#pragma once

#include <cstdint>

namespace qvn {

// The fifteen-argument form of the dispatcher, the variants, the two block
// layers, the unblocked solvers and the case kernels: the eleven operation
// arguments by address, then the lengths of the four option strings (passed
// along, never read).
using ctrsm_sig = void(const char* side, const char* uplo, const char* transa, const char* diag,
                       const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                       const int64_t* lda, float* b, const int64_t* ldb, int32_t side_len,
                       int32_t uplo_len, int32_t transa_len, int32_t diag_len);

#define QVN_CTRSM_ARGS                                                                       \
  const char *side, const char *uplo, const char *transa, const char *diag, const int64_t *m, \
      const int64_t *n, const float *alpha, const float *a, const int64_t *lda, float *b,     \
      const int64_t *ldb, int32_t side_len, int32_t uplo_len, int32_t transa_len,             \
      int32_t diag_len
#define QVN_CTRSM_FWD \
  side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, side_len, uplo_len, transa_len, diag_len

// The variant of this processor, chosen on the first call.
ctrsm_sig ctrsm_dispatch;

// 1 when one of the n elements x[0], x[incx], ... (complex, stride in
// elements) has a subnormal real or imaginary part; 0 otherwise and for
// n <= 0. Every element is examined.
int32_t ctrsm_denormal_check(const int64_t* n, const float* x, const int64_t* incx);

// The members of the def target and of the reproducible mode, from the top:
//   ctrsm_<t>                    variant: subnormal test, alpha, blocks of 256
//   ctrsm_blocked_<t>            blocks of 64 to the 32-block layer
//   ctrsm_diag_blocked_<t>       blocks of 32 to the case kernels
//   ctrsm_case_*_<t>             case kernels (triangle of at most 32)
//   ctrsm_unblocked_<t>          plain loops with quotients in double
#define QVN_CTRSM_CLASSIC_MEMBERS(t)     \
  ctrsm_sig ctrsm_##t;                   \
  ctrsm_sig ctrsm_blocked_##t;           \
  ctrsm_sig ctrsm_diag_blocked_##t;      \
  ctrsm_sig ctrsm_case_left_upper_n_##t; \
  ctrsm_sig ctrsm_case_left_lower_n_##t; \
  ctrsm_sig ctrsm_case_left_tc_##t;      \
  ctrsm_sig ctrsm_case_right_n_##t;      \
  ctrsm_sig ctrsm_case_right_tc_##t;     \
  ctrsm_sig ctrsm_unblocked_##t;

namespace def { QVN_CTRSM_CLASSIC_MEMBERS(def) }
namespace cbwr { QVN_CTRSM_CLASSIC_MEMBERS(cbwr) }

// The variant of the mc3 target (its other members: blas3/c/mc3/ctrsm_mc3.h).
namespace mc3 { ctrsm_sig ctrsm_mc3; }

// The variant of the mc target (its other members: blas3/c/mc/ctrsm_mc.h).
namespace mc { ctrsm_sig ctrsm_mc; }

// The unblocked solver of the avx target (its fallback without a work
// buffer, and for the blocks its leaf drivers leave over): the eleven
// operation arguments only, no string lengths. Quotients in double; the
// side-left op T/C sums keep four partial sums over blocks of 8 terms.
using ctrsm11_sig = void(const char* side, const char* uplo, const char* transa,
                         const char* diag, const int64_t* m, const int64_t* n,
                         const float* alpha, const float* a, const int64_t* lda, float* b,
                         const int64_t* ldb);
namespace avx {
ctrsm11_sig ctrsm_unblocked_avx;
ctrsm_sig ctrsm_avx;  // the variant (blas3/c/avx/ctrsm_avx.h has its pieces)
}

// One level of the block-level table that the avx and mc3 variants build
// for one call and hand down through the recursive solvers to the leaf
// drivers.
struct l3_block_level {
  int64_t row_block;  // rows of B (side right) or of a diagonal block (left) at a time; -1: all
  int64_t col_block;  // columns of B (left) or of a diagonal block (right) at a time
  int64_t row_panel;  // 0: the updates read A's column panel beside the block; else its row panel
  void* work_diag;    // work areas of the avx leaf drivers (unset on mc3)
  void* work_solve;
  // Bytes of the two areas; a leaf driver whose block needs more solves it
  // without them.
  int64_t work_diag_bytes = 0;
  int64_t work_solve_bytes = 0;
};

template <class T>
struct l3_kobj;

// The recursive solvers and the leaf drivers: the flag bytes (A upper;
// op(A) = A; op(A) = A' when the second is 0, else the conjugate
// transpose), the diag letter, M, N, alpha, A, lda, B, ldb, the level index
// by value, the last level index, the table and the kernel object (or null).
using ctrsm_rec_sig = void(const char* upper, const char* notrans, const char* trans_t,
                           const char* diag, const int64_t* m, const int64_t* n,
                           const float* alpha, const float* a, const int64_t* lda, float* b,
                           const int64_t* ldb, int64_t level, const int64_t* last,
                           const l3_block_level* levels, l3_kobj<float>* kobj);

}  // namespace qvn

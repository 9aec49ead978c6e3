// Double-precision triangular level 3 (DTRSM, DTRMM): the forms and records
// that the dispatchers, the per-target variants, their recursions and their
// leaf drivers share.
//
// DTRSM solves op(A)*X = alpha*B (side left) or X*op(A) = alpha*B (side
// right) in place in B; DTRMM forms B := alpha*op(A)*B or alpha*B*op(A).
// A is triangular of order m (left) or n (right); column-major; op(A) is A
// or its transpose.
#pragma once

#include <cstdint>

namespace qvn {

// The fifteen-argument form of the dispatchers and variants: the eleven
// operation arguments by address, then the lengths of the four option
// strings (passed along, never read).
using dtrxm_sig = void(const char* side, const char* uplo, const char* transa, const char* diag,
                       const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                       const int64_t* lda, double* b, const int64_t* ldb, int32_t side_len,
                       int32_t uplo_len, int32_t transa_len, int32_t diag_len);

// The eleven-argument form of the plain-loop routines (unblocked solvers and
// multiplies) and of the internal calls that carry no lengths.
using dtrxm11_sig = void(const char* side, const char* uplo, const char* transa, const char* diag,
                         const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                         const int64_t* lda, double* b, const int64_t* ldb);

#define QVN_DTRXM11_ARGS                                                                     \
  const char *side, const char *uplo, const char *transa, const char *diag, const int64_t *m, \
      const int64_t *n, const double *alpha, const double *a, const int64_t *lda, double *b,   \
      const int64_t *ldb
#define QVN_DTRXM11_FWD side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb
#define QVN_DTRXM_ARGS                                                                 \
  QVN_DTRXM11_ARGS, int32_t side_len, int32_t uplo_len, int32_t transa_len, int32_t diag_len
#define QVN_DTRXM_FWD QVN_DTRXM11_FWD, side_len, uplo_len, transa_len, diag_len

// One level of the recursive DTRSM of the avx, mc3 and mc targets. The
// variant fills a table of two on its stack (last level index 1); the
// recursive solvers cut the problem by the first three fields, the leaf
// drivers work in the two areas of the last level's record.
struct dtrsm_level {
  int64_t row_block;    // side L: diagonal-block order; side R: rows of B per block (-1: all)
  int64_t col_block;    // side L: width of the panels of B; side R: diagonal-block order
  int64_t trans_view;   // 1 when, seen as a left-side solve, the triangle is applied transposed
  double* tri_area;     // packed diagonal block (4096-byte aligned)
  double* panel_area;   // packed panels of B / the solve kernels' copy (4096-byte aligned)
  int64_t panel_stride; // read by the right-side leaves of mc3 and mc (1024); unset elsewhere
};

// One level of the recursive DTRMM of the avx and mc3 targets: a table of
// three (last level index 2). The recursions read the first three fields,
// the left-side leaf drivers the two work areas.
struct dtrmm_level {
  int64_t row_block;    // -1 means all rows
  int64_t col_block;
  int64_t trans_view;   // 1 when, seen as a left-side product, the triangle is applied transposed
  double* tri_area;     // first work area: the packed triangle of the left leaf
  double* second_area;  // second work area: broadcast / packed-B area of the left leaf
};

static_assert(sizeof(dtrsm_level) == 48 && sizeof(dtrmm_level) == 40,
              "level records: six and five 64-bit fields");

// The variant of this processor, chosen on the first call.
dtrxm_sig dtrsm_dispatch;
dtrxm_sig dtrmm_dispatch;

// The variants every dispatcher slot can fall back on.
namespace def {
dtrxm_sig dtrsm_def;
dtrxm_sig dtrmm_def;
}  // namespace def
namespace cbwr {
dtrxm_sig dtrsm_cbwr;
dtrxm_sig dtrmm_cbwr;
}  // namespace cbwr

// The variants of the avx, mc3 and mc targets.
namespace avx {
dtrxm_sig dtrsm_avx;
dtrxm_sig dtrmm_avx;
}  // namespace avx
namespace mc3 {
dtrxm_sig dtrsm_mc3;
dtrxm_sig dtrmm_mc3;
}  // namespace mc3
namespace mc {
dtrxm_sig dtrsm_mc;
dtrxm_sig dtrmm_mc;
}  // namespace mc

}  // namespace qvn

// The right-side diagonal-block drivers of the mc DTRMM and the load of the
// kernel object's parameters for that side.
//
// A driver finishes one diagonal block of at most 128 columns: B := alpha*B*
// op(A) for the block's own triangle. It takes the rows in chunks of 512
// (what the packed-A area holds) and the columns in groups of four. Each
// group is multiplied by its own small triangle with the small-order kernel
// of the case, and everything the group needs from the other columns of the
// block is one GEMM of width 4 on a packed copy of the chunk, alpha applied
// while packing, taken once per chunk right after the first group's
// triangle (whose columns the GEMMs never read from the copy).
//
// When op(A) is upper, new column j needs old columns 0..j: the groups go
// from the right and the copy supplies the columns to the left of a group.
// When op(A) is lower, new column j needs old columns j..N-1: the groups go
// from the left and the copy supplies the columns to the right. Either way
// the copy is taken while the columns it serves are still old.
//
// The GEMMs run in the blocked driver's packed-operand mode (strategy 8),
// the object's cache blocks cleared before each so that it chooses them for
// this shape. Without a work buffer of its own that driver still computes
// the product from the packed operand.
#include <cstdint>

#include "blas3/d/mc/dl3_kobj_mc.h"
#include "blas3/d/mc/dtrmm_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

constexpr int64_t chunk_rows = 512;
constexpr int64_t group = 4;

struct driver_case {
  dtrmm_right_small_sig* kernel;
  bool op_upper;  // groups from the right (op(A) upper) or from the left
  bool notrans;   // A as stored feeds the GEMM (N) or transposed (T)
};

void block_driver(const driver_case& dc, const char* diag, const int64_t* m, const int64_t* n,
                  const double* alpha, const double* a, const int64_t* lda, double* b,
                  const int64_t* ldb, l3_kobj<double>* obj) {
  static const double one = 1.0;
  static const int64_t four = group;
  static const char n_letter = 'N', t_letter = 'T';
  const char* transb = dc.notrans ? &n_letter : &t_letter;
  const int64_t N = *n;
  if (N <= group) {
    dc.kernel(diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  double* const panel = obj->a_pack;
  const int64_t* const stride = &obj->a_stride;
  const int64_t M = *m, LDA = *lda, LDB = *ldb;
  if (M <= 0) return;
  auto A = [a, LDA](int64_t i, int64_t j) { return a + i + j * LDA; };
  for (int64_t i0 = 0; i0 < M; i0 += chunk_rows) {
    const int64_t mc = M - i0 < chunk_rows ? M - i0 : chunk_rows;
    double* const bc = b + i0;
    auto B = [bc, LDB](int64_t j) { return bc + j * LDB; };
    if (dc.op_upper) {
      // Groups from the right; the last one holds the 1 to 4 columns left.
      for (int64_t jlast = N - 1; jlast >= 0; jlast -= group) {
        const int64_t j0 = jlast - (group - 1) > 0 ? jlast - (group - 1) : 0;
        const int64_t nb = jlast - j0 + 1;
        dc.kernel(diag, &mc, &nb, alpha, A(j0, j0), lda, B(j0), ldb);
        if (jlast == N - 1) obj->pack_a_n(&mc, n, B(0), ldb, panel, stride, alpha);
        if (j0 > 0) {
          // Columns 0..j0-1 of the copy times rows 0..j0-1 of the group's
          // columns of op(A).
          l3_kobj_set_blocks<double>(0, 0, 0, obj);
          const double* op_b = dc.notrans ? A(0, j0) : A(j0, 0);
          dgemm_blocked_mc(&n_letter, transb, &mc, &four, &j0, alpha, panel, stride, op_b, lda,
                           &one, B(j0), ldb, strategy_n_given_a, obj);
        }
      }
    } else {
      // Groups from the left; the last one holds the 1 to 4 columns left.
      for (int64_t j0 = 0; j0 < N; j0 += group) {
        const int64_t jb = N - j0 < group ? N - j0 : group;
        const int64_t k = N - j0 - jb;
        dc.kernel(diag, &mc, &jb, alpha, A(j0, j0), lda, B(j0), ldb);
        if (j0 == 0) obj->pack_a_n(&mc, n, B(0), ldb, panel, stride, alpha);
        if (k > 0) {
          // Columns j0+4.. of the copy times rows j0+4.. of the group's
          // columns of op(A).
          l3_kobj_set_blocks<double>(0, 0, 0, obj);
          const double* op_b = dc.notrans ? A(j0 + group, j0) : A(j0, j0 + group);
          dgemm_blocked_mc(&n_letter, transb, &mc, &four, &k, alpha,
                           panel + obj->mr * (j0 + group), stride, op_b, lda, &one, B(j0), ldb,
                           strategy_n_given_a, obj);
        }
      }
    }
  }
}

}  // namespace

void dtrmm_right_block_upper_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const double* alpha, const double* a, const int64_t* lda,
                                  double* b, const int64_t* ldb, l3_kobj<double>* obj) {
  block_driver({dtrmm_right_small_upper_n_mc, true, true}, diag, m, n, alpha, a, lda, b, ldb, obj);
}
void dtrmm_right_block_lower_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const double* alpha, const double* a, const int64_t* lda,
                                  double* b, const int64_t* ldb, l3_kobj<double>* obj) {
  block_driver({dtrmm_right_small_lower_t_mc, true, false}, diag, m, n, alpha, a, lda, b, ldb, obj);
}
void dtrmm_diag_block_right_lower_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                       const double* alpha, const double* a, const int64_t* lda,
                                       double* b, const int64_t* ldb, l3_kobj<double>* obj) {
  block_driver({dtrmm_right_small_lower_n_mc, false, true}, diag, m, n, alpha, a, lda, b, ldb,
               obj);
}
void dtrmm_diag_block_right_upper_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                       const double* alpha, const double* a, const int64_t* lda,
                                       double* b, const int64_t* ldb, l3_kobj<double>* obj) {
  block_driver({dtrmm_right_small_upper_t_mc, false, false}, diag, m, n, alpha, a, lda, b, ldb,
               obj);
}

int32_t dtrmm_params_row_mc(int32_t row, l3_kobj<double>* obj) {
  if (row != 0 && row != 1) return 1;
  l3_kobj_fill(obj, dl3_kobj_rows_mc[row], dl3_kobj_row_index_mc[row]);
  return 0;
}

QVN_TARGET_NS_END

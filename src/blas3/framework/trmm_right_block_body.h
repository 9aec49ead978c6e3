// The right-side diagonal-block driver of the TRMM roads that multiply the
// off-diagonal part through a blocked GEMM in its packed-operand mode, one
// template for every precision (instantiated by the mc DTRMM and STRMM).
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
// Files compiled for a CPU target only (the code lands in its namespace).
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace trmm_rblock {

template <class T>
using small_fn = void(const char* diag, const int64_t* m, const int64_t* n, const T* alpha,
                      const T* a, const int64_t* lda, T* b, const int64_t* ldb);
template <class T>
using blocked_fn = int32_t(QVN_GEMM_BLOCKED_PARAMS(T));

template <class T>
struct driver_case {
  small_fn<T>* kernel;
  bool op_upper;  // groups from the right (op(A) upper) or from the left
  bool notrans;   // A as stored feeds the GEMM (N) or transposed (T)
  bool conj = false;  // with notrans false: conjugate-transposed (C)
};

constexpr int64_t chunk_rows = 512;
constexpr int64_t group = 4;

// Rows is the height of a chunk (what the caller's packed-A area holds); W
// the scalars per element (2 for complex data stored as pairs of T, every
// extent and stride then counting elements).
template <class T, blocked_fn<T>* Gemm, int64_t Rows = chunk_rows, int W = 1>
void block_driver(const driver_case<T>& dc, const char* diag, const int64_t* m, const int64_t* n,
                  const T* alpha, const T* a, const int64_t* lda, T* b, const int64_t* ldb,
                  l3_kobj<T>* obj) {
  // One in the element's real part (a complex one is (1, 0)).
  static const T one[2] = {T(1), T(0)};
  static const int64_t four = group;
  static const char n_letter = 'N', t_letter = 'T', c_letter = 'C';
  const char* transb = dc.notrans ? &n_letter : dc.conj ? &c_letter : &t_letter;
  const int64_t N = *n;
  if (N <= group) {
    dc.kernel(diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  const int64_t M = *m, LDA = *lda, LDB = *ldb;
  if (M <= 0) return;  // before the object is read: an empty block needs none
  T* const panel = obj->a_pack;
  const int64_t* const stride = &obj->a_stride;
  auto A = [a, LDA](int64_t i, int64_t j) { return a + W * (i + j * LDA); };
  for (int64_t i0 = 0; i0 < M; i0 += Rows) {
    const int64_t mc = M - i0 < Rows ? M - i0 : Rows;
    T* const bc = b + W * i0;
    auto B = [bc, LDB](int64_t j) { return bc + W * j * LDB; };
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
          l3_kobj_set_blocks<T>(0, 0, 0, obj);
          const T* op_b = dc.notrans ? A(0, j0) : A(j0, 0);
          Gemm(&n_letter, transb, &mc, &four, &j0, alpha, panel, stride, op_b, lda, one, B(j0),
               ldb, strategy_n_given_a, obj);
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
          l3_kobj_set_blocks<T>(0, 0, 0, obj);
          const T* op_b = dc.notrans ? A(j0 + group, j0) : A(j0, j0 + group);
          Gemm(&n_letter, transb, &mc, &four, &k, alpha, panel + W * obj->mr * (j0 + group), stride,
               op_b, lda, one, B(j0), ldb, strategy_n_given_a, obj);
        }
      }
    }
  }
}

}  // namespace trmm_rblock
QVN_TARGET_NS_END

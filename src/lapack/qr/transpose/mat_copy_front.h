// The per-target variant and front of the scaled transpose-copy, one
// template over the element type (see dmat_transpose.h for the contract).
#pragma once

#include <cstdint>

#include "lapack/qr/transpose/mat_transpose.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace mat_copy {

inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

template <class T, class Kernel>
inline void front(char ordering, char trans, uint64_t rows, uint64_t cols, T alpha, const T* a,
                  uint64_t lda, uint64_t inca, T* b, uint64_t ldb, uint64_t incb, Kernel* transpose,
                  Kernel* copy) {
  const char t = upper(trans);
  Kernel* k = nullptr;
  if (t == 'C' || t == 'T')
    k = transpose;
  else if (t == 'R' || t == 'N')
    k = copy;
  else
    return;
  const char o = upper(ordering);
  if (o == 'R')
    k(rows, cols, alpha, a, lda, inca, b, ldb, incb);
  else if (o == 'C')
    k(cols, rows, alpha, a, lda, inca, b, ldb, incb);
}

// Small problems go straight to the target's own front; the byte bound lets
// a single-precision matrix hold twice the elements of a double one.
inline bool small(uint64_t rows, uint64_t cols, uint64_t elem) {
  return rows <= 16 || cols <= 16 || rows * cols * elem <= 32768;
}

}  // namespace mat_copy
QVN_TARGET_NS_END

#define QVN_DMAT_COPY_MEMBERS(t)                                                                  \
  void dmat_copy_front_##t(char ordering, char trans, uint64_t rows, uint64_t cols, double alpha, \
                           const double* a, uint64_t lda, uint64_t inca, double* b, uint64_t ldb,  \
                           uint64_t incb) {                                                       \
    mat_copy::front<double, dmat_kernel_fn>(ordering, trans, rows, cols, alpha, a, lda, inca, b,  \
                                            ldb, incb, dmat_transpose_kernel_##t,                 \
                                            dmat_copy_kernel_##t);                                \
  }                                                                                               \
  void dmat_copy_##t(char ordering, char trans, uint64_t rows, uint64_t cols, double alpha,       \
                     const double* a, uint64_t lda, double* b, uint64_t ldb, int32_t, int32_t) {  \
    if (rows == 0 || cols == 0) return;                                                           \
    if (mat_copy::small(rows, cols, sizeof(double)))                                              \
      dmat_copy_front_##t(ordering, trans, rows, cols, alpha, a, lda, 1, b, ldb, 1);              \
    else                                                                                          \
      dmat_copy_front_entry(ordering, trans, rows, cols, alpha, a, lda, 1, b, ldb, 1);            \
  }

#define QVN_SMAT_COPY_MEMBERS(t)                                                                  \
  void smat_copy_front_##t(char ordering, char trans, uint64_t rows, uint64_t cols, float alpha,  \
                           const float* a, uint64_t lda, uint64_t a_step, float* b, uint64_t ldb,  \
                           uint64_t b_step) {                                                     \
    mat_copy::front<float, smat_kernel_fn>(ordering, trans, rows, cols, alpha, a, lda, a_step, b, \
                                           ldb, b_step, smat_transpose_##t, smat_scale_copy_##t); \
  }                                                                                               \
  void smat_copy_##t(char ordering, char trans, uint64_t rows, uint64_t cols, float alpha,        \
                     const float* a, uint64_t lda, float* b, uint64_t ldb, int32_t, int32_t) {    \
    if (rows == 0 || cols == 0) return;                                                           \
    if (mat_copy::small(rows, cols, sizeof(float)))                                               \
      smat_copy_front_##t(ordering, trans, rows, cols, alpha, a, lda, 1, b, ldb, 1);              \
    else                                                                                          \
      smat_copy_front_entry(ordering, trans, rows, cols, alpha, a, lda, 1, b, ldb, 1);            \
  }

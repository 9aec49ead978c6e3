// The blocked TRMV driver, one template for every target and precision.
//
// The triangle is cut into block columns of W columns. Each diagonal block
// goes to the target's unblocked kernel and the rest of its block column to
// the target's GEMV with alpha = beta = one, so everything outside the
// diagonal blocks runs as one matrix-vector product per block column. The
// walk direction keeps every GEMV input stretch at the caller's values:
// without transpose the rectangle reads x_J before the kernel of the same
// block overwrites it; with a transpose the kernel runs first and GEMV then
// adds the other rows of the block column into x_J. No buffer, no copy:
// blocks and stretches are handed on by address with the caller's lda and
// incx, a stretch always by its lowest-addressed element.
#pragma once

#include <cstdint>

#include "blas2/trmv/trmv.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace trmv {

template <class T>
using gemv_member = void(const char* trans, const int64_t* m, const int64_t* n, const T* alpha,
                         const T* a, const int64_t* lda, const T* x, const int64_t* incx,
                         const T* beta, T* y, const int64_t* incy);

// E: scalars per element (1 real, 2 complex); W: block width.
template <class T, int E, int64_t W, void (*K)(QVN_TRMV_PARAMS(T)), gemv_member<T>* G>
void blocked(const char* uplo, const char* trans, const char* diag, const int64_t* np, const T* a,
             const int64_t* lda, T* x, const int64_t* incx) {
  static const T one[2] = {T(1), T(0)};
  const int64_t n = *np;
  if (n <= 0) return;
  const bool upper = *uplo == 'U' || *uplo == 'u';
  const bool notrans = *trans == 'N' || *trans == 'n';
  const int64_t inc = *incx, ld = *lda;
  // x(p..q), 1-based, by its lowest-addressed element.
  auto stretch = [&](int64_t p, int64_t q) { return x + E * (inc > 0 ? (p - 1) * inc : (q - n) * inc); };
  auto at = [&](int64_t i, int64_t j) { return a + E * ((i - 1) + (j - 1) * ld); };
  auto block = [&](int64_t j0, int64_t j1) {
    const int64_t nb = j1 - j0 + 1;
    T* xj = stretch(j0, j1);
    if (notrans) {
      if (upper && j0 > 1) {
        const int64_t m = j0 - 1;
        G(trans, &m, &nb, one, at(1, j0), lda, xj, incx, one, stretch(1, j0 - 1), incx);
      } else if (!upper && j1 < n) {
        const int64_t m = n - j1;
        G(trans, &m, &nb, one, at(j1 + 1, j0), lda, xj, incx, one, stretch(j1 + 1, n), incx);
      }
      K(uplo, trans, diag, &nb, at(j0, j0), lda, xj, incx, 1, 1, 1);
    } else {
      K(uplo, trans, diag, &nb, at(j0, j0), lda, xj, incx, 1, 1, 1);
      if (upper && j0 > 1) {
        const int64_t m = j0 - 1;
        G(trans, &m, &nb, one, at(1, j0), lda, stretch(1, j0 - 1), incx, one, xj, incx);
      } else if (!upper && j1 < n) {
        const int64_t m = n - j1;
        G(trans, &m, &nb, one, at(j1 + 1, j0), lda, stretch(j1 + 1, n), incx, one, xj, incx);
      }
    }
  };
  if (upper == notrans) {
    for (int64_t j0 = 1; j0 <= n; j0 += W) block(j0, j0 + W - 1 < n ? j0 + W - 1 : n);
  } else {
    for (int64_t j1 = n; j1 >= 1; j1 -= W) block(j1 - W + 1 > 1 ? j1 - W + 1 : 1, j1);
  }
}

}  // namespace trmv
QVN_TARGET_NS_END

// A target's member functions: the unblocked kernel from a policy, and the
// blocked driver over that kernel and the target's GEMV.
#define QVN_TRMV_REAL_MEMBERS(p, t, T, W, pol)                                                 \
  void p##trmv_unblocked_##t(QVN_TRMV_PARAMS(T)) {                                           \
    trmv::kernel<pol>(uplo, trans, diag, n, a, lda, x, incx);                                  \
  }                                                                                            \
  void p##trmv_##t(QVN_TRMV_PARAMS(T)) {                                                     \
    trmv::blocked<T, 1, W, p##trmv_unblocked_##t, p##gemv_##t>(uplo, trans, diag, n, a, lda, x, \
                                                               incx);                          \
  }

// Triangular matrix-vector product x := op(A)*x: the per-target unblocked
// kernels and blocked drivers of STRMV, DTRMV and CTRMV.
//
// Every routine here takes the TRMV argument list: uplo, trans, diag (option
// characters by address; only the first character is read), n, a, lda, x,
// incx (64-bit integers by address; A column-major, x strided, the address x
// always the lowest-addressed element), then the three option lengths by
// value, which nothing reads. Callers outside this module go through the
// dispatchers declared in level2.h and level2_complex.h.
//
// Decoding: uplo U/u upper, anything else lower; trans N/n no transpose,
// anything else the transpose (for CTRMV: T/t the transpose, anything else
// the conjugate transpose); diag N/n non-unit, anything else unit (the
// diagonal is then never read). n <= 0 touches nothing. Nothing is checked.
#pragma once

#include <cstdint>

#define QVN_TRMV_PARAMS(T)                                                                     \
  const char *uplo, const char *trans, const char *diag, const int64_t *n, const T *a,        \
      const int64_t *lda, T *x, [[maybe_unused]] const int64_t *incx, [[maybe_unused]] int64_t uplo_len, \
      [[maybe_unused]] int64_t trans_len, [[maybe_unused]] int64_t diag_len

namespace qvn {

using strmv_fn = void (*)(QVN_TRMV_PARAMS(float));
using dtrmv_fn = void (*)(QVN_TRMV_PARAMS(double));
using ctrmv_fn = void (*)(QVN_TRMV_PARAMS(float));

// One target's kernels and drivers, declared in its namespace.
#define QVN_TRMV_DECLARE_TARGET(t)                         \
  namespace t {                                            \
  void strmv_unblocked_##t(QVN_TRMV_PARAMS(float));        \
  void dtrmv_unblocked_##t(QVN_TRMV_PARAMS(double));       \
  void ctrmv_unblocked_##t(QVN_TRMV_PARAMS(float));        \
  void strmv_##t(QVN_TRMV_PARAMS(float));                  \
  void dtrmv_##t(QVN_TRMV_PARAMS(double));                 \
  void ctrmv_##t(QVN_TRMV_PARAMS(float));                  \
  }

QVN_TRMV_DECLARE_TARGET(avx512)
QVN_TRMV_DECLARE_TARGET(avx512_tkr)
QVN_TRMV_DECLARE_TARGET(avx2)
QVN_TRMV_DECLARE_TARGET(avx)
QVN_TRMV_DECLARE_TARGET(mc3)
QVN_TRMV_DECLARE_TARGET(mc)
QVN_TRMV_DECLARE_TARGET(def)
QVN_TRMV_DECLARE_TARGET(cbwr)

#undef QVN_TRMV_DECLARE_TARGET

// The reproducible paths that the avx2 and avx DTRMV kernels (and the avx
// CTRMV kernel) hand their whole call to when the reproducibility mode is
// not OFF: their orders depend on the arguments and values only.
namespace avx2 {
void dtrmv_unblocked_cbwr_path_avx2(QVN_TRMV_PARAMS(double));
}
namespace avx {
void dtrmv_unblocked_cbwr_path_avx(QVN_TRMV_PARAMS(double));
void ctrmv_unblocked_cbwr_path_avx(QVN_TRMV_PARAMS(float));
}

}  // namespace qvn

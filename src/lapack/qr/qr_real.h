// The element policies of the real Householder code: one struct per
// precision naming the BLAS entries, machine parameters and routine names
// the shared templates call. Baseline code only (no target flags).
#pragma once

#include <cstdint>

#include "blas1/level1_entry.h"
#include "blas2/level2.h"
#include "blas3/framework/gemm_front.h"
#include "blas3/s/sgemm.h"
#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"

namespace qvn {
namespace qr {

template <class T>
struct real_prec;

template <>
struct real_prec<double> {
  using T = double;
  static constexpr char letter = 'D';
  static T lamch(const char* c) { return DLAMCH(c, 1); }
  static T nrm2(const int64_t* n, const T* x, const int64_t* inc) {
    return dnrm2_dispatch(n, x, inc);
  }
  static T lapy2(const T* x, const T* y) { return DLAPY2(x, y); }
  static T sign(const T* a, const T* b) { return dsign_value(a, b); }
  static T lwork(const int64_t* n) { return lwork_to_double(n); }
  static void scal(const int64_t* n, const T* a, T* x, const int64_t* inc) { DSCAL(n, a, x, inc); }
  static void copy(const int64_t* n, const T* x, const int64_t* ix, T* y, const int64_t* iy) {
    dcopy_dispatch(n, x, ix, y, iy);
  }
  static void axpy(const int64_t* n, const T* a, const T* x, const int64_t* ix, T* y,
                   const int64_t* iy) {
    daxpy_dispatch(n, a, x, ix, y, iy);
  }
  static void gemv(const char* tr, const int64_t* m, const int64_t* n, const T* alpha, const T* a,
                   const int64_t* lda, const T* x, const int64_t* ix, const T* beta, T* y,
                   const int64_t* iy) {
    dgemv_dispatch(tr, m, n, alpha, a, lda, x, ix, beta, y, iy);
  }
  static void ger(const int64_t* m, const int64_t* n, const T* alpha, const T* x,
                  const int64_t* ix, const T* y, const int64_t* iy, T* a, const int64_t* lda) {
    dger_entry(m, n, alpha, x, ix, y, iy, a, lda);
  }
  static void trmv(const char* uplo, const char* tr, const char* diag, const int64_t* n,
                   const T* a, const int64_t* lda, T* x, const int64_t* inc) {
    dtrmv_dispatch(uplo, tr, diag, n, a, lda, x, inc, 1, 1, 1);
  }
  static void trmm(const char* side, const char* uplo, const char* tr, const char* diag,
                   const int64_t* m, const int64_t* n, const T* alpha, const T* a,
                   const int64_t* lda, T* b, const int64_t* ldb) {
    dtrmm_entry(side, uplo, tr, diag, m, n, alpha, a, lda, b, ldb);
  }
  static void gemm(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                   const int64_t* k, const T* alpha, const T* a, const int64_t* lda, const T* b,
                   const int64_t* ldb, const T* beta, T* c, const int64_t* ldc) {
    DGEMM(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  }
  static int64_t ilalc(const int64_t* m, const int64_t* n, const T* a, const int64_t* lda) {
    return ILADLC(m, n, a, lda);
  }
  static int64_t ilalr(const int64_t* m, const int64_t* n, const T* a, const int64_t* lda) {
    return ILADLR(m, n, a, lda);
  }
  static void larfg(const int64_t* n, T* alpha, T* x, const int64_t* inc, T* tau) {
    DLARFG(n, alpha, x, inc, tau);
  }
  static void larf(const char* side, const int64_t* m, const int64_t* n, const T* v,
                   const int64_t* incv, const T* tau, T* c, const int64_t* ldc, T* work) {
    DLARF(side, m, n, v, incv, tau, c, ldc, work, 1);
  }
};

template <>
struct real_prec<float> {
  using T = float;
  static constexpr char letter = 'S';
  static T lamch(const char* c) { return SLAMCH(c, 1); }
  static T nrm2(const int64_t* n, const T* x, const int64_t* inc) {
    return snrm2_generic(n, x, inc);
  }
  static T lapy2(const T* x, const T* y) { return SLAPY2(x, y); }
  static T sign(const T* a, const T* b) { return ssign_value(a, b); }
  static T lwork(const int64_t* n) { return lwork_to_float(n); }
  static void scal(const int64_t* n, const T* a, T* x, const int64_t* inc) { SSCAL(n, a, x, inc); }
  static void copy(const int64_t* n, const T* x, const int64_t* ix, T* y, const int64_t* iy) {
    scopy_dispatch(n, x, ix, y, iy);
  }
  static void axpy(const int64_t* n, const T* a, const T* x, const int64_t* ix, T* y,
                   const int64_t* iy) {
    saxpy_dispatch(n, a, x, ix, y, iy);
  }
  static void gemv(const char* tr, const int64_t* m, const int64_t* n, const T* alpha, const T* a,
                   const int64_t* lda, const T* x, const int64_t* ix, const T* beta, T* y,
                   const int64_t* iy) {
    sgemv_dispatch(tr, m, n, alpha, a, lda, x, ix, beta, y, iy);
  }
  static void ger(const int64_t* m, const int64_t* n, const T* alpha, const T* x,
                  const int64_t* ix, const T* y, const int64_t* iy, T* a, const int64_t* lda) {
    sger_entry(m, n, alpha, x, ix, y, iy, a, lda);
  }
  static void trmv(const char* uplo, const char* tr, const char* diag, const int64_t* n,
                   const T* a, const int64_t* lda, T* x, const int64_t* inc) {
    strmv_dispatch(uplo, tr, diag, n, a, lda, x, inc, 1, 1, 1);
  }
  static void trmm(const char* side, const char* uplo, const char* tr, const char* diag,
                   const int64_t* m, const int64_t* n, const T* alpha, const T* a,
                   const int64_t* lda, T* b, const int64_t* ldb) {
    strmm_entry(side, uplo, tr, diag, m, n, alpha, a, lda, b, ldb);
  }
  static void gemm(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                   const int64_t* k, const T* alpha, const T* a, const int64_t* lda, const T* b,
                   const int64_t* ldb, const T* beta, T* c, const int64_t* ldc) {
    SGEMM(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  }
  static int64_t ilalc(const int64_t* m, const int64_t* n, const T* a, const int64_t* lda) {
    return ILASLC(m, n, a, lda);
  }
  static int64_t ilalr(const int64_t* m, const int64_t* n, const T* a, const int64_t* lda) {
    return ILASLR(m, n, a, lda);
  }
  static void larfg(const int64_t* n, T* alpha, T* x, const int64_t* inc, T* tau) {
    SLARFG(n, alpha, x, inc, tau);
  }
  static void larf(const char* side, const int64_t* m, const int64_t* n, const T* v,
                   const int64_t* incv, const T* tau, T* c, const int64_t* ldc, T* work) {
    SLARF(side, m, n, v, incv, tau, c, ldc, work, 1);
  }
};

// Column-major element (i, j), 0-based.
template <class T>
inline T* at(T* a, int64_t lda, int64_t i, int64_t j) {
  return a + i + j * lda;
}

// The checks of the unblocked factorisations (M 1, N 2, LDA 4): when one
// fails, INFO = minus its position, reported once through XERBLA under name;
// returns true then.
inline bool mn_lda_rejected(const char* name, int64_t m, int64_t n, int64_t lda, int64_t* info) {
  int64_t bad = 0;
  if (m < 0)
    bad = 1;
  else if (n < 0)
    bad = 2;
  else if (lda < (m > 1 ? m : 1))
    bad = 4;
  *info = -bad;
  if (bad != 0) XERBLA(name, &bad, 6);
  return bad != 0;
}

}  // namespace qr
}  // namespace qvn

// The BLAS 32-bit wrappers: Fortran-convention functions with 32-bit integers
// between the CBLAS entries and the internal routines. Each widens its
// integers into its own 64-bit copies (the caller's values are never
// written), calls the internal routine and, in verbose mode, prints one line
// for the call. The GEMM wrappers also test their arguments first.
#include "blas1/level1_entry.h"
#include "blas3/framework/gemm_front.h"
#include "entry/wrapper_run.h"
#include "runtime/core.h"

namespace qvn {

namespace {

verbose_slot g_scopy_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_ccopy_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_sdot_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_cdotc_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_cdotu_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_sscal_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_dscal_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_cscal_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_sgemm_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_dgemm_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_cgemm_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_zgemm_slot = QVN_VERBOSE_SLOT_INIT;

// (n, x, incx, y, incy): the copies and the real dot product.
template <class R, class X, class Y, class IX, class IY>
R pair_wrapper(verbose_slot* slot, const char* format,
               R (*routine)(const int64_t*, IX, const int64_t*, IY, const int64_t*),
               const int32_t* n, X x, const int32_t* incx, Y y, const int32_t* incy) {
  int32_t flag = verbose_slot_read(slot);
  int64_t n64 = iv(n), incx64 = iv(incx), incy64 = iv(incy);
  return verbose_run(
      slot, flag,
      [&] { return routine(&n64, static_cast<IX>(x), &incx64, static_cast<IY>(y), &incy64); },
      [&](double t) { verbose_call_line(t, format, iv(n), x, iv(incx), y, iv(incy)); });
}

// (result, n, x, incx, y, incy): the complex dot products.
void cdot_wrapper(verbose_slot* slot, const char* format,
                  void (*routine)(c32*, const int64_t*, const c32*, const int64_t*, const c32*,
                                  const int64_t*),
                  void* result, const int32_t* n, const void* x, const int32_t* incx,
                  const void* y, const int32_t* incy) {
  int32_t flag = verbose_slot_read(slot);
  int64_t n64 = iv(n), incx64 = iv(incx), incy64 = iv(incy);
  verbose_run(
      slot, flag,
      [&] {
        routine(static_cast<c32*>(result), &n64, static_cast<const c32*>(x), &incx64,
                static_cast<const c32*>(y), &incy64);
      },
      [&](double t) { verbose_call_line(t, format, result, iv(n), x, iv(incx), y, iv(incy)); });
}

// (n, alpha, x, incx): the scalings.
template <class A, class X, class IA, class IX>
void scal_wrapper(verbose_slot* slot, const char* format,
                  void (*routine)(const int64_t*, IA, IX, const int64_t*), const int32_t* n,
                  A alpha, X x, const int32_t* incx) {
  int32_t flag = verbose_slot_read(slot);
  int64_t n64 = iv(n), incx64 = iv(incx);
  verbose_run(
      slot, flag, [&] { routine(&n64, static_cast<IA>(alpha), static_cast<IX>(x), &incx64); },
      [&](double t) { verbose_call_line(t, format, iv(n), alpha, x, iv(incx)); });
}

// The GEMM test in the Fortran order; `name` keeps its trailing blank so that
// the report reads "... on entry to DGEMM ." as callers of the reference
// library know it.
int32_t gemm_check(const char* name, const char* transa, const char* transb, const int32_t* m,
                   const int32_t* n, const int32_t* k, const int32_t* lda, const int32_t* ldb,
                   const int32_t* ldc) {
  bool nota = LSAME(transa, "N");
  bool notb = LSAME(transb, "N");
  int32_t nrowa = nota ? *m : *k;
  int32_t nrowb = notb ? *k : *n;
  auto max1 = [](int32_t v) { return v > 1 ? v : 1; };
  int32_t pos = 0;
  if (!nota && !LSAME(transa, "C") && !LSAME(transa, "T"))
    pos = 1;
  else if (!notb && !LSAME(transb, "C") && !LSAME(transb, "T"))
    pos = 2;
  else if (*m < 0)
    pos = 3;
  else if (*n < 0)
    pos = 4;
  else if (*k < 0)
    pos = 5;
  else if (*lda < max1(nrowa))
    pos = 8;
  else if (*ldb < max1(nrowb))
    pos = 10;
  else if (*ldc < max1(*m))
    pos = 13;
  if (pos == 0) return 0;
  xerbla_default_call(name, &pos, 6);
  return 1;
}

using gemm_check_fn = int32_t (*)(const char*, const char*, const int32_t*, const int32_t*,
                                  const int32_t*, const void*, const void*, const int32_t*,
                                  const void*, const int32_t*, const void*, const void*,
                                  const int32_t*, int64_t, int64_t);

void gemm_wrapper(verbose_slot* slot, const char* format, gemm_check_fn check,
                  gemm_front_fn front, const char* transa, const char* transb, const int32_t* m,
                  const int32_t* n, const int32_t* k, const void* alpha, const void* a,
                  const int32_t* lda, const void* b, const int32_t* ldb, const void* beta,
                  void* c, const int32_t* ldc) {
  xerbla_install_default(xerbla_default_call);
  int32_t flag = verbose_slot_read(slot);
  auto describe = [&](double t) {
    verbose_call_line(t, format, letter(transa), letter(transb), iv(m), iv(n), iv(k), alpha, a,
                      iv(lda), b, iv(ldb), beta, c, iv(ldc));
  };
  if (check(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, 1, 1) != 0) {
    verbose_rejected(slot, flag, describe);
    return;
  }
  int64_t m64 = *m, n64 = *n, k64 = *k, lda64 = *lda, ldb64 = *ldb, ldc64 = *ldc;
  verbose_run(
      slot, flag,
      [&] {
        front(transa, transb, &m64, &n64, &k64, alpha, a, &lda64, b, &ldb64, beta, c, &ldc64, 1,
              1);
      },
      describe);
}

}  // namespace

// ---- level 1 ---------------------------------------------------------------------------------

void scopy_lp64_wrapper(const int32_t* n, const float* x, const int32_t* incx, float* y,
                        const int32_t* incy) {
  pair_wrapper(&g_scopy_slot, "SCOPY(%d,%p,%d,%p,%d)", SCOPY, n, x, incx, y, incy);
}

void ccopy_lp64_wrapper(const int32_t* n, const void* x, const int32_t* incx, void* y,
                        const int32_t* incy) {
  pair_wrapper(&g_ccopy_slot, "CCOPY(%d,%p,%d,%p,%d)", CCOPY, n, x, incx, y, incy);
}

float sdot_lp64_wrapper(const int32_t* n, const float* x, const int32_t* incx, const float* y,
                        const int32_t* incy) {
  return pair_wrapper(&g_sdot_slot, "SDOT(%d,%p,%d,%p,%d)", SDOT, n, x, incx, y, incy);
}

void cdotc_lp64_wrapper(void* result, const int32_t* n, const void* x, const int32_t* incx,
                        const void* y, const int32_t* incy) {
  cdot_wrapper(&g_cdotc_slot, "CDOTC(%p,%d,%p,%d,%p,%d)", CDOTC, result, n, x, incx, y, incy);
}

void cdotu_lp64_wrapper(void* result, const int32_t* n, const void* x, const int32_t* incx,
                        const void* y, const int32_t* incy) {
  cdot_wrapper(&g_cdotu_slot, "CDOTU(%p,%d,%p,%d,%p,%d)", CDOTU, result, n, x, incx, y, incy);
}

void sscal_lp64_wrapper(const int32_t* n, const float* alpha, float* x, const int32_t* incx) {
  scal_wrapper(&g_sscal_slot, "SSCAL(%d,%p,%p,%d)", SSCAL, n, alpha, x, incx);
}

void dscal_lp64_wrapper(const int32_t* n, const double* alpha, double* x, const int32_t* incx) {
  scal_wrapper(&g_dscal_slot, "DSCAL(%d,%p,%p,%d)", DSCAL, n, alpha, x, incx);
}

void cscal_lp64_wrapper(const int32_t* n, const void* alpha, void* x, const int32_t* incx) {
  scal_wrapper(&g_cscal_slot, "CSCAL(%d,%p,%p,%d)", CSCAL, n, alpha, x, incx);
}

// ---- GEMM ------------------------------------------------------------------------------------

#define QVN_GEMM_CHECK(prefix, NAME)                                                            \
  int32_t prefix##gemm_check_args(const char* transa, const char* transb, const int32_t* m,    \
                                  const int32_t* n, const int32_t* k, const void*,              \
                                  const void*, const int32_t* lda, const void*,                 \
                                  const int32_t* ldb, const void*, const void*,                 \
                                  const int32_t* ldc, int64_t, int64_t) {                       \
    return gemm_check(NAME " ", transa, transb, m, n, k, lda, ldb, ldc);                            \
  }                                                                                             \
  void prefix##gemm_lp64_wrapper_to(                                                            \
      gemm_front_fn front, const char* transa, const char* transb, const int32_t* m,            \
      const int32_t* n, const int32_t* k, const void* alpha, const void* a, const int32_t* lda, \
      const void* b, const int32_t* ldb, const void* beta, void* c, const int32_t* ldc) {       \
    gemm_wrapper(&g_##prefix##gemm_slot, NAME "(%c,%c,%d,%d,%d,%p,%p,%d,%p,%d,%p,%p,%d)",        \
                 prefix##gemm_check_args, front, transa, transb, m, n, k, alpha, a, lda, b,    \
                 ldb, beta, c, ldc);                                                            \
  }

QVN_GEMM_CHECK(s, "SGEMM")
QVN_GEMM_CHECK(d, "DGEMM")
QVN_GEMM_CHECK(c, "CGEMM")
QVN_GEMM_CHECK(z, "ZGEMM")
#undef QVN_GEMM_CHECK

void dgemm_lp64_wrapper(const char* transa, const char* transb, const int32_t* m,
                        const int32_t* n, const int32_t* k, const void* alpha, const void* a,
                        const int32_t* lda, const void* b, const int32_t* ldb, const void* beta,
                        void* c, const int32_t* ldc) {
  dgemm_lp64_wrapper_to(dgemm_front, transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

}  // namespace qvn

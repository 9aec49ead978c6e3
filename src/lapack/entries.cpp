// The internal entries through which LAPACK code reaches the norms and the
// BLAS dispatchers: forwarders that add the hidden string lengths, and
// entries that return early where the BLAS rules allow it.
//
// Arguments: the callee's own list, every argument by address, 64-bit
// integers, no hidden lengths (the entries add 1 for each option letter).
// INFO: none here; the callees report nothing either.
//
// The quick returns compare sizes only, never scalars: a NaN alpha still
// reaches the dispatcher whenever there is work.
#include "blas1/level1_entry.h"
#include "blas3/c/ctrmm.h"
#include "blas3/c/ctrsm.h"
#include "blas3/d/dtrxm.h"
#include "blas3/s/strxm.h"
#include "entry/diag.h"
#include "lapack/lapack.h"

namespace qvn {

double dlange_entry(const char* norm, const int64_t* m, const int64_t* n, const double* a,
                    const int64_t* lda, double* work) {
  return DLANGE(norm, m, n, a, lda, work, 1);
}

float slange_entry(const char* norm, const int64_t* m, const int64_t* n, const float* a,
                   const int64_t* lda, float* work) {
  return SLANGE(norm, m, n, a, lda, work, 1);
}

float clange_entry(const char* norm, const int64_t* m, const int64_t* n, const float* a,
                   const int64_t* lda, float* work) {
  return CLANGE(norm, m, n, a, lda, work, 1);
}

float slansy_entry(const char* norm, const char* uplo, const int64_t* n, const float* a,
                   const int64_t* lda, float* work) {
  return SLANSY(norm, uplo, n, a, lda, work, 1, 1);
}

namespace {

// A triangular solve or product with a matrix right-hand side: nothing to
// do (B untouched, alpha not read) when either side of B is empty.
template <class T, class Fn>
void trxm_front(Fn* fn, const char* side, const char* uplo, const char* transa, const char* diag,
                const int64_t* m, const int64_t* n, const T* alpha, const T* a, const int64_t* lda,
                T* b, const int64_t* ldb) {
  if (*m <= 0 || *n <= 0) return;
  fn(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, 1, 1, 1, 1);
}

}  // namespace

#define QVN_TRXM_ENTRY(name, T, dispatcher)                                                 \
  void name(const char* side, const char* uplo, const char* transa, const char* diag,      \
            const int64_t* m, const int64_t* n, const T* alpha, const T* a,                \
            const int64_t* lda, T* b, const int64_t* ldb) {                                \
    trxm_front<T>(dispatcher, side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);      \
  }
QVN_TRXM_ENTRY(dtrsm_entry, double, dtrsm_dispatch)
QVN_TRXM_ENTRY(dtrmm_entry, double, dtrmm_dispatch)
QVN_TRXM_ENTRY(strsm_entry, float, strsm_dispatch)
QVN_TRXM_ENTRY(strmm_entry, float, strmm_dispatch)
QVN_TRXM_ENTRY(ctrsm_entry, float, ctrsm_dispatch)
QVN_TRXM_ENTRY(ctrmm_entry, float, ctrmm_dispatch)
#undef QVN_TRXM_ENTRY

void csscal_entry(const int64_t* n, const float* alpha, float* x, const int64_t* incx) {
  if (*n <= 0) return;
  csscal_dispatch(n, alpha, x, incx);
}

float scasum_entry(const int64_t* n, const float* x, const int64_t* incx) {
  if (*n <= 0) return 0.0f;
  return scasum_dispatch(n, x, incx);
}

namespace {
template <class T, class Fn>
int64_t iamax_front(Fn* fn, const int64_t* n, const T* x, const int64_t* incx) {
  if (*n <= 0 || *incx <= 0) return 0;
  if (*n == 1) return 1;
  return fn(n, x, incx);
}
}  // namespace

int64_t isamax_entry(const int64_t* n, const float* x, const int64_t* incx) {
  return iamax_front<float>(isamax_dispatch, n, x, incx);
}
int64_t icamax_entry(const int64_t* n, const float* x, const int64_t* incx) {
  return iamax_front<float>(icamax_dispatch, n, x, incx);
}
int64_t idamax_entry(const int64_t* n, const double* x, const int64_t* incx) {
  return iamax_front<double>(idamax_dispatch, n, x, incx);
}

bool solve_args_rejected(const char* name, bool option_ok, const int64_t* n, const int64_t* nrhs,
                         const int64_t* lda, const int64_t* ldb, int64_t ldb_pos, int64_t* info) {
  const int64_t rows = *n > 1 ? *n : 1;
  int64_t pos = 0;
  if (!option_ok)
    pos = 1;
  else if (*n < 0)
    pos = 2;
  else if (*nrhs < 0)
    pos = 3;
  else if (*lda < rows)
    pos = 5;
  else if (*ldb < rows)
    pos = ldb_pos;
  *info = -pos;
  if (pos != 0) XERBLA(name, &pos, 6);
  return pos != 0;
}

}  // namespace qvn

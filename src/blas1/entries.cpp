// The level-1 internal entries: the quick return for an empty vector, then
// the family's dispatcher with the caller's own arguments.
#include "blas1/level1_entry.h"

namespace qvn {

void SCOPY(const int64_t* n, const float* x, const int64_t* incx, float* y, const int64_t* incy) {
  if (*n <= 0) return;
  scopy_dispatch(n, x, incx, y, incy);
}

void CCOPY(const int64_t* n, const c32* x, const int64_t* incx, c32* y, const int64_t* incy) {
  if (*n <= 0) return;
  ccopy_dispatch(n, x, incx, y, incy);
}

float SDOT(const int64_t* n, const float* x, const int64_t* incx, const float* y,
           const int64_t* incy) {
  if (*n <= 0) return 0.0f;
  return sdot_dispatch(n, x, incx, y, incy);
}

namespace {
inline void zero_when_empty(c32* result, const int64_t* n) {
  if (*n <= 0) {
    result[0] = 0.0f;
    result[1] = 0.0f;
  }
}
}  // namespace

// The complex dot products call their dispatcher for an empty vector too, so
// the dispatcher's slot is filled (and an unsupported processor reported) on
// the first call whatever its count; the members leave the stored zero.
void CDOTC(c32* result, const int64_t* n, const c32* x, const int64_t* incx, const c32* y,
           const int64_t* incy) {
  zero_when_empty(result, n);
  cdotc_dispatch(result, n, x, incx, y, incy);
}

void CDOTU(c32* result, const int64_t* n, const c32* x, const int64_t* incx, const c32* y,
           const int64_t* incy) {
  zero_when_empty(result, n);
  cdotu_dispatch(result, n, x, incx, y, incy);
}

void SSCAL(const int64_t* n, const float* alpha, float* x, const int64_t* incx) {
  if (*n <= 0) return;
  sscal_dispatch(n, alpha, x, incx);
}

void DSCAL(const int64_t* n, const double* alpha, double* x, const int64_t* incx) {
  if (*n <= 0) return;
  dscal_dispatch(n, alpha, x, incx);
}

void CSCAL(const int64_t* n, const c32* alpha, c32* x, const int64_t* incx) {
  if (*n <= 0) return;
  cscal_dispatch(n, alpha, x, incx);
}

}  // namespace qvn

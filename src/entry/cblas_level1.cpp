// The CBLAS level-1 entries: values in, addresses out. They check nothing;
// counts and increments go to the 32-bit wrappers as they came, and the
// internal routines treat a count of zero or less as an empty vector.
#include "entry/entry.h"
#include "qvn_custom_lumora.h"

extern "C" {

QVN_API void cblas_scopy(const int n, const float* x, const int incx, float* y, const int incy) {
  qvn::scopy_lp64_wrapper(&n, x, &incx, y, &incy);
}

QVN_API void cblas_ccopy(const int n, const void* x, const int incx, void* y, const int incy) {
  qvn::ccopy_lp64_wrapper(&n, x, &incx, y, &incy);
}

QVN_API float cblas_sdot(const int n, const float* x, const int incx, const float* y,
                         const int incy) {
  return qvn::sdot_lp64_wrapper(&n, x, &incx, y, &incy);
}

QVN_API void cblas_cdotc_sub(const int n, const void* x, const int incx, const void* y,
                             const int incy, void* dotc) {
  qvn::cdotc_lp64_wrapper(dotc, &n, x, &incx, y, &incy);
}

QVN_API void cblas_cdotu_sub(const int n, const void* x, const int incx, const void* y,
                             const int incy, void* dotu) {
  qvn::cdotu_lp64_wrapper(dotu, &n, x, &incx, y, &incy);
}

// The real scalars arrive by value; the wrappers read them through the
// address of the entry's own copy.
QVN_API void cblas_sscal(const int n, const float alpha, float* x, const int incx) {
  qvn::sscal_lp64_wrapper(&n, &alpha, x, &incx);
}

QVN_API void cblas_dscal(const int n, const double alpha, double* x, const int incx) {
  qvn::dscal_lp64_wrapper(&n, &alpha, x, &incx);
}

QVN_API void cblas_cscal(const int n, const void* alpha, void* x, const int incx) {
  qvn::cscal_lp64_wrapper(&n, alpha, x, &incx);
}

}  // extern "C"

// The level-1 dispatchers: one slot per family, filled on the first call
// with the member for this processor (and, for the def and mc types, the
// reproducible member when the reproducibility mode asks for it).
#include "blas1/level1_entry.h"
#include "runtime/dispatch.h"

namespace qvn {

#define QVN_L1_PAIR(name, T)                                                                 \
  QVN_DISPATCHER(name, void,                                                                 \
                 (const int64_t* n, const T* x, const int64_t* incx, T* y, const int64_t* incy), \
                 (n, x, incx, y, incy))
#define QVN_L1_SWAP(name, T)                                                                    \
  QVN_DISPATCHER(name, void, (const int64_t* n, T* x, const int64_t* incx, T* y, const int64_t* incy), \
                 (n, x, incx, y, incy))
#define QVN_L1_SCAL(name, T)                                                              \
  QVN_DISPATCHER(name, void, (const int64_t* n, const T* alpha, T* x, const int64_t* incx), \
                 (n, alpha, x, incx))
#define QVN_L1_CDOT(name)                                                                     \
  QVN_DISPATCHER(name, void,                                                                  \
                 (float* result, const int64_t* n, const float* x, const int64_t* incx,       \
                  const float* y, const int64_t* incy),                                      \
                 (result, n, x, incx, y, incy))
#define QVN_L1_AXPY(name, T)                                                               \
  QVN_DISPATCHER(name, void,                                                               \
                 (const int64_t* n, const T* alpha, const T* x, const int64_t* incx, T* y, \
                  const int64_t* incy),                                                    \
                 (n, alpha, x, incx, y, incy))
#define QVN_L1_ROT(name, T)                                                                    \
  QVN_DISPATCHER(name, void,                                                                   \
                 (const int64_t* n, T* x, const int64_t* incx, T* y, const int64_t* incy,      \
                  const T* c, const T* s),                                                     \
                 (n, x, incx, y, incy, c, s))
#define QVN_L1_REDUCE(name, R, T) \
  QVN_DISPATCHER(name, R, (const int64_t* n, const T* x, const int64_t* incx), (n, x, incx))

// Copies.
QVN_L1_PAIR(scopy, float)
QVN_L1_PAIR(dcopy, double)
QVN_L1_PAIR(ccopy, float)
QVN_L1_PAIR(zcopy, double)
QVN_DISPATCH_FORWARDER(dcopy, *n > 0,
                       (const int64_t* n, const double* x, const int64_t* incx, double* y,
                        const int64_t* incy),
                       (n, x, incx, y, incy))
QVN_DISPATCH_FORWARDER(zcopy, *n > 0,
                       (const int64_t* n, const double* x, const int64_t* incx, double* y,
                        const int64_t* incy),
                       (n, x, incx, y, incy))

// Swaps.
QVN_L1_SWAP(sswap, float)
QVN_L1_SWAP(dswap, double)
QVN_L1_SWAP(cswap, float)

// Scalings.
QVN_L1_SCAL(sscal, float)
QVN_L1_SCAL(dscal, double)
QVN_L1_SCAL(cscal, float)
QVN_L1_SCAL(csscal, float)

// Dot products.
QVN_DISPATCHER(sdot, float,
               (const int64_t* n, const float* x, const int64_t* incx, const float* y,
                const int64_t* incy),
               (n, x, incx, y, incy))
QVN_L1_CDOT(cdotc)
QVN_L1_CDOT(cdotu)

// Updates and rotations.
QVN_L1_AXPY(saxpy, float)
QVN_L1_AXPY(daxpy, double)
QVN_L1_AXPY(caxpy, float)
QVN_L1_ROT(srot, float)
QVN_L1_ROT(drot, double)

// AXPY fronts: an update that changes nothing returns before the dispatcher,
// so x and y are not read (a NaN in x stays out of y when alpha is zero).
// `alpha == 0` is an ordered test: -0 counts as zero, NaN does not.
void saxpy_front(const int64_t* n, const float* alpha, const float* x, const int64_t* incx, float* y,
                 const int64_t* incy) {
  if (*n <= 0 || *alpha == 0.0f) return;
  saxpy_dispatch(n, alpha, x, incx, y, incy);
}

void daxpy_front(const int64_t* n, const double* alpha, const double* x, const int64_t* incx, double* y,
                 const int64_t* incy) {
  if (*n <= 0 || *alpha == 0.0) return;
  daxpy_dispatch(n, alpha, x, incx, y, incy);
}

void caxpy_front(const int64_t* n, const float* alpha, const float* x, const int64_t* incx, float* y,
                 const int64_t* incy) {
  if (*n <= 0 || (alpha[0] == 0.0f && alpha[1] == 0.0f)) return;
  caxpy_dispatch(n, alpha, x, incx, y, incy);
}

// Reductions: norms, absolute sums, index of the largest element.
QVN_L1_REDUCE(dnrm2, double, double)
QVN_L1_REDUCE(snrm2, float, float)
QVN_L1_REDUCE(scnrm2, float, float)
QVN_L1_REDUCE(scasum, float, float)
QVN_L1_REDUCE(isamax, int64_t, float)
QVN_L1_REDUCE(icamax, int64_t, float)
QVN_L1_REDUCE(idamax, int64_t, double)

}  // namespace qvn

#undef QVN_L1_PAIR
#undef QVN_L1_SWAP
#undef QVN_L1_SCAL
#undef QVN_L1_CDOT
#undef QVN_L1_AXPY
#undef QVN_L1_ROT
#undef QVN_L1_REDUCE

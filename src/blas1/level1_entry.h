// The level-1 internal entries that the 32-bit wrappers and the rest of the
// library call (SCOPY, CCOPY, SDOT, CDOTC, CDOTU, SSCAL, DSCAL, CSCAL), and
// the dispatchers of the level-1 families: each picks its family's member for
// this processor on the first call and forwards to it from then on.
//
// Integers are 64-bit and passed by address, as are scalars; complex vectors
// and scalars are interleaved (real, imaginary) pairs, their increments
// counted in whole complex elements.
#pragma once

#include <cstdint>

namespace qvn {

using c32 = float;  // element type through which complex single data is passed

// ---- internal entries ----------------------------------------------------------------
// A count of zero or less returns at once (SDOT gives 0); CDOTC and CDOTU store
// 0 + 0i and still call their dispatcher.
void SCOPY(const int64_t* n, const float* x, const int64_t* incx, float* y, const int64_t* incy);
void CCOPY(const int64_t* n, const c32* x, const int64_t* incx, c32* y, const int64_t* incy);
float SDOT(const int64_t* n, const float* x, const int64_t* incx, const float* y,
           const int64_t* incy);
void CDOTC(c32* result, const int64_t* n, const c32* x, const int64_t* incx, const c32* y,
           const int64_t* incy);
void CDOTU(c32* result, const int64_t* n, const c32* x, const int64_t* incx, const c32* y,
           const int64_t* incy);
void SSCAL(const int64_t* n, const float* alpha, float* x, const int64_t* incx);
void DSCAL(const int64_t* n, const double* alpha, double* x, const int64_t* incx);
void CSCAL(const int64_t* n, const c32* alpha, c32* x, const int64_t* incx);

// ---- dispatchers ------------------------------------------------------------------------
void scopy_dispatch(const int64_t* n, const float* x, const int64_t* incx, float* y,
                    const int64_t* incy);
void ccopy_dispatch(const int64_t* n, const c32* x, const int64_t* incx, c32* y,
                    const int64_t* incy);
float sdot_dispatch(const int64_t* n, const float* x, const int64_t* incx, const float* y,
                    const int64_t* incy);
void cdotc_dispatch(c32* result, const int64_t* n, const c32* x, const int64_t* incx,
                    const c32* y, const int64_t* incy);
void cdotu_dispatch(c32* result, const int64_t* n, const c32* x, const int64_t* incx,
                    const c32* y, const int64_t* incy);
void sscal_dispatch(const int64_t* n, const float* alpha, float* x, const int64_t* incx);
void dscal_dispatch(const int64_t* n, const double* alpha, double* x, const int64_t* incx);
void cscal_dispatch(const int64_t* n, const c32* alpha, c32* x, const int64_t* incx);

}  // namespace qvn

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

#include "blas1/level1.h"
#include "blas1/level1_b.h"

namespace qvn {

// Complex single data pass as the address of their first float.
using c32 = float;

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
// Each has its family's member signature; after the first call it is one
// load, one test and a jump to the member.
scopy_fn scopy_dispatch;
dcopy_fn dcopy_dispatch;
ccopy_fn ccopy_dispatch;
zcopy_fn zcopy_dispatch;
sswap_fn sswap_dispatch;
dswap_fn dswap_dispatch;
cswap_fn cswap_dispatch;
sscal_fn sscal_dispatch;
dscal_fn dscal_dispatch;
cscal_fn cscal_dispatch;
csscal_fn csscal_dispatch;
sdot_fn sdot_dispatch;
cdot_fn cdotc_dispatch;
cdot_fn cdotu_dispatch;
scasum_fn scasum_dispatch;
QVN_L1B_AXPY(float, saxpy_dispatch);
QVN_L1B_AXPY(double, daxpy_dispatch);
QVN_L1B_AXPY(float, caxpy_dispatch);
QVN_L1B_ROT(float, srot_dispatch);
QVN_L1B_ROT(double, drot_dispatch);
QVN_L1B_NRM2(double, double, dnrm2_dispatch);
QVN_L1B_NRM2(float, float, scnrm2_dispatch);
QVN_L1B_IAMAX(float, isamax_dispatch);
QVN_L1B_IAMAX(float, icamax_dispatch);
QVN_L1B_IAMAX(double, idamax_dispatch);

// Forwarders for callers that may pass an empty vector: the dispatcher is
// called only when n > 0.
dcopy_fn dcopy_call;
zcopy_fn zcopy_call;

}  // namespace qvn

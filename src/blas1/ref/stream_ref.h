// Reference programs of the element-wise level-1 members: copies, swaps and
// scalings in the plain sequential order i = 0 .. n-1 of the BLAS walk. The
// members may block, peel and walk differently, but each element's value is
// fixed (and a zero increment repeats in this order), so the results must
// agree bit for bit.
//
// Baseline code (namespace qvn::ref).
#pragma once

#include <cstdint>

#include "simd/reference.h"

namespace qvn {
namespace ref {

// Copies n elements of Unit (a real, or a complex element as one unit).
template <class Unit>
inline void copy(int64_t n, const Unit* x, int64_t incx, Unit* y, int64_t incy) {
  for (int64_t i = 0; i < n; ++i)
    st(y + blas_start(n, incy) + i * incy, ld(x + blas_start(n, incx) + i * incx));
}

template <class Unit>
inline void swap(int64_t n, Unit* x, int64_t incx, Unit* y, int64_t incy) {
  for (int64_t i = 0; i < n; ++i) {
    Unit* a = x + blas_start(n, incx) + i * incx;
    Unit* b = y + blas_start(n, incy) + i * incy;
    const Unit t = ld(a);
    st(a, ld(b));
    st(b, t);
  }
}

template <class T>
inline void scal(int64_t n, T alpha, T* x, int64_t inc) {
  for (int64_t i = 0; i < n; ++i) {
    T* p = x + blas_start(n, inc) + i * inc;
    st(p, alpha * ld(p));
  }
}

// alpha * x on interleaved complex data, in the unfused form
//   re = fl(fl(ar*xr) - fl(ai*xi)), im = fl(fl(ar*xi) + fl(ai*xr))
// or the fused form
//   re = fl(ar*xr - fl(ai*xi)),     im = fl(ar*xi + fl(ai*xr)).
inline void cscal(int64_t n, const float* alpha, float* x, int64_t inc, bool fz) {
  const float ar = alpha[0], ai = alpha[1];
  for (int64_t i = 0; i < n; ++i) {
    float* p = x + 2 * (blas_start(n, inc) + i * inc);
    const float xr = ld(p), xi = ld(p + 1);
    st(p, fz ? fused(ar, xr, -(ai * xi)) : ar * xr - ai * xi);
    st(p + 1, fz ? fused(ar, xi, ai * xr) : ar * xi + ai * xr);
  }
}

// Real alpha on complex data: both parts of each element.
inline void csscal(int64_t n, float alpha, float* x, int64_t inc) {
  for (int64_t i = 0; i < n; ++i) {
    float* p = x + 2 * (blas_start(n, inc) + i * inc);
    st(p, alpha * ld(p));
    st(p + 1, alpha * ld(p + 1));
  }
}

}  // namespace ref
}  // namespace qvn

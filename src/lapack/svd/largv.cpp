// DLARGV / SLARGV: a vector of plane rotations, rotation i annihilating
// Y(i) against X(i).
//
// Arguments: N; X (in: f, out: r) and INCX; Y (in: g, out: the sine) and
// INCY; C (out: the cosine) and INCC. Element i lies at 1 + (i - 1)*inc.
// No argument is checked; N <= 0 does nothing.
//
// No scaling: the band reduction feeds entries of one matrix, so t*t + 1 is
// never near the overflow bound. The zero tests are exact; a NaN in f or g
// fails the strict |f| > |g| test and takes the |f| <= |g| branch.
#include <cmath>

#include "lapack/svd/band.h"

namespace qvn {
namespace {

template <class T>
void largv(int64_t n, T* x, int64_t incx, T* y, int64_t incy, T* c, int64_t incc) {
  for (int64_t i = 0; i < n; ++i) {
    T* xp = x + i * incx;
    T* yp = y + i * incy;
    T* cp = c + i * incc;
    const T f = *xp, g = *yp;
    if (g == T(0)) {
      *cp = T(1);
    } else if (f == T(0)) {
      *cp = T(0);
      *yp = T(1);
      *xp = g;
    } else if (std::fabs(f) > std::fabs(g)) {
      const T t = g / f;
      const T tt = std::sqrt(t * t + T(1));
      *cp = T(1) / tt;
      *yp = t * *cp;
      *xp = f * tt;
    } else {
      const T t = f / g;
      const T tt = std::sqrt(t * t + T(1));
      *yp = T(1) / tt;
      *cp = t * *yp;
      *xp = g * tt;
    }
  }
}

}  // namespace

void DLARGV(const int64_t* n, double* x, const int64_t* incx, double* y, const int64_t* incy,
            double* c, const int64_t* incc) {
  largv(*n, x, *incx, y, *incy, c, *incc);
}
void SLARGV(const int64_t* n, float* x, const int64_t* incx, float* y, const int64_t* incy,
            float* c, const int64_t* incc) {
  largv(*n, x, *incx, y, *incy, c, *incc);
}

}  // namespace qvn

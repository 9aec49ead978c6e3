// Private helpers of the complex Hessenberg QR family (CLAHQR, CHSEQR,
// CTREXC, CLAQR0/4, CLAQR2/3): single-complex scalars as value pairs with the
// textbook (unfused, unscaled) arithmetic the routines fix, 1-based element
// addressing of column-major arrays, and the two member templates shared by
// the multishift drivers and the early-deflation routines.
#pragma once

#include <cmath>
#include <cstdint>

namespace qvn {
namespace hqr {

struct cx {
  float r, i;
};

inline cx ld(const float* p) { return cx{p[0], p[1]}; }
inline void st(float* p, cx v) {
  p[0] = v.r;
  p[1] = v.i;
}
// Address of element (i, j), 1-based, of a column-major complex array.
inline float* at(float* a, int64_t ld_, int64_t i, int64_t j) {
  return a + 2 * ((i - 1) + (j - 1) * ld_);
}
inline const float* at(const float* a, int64_t ld_, int64_t i, int64_t j) {
  return a + 2 * ((i - 1) + (j - 1) * ld_);
}

inline cx operator+(cx a, cx b) { return cx{a.r + b.r, a.i + b.i}; }
inline cx operator-(cx a, cx b) { return cx{a.r - b.r, a.i - b.i}; }
inline cx operator-(cx a) { return cx{-a.r, -a.i}; }
// (ac - bd) + i(ad + bc), each product rounded on its own.
inline cx operator*(cx a, cx b) { return cx{a.r * b.r - a.i * b.i, a.r * b.i + a.i * b.r}; }
inline cx operator*(float s, cx a) { return cx{s * a.r, s * a.i}; }
inline cx operator/(cx a, float s) { return cx{a.r / s, a.i / s}; }
inline cx conj(cx a) { return cx{a.r, -a.i}; }

inline float cabs1(cx a) { return std::fabs(a.r) + std::fabs(a.i); }
// The modulus through double precision: no scaling needed for float input.
inline float modulus(cx a) {
  const double r = a.r, i = a.i;
  return static_cast<float>(std::sqrt(r * r + i * i));
}
// Fortran MAX/MIN of two reals: the first unless the second compares larger
// (smaller).
inline float fmax2(float a, float b) { return a < b ? b : a; }
inline float fmin2(float a, float b) { return b < a ? b : a; }

// The multishift driver (CLAQR0 when top is true, CLAQR4 otherwise) and the
// early deflation (CLAQR3 when top is true, CLAQR2 otherwise).
template <bool top>
void laqr_driver(const int64_t* wantt, const int64_t* wantz, const int64_t* n,
                 const int64_t* ilo, const int64_t* ihi, float* h, const int64_t* ldh, float* w,
                 const int64_t* iloz, const int64_t* ihiz, float* z, const int64_t* ldz,
                 float* work, const int64_t* lwork, int64_t* info);
template <bool top>
void laqr_aed(const int64_t* wantt, const int64_t* wantz, const int64_t* n, const int64_t* ktop,
              const int64_t* kbot, const int64_t* nw, float* h, const int64_t* ldh,
              const int64_t* iloz, const int64_t* ihiz, float* z, const int64_t* ldz,
              int64_t* ns, int64_t* nd, float* sh, float* v, const int64_t* ldv,
              const int64_t* nh, float* t, const int64_t* ldt, const int64_t* nv, float* wv,
              const int64_t* ldwv, float* work, const int64_t* lwork);

}  // namespace hqr
}  // namespace qvn

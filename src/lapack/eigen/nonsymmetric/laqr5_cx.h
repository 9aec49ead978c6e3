// Scalar complex arithmetic of the multishift sweep, with the roundings the
// sweep fixes: every product (ar*br - ai*bi, ar*bi + ai*br) from separately
// rounded parts, a division by a real done part by part, and the magnitude
// CABS1 = |Re| + |Im|.
#pragma once

#include <cmath>

namespace qvn {
namespace laqr {

struct cx {
  float r, i;
};
inline cx get(const float* p) { return {p[0], p[1]}; }
inline void put(float* p, cx a) { p[0] = a.r, p[1] = a.i; }
inline cx operator+(cx a, cx b) { return {a.r + b.r, a.i + b.i}; }
inline cx operator-(cx a, cx b) { return {a.r - b.r, a.i - b.i}; }
inline cx operator-(cx a) { return {-a.r, -a.i}; }
inline cx operator*(cx a, cx b) {
  const float rr = a.r * b.r, ii = a.i * b.i, ri = a.r * b.i, ir = a.i * b.r;
  return {rr - ii, ri + ir};
}
inline cx operator/(cx a, float s) { return {a.r / s, a.i / s}; }
inline cx conj(cx a) { return {a.r, -a.i}; }
inline float cabs1(cx a) { return std::fabs(a.r) + std::fabs(a.i); }
// Nonzero when either part compares unequal to 0 (a NaN part counts).
inline bool nonzero(cx a) { return a.r != 0.0f || a.i != 0.0f; }

}  // namespace laqr
}  // namespace qvn

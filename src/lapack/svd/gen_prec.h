// The precision-dependent pieces the scalar SVD helpers share (rotation
// generators, 2x2 decompositions, scaling, dqds): machine constants by
// letter, the Fortran sign transfer and the NaN test, one overload per
// precision so that a routine's template body reads the same for both.
#pragma once

#include <cstdint>

#include "lapack/lapack.h"

namespace qvn {
namespace gen {

template <class T>
T lamch(const char* letter);
template <>
inline double lamch<double>(const char* letter) {
  return DLAMCH(letter, 1);
}
template <>
inline float lamch<float>(const char* letter) {
  return SLAMCH(letter, 1);
}

// |a| with the sign of b: -|a| when b < 0 (so -0 for a zero a), |a|
// otherwise (a negative zero or a NaN b counts as non-negative).
template <class T>
inline T sign_of(T a, T b) {
  const T m = a < T(0) ? -a : (a == T(0) ? T(0) : a);
  return b < T(0) ? -m : m;
}

// min and max as the published routines take them: the first operand when
// the strict test holds, else the second (so a NaN first operand loses).
template <class T>
inline T min_of(T a, T b) {
  return a < b ? a : b;
}
template <class T>
inline T max_of(T a, T b) {
  return a > b ? a : b;
}

}  // namespace gen
}  // namespace qvn

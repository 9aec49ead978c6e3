// The many-core target's 28-bit approximation instructions (reciprocal and
// reciprocal square root), which only that processor family has. Every
// avx512_tkr kernel takes its seeds from these two functions so that the code
// runs, and is tested, on any AVX-512F processor: the seed is the correctly
// rounded value, which is within the instructions' error bound and gives the
// same result on every machine.
// Included inside a target namespace (QVN_TARGET_NS_BEGIN) by the files of the
// avx512_tkr target.
#pragma once

#include <cmath>

namespace approx28 {

// 1/x rounded once to single precision. The quotient of two 24-bit values
// taken in double precision and rounded again to single is still correctly
// rounded (53 >= 2*24 + 2).
inline float rcp(float x) { return static_cast<float>(1.0 / static_cast<double>(x)); }

// 1/sqrt(x) for x > 0, from double precision (within half an ulp plus 2**-50
// relative of the exact value).
inline float rsqrt(float x) {
  return static_cast<float>(1.0 / std::sqrt(static_cast<double>(x)));
}

}  // namespace approx28

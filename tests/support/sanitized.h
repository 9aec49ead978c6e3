// What the sanitizer build of the tests leaves to the release build.
//
// The sanitizer run is there for memory and undefined-behaviour faults,
// which every call of the library shows whatever the test checks next. The
// slow part of the big end-to-end sweeps is their long-double reference, so
// in that build a large product checks its border rows and columns and a
// regular sample of the rest against the reference; the release build
// checks every entry.
#pragma once

#include <cstdint>

// Defined only by AddressSanitizer's runtime, which the sanitizer build
// links into every program (the test code itself is compiled as in the
// release build, so no macro tells).
extern "C" void __asan_init() __attribute__((weak));

namespace qvn_test {

inline const bool sanitized = __asan_init != nullptr;

// Whether entry (i, j) of an m by n result whose reference costs `work`
// multiply-adds in all is checked against that reference.
inline bool check_entry(int64_t i, int64_t j, int64_t m, int64_t n, int64_t work) {
  if (!sanitized || work <= (int64_t{1} << 20)) return true;
  if (i < 4 || j < 4 || i >= m - 4 || j >= n - 4) return true;
  return (i + 3 * j) % 7 == 0;
}

}  // namespace qvn_test

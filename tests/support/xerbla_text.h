// The text the default XERBLA handler prints for a bad argument, for the
// tests that run a rejected call in a child and compare its output.
#pragma once

#include <cstdint>
#include <string>

namespace qvn_test {

// The report of argument `pos` of `name`.
inline std::string xerbla_text(const char* name, int64_t pos) {
  return "\nOrvex QVN ERROR: Parameter " + std::to_string(pos) + " was incorrect on entry to " +
         name + ".\n";
}

// That report, then the "info=-pos same=1" line the argument-check tests
// print after the call: INFO set and every operand untouched.
inline std::string xerbla_rejected(const char* name, int64_t pos) {
  return xerbla_text(name, pos) + "info=" + std::to_string(-pos) + " same=1";
}

}  // namespace qvn_test

// Scalar reference programs of the mc3 DTRMM kernels. Every kernel result
// is a chain of rounded additions over rounded products: the tests list
// the terms of an element in the order the kernel fixes and sum them here.
// Baseline code for the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace qvn {
namespace ref {

// (((t0 + t1) + t2) + ...): the first term as it is, or +0.0 + t0 when the
// chain starts from zero (which turns a -0.0 first term into +0.0).
inline double chain_sum(const std::vector<double>& t, bool from_zero = false) {
  double s = from_zero ? 0.0 + t[0] : t[0];
  for (size_t i = 1; i < t.size(); ++i) s = s + t[i];
  return s;
}

}  // namespace ref
}  // namespace qvn

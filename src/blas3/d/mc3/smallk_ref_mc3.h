// Scalar reference programs of the mc3 small-K DGEMM kernels: the element
// value of each product form, one rounding per operation, no fused steps.
// Baseline code for the tests. oa(i, k) and ob(k, j) read op(A) and op(B).
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

// alpha == 1: C is the first addend, the terms follow in ascending k.
template <class OA, class OB>
double smallk_unit(double c, int64_t K, int64_t i, int64_t j, OA oa, OB ob) {
  double acc = c;
  for (int64_t k = 0; k < K; ++k) acc = acc + oa(i, k) * ob(k, j);
  return acc;
}

// Any other alpha, K >= 2: the terms summed among themselves, the sum
// scaled by alpha, C added last.
template <class OA, class OB>
double smallk_general(double c, double alpha, int64_t K, int64_t i, int64_t j, OA oa, OB ob) {
  double s = oa(i, 0) * ob(0, j);
  for (int64_t k = 1; k < K; ++k) s = s + oa(i, k) * ob(k, j);
  return c + s * alpha;
}

// Any other alpha, K = 1: alpha scales the op(B) value before the product.
template <class OA, class OB>
double smallk_general_k1(double c, double alpha, int64_t i, int64_t j, OA oa, OB ob) {
  const double t = ob(0, j) * alpha;
  return c + oa(i, 0) * t;
}

}  // namespace ref
}  // namespace qvn

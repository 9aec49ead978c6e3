// Scalar reference program of the mc3 DTRSM solve kernels: one right-hand
// side in solve order. S(a) starts at +0.0 and takes x(b)*L(a, b) for b = 0
// .. a-1 in turn, each product rounded before it is added; then x(a) =
// (rhs(a) - S(a)) * D(a) on a non-unit diagonal, rhs(a) - S(a) on a unit
// one. Baseline code for the tests.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

template <class LF, class DF>
void trsm_positions(int64_t n, LF L, DF D, bool nonunit, const double* rhs, double* x) {
  for (int64_t a = 0; a < n; ++a) {
    double s = +0.0;
    for (int64_t b = 0; b < a; ++b) s = s + x[b] * L(a, b);
    const double v = rhs[a] - s;
    x[a] = nonunit ? v * D(a) : v;
  }
}

}  // namespace ref
}  // namespace qvn

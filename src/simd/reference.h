// Building blocks of the scalar reference programs.
//
// A reference program is plain C++ that performs, element by element, the
// exact sequence of roundings a vector kernel fixes: which products are fused,
// which partial sum every product joins, and how the partial sums are
// combined. Vector members must agree with their reference bit for bit; the
// tests compare them. Reference programs are baseline code (namespace
// qvn::ref, no CPU target), usable by tests and by baseline callers.
//
// Every `+`, `-` and `*` below rounds on its own (-ffp-contract=off, no
// -ffast-math); a fused step is always written fused().
#pragma once

#include <cmath>
#include <cstdint>

namespace qvn {
namespace ref {

#include "simd/shared.inc"

inline float fused(float a, float b, float c) { return std::fma(a, b, c); }
inline double fused(double a, double b, double c) { return std::fma(a, b, c); }

// An emulated vector register of N lanes; lane 0 is the lowest address.
template <class T, int N>
struct lanes {
  T l[N];
};

template <class T, int N>
inline lanes<T, N> lzero() {
  lanes<T, N> r;
  for (int i = 0; i < N; ++i) r.l[i] = T(0);
  return r;
}
template <class T, int N>
inline lanes<T, N> ladd(const lanes<T, N>& a, const lanes<T, N>& b) {
  lanes<T, N> r;
  for (int i = 0; i < N; ++i) r.l[i] = a.l[i] + b.l[i];
  return r;
}

// The horizontal sum of an emulated register in the bracketing of Order.
template <class Order, class T, int N>
inline T lsum(const lanes<T, N>& a) {
  return Order::template reduce<T, N>(a.l);
}

}  // namespace ref
}  // namespace qvn

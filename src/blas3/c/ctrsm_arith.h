// The arithmetic every CTRSM member of the def target and the reproducible
// mode shares: the complex product without fusion, the quotient widened to
// double, conjugation by the sign bit, and the one summation routine whose
// parameters fix how a dot product is split into partial sums.
//
// Instantiated in the including file's per-target namespace.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace ctrsm_ar {

struct cx {
  float re, im;
};

inline cx ld(const float* p) { return {p[0], p[1]}; }
inline void st(float* p, cx v) {
  p[0] = v.re;
  p[1] = v.im;
}
inline cx add(cx p, cx q) { return {p.re + q.re, p.im + q.im}; }
inline cx sub(cx p, cx q) { return {p.re - q.re, p.im - q.im}; }
// Four products rounded to single, then one rounded difference and one
// rounded sum; x is the left factor of every product.
inline cx mul(cx x, cx y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
// Scaling of an element c by alpha as the variants apply it:
// (ar*cr + (-ci)*ai, ar*ci + cr*ai).
inline cx scale(cx al, cx c) { return {al.re * c.re + (-c.im) * al.im, al.re * c.im + c.re * al.im}; }
// Only the sign bit of the imaginary part changes (zeros and NaNs included).
inline cx conj(cx v) {
  uint32_t u;
  std::memcpy(&u, &v.im, 4);
  u ^= 0x80000000u;
  std::memcpy(&v.im, &u, 4);
  return v;
}
// a / d with every part widened to double: the products are exact, each sum
// and each division rounds once, then both parts round to single. Nothing
// overflows or underflows before the last rounding for finite singles, so
// subnormal divisors need no scaling.
inline cx quot(cx a, cx d) {
  const double ar = a.re, ai = a.im, dr = d.re, di = d.im;
  const double den = dr * dr + di * di;
  const double re = (ar * dr + ai * di) / den;
  const double im = (ai * dr - ar * di) / den;
  return {static_cast<float>(re), static_cast<float>(im)};
}
inline cx recip(cx d) { return quot(cx{1.0f, 0.0f}, d); }

// How a sum of k terms is split.
//   width   terms per paired pass (2, 4 or 8): the first pass covers the
//           largest multiple of the width (after the peel); terms 0, 2, ...
//           of the pass go to the even sum E, 1, 3, ... to the odd sum O,
//           each in increasing order; then E + O.
//   tail2   a second paired pass over the largest even count of what is
//           left, E starting at the running sum, O at +0.
//   strict  (def members) the paired path needs k >= width + peel; below
//           that, and for a peel of -1 (an address off the 8-byte grid), the
//           terms go one by one.
//   peel    1: term 0 goes alone into the running sum before the pass.
// Terms left after the passes go one by one. Empty passes are skipped, so a
// sum with no terms is its start value.
struct split {
  int width;
  bool tail2;
  bool strict;
  int peel;
};

// Peel of a def member for the byte address of the stream it aligns on.
inline int peel_of(const void* p) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(p);
  return (u & 7) != 0 ? -1 : (u & 15) != 0 ? 1 : 0;
}

// s0 combined with the k terms term(0..k-1): added, or subtracted when Sub.
template <bool Sub, class Term>
inline cx dot(int64_t k, cx s0, split sp, Term term) {
  auto acc = [](cx s, cx v) { return Sub ? sub(s, v) : add(s, v); };
  cx s = s0;
  if (sp.strict && (sp.peel < 0 || k < sp.width + sp.peel)) {
    for (int64_t i = 0; i < k; ++i) s = acc(s, term(i));
    return s;
  }
  int64_t i = 0;
  if (sp.peel == 1 && k > 0) s = acc(s, term(i++));
  auto pass = [&](int64_t e) {
    cx E = s, O = {0.0f, 0.0f};
    for (; i < e; i += 2) {
      E = acc(E, term(i));
      O = acc(O, term(i + 1));
    }
    s = add(E, O);
  };
  const int64_t e = i + sp.width * ((k - i) / sp.width);
  if (e > i) pass(e);
  if (sp.tail2 && k - i >= 2) pass(i + 2 * ((k - i) / 2));
  for (; i < k; ++i) s = acc(s, term(i));
  return s;
}

}  // namespace ctrsm_ar
QVN_TARGET_NS_END

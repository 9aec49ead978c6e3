// The forms in which the single-complex GEMM code forms complex products,
// as scalar programs: the reference programs of every CGEMM member build on
// these, each naming the form its member uses. A form fixes which real
// products are taken, which factor stands first in each, whether anything is
// fused, and in what order the parts are added; results differ between forms
// (and for NaN payloads even between operand orders), so the form is part of
// what a member computes.
//
// Plain C++ on floats, compiled without contraction: every product and every
// sum below is rounded to single precision on its own.
#pragma once

#include <cstdint>
#include <cstring>

namespace qvn {
namespace cref {

struct cx {
  float re, im;
};

inline cx load(const float* p) { return {p[0], p[1]}; }
inline void store(float* p, cx v) {
  p[0] = v.re;
  p[1] = v.im;
}
// Conjugation flips the sign bit of the imaginary part: exact, NaN payloads
// and zeros included.
inline cx conj(cx v) {
  uint32_t u;
  std::memcpy(&u, &v.im, 4);
  u ^= 0x80000000u;
  std::memcpy(&v.im, &u, 4);
  return v;
}
inline cx add(cx p, cx q) { return {p.re + q.re, p.im + q.im}; }

// Four rounded products, one rounded subtraction (real part) and addition
// (imaginary part), no fusion; p is the left factor of every product and
// the products with p.re come first in each part:
//   (p.re*q.re - p.im*q.im, p.re*q.im + p.im*q.re).
struct sep {
  static cx mul(cx p, cx q) { return {p.re * q.re - p.im * q.im, p.re * q.im + p.im * q.re}; }
};

// The classic inner kernels' running sum over a split A and a broadcast B:
// each part accumulates its two products one after the other, the A factor
// first in each product,
//   s.re := (s.re + a.re*b.re) - a.im*b.im,
//   s.im := (s.im + a.im*b.re) + a.re*b.im.
struct split_acc {
  static void mac(cx& s, cx a, cx b) {
    s.re = (s.re + a.re * b.re) - a.im * b.im;
    s.im = (s.im + a.im * b.re) + a.re * b.im;
  }
};

// The scaling routines' product of an element c with beta b:
//   (b.re*c.re + (-c.im)*b.im, b.re*c.im + c.re*b.im).
struct beta_scale {
  static cx mul(cx b, cx c) { return {b.re * c.re + (-c.im) * b.im, b.re * c.im + c.re * b.im}; }
};

}  // namespace cref
}  // namespace qvn

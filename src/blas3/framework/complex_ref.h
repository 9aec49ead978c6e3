// Complex scalar arithmetic of the complex level-3 members, written once for
// both real types (float: single complex, double: double complex): the value
// type and every form in which a member forms a complex product or adds one
// into a running sum, as named policies. The reference programs of every
// complex kernel build on these and name the form their member uses; the
// vector kernels name the same forms (cxref::form) for the SIMD spelling
// they perform, so one name says what a member rounds.
//
// A form fixes which real products are taken, whether any is fused into an
// addition, in what order the partial products are added, and where a sign
// is applied. Forms whose only difference is which operand stands first in
// an addition give the same value and differ only in which NaN survives
// when both operands are NaN (the processor keeps the first operand's);
// forms that associate differently round differently. The factor order
// inside one real product is not part of a form: a product is commutative
// in value and the compiler may commute it.
//
// Conjugation is never a form: a conjugated operand enters with the sign
// bit of its imaginary part flipped as it is read (conj below), exact for
// zeros and NaNs; no product or sum is conjugated.
//
// Plain scalar code in namespace qvn::cxref, compiled without contraction
// (every +, - and * rounds on its own; fused steps are explicit std::fma).
// Included by tests and target-free code; a target file may name the forms
// (the enum) but never calls the functions, so nothing here is compiled
// into two targets.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qvn {
namespace cxref {

template <class T>
struct cx {
  T re, im;
};

template <class T>
inline cx<T> load(const T* p) {
  return {p[0], p[1]};
}
template <class T>
inline void store(T* p, cx<T> v) {
  p[0] = v.re;
  p[1] = v.im;
}
// The sign bit of the imaginary part flipped (IEEE negation: exact, zeros
// and NaN payloads included).
template <class T>
inline cx<T> conj(cx<T> v) {
  return {v.re, -v.im};
}
template <class T>
inline cx<T> add(cx<T> p, cx<T> q) {
  return {p.re + q.re, p.im + q.im};
}

// a + b as the processor adds, with the operand order made explicit: a NaN
// first operand is the result (quieted), else a NaN second one. For the
// programs that fix which NaN survives (the compiler may commute a plain +).
template <class T>
inline T add_first(T a, T b) {
  using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  auto quiet = [](T v) {
    U u;
    std::memcpy(&u, &v, sizeof u);
    u |= U{1} << (sizeof(T) == 4 ? 22 : 51);
    std::memcpy(&v, &u, sizeof u);
    return v;
  };
  if (std::isnan(a)) return quiet(a);
  if (std::isnan(b)) return quiet(b);
  return a + b;
}
template <class T>
inline cx<T> add_first(cx<T> a, cx<T> b) {
  return {add_first(a.re, b.re), add_first(a.im, b.im)};
}

// ---- product forms: p*q ----------------------------------------------------------------------
enum class form {
  // Four rounded products, one rounded subtraction (real part) and one
  // rounded addition (imaginary part), nothing fused; the product with p.re
  // first in the imaginary part:
  //   (p.re q.re - p.im q.im, p.re q.im + p.im q.re)
  sep,
  // As sep with the other product first in the imaginary part:
  //   (p.re q.re - p.im q.im, p.im q.re + p.re q.im)
  sep_im_first,
  // As sep, the real part's cross term formed with the sign on the factor
  // before the product rounds (the SSE2 spelling, which flips q's
  // imaginary part before multiplying):
  //   (p.re q.re + p.im (-q.im), p.re q.im + p.im q.re)
  // Equal to sep under round-to-nearest; apart in the directed modes.
  sep_neg,
  // sep_neg with the other product first in the imaginary part:
  //   (p.re q.re + p.im (-q.im), p.im q.re + p.re q.im)
  sep_neg_im_first,
  // The cross products rounded, the direct ones fused into the sum; p is
  // the operand whose real part enters the fused step, so p*q and q*p
  // differ in the last bit:
  //   (fma(p.re, q.re, -fl(p.im q.im)), fma(p.re, q.im, fl(p.im q.re)))
  fused,
};

template <form F, class T>
struct prod;

template <class T>
struct prod<form::sep, T> {
  static cx<T> mul(cx<T> p, cx<T> q) {
    const T rr = p.re * q.re, ii = p.im * q.im, ri = p.re * q.im, ir = p.im * q.re;
    return {rr - ii, ri + ir};
  }
};
template <class T>
struct prod<form::sep_im_first, T> {
  static cx<T> mul(cx<T> p, cx<T> q) {
    const T rr = p.re * q.re, ii = p.im * q.im, ri = p.re * q.im, ir = p.im * q.re;
    return {rr - ii, ir + ri};
  }
};
// The negated factor is kept opaque: the compiler would otherwise turn
// a + b*(-c) into a - b*c, which rounds apart in the directed modes.
template <class T>
inline T opaque(T v) {
  __asm__("" : "+x"(v));
  return v;
}
template <class T>
struct prod<form::sep_neg, T> {
  static cx<T> mul(cx<T> p, cx<T> q) {
    const T nq = opaque(-q.im);
    return {p.re * q.re + p.im * nq, p.re * q.im + p.im * q.re};
  }
};
template <class T>
struct prod<form::sep_neg_im_first, T> {
  static cx<T> mul(cx<T> p, cx<T> q) {
    const T nq = opaque(-q.im);
    return {p.re * q.re + p.im * nq, p.im * q.re + p.re * q.im};
  }
};
template <class T>
struct prod<form::fused, T> {
  static cx<T> mul(cx<T> p, cx<T> q) {
    const T ii = p.im * q.im, ir = p.im * q.re;
    return {std::fma(p.re, q.re, -ii), std::fma(p.re, q.im, ir)};
  }
};

template <form F, class T>
inline cx<T> mul(cx<T> p, cx<T> q) {
  return prod<F, T>::mul(p, q);
}
// The form as a run-time value (programs that cover several members).
template <class T>
inline cx<T> mul(form f, cx<T> p, cx<T> q) {
  switch (f) {
    case form::sep: return mul<form::sep>(p, q);
    case form::sep_im_first: return mul<form::sep_im_first>(p, q);
    case form::sep_neg: return mul<form::sep_neg>(p, q);
    case form::sep_neg_im_first: return mul<form::sep_neg_im_first>(p, q);
    default: return mul<form::fused>(p, q);
  }
}

// ---- accumulation forms: s + a*b over many steps ------------------------------------------------
// Chain: each part takes its two products one after the other, no complex
// product is formed; the real part always a.re b.re then a.im b.im.
//   chain_re_first:  re := (s.re + a.re b.re) - a.im b.im
//                    im := (s.im + a.re b.im) + a.im b.re
//   chain_im_first:  im := (s.im + a.im b.re) + a.re b.im
template <class T>
struct chain_re_first {
  static cx<T> step(cx<T> s, cx<T> a, cx<T> b) {
    return {(s.re + a.re * b.re) - a.im * b.im, (s.im + a.re * b.im) + a.im * b.re};
  }
};
template <class T>
struct chain_im_first {
  static cx<T> step(cx<T> s, cx<T> a, cx<T> b) {
    return {(s.re + a.re * b.re) - a.im * b.im, (s.im + a.im * b.re) + a.re * b.im};
  }
};
// Contribution: the whole product (form F) rounded, then added to s.
template <form F, class T>
struct contrib {
  static cx<T> step(cx<T> s, cx<T> a, cx<T> b) { return add(s, mul<F>(a, b)); }
};

// Four sums joined once: S_rr = sum a.re b.re, S_ii = sum a.im b.im,
// S_ir = sum a.im b.re, S_ri = sum a.re b.im, each from +0 in step order,
// then (S_rr - S_ii, S_ir + S_ri), or with RiFirst (S_rr - S_ii, S_ri + S_ir).
template <class T, bool RiFirst>
struct four_sums {
  T rr = 0, ii = 0, ir = 0, ri = 0;
  void step(cx<T> a, cx<T> b) {
    rr = rr + a.re * b.re;
    ii = ii + a.im * b.im;
    ir = ir + a.im * b.re;
    ri = ri + a.re * b.im;
  }
  cx<T> join() const { return {rr - ii, RiFirst ? ri + ir : ir + ri}; }
};

// Tests of a complex scalar as the members make them: ordered IEEE
// equalities on both parts (-0 is zero; a NaN part is neither zero nor one).
template <class T>
inline bool is_zero(const T* s) {
  return s[0] == 0 && s[1] == 0;
}
template <class T>
inline bool is_one(const T* s) {
  return s[0] == 1 && s[1] == 0;
}

}  // namespace cxref
}  // namespace qvn

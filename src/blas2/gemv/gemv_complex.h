// Shared pieces of the complex GEMV variants (CGEMV and ZGEMV), for files
// compiled for a CPU target: the head of the contract, the scalar product
// forms (gemv_complex.inc) and the beta pass, all in qvn::<target>.
//
// Every variant runs the same head: cgemv_head decodes the call and makes the
// quick returns, then the variant runs cgemv_beta with its own product forms,
// returns when alpha is zero, and does its product pass. The beta pass visits
// independent elements, so its loop shape cannot be observed; only which
// product form each element gets can, and that is what the policy fixes.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

#include "blas2/gemv/gemv_complex.inc"

// u*v on vectors of interleaved complex elements in form F.
template <cform F, class V>
QVN_SIMD_INLINE V cvmul(V u, V v) {
  if constexpr (F == cform::sep) return simd::cmul_sep(u, v);
#ifdef __FMA__
  else if constexpr (F == cform::split_u) return simd::cmul_split(u, v);
  else return simd::cmul_split(v, u);
#else
  else static_assert(F == cform::sep, "split products need FMA");
#endif
}

// Column steps of 4 while 4 remain, then one of 2, then one of 1:
// run(std::integral_constant<int, W>(), first column) for each.
template <class Step>
QVN_SIMD_INLINE void cgemv_by_4_2_1(int64_t n, Step run) {
  int64_t j = 0;
  for (; n - j >= 4; j += 4) run(std::integral_constant<int, 4>(), j);
  if (n - j >= 2) {
    run(std::integral_constant<int, 2>(), j);
    j += 2;
  }
  if (j < n) run(std::integral_constant<int, 1>(), j);
}

// The beta pass of a variant.
//   V:       the vector type of the contiguous pass
//   Step:    complex elements per step of the contiguous pass (a multiple of
//            the elements in V)
//   Vec:     form of beta*y for the elements in whole steps (incy = 1)
//   Tail:    form for the leny mod Step elements after them (incy = 1)
//   Strided: form for every element when incy is not 1
// Beta zero stores (+0, +0) without reading y, so NaN or infinity in y does
// not survive. Nothing outside the leny elements is touched.
template <class V, int64_t Step, cform Vec, cform Tail, cform Strided, class T>
inline void cgemv_beta(const cgemv_args<T>& c) {
  static_assert(sizeof(typename V::elem) == sizeof(T), "vector of the wrong precision");
  constexpr int64_t per = V::lanes / 2;
  static_assert(Step % per == 0, "a step is whole vectors");
  if (c.beta_one) return;
  if (c.incy != 1) {
    cgemv_beta_scalar<Strided>(c, c.y0, c.incy, 0, c.leny);
    return;
  }
  T* y = c.y;
  const int64_t whole = c.leny - c.leny % Step;
  if (c.beta_zero) {
    const V z = simd::zero<V>();
    for (int64_t i = 0; i < whole; i += per) simd::storeu(y + 2 * i, z);
  } else {
    const V b = simd::broadcast_pair<V>(c.beta.re, c.beta.im);
    for (int64_t i = 0; i < whole; i += per)
      simd::storeu(y + 2 * i, cvmul<Vec>(b, simd::loadu<V>(y + 2 * i)));
  }
  cgemv_beta_scalar<Tail>(c, y, 1, whole, c.leny);
}

QVN_TARGET_NS_END

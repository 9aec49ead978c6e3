// The small-matrix inverse kernel family: one template over the element
// (double, float, single complex) and the target's rounding rule (products
// rounded by themselves, or fused where the target has fused multiply-add).
// Every target file instantiates it inside its own namespace, so no
// instruction set leaks into another target's code.
//
// Course of a call, 0-based below (the LAPACK 1-based text in getri_small.h):
//  - LWORK = -1: only WORK(1) = max(1, N) is written.
//  - The diagonal of U is scanned first; the first exact zero is reported in
//    INFO with A left untouched.
//  - U is inverted in place column by column (upper, non-unit, the
//    column-oriented unblocked form), then X*L = inv(U) is solved column by
//    column from the right, the multipliers of the column moved to WORK and
//    their places cleared, and last the pivots are applied as column
//    exchanges from N-1 down to 1.
//  - WORK(1) = max(1, N) on every return.
// No update is skipped for a zero factor, so infinities and NaNs spread as
// IEEE arithmetic says; results depend on the target's rounding rule only.
//
// Orders 1 to 6 are the same loops instantiated with a compile-time order
// on a local copy of the matrix: the compiler unrolls them completely, A is
// read once and written once, and WORK(2..N) is left alone. Their values are
// those of the general path by construction.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "lapack/inverse/getri_small.h"
#include "runtime/target_ns.h"

// The kernels make no call at all: keep GCC from turning the copy and
// clearing loops into memcpy/memset calls.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-loop-distribute-patterns")
#endif
#define QVN_GETRI_INLINE [[gnu::always_inline]] inline
// Orders up to 6 have compile-time loop bounds, which the compiler unrolls
// into the straight-line cases (an unroll annotation measured no faster and
// only drew warnings where the loops vanish).

QVN_TARGET_NS_BEGIN
namespace getri_small {

// ---- element policies ----------------------------------------------------------------------

// Real elements. Fused: every update y + t*x is one fused multiply-add;
// the reciprocal, the scaling products and everything else round alone.
template <class T, bool Fused>
struct real_elem {
  using storage = T;
  using value = T;
  static value load(const T* p, int64_t idx) { return p[idx]; }
  static void store(T* p, int64_t idx, value v) { p[idx] = v; }
  static bool is_zero(value v) { return v == T(0); }  // -0 too, never a NaN
  static value zero() { return T(0); }
  static value neg(value v) { return -v; }
  static value recip(value v) { return T(1) / v; }
  static value mul(value f, value g) { return f * g; }
  static value madd(value y, value t, value x) {
    if constexpr (Fused)
      return std::fma(t, x, y);
    else
      return t * x + y;  // two roundings: the build never contracts
  }
  static void answer(T* work, int64_t n) { work[0] = static_cast<T>(n > 1 ? n : 1); }
  static void swap(T* p, int64_t x, int64_t y) {
    const T t = p[x];
    p[x] = p[y];
    p[y] = t;
  }
};

struct cval {
  float re, im;
};

// Single-complex elements, interleaved (re, im) floats. Fused: in a product
// f*g the two partial products that take f.re are fused with the sum or
// difference (those that take f.im are rounded first), and the denominator
// of every reciprocal is one fused multiply-add. Accumulation stays a
// separate rounded addition per part, old value added last.
template <bool Fused>
struct cplx_elem {
  using storage = float;
  using value = cval;
  static value load(const float* p, int64_t idx) { return {p[2 * idx], p[2 * idx + 1]}; }
  static void store(float* p, int64_t idx, value v) {
    p[2 * idx] = v.re;
    p[2 * idx + 1] = v.im;
  }
  static bool is_zero(value v) { return v.re == 0.0f && v.im == 0.0f; }
  static value zero() { return {0.0f, 0.0f}; }
  static value neg(value v) { return {-v.re, -v.im}; }
  static value mul(value f, value g) {
    if constexpr (Fused) {
      const float ii = f.im * g.im;
      const float ir = f.im * g.re;
      return {std::fma(f.re, g.re, -ii), std::fma(f.re, g.im, ir)};
    } else {
      return {f.re * g.re - f.im * g.im, f.re * g.im + f.im * g.re};
    }
  }
  static value madd(value y, value t, value x) {
    const value p = mul(t, x);
    return {p.re + y.re, p.im + y.im};
  }
  // Smith's quotient (1 + 0i) / z. The ordered test sends a NaN part to the
  // second branch; the numerators keep their literal forms so that a NaN or
  // infinite ratio poisons both parts and a ratio of -0 gives +0.
  static value recip(value z) {
    const float c = z.re, d = z.im;
    const float ac = c > 0.0f ? c : -c;
    const float ad = d > 0.0f ? d : -d;
    if (ac >= ad) {
      const float r = d / c;
      const float den = Fused ? std::fma(d, r, c) : c + d * r;
      return {(0.0f * r + 1.0f) / den, (0.0f - r) / den};
    }
    const float r = c / d;
    const float den = Fused ? std::fma(c, r, d) : d + c * r;
    return {(0.0f + r) / den, (r * 0.0f - 1.0f) / den};
  }
  static void answer(float* work, int64_t n) {
    work[0] = static_cast<float>(n > 1 ? n : 1);
    work[1] = 0.0f;
  }
  static void swap(float* p, int64_t x, int64_t y) {
    const float re = p[2 * x], im = p[2 * x + 1];
    p[2 * x] = p[2 * y];
    p[2 * x + 1] = p[2 * y + 1];
    p[2 * y] = re;
    p[2 * y + 1] = im;
  }
};

// ---- the procedure ---------------------------------------------------------------------------

// Index of the first exactly zero diagonal element (1-based), or 0.
template <class E, class Int>
QVN_GETRI_INLINE int64_t singular_at(Int n, const typename E::storage* a, int64_t lda) {
  for (int64_t i = 0; i < n; ++i)
    if (E::is_zero(E::load(a, i + i * lda))) return i + 1;
  return 0;
}

// inv(U), then X*L = inv(U), in place on a (leading dimension lda); w holds
// the multipliers of the column being solved.
template <class E, class Int>
QVN_GETRI_INLINE void invert(Int n, typename E::storage* a, int64_t lda, typename E::storage* w) {
  using v = typename E::value;
  auto at = [&](int64_t i, int64_t j) { return i + j * lda; };
  for (int64_t j = 0; j < n; ++j) {
    const v ajj = E::recip(E::load(a, at(j, j)));
    E::store(a, at(j, j), ajj);
    const v s = E::neg(ajj);
    for (int64_t k = 0; k < j; ++k) {
      const v t = E::load(a, at(k, j));
      for (int64_t i = 0; i < k; ++i)
        E::store(a, at(i, j), E::madd(E::load(a, at(i, j)), t, E::load(a, at(i, k))));
      E::store(a, at(k, j), E::mul(t, E::load(a, at(k, k))));
    }
    for (int64_t i = 0; i < j; ++i) E::store(a, at(i, j), E::mul(E::load(a, at(i, j)), s));
  }
  for (int64_t j = int64_t(n) - 2; j >= 0; --j) {
    for (int64_t i = j + 1; i < n; ++i) {
      E::store(w, i, E::load(a, at(i, j)));
      E::store(a, at(i, j), E::zero());
    }
    for (int64_t k = j + 1; k < n; ++k) {
      const v t = E::neg(E::load(w, k));
      for (int64_t i = 0; i < n; ++i)
        E::store(a, at(i, j), E::madd(E::load(a, at(i, j)), t, E::load(a, at(i, k))));
    }
  }
}

// The pivots as column exchanges, last first; IPIV(N) is never read.
template <class E, class Int>
QVN_GETRI_INLINE void interchange(Int n, typename E::storage* a, int64_t lda, const int64_t* ipiv) {
  for (int64_t j = int64_t(n) - 2; j >= 0; --j) {
    const int64_t p = ipiv[j] - 1;
    if (p != j)
      for (int64_t i = 0; i < n; ++i) E::swap(a, i + j * lda, i + p * lda);
  }
}

// Orders 7 and up (and any N the driver never passes): in place on A.
template <class E>
QVN_GETRI_INLINE void general(int64_t n, typename E::storage* a, int64_t lda, const int64_t* ipiv,
             typename E::storage* work, int64_t* info) {
  if (const int64_t k = singular_at<E>(n, a, lda)) {
    *info = k;
    return;
  }
  *info = 0;
  invert<E>(n, a, lda, work);
  interchange<E>(n, a, lda, ipiv);
}

// Orders 1 to 6: the same steps on a local copy with the order known to the
// compiler.
template <class E, int N>
QVN_GETRI_INLINE void unrolled(typename E::storage* a, int64_t lda, const int64_t* ipiv, int64_t* info) {
  using Int = std::integral_constant<int64_t, N>;
  using S = typename E::storage;
  if (const int64_t k = singular_at<E>(Int{}, a, lda)) {
    *info = k;
    return;
  }
  *info = 0;
  constexpr int w = sizeof(typename E::value) / sizeof(S);
  S loc[N * N * w];
  S mult[N * w];
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) E::store(loc, i + j * N, E::load(a, i + j * lda));
  invert<E>(Int{}, loc, N, mult);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) E::store(a, i + j * lda, E::load(loc, i + j * N));
  interchange<E>(Int{}, a, lda, ipiv);
}

template <class E>
void body(int64_t n, typename E::storage* a, int64_t lda, const int64_t* ipiv,
          typename E::storage* work, int64_t lwork, int64_t* info) {
  if (lwork == -1) {
    E::answer(work, n);
    return;
  }
  switch (n) {
    case 0: break;
    case 1: unrolled<E, 1>(a, lda, ipiv, info); break;
    case 2: unrolled<E, 2>(a, lda, ipiv, info); break;
    case 3: unrolled<E, 3>(a, lda, ipiv, info); break;
    case 4: unrolled<E, 4>(a, lda, ipiv, info); break;
    case 5: unrolled<E, 5>(a, lda, ipiv, info); break;
    case 6: unrolled<E, 6>(a, lda, ipiv, info); break;
    default: general<E>(n, a, lda, ipiv, work, info); break;
  }
  E::answer(work, n);
}

}  // namespace getri_small
QVN_TARGET_NS_END

// The six members of one target: entry and body for d, s and c. real_fused
// and cplx_fused give the target's rounding rule.
#define QVN_GETRI_SMALL_MEMBERS(t, real_fused, cplx_fused)                                         \
  QVN_TARGET_NS_BEGIN                                                                              \
  void dgetri_small_body_##t(int64_t n, double* a, int64_t lda, const int64_t* ipiv, double* work, \
                             int64_t lwork, int64_t* info) {                                       \
    getri_small::body<getri_small::real_elem<double, real_fused>>(n, a, lda, ipiv, work, lwork,    \
                                                                  info);                           \
  }                                                                                                \
  void sgetri_small_body_##t(int64_t n, float* a, int64_t lda, const int64_t* ipiv, float* work,   \
                             int64_t lwork, int64_t* info) {                                       \
    getri_small::body<getri_small::real_elem<float, real_fused>>(n, a, lda, ipiv, work, lwork,     \
                                                                 info);                            \
  }                                                                                                \
  void cgetri_small_body_##t(int64_t n, float* a, int64_t lda, const int64_t* ipiv, float* work,   \
                             int64_t lwork, int64_t* info) {                                       \
    getri_small::body<getri_small::cplx_elem<cplx_fused>>(n, a, lda, ipiv, work, lwork, info);     \
  }                                                                                                \
  void dgetri_small_##t(const int64_t* n, double* a, const int64_t* lda, const int64_t* ipiv,      \
                        double* work, const int64_t* lwork, int64_t* info) {                       \
    dgetri_small_body_##t(*n, a, *lda, ipiv, work, *lwork, info);                                  \
  }                                                                                                \
  void sgetri_small_##t(const int64_t* n, float* a, const int64_t* lda, const int64_t* ipiv,       \
                        float* work, const int64_t* lwork, int64_t* info) {                        \
    sgetri_small_body_##t(*n, a, *lda, ipiv, work, *lwork, info);                                  \
  }                                                                                                \
  void cgetri_small_##t(const int64_t* n, float* a, const int64_t* lda, const int64_t* ipiv,       \
                        float* work, const int64_t* lwork, int64_t* info) {                        \
    cgetri_small_body_##t(*n, a, *lda, ipiv, work, *lwork, info);                                  \
  }                                                                                                \
  QVN_TARGET_NS_END

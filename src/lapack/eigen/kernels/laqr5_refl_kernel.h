// One template for every member of the multishift sweep's reflector kernels
// (see laqr5_refl.h for the formula and the arithmetic forms). A member is
// this template with its vector type, its fusion, the number of vectors one
// main-loop pass takes, and how the rows left after the main loop are done.
// Included only by the per-target member files.
#pragma once

#include <cstdint>

#include "lapack/eigen/kernels/laqr5_refl.h"
#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace crefl {

// How a member finishes the rows after its main loop.
enum class tail {
  single,           // every remaining row on its own
  masked_above_4,   // 1..4 rows singly, 5 or more in masked passes of 8
  masked,           // any remainder in masked passes of 8
};

template <class V, bool Fused, int Vecs, tail Tail, bool HalfMoves>
struct policy {
  using vec = V;
  static constexpr bool fused = Fused;
  static constexpr int vecs = Vecs;  // vectors per operand in one main pass
  static constexpr tail rest = Tail;
  static constexpr bool half_moves = HalfMoves;  // 256-bit moves as two 128-bit ones
};

// A broadcast coefficient with its swapped form (vector paths) and its real
// and imaginary duplicates (single-element path), formed once per call.
template <class V>
struct coef {
  V c, cs;
  simd::f32x4 re, im, c4;
};

template <class V>
inline coef<V> make_coef(const float* p, bool conjugate) {
  V c = simd::broadcast_c<V>(p);
  simd::f32x4 c4 = simd::broadcast_c<simd::f32x4>(p);
  if (conjugate) {
    c = simd::flip_im(c);
    c4 = simd::flip_im(c4);
  }
  return {c, simd::swap_pairs(c), simd::dup_re(c4), simd::dup_im(c4), c4};
}

// d*c on the vector paths: the data's parts duplicated.
template <bool Fused, class V>
inline V prod(V d, const coef<V>& k) {
  if constexpr (Fused)
    return simd::fmaddsub(simd::dup_re(d), k.c, simd::mul(simd::dup_im(d), k.cs));
  else
    return simd::addsub(simd::mul(simd::dup_re(d), k.c), simd::mul(simd::dup_im(d), k.cs));
}

// d*c on the single-element path: the coefficient's parts duplicated.
template <bool Fused, class V>
inline simd::f32x4 prod1(simd::f32x4 d, const coef<V>& k) {
  if constexpr (Fused)
    return simd::fmaddsub(k.re, d, simd::mul(k.im, simd::swap_pairs(d)));
  else
    return simd::addsub(simd::mul(k.re, d), simd::mul(k.im, simd::swap_pairs(d)));
}

template <class P>
inline typename P::vec load(const float* p) {
  using V = typename P::vec;
#ifdef __AVX__
  if constexpr (P::half_moves && V::lanes == 8)
    return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 4), 1)};
  else
#endif
    return simd::loadu<V>(p);
}
template <class P>
inline void store(float* p, typename P::vec v) {
#ifdef __AVX__
  if constexpr (P::half_moves && P::vec::lanes == 8) {
    _mm_storeu_ps(p, _mm256_castps256_ps128(v.v));
    _mm_storeu_ps(p + 4, _mm256_extractf128_ps(v.v, 1));
  } else
#endif
    simd::storeu(p, v);
}

template <class V>
struct coefs {
  coef<V> tau, w2, w3, cw2, cw3;
};

// One vector of rows; Three selects the 3-element form.
template <class P, bool Three, class V>
inline void rows_vec(V& X, V& Y, V& Z, const coefs<V>& k) {
  constexpr bool F = P::fused;
  V t = simd::add(X, prod<F>(Y, k.w2));
  if constexpr (Three) t = simd::add(t, prod<F>(Z, k.w3));
  const V s = prod<F>(t, k.tau);
  X = simd::sub(X, s);
  Y = simd::sub(Y, prod<F>(s, k.cw2));
  if constexpr (Three) Z = simd::sub(Z, prod<F>(s, k.cw3));
}

template <class P, bool Three, class V>
inline void row_single(float* x, float* y, float* z, const coefs<V>& k) {
  constexpr bool F = P::fused;
  using simd::f32x4;
  const f32x4 X = simd::load_c1(x), Y = simd::load_c1(y);
  f32x4 t = simd::add(X, prod1<F>(Y, k.w2));
  f32x4 Z{};
  if constexpr (Three) {
    Z = simd::load_c1(z);
    t = simd::add(t, prod1<F>(Z, k.w3));
  }
  const f32x4 s = prod1<F>(t, k.tau);
  simd::store_c1(x, simd::sub(X, s));
  simd::store_c1(y, simd::sub(Y, prod1<F>(s, k.cw2)));
  if constexpr (Three) simd::store_c1(z, simd::sub(Z, prod1<F>(s, k.cw3)));
}

template <class P, bool Three>
inline void apply(int64_t n, float* x, float* y, float* z, const float* tau, const float* w2,
                  const float* w3) {
  using V = typename P::vec;
  if (n <= 0) return;
  coefs<V> k;
  k.tau = make_coef<V>(tau, false);
  k.w2 = make_coef<V>(w2, false);
  k.cw2 = make_coef<V>(w2, true);
  if constexpr (Three) {
    k.w3 = make_coef<V>(w3, false);
    k.cw3 = make_coef<V>(w3, true);
  }
  constexpr int64_t per_vec = V::lanes / 2;  // complex elements per vector
  constexpr int64_t step = per_vec * P::vecs;
  int64_t i = 0;
  for (; i + step <= n; i += step) {
    V X[P::vecs], Y[P::vecs], Z[P::vecs];
    for (int u = 0; u < P::vecs; ++u) {
      const int64_t o = 2 * (i + u * per_vec);
      X[u] = load<P>(x + o);
      Y[u] = load<P>(y + o);
      if constexpr (Three) Z[u] = load<P>(z + o);
    }
    for (int u = 0; u < P::vecs; ++u) rows_vec<P, Three>(X[u], Y[u], Z[u], k);
    for (int u = 0; u < P::vecs; ++u) {
      const int64_t o = 2 * (i + u * per_vec);
      store<P>(x + o, X[u]);
      store<P>(y + o, Y[u]);
      if constexpr (Three) store<P>(z + o, Z[u]);
    }
  }
  const int64_t r = n - i;
  if (r == 0) return;
  bool masked = false;
  if constexpr (P::rest == tail::masked) masked = true;
  if constexpr (P::rest == tail::masked_above_4) masked = r > 4;
  if (!masked) {
    for (; i < n; ++i) row_single<P, Three>(x + 2 * i, y + 2 * i, Three ? z + 2 * i : z, k);
    return;
  }
  // Masked passes of one vector: the inactive lanes are neither read (they
  // load as zero) nor written.
  for (; i < n; i += per_vec) {
    const int64_t lanes = 2 * (n - i < per_vec ? n - i : per_vec);
    V X = simd::load_partial<V>(x + 2 * i, lanes), Y = simd::load_partial<V>(y + 2 * i, lanes);
    V Z{};
    if constexpr (Three) Z = simd::load_partial<V>(z + 2 * i, lanes);
    rows_vec<P, Three>(X, Y, Z, k);
    simd::store_partial(x + 2 * i, X, lanes);
    simd::store_partial(y + 2 * i, Y, lanes);
    if constexpr (Three) simd::store_partial(z + 2 * i, Z, lanes);
  }
}

}  // namespace crefl
QVN_TARGET_NS_END

// The two members of target t with policy P3 (3-element) and P2 (2-element).
#define QVN_CREFL_MEMBERS_OF(t, P3, P2)                                          \
  QVN_TARGET_NS_BEGIN                                                            \
  void claqr5_refl3_##t(QVN_CREFL3_ARGS) {                                       \
    (void)incx, (void)incy, (void)incz;                                          \
    crefl::apply<P3, true>(*n, x, y, z, tau, w2, w3);                            \
  }                                                                              \
  void claqr5_refl2_##t(QVN_CREFL2_ARGS) {                                       \
    (void)incx, (void)incy;                                                      \
    crefl::apply<P2, false>(*n, x, y, nullptr, tau, w2, nullptr);                \
  }                                                                              \
  QVN_TARGET_NS_END

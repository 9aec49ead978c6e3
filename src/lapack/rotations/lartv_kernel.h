// The vector-of-rotations kernels (xLARTV): rotation i, with its own cosine
// c(i) and sine s(i), maps the pair (x(i), y(i)) to
//   (c*x + s*y, c*y - s*x)
// from the values before the update. One template serves every member; a
// member is its vector type, the vectors per step, its arithmetic (fused or
// separate), how it moves a vector (whole, or as two halves) and how it
// finishes the elements left after the full steps (one at a time, or masked
// vector steps).
//
// Arithmetic, per element, on every path of a member:
//   separate: x' = rd(rd(c*x) + rd(s*y)),  y' = rd(rd(c*y) - rd(s*x))
//   fused:    x' = fma(c, x, rd(s*y)),     y' = fma(c, y, -rd(s*x))
//
// Unit increments (all three) take the vector path; anything else the
// strided path, two rotations per step in index order, the first stored
// before the second is read (so an increment of 0 chains the rotations).
// Nothing outside the n elements of each operand is read or written.
#pragma once

#include <cstdint>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace lartv {

enum class moves { whole, halves };
enum class finish { one_by_one, masked };

template <class V, int Unroll, bool Fused, moves Mv, finish Fin>
struct form {
  using vec = V;
  using elem = typename V::elem;
  static constexpr int unroll = Unroll;
  static constexpr bool fused = Fused;
  static constexpr moves mv = Mv;
  static constexpr finish fin = Fin;
};

// ---- moving a vector as two halves (the avx and mc members) ----------------------
template <class V> V load_halves(const typename V::elem* p);
template <>
QVN_SIMD_INLINE simd::f64x2 load_halves<simd::f64x2>(const double* p) {
  return {_mm_loadh_pd(_mm_load_sd(p), p + 1)};
}
QVN_SIMD_INLINE void store_halves(double* p, simd::f64x2 a) {
  _mm_storel_pd(p, a.v);
  _mm_storeh_pd(p + 1, a.v);
}
template <>
QVN_SIMD_INLINE simd::f32x4 load_halves<simd::f32x4>(const float* p) {
  return {_mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(reinterpret_cast<const double*>(p)),
                                     reinterpret_cast<const double*>(p + 2)))};
}
QVN_SIMD_INLINE void store_halves(float* p, simd::f32x4 a) {
  _mm_storel_pd(reinterpret_cast<double*>(p), _mm_castps_pd(a.v));
  _mm_storeh_pd(reinterpret_cast<double*>(p + 2), _mm_castps_pd(a.v));
}
#ifdef __AVX__
template <>
QVN_SIMD_INLINE simd::f64x4 load_halves<simd::f64x4>(const double* p) {
  return {_mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(p + 2), 1)};
}
QVN_SIMD_INLINE void store_halves(double* p, simd::f64x4 a) {
  _mm_storeu_pd(p, _mm256_castpd256_pd128(a.v));
  _mm_storeu_pd(p + 2, _mm256_extractf128_pd(a.v, 1));
}
template <>
QVN_SIMD_INLINE simd::f32x8 load_halves<simd::f32x8>(const float* p) {
  return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 4), 1)};
}
QVN_SIMD_INLINE void store_halves(float* p, simd::f32x8 a) {
  _mm_storeu_ps(p, _mm256_castps256_ps128(a.v));
  _mm_storeu_ps(p + 4, _mm256_extractf128_ps(a.v, 1));
}
#endif

template <class F>
QVN_SIMD_INLINE typename F::vec load(const typename F::elem* p) {
  if constexpr (F::mv == moves::halves)
    return load_halves<typename F::vec>(p);
  else
    return simd::loadu<typename F::vec>(p);
}
template <class F>
QVN_SIMD_INLINE void store(typename F::elem* p, typename F::vec a) {
  if constexpr (F::mv == moves::halves)
    store_halves(p, a);
  else
    simd::storeu(p, a);
}

// One rotation on one pair, in the member's arithmetic.
template <class F>
QVN_SIMD_INLINE void rot1(typename F::elem* x, typename F::elem* y, typename F::elem c,
                          typename F::elem s) {
  using E = typename F::elem;
  const E xv = *x, yv = *y;
  if constexpr (F::fused) {
    const E sy = s * yv, sx = s * xv;
    *x = simd::sfma(c, xv, sy);
    *y = simd::sfms(c, yv, sx);
  } else {
    const E cx = c * xv, sy = s * yv, cy = c * yv, sx = s * xv;
    *x = cx + sy;
    *y = cy - sx;
  }
}

template <class F>
QVN_SIMD_INLINE void rot_vec(typename F::vec& x, typename F::vec& y, typename F::vec c,
                             typename F::vec s) {
  using namespace simd;
  typename F::vec nx, ny;
  if constexpr (F::fused) {
    nx = fma(c, x, mul(s, y));
    ny = fms(c, y, mul(s, x));
  } else {
    nx = add(mul(c, x), mul(s, y));
    ny = sub(mul(c, y), mul(s, x));
  }
  x = nx;
  y = ny;
}

template <class F>
void run(const int64_t* n_, typename F::elem* x, const int64_t* incx_, typename F::elem* y,
         const int64_t* incy_, const typename F::elem* c, const typename F::elem* s,
         const int64_t* incc_) {
  using V = typename F::vec;
  const int64_t n = *n_, incx = *incx_, incy = *incy_, incc = *incc_;
  if (incx != 1 || incy != 1 || incc != 1) {
    if (n <= 0) return;
    int64_t i = 0;
    for (; i + 1 < n; i += 2) {
      rot1<F>(x + i * incx, y + i * incy, c[i * incc], s[i * incc]);
      rot1<F>(x + (i + 1) * incx, y + (i + 1) * incy, c[(i + 1) * incc], s[(i + 1) * incc]);
    }
    if (i < n) rot1<F>(x + i * incx, y + i * incy, c[i * incc], s[i * incc]);
    return;
  }
  if (n <= 0) return;
  constexpr int64_t L = V::lanes, B = L * F::unroll;
  int64_t i = 0;
  for (; i + B <= n; i += B) {
    V xv[F::unroll], yv[F::unroll], cv[F::unroll], sv[F::unroll];
    for (int u = 0; u < F::unroll; ++u) {
      xv[u] = load<F>(x + i + u * L);
      yv[u] = load<F>(y + i + u * L);
      cv[u] = load<F>(c + i + u * L);
      sv[u] = load<F>(s + i + u * L);
    }
    for (int u = 0; u < F::unroll; ++u) rot_vec<F>(xv[u], yv[u], cv[u], sv[u]);
    for (int u = 0; u < F::unroll; ++u) {
      store<F>(x + i + u * L, xv[u]);
      store<F>(y + i + u * L, yv[u]);
    }
  }
  if constexpr (F::fin == finish::masked) {
    for (; i < n; i += L) {
      const int64_t k = n - i < L ? n - i : L;
      V xv = simd::load_partial<V>(x + i, k), yv = simd::load_partial<V>(y + i, k);
      const V cv = simd::load_partial<V>(c + i, k), sv = simd::load_partial<V>(s + i, k);
      rot_vec<F>(xv, yv, cv, sv);
      simd::store_partial(x + i, xv, k);
      simd::store_partial(y + i, yv, k);
    }
  } else {
    for (; i < n; ++i) rot1<F>(x + i, y + i, c[i], s[i]);
  }
}

}  // namespace lartv
QVN_TARGET_NS_END

// Defines the double and single members of one target from their forms.
#define QVN_LARTV_MEMBERS(t, dform, sform)                                                     \
  QVN_TARGET_NS_BEGIN                                                                          \
  void dlartv_##t(const int64_t* n, double* x, const int64_t* incx, double* y,                 \
                  const int64_t* incy, const double* c, const double* s, const int64_t* incc) { \
    lartv::run<dform>(n, x, incx, y, incy, c, s, incc);                                        \
  }                                                                                            \
  void slartv_##t(const int64_t* n, float* x, const int64_t* incx, float* y,                   \
                  const int64_t* incy, const float* c, const float* s, const int64_t* incc) {  \
    lartv::run<sform>(n, x, incx, y, incy, c, s, incc);                                        \
  }                                                                                            \
  QVN_TARGET_NS_END

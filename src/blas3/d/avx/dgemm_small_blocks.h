// Register blocks of the avx target's DGEMM kernels that read the caller's
// arrays in place: a run of R consecutive doubles held as 4-, 2- and 1-lane
// pieces (8 = 4 + 4, 6 = 4 + 2, 3 = 2 + 1, ...), with separate multiplies
// and adds. Include only from files compiled for the avx target, inside its
// namespace.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace small_blk {

template <int W>
struct vec;
template <>
struct vec<4> {
  __m256d v;
};
template <>
struct vec<2> {
  __m128d v;
};
template <>
struct vec<1> {
  double v;
};

template <int W>
QVN_SIMD_INLINE vec<W> vzero() {
  if constexpr (W == 4) return {_mm256_setzero_pd()};
  else if constexpr (W == 2) return {_mm_setzero_pd()};
  else return {0.0};
}
template <int W>
QVN_SIMD_INLINE vec<W> vload(const double* p) {
  if constexpr (W == 4) return {_mm256_loadu_pd(p)};
  else if constexpr (W == 2) return {_mm_loadu_pd(p)};
  else return {*p};
}
template <int W>
QVN_SIMD_INLINE void vstore(double* p, vec<W> x) {
  if constexpr (W == 4) _mm256_storeu_pd(p, x.v);
  else if constexpr (W == 2) _mm_storeu_pd(p, x.v);
  else *p = x.v;
}
template <int W>
QVN_SIMD_INLINE vec<W> vbcast(double x) {
  if constexpr (W == 4) return {_mm256_set1_pd(x)};
  else if constexpr (W == 2) return {_mm_set1_pd(x)};
  else return {x};
}
template <int W>
QVN_SIMD_INLINE vec<W> vadd(vec<W> x, vec<W> y) {
  if constexpr (W == 4) return {_mm256_add_pd(x.v, y.v)};
  else if constexpr (W == 2) return {_mm_add_pd(x.v, y.v)};
  else return {x.v + y.v};
}
template <int W>
QVN_SIMD_INLINE vec<W> vmul(vec<W> x, vec<W> y) {
  if constexpr (W == 4) return {_mm256_mul_pd(x.v, y.v)};
  else if constexpr (W == 2) return {_mm_mul_pd(x.v, y.v)};
  else return {x.v * y.v};
}

// The 4 x 4 transposition of four row vectors into four column vectors (its
// own inverse).
QVN_SIMD_INLINE void transpose4(__m256d& r0, __m256d& r1, __m256d& r2, __m256d& r3) {
  const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
  const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
  r0 = _mm256_permute2f128_pd(t0, t2, 0x20);
  r1 = _mm256_permute2f128_pd(t1, t3, 0x20);
  r2 = _mm256_permute2f128_pd(t0, t2, 0x31);
  r3 = _mm256_permute2f128_pd(t1, t3, 0x31);
}

constexpr int head_width(int r) { return r >= 4 ? 4 : (r >= 2 ? 2 : 1); }

// R consecutive doubles: a head piece of 4, 2 or 1 lanes, then the rest.
template <int R>
struct run {
  static constexpr int W = head_width(R);
  vec<W> h;
  run<R - W> t;
};
template <>
struct run<0> {};

template <int R>
QVN_SIMD_INLINE run<R> rzero() {
  if constexpr (R == 0) return {};
  else return {vzero<run<R>::W>(), rzero<R - run<R>::W>()};
}
template <int R>
QVN_SIMD_INLINE run<R> rload(const double* p) {
  if constexpr (R == 0) return {};
  else return {vload<run<R>::W>(p), rload<R - run<R>::W>(p + run<R>::W)};
}
template <int R>
QVN_SIMD_INLINE run<R> radd(const run<R>& x, const run<R>& y) {
  if constexpr (R == 0) return {};
  else return {vadd(x.h, y.h), radd(x.t, y.t)};
}
// Every lane times the scalar s (one rounded product per lane).
template <int R>
QVN_SIMD_INLINE run<R> rscale(const run<R>& x, double s) {
  if constexpr (R == 0) return {};
  else return {vmul(x.h, vbcast<run<R>::W>(s)), rscale(x.t, s)};
}
// acc + x*s: the product rounded, then the sum.
template <int R>
QVN_SIMD_INLINE run<R> rmadd(const run<R>& acc, const run<R>& x, double s) {
  return radd(acc, rscale(x, s));
}
// c := alpha*S (Beta0) or (beta*c) + (alpha*S), piece by piece.
template <bool Beta0, int R>
QVN_SIMD_INLINE void rupdate(double* c, const run<R>& s, double alpha, double beta) {
  if constexpr (R > 0) {
    constexpr int W = run<R>::W;
    const vec<W> as = vmul(vbcast<W>(alpha), s.h);
    vstore<W>(c, Beta0 ? as : vadd(vmul(vbcast<W>(beta), vload<W>(c)), as));
    rupdate<Beta0>(c + W, s.t, alpha, beta);
  }
}
template <int R>
QVN_SIMD_INLINE void rto(double* d, const run<R>& x) {
  if constexpr (R > 0) {
    vstore<run<R>::W>(d, x.h);
    rto(d + run<R>::W, x.t);
  }
}

// How one block sums the products of each element (see the reference
// programs): one chain from +0 or from the first product; even and odd
// products apart from +0 or from the first two, joined, an odd last product
// added after the join.
enum class form { chain, chain_first, pairs, pairs_first };

// The sums of a block of R x C elements whose products come as
// term(p, j): a run of R lanes times a scalar, i.e. x(p) * y(p, j), with
// x(p) a run<R> and y(p, j) a double. Returns the C sums in s.
template <form F, int R, int C, class X, class Y>
QVN_SIMD_INLINE void block_sums(int64_t k, X x, Y y, run<R> (&s)[C]) {
  if constexpr (F == form::chain || F == form::chain_first) {
    int64_t p0 = 0;
    if constexpr (F == form::chain_first) {
      const run<R> x0 = x(0);
      for (int j = 0; j < C; ++j) s[j] = rscale(x0, y(0, j));
      p0 = 1;
    } else {
      for (int j = 0; j < C; ++j) s[j] = rzero<R>();
    }
#pragma GCC unroll 4
    for (int64_t p = p0; p < k; ++p) {
      const run<R> xp = x(p);
      for (int j = 0; j < C; ++j) s[j] = rmadd(s[j], xp, y(p, j));
    }
  } else {
    run<R> e[C], o[C];
    const int64_t k2 = k / 2 * 2;
    int64_t p0 = 0;
    if constexpr (F == form::pairs_first) {
      const run<R> x0 = x(0), x1 = x(1);
      for (int j = 0; j < C; ++j) e[j] = rscale(x0, y(0, j)), o[j] = rscale(x1, y(1, j));
      p0 = 2;
    } else {
      for (int j = 0; j < C; ++j) e[j] = rzero<R>(), o[j] = rzero<R>();
    }
#pragma GCC unroll 2
    for (int64_t p = p0; p < k2; p += 2) {
      const run<R> xe = x(p), xo = x(p + 1);
      for (int j = 0; j < C; ++j) {
        e[j] = rmadd(e[j], xe, y(p, j));
        o[j] = rmadd(o[j], xo, y(p + 1, j));
      }
    }
    for (int j = 0; j < C; ++j) s[j] = k >= 2 ? radd(e[j], o[j]) : e[j];
    if (k % 2 == 1) {
      const run<R> xl = x(k - 1);
      for (int j = 0; j < C; ++j) s[j] = rmadd(s[j], xl, y(k - 1, j));
    }
  }
}

}  // namespace small_blk
QVN_TARGET_NS_END

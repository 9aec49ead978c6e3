// The GEMM rank-1 (K = 1) members of the complex precisions (double complex
// so far): the complex side of the rank-1 template (rank1_kernel.h), whose
// cases, C moves and zero fill it reuses; the real members are untouched.
//
// Included by one file per CPU target after simd.h, inside no namespace: it
// opens the target's namespace itself. A member is k1::zbody<Policy>.
//
// Every element is one of these, whatever vector step, remainder step or
// stride loop it falls in (so blocking never changes a value):
//   store    x^_i*t_j                      (C not read)
//   update   C + x^_i*t_j
//   general  C*beta + x^_i*t_j              (both products, then one add)
//   scale    C*beta                        (alpha zero)
//   clear    +0 + 0i                       (alpha zero, beta zero; C not read)
// with t_j = y_j*alpha once per column (alpha*conj(y_j) when y is
// conjugated) and the product s*f of the streaming operand s and the fixed f
// formed as (s.re*f.re - s.im*f.im, s.re*f.im + s.im*f.re), every product
// rounded, or, in the fused members, as (fma(s.re, f.re, -rnd(s.im*f.im)),
// fma(s.re, f.im, rnd(s.im*f.re))). x^ is x conjugated (sign bit of the
// imaginary part flipped) for a transa other than N, n, T, t; y^ likewise by
// transb.
//
// Nothing past element m-1 of a column of C or of x is read or written; no
// alignment is assumed.
#pragma once

#include <cstdint>

#include "blas3/framework/rank1_kernel.h"
#include "simd/ops_complex.h"

QVN_TARGET_NS_BEGIN
namespace k1 {

// s*f with fs = f with its parts exchanged, made once per fixed operand.
template <bool Fused, class V>
QVN_SIMD_INLINE V zmul(V s, V f, V fs) {
  if constexpr (Fused) return fmaddsub(dup_re(s), f, mul(dup_im(s), fs));
  else return addsub(mul(dup_re(s), f), mul(dup_im(s), fs));
}

// The fixed operands of a column, in every element slot of V.
template <class V>
struct zfixed {
  V t, ts, b, bs;
};
template <class V>
QVN_SIMD_INLINE V zbcast(f64x2 v) {
  alignas(16) double p[2];
  simd::store(p, v);
  return broadcast_pair<V>(p[0], p[1]);
}

template <bool Fused, class V>
QVN_SIMD_INLINE V zop(kase k, V x, V c, const zfixed<V>& f) {
  switch (k) {
    case kase::store: return zmul<Fused>(x, f.t, f.ts);
    case kase::update: return add(c, zmul<Fused>(x, f.t, f.ts));
    case kase::general: return add(zmul<Fused>(c, f.b, f.bs), zmul<Fused>(x, f.t, f.ts));
    default: return zmul<Fused>(c, f.b, f.bs);
  }
}

// ---- x loads: E = lanes/2 elements from x_i, x_{i+incx}, ... ------------------------------
template <class V, bool Halves>
struct zx_contig {
  static QVN_SIMD_INLINE V load(const double* x, int64_t, int64_t i) { return contig<V, Halves>::load(x + 2 * i); }
};
// Strided: paired 16-byte loads.
template <class V>
struct zx_pairs;
template <>
struct zx_pairs<f64x2> {
  static QVN_SIMD_INLINE f64x2 load(const double* x, int64_t incx, int64_t i) { return loadu<f64x2>(x + 2 * i * incx); }
};
#ifdef __AVX__
QVN_SIMD_INLINE __m256d zjoin(const double* p, const double* q) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(q), 1);
}
template <>
struct zx_pairs<f64x4> {
  static QVN_SIMD_INLINE f64x4 load(const double* x, int64_t incx, int64_t i) {
    const double* p = x + 2 * i * incx;
    return {zjoin(p, p + 2 * incx)};
  }
};
#endif
#ifdef __AVX512F__
template <>
struct zx_pairs<f64x8> {
  static QVN_SIMD_INLINE f64x8 load(const double* x, int64_t incx, int64_t i) {
    const double* p = x + 2 * i * incx;
    const int64_t s = 2 * incx;
    return {_mm512_insertf64x4(_mm512_castpd256_pd512(zjoin(p, p + s)), zjoin(p + 2 * s, p + 3 * s), 1)};
  }
};
// Strided by one gather of four elements: byte offsets s*(0,0,1,1,2,2,3,3) +
// (0,8,0,8,...) with s = 16*incx, in 64-bit arithmetic so that any stride
// addresses its elements exactly.
struct zx_gather {
  static QVN_SIMD_INLINE f64x8 load(const double* x, int64_t incx, int64_t i) {
    const int64_t s = 16 * incx;
    const __m512i off = _mm512_set_epi64(3 * s + 8, 3 * s, 2 * s + 8, 2 * s, s + 8, s, 8, 0);
    return {_mm512_i64gather_pd(off, x + 2 * i * incx, 1)};
  }
};
#endif

// Blocks of U vectors of V from row i while they fit below m; returns the
// first row not done.
template <class V, int U, bool Fused, bool CX, bool Halves, class XL>
QVN_SIMD_INLINE int64_t zblocks(kase k, int64_t i, int64_t m, double* c, const double* x, int64_t incx,
                                const zfixed<V>& f) {
  constexpr int64_t E = V::lanes / 2;
  for (; i + U * E <= m; i += U * E) {
    V r[U];
    for (int u = 0; u < U; ++u) {
      V xv = zero<V>();
      if (reads_x(k)) {
        xv = XL::load(x, incx, i + u * E);
        if constexpr (CX) xv = flip_im(xv);
      }
      const V cv = reads_c(k) ? contig<V, Halves>::load(c + 2 * (i + u * E)) : zero<V>();
      r[u] = zop<Fused>(k, xv, cv, f);
    }
    for (int u = 0; u < U; ++u) contig<V, Halves>::store(c + 2 * (i + u * E), r[u]);
  }
  return i;
}

// V/U: vector type and vectors per step; Halves: 256-bit moves as two
// 128-bit halves; Gather: a strided x by gathers (AVX-512F).
template <class V_, int U_, bool Fused_, bool Halves_ = false, bool Gather_ = false>
struct zpolicy {
  using V = V_;
  static constexpr int U = U_;
  static constexpr bool Fused = Fused_, Halves = Halves_, Gather = Gather_;
};

template <class P, bool CX>
QVN_SIMD_INLINE void zcolumn(kase k, int64_t m, double* c, const double* x, int64_t incx, f64x2 t,
                             f64x2 beta) {
  using V = typename P::V;
  const zfixed<V> f{zbcast<V>(t), zbcast<V>(swap_pairs(t)), zbcast<V>(beta), zbcast<V>(swap_pairs(beta))};
  int64_t i;
  if (incx == 1 || !reads_x(k)) {
    i = zblocks<V, P::U, P::Fused, CX, P::Halves, zx_contig<V, P::Halves>>(k, 0, m, c, x, incx, f);
  } else {
#ifdef __AVX512F__
    if constexpr (P::Gather)
      i = zblocks<V, P::U, P::Fused, CX, P::Halves, zx_gather>(k, 0, m, c, x, incx, f);
    else
#endif
      i = zblocks<V, P::U, P::Fused, CX, P::Halves, zx_pairs<V>>(k, 0, m, c, x, incx, f);
  }
  // The remaining rows one element at a time.
  const zfixed<f64x2> f1{t, swap_pairs(t), beta, swap_pairs(beta)};
  for (; i < m; ++i) {
    f64x2 xv = zero<f64x2>();
    if (reads_x(k)) {
      xv = loadu<f64x2>(x + 2 * i * incx);
      if constexpr (CX) xv = flip_im(xv);
    }
    const f64x2 cv = reads_c(k) ? loadu<f64x2>(c + 2 * i) : zero<f64x2>();
    storeu(c + 2 * i, zop<P::Fused>(k, xv, cv, f1));
  }
}

QVN_SIMD_INLINE bool zplain_letter(char l) { return l == 'N' || l == 'n' || l == 'T' || l == 't'; }

template <class P>
QVN_SIMD_INLINE void zbody(const char* transa, const char* transb, const int64_t* pm, const int64_t* pn,
                           const double* palpha, const double* x, const int64_t* pincx, const double* y,
                           const int64_t* pincy, const double* pbeta, double* c, const int64_t* pldc) {
  const int64_t ldc = *pldc, m = *pm;
  if (m <= 0) return;
  const int64_t n = *pn;
  if (n <= 0) return;
  const f64x2 alpha = loadu<f64x2>(palpha), beta = loadu<f64x2>(pbeta);
  const bool bzero = pbeta[0] == 0.0 && pbeta[1] == 0.0, bone = pbeta[0] == 1.0 && pbeta[1] == 0.0;
  if (palpha[0] == 0.0 && palpha[1] == 0.0) {
    if (bone) return;
    for (int64_t j = 0; j < n; ++j) {
      if (bzero)
        zero_column(2 * m, c + 2 * j * ldc);
      else
        zcolumn<P, false>(kase::scale, m, c + 2 * j * ldc, nullptr, 1, zero<f64x2>(), beta);
    }
    return;
  }
  const bool cx = !zplain_letter(*transa), cy = !zplain_letter(*transb);
  const int64_t incx = *pincx, incy = *pincy;
  const kase k = bzero ? kase::store : bone ? kase::update : kase::general;
  const f64x2 alpha_s = swap_pairs(alpha);
  for (int64_t j = 0; j < n; ++j) {
    const f64x2 yj = loadu<f64x2>(y + 2 * j * incy);
    // y_j streams against the fixed alpha; a conjugated y is the fixed one.
    const f64x2 t = cy ? zmul<P::Fused>(alpha, flip_im(yj), swap_pairs(flip_im(yj)))
                       : zmul<P::Fused>(yj, alpha, alpha_s);
    if (cx)
      zcolumn<P, true>(k, m, c + 2 * j * ldc, x, incx, t, beta);
    else
      zcolumn<P, false>(k, m, c + 2 * j * ldc, x, incx, t, beta);
  }
}

}  // namespace k1
QVN_TARGET_NS_END

// Defines a complex rank-1 member (inside the target's namespace), e.g.
// zgemm_k1_<target>.
#define QVN_ZGEMM_K1_MEMBER(name, P)                                                                   \
  void name(const char* transa, const char* transb, const int64_t* m, const int64_t* n,                \
            const double* alpha, const double* x, const int64_t* incx, const double* y,                \
            const int64_t* incy, const double* beta, double* c, const int64_t* ldc) {                  \
    k1::zbody<P>(transa, transb, m, n, alpha, x, incx, y, incy, beta, c, ldc);                         \
  }

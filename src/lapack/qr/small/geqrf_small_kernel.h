// The small-matrix QR kernels, one template for every CPU target and both
// real precisions.
//
// Householder QR, column by column as in xGEQR2, with the generation of each
// reflector and its application from the left written out inline. A member
// is this template under a policy:
//   T, V        element type and the target's vector of it (the general
//               loop runs the column-length operations at that width)
//   fused       the sum-of-squares updates, the radicand (z/w)^2 + 1 and
//               the update A + v*t each round once (fused multiply-add)
//   tkr         quotients and square roots built from the reciprocal and
//               reciprocal-square-root seeds (simd/rcp28.h) with correction
//               steps, and the division of x by (alpha - beta) in the
//               general loop by a refined reciprocal
//   dot         how the general loop groups a dot product (dot_form below)
//   square_dot  the same for the fixed orders 2 to 5
// Square orders 2 to 5 are compile-time instances of the general loop that
// run every column operation as scalar code (the only difference in bits:
// the dot grouping, and on tkr the division by alpha - beta).
//
// Departures from the unblocked routine, kept on purpose: x is divided by
// (alpha - beta) element by element rather than scaled by a reciprocal, and
// every reflector is applied over the full rows and columns even when its
// scalar is zero (no early return, no trimming of zero tails).
#pragma once

#include <cmath>
#include <cstdint>
#include <immintrin.h>
#include <type_traits>

#include "lapack/lapack.h"
#include "runtime/target_ns.h"
#include "simd/rcp28.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace qr_small {

// Grouping of a dot product sum(v(l) * c(l)) over one column.
//   Lanes = 0: one scalar sum from zero in increasing row order, each term
//   fused when SingleFused; OddLastFused fuses only the last term of an
//   odd-length column.
//   Lanes > 0: Big accumulators of Lanes lanes take blocks of Big*Lanes rows
//   (accumulator b the b-th group of Lanes rows of each block), then are
//   added pairwise ((s0 + s1) + (s2 + s3)); that one vector then takes the
//   whole groups of Lanes rows left (Mid = 1) and, with Mid = 2, the last
//   partial group too (the missing rows as zeros); its lanes are folded by
//   halves, and the rows still left are added one at a time.
template <int Lanes, int Big, bool BigFused, int Mid, bool MidFused, bool SingleFused,
          bool OddLastFused = false>
struct dot_form {
  static constexpr int lanes = Lanes;
  static constexpr int big = Big;
  static constexpr bool big_fused = BigFused;
  static constexpr int mid = Mid;
  static constexpr bool mid_fused = MidFused;
  static constexpr bool single_fused = SingleFused;
  static constexpr bool odd_last_fused = OddLastFused;
};
template <bool Fused, bool OddLastFused = false>
using dot_seq = dot_form<0, 0, false, 0, false, Fused, OddLastFused>;

template <class T>
struct lamch;
template <>
struct lamch<double> {
  static double get(const char* c) { return DLAMCH(c); }
};
template <>
struct lamch<float> {
  static float get(const char* c) { return SLAMCH(c); }
};

template <class T_, class V_, bool Fused, bool Tkr, class Dot, class SquareDot>
struct policy {
  using T = T_;
  using V = V_;
  static constexpr bool fused = Fused;
  static constexpr bool tkr = Tkr;
  using dot = Dot;
  using square_dot = SquareDot;
  static_assert(Dot::lanes == 0 || Dot::lanes == V_::lanes, "dot lanes are the vector's");
};

// Lane-wise quotient, one rounding per lane.
inline simd::f64x2 vdiv(simd::f64x2 a, simd::f64x2 b) { return {_mm_div_pd(a.v, b.v)}; }
inline simd::f32x4 vdiv(simd::f32x4 a, simd::f32x4 b) { return {_mm_div_ps(a.v, b.v)}; }
#ifdef __AVX__
inline simd::f64x4 vdiv(simd::f64x4 a, simd::f64x4 b) { return {_mm256_div_pd(a.v, b.v)}; }
inline simd::f32x8 vdiv(simd::f32x8 a, simd::f32x8 b) { return {_mm256_div_ps(a.v, b.v)}; }
#endif
#ifdef __AVX512F__
inline simd::f64x8 vdiv(simd::f64x8 a, simd::f64x8 b) { return {_mm512_div_pd(a.v, b.v)}; }
inline simd::f32x16 vdiv(simd::f32x16 a, simd::f32x16 b) { return {_mm512_div_ps(a.v, b.v)}; }
#endif

// ---- quotients and roots of the many-core target ---------------------------
// The double reciprocal-square-root seed: the root and the quotient each
// rounded, within about one ulp, far inside the 28-bit approximation's bound.
inline double rsqrt_seed(double x) { return 1.0 / __builtin_sqrt(x); }

// a/b from the significands in [1, 2) (signs kept): the seed of 1/m_b refined
// by one Newton step, the seed's quotient corrected once by the residual,
// the exponent put back by one scaling. Only the avx512_tkr member uses it.
inline double tkr_quot(double a, double b) {
#ifdef __AVX512F__
  const __m128d av = _mm_set_sd(a);
  const __m128d bv = _mm_set_sd(b);
  const double ma = _mm_cvtsd_f64(_mm_getmant_sd(av, av, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src));
  const double mb = _mm_cvtsd_f64(_mm_getmant_sd(bv, bv, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src));
  const double ea = _mm_cvtsd_f64(_mm_getexp_sd(av, av));
  const double eb = _mm_cvtsd_f64(_mm_getexp_sd(bv, bv));
  const double r0 = simd::rcp28(mb);
  const double r1 = simd::sfma(r0, simd::sfma(-mb, r0, 1.0), r0);
  const double q0 = ma * r0;
  const double q1 = simd::sfma(simd::sfma(-q0, mb, ma), r1, q0);
  return _mm_cvtsd_f64(_mm_scalef_sd(_mm_set_sd(q1), _mm_set_sd(ea - eb)));
#else
  return a / b;
#endif
}

// sqrt(s) from the reciprocal-square-root seed with one coupled Newton step
// and a final residual correction; small arguments are scaled by 2^108 into
// the seed's comfortable range first. Exact cases go through a fix-up.
inline double tkr_sqrt(double s) {
#ifdef __AVX512F__
  if (s == 0.0 || s == 1.0) return s;
  if (!(s > 0.0)) return __builtin_nan("");
  if (s == __builtin_inf()) return s;
  const bool small = s < 0.5;
  const double sp = small ? s * 0x1p108 : s;
  const double y = rsqrt_seed(sp);
  double g = sp * y;
  double p = y * 0.5;
  const double e = simd::sfma(-g, p, 0.5);
  g = simd::sfma(g, e, g);
  p = simd::sfma(p, e, p);
  const double d = simd::sfma(-g, g, sp);
  const double r = simd::sfma(d, p, g);
  return small ? r * 0x1p-54 : r;
#else
  return __builtin_sqrt(s);
#endif
}

template <class P>
inline typename P::T quot(typename P::T a, typename P::T b) {
  if constexpr (P::tkr) {
    return tkr_quot(a, b);
  } else {
    return a / b;
  }
}
template <class P>
inline typename P::T root(typename P::T s) {
  if constexpr (P::tkr) {
    return tkr_sqrt(s);
  } else {
    return std::sqrt(s);
  }
}
// a*b + c, rounded once when F.
template <bool F, class T>
inline T madd(T a, T b, T c) {
  if constexpr (F) {
    return simd::sfma(a, b, c);
  } else {
    return a * b + c;
  }
}
template <bool F, class V>
inline V vmadd(V a, V b, V c) {
  if constexpr (F) {
    return simd::fma(a, b, c);
  } else {
    return simd::add(simd::mul(a, b), c);
  }
}

// ||x|| as a scaled sum of squares; zeros are skipped, a NaN is not.
template <class P>
inline typename P::T norm(const typename P::T* x, int64_t r) {
  using T = typename P::T;
  T scale = T(0), ssq = T(1);
  for (int64_t l = 0; l < r; ++l) {
    if (x[l] == T(0)) continue;
    const T a = std::fabs(x[l]);
    if (scale < a) {
      const T q = quot<P>(scale, a);
      ssq = madd<P::fused>(ssq * q, q, T(1));
      scale = a;
    } else {
      const T q = quot<P>(a, scale);
      ssq = madd<P::fused>(q, q, ssq);
    }
  }
  return scale * root<P>(ssq);
}

// beta = -+sqrt(alpha^2 + xnorm^2) without overflow: minus for alpha >= 0
// (a negative zero included), plus otherwise (alpha < 0 or a NaN).
template <class P>
inline typename P::T signed_beta(typename P::T alpha, typename P::T xnorm) {
  using T = typename P::T;
  const T aa = std::fabs(alpha);
  const T w = aa > xnorm ? aa : xnorm;
  const T z = aa > xnorm ? xnorm : aa;
  T h = w;
  if (!(z == T(0))) {
    const T q = quot<P>(z, w);
    h = w * root<P>(madd<P::fused>(q, q, T(1)));
  }
  return alpha >= T(0) ? -h : h;
}

// x(l) := x(l) * s.
template <class P, bool Vec>
inline void scale(typename P::T* x, int64_t r, typename P::T s) {
  using V = typename P::V;
  constexpr int64_t W = V::lanes;
  int64_t l = 0;
  if constexpr (Vec) {
    const V sv = simd::broadcast<V>(s);
    for (; l + W <= r; l += W) simd::storeu(x + l, simd::mul(simd::loadu<V>(x + l), sv));
    if (l < r) simd::store_partial(x + l, simd::mul(simd::load_partial<V>(x + l, r - l), sv), r - l);
    return;
  }
  for (; l < r; ++l) x[l] = x[l] * s;
}

// x(l) := x(l) / d. The tkr general loop multiplies by the refined
// reciprocal of d instead, unless that reciprocal is zero or a NaN.
template <class P, bool Vec>
inline void divide(typename P::T* x, int64_t r, typename P::T d) {
  using T = typename P::T;
  using V = typename P::V;
  constexpr int64_t W = V::lanes;
  if constexpr (Vec) {
    if constexpr (P::tkr) {
      const T r0 = simd::rcp28(d);
      const T r1 = simd::sfma(r0, simd::sfma(-d, r0, T(1)), r0);
      if (!(r1 == T(0)) && r1 == r1) return scale<P, true>(x, r, r1);
    }
    const V dv = simd::broadcast<V>(d);
    int64_t l = 0;
    for (; l + W <= r; l += W) simd::storeu(x + l, vdiv(simd::loadu<V>(x + l), dv));
    if (l < r) simd::store_partial(x + l, vdiv(simd::load_partial<V>(x + l, r - l), dv), r - l);
    return;
  }
  for (int64_t l = 0; l < r; ++l) x[l] = quot<P>(x[l], d);
}

// sum(v(l) * c(l)), l < len, grouped as D says.
template <class P, class D>
inline typename P::T dot(const typename P::T* v, const typename P::T* c, int64_t len) {
  using T = typename P::T;
  int64_t l = 0;
  T sum = T(0);
  if constexpr (D::lanes > 0) {
    using V = typename P::V;
    constexpr int64_t W = D::lanes;
    constexpr int64_t B = D::big;
    V s = simd::zero<V>();
    if (len >= B * W) {
      V acc[B];
      for (int64_t b = 0; b < B; ++b) acc[b] = simd::zero<V>();
      for (; l + B * W <= len; l += B * W)
        for (int64_t b = 0; b < B; ++b)
          acc[b] = vmadd<D::big_fused>(simd::loadu<V>(v + l + b * W), simd::loadu<V>(c + l + b * W),
                                       acc[b]);
      for (int64_t w = 1; w < B; w *= 2)
        for (int64_t b = 0; b + w < B; b += 2 * w) acc[b] = simd::add(acc[b], acc[b + w]);
      s = acc[0];
    }
    if constexpr (D::mid > 0) {
      for (; l + W <= len; l += W)
        s = vmadd<D::mid_fused>(simd::loadu<V>(v + l), simd::loadu<V>(c + l), s);
      if (D::mid == 2 && l < len) {
        s = vmadd<D::mid_fused>(simd::load_partial<V>(v + l, len - l),
                                simd::load_partial<V>(c + l, len - l), s);
        l = len;
      }
    }
    sum = simd::hsum<simd::hs_halves>(s);
  }
  if constexpr (D::single_fused) {
    for (; l < len; ++l) sum = simd::sfma(v[l], c[l], sum);
  } else if constexpr (D::odd_last_fused) {
    const int64_t plain = (len & 1) ? len - 1 : len;
    for (; l < plain; ++l) sum = sum + v[l] * c[l];
    if (l < len) sum = simd::sfma(v[l], c[l], sum);
  } else {
    for (; l < len; ++l) sum = sum + v[l] * c[l];
  }
  return sum;
}

// c(l) := c(l) + v(l) * t.
template <class P, bool Vec>
inline void update(typename P::T* c, const typename P::T* v, int64_t len, typename P::T t) {
  using V = typename P::V;
  constexpr int64_t W = V::lanes;
  int64_t l = 0;
  if constexpr (Vec) {
    const V tv = simd::broadcast<V>(t);
    for (; l + W <= len; l += W)
      simd::storeu(c + l, vmadd<P::fused>(simd::loadu<V>(v + l), tv, simd::loadu<V>(c + l)));
    if (l < len)
      simd::store_partial(c + l,
                          vmadd<P::fused>(simd::load_partial<V>(v + l, len - l), tv,
                                          simd::load_partial<V>(c + l, len - l)),
                          len - l);
    return;
  }
  for (; l < len; ++l) c[l] = madd<P::fused>(v[l], t, c[l]);
}

// The factorisation of an M x N matrix, k = min(M, N) >= 1; Fixed > 0 is the
// order of a square matrix known at compile time (scalar code).
template <class P, int Fixed>
inline void factor(int64_t m_, int64_t n_, typename P::T* a, int64_t lda, typename P::T* tau,
                   typename P::T* work) {
  using T = typename P::T;
  using D = typename std::conditional<Fixed == 0, typename P::dot, typename P::square_dot>::type;
  constexpr bool vec = Fixed == 0;
  const int64_t m = Fixed ? Fixed : m_;
  const int64_t n = Fixed ? Fixed : n_;
  const int64_t k = m < n ? m : n;
  for (int64_t i = 0; i < k; ++i) {
    T* col = a + i * lda + i;  // alpha = col[0], x = col[1 .. r]
    T* x = col + 1;
    const int64_t r = m - i - 1;
    // Generate H(i).
    T t = T(0);
    if (r > 0) {
      T xnorm = norm<P>(x, r);
      if (!(xnorm == T(0))) {
        T alpha = col[0];
        T beta = signed_beta<P>(alpha, xnorm);
        const T smin = quot<P>(lamch<T>::get("s"), lamch<T>::get("e"));
        int64_t knt = 0;
        if (std::fabs(beta) < smin) {
          const T rs = quot<P>(T(1), smin);
          do {
            ++knt;
            scale<P, vec>(x, r, rs);
            beta = beta * rs;
            alpha = alpha * rs;
            col[0] = alpha;
          } while (std::fabs(beta) < smin);
          xnorm = norm<P>(x, r);
          beta = signed_beta<P>(alpha, xnorm);
        }
        t = quot<P>(beta - alpha, beta);
        divide<P, vec>(x, r, alpha - beta);
        for (int64_t j = 0; j < knt; ++j) beta = beta * smin;
        col[0] = beta;
      }
    }
    tau[i] = t;
    // Apply H(i) to columns i+1 .. N, rows i .. M, whatever its scalar.
    const int64_t nc = n - i - 1;
    if (nc <= 0) continue;
    const T kept = col[0];
    col[0] = T(1);
    for (int64_t j = 0; j < nc; ++j) work[j] = dot<P, D>(col, col + (j + 1) * lda, r + 1);
    const T ntau = -t;
    for (int64_t j = 0; j < nc; ++j) update<P, vec>(col + (j + 1) * lda, col, r + 1, work[j] * ntau);
    col[0] = kept;
  }
}

template <class P>
inline void body(int64_t m, int64_t n, typename P::T* a, int64_t lda, typename P::T* tau,
                 typename P::T* work, int64_t lwork, int64_t* info) {
  using T = typename P::T;
  *info = 0;
  const int64_t ws = n > 1 ? n : 1;
  if (lwork == -1) {
    work[0] = static_cast<T>(ws);
    return;
  }
  if (m == n && n <= 5) {
    switch (n) {
      case 1:
        tau[0] = T(0);
        work[0] = T(1);
        return;
      case 2:
        factor<P, 2>(m, n, a, lda, tau, work);
        break;
      case 3:
        factor<P, 3>(m, n, a, lda, tau, work);
        break;
      case 4:
        factor<P, 4>(m, n, a, lda, tau, work);
        break;
      case 5:
        factor<P, 5>(m, n, a, lda, tau, work);
        break;
      default:
        return;  // N <= 0: only INFO
    }
    work[0] = static_cast<T>(n);
    return;
  }
  if (m > 0 && n > 0) factor<P, 0>(m, n, a, lda, tau, work);
  work[0] = static_cast<T>(ws);
}

}  // namespace qr_small
QVN_TARGET_NS_END

// One member: the body under its target's name and the entry that reads the
// by-address sizes.
#define QVN_GEQRF_SMALL_MEMBER(prec, T, target, policy)                                       \
  void prec##geqrf_small_body_##target(int64_t m, int64_t n, T* a, int64_t lda, T* tau,       \
                                       T* work, int64_t lwork, int64_t* info) {               \
    qr_small::body<policy>(m, n, a, lda, tau, work, lwork, info);                             \
  }                                                                                           \
  void prec##geqrf_small_##target(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, \
                                  T* tau, T* work, const int64_t* lwork, int64_t* info) {     \
    prec##geqrf_small_body_##target(*m, *n, a, *lda, tau, work, *lwork, info);                \
  }

// The small-matrix LU kernels of CGETRF, one template for every CPU target.
//
// A = P*L*U by the right-looking unblocked elimination, pivots by the
// measure |Re| + |Im|, for max(M, N) <= 16. The members differ only in their
// policy:
//   V       the target's widest float vector; a complex element takes two
//           lanes (real part in the even one), so V holds V::lanes / 2
//   group   vectors of rows whose multipliers stay in registers while the
//           update walks the trailing columns (more on the narrow targets,
//           so each broadcast of a pivot-row element feeds enough work)
//   fused   complex products a*b take a.re*b.re and a.re*b.im exact inside
//           a fused multiply-add, the a.im products rounded first (else all
//           four products rounded, then added)
//   spdiv   the divide branch of the general road works in scaled single
//           precision (else, and on the fixed orders always, in double)
//   tkr     that single-precision quotient comes from the reciprocal seed
//           with one residual correction (simd/rcp28.h)
// The reciprocal of the pivot is always formed in double. The update
// product is rounded, then subtracted, on every member. The leading factor
// of a product is the column element (the entry being scaled, the
// multiplier of an update) everywhere, so the vector lanes give the bits of
// the scalar loop.
//
// Roads: order 1 is trivial; square orders 2 to 7 are the general road
// instantiated for their order (scalar pivot search, division in double;
// 2 to 4 unrolled step by step, 5 to 7 with fixed trip counts); every other
// shape takes the general road with the vector pivot search. The fixed
// orders work in place like the general road: their results are the same
// bits, and a matrix held in registers would need lane shuffles for the
// interchanges on every target. Only rows 1..M of columns 1..N are touched; no
// argument is checked (the entry layer did).
#pragma once

#include <cmath>
#include <cstdint>

#include "lapack/lapack.h"
#include "lapack/lu/dgetrf_small_kernel.h"
#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/ops_select.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace lu_small_c {

template <class Vec, int Group, bool Fused, bool SpDiv, bool Tkr>
struct cpolicy {
  using V = Vec;
  static constexpr int group = Group;
  static constexpr bool fused = Fused;
  static constexpr bool spdiv = SpDiv;
  static constexpr bool tkr = Tkr;
};

struct cf {
  float re, im;
};

inline float measure(cf z) { return std::fabs(z.re) + std::fabs(z.im); }
inline bool is_zero(cf z) { return z.re == 0.0f && z.im == 0.0f; }

// 1/p in double: the numerator (1, 0)*conj(p) with its products by 1 and 0
// kept, so an infinite part gives NaN in both parts.
inline cf recip(cf p) {
  const double pr = p.re, pi = p.im;
  const double d = pr * pr + pi * pi;
  const double nr = 1.0 * pr + 0.0 * pi;
  const double ni = 0.0 * pr - 1.0 * pi;
  return {static_cast<float>(nr / d), static_cast<float>(ni / d)};
}

// x/p in double, rounded to single at the end.
inline cf div_double(cf x, cf p) {
  const double pr = p.re, pi = p.im, xr = x.re, xi = x.im;
  const double d = pr * pr + pi * pi;
  return {static_cast<float>((pr * xr + pi * xi) / d), static_cast<float>((pr * xi - pi * xr) / d)};
}

// floor(log2 |x|): zero -inf, infinity +inf, NaN NaN.
inline float expo(float x) {
  if (std::isnan(x)) return x;
  if (x == 0.0f) return -__builtin_inff();
  if (std::isinf(x)) return __builtin_inff();
  return static_cast<float>(std::ilogb(x));
}

// x/p in single precision with the pivot scaled near 1 and the products by
// its imaginary part compensated.
template <class P>
inline cf div_single(cf x, cf p) {
  const float ere = expo(p.re), eim = expo(p.im);
  const float e = (std::isnan(ere) || std::isnan(eim)) ? ere + eim : (ere > eim ? ere : eim);
  const bool fin = std::isfinite(e);
  const int s = fin ? static_cast<int>(e) : 0;
  const cf q = fin ? cf{std::ldexp(p.re, -s), std::ldexp(p.im, -s)} : p;
  const float d = q.re * q.re + q.im * q.im;
  const float t1 = q.im * x.im, t2 = q.im * x.re;
  const float e1 = simd::sfma(q.im, x.im, -t1), e2 = simd::sfma(q.im, x.re, -t2);
  const float nr = simd::sfma(x.re, q.re, t1) + e1;
  const float ni = simd::sfma(x.im, q.re, -t2) - e2;
  cf r;
  if constexpr (P::tkr) {
#ifdef __AVX512F__
    r = {lu_small::tkr_quot(nr, d), lu_small::tkr_quot(ni, d)};
#endif
  } else {
    r = {nr / d, ni / d};
  }
  if (fin) r = {std::ldexp(r.re, -s), std::ldexp(r.im, -s)};
  if (std::isnan(r.re) && std::isnan(r.im) && (std::isinf(x.re) || std::isinf(x.im)) &&
      !std::isnan(x.re) && !std::isnan(x.im) && std::isfinite(p.re) && std::isfinite(p.im)) {
    const float sr = std::copysign(1.0f, x.re), si = std::copysign(1.0f, x.im);
    const float inf = __builtin_inff();
    r = {inf * simd::sfma(sr, p.re, p.im * si), inf * simd::sfma(si, p.re, -(p.im * sr))};
  }
  return r;
}

// ---- vector pieces ----------------------------------------------------------

// Elements per vector.
template <class V>
constexpr int64_t per_vec = V::lanes / 2;

// x*b for the elements x of a vector (the leading factor, given split as
// xre = its real parts in both lanes, xim = its imaginary parts) and one
// complex b, given as b = (b.re, b.im) and bs = (b.im, b.re) pairs.
template <class P, class V>
QVN_SIMD_INLINE V cprod(V xre, V xim, V b, V bs) {
  if constexpr (P::fused) {
    return simd::fmaddsub(xre, b, simd::mul(xim, bs));
  } else {
    return simd::addsub(simd::mul(xre, b), simd::mul(xim, bs));
  }
}

// cnt elements at x times r.
template <class P>
inline void scale_by(float* x, int64_t cnt, cf r) {
  using V = typename P::V;
  constexpr int64_t h = per_vec<V>;
  const V b = simd::broadcast_pair<V>(r.re, r.im);
  const V bs = simd::broadcast_pair<V>(r.im, r.re);
  int64_t i = 0;
  for (; i + h <= cnt; i += h) {
    const V v = simd::loadu<V>(x + 2 * i);
    simd::storeu(x + 2 * i, cprod<P>(simd::dup_re(v), simd::dup_im(v), b, bs));
  }
  if (i < cnt) {
    const V v = simd::load_cn<V>(x + 2 * i, cnt - i);
    simd::store_cn(x + 2 * i, cprod<P>(simd::dup_re(v), simd::dup_im(v), b, bs), cnt - i);
  }
}

// One group of rows of the trailing update: NV vectors of multipliers from
// l (first scaled in place by *r when r is given: the multipliers of this
// step then never make a round trip through memory) are split once and kept
// in registers; for each of the ncols columns,
// a(i, j) -= l(i) * u(j), u(j) being the pivot-row element of that column.
// The last vector holds T elements when T > 0 and is whole when T = 0.
// col2 is the column stride in floats.
template <class P, int NV, int T>
QVN_SIMD_INLINE void update_rows(float* a, float* l, const float* u, int64_t col2, int64_t ncols, const cf* r) {
  using V = typename P::V;
  constexpr int64_t w = 2 * per_vec<V>;
  constexpr int64_t c = T;
  V xre[NV], xim[NV];
  for (int b = 0; b < NV; ++b) {
    const bool part = T != 0 && b == NV - 1;
    V x = part ? simd::load_cn<V>(l + w * b, c) : simd::loadu<V>(l + w * b);
    if (r) {
      x = cprod<P>(simd::dup_re(x), simd::dup_im(x), simd::broadcast_pair<V>(r->re, r->im),
                   simd::broadcast_pair<V>(r->im, r->re));
      if (part) {
        simd::store_cn(l + w * b, x, c);
      } else {
        simd::storeu(l + w * b, x);
      }
    }
    xre[b] = simd::dup_re(x);
    xim[b] = simd::dup_im(x);
  }
  for (int64_t j = 0; j < ncols; ++j) {
    float* y = a + j * col2;
    const V ub = simd::broadcast_c<V>(u + j * col2);
    const V us = simd::swap_pairs(ub);
    for (int b = 0; b < NV; ++b) {
      if (T != 0 && b == NV - 1) {
        const V v = simd::load_cn<V>(y + w * b, c);
        simd::store_cn(y + w * b, simd::sub(v, cprod<P>(xre[b], xim[b], ub, us)), c);
      } else {
        const V v = simd::loadu<V>(y + w * b);
        simd::storeu(y + w * b, simd::sub(v, cprod<P>(xre[b], xim[b], ub, us)));
      }
    }
  }
}

// A group ending in a partial vector of t elements: one instance per count,
// so the moves of the partial vector are fixed.
template <class P, int NV, int T>
QVN_SIMD_INLINE void update_tail(int64_t t, float* a, float* l, const float* u, int64_t col2, int64_t ncols,
                        const cf* r) {
  using V = typename P::V;
  if constexpr (T < per_vec<V>) {
    if (t != T) return update_tail<P, NV, T + 1>(t, a, l, u, col2, ncols, r);
    update_rows<P, NV, T>(a, l, u, col2, ncols, r);
  }
}

// The rows left after the whole groups: F whole vectors and a tail of t.
template <class P, int F>
QVN_SIMD_INLINE void update_rest(int64_t f, int64_t t, float* a, float* l, const float* u, int64_t col2,
                        int64_t ncols, const cf* r) {
  if constexpr (F < P::group) {
    if (f != F) return update_rest<P, F + 1>(f, t, a, l, u, col2, ncols, r);
    if (t > 0) {
      update_tail<P, F + 1, 1>(t, a, l, u, col2, ncols, r);
    } else if constexpr (F > 0) {
      update_rows<P, F, 0>(a, l, u, col2, ncols, r);
    }
  }
}

// Step k's update: rows k+1..M-1 of columns k+1..N-1 (ncols > 0), the
// multipliers first scaled by *r when r is given. lk points at A(k+1, k).
template <class P>
QVN_SIMD_INLINE void update(float* lk, int64_t col2, int64_t cnt, int64_t ncols, const cf* r) {
  using V = typename P::V;
  constexpr int64_t h = per_vec<V>;
  constexpr int64_t gh = P::group * h;
  float* a = lk + col2;
  const float* u = a - 2;
  int64_t i = 0;
  for (; i + gh <= cnt; i += gh) update_rows<P, P::group, 0>(a + 2 * i, lk + 2 * i, u, col2, ncols, r);
  const int64_t rest = cnt - i;
  update_rest<P, 0>(rest / h, rest % h, a + 2 * i, lk + 2 * i, u, col2, ncols, r);
}

// First row of k..M-1 of the column c with the largest measure, by strictly
// greater steps from row k (ties keep the upper row; a NaN measure is never
// taken below the diagonal and stays the pivot on it).
inline int64_t pivot_row(const cf* c, int64_t k, int64_t m) {
  int64_t p = k;
  float best = measure(c[k]);
  for (int64_t i = k + 1; i < m; ++i) {
    const float v = measure(c[i]);
    if (v > best) {
      best = v;
      p = i;
    }
  }
  return p;
}

// The same search at the vector width: each element's measure sits in both
// its lanes; every lane keeps its running maximum (from the diagonal's) and
// the row where it last grew strictly. The largest maximum wins, the
// smallest row among the lanes that hold it; a NaN diagonal keeps row k.
// The rows after the last whole vector come in as one zero-padded vector
// (a measure of 0 never beats the maximum). Rows travel as floats (exact).
template <class P>
inline int64_t pivot_row_vector(const float* col, int64_t k, int64_t m) {
  using V = typename P::V;
  constexpr int64_t h = per_vec<V>;
  const cf* c = reinterpret_cast<const cf*>(col);
  if (m - k - 1 < h) return pivot_row(c, k, m);
  const float diag = measure(c[k]);
  V best = simd::broadcast<V>(diag);
  V row = simd::broadcast<V>(static_cast<float>(k));
  alignas(64) float start[V::lanes];
  for (int l = 0; l < V::lanes; ++l) start[l] = static_cast<float>(k + 1 + l / 2);
  V rows = simd::loadu<V>(start);
  const V step = simd::broadcast<V>(static_cast<float>(h));
  auto look = [&](V v) {
    const V x = simd::abs(v);
    const V ms = simd::add(x, simd::swap_pairs(x));
    row = simd::select_gt(ms, best, rows, row);
    best = simd::select_gt(ms, best, ms, best);
    rows = simd::add(rows, step);
  };
  int64_t i = k + 1;
  for (; i + h <= m; i += h) look(simd::loadu<V>(col + 2 * i));
  if (i < m) look(simd::load_cn<V>(col + 2 * i, m - i));
  if (std::isnan(diag)) return k;  // every lane kept its NaN start and row k
  alignas(64) float lb[V::lanes], lr[V::lanes];
  simd::to_lanes(lb, best);
  simd::to_lanes(lr, row);
  // No lane holds a NaN now: the largest value first, then the smallest
  // row holding it, both without branches on the data.
  float max = lb[0];
  for (int l = 2; l < V::lanes; l += 2) max = lb[l] > max ? lb[l] : max;
  // (A lane that never grew holds the diagonal's value with row k.)
  float p = static_cast<float>(m);
  for (int l = 0; l < V::lanes; l += 2) p = lb[l] == max && lr[l] < p ? lr[l] : p;
  return static_cast<int64_t>(p);
}

// Step k of the elimination: pivot search, interchange, scaling and the
// trailing update. Fixed: the square order (M = N = Fixed) of a fixed-order
// road, which searches with scalar code and divides in double; 0 on the
// general road. inf: the first zero pivot's step so far.
template <class P, int Fixed>
QVN_SIMD_INLINE void step(int64_t k, int64_t m, int64_t n, float* af, int64_t lda, int64_t* ipiv,
                          int64_t& inf, float sfmin) {
  cf* a = reinterpret_cast<cf*>(af);
  const int64_t col2 = 2 * lda;
  cf* ck = a + k * lda;
  const int64_t p = Fixed ? pivot_row(ck, k, m) : pivot_row_vector<P>(af + k * col2, k, m);
  ipiv[k] = p + 1;
  cf r{0.0f, 0.0f};
  bool by_recip = false;
  if (is_zero(ck[p])) {
    if (inf == 0) inf = k + 1;
  } else {
    if (p != k) {
      for (int64_t j = 0; j < n; ++j) {
        cf* c = a + j * lda;
        const cf t = c[k];
        c[k] = c[p];
        c[p] = t;
      }
    }
    const cf d = ck[k];
    if (sfmin < measure(d)) {
      r = recip(d);
      by_recip = true;
    } else {
      for (int64_t i = k + 1; i < m; ++i)
        ck[i] = (P::spdiv && !Fixed) ? div_single<P>(ck[i], d) : div_double(ck[i], d);
    }
  }
  float* lk = af + k * col2 + 2 * (k + 1);
  if (k + 1 < m && k + 1 < n) {
    update<P>(lk, col2, m - k - 1, n - k - 1, by_recip ? &r : nullptr);
  } else if (by_recip) {
    scale_by<P>(lk, m - k - 1, r);
  }
}

// Steps K.. of a fixed order, unrolled: every count is a constant.
template <class P, int N, int K>
QVN_SIMD_INLINE void steps_from(float* a, int64_t lda, int64_t* ipiv, int64_t& inf, float sfmin) {
  if constexpr (K < N) {
    step<P, N>(K, N, N, a, lda, ipiv, inf, sfmin);
    steps_from<P, N, K + 1>(a, lda, ipiv, inf, sfmin);
  }
}

// The general road (Fixed = 0), and square orders 2 to 7 with Fixed their
// order: 2 to 4 fully unrolled, 5 to 7 with fixed bounds.
template <class P, int Fixed>
inline void general(int64_t m_, int64_t n_, float* af, int64_t lda, int64_t* ipiv, int64_t* info) {
  const int64_t m = Fixed ? Fixed : m_;
  const int64_t n = Fixed ? Fixed : n_;
  int64_t inf = 0;
  *info = 0;
  const float sfmin = SLAMCH("S");
  if constexpr (Fixed >= 2 && Fixed <= 4) {
    steps_from<P, Fixed, 0>(af, lda, ipiv, inf, sfmin);
  } else {
    const int64_t mn = m < n ? m : n;
    for (int64_t k = 0; k < mn; ++k) step<P, Fixed>(k, m, n, af, lda, ipiv, inf, sfmin);
  }
  *info = inf;
}

template <class P>
inline void cgetrf_small(const int64_t* m_, const int64_t* n_, float* a, const int64_t* lda_,
                         int64_t* ipiv, int64_t* info) {
  const int64_t m = *m_, n = *n_, lda = *lda_;
  if (m == n) {
    switch (m) {
      case 1:
        ipiv[0] = 1;
        *info = is_zero(*reinterpret_cast<const cf*>(a)) ? 1 : 0;
        return;
      case 2:
        return general<P, 2>(m, n, a, lda, ipiv, info);
      case 3:
        return general<P, 3>(m, n, a, lda, ipiv, info);
      case 4:
        return general<P, 4>(m, n, a, lda, ipiv, info);
      case 5:
        return general<P, 5>(m, n, a, lda, ipiv, info);
      case 6:
        return general<P, 6>(m, n, a, lda, ipiv, info);
      case 7:
        return general<P, 7>(m, n, a, lda, ipiv, info);
      default:
        break;
    }
  }
  general<P, 0>(m, n, a, lda, ipiv, info);
}

}  // namespace lu_small_c
QVN_TARGET_NS_END

#define QVN_CGETRF_SMALL_MEMBER(name, policy)                                                 \
  void name(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, int64_t* ipiv, \
            int64_t* info) {                                                                 \
    lu_small_c::cgetrf_small<policy>(m, n, a, lda, ipiv, info);                              \
  }

// The CTRMM case kernels of the def target and the reproducible mode: one
// diagonal block of A (at most 32 rows on the left, 16 columns on the right
// from the diagonal-block layer; no limit is assumed) times one piece of B,
// in place, alpha applied last to every element with no test for zero or
// one. Single precision throughout, no fused steps: a complex product is
// (xr*yr - xi*yi, xr*yi + xi*yr) with four rounded products.
//
// Every element's value is fixed by the order in which its terms are added,
// and rows (right side) or columns (left side) that share an order are
// computed side by side: the kernels are written once over a lane type V,
// float for one element or simd::f32x4 for four, and the lanes of a vector
// follow exactly the scalar sequence.
//
// Right side: columns in the order that leaves the columns a result needs
// untouched; every row alike, except that the last m mod 4 rows ("leftover"
// rows) add the two imaginary products of a term in the other order
// (term-by-term sums) or collect their first eight-term runs apart (paired
// sums). Left side: rows in groups of four from the end where nothing is
// needed, the group's own terms summed first, then the rest in two
// interleaved partial sums; the def kernels for op N (A upper) and op T let
// the alignment of one address shift that pairing by one term or drop it.
#pragma once

#include <cstdint>

#include "blas3/c/ctrmm.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace ctrmm_case {

using simd::f32x4;

// ---- the lane type -----------------------------------------------------------------------
QVN_SIMD_INLINE float ad(float x, float y) { return x + y; }
QVN_SIMD_INLINE float sb(float x, float y) { return x - y; }
QVN_SIMD_INLINE float ml(float x, float y) { return x * y; }
QVN_SIMD_INLINE f32x4 ad(f32x4 x, f32x4 y) { return simd::add(x, y); }
QVN_SIMD_INLINE f32x4 sb(f32x4 x, f32x4 y) { return simd::sub(x, y); }
QVN_SIMD_INLINE f32x4 ml(f32x4 x, f32x4 y) { return simd::mul(x, y); }

template <class V>
struct cv {
  V re, im;
};

template <class V>
QVN_SIMD_INLINE cv<V> cmul(cv<V> x, cv<V> y) {
  return {sb(ml(x.re, y.re), ml(x.im, y.im)), ad(ml(x.re, y.im), ml(x.im, y.re))};
}
template <class V>
QVN_SIMD_INLINE cv<V> cadd(cv<V> x, cv<V> y) {
  return {ad(x.re, y.re), ad(x.im, y.im)};
}

// Loads and stores of V's lanes: lane t at p + t*step (in floats).
template <class V>
struct io;
template <>
struct io<float> {
  static QVN_SIMD_INLINE float splat(float x) { return x; }
  static QVN_SIMD_INLINE cv<float> ld(const float* p, int64_t) { return {p[0], p[1]}; }
  static QVN_SIMD_INLINE void st(float* p, int64_t, cv<float> x) { p[0] = x.re, p[1] = x.im; }
};
template <>
struct io<f32x4> {
  static QVN_SIMD_INLINE f32x4 splat(float x) { return simd::broadcast<f32x4>(x); }
  static QVN_SIMD_INLINE cv<f32x4> ld(const float* p, int64_t step) {
    if (step == 2) {
      const f32x4 lo = simd::loadu<f32x4>(p), hi = simd::loadu<f32x4>(p + 4);
      return {simd::even_lanes(lo, hi), simd::odd_lanes(lo, hi)};
    }
    return {simd::lanes4(p[0], p[step], p[2 * step], p[3 * step]),
            simd::lanes4(p[1], p[step + 1], p[2 * step + 1], p[3 * step + 1])};
  }
  static QVN_SIMD_INLINE void st(float* p, int64_t step, cv<f32x4> x) {
    if (step == 2) {
      simd::storeu(p, simd::unpack_lo(x.re, x.im));
      simd::storeu(p + 4, simd::unpack_hi(x.re, x.im));
      return;
    }
    float r[4], i[4];
    simd::to_lanes(r, x.re);
    simd::to_lanes(i, x.im);
    for (int t = 0; t < 4; ++t) p[t * step] = r[t], p[t * step + 1] = i[t];
  }
};

template <class V>
QVN_SIMD_INLINE cv<V> splat(const float* p) {
  return {io<V>::splat(p[0]), io<V>::splat(p[1])};
}
template <class V>
QVN_SIMD_INLINE cv<V> splat_conj(const float* p, bool conj) {
  return {io<V>::splat(p[0]), io<V>::splat(conj ? -p[1] : p[1])};
}
template <class V>
QVN_SIMD_INLINE cv<V> zero() {
  return {io<V>::splat(0.0f), io<V>::splat(0.0f)};
}

enum op_kind : int { op_n = 0, op_t = 1, op_c = 2 };

// ---- right side ------------------------------------------------------------------------------
//
// The rows [i, i + lanes) of every column, in column order. Grouped: the
// rows below 4*floor(m/4).
template <int Op, class V, bool Grouped>
QVN_SIMD_INLINE void right_rows(int64_t i, int64_t N, const float* alpha, const float* a,
                                int64_t la, float* b, int64_t lb, bool up, bool nu) {
  const bool op_lower = (Op == op_n) != up;
  // Term-by-term sums for op N and for op C with a unit diagonal; paired
  // sums otherwise.
  const bool paired = Op == op_t || (Op == op_c && nu);
  auto coef = [&](int64_t l, int64_t j) {
    return Op == op_n ? splat<V>(a + 2 * (l + j * la))
                      : splat_conj<V>(a + 2 * (j + l * la), Op == op_c);
  };
  auto B = [&](int64_t l) { return io<V>::ld(b + 2 * (i + l * lb), 2); };
  const cv<V> al = splat<V>(alpha);
  for (int64_t c = 0; c < N; ++c) {
    const int64_t j = op_lower ? c : N - 1 - c;
    const int64_t R = op_lower ? N - 1 - j : j;
    auto L = [&](int64_t t) { return op_lower ? j + 1 + t : j - 1 - t; };
    const cv<V> bj = B(j);
    cv<V> s = nu ? cmul(bj, coef(j, j)) : bj;
    if (!paired) {
      for (int64_t t = 0; t < R; ++t) {
        const int64_t l = L(t);
        const cv<V> x = B(l), y = coef(l, j);
        s.re = sb(ad(s.re, ml(x.re, y.re)), ml(x.im, y.im));
        if (Grouped) s.im = ad(ad(s.im, ml(x.re, y.im)), ml(x.im, y.re));
        else s.im = ad(ad(s.im, ml(x.im, y.re)), ml(x.re, y.im));
      }
    } else {
      auto p = [&](int64_t t) { return cmul(B(L(t)), coef(L(t), j)); };
      int64_t t = 0;
      // Leftover rows collect their whole eight-term runs first.
      if (!Grouped && R >= 8) {
        cv<V> v = zero<V>();
        for (; t < 8 * (R / 8); t += 2) s = cadd(s, p(t)), v = cadd(v, p(t + 1));
        s = cadd(s, v);
      }
      if (R - t >= 2) {
        cv<V> v = zero<V>();
        for (; t + 1 < R; t += 2) s = cadd(s, p(t)), v = cadd(v, p(t + 1));
        s = cadd(s, v);
      }
      if (t < R) s = cadd(s, p(t));
    }
    io<V>::st(b + 2 * (i + j * lb), 2, cmul(al, s));
  }
}

template <int Op>
void right_kernel(QVN_CTRMM_CASE_ARGS) {
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb;
  if (M <= 0 || N <= 0) return;
  const bool up = *upper != 0, nu = *nonunit != 0;
  const int64_t g = 4 * (M / 4);
  for (int64_t i = 0; i < g; i += 4)
    right_rows<Op, f32x4, true>(i, N, alpha, a, la, b, lb, up, nu);
  for (int64_t i = g; i < M; ++i) right_rows<Op, float, false>(i, N, alpha, a, la, b, lb, up, nu);
}

// ---- left side, op N and op T -------------------------------------------------------------
//
// How a group's outside terms are paired.
enum pairing : int {
  pair_even,   // u takes V[0], V[2], ...; w takes V[1], V[3], ...
  pair_shift,  // u takes V[0] alone first, then the pairs from V[1]
  pair_none,   // one running sum
};

// The pairing of the def kernels from the alignment of the reference
// address: 16-byte grid even, 8 off it shifted (from three terms), anything
// else single.
QVN_SIMD_INLINE pairing pairing_of(const float* ref, int64_t R) {
  const uintptr_t r = reinterpret_cast<uintptr_t>(ref) & 15;
  if (r == 0) return pair_even;
  if (r == 8 && R >= 3) return pair_shift;
  return pair_none;
}

// Columns [j, j + lanes) of the block.
template <int Op, bool Def, class V>
void left_nt_cols(int64_t j, int64_t M, const float* alpha, const float* a, int64_t la, float* b,
                  int64_t lb, bool up, bool nu) {
  const bool op_upper = (Op == op_n) == up;
  const int64_t f = 4 * (M / 4), q0 = M - f;
  auto Bp = [&](int64_t k) { return b + 2 * (k + j * lb); };
  auto B = [&](int64_t k) { return io<V>::ld(Bp(k), 2 * lb); };
  auto e = [&](int64_t r, int64_t k) {
    return Op == op_n ? splat<V>(a + 2 * (r + k * la)) : splat<V>(a + 2 * (k + r * la));
  };
  auto p = [&](int64_t r, int64_t k) { return cmul(e(r, k), B(k)); };
  auto x_of = [&](int64_t r) { return nu ? cmul(e(r, r), B(r)) : B(r); };
  const cv<V> al = splat<V>(alpha);
  const int64_t groups = M / 4;
  for (int64_t gi = 0; gi < groups; ++gi) {
    const int64_t i = op_upper ? 4 * gi : M - 4 - 4 * gi;
    // The outside rows in visit order.
    const int64_t R = op_upper ? M - i - 4 : i;
    auto Vr = [&](int64_t t) {
      if (op_upper) return i + 4 + t;
      return Op == op_n ? i - 1 - t : t;
    };
    pairing pr = pair_even;
    if (Def && R >= 2) {
      if (Op == op_n && up) pr = pairing_of(Bp(i + 4), R);
      else if (Op == op_t) pr = pairing_of(up ? a + 2 * (i * la) : a + 2 * ((i + 4) + (i + 3) * la), R);
    }
    cv<V> out[4];
    for (int q = 0; q < 4; ++q) {
      const int64_t r = i + q;
      // The group's own terms, nearest first.
      cv<V> T = zero<V>();
      if (op_upper) {
        if (q == 0) T = cadd(cadd(p(r, i + 1), p(r, i + 2)), p(r, i + 3));
        else if (q == 1) T = cadd(p(r, i + 2), p(r, i + 3));
        else if (q == 2) T = p(r, i + 3);
      } else {
        if (q == 3) T = cadd(cadd(p(r, i + 2), p(r, i + 1)), p(r, i));
        else if (q == 2) T = cadd(p(r, i + 1), p(r, i));
        else if (q == 1) T = p(r, i);
      }
      cv<V> s;
      if (R == 0) {
        s = T;
      } else if (R == 1) {
        s = cadd(T, p(r, Vr(0)));
      } else if (pr == pair_none) {
        s = T;
        for (int64_t t = 0; t < R; ++t) s = cadd(s, p(r, Vr(t)));
      } else {
        cv<V> u = T, w = zero<V>();
        int64_t t = 0;
        if (pr == pair_shift) u = cadd(u, p(r, Vr(0))), t = 1;
        for (; t + 1 < R; t += 2) u = cadd(u, p(r, Vr(t))), w = cadd(w, p(r, Vr(t + 1)));
        s = cadd(u, w);
        if (t < R) s = cadd(s, p(r, Vr(t)));
      }
      out[q] = cmul(al, cadd(x_of(r), s));
    }
    for (int q = 0; q < 4; ++q) io<V>::st(Bp(i + q), 2 * lb, out[q]);
  }
  // The leftover rows, each from rows still unchanged.
  if (op_upper) {
    for (int64_t r = f; r < M; ++r) {
      cv<V> X = x_of(r);
      if (r + 1 < M) X = cadd(X, p(r, r + 1));
      if (r + 2 < M) X = cadd(X, p(r, r + 2));
      io<V>::st(Bp(r), 2 * lb, cmul(al, X));
    }
  } else {
    for (int64_t r = q0 - 1; r >= 0; --r) {
      cv<V> X = x_of(r);
      if (r == 2) X = cadd(X, cadd(p(r, 0), p(r, 1)));
      else if (r == 1) X = cadd(X, p(r, 0));
      else X = cadd(X, zero<V>());
      io<V>::st(Bp(r), 2 * lb, cmul(al, X));
    }
  }
}

template <int Op, bool Def>
void left_nt_kernel(QVN_CTRMM_CASE_ARGS) {
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb;
  if (N <= 0 || M <= 0) return;
  const bool up = *upper != 0, nu = *nonunit != 0;
  // Four columns side by side when they share every pairing: always, but
  // for the def op-N kernel (A upper) with an odd ldb, whose reference
  // address alternates between columns.
  const bool wide = lb >= M && !(Def && Op == op_n && up && (lb & 1) != 0);
  int64_t j = 0;
  if (wide)
    for (; j + 4 <= N; j += 4) left_nt_cols<Op, Def, f32x4>(j, M, alpha, a, la, b, lb, up, nu);
  for (; j < N; ++j) left_nt_cols<Op, Def, float>(j, M, alpha, a, la, b, lb, up, nu);
}

// ---- left side, op C --------------------------------------------------------------------------
//
// Columns [j, j + lanes); Two: the two-column road (columns taken in pairs),
// whose sums group a few terms differently from the one-column road.
template <class V, bool Two>
void left_c_cols(int64_t j, int64_t M, const float* alpha, const float* a, int64_t la, float* b,
                 int64_t lb, bool up, bool nu) {
  const int64_t f = 4 * (M / 4), q0 = M - f;
  auto Bp = [&](int64_t k) { return b + 2 * (k + j * lb); };
  auto B = [&](int64_t k) { return io<V>::ld(Bp(k), 2 * lb); };
  auto ca = [&](int64_t k, int64_t r) { return splat_conj<V>(a + 2 * (k + r * la), true); };
  auto Ar = [&](int64_t k, int64_t r) { return splat<V>(a + 2 * (k + r * la)); };
  const cv<V> al = splat<V>(alpha);
  // Conjugate sum term: S += conj(a)*b, real part (S + ar*br) + ai*bi.
  auto term = [&](cv<V>& S, const cv<V>& x, const cv<V>& y, bool whole_re) {
    if (whole_re) S.re = ad(S.re, ad(ml(x.re, y.re), ml(x.im, y.im)));
    else S.re = ad(ad(S.re, ml(x.re, y.re)), ml(x.im, y.im));
    S.im = sb(ad(S.im, ml(x.re, y.im)), ml(x.im, y.re));
  };
  const int64_t groups = M / 4;
  // op(A) = A^H is lower for A upper: groups from the bottom.
  for (int64_t gi = 0; gi < groups; ++gi) {
    const int64_t i = up ? M - 4 - 4 * gi : 4 * gi;
    cv<V> out[4];
    for (int q = 0; q < 4; ++q) {
      const int64_t r = i + q;
      cv<V> S = zero<V>();
      if (up) {
        for (int64_t k = r - 1; k >= 0; --k)
          term(S, Ar(k, r), B(k), Two && !nu && q == 3 && k < i);
      } else {
        for (int64_t k = r + 1; k < M; ++k) term(S, Ar(k, r), B(k), false);
      }
      cv<V> D;
      if (!nu) {
        D = cmul(al, B(r));
      } else {
        const cv<V> cd = ca(r, r);
        if (q == (up ? 1 : 2)) D = cmul(cd, cmul(al, B(r)));
        else D = cmul(cmul(al, cd), B(r));
      }
      out[q] = cadd(D, cmul(al, S));
    }
    for (int q = 0; q < 4; ++q) io<V>::st(Bp(i + q), 2 * lb, out[q]);
  }
  auto x_of = [&](int64_t t) { return nu ? cmul(ca(t, t), B(t)) : B(t); };
  auto c_of = [&](int64_t k, int64_t t) { return cmul(ca(k, t), B(k)); };
  if (up) {
    for (int64_t t = q0 - 1; t >= 0; --t) {
      const cv<V> x = x_of(t);
      cv<V> X = x;
      if (t == 1) {
        X = cadd(x, c_of(0, t));
      } else if (t == 2) {
        if (!Two) {
          X = cadd(x, cadd(c_of(1, t), c_of(0, t)));
        } else {
          const cv<V> c0 = c_of(0, t), c1 = c_of(1, t), a12 = Ar(1, 2), b1 = B(1);
          X.re = ad(ad(c1.re, c0.re), x.re);
          X.im = ad(sb(ad(ml(a12.re, b1.im), c0.im), ml(a12.im, b1.re)), x.im);
        }
      }
      io<V>::st(Bp(t), 2 * lb, cmul(al, X));
    }
  } else {
    for (int64_t t = f; t < M; ++t) {
      const cv<V> x = x_of(t);
      cv<V> X = x;
      if (t < M - 1) {
        const cv<V> av = Ar(t + 1, t), bv = B(t + 1);
        if (!Two) {
          X.re = ad(ad(x.re, ml(av.re, bv.re)), ml(av.im, bv.im));
          X.im = sb(ad(x.im, ml(av.re, bv.im)), ml(av.im, bv.re));
        } else {
          X.re = ad(c_of(t + 1, t).re, x.re);
          X.im = sb(ad(ml(av.re, bv.im), x.im), ml(av.im, bv.re));
        }
        if (t + 2 <= M - 1) X = cadd(X, c_of(t + 2, t));
      }
      io<V>::st(Bp(t), 2 * lb, cmul(al, X));
    }
  }
}

inline void left_c_kernel(QVN_CTRMM_CASE_ARGS) {
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb;
  if (N <= 0 || M <= 0) return;
  const bool up = *upper != 0, nu = *nonunit != 0;
  int64_t j = 0;
  if (N >= 2 && lb != 0) {
    const int64_t pairs_end = 2 * (N / 2);
    if (lb >= M)
      for (; j + 4 <= pairs_end; j += 4) left_c_cols<f32x4, true>(j, M, alpha, a, la, b, lb, up, nu);
    for (; j < pairs_end; ++j) left_c_cols<float, true>(j, M, alpha, a, la, b, lb, up, nu);
  }
  for (; j < N; ++j) left_c_cols<float, false>(j, M, alpha, a, la, b, lb, up, nu);
}

}  // namespace ctrmm_case
QVN_TARGET_NS_END

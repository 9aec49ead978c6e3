// Complex single dot products, CDOTC (sum of conj(x_i) * y_i) and CDOTU (sum
// of x_i * y_i), as templates over the conjugation. The two routines of one
// member read the same elements, form the same products in the same order
// and differ only in the signs of the final combination.
//
// Vectors hold interleaved elements: lane 2j the real part, lane 2j+1 the
// imaginary part of element j. The vector paths keep split products:
//   direct  D += x * y        (xr*yr, xi*yi) per element
//   crossed X += swap(x) * y  (xi*yr, xr*yi) per element
// and apply conjugation and signs only when the sums are finished.
//
// Include only from files compiled for a CPU target.
#pragma once

#include <cstdint>

#include "blas1/kern/reduce.h"
#include "blas1/kern/stream.h"

QVN_TARGET_NS_BEGIN
namespace l1k {

inline void put(float* result, float re, float im) {
  st(result, re);
  st(result + 1, im);
}

// Unsigned negation: INT64_MIN (usable only with n = 1) stays as it is
// instead of overflowing.
inline int64_t neg_inc(int64_t inc) { return static_cast<int64_t>(0 - static_cast<uint64_t>(inc)); }

// Complex element at walk index `at` of interleaved data.
struct cel {
  float re, im;
};
inline cel cld(const float* p, int64_t at) { return {ld(p + 2 * at), ld(p + 2 * at + 1)}; }

// ---- the def and reproducible form: sets (P, Q) -----------------------------
// P collects (xr*yr, xi*yi) per slot; Q for CDOTC (yi*xr, yr*xi), for CDOTU
// (xi*yr, xr*yi). With peel, a contiguous pair is first walked one element at
// a time until the alignment reference (x when both share their offset
// modulo 16, else y) lies on a 16-byte boundary; without the shared offset
// there is no unrolled block and no second set. Finish, per slot first:
//   CDOTC re = (P0 + P1) + (P2 + P3), im = (Q0 - Q1) + (Q2 - Q3)
//   CDOTU re = (P0 - P1) + (P2 - P3), im = (Q0 + Q1) + (Q2 + Q3)
template <bool Conj>
inline void cdot_pq(float* result, const int64_t* np, const float* x, const int64_t* incxp,
                    const float* y, const int64_t* incyp, bool peel) {
  using V = f32x4;
  put(result, 0.0f, 0.0f);
  const int64_t n = *np;
  if (n <= 0) return;
  V P[2] = {zero<V>(), zero<V>()}, Q[2] = {zero<V>(), zero<V>()};
  auto term = [&](int s, V a, V b) {
    P[s] = add(P[s], mul(a, b));
    Q[s] = add(Q[s], Conj ? mul(swap_pairs(b), a) : mul(swap_pairs(a), b));
  };
  auto one = [&](int64_t ix, int64_t iy) {
    term(0, load_partial<V>(x + 2 * ix, 2), load_partial<V>(y + 2 * iy, 2));
  };
  auto group = [&](int s, int64_t i) { term(s, loadu<V>(x + 2 * i), loadu<V>(y + 2 * i)); };
  const int64_t incx = *incxp, incy = *incyp;
  if (unit_pair(incx, incy)) {
    int64_t i = 0;
    bool blocks = true;
    if (peel) {
      const bool same = reinterpret_cast<uintptr_t>(x) % 16 == reinterpret_cast<uintptr_t>(y) % 16;
      const float* ref = same ? x : y;
      for (; i < n && reinterpret_cast<uintptr_t>(ref + 2 * i) % 16 != 0; ++i) one(i, i);
      blocks = same;
    }
    if (blocks) {
      for (; i + 16 <= n; i += 16)
        for (int g = 0; g < 8; ++g) group(g & 1, i + 2 * g);
      if (n - i >= 8) {
        for (int g = 0; g < 4; ++g) group(g & 1, i + 2 * g);
        i += 8;
      }
    }
    for (; i + 2 <= n; i += 2) group(0, i);
    if (i < n) one(i, i);
  } else {
    walk wx = walk_of(n, incx), wy = walk_of(n, incy);
    for (int64_t i = 0; i < n; ++i) one(wx.next(), wy.next());
  }
  float p[4], q[4];
  to_lanes(p, add(P[0], P[1]));
  to_lanes(q, add(Q[0], Q[1]));
  if (Conj)
    put(result, (p[0] + p[1]) + (p[2] + p[3]), (q[0] - q[1]) + (q[2] - q[3]));
  else
    put(result, (p[0] - p[1]) + (p[2] - p[3]), (q[0] + q[1]) + (q[2] + q[3]));
}

// ---- the mc form: sets (R, I) ------------------------------------------------
// R collects (xr*yr, xr*yi), I (xi*yr, xi*yi) per slot (the parts of x
// duplicated across the slot). A contiguous pair with x on an 8-byte boundary
// takes element 0 alone into set 1 when x lies 8 bytes past a 16-byte
// boundary, then groups of two alternately into sets 1 and 2 in pairs of
// groups, then at most one group into set 1 and one element into set 1. The
// four sums over both slots are formed first, real and imaginary parts last.
// Other cases keep two running vectors (xr*yr, xi*yi, xr*yi, xi*yr), even
// elements in the first, odd ones in the second.
template <bool Conj>
inline void cdot_ri(float* result, const int64_t* np, const float* x, const int64_t* incxp,
                    const float* y, const int64_t* incyp) {
  using V = f32x4;
  const int64_t n = *np;
  if (n <= 0) {
    put(result, 0.0f, 0.0f);
    return;
  }
  const int64_t incx = *incxp, incy = *incyp;
  if (unit_pair(incx, incy) && reinterpret_cast<uintptr_t>(x) % 8 == 0) {
    V R[2] = {zero<V>(), zero<V>()}, I[2] = {zero<V>(), zero<V>()};
    auto term = [&](int s, V a, V b) {
      R[s] = add(R[s], mul(dup_even(a), b));
      I[s] = add(I[s], mul(dup_odd(a), b));
    };
    auto one = [&](int64_t i) {
      term(0, load_partial<V>(x + 2 * i, 2), load_partial<V>(y + 2 * i, 2));
    };
    auto group = [&](int s, int64_t i) { term(s, loadu<V>(x + 2 * i), loadu<V>(y + 2 * i)); };
    int64_t i = 0;
    if (reinterpret_cast<uintptr_t>(x) % 16 == 8) one(i++);
    for (; i + 4 <= n; i += 4) {
      group(0, i);
      group(1, i + 2);
    }
    if (n - i >= 2) {
      group(0, i);
      i += 2;
    }
    if (i < n) one(i);
    float r[4], m[4];
    to_lanes(r, add(R[0], R[1]));
    to_lanes(m, add(I[0], I[1]));
    const float rr = r[0] + r[2], ri = r[1] + r[3], ir = m[0] + m[2], ii = m[1] + m[3];
    if (Conj)
      put(result, rr + ii, ri - ir);
    else
      put(result, rr - ii, ri + ir);
    return;
  }
  float a[2][4] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
  walk wx = walk_of(n, incx), wy = walk_of(n, incy);
  for (int64_t i = 0; i < n; ++i) {
    const cel u = cld(x, wx.next()), v = cld(y, wy.next());
    float* s = a[i & 1];
    s[0] = s[0] + u.re * v.re;
    s[1] = s[1] + u.im * v.im;
    s[2] = s[2] + u.re * v.im;
    s[3] = s[3] + u.im * v.re;
  }
  const float l0 = a[0][0] + a[1][0], l1 = a[0][1] + a[1][1];
  const float l2 = a[0][2] + a[1][2], l3 = a[0][3] + a[1][3];
  if (Conj)
    put(result, l0 + l1, l2 - l3);
  else
    put(result, l0 - l1, l2 + l3);
}

// ---- the mc3 form ------------------------------------------------------------
// Unit stride: pairs (De, Xe), (Do, Xo) of 4 lanes; blocks of 32 elements as
// 16 groups of two, even groups to e, odd ones to o; further groups and a
// last element to e. Other increments: one running (re, im) of per-element
// terms, every product and sum rounded on its own.
template <bool Conj>
inline void cdot_mc3(float* result, const int64_t* np, const float* x, const int64_t* incxp,
                     const float* y, const int64_t* incyp) {
  using V = f32x4;
  const int64_t n = *np;
  put(result, 0.0f, 0.0f);
  if (n <= 0) return;
  const int64_t incx = *incxp, incy = *incyp;
  if (incx == 1 && incy == 1) {
    V D[2] = {zero<V>(), zero<V>()}, X[2] = {zero<V>(), zero<V>()};
    auto term = [&](int s, V a, V b) {
      D[s] = add(D[s], mul(a, b));
      X[s] = add(X[s], mul(swap_pairs(a), b));
    };
    int64_t i = 0;
    for (; i + 32 <= n; i += 32)
      for (int g = 0; g < 16; ++g) term(g & 1, loadu<V>(x + 2 * i + 4 * g), loadu<V>(y + 2 * i + 4 * g));
    for (; i + 2 <= n; i += 2) term(0, loadu<V>(x + 2 * i), loadu<V>(y + 2 * i));
    if (i < n) term(0, load_partial<V>(x + 2 * i, 2), load_partial<V>(y + 2 * i, 2));
    float d[4], c[4];
    to_lanes(d, add(D[0], D[1]));
    to_lanes(c, add(X[0], X[1]));
    // Adding to or subtracting from +0 turns a -0 into +0.
    if (Conj)
      put(result, 0.0f + ((d[0] + d[2]) + (d[1] + d[3])), 0.0f - ((c[0] + c[2]) - (c[1] + c[3])));
    else
      put(result, 0.0f + ((d[0] + d[2]) - (d[1] + d[3])), 0.0f + ((c[0] + c[2]) + (c[1] + c[3])));
    return;
  }
  float re = 0.0f, im = 0.0f;
  walk wx = walk_of(n, incx), wy = walk_of(n, incy);
  for (int64_t i = 0; i < n; ++i) {
    const cel u = cld(x, wx.next()), v = cld(y, wy.next());
    if (Conj) {
      re = re + (u.re * v.re + u.im * v.im);
      im = im + (u.re * v.im - u.im * v.re);
    } else {
      re = re + (u.re * v.re - u.im * v.im);
      im = im + (u.re * v.im + u.im * v.re);
    }
  }
  put(result, re, im);
}

// ---- the avx and avx2 form ---------------------------------------------------
// Two negative increments are replaced by their absolute values (the same
// pairs, walked forward). Unit stride, 8 lanes (four elements a vector):
// blocks of 16 elements; without fusion all four vectors go to one pair
// (D, X), with fusion vector v goes to pair A (v even) or B (v odd), and the
// pairs are added after the bit of value 8. Then the bit of value 4 (one
// vector), a fold to 4 lanes (l + l+4), the bit of value 2 (one group of two
// elements), a fold to 2 lanes (l + l+2), the bit of value 1 (the last
// element). Other increments: two one-element pairs A (even elements) and
// B (odd ones), added at the end; with fusion the last element of an odd n
// joins the added pair instead. Finish:
//   CDOTC re = D0 + D1, im = X1 - X0;  CDOTU re = D0 - D1, im = X0 + X1.
template <bool Conj, bool Fused, class V>
inline void cdot_avx(float* result, const int64_t* np, const float* x, const int64_t* incxp,
                     const float* y, const int64_t* incyp) {
  static_assert(V::lanes == 8, "four complex elements a vector");
  const int64_t n = *np;
  if (n <= 0) {
    put(result, 0.0f, 0.0f);
    return;
  }
  int64_t incx = *incxp, incy = *incyp;
  if (incx < 0 && incy < 0) {
    incx = neg_inc(incx);
    incy = neg_inc(incy);
  }
  auto acc = [](float a, float b, float s) {
    if constexpr (Fused) return sfma(a, b, s);
    else return s + a * b;
  };
  float d[2], c[2];
  if (incx == 1 && incy == 1) {
    V D[2] = {zero<V>(), zero<V>()}, X[2] = {zero<V>(), zero<V>()};
    auto step = [&](int s, int64_t i) {
      const V a = loadu<V>(x + 2 * i), b = loadu<V>(y + 2 * i);
      if constexpr (Fused) {
        D[s] = fma(a, b, D[s]);
        X[s] = fma(swap_pairs(a), b, X[s]);
      } else {
        D[s] = add(D[s], mul(a, b));
        X[s] = add(X[s], mul(swap_pairs(a), b));
      }
    };
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
      // Five blocks (128 bytes each) ahead, except in the last block.
      if (i + 32 <= n) {
        prefetch(x + 2 * i, 640);
        prefetch(x + 2 * i, 704);
        prefetch(y + 2 * i, 640);
        prefetch(y + 2 * i, 704);
      }
      for (int v = 0; v < 4; ++v) step(Fused ? (v & 1) : 0, i + 4 * v);
    }
    if (n & 8) {
      step(0, i);
      step(Fused ? 1 : 0, i + 4);
      i += 8;
    }
    if (Fused) {
      D[0] = add(D[0], D[1]);
      X[0] = add(X[0], X[1]);
    }
    if (n & 4) {
      step(0, i);
      i += 4;
    }
    float dl[8], xl[8], d4[4], x4[4];
    to_lanes(dl, D[0]);
    to_lanes(xl, X[0]);
    for (int l = 0; l < 4; ++l) {
      d4[l] = dl[l] + dl[l + 4];
      x4[l] = xl[l] + xl[l + 4];
    }
    if (n & 2) {
      for (int l = 0; l < 4; ++l) {
        d4[l] = acc(ld(x + 2 * i + l), ld(y + 2 * i + l), d4[l]);
        x4[l] = acc(ld(x + 2 * i + (l ^ 1)), ld(y + 2 * i + l), x4[l]);
      }
      i += 2;
    }
    for (int l = 0; l < 2; ++l) {
      d[l] = d4[l] + d4[l + 2];
      c[l] = x4[l] + x4[l + 2];
    }
    if (n & 1) {
      const cel u = cld(x, i), v = cld(y, i);
      d[0] = acc(u.re, v.re, d[0]);
      d[1] = acc(u.im, v.im, d[1]);
      c[0] = acc(u.im, v.re, c[0]);
      c[1] = acc(u.re, v.im, c[1]);
    }
  } else {
    float p[2][4] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    walk wx = walk_of(n, incx), wy = walk_of(n, incy);
    auto join = [&](float* s, const cel& u, const cel& v) {
      s[0] = acc(u.re, v.re, s[0]);
      s[1] = acc(u.im, v.im, s[1]);
      s[2] = acc(u.im, v.re, s[2]);
      s[3] = acc(u.re, v.im, s[3]);
    };
    const int64_t paired = Fused ? n - (n & 1) : n;
    for (int64_t i = 0; i < paired; ++i) join(p[i & 1], cld(x, wx.next()), cld(y, wy.next()));
    for (int l = 0; l < 4; ++l) p[0][l] = p[0][l] + p[1][l];
    if (paired < n) join(p[0], cld(x, wx.next()), cld(y, wy.next()));
    d[0] = p[0][0];
    d[1] = p[0][1];
    c[0] = p[0][2];
    c[1] = p[0][3];
  }
  if (Conj)
    put(result, d[0] + d[1], c[1] - c[0]);
  else
    put(result, d[0] - d[1], c[0] + c[1]);
}

// ---- the avx512 and avx512_tkr form ------------------------------------------
// Fused throughout, 16 lanes. Unit stride: four pairs; blocks of 32 elements,
// vector b to pair b; further groups of 8 and the masked last n mod 8 to pair
// 0; the pairs added as (0 + 1) + (2 + 3); sums by the tree Tree over all,
// even (E) or odd (O) lanes:
//   CDOTC re = T(D), im = T(O(X)) - T(E(X));  CDOTU re = T(E(D)) - T(O(D)), im = T(X)
// Other increments: per-element fused terms
//   CDOTC re fma(xr, yr, xi*yi), im fma(xr, yi, -(xi*yr))
//   CDOTU re fma(xr, yr, -(xi*yi)), im fma(xr, yi, xi*yr)
// in 16 running lanes (R, I), element l of each block of 16 in lane l, then
// re = T(R), im = T(I). MaskedRest (the many-core member) puts the last n mod
// 16 elements into lanes 0.. of R and I; otherwise they are added one at a
// time to re and im, and n < 16 is summed one element at a time.
template <bool Conj, class Tree, bool MaskedRest, class V>
inline void cdot_wide(float* result, const int64_t* np, const float* x, const int64_t* incxp,
                      const float* y, const int64_t* incyp) {
  static_assert(V::lanes == 16, "eight complex elements a vector");
  const int64_t n = *np;
  put(result, 0.0f, 0.0f);
  if (n <= 0) return;
  const int64_t incx = *incxp, incy = *incyp;
  auto tree = [](const float* l, int parity) {
    float t[16];
    for (int j = 0; j < 16; ++j) t[j] = (parity < 0 || (j & 1) == parity) ? l[j] : 0.0f;
    return Tree::template reduce<float, 16>(t);
  };
  if (incx == 1 && incy == 1) {
    V D[4] = {zero<V>(), zero<V>(), zero<V>(), zero<V>()};
    V X[4] = {zero<V>(), zero<V>(), zero<V>(), zero<V>()};
    auto join = [&](int b, V a, V c) {
      D[b] = fma(a, c, D[b]);
      X[b] = fma(swap_pairs(a), c, X[b]);
    };
    int64_t i = 0;
    for (; i + 32 <= n; i += 32)
      for (int b = 0; b < 4; ++b) join(b, loadu<V>(x + 2 * i + 16 * b), loadu<V>(y + 2 * i + 16 * b));
    for (; i + 8 <= n; i += 8) join(0, loadu<V>(x + 2 * i), loadu<V>(y + 2 * i));
    if (i < n) join(0, load_partial<V>(x + 2 * i, 2 * (n - i)), load_partial<V>(y + 2 * i, 2 * (n - i)));
    float dl[16], xl[16];
    to_lanes(dl, add(add(D[0], D[1]), add(D[2], D[3])));
    to_lanes(xl, add(add(X[0], X[1]), add(X[2], X[3])));
    if (Conj)
      put(result, tree(dl, -1), tree(xl, 1) - tree(xl, 0));
    else
      put(result, tree(dl, 0) - tree(dl, 1), tree(xl, -1));
    return;
  }
  auto term_re = [](float xr, float xi, float yr, float yi) {
    return Conj ? sfma(xr, yr, xi * yi) : sfms(xr, yr, xi * yi);
  };
  auto term_im = [](float xr, float xi, float yr, float yi) {
    return Conj ? sfms(xr, yi, xi * yr) : sfma(xr, yi, xi * yr);
  };
  walk wx = walk_of(n, incx), wy = walk_of(n, incy);
  float re = 0.0f, im = 0.0f;
  int64_t i = 0;
  if (MaskedRest || n >= 16) {
    V R = zero<V>(), I = zero<V>();
    for (; i < n; i += 16) {
      const int64_t k = imin(16, n - i);
      if (!MaskedRest && k < 16) break;
      const V xr = load_strided<V>(x + 2 * wx.i, 2 * incx, k);
      const V xi = load_strided<V>(x + 2 * wx.i + 1, 2 * incx, k);
      const V yr = load_strided<V>(y + 2 * wy.i, 2 * incy, k);
      const V yi = load_strided<V>(y + 2 * wy.i + 1, 2 * incy, k);
      wx.i += k * incx;
      wy.i += k * incy;
      if (Conj) {
        R = add(R, fma(xr, yr, mul(xi, yi)));
        I = add(I, fms(xr, yi, mul(xi, yr)));
      } else {
        R = add(R, fms(xr, yr, mul(xi, yi)));
        I = add(I, fma(xr, yi, mul(xi, yr)));
      }
    }
    float rl[16], il[16];
    to_lanes(rl, R);
    to_lanes(il, I);
    re = tree(rl, -1);
    im = tree(il, -1);
  }
  for (; i < n; ++i) {
    const cel u = cld(x, wx.next()), v = cld(y, wy.next());
    re = re + term_re(u.re, u.im, v.re, v.im);
    im = im + term_im(u.re, u.im, v.re, v.im);
  }
  put(result, re, im);
}

}  // namespace l1k
QVN_TARGET_NS_END

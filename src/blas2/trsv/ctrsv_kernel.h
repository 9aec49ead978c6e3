// The CTRSV diagonal-block kernels of every target, as one template over
// the target's arithmetic form (see the ctrsv_<target>.cpp files).
//
// What decides the bits: the rounding of each complex product (plain: four
// rounded products; on the fused targets one fused step per part, the
// imaginary part fused around one or the other product, "F1" and "F2"), the
// rows each sum runs over and the lane each row joins, how lanes are folded,
// and the division, always in double precision and rounded once per part.
// Lanes are kept as small arrays of complex partial sums: each lane receives
// its rows in the fixed order, whatever instructions the compiler picks.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas2/level2.h"
#include "blas2/level2_complex.h"
#include "blas2/trsv/trsv.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace ctrsv_k {

enum class cform { def_mc, cbwr, avx, avx2, avx512, avx512_tkr };

struct c32 {
  float r, i;
};

QVN_SIMD_INLINE c32 add(c32 a, c32 b) { return {a.r + b.r, a.i + b.i}; }

enum class rnd { plain, f1, f2 };

#ifdef __FMA__
QVN_SIMD_INLINE float fm(float a, float b, float c) { return simd::sfma(a, b, c); }
#else
float fm(float, float, float);  // never defined: only fused forms name it
#endif

// s - a*v, a the matrix element (conjugated by the caller where needed).
template <rnd R>
QVN_SIMD_INLINE c32 sub_prod(c32 s, c32 a, c32 v) {
  float tr, ti;
  if constexpr (R == rnd::plain) {
    tr = a.r * v.r - a.i * v.i;
    ti = a.r * v.i + a.i * v.r;
  } else {
    const float ii = a.i * v.i;
    tr = fm(a.r, v.r, -ii);
    if constexpr (R == rnd::f1)
      ti = fm(a.i, v.r, a.r * v.i);
    else
      ti = fm(a.r, v.i, a.i * v.r);
  }
  return {s.r - tr, s.i - ti};
}

// Division by the diagonal: double precision, textbook formula, one
// rounding to single per part. Every product of two singles is exact in
// double, so den and each numerator round once.
QVN_SIMD_INLINE c32 div(c32 s, c32 d) {
  const double dr = d.r, di = d.i, sr = s.r, si = s.i;
  const double den = dr * dr + di * di;
  return {static_cast<float>((dr * sr + di * si) / den),
          static_cast<float>((dr * si - di * sr) / den)};
}

QVN_SIMD_INLINE c32 ldc(const float* p) { return {simd::ld(p), simd::ld(p + 1)}; }
QVN_SIMD_INLINE void stc(float* p, c32 v) {
  simd::st(p, v.r);
  simd::st(p + 1, v.i);
}

// A column of the block as the kernel reads it: element (i) of column j,
// conjugated in the C kernels (a sign flip of the imaginary part, exact).
template <bool Conj>
struct column {
  const float* p;
  QVN_SIMD_INLINE c32 operator[](int64_t i) const {
    c32 v = ldc(p + 2 * i);
    if constexpr (Conj) v.i = -v.i;
    return v;
  }
};

// A run of x: entry k at base + 2*k*step.
struct xrun {
  float* base;
  int64_t step;
  QVN_SIMD_INLINE c32 get(int64_t k) const { return ldc(base + 2 * k * step); }
  QVN_SIMD_INLINE void put(int64_t k, c32 v) const { stc(base + 2 * k * step, v); }
};


// ---- vectors of complex lanes ----------------------------------------------
// A vector of W floats holds W/2 complex lanes (real part in the even float).
// The products below give each lane exactly the bits of sub_prod's forms:
//   plain: (ar*xr - ai*xi, ai*xr + ar*xi), four rounded products;
//   F1:    fused around ar*xr and ai*xr, after rounding ai*xi and ar*xi;
//   F2:    fused around ar*xr and ar*xi, after rounding ai*xi and ai*xr.
template <rnd R, class V>
QVN_SIMD_INLINE V vprod(V a, V x) {
  if constexpr (R == rnd::plain)
    return simd::addsub(simd::mul(a, simd::dup_even(x)),
                        simd::mul(simd::swap_pairs(a), simd::dup_odd(x)));
  else if constexpr (R == rnd::f1)
    return simd::fmaddsub(a, simd::dup_even(x), simd::mul(simd::swap_pairs(a), simd::dup_odd(x)));
  else
    return simd::fmaddsub(simd::dup_even(a), x, simd::mul(simd::dup_odd(a), simd::swap_pairs(x)));
}

// The imaginary parts negated (an exact sign flip).
QVN_SIMD_INLINE simd::f32x4 conj_v(simd::f32x4 v) {
  return {_mm_xor_ps(v.v, _mm_castsi128_ps(_mm_setr_epi32(0, INT32_MIN, 0, INT32_MIN)))};
}
#ifdef __AVX__
QVN_SIMD_INLINE simd::f32x8 conj_v(simd::f32x8 v) {
  return {_mm256_xor_ps(v.v, _mm256_castsi256_ps(_mm256_set1_epi64x(INT64_MIN)))};
}
#endif
#ifdef __AVX512F__
QVN_SIMD_INLINE simd::f32x16 conj_v(simd::f32x16 v) {
  return {_mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(v.v), _mm512_set1_epi64(INT64_MIN)))};
}
#endif

template <bool Conj, class V>
QVN_SIMD_INLINE V load_a(const float* p) {
  const V v = simd::loadu<V>(p);
  if constexpr (Conj)
    return conj_v(v);
  else
    return v;
}

// Complex lanes of a vector, stored out.
template <class V>
QVN_SIMD_INLINE void lanes_of(V v, c32* out) {
  simd::storeu(reinterpret_cast<float*>(out), v);
}

// A vector with s in complex lane 0 and +0 elsewhere.
template <class V>
QVN_SIMD_INLINE V open_on(c32 s) {
  alignas(64) float t[V::lanes] = {};
  t[0] = s.r;
  t[1] = s.i;
  return simd::load<V>(t);
}

// ---- op N -------------------------------------------------------------------

template <cform F>
constexpr rnd n_unit_stride_rnd() {
  return F == cform::avx2 ? rnd::f1 : (F == cform::avx512 || F == cform::avx512_tkr) ? rnd::f2 : rnd::plain;
}
// The vector the unit-stride paths of a form work in.
template <cform F, class = void>
struct widest {
  using type = simd::f32x4;
};
#ifdef __AVX__
template <cform F>
struct widest<F, std::enable_if_t<F == cform::avx || F == cform::avx2>> {
  using type = simd::f32x8;
};
#endif
#ifdef __AVX512F__
template <cform F>
struct widest<F, std::enable_if_t<F == cform::avx512 || F == cform::avx512_tkr>> {
  using type = simd::f32x16;
};
#endif

template <cform F>
constexpr bool fused_form() {
  return F == cform::avx2 || F == cform::avx512 || F == cform::avx512_tkr;
}

template <cform F, bool Upper, bool Unit>
void kn(const int64_t* nbp, const float* a, const int64_t* ldap, float* x, const int64_t* incp) {
  const int64_t nb = *nbp, lda = *ldap, inc = *incp;
  if (nb <= 0) return;
  const xrun X{x, inc};
  for (int64_t c = 0; c < nb; ++c) {
    const int64_t j = Upper ? nb - 1 - c : c;
    const column<false> col{a + 2 * j * lda};
    c32 y = X.get(j);
    if (!Unit) {
      y = div(y, col[j]);
      X.put(j, y);
    }
    const int64_t count = Upper ? j : nb - 1 - j;
    if (inc == 1) {
      // Ascending memory order; one product form for every row.
      constexpr rnd R = n_unit_stride_rnd<F>();
      using V = typename widest<F>::type;
      constexpr int64_t W = V::lanes / 2;
      const int64_t i0 = Upper ? 0 : j + 1, i1 = i0 + count;
      const V yv = simd::broadcast_pair<V>(y.r, y.i);
      int64_t i = i0;
      for (; i + W <= i1; i += W) {
        float* xp = x + 2 * i;
        simd::storeu(xp, simd::sub(simd::loadu<V>(xp), vprod<R>(simd::loadu<V>(col.p + 2 * i), yv)));
      }
      for (; i < i1; ++i) X.put(i, sub_prod<R>(X.get(i), col[i], y));
    } else {
      // Groups of four moving away from the diagonal, then the farthest
      // count mod 4 rows singly.
      constexpr rnd RG = fused_form<F>() ? rnd::f2 : rnd::plain;
      constexpr rnd RS = fused_form<F>() ? rnd::f1 : rnd::plain;
      const int64_t dir = Upper ? -1 : 1, g = count & ~int64_t(3);
      int64_t q = 0;
      for (; q < g; ++q) {
        const int64_t i = j + dir * (q + 1);
        X.put(i, sub_prod<RG>(X.get(i), col[i], y));
      }
      for (; q < count; ++q) {
        const int64_t i = j + dir * (q + 1);
        X.put(i, sub_prod<RS>(X.get(i), col[i], y));
      }
    }
  }
}

// ---- sums over a list of rows ---------------------------------------------
// A list is either an ascending run of rows (r0, r0+1, ...) or a descending
// one (r0, r0-1, ...): position p is row r0 + dir*p.

struct rows {
  int64_t r0, dir, n;
  QVN_SIMD_INLINE int64_t at(int64_t p) const { return r0 + dir * p; }
};

template <rnd R, bool Conj>
QVN_SIMD_INLINE c32 term(c32 s, const column<Conj>& col, const xrun& X, const rows& L,
                         int64_t p) {
  const int64_t r = L.at(p);
  return sub_prod<R>(s, col[r], X.get(r));
}

// Positions [from, to) one at a time.
template <rnd R, bool Conj>
QVN_SIMD_INLINE c32 singles(c32 s, const column<Conj>& col, const xrun& X, const rows& L,
                            int64_t from, int64_t to) {
  for (int64_t p = from; p < to; ++p) s = term<R>(s, col, X, L, p);
  return s;
}

// Two lanes opened on s (lane 1 at +0) over positions [from, to), even
// offsets in lane 0; then lane 0 + lane 1.
template <bool Conj>
QVN_SIMD_INLINE c32 two_lanes(c32 s, const column<Conj>& col, const xrun& X, const rows& L,
                              int64_t from, int64_t to) {
  if (X.step == 1 && L.dir == 1) {
    // Contiguous rows: one vector of the two lanes per step.
    using V = simd::f32x4;
    V acc = open_on<V>(s);
    const int64_t r = L.at(from);
    const float* ap = col.p + 2 * r;
    const float* xp = X.base + 2 * r;
    for (int64_t p = 0; p < to - from; p += 2)
      acc = simd::sub(acc, vprod<rnd::plain>(load_a<Conj, V>(ap + 2 * p), simd::loadu<V>(xp + 2 * p)));
    c32 l[2];
    lanes_of(acc, l);
    return add(l[0], l[1]);
  }
  c32 l0 = s, l1 = {0.0f, 0.0f};
  for (int64_t p = from; p < to; p += 2) {
    l0 = term<rnd::plain>(l0, col, X, L, p);
    l1 = term<rnd::plain>(l1, col, X, L, p + 1);
  }
  return add(l0, l1);
}

// Two-lane scheme: steps of 8, then pairs, then a last row.
template <bool Conj>
QVN_SIMD_INLINE c32 sum_l2(c32 s, const column<Conj>& col, const xrun& X, const rows& L,
                           int64_t from) {
  int64_t p = from;
  const int64_t left8 = (L.n - p) & ~int64_t(7);
  if (left8) {
    s = two_lanes(s, col, X, L, p, p + left8);
    p += left8;
  }
  const int64_t left2 = (L.n - p) & ~int64_t(1);
  if (left2) {
    s = two_lanes(s, col, X, L, p, p + left2);
    p += left2;
  }
  return singles<rnd::plain>(s, col, X, L, p, L.n);
}

// How many rows the def and mc members take singly before their aligned
// steps, or -1 when the whole list goes singly.
QVN_SIMD_INLINE int64_t lead_rows(const void* tested, int64_t n, int64_t step) {
  const uintptr_t b = reinterpret_cast<uintptr_t>(tested);
  if (n < step || (b & 7) != 0) return -1;
  const int64_t pe = (b & 15) ? 1 : 0;
  return n < pe + step ? -1 : pe;
}

template <bool Conj>
QVN_SIMD_INLINE c32 sum_l2a(c32 s, const column<Conj>& col, const xrun& X, const rows& L,
                            const void* tested) {
  const int64_t pe = lead_rows(tested, L.n, 8);
  if (pe < 0) return singles<rnd::plain>(s, col, X, L, 0, L.n);
  s = singles<rnd::plain>(s, col, X, L, 0, pe);
  const int64_t e = L.n - (L.n - pe) % 8;
  s = two_lanes(s, col, X, L, pe, e);
  return sum_l2(s, col, X, L, e);
}

// Four lanes opened on s over the first n & ~7 positions (lane p mod 4),
// folded (l0 + l2) + (l1 + l3); then single positions.
template <rnd RV, rnd RS, bool Conj>
QVN_SIMD_INLINE c32 sum_l4(c32 s, const column<Conj>& col, const xrun& X, const rows& L) {
  const int64_t e = L.n & ~int64_t(7);
  if (e) {
    c32 l[4] = {s, {0, 0}, {0, 0}, {0, 0}};
#ifdef __AVX__
    if (X.step == 1 && L.dir == 1) {
      using V = simd::f32x8;
      V acc = open_on<V>(s);
      const float* ap = col.p + 2 * L.at(0);
      const float* xp = X.base + 2 * L.at(0);
      for (int64_t p = 0; p < e; p += 4)
        acc = simd::sub(acc, vprod<RV>(load_a<Conj, V>(ap + 2 * p), simd::loadu<V>(xp + 2 * p)));
      lanes_of(acc, l);
    } else
#endif
    {
      for (int64_t p = 0; p < e; p += 4)
        for (int k = 0; k < 4; ++k) l[k] = term<RV>(l[k], col, X, L, p + k);
    }
    s = add(add(l[0], l[2]), add(l[1], l[3]));
  }
  return singles<RS>(s, col, X, L, e, L.n);
}

// Four single accumulators over groups of four, folded left to right.
template <rnd R, bool Conj>
QVN_SIMD_INLINE c32 sum_s4(c32 s, const column<Conj>& col, const xrun& X, const rows& L) {
  const int64_t e = L.n & ~int64_t(3);
  if (e) {
    c32 l[4] = {s, {0, 0}, {0, 0}, {0, 0}};
    for (int64_t p = 0; p < e; p += 4)
      for (int k = 0; k < 4; ++k) l[k] = term<R>(l[k], col, X, L, p + k);
    s = add(add(add(l[0], l[1]), l[2]), l[3]);
  }
  return singles<R>(s, col, X, L, e, L.n);
}

// The 8-lane sum of the AVX-512 kernels, from +0: lane p mod 8; whole
// 16-row steps in form RS (their second halves into a second accumulator
// when Two), the rest in form RP into the first; the two added, then
// folded ((a0+a4)+(a2+a6)) + ((a1+a5)+(a3+a7)).
template <rnd RS, rnd RP, bool Two, bool Conj>
QVN_SIMD_INLINE c32 sum_z(const column<Conj>& col, const xrun& X, const rows& L) {
  c32 u[8] = {}, w[8] = {};
  const int64_t e = L.n & ~int64_t(15);
#ifdef __AVX512F__
  if (X.step == 1 && L.dir == 1) {
    // 16-row steps as two vectors of 8 lanes, the rest as one or two partial
    // vectors whose missing lanes load as +0 and leave the sums alone.
    using V = simd::f32x16;
    V a1 = simd::zero<V>(), a2 = a1;
    const float* ap = col.p + 2 * L.at(0);
    const float* xp = X.base + 2 * L.at(0);
    for (int64_t p = 0; p < e; p += 16) {
      a1 = simd::sub(a1, vprod<RS>(load_a<Conj, V>(ap + 2 * p), simd::loadu<V>(xp + 2 * p)));
      V& h = Two ? a2 : a1;
      h = simd::sub(h, vprod<RS>(load_a<Conj, V>(ap + 2 * p + 16), simd::loadu<V>(xp + 2 * p + 16)));
    }
    for (int64_t p = e; p < L.n; p += 8) {
      const int64_t k = L.n - p < 8 ? L.n - p : 8;
      V av = simd::load_partial<V>(ap + 2 * p, 2 * k);
      if constexpr (Conj) av = conj_v(av);
      a1 = simd::sub(a1, vprod<RP>(av, simd::load_partial<V>(xp + 2 * p, 2 * k)));
    }
    if (Two) a1 = simd::add(a1, a2);
    lanes_of(a1, u);
    return add(add(add(u[0], u[4]), add(u[2], u[6])), add(add(u[1], u[5]), add(u[3], u[7])));
  }
#endif
  for (int64_t p = 0; p < e; p += 16)
    for (int k = 0; k < 8; ++k) {
      u[k] = term<RS>(u[k], col, X, L, p + k);
      c32& h = Two ? w[k] : u[k];
      h = term<RS>(h, col, X, L, p + 8 + k);
    }
  for (int64_t p = e; p < L.n; ++p) u[p % 8] = term<RP>(u[p % 8], col, X, L, p);
  if (Two)
    for (int k = 0; k < 8; ++k) u[k] = add(u[k], w[k]);
  return add(add(add(u[0], u[4]), add(u[2], u[6])), add(add(u[1], u[5]), add(u[3], u[7])));
}

// ---- op T and C ---------------------------------------------------------------

template <cform F, bool Conj, bool Upper, bool Unit>
void kt(const int64_t* nbp, const float* a, const int64_t* ldap, float* x, const int64_t* incp) {
  const int64_t nb = *nbp, lda = *ldap, inc = *incp;
  if (nb <= 0) return;
  auto colof = [&](int64_t j) { return column<Conj>{a + 2 * j * lda}; };
  auto fin = [&](const xrun& X, int64_t j, c32 s) { X.put(j, Unit ? s : div(s, colof(j)[j])); };
  constexpr bool TKR = F == cform::avx512_tkr;

  if (inc == 1) {
    const xrun X{x, 1};
    int64_t c = 0;
    for (; c + 1 < nb; c += 2) {
      const int64_t j = Upper ? c : nb - 1 - c, jp = Upper ? j + 1 : j - 1;
      const rows L{Upper ? 0 : j + 1, 1, Upper ? j : nb - 1 - j};
      const column<Conj> c0 = colof(j), c1 = colof(jp);
      c32 s0 = X.get(j), s1 = X.get(jp);
      if constexpr (F == cform::def_mc || F == cform::cbwr) {
        // Pairs of columns with two-lane accumulators, 4 rows per step.
        int64_t pe = 0;
        if constexpr (F == cform::def_mc)
          pe = L.n ? lead_rows(c1.p + 2 * L.at(0), L.n, 4) : -1;
        else
          pe = L.n < 4 ? -1 : 0;
        if (pe < 0) {
          for (int64_t p = 0; p < L.n; ++p) {
            s0 = term<rnd::plain>(s0, c0, X, L, p);
            s1 = term<rnd::plain>(s1, c1, X, L, p);
          }
        } else {
          s0 = singles<rnd::plain>(s0, c0, X, L, 0, pe);
          s1 = singles<rnd::plain>(s1, c1, X, L, 0, pe);
          const int64_t e = L.n - (L.n - pe) % 4;
          s0 = two_lanes(s0, c0, X, L, pe, e);
          s1 = two_lanes(s1, c1, X, L, pe, e);
          s0 = singles<rnd::plain>(s0, c0, X, L, e, L.n);
          s1 = singles<rnd::plain>(s1, c1, X, L, e, L.n);
        }
        fin(X, j, s0);
        s1 = sub_prod<rnd::plain>(s1, c1[j], X.get(j));
      } else if constexpr (F == cform::avx || F == cform::avx2) {
        constexpr rnd RV = F == cform::avx ? rnd::plain : (Conj ? rnd::f1 : rnd::f2);
        constexpr rnd RS = F == cform::avx ? rnd::plain : rnd::f2;
        constexpr rnd RC = F == cform::avx ? rnd::plain : rnd::f1;
        s0 = sum_l4<RV, RS>(s0, c0, X, L);
        s1 = sum_l4<RV, RS>(s1, c1, X, L);
        fin(X, j, s0);
        s1 = sub_prod<RC>(s1, c1[j], X.get(j));
      } else {
        // Lead factor A(i, j) is form F2, lead factor x_i form F1.
        constexpr rnd RS = Conj ? rnd::f1 : rnd::f2;
        if (L.n) {
          s0 = add(s0, sum_z<RS, rnd::f2, TKR>(c0, X, L));
          s1 = add(s1, sum_z<RS, rnd::f2, TKR>(c1, X, L));
        }
        fin(X, j, s0);
        s1 = sub_prod<rnd::f1>(s1, c1[j], X.get(j));
      }
      fin(X, jp, s1);
    }
    if (c < nb) {
      const int64_t j = Upper ? nb - 1 : 0;
      const rows L{Upper ? 0 : 1, 1, nb - 1};
      const column<Conj> c0 = colof(j);
      c32 s = X.get(j);
      if constexpr (F == cform::def_mc)
        s = L.n ? sum_l2a(s, c0, X, L, x + 2 * L.at(0)) : s;
      else if constexpr (F == cform::cbwr)
        s = sum_l2(s, c0, X, L, 0);
      else if constexpr (F == cform::avx)
        s = sum_l4<rnd::plain, rnd::plain>(s, c0, X, L);
      else if constexpr (F == cform::avx2)
        s = sum_l4<rnd::f1, rnd::f1>(s, c0, X, L);
      else if (L.n)
        s = add(s, sum_z<rnd::f1, rnd::f1, TKR>(c0, X, L));
      fin(X, j, s);
    }
    return;
  }

  // General increment, one column at a time. Upper: rows 0..j-1 ascending
  // (x starts at the BLAS start index for incx <= 0); lower: rows from the
  // bottom of the block up to j+1.
  const xrun X{(Upper && inc < 0) ? x + 2 * (1 - nb) * inc : x, inc};
  for (int64_t c = 0; c < nb; ++c) {
    const int64_t j = Upper ? c : nb - 1 - c;
    const rows L = Upper ? rows{0, 1, j} : rows{nb - 1, -1, nb - 1 - j};
    const column<Conj> col = colof(j);
    c32 s = X.get(j);
    if constexpr (F == cform::def_mc) {
      s = Upper ? sum_l2a(s, col, X, L, col.p) : sum_l2(s, col, X, L, 0);
    } else if constexpr (F == cform::cbwr) {
      s = sum_l2(s, col, X, L, 0);
    } else if constexpr (F == cform::avx) {
      if (Upper || Conj)
        s = sum_l4<rnd::plain, rnd::plain>(s, col, X, L);
      else
        s = sum_l2(s, col, X, L, 0);
    } else if constexpr (F == cform::avx2) {
      if (Upper || Conj)
        s = sum_l4<rnd::f2, rnd::f2>(s, col, X, L);
      else
        s = sum_s4<rnd::f2>(s, col, X, L);
    } else {
      if (TKR && Upper) {
        // Gathered 16-row steps: two accumulators, lead factor A.
        if (L.n) s = add(sum_z<rnd::f2, rnd::f2, true>(col, X, L), s);
      } else if (!Conj) {
        s = sum_s4<rnd::f2>(s, col, X, L);
      } else if (Upper) {
        // Two lanes from +0 over 8-row steps, lead factor x_i; the rest
        // with lead factor A.
        const int64_t e = L.n & ~int64_t(7);
        if (e) {
          c32 l0 = {0, 0}, l1 = {0, 0};
          for (int64_t p = 0; p < e; p += 2) {
            l0 = term<rnd::f1>(l0, col, X, L, p);
            l1 = term<rnd::f1>(l1, col, X, L, p + 1);
          }
          s = add(add(l0, l1), s);
        }
        s = singles<rnd::f2>(s, col, X, L, e, L.n);
      } else {
        // Four lanes from +0 over 8-row steps from the bottom; the
        // many-core kernels take the rows left over before the lane sum.
        const int64_t e = L.n & ~int64_t(7);
        c32 l[4] = {};
        for (int64_t p = 0; p < e; p += 4)
          for (int k = 0; k < 4; ++k) l[k] = term<rnd::f2>(l[k], col, X, L, p + k);
        const c32 sum = add(add(l[0], l[2]), add(l[1], l[3]));
        if (TKR) {
          s = singles<rnd::f2>(s, col, X, L, e, L.n);
          if (L.n) s = add(sum, s);
        } else {
          if (e) s = add(sum, s);
          s = singles<rnd::f2>(s, col, X, L, e, L.n);
        }
      }
    }
    fin(X, j, s);
  }
}

}  // namespace ctrsv_k
QVN_TARGET_NS_END

// The twelve members and the blocked driver of one target.
#define QVN_CTRSV_MEMBERS(t, F)                                                                    \
  void ctrsv_diag_n_upper_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                               \
    ctrsv_k::kn<F, true, false>(nb, a, lda, x, incx);                                              \
  }                                                                                                \
  void ctrsv_diag_n_upper_unit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                                  \
    ctrsv_k::kn<F, true, true>(nb, a, lda, x, incx);                                               \
  }                                                                                                \
  void ctrsv_diag_n_lower_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                               \
    ctrsv_k::kn<F, false, false>(nb, a, lda, x, incx);                                             \
  }                                                                                                \
  void ctrsv_diag_n_lower_unit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                                  \
    ctrsv_k::kn<F, false, true>(nb, a, lda, x, incx);                                              \
  }                                                                                                \
  void ctrsv_diag_t_upper_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                               \
    ctrsv_k::kt<F, false, true, false>(nb, a, lda, x, incx);                                       \
  }                                                                                                \
  void ctrsv_diag_t_upper_unit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                                  \
    ctrsv_k::kt<F, false, true, true>(nb, a, lda, x, incx);                                        \
  }                                                                                                \
  void ctrsv_diag_t_lower_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                               \
    ctrsv_k::kt<F, false, false, false>(nb, a, lda, x, incx);                                      \
  }                                                                                                \
  void ctrsv_diag_t_lower_unit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                                  \
    ctrsv_k::kt<F, false, false, true>(nb, a, lda, x, incx);                                       \
  }                                                                                                \
  void ctrsv_diag_c_upper_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                               \
    ctrsv_k::kt<F, true, true, false>(nb, a, lda, x, incx);                                        \
  }                                                                                                \
  void ctrsv_diag_c_upper_unit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                                  \
    ctrsv_k::kt<F, true, true, true>(nb, a, lda, x, incx);                                         \
  }                                                                                                \
  void ctrsv_diag_c_lower_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                               \
    ctrsv_k::kt<F, true, false, false>(nb, a, lda, x, incx);                                       \
  }                                                                                                \
  void ctrsv_diag_c_lower_unit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                                  \
    ctrsv_k::kt<F, true, false, true>(nb, a, lda, x, incx);                                        \
  }                                                                                                \
  namespace {                                                                                      \
  const trsv_family ctrsv_family_##t = {                                                           \
      {{{&ctrsv_diag_n_lower_nonunit_##t, &ctrsv_diag_n_lower_unit_##t},                           \
        {&ctrsv_diag_n_upper_nonunit_##t, &ctrsv_diag_n_upper_unit_##t}},                          \
       {{&ctrsv_diag_t_lower_nonunit_##t, &ctrsv_diag_t_lower_unit_##t},                           \
        {&ctrsv_diag_t_upper_nonunit_##t, &ctrsv_diag_t_upper_unit_##t}},                          \
       {{&ctrsv_diag_c_lower_nonunit_##t, &ctrsv_diag_c_lower_unit_##t},                           \
        {&ctrsv_diag_c_upper_nonunit_##t, &ctrsv_diag_c_upper_unit_##t}}},                         \
      &::qvn::cgemv_call,                                                                          \
      2};                                                                                          \
  }                                                                                                \
  void ctrsv_##t(QVN_TRSV_PARAMS(float)) {                                                         \
    trsv_blocked(ctrsv_family_##t, uplo, trans, diag, n, a, lda, x, incx);                         \
  }

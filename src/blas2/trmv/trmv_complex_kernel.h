// The unblocked CTRMV kernel, one template for every target. All members
// share the case tree (column form for N, row form for T and C), the phase
// order, the groups of four columns and the sums of the 4-by-4 triangles;
// a member's policy says the rest:
//
//   fused            complex products by the split-factor recipe with fused
//                    multiply-adds (else four rounded products, a rounded
//                    difference and a rounded sum, the same whichever
//                    factor leads)
//   split_x(...)     for the fused recipe, whether a product's split factor
//                    is the x value (else the element of A)
//   gdot(...)        a group's four column dots over the rows outside it
//   rdot(...)        a remainder column's dot (at most two rows)
//   last_unit_x3_last(...)  whether the last row of a lower, unit,
//                    no-transpose group adds its own x term last
//
// Complex elements are pairs of floats, real part first, read and written
// through memcpy so any address works. For C every element of A that
// enters a product, the diagonal included, has its imaginary sign flipped
// first; x is never conjugated.
#pragma once

#include <cstdint>

#include "blas2/trmv/trmv.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace ctrmv {

struct cf {
  float re, im;
};

QVN_SIMD_INLINE cf cld(const float* p) {
  cf c;
  __builtin_memcpy(&c, p, sizeof c);
  return c;
}
QVN_SIMD_INLINE void cst(float* p, cf c) { __builtin_memcpy(p, &c, sizeof c); }
QVN_SIMD_INLINE cf operator+(cf a, cf b) { return {a.re + b.re, a.im + b.im}; }

// u*v with u the split factor: the imaginary part of u times v rounded
// first, then one fused step per part.
QVN_SIMD_INLINE cf mul_split(cf u, cf v) {
  const float t0 = u.im * v.im, t1 = u.im * v.re;
  return {simd::sfma(u.re, v.re, -t0), simd::sfma(u.re, v.im, t1)};
}
QVN_SIMD_INLINE cf mul_plain(cf u, cf v) { return {u.re * v.re - u.im * v.im, u.re * v.im + u.im * v.re}; }

// Vectors of W complex elements (2W floats), W = 2, 4, 8 where the target
// has them.
template <int W>
struct cvec;
template <>
struct cvec<2> {
  using type = simd::f32x4;
};
#ifdef __AVX__
template <>
struct cvec<4> {
  using type = simd::f32x8;
};
#endif
#ifdef __AVX512F__
template <>
struct cvec<8> {
  using type = simd::f32x16;
};
#endif
// The widest of the target.
using vnative = simd::native::vf;

// The same two recipes lane by lane: u's real and imaginary parts
// duplicated, v as it is and with its parts exchanged.
template <bool Fused, class V>
QVN_SIMD_INLINE V cmul_v(V u, V v) {
  const V t = simd::mul(simd::dup_odd(u), simd::swap_pairs(v));
  if constexpr (Fused) return simd::fmaddsub(simd::dup_even(u), v, t);
  else return simd::addsub(simd::mul(simd::dup_even(u), v), t);
}

// Flips the sign of every imaginary part (exact).
QVN_SIMD_INLINE simd::f32x4 conj_v(simd::f32x4 v) {
  return {_mm_xor_ps(v.v, _mm_castsi128_ps(_mm_setr_epi32(0, INT32_MIN, 0, INT32_MIN)))};
}
#ifdef __AVX__
QVN_SIMD_INLINE simd::f32x8 conj_v(simd::f32x8 v) {
  return {_mm256_xor_ps(v.v, _mm256_castsi256_ps(_mm256_setr_epi32(0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0,
                                                                   INT32_MIN)))};
}
#endif
#ifdef __AVX512F__
QVN_SIMD_INLINE simd::f32x16 conj_v(simd::f32x16 v) {
  return {_mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(v.v), _mm512_set1_epi64(INT64_MIN)))};
}
#endif

// Where a product sits, for the members whose split factor matters.
enum class at {
  sweep,         // column-form update of a row outside the diagonal
  block,         // a product of a group's 4-by-4 triangle (k, l as in A(g+k, g+l))
  rem_diag,      // the diagonal product of a remainder column
  chunk,         // a row-form row taken in a full chunk of lanes
  partial,       // a row-form row of a partial chunk, or added on its own
  rem_off,       // an off-diagonal row of a remainder column's dot
};

struct ctx {
  bool upper, notrans, conj, nonunit, unit;
};

// a*x for an element a of A (already conjugated for C) and an x value.
template <class P>
QVN_SIMD_INLINE cf prod(const ctx& c, at where, cf a, cf x, int k = 0, int l = 0) {
  if constexpr (P::fused) return P::split_x(c, where, k, l) ? mul_split(x, a) : mul_split(a, x);
  else return mul_plain(a, x);
}

// A dot's rows: row k (0-based within the range) has x at xs + k*inc and
// its element of A at col + 2k floats.
struct rows {
  const float* xs;
  int64_t inc;
  const float* col;
  int64_t count;
  bool conj;
  cf x(int64_t k) const { return cld(xs + 2 * k * inc); }
  cf a(int64_t k) const {
    cf v = cld(col + 2 * k);
    if (conj) v.im = -v.im;
    return v;
  }
};

// ---- row-form reductions shared by the members --------------------------

// Products of rows [from, to) added one at a time onto s.
template <class P>
QVN_SIMD_INLINE cf one_by_one(const ctx& c, at where, cf s, const rows& r, int64_t from, int64_t to) {
  for (int64_t k = from; k < to; ++k) s = s + prod<P>(c, where, r.a(k), r.x(k));
  return s;
}

// The reductions take NC columns at once (the four of a group share each
// load of x; a remainder column comes alone): s[q] and r[q] are column q's
// running sum and rows, all with the same row count, x and stride.

// W lanes per column (lane 0 starting at s[q], the others at +0) over whole
// sets of W rows from `from`; each column's lanes are then combined by Fold
// into s[q], and *end is set. One vector of W complex elements per set and
// column: the lanes add their rows on their own, so the vector form rounds
// exactly as the lane-by-lane description.
template <class P, int W, int NC, class Fold>
QVN_SIMD_INLINE void lanes(const ctx& c, at where, cf* s, const rows* r, int64_t from, int64_t* end, Fold fold) {
  using V = typename cvec<W>::type;
  const bool sx = P::fused && P::split_x(c, where, 0, 0);
  V acc[NC];
  for (int q = 0; q < NC; ++q) {
    const float seed[2] = {s[q].re, s[q].im};
    acc[q] = simd::load_partial<V>(seed, 2);
  }
  const rows& r0 = r[0];
  int64_t k = from;
  for (; k + W <= r0.count; k += W) {
    V xv;
    if (r0.inc == 1) {
      xv = simd::loadu<V>(r0.xs + 2 * k);
    } else {
      alignas(64) float g[2 * W];
      for (int o = 0; o < W; ++o) __builtin_memcpy(g + 2 * o, r0.xs + 2 * (k + o) * r0.inc, 8);
      xv = simd::loadu<V>(g);
    }
    for (int q = 0; q < NC; ++q) {
      V av = simd::loadu<V>(r[q].col + 2 * k);
      if (r0.conj) av = conj_v(av);
      acc[q] = simd::add(acc[q], sx ? cmul_v<P::fused>(xv, av) : cmul_v<P::fused>(av, xv));
    }
  }
  *end = k;
  for (int q = 0; q < NC; ++q) {
    float l[2 * W];
    simd::storeu(l, acc[q]);
    cf lc[W];
    for (int o = 0; o < W; ++o) lc[o] = {l[2 * o], l[2 * o + 1]};
    s[q] = fold(lc);
  }
}

QVN_SIMD_INLINE cf fold2(const cf* l) { return l[0] + l[1]; }
QVN_SIMD_INLINE cf fold4(const cf* l) { return (l[0] + l[2]) + (l[1] + l[3]); }
QVN_SIMD_INLINE cf fold8(const cf* l) {
  return ((l[0] + l[4]) + (l[2] + l[6])) + ((l[1] + l[5]) + (l[3] + l[7]));
}

// Rows [from, to) one at a time onto every s[q].
template <class P, int NC>
QVN_SIMD_INLINE void singly(const ctx& c, at where, cf* s, const rows* r, int64_t from, int64_t to) {
  for (int q = 0; q < NC; ++q) s[q] = one_by_one<P>(c, where, s[q], r[q], from, to);
}

// Eight lanes in chunks of eight rows, halving after the full chunks; a
// partial chunk restarts lane 0 at that sum with fresh +0 lanes.
template <class P, int NC>
void chunked8(const ctx& c, cf* s, const rows* r) {
  int64_t k = 0;
  if (r[0].count >= 8) lanes<P, 8, NC>(c, at::chunk, s, r, 0, &k, fold8);
  if (k < r[0].count)
    for (int q = 0; q < NC; ++q) {
      cf l[8];
      for (int o = 0; o < 8; ++o) l[o] = {0.0f, 0.0f};
      l[0] = s[q];
      for (int o = 0; k + o < r[q].count; ++o) l[o] = l[o] + prod<P>(c, at::partial, r[q].a(k + o), r[q].x(k + o));
      s[q] = fold8(l);
    }
}

// Four lanes over whole sets of four rows from the first row on (lane 0
// from s), (l0 + l2) + (l1 + l3), the rest one at a time; under four rows
// every row one at a time.
template <class P, int NC>
void four_lanes(const ctx& c, cf* s, const rows* r) {
  int64_t k = 0;
  if (r[0].count >= 4) lanes<P, 4, NC>(c, at::chunk, s, r, 0, &k, fold4);
  singly<P, NC>(c, at::partial, s, r, k, r[0].count);
}

// The aligning members: `peel` rows on their own (onto s), then lanes of W
// rows folded by Fold, then the rest; `peel` < 0 sends every row singly.
template <class P, int W, int NC, class Fold>
void peeled_lanes(const ctx& c, cf* s, const rows* r, int64_t peel, Fold fold) {
  const int64_t m = r[0].count;
  if (peel < 0 || m < peel + W) return singly<P, NC>(c, at::partial, s, r, 0, m);
  singly<P, NC>(c, at::partial, s, r, 0, peel);
  int64_t k = 0;
  lanes<P, W, NC>(c, at::chunk, s, r, peel, &k, fold);
  singly<P, NC>(c, at::partial, s, r, k, m);
}

// ---- the column form's rows outside a group --------------------------------

// Rows [0, m) of x (stride inc) each get t[k]*A(., col k) added for k = 0..3
// in turn (the sweep order); col[k] points at the range's first row.
template <class P>
void sweep_rows(const ctx& c, float* x, int64_t inc, int64_t m, const float* const* col, const cf* t) {
  int64_t i = 0;
  if (inc == 1) {
    using V = vnative;
    constexpr int64_t w = V::lanes / 2;
    const bool sx = P::fused && P::split_x(c, at::sweep, 0, 0);
    V tv[4];
    for (int k = 0; k < 4; ++k) tv[k] = simd::broadcast_pair<V>(t[k].re, t[k].im);
    auto update = [&](V v, auto&& load) {
      for (int k = 0; k < 4; ++k) {
        const V av = load(col[k]);
        v = simd::add(v, sx ? cmul_v<P::fused>(tv[k], av) : cmul_v<P::fused>(av, tv[k]));
      }
      return v;
    };
    for (; i + w <= m; i += w)
      simd::storeu(x + 2 * i, update(simd::loadu<V>(x + 2 * i), [&](const float* p) { return simd::loadu<V>(p + 2 * i); }));
    if (i < m) {
      const int64_t f = 2 * (m - i);
      simd::store_partial(x + 2 * i,
                          update(simd::load_partial<V>(x + 2 * i, f),
                                 [&](const float* p) { return simd::load_partial<V>(p + 2 * i, f); }),
                          f);
    }
    return;
  }
  for (; i < m; ++i) {
    cf v = cld(x + 2 * i * inc);
    for (int k = 0; k < 4; ++k) v = v + prod<P>(c, at::sweep, cld(col[k] + 2 * i), t[k]);
    cst(x + 2 * i * inc, v);
  }
}

// ---- the kernel ---------------------------------------------------------------

template <class P>
void kernel(const char* uplo, const char* trans, const char* diag, const int64_t* np, const float* a,
            const int64_t* ldap, float* x, const int64_t* incp) {
  const int64_t n = *np;
  if (n <= 0) return;
  ctx c;
  c.upper = *uplo == 'U' || *uplo == 'u';
  c.notrans = *trans == 'N' || *trans == 'n';
  c.conj = !c.notrans && !(*trans == 'T' || *trans == 't');
  c.nonunit = *diag == 'N' || *diag == 'n';
  const int64_t lda = *ldap, inc = *incp;
  c.unit = inc == 1;
  float* const x0 = x + 2 * (inc > 0 ? 0 : (n - 1) * (-inc));
  auto X = [&](int64_t k) { return x0 + 2 * k * inc; };
  auto Ap = [&](int64_t i, int64_t j) { return a + 2 * (i + j * lda); };
  auto A = [&](int64_t i, int64_t j) {
    cf v = cld(Ap(i, j));
    if (c.conj) v.im = -v.im;
    return v;
  };
  const int64_t r = n % 4;

  if (c.notrans) {
    auto remainder = [&](int64_t j, int64_t i0, int64_t i1) {
      const cf t = cld(X(j));
      for (int64_t i = i0; i < i1; ++i) cst(X(i), cld(X(i)) + prod<P>(c, at::sweep, A(i, j), t));
      if (c.nonunit) cst(X(j), prod<P>(c, at::rem_diag, A(j, j), t));
    };
    auto group = [&](int64_t g) {
      cf t[4];
      for (int k = 0; k < 4; ++k) t[k] = cld(X(g + k));
      auto p = [&](int k, int l) { return prod<P>(c, at::block, A(g + k, g + l), t[l], k, l); };
      cf o[4];
      if (c.upper) {
        const float* col[4] = {Ap(0, g), Ap(0, g + 1), Ap(0, g + 2), Ap(0, g + 3)};
        sweep_rows<P>(c, X(0), inc, g, col, t);
        if (c.nonunit) {
          o[0] = ((p(0, 0) + p(0, 1)) + p(0, 2)) + p(0, 3);
          o[1] = (p(1, 1) + p(1, 2)) + p(1, 3);
          o[2] = p(2, 2) + p(2, 3);
          o[3] = p(3, 3);
        } else {
          o[0] = ((p(0, 1) + p(0, 2)) + p(0, 3)) + t[0];
          o[1] = (t[1] + p(1, 2)) + p(1, 3);
          o[2] = t[2] + p(2, 3);
          o[3] = t[3];
        }
      } else {
        if (c.nonunit) {
          o[3] = ((p(3, 2) + p(3, 1)) + p(3, 0)) + p(3, 3);
          o[2] = (p(2, 2) + p(2, 1)) + p(2, 0);
          o[1] = p(1, 1) + p(1, 0);
          o[0] = p(0, 0);
        } else {
          o[3] = P::last_unit_x3_last(c) ? ((p(3, 2) + p(3, 1)) + p(3, 0)) + t[3]
                                         : ((t[3] + p(3, 2)) + p(3, 1)) + p(3, 0);
          o[2] = (t[2] + p(2, 1)) + p(2, 0);
          o[1] = t[1] + p(1, 0);
          o[0] = t[0];
        }
        const float* col[4] = {Ap(g + 4, g + 3), Ap(g + 4, g + 2), Ap(g + 4, g + 1), Ap(g + 4, g)};
        const cf ts[4] = {t[3], t[2], t[1], t[0]};
        sweep_rows<P>(c, X(g + 4), inc, n - g - 4, col, ts);
      }
      for (int k = 0; k < 4; ++k) cst(X(g + k), o[k]);
    };
    if (c.upper) {
      for (int64_t j = 0; j < r; ++j) remainder(j, 0, j);
      for (int64_t g = r; g < n; g += 4) group(g);
    } else {
      for (int64_t j = n - 1; j >= n - r; --j) remainder(j, j + 1, n);
      for (int64_t g = n - r - 4; g >= 0; g -= 4) group(g);
    }
    return;
  }

  // Row form: the seeds from the triangle, then the rows outside.
  auto group = [&](int64_t g) {
    cf t[4], s[4];
    for (int k = 0; k < 4; ++k) t[k] = cld(X(g + k));
    // q(k, l): the element A(g+k, g+l) times t_k.
    auto q = [&](int k, int l) { return prod<P>(c, at::block, A(g + k, g + l), t[k], k, l); };
    if (c.upper) {
      if (c.nonunit) {
        s[0] = q(0, 0);
        s[1] = q(1, 1) + q(0, 1);
        s[2] = (q(2, 2) + q(1, 2)) + q(0, 2);
        s[3] = ((q(3, 3) + q(2, 3)) + q(1, 3)) + q(0, 3);
      } else {
        s[0] = t[0];
        s[1] = t[1] + q(0, 1);
        s[2] = (t[2] + q(1, 2)) + q(0, 2);
        s[3] = ((t[3] + q(2, 3)) + q(1, 3)) + q(0, 3);
      }
    } else {
      if (c.nonunit) {
        s[0] = ((q(0, 0) + q(1, 0)) + q(2, 0)) + q(3, 0);
        s[1] = (q(1, 1) + q(2, 1)) + q(3, 1);
        s[2] = q(2, 2) + q(3, 2);
        s[3] = q(3, 3);
      } else {
        s[0] = ((t[0] + q(1, 0)) + q(2, 0)) + q(3, 0);
        s[1] = (t[1] + q(2, 1)) + q(3, 1);
        s[2] = t[2] + q(3, 2);
        s[3] = t[3];
      }
    }
    const int64_t i0 = c.upper ? 0 : g + 4, L = c.upper ? g : n - g - 4;
    const uintptr_t ref = reinterpret_cast<uintptr_t>(c.upper ? Ap(0, g) : Ap(g + 4, g + 3));
    const rows rw[4] = {{X(i0), inc, Ap(i0, g), L, c.conj},
                        {X(i0), inc, Ap(i0, g + 1), L, c.conj},
                        {X(i0), inc, Ap(i0, g + 2), L, c.conj},
                        {X(i0), inc, Ap(i0, g + 3), L, c.conj}};
    P::gdot(c, s, rw, ref);
    for (int k = 0; k < 4; ++k) cst(X(g + k), s[k]);
  };
  auto remainder = [&](int64_t j) {
    const int64_t i0 = c.upper ? 0 : j + 1, L = c.upper ? j : n - 1 - j;
    const cf d = c.nonunit ? prod<P>(c, at::rem_diag, A(j, j), cld(X(j))) : cld(X(j));
    const rows rw{X(i0), inc, Ap(i0, j), L, c.conj};
    cst(X(j), P::rdot(c, d, rw));
  };
  if (c.upper) {
    for (int64_t g = n - 4; g >= r; g -= 4) group(g);
    for (int64_t j = r - 1; j >= 0; --j) remainder(j);
  } else {
    for (int64_t g = 0; g + 4 <= n; g += 4) group(g);
    for (int64_t j = n - r; j < n; ++j) remainder(j);
  }
}

}  // namespace ctrmv
QVN_TARGET_NS_END

// A target's CTRMV members: the unblocked kernel from a policy, and the
// blocked driver over it and the target's CGEMV.
#define QVN_CTRMV_MEMBERS(t, pol)                                                                 \
  void ctrmv_unblocked_##t(QVN_TRMV_PARAMS(float)) {                                            \
    ctrmv::kernel<pol>(uplo, trans, diag, n, a, lda, x, incx);                                    \
  }                                                                                               \
  void ctrmv_##t(QVN_TRMV_PARAMS(float)) {                                                      \
    trmv::blocked<float, 2, 64, ctrmv_unblocked_##t, cgemv_##t>(uplo, trans, diag, n, a, lda, x, incx); \
  }

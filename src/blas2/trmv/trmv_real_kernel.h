// The unblocked real TRMV kernel, one template for every target and both
// precisions. A target's member is a policy type that says how its sums are
// rounded:
//
//   T, V           element type and the vector of the target's widest lanes
//   fused          remainder columns of the column sweep fuse t*a onto x
//   block          which formulas the 4-by-4 diagonal blocks use (blk_*)
//   plan(m, X)     the row forms of a group's off-block rows, unit stride
//                  (X the address of the first row's x)
//   strided_form   the row form of every off-block row with another stride
//   gdot(...)      a group's four column dots over its off-block rows, unit
//                  stride
//   rdot(...)      a remainder column's dot (at most two terms), unit stride
//   sdot(...)      one column's dot with any other stride
//
// The loop structure is the same for all: the column sweep takes the n mod 4
// remainder columns one at a time and the rest in groups of four whose entry
// values are read once; the dot form finishes columns in the order that
// leaves every value it reads unchanged until it is read. Which rows share a
// partial sum, and in which order partial sums meet, is what fixes the bits,
// so the policies spell it out and the loops below never reorder a sum.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas2/trmv/trmv.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace trmv {

namespace simd_orders {
#include "blas2/trmv/trmv_orders.inc"
}
using simd_orders::trmv_hs_evenodd8;
using simd_orders::trmv_hs_gather8;
using simd_orders::trmv_hs_manycore16;
using simd_orders::trmv_hs_manycore8;
using simd_orders::trmv_hs_quads16;
using simd::ld;
using simd::st;

// Fused multiply-add on scalars; only the FMA targets instantiate it.
template <class T>
QVN_SIMD_INLINE T fmadd(T a, T b, T c) {
  return simd::sfma(a, b, c);
}

// One term added to a running sum, fused or as a rounded product.
template <bool F, class T>
QVN_SIMD_INLINE T step(T s, T x, T a) {
  if constexpr (F) return fmadd(x, a, s);
  else return s + x * a;
}

// ---- column sweep: the off-block rows of a group --------------------------

enum class form { chain, split, plain };

// Rows [0, h) and [e, m) take `edge`, rows [h, e) take `body`.
struct plan {
  int64_t h, e;
  form body, edge;
};

// A row's four contributions t[k]*a[k], in the sweep order of the group.
template <form F, class T>
QVN_SIMD_INLINE T row_form(T y, const T* t, const T* a) {
  if constexpr (F == form::chain) {
    return fmadd(t[3], a[3], fmadd(t[2], a[2], fmadd(t[1], a[1], fmadd(t[0], a[0], y))));
  } else if constexpr (F == form::split) {
    return fmadd(t[0], a[0], fmadd(t[2], a[2], y)) + fmadd(t[1], a[1], t[3] * a[3]);
  } else {
    return (((y + t[0] * a[0]) + t[1] * a[1]) + t[2] * a[2]) + t[3] * a[3];
  }
}

template <form F, class V>
QVN_SIMD_INLINE V row_form_v(V y, const V* t, const V* a) {
  if constexpr (F == form::chain) {
    return simd::fma(t[3], a[3], simd::fma(t[2], a[2], simd::fma(t[1], a[1], simd::fma(t[0], a[0], y))));
  } else if constexpr (F == form::split) {
    return simd::add(simd::fma(t[0], a[0], simd::fma(t[2], a[2], y)),
                     simd::fma(t[1], a[1], simd::mul(t[3], a[3])));
  } else {
    return simd::add(simd::add(simd::add(simd::add(y, simd::mul(t[0], a[0])), simd::mul(t[1], a[1])),
                               simd::mul(t[2], a[2])),
                     simd::mul(t[3], a[3]));
  }
}

template <class P, form F>
void rows_scalar(int64_t i0, int64_t i1, typename P::T* x, int64_t inc, const typename P::T* const* col,
                 const typename P::T* t) {
  using T = typename P::T;
  for (int64_t i = i0; i < i1; ++i) {
    T a[4];
    for (int k = 0; k < 4; ++k) a[k] = ld(col[k] + i);
    st(x + i * inc, row_form<F>(ld(x + i * inc), t, a));
  }
}

template <class P, form F>
void rows_vector(int64_t i0, int64_t i1, typename P::T* x, const typename P::T* const* col,
                 const typename P::T* t) {
  using V = typename P::V;
  constexpr int64_t w = V::lanes;
  V tv[4];
  for (int k = 0; k < 4; ++k) tv[k] = simd::broadcast<V>(t[k]);
  int64_t i = i0;
  for (; i + w <= i1; i += w) {
    V a[4];
    for (int k = 0; k < 4; ++k) a[k] = simd::loadu<V>(col[k] + i);
    simd::storeu(x + i, row_form_v<F>(simd::loadu<V>(x + i), tv, a));
  }
  if (i < i1) {
    const int64_t r = i1 - i;
    V a[4];
    for (int k = 0; k < 4; ++k) a[k] = simd::load_partial<V>(col[k] + i, r);
    simd::store_partial(x + i, row_form_v<F>(simd::load_partial<V>(x + i, r), tv, a), r);
  }
}

template <class P>
void rows_edge(form f, int64_t i0, int64_t i1, typename P::T* x, int64_t inc,
               const typename P::T* const* col, const typename P::T* t) {
  if (i0 >= i1) return;
  if constexpr (P::has_fma) {
    if (f == form::split) return rows_scalar<P, form::split>(i0, i1, x, inc, col, t);
    if (f == form::chain) return rows_scalar<P, form::chain>(i0, i1, x, inc, col, t);
  }
  rows_scalar<P, form::plain>(i0, i1, x, inc, col, t);
}

// m off-block rows starting at x (element stride inc) and at col[k] (the
// group's columns in sweep order); t the entry values in the same order.
template <class P>
void off_block_rows(int64_t m, typename P::T* x, int64_t inc, const typename P::T* const* col,
                    const typename P::T* t) {
  if (m <= 0) return;
  if (inc != 1) return rows_edge<P>(P::strided_form, 0, m, x, inc, col, t);
  const plan p = P::plan_rows(m, x);
  rows_edge<P>(p.edge, 0, p.h, x, 1, col, t);
  if (p.h < p.e) {
    if constexpr (P::has_fma) {
      if (p.body == form::chain) rows_vector<P, form::chain>(p.h, p.e, x, col, t);
      else rows_vector<P, form::plain>(p.h, p.e, x, col, t);
    } else {
      rows_vector<P, form::plain>(p.h, p.e, x, col, t);
    }
  }
  rows_edge<P>(p.edge, p.e, m, x, 1, col, t);
}

// ---- the 4-by-4 diagonal blocks ------------------------------------------

enum block_kind {
  blk_fma,         // the fused table of the FMA targets
  blk_seq,         // diagonal term first, then by distance from the diagonal
  blk_seq_pair0,   // blk_seq, but the first row of an upper non-unit block at
                   // unit stride pairs its four terms (d + p1) + (p2 + p3)
};

// The new values (no transpose) or block partial sums (transpose) of a
// group from its entry values t and the block b (b(k, l) = A(g+k, g+l)).
template <class P>
void block_values(bool upper, bool notrans, bool nonunit, bool unit_stride, const typename P::T* t,
                  const typename P::T* b, int64_t lda, typename P::T* out) {
  using T = typename P::T;
  auto a = [&](int k, int l) { return ld(b + k + l * lda); };
  if constexpr (P::block == blk_fma) {
    if (notrans && upper) {
      if (nonunit) {
        out[0] = unit_stride
                     ? fmadd(t[1], a(0, 1), t[2] * a(0, 2)) + fmadd(t[0], a(0, 0), t[3] * a(0, 3))
                     : fmadd(t[0], a(0, 0), t[1] * a(0, 1)) + (t[2] * a(0, 2) + t[3] * a(0, 3));
        out[1] = fmadd(t[3], a(1, 3), fmadd(t[1], a(1, 1), t[2] * a(1, 2)));
        out[2] = fmadd(t[2], a(2, 2), t[3] * a(2, 3));
        out[3] = t[3] * a(3, 3);
      } else {
        out[0] = unit_stride ? fmadd(t[3], a(0, 3), fmadd(t[2], a(0, 2), fmadd(t[1], a(0, 1), t[0])))
                             : ((t[0] + t[1] * a(0, 1)) + t[2] * a(0, 2)) + t[3] * a(0, 3);
        out[1] = fmadd(t[3], a(1, 3), fmadd(t[2], a(1, 2), t[1]));
        out[2] = fmadd(t[3], a(2, 3), t[2]);
        out[3] = t[3];
      }
    } else if (notrans) {
      if (nonunit) {
        out[0] = t[0] * a(0, 0);
        out[1] = fmadd(t[1], a(1, 1), t[0] * a(1, 0));
        out[2] = fmadd(t[0], a(2, 0), fmadd(t[2], a(2, 2), t[1] * a(2, 1)));
        out[3] = fmadd(t[3], a(3, 3), t[2] * a(3, 2)) + (t[1] * a(3, 1) + t[0] * a(3, 0));
      } else {
        out[0] = t[0];
        out[1] = fmadd(t[0], a(1, 0), t[1]);
        out[2] = fmadd(t[0], a(2, 0), fmadd(t[1], a(2, 1), t[2]));
        out[3] = ((t[3] + t[2] * a(3, 2)) + t[1] * a(3, 1)) + t[0] * a(3, 0);
      }
    } else if (upper) {
      if (nonunit) {
        out[0] = t[0] * a(0, 0);
        out[1] = fmadd(t[1], a(1, 1), t[0] * a(0, 1));
        out[2] = fmadd(t[2], a(2, 2), t[1] * a(1, 2)) + t[0] * a(0, 2);
        out[3] = fmadd(t[3], a(3, 3), t[2] * a(2, 3)) + (t[1] * a(1, 3) + t[0] * a(0, 3));
      } else {
        out[0] = t[0];
        out[1] = t[1] + t[0] * a(0, 1);
        out[2] = (t[2] + t[1] * a(1, 2)) + t[0] * a(0, 2);
        out[3] = ((t[3] + t[2] * a(2, 3)) + t[1] * a(1, 3)) + t[0] * a(0, 3);
      }
    } else {
      if (nonunit) {
        out[0] = fmadd(t[0], a(0, 0), t[1] * a(1, 0)) + (t[2] * a(2, 0) + t[3] * a(3, 0));
        out[1] = fmadd(t[1], a(1, 1), t[2] * a(2, 1)) + t[3] * a(3, 1);
        out[2] = fmadd(t[2], a(2, 2), t[3] * a(3, 2));
        out[3] = t[3] * a(3, 3);
      } else {
        out[0] = ((t[0] + t[1] * a(1, 0)) + t[2] * a(2, 0)) + t[3] * a(3, 0);
        out[1] = (t[1] + t[2] * a(2, 1)) + t[3] * a(3, 1);
        out[2] = t[2] + t[3] * a(3, 2);
        out[3] = t[3];
      }
    }
  } else {
    // Element k couples to j through A(k, j) without transpose and A(j, k)
    // with it; the terms move away from the diagonal.
    for (int k = 0; k < 4; ++k) {
      T s = nonunit ? t[k] * a(k, k) : t[k];
      const bool up = notrans == upper;  // terms at j > k
      if (P::block == blk_seq_pair0 && k == 0 && notrans && upper && nonunit && unit_stride) {
        s = (s + t[1] * a(0, 1)) + (t[2] * a(0, 2) + t[3] * a(0, 3));
      } else if (up) {
        for (int j = k + 1; j < 4; ++j) s = s + t[j] * (notrans ? a(k, j) : a(j, k));
      } else {
        for (int j = k - 1; j >= 0; --j) s = s + t[j] * (notrans ? a(k, j) : a(j, k));
      }
      out[k] = s;
    }
  }
}

// ---- dot products ---------------------------------------------------------


// The lanes of V with lane 0 = s and every other lane +0.
template <class V>
QVN_SIMD_INLINE V seed(typename V::elem s) {
  return simd::load_partial<V>(&s, 1);
}

// The four dots of a group column by column share each load of x: s[k]
// takes the L contiguous terms x[i]*a[k][i].

// Onto each s[k]: the first h rows one at a time, then whole sets of
// V::lanes rows into lanes (lane 0 starting at s[k], the others at +0;
// fused when FB) combined in Order, then the rest one at a time (fused when
// FS). Lanes are used only when a whole set remains.
template <class V, bool FB, class Order, bool FS>
QVN_SIMD_INLINE void dot_lanes(typename V::elem* s, int64_t L, int64_t h, const typename V::elem* x,
                               const typename V::elem* const* a) {
  constexpr int64_t w = V::lanes;
  int64_t i = 0;
  if (h > L) h = L;
  for (; i < h; ++i)
    for (int k = 0; k < 4; ++k) s[k] = step<FS>(s[k], ld(x + i), ld(a[k] + i));
  if (L - i >= w) {
    V acc[4];
    for (int k = 0; k < 4; ++k) acc[k] = seed<V>(s[k]);
    for (; i + w <= L; i += w) {
      const V xv = simd::loadu<V>(x + i);
      for (int k = 0; k < 4; ++k) {
        const V av = simd::loadu<V>(a[k] + i);
        if constexpr (FB) acc[k] = simd::fma(xv, av, acc[k]);
        else acc[k] = simd::add(acc[k], simd::mul(xv, av));
      }
    }
    for (int k = 0; k < 4; ++k) s[k] = simd::hsum<Order>(acc[k]);
  }
  for (; i < L; ++i)
    for (int k = 0; k < 4; ++k) s[k] = step<FS>(s[k], ld(x + i), ld(a[k] + i));
}

// Whole sets of V::lanes terms fused into lanes (lane 0 starting at s) and
// combined in Order; then, when terms are left, a second fused pass in a
// fresh set whose lane 0 starts at that sum and whose lane j takes leftover
// term j (the wide single-precision kernels).
template <class V, class Order>
QVN_SIMD_INLINE void dot_two_pass(typename V::elem* s, int64_t L, const typename V::elem* x,
                                  const typename V::elem* const* a) {
  constexpr int64_t w = V::lanes;
  int64_t i = 0;
  if (L >= w) {
    V acc[4];
    for (int k = 0; k < 4; ++k) acc[k] = seed<V>(s[k]);
    for (; i + w <= L; i += w) {
      const V xv = simd::loadu<V>(x + i);
      for (int k = 0; k < 4; ++k) acc[k] = simd::fma(xv, simd::loadu<V>(a[k] + i), acc[k]);
    }
    for (int k = 0; k < 4; ++k) s[k] = simd::hsum<Order>(acc[k]);
  }
  if (i < L) {
    const int64_t r = L - i;
    const V xv = simd::load_partial<V>(x + i, r);
    for (int k = 0; k < 4; ++k)
      s[k] = simd::hsum<Order>(simd::fma(xv, simd::load_partial<V>(a[k] + i, r), seed<V>(s[k])));
  }
}

// As dot_two_pass, but the leftover step fuses only its first term onto the
// sum and keeps the others as rounded products (the wide double kernels).
template <class V, class Order>
QVN_SIMD_INLINE void dot_masked_tail(typename V::elem* s, int64_t L, const typename V::elem* x,
                                     const typename V::elem* const* a) {
  using T = typename V::elem;
  constexpr int64_t w = V::lanes;
  int64_t i = 0;
  if (L >= w) {
    V acc[4];
    for (int k = 0; k < 4; ++k) acc[k] = seed<V>(s[k]);
    for (; i + w <= L; i += w) {
      const V xv = simd::loadu<V>(x + i);
      for (int k = 0; k < 4; ++k) acc[k] = simd::fma(xv, simd::loadu<V>(a[k] + i), acc[k]);
    }
    for (int k = 0; k < 4; ++k) s[k] = simd::hsum<Order>(acc[k]);
  }
  if (i < L) {
    const int64_t r = L - i;
    const V xv = simd::load_partial<V>(x + i, r);
    for (int k = 0; k < 4; ++k) {
      T l[w];
      simd::to_lanes(l, simd::mul(xv, simd::load_partial<V>(a[k] + i, r)));
      l[0] = fmadd(ld(x + i), ld(a[k] + i), s[k]);
      s[k] = Order::template reduce<T, w>(l);
    }
  }
}

// A strided dot through NL scalar lanes: h head rows one at a time, then
// whole sets of NL rows (row o of a set into lane o; lane 0 starting at s
// when Seed, else every lane at +0 and s added after the combination),
// then the rest one at a time, ascending or (Desc) from the highest row
// down. Head and rest are fused when FS, the lanes when FB.
template <class T, int NL, bool FB, class Order, bool Seed, bool FS, bool Desc>
T dot_strided(T s, int64_t L, int64_t h, const T* x, int64_t inc, const T* a) {
  int64_t i = 0;
  if (h > L) h = L;
  for (; i < h; ++i) s = step<FS>(s, ld(x + i * inc), ld(a + i));
  if (L - i >= NL) {
    T l[NL];
    for (int k = 0; k < NL; ++k) l[k] = T(0);
    if (Seed) l[0] = s;
    for (; i + NL <= L; i += NL)
      for (int k = 0; k < NL; ++k) l[k] = step<FB>(l[k], ld(x + (i + k) * inc), ld(a + i + k));
    const T v = Order::template reduce<T, NL>(l);
    s = Seed ? v : v + s;
  }
  if (Desc) {
    for (int64_t k = L - 1; k >= i; --k) s = step<FS>(s, ld(x + k * inc), ld(a + k));
  } else {
    for (; i < L; ++i) s = step<FS>(s, ld(x + i * inc), ld(a + i));
  }
  return s;
}

// Rows to the next `bytes` boundary of an address, in elements of T.
template <class T>
inline int64_t rows_to_boundary(uintptr_t addr, uintptr_t bytes) {
  return static_cast<int64_t>(((bytes - addr % bytes) % bytes) / sizeof(T));
}

// ---- the kernel -----------------------------------------------------------

inline bool letter(const char* c, char u) { return *c == u || *c == u + ('a' - 'A'); }

template <class P>
void kernel(const char* uplo, const char* trans, const char* diag, const int64_t* np,
            const typename P::T* a, const int64_t* ldap, typename P::T* x, const int64_t* incp) {
  using T = typename P::T;
  const int64_t n = *np;
  if (n <= 0) return;
  const bool upper = letter(uplo, 'U'), notrans = letter(trans, 'N'), nonunit = letter(diag, 'N');
  const int64_t lda = *ldap, inc = *incp;
  const bool unit = inc == 1;
  T* const x0 = x + (inc > 0 ? 0 : (n - 1) * (-inc));
  auto X = [&](int64_t k) { return x0 + k * inc; };
  auto A = [&](int64_t i, int64_t j) { return a + i + j * lda; };
  const int64_t r = n % 4;

  if (notrans) {
    // Remainder column j: its rows (at most two) take t*A(i, j), then the
    // diagonal.
    auto remainder = [&](int64_t j, int64_t i0, int64_t i1) {
      const T t = ld(X(j));
      for (int64_t i = i0; i < i1; ++i) {
        if constexpr (P::fused) st(X(i), fmadd(t, ld(A(i, j)), ld(X(i))));
        else st(X(i), ld(X(i)) + t * ld(A(i, j)));
      }
      if (nonunit) st(X(j), ld(A(j, j)) * t);
    };
    auto group = [&](int64_t g) {
      T t[4], out[4];
      for (int k = 0; k < 4; ++k) t[k] = ld(X(g + k));
      const T* col[4];
      T ts[4];
      if (upper) {
        for (int k = 0; k < 4; ++k) col[k] = A(0, g + k), ts[k] = t[k];
        off_block_rows<P>(g, X(0), inc, col, ts);
      } else {
        for (int k = 0; k < 4; ++k) col[k] = A(g + 4, g + 3 - k), ts[k] = t[3 - k];
        off_block_rows<P>(n - g - 4, X(g + 4), inc, col, ts);
      }
      block_values<P>(upper, true, nonunit, unit, t, A(g, g), lda, out);
      for (int k = 0; k < 4; ++k) st(X(g + k), out[k]);
    };
    if (upper) {
      for (int64_t j = 0; j < r; ++j) remainder(j, 0, j);
      for (int64_t g = r; g < n; g += 4) group(g);
    } else {
      for (int64_t j = n - 1; j >= n - r; --j) remainder(j, j + 1, n);
      for (int64_t g = n - r - 4; g >= 0; g -= 4) group(g);
    }
    return;
  }

  if (!unit) {
    // One column at a time over the rows on the triangle's side.
    auto column = [&](int64_t j) {
      const int64_t i0 = upper ? 0 : j + 1, L = upper ? j : n - 1 - j;
      const T s = nonunit ? ld(X(j)) * ld(A(j, j)) : ld(X(j));
      if (L == 0 && !nonunit) return;
      st(X(j), P::sdot(s, L, X(i0), inc, A(i0, j)));
    };
    if (upper)
      for (int64_t j = n - 1; j >= 0; --j) column(j);
    else
      for (int64_t j = 0; j < n; ++j) column(j);
    return;
  }

  auto group = [&](int64_t g) {
    T t[4], s[4];
    for (int k = 0; k < 4; ++k) t[k] = ld(x0 + g + k);
    block_values<P>(upper, false, nonunit, true, t, A(g, g), lda, s);
    const int64_t i0 = upper ? 0 : g + 4, L = upper ? g : n - g - 4;
    const uintptr_t ref = reinterpret_cast<uintptr_t>(upper ? A(0, g) : A(g + 4, g + 3));
    const T* cols[4] = {A(i0, g), A(i0, g + 1), A(i0, g + 2), A(i0, g + 3)};
    P::gdot(s, L, x0 + i0, cols, ref, reinterpret_cast<uintptr_t>(a));
    for (int k = 0; k < 4; ++k) st(x0 + g + k, s[k]);
  };
  auto remainder = [&](int64_t j) {
    // At most two rows: a remainder column lies in the narrow corner.
    const int64_t i0 = upper ? 0 : j + 1;
    const int nt = static_cast<int>(upper ? j : n - 1 - j) & 3;
    const T s = nonunit ? ld(x0 + j) * ld(A(j, j)) : ld(x0 + j);
    T xv[3] = {T(0), T(0), T(0)}, av[3] = {T(0), T(0), T(0)};
    for (int k = 0; k < nt && k < 3; ++k) xv[k] = ld(x0 + i0 + k), av[k] = ld(A(i0 + k, j));
    st(x0 + j, P::rdot(s, nt, xv, av));
  };
  if (upper) {
    for (int64_t g = n - 4; g >= r; g -= 4) group(g);
    for (int64_t j = r - 1; j >= 0; --j) remainder(j);
  } else {
    for (int64_t g = 0; g + 4 <= n; g += 4) group(g);
    for (int64_t j = n - r; j < n; ++j) remainder(j);
  }
}

// ---- remainder dots ---------------------------------------------------------

// s first, then each term as a rounded product.
template <class T>
QVN_SIMD_INLINE T rdot_seq(T s, int nt, const T* x, const T* a) {
  for (int k = 0; k < nt; ++k) s = s + x[k] * a[k];
  return s;
}

// The terms fused into lanes 0 and 1 of NL lanes at +0, combined in Order,
// and s added last.
template <class T, int NL, class Order>
QVN_SIMD_INLINE T rdot_lanes_then_s(T s, int nt, const T* x, const T* a) {
  if (nt == 0) return s;
  T l[NL];
  for (int k = 0; k < NL; ++k) l[k] = T(0);
  for (int k = 0; k < nt; ++k) l[k] = fmadd(x[k], a[k], T(0));
  return Order::template reduce<T, NL>(l) + s;
}

// The rounded products summed first, then s.
template <class T>
QVN_SIMD_INLINE T rdot_products_then_s(T s, int nt, const T* x, const T* a) {
  if (nt == 0) return s;
  if (nt == 1) return x[0] * a[0] + s;
  return (x[0] * a[0] + x[1] * a[1]) + s;
}

}  // namespace trmv
QVN_TARGET_NS_END

QVN_TARGET_NS_BEGIN
namespace trmv {

// ---- the strided dots with a layout of their own ---------------------------

// Two sets of sixteen lanes at +0 take whole sets of 32 terms (term o of a
// set into set o / 16, lane o % 16), fused; after the whole sets the two
// are added lane by lane, the remaining terms are fused into lane k % 16 in
// order, the lanes are combined the many-core way and s comes last.
template <class T>
T sdot_manycore32(T s, int64_t L, const T* x, int64_t inc, const T* a) {
  if (L == 0) return s;
  T l0[16], l1[16];
  for (int k = 0; k < 16; ++k) l0[k] = T(0), l1[k] = T(0);
  int64_t i = 0;
  for (; i + 32 <= L; i += 32)
    for (int k = 0; k < 16; ++k) {
      l0[k] = fmadd(ld(x + (i + k) * inc), ld(a + i + k), l0[k]);
      l1[k] = fmadd(ld(x + (i + 16 + k) * inc), ld(a + i + 16 + k), l1[k]);
    }
  if (i > 0)
    for (int k = 0; k < 16; ++k) l0[k] = l0[k] + l1[k];
  for (int64_t k = 0; i < L; ++i, ++k) l0[k % 16] = fmadd(ld(x + i * inc), ld(a + i), l0[k % 16]);
  return trmv_hs_manycore16::template reduce<T, 16>(l0) + s;
}

// Two eight-lane sets at +0: whole sets of sixteen terms put term o into
// set o / 8, lane o % 8; the rest go into the first set in chunks of eight;
// every term fused. The sets are added lane by lane, combined in the gather
// order, and s is added last.
template <class T>
T sdot_gather16(T s, int64_t L, const T* x, int64_t inc, const T* a) {
  T b0[8], b1[8];
  for (int k = 0; k < 8; ++k) b0[k] = T(0), b1[k] = T(0);
  int64_t i = 0;
  for (; i + 16 <= L; i += 16)
    for (int k = 0; k < 8; ++k) {
      b0[k] = fmadd(ld(x + (i + k) * inc), ld(a + i + k), b0[k]);
      b1[k] = fmadd(ld(x + (i + 8 + k) * inc), ld(a + i + 8 + k), b1[k]);
    }
  for (int64_t k = 0; i < L; ++i, ++k) b0[k % 8] = fmadd(ld(x + i * inc), ld(a + i), b0[k % 8]);
  T v[8];
  for (int k = 0; k < 8; ++k) v[k] = b0[k] + b1[k];
  return trmv_hs_gather8::template reduce<T, 8>(v) + s;
}

// Unfused: h head rows to the 32-byte boundary of the column, whole sets of
// sixteen in four quads (lane 0 starting at s, combined quad by quad), then
// whole sets of four (lane 0 starting at the sum, halving), then the rest
// one at a time. Short columns, and columns whose entries are not 8-byte
// aligned, are added one at a time.
template <class T>
T sdot_quads(T s, int64_t L, const T* x, int64_t inc, const T* a) {
  const uintptr_t c = reinterpret_cast<uintptr_t>(a);
  int64_t h = L;
  if (L > 15 && c % 8 == 0) h = rows_to_boundary<T>(c, 32);
  if (L < h + 16) h = L;
  int64_t i = 0;
  for (; i < h; ++i) s = s + ld(x + i * inc) * ld(a + i);
  if (i < L) {
    T l[16];
    for (int k = 0; k < 16; ++k) l[k] = T(0);
    l[0] = s;
    for (; i + 16 <= L; i += 16)
      for (int k = 0; k < 16; ++k) l[k] = l[k] + ld(x + (i + k) * inc) * ld(a + i + k);
    s = trmv_hs_quads16::template reduce<T, 16>(l);
    if (L - i >= 4) {
      T q[4] = {s, T(0), T(0), T(0)};
      for (; i + 4 <= L; i += 4)
        for (int k = 0; k < 4; ++k) q[k] = q[k] + ld(x + (i + k) * inc) * ld(a + i + k);
      s = simd::hs_halves::template reduce<T, 4>(q);
    }
    for (; i < L; ++i) s = s + ld(x + i * inc) * ld(a + i);
  }
  return s;
}

}  // namespace trmv
QVN_TARGET_NS_END

// Reference programs of the real TRMV kernels. Each result element is built
// on its own from the entry values: its starting value (a diagonal term, a
// block value or a remainder column), then what the later steps of the
// member's sweep add to it, each in the member's own rounding.
#include "blas2/trmv/trmv_ref.h"

#include <vector>

#include "simd/reference.h"

namespace qvn {
namespace ref {
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace trmv_ref_impl {
namespace {

using F = trmv_form;

template <class T>
struct prob {
  F f;
  bool single, upper, notrans, nonunit, unit;
  int64_t n, lda, r;
  const T* a;
  const T* xbase;  // the caller's x (addresses only)
  int64_t inc;
  std::vector<T> x;  // entry values by logical index

  T A(int64_t i, int64_t j) const { return ld(a + i + j * lda); }
  uintptr_t Aat(int64_t i, int64_t j) const { return reinterpret_cast<uintptr_t>(a + i + j * lda); }
  T d(int64_t j) const { return nonunit ? x[j] * A(j, j) : x[j]; }
  bool fma_form() const {
    return f == F::avx512 || f == F::avx512_tkr || f == F::avx2 || f == F::cbwr_path_avx2;
  }
  T term(int64_t i, int64_t j) const { return x[i] * A(i, j); }
  T fterm(int64_t i, int64_t j, T acc) const { return fused(x[i], A(i, j), acc); }
};

// ---- column sweep -----------------------------------------------------------

enum class rf { chain, split, plain };

// Row p (0-based) of an off-block range of m rows whose first x element lies
// at address X.
template <class T>
rf row_form(const prob<T>& P, int64_t m, int64_t p, uintptr_t X) {
  if (!P.fma_form()) return rf::plain;
  if (!P.unit) return rf::split;
  switch (P.f) {
    case F::avx512:
    case F::avx512_tkr: return rf::chain;
    case F::cbwr_path_avx2: return p < m - m % 4 ? rf::chain : rf::split;
    default: break;  // avx2
  }
  if (P.single) return p < m - m % 4 ? rf::chain : rf::split;
  if (m >= 16 && X % 8 == 0) {
    int64_t h = 0;
    while ((X + 8 * h) % 32 != 0) ++h;
    if (m >= h + 16) {
      if (p < h) return rf::split;
      return p < m - (m - h) % 4 ? rf::chain : rf::split;
    }
  }
  return p < m - m % 4 ? rf::chain : rf::split;
}

// y with the four contributions t[k]*a[k] in sweep order.
template <class T>
T apply(rf form, T y, const T* t, const T* a) {
  switch (form) {
    case rf::chain:
      for (int k = 0; k < 4; ++k) y = fused(t[k], a[k], y);
      return y;
    case rf::split: return fused(t[0], a[0], fused(t[2], a[2], y)) + fused(t[1], a[1], t[3] * a[3]);
    default: return (((y + t[0] * a[0]) + t[1] * a[1]) + t[2] * a[2]) + t[3] * a[3];
  }
}

// ---- diagonal blocks --------------------------------------------------------

// Element k of the group at g: its new value (no transpose) or its block
// partial (transpose).
template <class T>
T block_value(const prob<T>& P, int64_t g, int k) {
  const T* t = &P.x[g];
  auto E = [&](int j) { return P.notrans ? P.A(g + k, g + j) : P.A(g + j, g + k); };
  const T akk = P.nonunit ? P.A(g + k, g + k) : T(1);
  const T dd = t[k] * akk, tt = t[k];
  auto p = [&](int j) { return t[j] * E(j); };
  auto Fj = [&](int j, T w) { return fused(t[j], E(j), w); };
  auto Fd = [&](T w) { return fused(t[k], akk, w); };
  const bool table = P.fma_form();
  if (table) {
    if (P.notrans && P.upper) {
      if (k == 3) return P.nonunit ? dd : tt;
      if (P.nonunit) {
        if (k == 0) return P.unit ? Fj(1, p(2)) + Fd(p(3)) : Fd(p(1)) + (p(2) + p(3));
        if (k == 1) return Fj(3, Fd(p(2)));
        return Fd(p(3));
      }
      if (k == 0) return P.unit ? Fj(3, Fj(2, Fj(1, tt))) : ((tt + p(1)) + p(2)) + p(3);
      if (k == 1) return Fj(3, Fj(2, tt));
      return Fj(3, tt);
    }
    if (P.notrans) {
      if (P.nonunit) {
        const T v[4] = {dd, Fd(p(0)), Fj(0, Fd(p(1))), Fd(p(2)) + (p(1) + p(0))};
        return v[k];
      }
      const T v[4] = {tt, Fj(0, tt), Fj(0, Fj(1, tt)), ((tt + p(2)) + p(1)) + p(0)};
      return v[k];
    }
    if (P.upper) {
      if (P.nonunit) {
        const T v[4] = {dd, Fd(p(0)), Fd(p(1)) + p(0), Fd(p(2)) + (p(1) + p(0))};
        return v[k];
      }
      const T v[4] = {tt, tt + p(0), (tt + p(1)) + p(0), ((tt + p(2)) + p(1)) + p(0)};
      return v[k];
    }
    if (P.nonunit) {
      const T v[4] = {Fd(p(1)) + (p(2) + p(3)), Fd(p(2)) + p(3), Fd(p(3)), dd};
      return v[k];
    }
    const T v[4] = {((tt + p(1)) + p(2)) + p(3), (tt + p(2)) + p(3), tt + p(3), tt};
    return v[k];
  }
  // Sequential: the diagonal term, then the block's other terms of the row
  // (column) by distance from the diagonal.
  const bool pair0 = P.single && (P.f == F::avx || P.f == F::mc3);
  if (pair0 && k == 0 && P.notrans && P.upper && P.nonunit && P.unit)
    return (dd + p(1)) + (p(2) + p(3));
  T s = P.nonunit ? dd : tt;
  const bool above = P.notrans ? P.upper : !P.upper;  // terms at j > k
  if (above)
    for (int j = k + 1; j < 4; ++j) s = s + p(j);
  else
    for (int j = k - 1; j >= 0; --j) s = s + p(j);
  return s;
}

// ---- dots of the transposed product ----------------------------------------

// One dot over rows rows[0..L-1] (ascending) of column col.
template <class T>
struct dot {
  const prob<T>& P;
  int64_t i0, L, col;
  int64_t row(int64_t k) const { return i0 + k; }
  T q(int64_t k) const { return P.term(row(k), col); }
  T fq(int64_t k, T acc) const { return P.fterm(row(k), col, acc); }
  // Rows [from, to) one at a time onto s.
  T seq(T s, int64_t from, int64_t to) const {
    for (int64_t k = from; k < to; ++k) s = s + q(k);
    return s;
  }
  T seqf(T s, int64_t from, int64_t to) const {
    for (int64_t k = from; k < to; ++k) s = fq(k, s);
    return s;
  }
};

template <class T, int N, class Order>
T combine(const T* l) {
  return Order::template reduce<T, N>(l);
}

// Many-core orders, written out.
template <class T>
T manycore16(const T* l) {
  T t[8];
  for (int i = 0; i < 8; ++i) t[i] = l[i] + l[i + 8];
  const T u0 = t[0] + t[6], u1 = t[1] + t[7], u2 = t[2] + t[4], u3 = t[3] + t[5];
  return (u0 + u2) + (u1 + u3);
}
template <class T>
T halving16(const T* l) {
  return combine<T, 16, hs_halves>(l);
}
template <class T>
T halving8(const T* l) {
  return ((l[0] + l[4]) + (l[2] + l[6])) + ((l[1] + l[5]) + (l[3] + l[7]));
}
template <class T>
T manycore8(const T* l) {
  return ((l[2] + l[6]) + (l[1] + l[5])) + ((l[3] + l[7]) + (l[0] + l[4]));
}
template <class T>
T pairs8(const T* l) {  // four pairs of lanes added pair by pair, then the two lanes
  return ((l[0] + l[2]) + (l[4] + l[6])) + ((l[1] + l[3]) + (l[5] + l[7]));
}

template <class T>
int64_t rows_before(uintptr_t addr, uintptr_t bytes) {
  int64_t h = 0;
  while ((addr + sizeof(T) * h) % bytes != 0) ++h;
  return h;
}

// The grouped dot (unit stride) of column col of the group at g.
template <class T>
T group_dot(const prob<T>& P, int64_t g, int64_t col, T s) {
  const int64_t i0 = P.upper ? 0 : g + 4, L = P.upper ? g : P.n - g - 4;
  const dot<T> D{P, i0, L, col};
  const uintptr_t ref = P.upper ? P.Aat(0, g) : P.Aat(g + 4, g + 3);
  const uintptr_t base = reinterpret_cast<uintptr_t>(P.a);
  T l[16];
  auto clear = [&] {
    for (int k = 0; k < 16; ++k) l[k] = T(0);
  };
  // Four (single) or two (double) partial sums from s over the rows
  // [from, L), the rest one at a time.
  auto few_sums = [&](T t, int64_t from) {
    const int64_t w = P.single ? 4 : 2;
    const int64_t c = L - from;
    if (c < w) return D.seq(t, from, L);
    clear();
    l[0] = t;
    int64_t k = 0;
    for (; k + w <= c; k += w)
      for (int64_t o = 0; o < w; ++o) l[o] = l[o] + D.q(from + k + o);
    t = P.single ? (l[0] + l[2]) + (l[1] + l[3]) : l[0] + l[1];
    return D.seq(t, from + k, L);
  };
  switch (P.f) {
    case F::avx512:
    case F::avx512_tkr:
      if (P.single) {
        T (*comb)(const T*) = P.f == F::avx512 ? halving16<T> : manycore16<T>;
        int64_t k = 0;
        T v = s;
        if (L >= 16) {
          clear();
          l[0] = s;
          for (; k + 16 <= L; k += 16)
            for (int o = 0; o < 16; ++o) l[o] = D.fq(k + o, l[o]);
          v = comb(l);
        }
        if (k < L) {
          clear();
          l[0] = v;
          for (int o = 0; k + o < L; ++o) l[o] = D.fq(k + o, l[o]);
          v = comb(l);
        }
        return v;
      } else {
        T (*comb)(const T*) = P.f == F::avx512 ? halving8<T> : manycore8<T>;
        const int64_t e = L - L % 8;
        if (L >= 8) {
          clear();
          l[0] = s;
          for (int64_t k = 0; k < e; ++k) l[k % 8] = D.fq(k, l[k % 8]);
          s = comb(l);
        }
        if (L % 8 > 0) {
          clear();
          l[0] = D.fq(e, s);
          for (int64_t k = 1; k < L % 8; ++k) l[k] = D.q(e + k);
          s = comb(l);
        }
        return s;
      }
    case F::avx2:
      if (P.single) {
        const int64_t e = L - L % 8;
        T v = s;
        if (L >= 8) {
          clear();
          l[0] = s;
          for (int64_t k = 0; k < e; ++k) l[k % 8] = D.fq(k, l[k % 8]);
          v = combine<T, 8, hs_halves>(l);
        }
        return D.seq(v, e, L);
      } else {
        if (L <= 3) return D.seqf(s, 0, L);
        int64_t h = 0;
        if (L >= 509) {
          if (base % 8 != 0) return D.seqf(s, 0, L);
          h = rows_before<T>(ref, 32);
        }
        s = D.seqf(s, 0, h);
        const int64_t e = L - (L - h) % 4;
        clear();
        l[0] = s;
        for (int64_t k = h; k < e; ++k) l[(k - h) % 4] = D.fq(k, l[(k - h) % 4]);
        s = (l[0] + l[2]) + (l[1] + l[3]);
        return D.seqf(s, e, L);
      }
    case F::avx:
      if (P.single) {
        const int64_t e = L - L % 8;
        T v = s;
        if (L >= 8) {
          clear();
          l[0] = s;
          for (int64_t k = 0; k < e; ++k) l[k % 8] = l[k % 8] + D.q(k);
          v = combine<T, 8, hs_halves>(l);
        }
        return D.seq(v, e, L);
      } else {
        if (L <= 3 || base % 8 != 0) return D.seq(s, 0, L);
        const int64_t h = rows_before<T>(ref, 32);
        if (L < h + 4) return D.seq(s, 0, L);
        s = D.seq(s, 0, h);
        const int64_t e = L - (L - h) % 4;
        clear();
        l[0] = s;
        for (int64_t k = h; k < e; ++k) l[(k - h) % 4] = l[(k - h) % 4] + D.q(k);
        s = (l[0] + l[2]) + (l[1] + l[3]);
        return D.seq(s, e, L);
      }
    case F::mc3:
    case F::cbwr: return few_sums(s, 0);
    case F::mc:
    case F::def:
      if (P.single) {
        if (L < 4) return D.seq(s, 0, L);
        if (ref % 16 == 0) return few_sums(s, 0);
        if (ref % 4 != 0) return D.seq(s, 0, L);
        const int64_t p = static_cast<int64_t>((16 - ref % 16) / 4);
        return few_sums(D.seq(s, 0, p > L ? L : p), p > L ? L : p);
      } else {
        if (L < 2) return D.seq(s, 0, L);
        if (ref % 16 == 0) return few_sums(s, 0);
        if (ref % 16 == 8) return few_sums(D.seq(s, 0, 1), 1);
        return D.seq(s, 0, L);
      }
    case F::cbwr_path_avx2:
    case F::cbwr_path_avx: {
      const bool f = P.f == F::cbwr_path_avx2;
      if (L < 4) return f ? D.seqf(s, 0, L) : D.seq(s, 0, L);
      clear();
      l[0] = s;
      const int64_t e = L - L % 4;
      for (int64_t k = 0; k < e; ++k) l[k % 4] = f ? D.fq(k, l[k % 4]) : l[k % 4] + D.q(k);
      s = (l[0] + l[2]) + (l[1] + l[3]);
      return f ? D.seqf(s, e, L) : D.seq(s, e, L);
    }
  }
  return s;
}

// A remainder column's dot (unit stride, at most two rows).
template <class T>
T remainder_dot(const prob<T>& P, int64_t j, T s) {
  const int64_t i0 = P.upper ? 0 : j + 1, L = P.upper ? j : P.n - 1 - j;
  const dot<T> D{P, i0, L, j};
  if (L == 0) return s;
  if (P.f == F::avx512 || P.f == F::avx512_tkr) {
    if (P.single) {
      T l[16];
      for (int k = 0; k < 16; ++k) l[k] = T(0);
      for (int64_t k = 0; k < L; ++k) l[k] = D.fq(k, l[k]);
      return (P.f == F::avx512 ? halving16<T>(l) : manycore16<T>(l)) + s;
    }
    return (L == 1 ? D.q(0) : D.q(0) + D.q(1)) + s;
  }
  return D.seq(s, 0, L);
}

// The strided dot of column j.
template <class T>
T strided_dot(const prob<T>& P, int64_t j, T s) {
  const int64_t i0 = P.upper ? 0 : j + 1, L = P.upper ? j : P.n - 1 - j;
  const dot<T> D{P, i0, L, j};
  const uintptr_t c = P.Aat(i0, j);
  T l[32];
  auto clear = [&] {
    for (int k = 0; k < 32; ++k) l[k] = T(0);
  };
  // NL lanes over whole sets from `from`; lane 0 from s or (NoSeed) from 0
  // with s added after.
  auto sets = [&](T t, int64_t from, int NL, bool fusedl, bool seedl, T (*comb)(const T*), int64_t* end) {
    clear();
    if (seedl) l[0] = t;
    int64_t k = from;
    for (; k + NL <= L; k += NL)
      for (int o = 0; o < NL; ++o) l[o] = fusedl ? D.fq(k + o, l[o]) : l[o] + D.q(k + o);
    *end = k;
    const T v = comb(l);
    return seedl ? v : v + t;
  };
  int64_t e = 0;
  switch (P.f) {
    case F::avx512:
      if (P.single) {
        T v = s;
        if (L >= 8) v = sets(s, 0, 8, true, true, [](const T* q) { return combine<T, 8, hs_pairs>(q); }, &e);
        for (int64_t k = L - 1; k >= e; --k) v = D.fq(k, v);
        return v;
      } else {
        if (L < 8) return D.seqf(s, 0, L);
        s = sets(s, 0, 8, true, false, pairs8<T>, &e);
        return D.seqf(s, e, L);
      }
    case F::avx512_tkr:
      if (P.single) {
        if (L == 0) return s;
        clear();
        int64_t k = 0;
        for (; k + 32 <= L; k += 32)
          for (int o = 0; o < 32; ++o) l[o] = D.fq(k + o, l[o]);
        if (k > 0)
          for (int o = 0; o < 16; ++o) l[o] = l[o] + l[o + 16];
        for (int64_t o = 0; k + o < L; ++o) l[o % 16] = D.fq(k + o, l[o % 16]);
        return manycore16<T>(l) + s;
      } else {
        T b0[8], b1[8];
        for (int o = 0; o < 8; ++o) b0[o] = b1[o] = T(0);
        const int64_t e16 = L >= 16 ? L - L % 16 : 0;
        for (int64_t k = 0; k < e16; k += 16)
          for (int o = 0; o < 8; ++o) b0[o] = D.fq(k + o, b0[o]), b1[o] = D.fq(k + 8 + o, b1[o]);
        for (int64_t k = e16; k < L; k += 8)
          for (int64_t o = 0; o < 8 && k + o < L; ++o) b0[o] = D.fq(k + o, b0[o]);
        T v[8], cc[4];
        for (int o = 0; o < 8; ++o) v[o] = b0[o] + b1[o];
        for (int o = 0; o < 4; ++o) cc[o] = v[o + 4] + v[o];
        return ((cc[2] + cc[1]) + (cc[3] + cc[0])) + s;
      }
    case F::avx2:
    case F::avx:
      if (P.single) {
        const bool f = P.f == F::avx2;
        T v = s;
        if (L >= 16) v = sets(s, 0, 16, f, true, halving16<T>, &e);
        return D.seq(v, e, L);
      } else if (P.f == F::avx2) {
        if (L <= 7 || c % 8 != 0) return D.seq(s, 0, L);
        const int64_t h = c % 16 != 0 ? 1 : 0;
        if (L < h + 8) return D.seq(s, 0, L);
        s = D.seq(s, 0, h);
        s = sets(s, h, 8, true, true, pairs8<T>, &e);
        return D.seq(s, e, L);
      } else {
        if (L <= 15 || c % 8 != 0) return D.seq(s, 0, L);
        const int64_t h = rows_before<T>(c, 32);
        if (L < h + 16) return D.seq(s, 0, L);
        s = D.seq(s, 0, h);
        clear();
        l[0] = s;
        int64_t k = h;
        for (; k + 16 <= L; k += 16)
          for (int o = 0; o < 16; ++o) l[o] = l[o] + D.q(k + o);
        T w[4];
        for (int o = 0; o < 4; ++o) w[o] = (l[o] + l[4 + o]) + (l[8 + o] + l[12 + o]);
        s = (w[0] + w[2]) + (w[1] + w[3]);
        if (L - k >= 4) {
          T q4[4] = {s, T(0), T(0), T(0)};
          for (; k + 4 <= L; k += 4)
            for (int o = 0; o < 4; ++o) q4[o] = q4[o] + D.q(k + o);
          s = (q4[0] + q4[2]) + (q4[1] + q4[3]);
        }
        return D.seq(s, k, L);
      }
    case F::mc3:
      if (P.single) {
        T v = s;
        if (L >= 8) v = sets(s, 0, 8, false, true, halving8<T>, &e);
        return D.seq(v, e, L);
      }
      [[fallthrough]];
    case F::cbwr:
    case F::mc:
    case F::def:
      if (P.single) {
        T v = s;
        if (L >= 8) v = sets(s, 0, 8, false, true, [](const T* q) { return combine<T, 8, hs_seq>(q); }, &e);
        for (int64_t k = L - 1; k >= e; --k) v = v + D.q(k);
        return v;
      } else {
        int64_t h = 0;
        if (L >= 8 && (P.f == F::mc || P.f == F::def)) {
          if (c % 16 == 8) h = 1;
          else if (c % 16 != 0) h = L;
        }
        if (L - h < 8) return D.seq(s, 0, L);
        s = D.seq(s, 0, h);
        s = sets(s, h, 8, false, true, pairs8<T>, &e);
        return D.seq(s, e, L);
      }
    case F::cbwr_path_avx2:
      if (L < 8) return D.seq(s, 0, L);
      s = sets(s, 0, 8, true, true, pairs8<T>, &e);
      return D.seq(s, e, L);
    case F::cbwr_path_avx:
      if (L < 16) return D.seq(s, 0, L);
      s = sets(s, 0, 16, false, true,
               [](const T* q) {
                 T w[4];
                 for (int o = 0; o < 4; ++o) w[o] = (q[o] + q[4 + o]) + (q[8 + o] + q[12 + o]);
                 return (w[0] + w[2]) + (w[1] + w[3]);
               },
               &e);
      return D.seq(s, e, L);
  }
  return s;
}

// ---- the whole product --------------------------------------------------------

template <class T>
void run(F f, char uplo, char trans, char diag, int64_t n, const T* a, int64_t lda, T* x, int64_t incx) {
  if (n <= 0) return;
  prob<T> P{f,
            sizeof(T) == 4,
            uplo == 'U' || uplo == 'u',
            trans == 'N' || trans == 'n',
            diag == 'N' || diag == 'n',
            incx == 1,
            n,
            lda,
            n % 4,
            a,
            x,
            incx,
            {}};
  const int64_t kx = incx > 0 ? 0 : (n - 1) * (-incx);
  auto at = [&](int64_t k) { return x + kx + k * incx; };
  P.x.resize(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) P.x[k] = ld(at(k));
  std::vector<T> out(static_cast<size_t>(n));
  const int64_t r = P.r;
  const bool fz = P.fma_form();
  auto rem = [&](T v, int64_t i, int64_t j) { return fz ? fused(P.x[j], P.A(i, j), v) : v + P.x[j] * P.A(i, j); };
  auto contrib = [&](T v, int64_t i, int64_t g, int64_t m, int64_t p, uintptr_t X) {
    T t[4], aa[4];
    for (int k = 0; k < 4; ++k) {
      const int64_t c = P.upper ? g + k : g + 3 - k;
      t[k] = P.x[c];
      aa[k] = P.A(i, c);
    }
    return apply(row_form(P, m, p, X), v, t, aa);
  };
  for (int64_t i = 0; i < n; ++i) {
    T v;
    if (P.notrans && P.upper) {
      int64_t gs;
      if (i < r) {
        v = P.d(i);
        for (int64_t j = i + 1; j < r; ++j) v = rem(v, i, j);
        gs = r;
      } else {
        const int64_t g = r + (i - r) / 4 * 4;
        v = block_value(P, g, static_cast<int>(i - g));
        gs = g + 4;
      }
      for (int64_t g = gs; g < n; g += 4) v = contrib(v, i, g, g, i, reinterpret_cast<uintptr_t>(at(0)));
    } else if (P.notrans) {
      int64_t gs;
      if (i >= n - r) {
        v = P.d(i);
        for (int64_t j = i - 1; j >= n - r; --j) v = rem(v, i, j);
        gs = n - r - 4;
      } else {
        const int64_t g = i / 4 * 4;
        v = block_value(P, g, static_cast<int>(i - g));
        gs = g - 4;
      }
      for (int64_t g = gs; g >= 0; g -= 4)
        v = contrib(v, i, g, n - g - 4, i - g - 4, reinterpret_cast<uintptr_t>(at(g + 4)));
    } else if (!P.unit) {
      const int64_t L = P.upper ? i : n - 1 - i;
      v = (L == 0 && !P.nonunit) ? P.x[i] : strided_dot(P, i, P.d(i));
    } else if (P.upper ? i >= r : i < n - r) {
      const int64_t g = P.upper ? r + (i - r) / 4 * 4 : i / 4 * 4;
      v = group_dot(P, g, i, block_value(P, g, static_cast<int>(i - g)));
    } else {
      v = remainder_dot(P, i, P.d(i));
    }
    out[i] = v;
  }
  for (int64_t k = 0; k < n; ++k) st(at(k), out[k]);
}

}  // namespace
}  // namespace trmv_ref_impl

void strmv_unblocked(trmv_form form, char uplo, char trans, char diag, int64_t n, const float* a,
                     int64_t lda, float* x, int64_t incx) {
  trmv_ref_impl::run(form, uplo, trans, diag, n, a, lda, x, incx);
}
void dtrmv_unblocked(trmv_form form, char uplo, char trans, char diag, int64_t n, const double* a,
                     int64_t lda, double* x, int64_t incx) {
  trmv_ref_impl::run(form, uplo, trans, diag, n, a, lda, x, incx);
}

}  // namespace ref
}  // namespace qvn

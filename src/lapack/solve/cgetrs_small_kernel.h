// The small-matrix CGETRS kernels: one template over the target's
// arithmetic, instantiated by each CPU target's file.
//
// A kernel is a whole CGETRS for small systems: it checks its arguments
// (reported as "CGETRS"), applies IPIV's interchanges and solves with the LU
// factors in place in B, for op(A) = A, A**T or A**H. Orders 1 to 7 are
// compile-time instances with every element of the factors and the
// double-precision form of every pivot formed once per call; order 8 and
// above take the looped road, which re-reads the factors for every column
// and gives the same values (order 8, the largest CGETRS passes, as a
// compile-time instance of it). The unrolled code keeps each column of B in
// locals: kept in memory, every step would wait for the one before it to
// store.
//
// Arithmetic every member shares: an update b - a*x rounds the complex
// product first and subtracts it as a separate rounded step; a division by
// a pivot u works in double precision as y*conj(u)/|u|^2 with exact products
// and true divisions, rounded to single at the end. No zero pivot is tested:
// IEEE NaNs follow.
//
// What the members differ in (the policy):
//   fused   the product takes one real part exactly inside a fused
//           multiply-add, after rounding the two cross products: the factor
//           element's real part in the no-transpose solve and the short
//           transposed rows, the value's real part in the transposed looped
//           road (and in avx512's longer conjugated rows)
//   group   how a row of the transposed solves combines its terms (dot
//           form): the two interleaved partial sums of the SSE targets, the
//           avx chain with its four-lane road for long rows, avx2 likewise
//           with its own conjugated short rows, and the eight-lane sums of
//           the AVX-512 targets.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "entry/diag.h"
#include "lapack/solve/csolve.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace cgetrs_small {

enum class grouping { pairs, avx, avx2, avx512, avx512_tkr };

struct policy {
  bool fused;
  grouping group;
};

struct cf {
  float re, im;
};

inline cf load(const float* p) { return {p[0], p[1]}; }
inline void store(float* p, cf z) {
  p[0] = z.re;
  p[1] = z.im;
}
inline cf sub(cf a, cf b) { return {a.re - b.re, a.im - b.im}; }
inline cf add(cf a, cf b) { return {a.re + b.re, a.im + b.im}; }
inline cf conj(cf a) { return {a.re, -a.im}; }
constexpr cf zero{0.0f, 0.0f};

// The four products rounded, then the rounded difference and sum.
inline cf prod_plain(cf a, cf x) {
  const float p1 = a.re * x.re, p2 = a.im * x.im, p3 = a.re * x.im, p4 = a.im * x.re;
  return {p1 - p2, p3 + p4};
}
// The element's real part exact inside the fused step.
inline cf prod_fused_a(cf a, cf x) {
  const float c1 = a.im * x.im, c2 = a.im * x.re;
  return {std::fma(a.re, x.re, -c1), std::fma(a.re, x.im, c2)};
}
// The value's real part exact inside the fused step.
inline cf prod_fused_x(cf a, cf x) {
  const float c1 = x.im * a.im, c2 = x.im * a.re;
  return {std::fma(x.re, a.re, -c1), std::fma(x.re, a.im, c2)};
}

enum class form { plain, fused_a, fused_x };

template <form F>
inline cf prod(cf a, cf x) {
  if constexpr (F == form::fused_a) return prod_fused_a(a, x);
  if constexpr (F == form::fused_x) return prod_fused_x(a, x);
  return prod_plain(a, x);
}

// A pivot in double precision with its squared magnitude (both products
// exact, one rounding).
struct pivot {
  double r, i, d;
};
inline pivot pivot_of(cf u) {
  const double r = u.re, i = u.im;
  return {r, i, r * r + i * i};
}
// y/u = y*conj(u)/|u|^2: exact products, one rounding per sum, true
// divisions, then single precision. No value before the last rounding can
// overflow or underflow for finite single-precision operands.
inline cf divide(cf y, const pivot& u) {
  const double yr = y.re, yi = y.im;
  const double nr = u.r * yr + u.i * yi;
  const double ni = u.r * yi - u.i * yr;
  return {static_cast<float>(nr / u.d), static_cast<float>(ni / u.d)};
}

// Eight lanes folded: upper four onto the lower four, then two, then one.
inline cf fold8(const cf* l) {
  return add(add(add(l[0], l[4]), add(l[2], l[6])), add(add(l[1], l[5]), add(l[3], l[7])));
}

template <const policy& P>
constexpr form n_form() {
  return P.fused ? form::fused_a : form::plain;
}
template <const policy& P>
constexpr form looped_form() {
  return P.fused ? form::fused_x : form::plain;
}

// A row of the transposed solves on the fixed orders: v minus its m <= 6
// terms, the term j being elem a[j] (conjugated already for "C") times the
// final value x[j].
// Inlined into the unrolled rows, so that m is a constant there.
template <const policy& P, bool Conj>
__attribute__((always_inline)) inline cf row_fixed(cf v, int m, const cf* a, const cf* x) {
  constexpr grouping g = P.group;
  constexpr bool wide = g == grouping::avx512 || g == grouping::avx512_tkr;
  cf t[6] = {};
  if (Conj && wide && m >= 5) {
#pragma GCC unroll 8
    for (int j = 0; j < m; ++j) t[j] = prod<form::fused_x>(a[j], x[j]);
  } else {
#pragma GCC unroll 8
    for (int j = 0; j < m; ++j) t[j] = prod<n_form<P>()>(a[j], x[j]);
  }
  auto chain = [&](cf acc, int from, int to) {
#pragma GCC unroll 8
    for (int j = from; j < to; ++j) acc = sub(acc, t[j]);
    return acc;
  };
  auto q = [&](int j) { return sub(zero, t[j]); };
  auto s4 = [&] { return add(add(q(0), q(2)), add(q(1), q(3))); };
  if (m <= 3) return chain(v, 0, m);
  // Two interleaved partial sums (even and odd terms); v starts the even
  // one for five terms and is added last otherwise.
  auto pairs = [&]() -> cf {
    if (m == 4) return add(add(sub(q(0), t[2]), sub(q(1), t[3])), v);
    if (m == 5) return sub(add(sub(sub(v, t[0]), t[2]), sub(q(1), t[3])), t[4]);
    return add(add(sub(sub(q(0), t[2]), t[4]), sub(sub(q(1), t[3]), t[5])), v);
  };
  // The first four terms in one four-lane register from (v, 0, 0, 0).
  auto lanes4_v = [&] { return add(add(sub(v, t[0]), q(2)), add(q(1), q(3))); };
  if constexpr (g == grouping::pairs) {
    return pairs();
  } else if constexpr (g == grouping::avx) {
    if (!Conj) return pairs();
    if (m == 4) return add(s4(), v);
    if (m == 5) return sub(lanes4_v(), t[4]);
    return add(v, add(add(add(q(0), q(2)), q(4)), add(add(q(1), q(3)), q(5))));
  } else if constexpr (g == grouping::avx2) {
    if (!Conj) return chain(v, 0, m);
    if (m == 4) return add(v, s4());
    return chain(lanes4_v(), 4, m);
  } else {
    if (!Conj) {
      if (m != 6) return chain(v, 0, m);
      if (g == grouping::avx512) return chain(add(s4(), v), 4, 6);
      return add(s4(), chain(v, 4, 6));
    }
    if (m == 4) return add(s4(), v);
    cf l[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) l[j] = j < m ? q(j) : zero;
    return add(fold8(l), v);
  }
}

// A row of the looped road: v minus its m terms term(j), j ascending.
// Longest bounds m for the caller: the order-8 instance's rows have at most
// seven terms, and its terms read B's column from eight locals. The roads
// for rows of eight or sixteen terms and more are compiled only where such
// rows can occur; kept in the order-8 instance, they index past those locals
// on branches the compiler cannot always prove dead (GCC warns there once
// the sanitizers are on).
template <const policy& P, bool Conj, int64_t Longest, class Term>
__attribute__((always_inline)) inline cf row_looped(cf v, int64_t m, const Term& term) {
  constexpr grouping g = P.group;
  constexpr bool rows8 = Longest >= 8, rows16 = Longest >= 16;
  if constexpr (g == grouping::pairs) {
    // Interleaved even and odd partial sums: first over whole groups of
    // eight terms, then over the pairs left, then the last odd term.
    cf acc = v;
    int64_t j = 0;
    if (rows8 && m >= 8) {
      const int64_t q = m / 8 * 8;
      cf e = acc, o = zero;
#pragma GCC unroll 8
      for (; j < q; j += 2) {
        e = sub(e, term(j));
        o = sub(o, term(j + 1));
      }
      acc = add(e, o);
    }
    if (m - j >= 2) {
      const int64_t end = j + (m - j) / 2 * 2;
      cf e = acc, o = zero;
#pragma GCC unroll 8
      for (; j < end; j += 2) {
        e = sub(e, term(j));
        o = sub(o, term(j + 1));
      }
      acc = add(e, o);
    }
    if (j < m) acc = sub(acc, term(j));
    return acc;
  } else if constexpr (g == grouping::avx || g == grouping::avx2) {
    // Short rows one term at a time; from eight terms on, four lanes take
    // whole groups of eight, then the rest goes one at a time.
    if (!rows8 || m < 8) {
      cf acc = v;
#pragma GCC unroll 8
      for (int64_t j = 0; j < m; ++j) acc = sub(acc, term(j));
      return acc;
    }
    cf p[4] = {v, zero, zero, zero};
    const int64_t groups = m / 8 * 8;
    if (!Conj) {
#pragma GCC unroll 8
      for (int64_t j = 0; j < groups; j += 8) {
#pragma GCC unroll 8
        for (int r = 0; r < 4; ++r) p[r] = sub(sub(p[r], term(j + r)), term(j + 4 + r));
      }
    } else {
      cf s[4] = {zero, zero, zero, zero};
#pragma GCC unroll 8
      for (int64_t j = 0; j < groups; j += 8) {
#pragma GCC unroll 8
        for (int r = 0; r < 4; ++r) {
          p[r] = sub(p[r], term(j + r));
          s[r] = sub(s[r], term(j + 4 + r));
        }
      }
#pragma GCC unroll 8
      for (int r = 0; r < 4; ++r) p[r] = add(p[r], s[r]);
    }
    cf acc = add(add(p[0], p[2]), add(p[1], p[3]));
#pragma GCC unroll 8
    for (int64_t j = groups; j < m; ++j) acc = sub(acc, term(j));
    return acc;
  } else {
    // Eight lanes from +0, lane l taking the terms l, l + 8, l + 16, ...;
    // two sets of lanes over the passes of sixteen where the target keeps
    // them, folded into one before (avx512) or after (many-core) the
    // leftover terms.
    cf l[8] = {zero, zero, zero, zero, zero, zero, zero, zero};
    int64_t j = 0;
    const bool two = rows16 && m >= 16 && (Conj || g == grouping::avx512_tkr);
    if (two) {
      cf h[8] = {zero, zero, zero, zero, zero, zero, zero, zero};
#pragma GCC unroll 8
      for (; m - j >= 16; j += 16) {
#pragma GCC unroll 8
        for (int r = 0; r < 8; ++r) {
          l[r] = sub(l[r], term(j + r));
          h[r] = sub(h[r], term(j + 8 + r));
        }
      }
      if (g == grouping::avx512) {
#pragma GCC unroll 8
        for (int r = 0; r < 8; ++r) l[r] = add(l[r], h[r]);
      }
#pragma GCC unroll 8
      for (; j < m; ++j) l[j % 8] = sub(l[j % 8], term(j));
      if (g == grouping::avx512_tkr) {
#pragma GCC unroll 8
        for (int r = 0; r < 8; ++r) l[r] = add(l[r], h[r]);
      }
    } else {
#pragma GCC unroll 8
      for (; j < m; ++j) l[j % 8] = sub(l[j % 8], term(j));
    }
    return add(fold8(l), v);
  }
}

inline const float* at(const float* a, int64_t lda, int64_t i, int64_t k) {
  return a + 2 * ((i - 1) + (k - 1) * lda);
}

// Row interchanges, each a move of whole 8-byte elements across all
// columns, forward (i = 1 .. n) or backward.
inline void interchange(float* b, int64_t ldb, int64_t n, int64_t nrhs, const int64_t* ipiv,
                        bool forward) {
  for (int64_t s = 0; s < n; ++s) {
    const int64_t i = forward ? s + 1 : n - s;
    const int64_t p = ipiv[i - 1];
    if (p == i) continue;
    for (int64_t j = 0; j < nrhs; ++j) {
      float* x = b + 2 * ((i - 1) + j * ldb);
      float* y = b + 2 * ((p - 1) + j * ldb);
      uint64_t u, w;
      std::memcpy(&u, x, 8);
      std::memcpy(&w, y, 8);
      std::memcpy(x, &w, 8);
      std::memcpy(y, &u, 8);
    }
  }
}

// op(A) = A on a fixed order: forward with the unit L, back with U.
template <const policy& P, int N>
void solve_n_fixed(int64_t nrhs, const float* a, int64_t lda, float* b, int64_t ldb) {
  constexpr form F = n_form<P>();
  cf f[N + 1][N + 1];
#pragma GCC unroll 8
  for (int k = 1; k <= N; ++k) {
#pragma GCC unroll 8
    for (int i = k + 1; i <= N; ++i) f[i][k] = load(at(a, lda, i, k));
  }
  for (int64_t j = 0; j < nrhs; ++j) {
    float* col = b + 2 * j * ldb;
    cf x[N + 1];
#pragma GCC unroll 8
    for (int i = 1; i <= N; ++i) x[i] = load(col + 2 * (i - 1));
#pragma GCC unroll 8
    for (int i = 2; i <= N; ++i) {
#pragma GCC unroll 8
      for (int k = 1; k < i; ++k) x[i] = sub(x[i], prod<F>(f[i][k], x[k]));
    }
#pragma GCC unroll 8
    for (int i = 2; i <= N; ++i) store(col + 2 * (i - 1), x[i]);
  }
  pivot d[N + 1];
#pragma GCC unroll 8
  for (int k = 1; k <= N; ++k) {
#pragma GCC unroll 8
    for (int i = 1; i < k; ++i) f[i][k] = load(at(a, lda, i, k));
    d[k] = pivot_of(load(at(a, lda, k, k)));
  }
  for (int64_t j = 0; j < nrhs; ++j) {
    float* col = b + 2 * j * ldb;
    cf x[N + 1];
#pragma GCC unroll 8
    for (int i = 1; i <= N; ++i) x[i] = load(col + 2 * (i - 1));
#pragma GCC unroll 8
    for (int i = N; i >= 1; --i) {
#pragma GCC unroll 8
      for (int k = N; k > i; --k) x[i] = sub(x[i], prod<F>(f[i][k], x[k]));
      x[i] = divide(x[i], d[i]);
    }
#pragma GCC unroll 8
    for (int i = 1; i <= N; ++i) store(col + 2 * (i - 1), x[i]);
  }
}

// Runs step(get, put) on column j of B: for a fixed order on a copy in
// locals (which cannot alias A, so the unrolled steps keep it in
// registers), else on B itself.
template <int64_t NC, class Step>
inline void on_column(float* col, const Step& step) {
  if constexpr (NC > 0) {
    cf x[NC];
    for (int64_t i = 0; i < NC; ++i) x[i] = load(col + 2 * i);
    step([&](int64_t i) { return x[i - 1]; }, [&](int64_t i, cf v) { x[i - 1] = v; });
    for (int64_t i = 0; i < NC; ++i) store(col + 2 * i, x[i]);
  } else {
    step([&](int64_t i) { return load(col + 2 * (i - 1)); },
         [&](int64_t i, cf v) { store(col + 2 * (i - 1), v); });
  }
}

// op(A) = A from order 8 on, by columns of the factors. NC > 0 fixes the
// order at compile time (order 8, the one CGETRS passes), so that the loops
// unroll.
template <const policy& P, int64_t NC>
void solve_n_looped(int64_t n_, int64_t nrhs, const float* a, int64_t lda, float* b,
                    int64_t ldb) {
  constexpr form F = n_form<P>();
  const int64_t n = NC > 0 ? NC : n_;
  for (int64_t j = 0; j < nrhs; ++j)
    on_column<NC>(b + 2 * j * ldb, [&](auto get, auto put) {
#pragma GCC unroll 8
      for (int64_t k = 1; k < n; ++k) {
        const cf xk = get(k);
#pragma GCC unroll 8
        for (int64_t i = k + 1; i <= n; ++i)
          put(i, sub(get(i), prod<F>(load(at(a, lda, i, k)), xk)));
      }
    });
  for (int64_t j = 0; j < nrhs; ++j)
    on_column<NC>(b + 2 * j * ldb, [&](auto get, auto put) {
#pragma GCC unroll 8
      for (int64_t k = n; k >= 1; --k) {
        const cf xk = divide(get(k), pivot_of(load(at(a, lda, k, k))));
        put(k, xk);
#pragma GCC unroll 8
        for (int64_t i = 1; i < k; ++i) put(i, sub(get(i), prod<F>(load(at(a, lda, i, k)), xk)));
      }
    });
}

template <bool Conj>
inline cf op(cf a) {
  return Conj ? conj(a) : a;
}

// op(A) = A**T or A**H on a fixed order: forward with op(U) (dividing),
// back with op(L) (unit), in dot form.
template <const policy& P, bool Conj, int N>
void solve_t_fixed(int64_t nrhs, const float* a, int64_t lda, float* b, int64_t ldb) {
  cf f[N + 1][N + 1];
  pivot d[N + 1];
#pragma GCC unroll 8
  for (int i = 1; i <= N; ++i) {
#pragma GCC unroll 8
    for (int k = 1; k < i; ++k) f[i][k] = op<Conj>(load(at(a, lda, k, i)));
    d[i] = pivot_of(op<Conj>(load(at(a, lda, i, i))));
  }
  for (int64_t j = 0; j < nrhs; ++j) {
    float* col = b + 2 * j * ldb;
    cf x[N + 1];
#pragma GCC unroll 8
    for (int i = 1; i <= N; ++i) x[i] = load(col + 2 * (i - 1));
#pragma GCC unroll 8
    for (int i = 1; i <= N; ++i) x[i] = divide(row_fixed<P, Conj>(x[i], i - 1, &f[i][1], &x[1]), d[i]);
#pragma GCC unroll 8
    for (int i = 1; i <= N; ++i) store(col + 2 * (i - 1), x[i]);
  }
  // Row i of the second solve uses L(i+1 .. N, i), kept in f[i][0 .. N-i-1].
#pragma GCC unroll 8
  for (int i = 1; i < N; ++i) {
#pragma GCC unroll 8
    for (int k = i + 1; k <= N; ++k) f[i][k - i - 1] = op<Conj>(load(at(a, lda, k, i)));
  }
  for (int64_t j = 0; j < nrhs; ++j) {
    float* col = b + 2 * j * ldb;
    cf x[N + 1];
#pragma GCC unroll 8
    for (int i = 1; i <= N; ++i) x[i] = load(col + 2 * (i - 1));
#pragma GCC unroll 8
    for (int i = N - 1; i >= 1; --i) x[i] = row_fixed<P, Conj>(x[i], N - i, &f[i][0], &x[i + 1]);
#pragma GCC unroll 8
    for (int i = 1; i < N; ++i) store(col + 2 * (i - 1), x[i]);
  }
}

template <const policy& P, bool Conj, int64_t NC>
void solve_t_looped(int64_t n_, int64_t nrhs, const float* a, int64_t lda, float* b,
                    int64_t ldb) {
  constexpr form F = looped_form<P>();
  constexpr int64_t longest = NC > 0 ? NC - 1 : INT64_MAX;
  const int64_t n = NC > 0 ? NC : n_;
  for (int64_t j = 0; j < nrhs; ++j)
    on_column<NC>(b + 2 * j * ldb, [&](auto get, auto put) {
#pragma GCC unroll 8
      for (int64_t i = 1; i <= n; ++i) {
        auto term = [&](int64_t t) {
          return prod<F>(op<Conj>(load(at(a, lda, t + 1, i))), get(t + 1));
        };
        const cf v = row_looped<P, Conj, longest>(get(i), i - 1, term);
        put(i, divide(v, pivot_of(op<Conj>(load(at(a, lda, i, i))))));
      }
    });
  for (int64_t j = 0; j < nrhs; ++j)
    on_column<NC>(b + 2 * j * ldb, [&](auto get, auto put) {
#pragma GCC unroll 8
      for (int64_t i = n - 1; i >= 1; --i) {
        auto term = [&](int64_t t) {
          return prod<F>(op<Conj>(load(at(a, lda, i + 1 + t, i))), get(i + 1 + t));
        };
        put(i, row_looped<P, Conj, longest>(get(i), n - i, term));
      }
    });
}

template <const policy& P, int N>
void solve_fixed(char c, int64_t nrhs, const float* a, int64_t lda, float* b, int64_t ldb) {
  if (c == 'N')
    solve_n_fixed<P, N>(nrhs, a, lda, b, ldb);
  else if (c == 'T')
    solve_t_fixed<P, false, N>(nrhs, a, lda, b, ldb);
  else
    solve_t_fixed<P, true, N>(nrhs, a, lda, b, ldb);
}

template <const policy& P>
void solve(const char* trans, const int64_t* n_, const int64_t* nrhs_, const float* a,
           const int64_t* lda_, const int64_t* ipiv, float* b, const int64_t* ldb_,
           int64_t* info) {
  const char c = static_cast<char>(static_cast<unsigned char>(trans[0]) & ~0x20u);
  const int64_t n = *n_, nrhs = *nrhs_;
  const int64_t floor = n > 1 ? n : 1;
  int64_t pos = 0;
  if (c != 'N' && c != 'T' && c != 'C')
    pos = 1;
  else if (n < 0)
    pos = 2;
  else if (nrhs < 0)
    pos = 3;
  else if (*lda_ < floor)
    pos = 5;
  else if (*ldb_ < floor)
    pos = 8;
  if (pos != 0) {
    *info = -pos;
    XERBLA("CGETRS", &pos, 6);
    return;
  }
  *info = 0;
  if (n == 0 || nrhs == 0) return;
  const int64_t lda = *lda_, ldb = *ldb_;
  if (c == 'N') interchange(b, ldb, n, nrhs, ipiv, true);
  switch (n) {
    case 1: solve_fixed<P, 1>(c, nrhs, a, lda, b, ldb); break;
    case 2: solve_fixed<P, 2>(c, nrhs, a, lda, b, ldb); break;
    case 3: solve_fixed<P, 3>(c, nrhs, a, lda, b, ldb); break;
    case 4: solve_fixed<P, 4>(c, nrhs, a, lda, b, ldb); break;
    case 5: solve_fixed<P, 5>(c, nrhs, a, lda, b, ldb); break;
    case 6: solve_fixed<P, 6>(c, nrhs, a, lda, b, ldb); break;
    case 7: solve_fixed<P, 7>(c, nrhs, a, lda, b, ldb); break;
    case 8:
      if (c == 'N')
        solve_n_looped<P, 8>(n, nrhs, a, lda, b, ldb);
      else if (c == 'T')
        solve_t_looped<P, false, 8>(n, nrhs, a, lda, b, ldb);
      else
        solve_t_looped<P, true, 8>(n, nrhs, a, lda, b, ldb);
      break;
    default:
      if (c == 'N')
        solve_n_looped<P, 0>(n, nrhs, a, lda, b, ldb);
      else if (c == 'T')
        solve_t_looped<P, false, 0>(n, nrhs, a, lda, b, ldb);
      else
        solve_t_looped<P, true, 0>(n, nrhs, a, lda, b, ldb);
  }
  if (c != 'N') interchange(b, ldb, n, nrhs, ipiv, false);
}

}  // namespace cgetrs_small

QVN_TARGET_NS_END

// One target's kernel: NAME with the policy {fused, grouping}.
#define QVN_CGETRS_SMALL_MEMBER(NAME, FUSED, GROUP)                                               \
  QVN_TARGET_NS_BEGIN                                                                            \
  namespace {                                                                                    \
  constexpr cgetrs_small::policy k_##NAME##_policy{FUSED, cgetrs_small::grouping::GROUP};        \
  }                                                                                              \
  void NAME(const char* trans, const int64_t* n, const int64_t* nrhs, const float* a,            \
            const int64_t* lda, const int64_t* ipiv, float* b, const int64_t* ldb, int64_t* info, \
            int64_t) {                                                                           \
    cgetrs_small::solve<k_##NAME##_policy>(trans, n, nrhs, a, lda, ipiv, b, ldb, info);          \
  }                                                                                              \
  QVN_TARGET_NS_END

// Unpacked DSYRK, DSYR2K, DGEMMT and DSYMM of the avx2, avx512 and
// avx512_tkr kernel sets: the loop orders of the standard algorithms on the
// caller's column-major arrays, no packing, no work memory. One template
// over the target's policy (vector type and inner-product form); the
// reference programs in dl3_unpacked_sym_ref.h fix every rounding, and the
// tests hold the members to them bit for bit. Include only from a file
// compiled for one of those targets.
//
// Where the kernels regroup work, the result cannot change: a column update
// takes a block of rows (of up to four columns, sharing the loads of A)
// through all of its K steps in registers, but every element still receives
// its fused updates one at a time in ascending l; rows taken in pairs (two
// or four pairs per pass) share the loads of the operand they are
// multiplied with, each keeping its own sums; the left DSYMM finishes every
// row before it adds the later rows' contributions, which reach each
// element in the order of the standard loop. Tails go under a lane mask
// (8-lane members) or one element at a time (4-lane member): nothing
// outside the operands is read or written.
#pragma once

#include <cstdint>
#include <type_traits>

#include "simd/ops_nopack.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace dus {

// Form: 0 avx2, 1 avx512, 2 avx512_tkr (see the reference programs).
template <class V_, int Form>
struct policy {
  using V = V_;
  static constexpr int W = V::lanes;
  static constexpr int form = Form;
};

enum { op_syrk = 0, op_syr2k = 1, op_gemmt = 2 };
enum { role_first = 0, role_second = 1, role_alone = 2 };

QVN_SIMD_INLINE bool is(const char* p, char c) { return (*p & ~0x20) == c; }

// The masked steps exist only on the 8-lane members (the 4-lane member
// takes its tails one element at a time).
template <class V>
QVN_SIMD_INLINE V fma_lead(V a, V b, V c, int64_t k) {
#ifdef __AVX512F__
  if constexpr (V::lanes == 8) {
    return simd::fma_lead(a, b, c, k);
  } else
#endif
  {
    static_assert(V::lanes == 8, "masked tails only on 8-lane members");
    return c;
  }
}
// The 8-lane horizontal sums: the avx512 tree and the avx512_tkr order.
template <bool Tree, class V>
QVN_SIMD_INLINE double hsum8(V v) {
#ifdef __AVX512F__
  if constexpr (V::lanes == 8) {
    return Tree ? simd::hsum_tree8(v) : simd::hsum_21_30(v);
  } else
#endif
  {
    static_assert(V::lanes == 8, "8-lane sums only on 8-lane members");
    return 0.0;
  }
}
template <class V>
QVN_SIMD_INLINE V gather_lead(const double* p, int64_t step, int64_t k) {
#ifdef __AVX512F__
  if constexpr (V::lanes == 8) {
    return simd::gather_step8(p, step, k);
  } else
#endif
  {
    static_assert(V::lanes == 8, "gathers only on 8-lane members");
    return simd::zero<V>();
  }
}

// ---- column segments -------------------------------------------------------------------------

template <class P>
QVN_SIMD_INLINE void seg_beta(double* x, double beta, int64_t n) {
  using V = typename P::V;
  constexpr int W = P::W;
  if (beta == 1.0) return;
  const bool zero = beta == 0.0;
  const V f = simd::broadcast<V>(beta);
  auto one = [&](int64_t i) {
    simd::storeu(x + i, zero ? simd::zero<V>() : simd::mul(f, simd::loadu<V>(x + i)));
  };
  int64_t i = 0;
  for (; i + 16 <= n; i += 16)
    for (int v = 0; v < 16 / W; ++v) one(i + v * W);
  for (; i + W <= n; i += W) one(i);
  if (i == n) return;
  if constexpr (W == 8) {
    simd::store_partial(
        x + i, zero ? simd::zero<V>() : simd::mul(f, simd::load_partial<V>(x + i, n - i)), n - i);
  } else {
    for (; i < n; ++i) x[i] = zero ? 0.0 : beta * x[i];
  }
}

// y := fma(c, x, y) over n elements.
template <class P>
QVN_SIMD_INLINE void seg_update(double* y, double c, const double* x, int64_t n) {
  using V = typename P::V;
  constexpr int W = P::W;
  const V f = simd::broadcast<V>(c);
  int64_t i = 0;
  for (; i + 2 * W <= n; i += 2 * W) {
    simd::storeu(y + i, simd::fma(f, simd::loadu<V>(x + i), simd::loadu<V>(y + i)));
    simd::storeu(y + i + W, simd::fma(f, simd::loadu<V>(x + i + W), simd::loadu<V>(y + i + W)));
  }
  for (; i + W <= n; i += W)
    simd::storeu(y + i, simd::fma(f, simd::loadu<V>(x + i), simd::loadu<V>(y + i)));
  if (i == n) return;
  if constexpr (W == 8) {
    simd::store_partial(
        y + i,
        simd::fma(f, simd::load_partial<V>(x + i, n - i), simd::load_partial<V>(y + i, n - i)),
        n - i);
  } else {
    for (; i < n; ++i) y[i] = simd::sfma(c, x[i], y[i]);
  }
}

// ---- inner products --------------------------------------------------------------------------

// Second operands of an inner product: contiguous, or with a stride.
struct y_cont {
  const double* p;
  template <class V>
  QVN_SIMD_INLINE V full(int64_t l) const { return simd::loadu<V>(p + l); }
  template <class V>
  QVN_SIMD_INLINE V part(int64_t l, int64_t k) const { return simd::load_partial<V>(p + l, k); }
  QVN_SIMD_INLINE double one(int64_t l) const { return p[l]; }
};
struct y_step {
  const double* p;
  int64_t step;
  template <class V>
  QVN_SIMD_INLINE V full(int64_t l) const {
    if constexpr (V::lanes == 4) {
      return simd::load_step4(p + l * step, step);
    } else {
      return gather_lead<V>(p + l * step, step, 8);
    }
  }
  template <class V>
  QVN_SIMD_INLINE V part(int64_t l, int64_t k) const { return gather_lead<V>(p + l * step, step, k); }
  QVN_SIMD_INLINE double one(int64_t l) const { return p[l * step]; }
};

// R inner products of length k in one pass: out[r] = sum x[r](l)*y[r](l),
// row r in role Role0 (r even) or Role1 (r odd); the roles matter only to
// the avx512 form. Shared: every y[r] is y[0], loaded once per step.
template <class P, int R, int Role0, int Role1, bool Shared, class Y>
QVN_SIMD_INLINE void dots(int64_t k, const double* const* x, const Y* y, double* out) {
  using V = typename P::V;
  if (k < 0) k = 0;
  int64_t l = 0;
  V yv[R];
  auto load_y = [&](int64_t at) {
    for (int r = 0; r < R; ++r) yv[r] = Shared && r > 0 ? yv[0] : y[r].template full<V>(at);
  };
  auto load_y_part = [&](auto at, int64_t cnt) {  // 8-lane members only
    for (int r = 0; r < R; ++r) yv[r] = Shared && r > 0 ? yv[0] : y[r].template part<V>(at, cnt);
  };
  if constexpr (P::form == 0) {
    V s[R][4];
    for (int r = 0; r < R; ++r)
      for (int q = 0; q < 4; ++q) s[r][q] = simd::zero<V>();
    for (; l + 16 <= k; l += 16)
      for (int q = 0; q < 4; ++q) {
        load_y(l + 4 * q);
        for (int r = 0; r < R; ++r) s[r][q] = simd::fma(simd::loadu<V>(x[r] + l + 4 * q), yv[r], s[r][q]);
      }
    V u[R];
    for (int r = 0; r < R; ++r) u[r] = simd::add(simd::add(s[r][0], s[r][1]), simd::add(s[r][2], s[r][3]));
    for (; l + 4 <= k; l += 4) {
      load_y(l);
      for (int r = 0; r < R; ++r) u[r] = simd::fma(simd::loadu<V>(x[r] + l), yv[r], u[r]);
    }
    for (int r = 0; r < R; ++r) {
      double acc = simd::hsum_02_13(u[r]);
      for (int64_t e = l; e < k; ++e) acc = simd::sfma(x[r][e], y[r].one(e), acc);
      out[r] = acc;
    }
  } else if constexpr (P::form == 2) {
    V p[R], q[R];
    for (int r = 0; r < R; ++r) p[r] = q[r] = simd::zero<V>();
    for (; l + 16 <= k; l += 16) {
      load_y(l);
      for (int r = 0; r < R; ++r) p[r] = simd::fma(simd::loadu<V>(x[r] + l), yv[r], p[r]);
      load_y(l + 8);
      for (int r = 0; r < R; ++r) q[r] = simd::fma(simd::loadu<V>(x[r] + l + 8), yv[r], q[r]);
    }
    for (; l + 8 <= k; l += 8) {
      load_y(l);
      for (int r = 0; r < R; ++r) p[r] = simd::fma(simd::loadu<V>(x[r] + l), yv[r], p[r]);
    }
    if (l < k) {
      load_y_part(l, k - l);
      for (int r = 0; r < R; ++r)
        p[r] = fma_lead(simd::load_partial<V>(x[r] + l, k - l), yv[r], p[r], k - l);
    }
    for (int r = 0; r < R; ++r) out[r] = hsum8<false>(simd::add(p[r], q[r]));
  } else {
    constexpr int roles[8] = {Role0, Role1, Role0, Role1, Role0, Role1, Role0, Role1};
    // Sum of group g of a block for each role.
    auto sum_of = [](int role, int g) { return role == role_first ? (g & 1) : role == role_second ? 0 : g; };
    V a[R][4];
    for (int r = 0; r < R; ++r)
      for (int g = 0; g < 4; ++g) a[r][g] = simd::zero<V>();
    for (; l + 32 <= k; l += 32)
      for (int g = 0; g < 4; ++g) {
        load_y(l + 8 * g);
        for (int r = 0; r < R; ++r) {
          const int d = sum_of(roles[r], g);
          a[r][d] = simd::fma(simd::loadu<V>(x[r] + l + 8 * g), yv[r], a[r][d]);
        }
      }
    V j[R];
    for (int r = 0; r < R; ++r)
      j[r] = roles[r] == role_first    ? simd::add(a[r][0], a[r][1])
             : roles[r] == role_second ? a[r][0]
                                       : simd::add(simd::add(a[r][0], a[r][1]), simd::add(a[r][2], a[r][3]));
    for (; l + 8 <= k; l += 8) {
      load_y(l);
      for (int r = 0; r < R; ++r) j[r] = simd::fma(simd::loadu<V>(x[r] + l), yv[r], j[r]);
    }
    if (l < k) {
      load_y_part(l, k - l);
      for (int r = 0; r < R; ++r)
        j[r] = fma_lead(simd::load_partial<V>(x[r] + l, k - l), yv[r], j[r], k - l);
    }
    for (int r = 0; r < R; ++r) out[r] = hsum8<true>(j[r]);
  }
}

// The avx512 inner products against a row of B (stride ldb): 2-lane groups,
// blocks of 8 terms, the rest added one by one after the lane reduction.
template <int R, int Role0, int Role1>
QVN_SIMD_INLINE void dots_tt512(int64_t k, const double* const* x, const double* y, int64_t sy,
                                double* out) {
  using V = simd::f64x2;
  if (k < 0) k = 0;
  constexpr int roles[8] = {Role0, Role1, Role0, Role1, Role0, Role1, Role0, Role1};
  auto sum_of = [](int role, int g) { return role == role_first ? (g & 1) : role == role_second ? 0 : g; };
  V a[R][4];
  for (int r = 0; r < R; ++r)
    for (int g = 0; g < 4; ++g) a[r][g] = simd::zero<V>();
  int64_t l = 0;
  for (; l + 8 <= k; l += 8)
    for (int g = 0; g < 4; ++g) {
      const int64_t e = l + 2 * g;
      const V yv = simd::broadcast_pair<V>(y[e * sy], y[(e + 1) * sy]);
      for (int r = 0; r < R; ++r) {
        const int d = sum_of(roles[r], g);
        a[r][d] = simd::fma(simd::loadu<V>(x[r] + e), yv, a[r][d]);
      }
    }
  for (int r = 0; r < R; ++r) {
    const V j = roles[r] == role_first    ? simd::add(a[r][0], a[r][1])
                : roles[r] == role_second ? a[r][0]
                                          : simd::add(simd::add(a[r][0], a[r][1]), simd::add(a[r][2], a[r][3]));
    double t[2];
    simd::storeu(t, j);
    double acc = t[0] + t[1];
    for (int64_t e = l; e < k; ++e) acc = simd::sfma(x[r][e], y[e * sy], acc);
    out[r] = acc;
  }
}

// ---- DSYRK, DSYR2K, DGEMMT -------------------------------------------------------------------

struct tri_args {
  bool upper;
  int64_t n, k;
  double alpha, beta;
  const double* a;
  int64_t lda;
  const double* b;
  int64_t ldb;
  double* c;
  int64_t ldc;
  bool b_plain;  // DGEMMT: op(B) = B
};

// The coefficients of step l of column j in the column form; false: the
// step is skipped. Skip: DSYRK's zero test (lower triangle only), fixed at
// compile time so that the upper triangle runs without a test.
template <int Op, bool Skip>
QVN_SIMD_INLINE bool coef(const tri_args& g, int64_t j, int64_t l, double& t1, double& t2) {
  if constexpr (Op == op_syrk) {
    const double ajl = g.a[j + l * g.lda];
    if (Skip && ajl == 0.0) return false;
    t1 = g.alpha * ajl;
  } else if constexpr (Op == op_syr2k) {
    const double ajl = g.a[j + l * g.lda], bjl = g.b[j + l * g.ldb];
    if (ajl == 0.0 && bjl == 0.0) return false;
    t1 = g.alpha * bjl;
    t2 = g.alpha * ajl;
  } else {
    t1 = g.alpha * (g.b_plain ? g.b[l + j * g.ldb] : g.b[j + l * g.ldb]);
  }
  return true;
}

// One element C(i, j), already through the beta pass, through all K steps.
template <int Op, bool Skip>
QVN_SIMD_INLINE void col_elem(const tri_args& g, int64_t j, int64_t i) {
  double* cij = g.c + i + j * g.ldc;
  double s = *cij;
  for (int64_t l = 0; l < g.k; ++l) {
    double t1, t2 = 0.0;
    if (!coef<Op, Skip>(g, j, l, t1, t2)) continue;
    s = simd::sfma(t1, g.a[i + l * g.lda], s);
    if constexpr (Op == op_syr2k) s = simd::sfma(t2, g.b[i + l * g.ldb], s);
  }
  *cij = s;
}

// Rows [i, i + h) of the NC columns from j0 through all K steps: NV whole
// vectors per column, or (Tail) one vector of h < W rows under a mask. The
// columns share the loads of A (and B).
template <class P, int Op, bool Skip, int NC, int NV, bool Tail>
QVN_SIMD_INLINE void col_block(const tri_args& g, int64_t j0, int64_t h, int64_t i) {
  using V = typename P::V;
  constexpr int W = P::W;
  auto ld = [&](const double* p, int v) { return Tail ? simd::load_partial<V>(p, h) : simd::loadu<V>(p + v * W); };
  V x[NC][NV];
  for (int c = 0; c < NC; ++c)
    for (int v = 0; v < NV; ++v) x[c][v] = ld(g.c + i + (j0 + c) * g.ldc, v);
  for (int64_t l = 0; l < g.k; ++l) {
    bool on[NC];
    double t1[NC], t2[NC];
    for (int c = 0; c < NC; ++c) {
      t2[c] = 0.0;
      on[c] = coef<Op, Skip>(g, j0 + c, l, t1[c], t2[c]);
    }
    V av[NV];
    for (int v = 0; v < NV; ++v) av[v] = ld(g.a + i + l * g.lda, v);
    for (int c = 0; c < NC; ++c) {
      if (!on[c]) continue;
      const V f = simd::broadcast<V>(t1[c]);
      for (int v = 0; v < NV; ++v) x[c][v] = simd::fma(f, av[v], x[c][v]);
    }
    if constexpr (Op == op_syr2k) {
      for (int v = 0; v < NV; ++v) av[v] = ld(g.b + i + l * g.ldb, v);
      for (int c = 0; c < NC; ++c) {
        if (!on[c]) continue;
        const V f = simd::broadcast<V>(t2[c]);
        for (int v = 0; v < NV; ++v) x[c][v] = simd::fma(f, av[v], x[c][v]);
      }
    }
  }
  for (int c = 0; c < NC; ++c)
    for (int v = 0; v < NV; ++v) {
      double* p = g.c + i + (j0 + c) * g.ldc;
      if (Tail)
        simd::store_partial(p, x[c][v], h);
      else
        simd::storeu(p + v * W, x[c][v]);
    }
}

// Columns j0 .. j0 + NC - 1 of the column form: each column's beta pass,
// then the rows all of them hold, in blocks, then the few rows only some of
// them hold, one element at a time.
template <class P, int Op, bool Skip, int NC>
void col_group(const tri_args& g, int64_t j0) {
  constexpr int W = P::W;
  constexpr int NV = NC == 1 ? 4 : 2;
  for (int c = 0; c < NC; ++c) {
    const int64_t j = j0 + c, r0 = g.upper ? 0 : j, len = g.upper ? j + 1 : g.n - j;
    seg_beta<P>(g.c + r0 + j * g.ldc, g.beta, len);
  }
  const int64_t lo = g.upper ? 0 : j0 + NC - 1, hi = g.upper ? j0 + 1 : g.n;
  int64_t i = lo;
  for (; i + NV * W <= hi; i += NV * W) col_block<P, Op, Skip, NC, NV, false>(g, j0, 0, i);
  for (; i + W <= hi; i += W) col_block<P, Op, Skip, NC, 1, false>(g, j0, 0, i);
  if (i < hi) {
    if constexpr (W == 8) {
      col_block<P, Op, Skip, NC, 1, true>(g, j0, hi - i, i);
    } else {
      for (; i < hi; ++i)
        for (int c = 0; c < NC; ++c) col_elem<Op, Skip>(g, j0 + c, i);
    }
  }
  if (g.upper) {
    for (int c = 1; c < NC; ++c)
      for (int64_t r = j0 + 1; r <= j0 + c; ++r) col_elem<Op, Skip>(g, j0 + c, r);
  } else {
    for (int c = 0; c + 1 < NC; ++c)
      for (int64_t r = j0 + c; r <= j0 + NC - 2; ++r) col_elem<Op, Skip>(g, j0 + c, r);
  }
}

// Columns go four at a time where the rows they share are many (their few
// other rows go one element at a time), else one at a time.
template <class P, int Op, bool Skip>
void tri_columns_as(const tri_args& g) {
  constexpr int NC = 4;
  constexpr int64_t min_shared = 32;
  for (int64_t j0 = 0; j0 < g.n;) {
    const int64_t shared = g.upper ? j0 + 1 : g.n - (j0 + NC - 1);
    if (j0 + NC <= g.n && shared >= min_shared) {
      col_group<P, Op, Skip, NC>(g, j0);
      j0 += NC;
    } else {
      col_group<P, Op, Skip, 1>(g, j0);
      ++j0;
    }
  }
}

// Columns go four at a time where the rows they share are many (their few
// other rows go one element at a time), else one at a time.
template <class P, int Op>
void tri_columns(const tri_args& g) {
  if (Op == op_syrk && g.upper)
    tri_columns_as<P, Op, false>(g);
  else
    tri_columns_as<P, Op, true>(g);
}

template <int Op>
QVN_SIMD_INLINE void tri_store(const tri_args& g, int form, double s, double* c) {
  if (g.beta == 0.0)
    *c = g.alpha * s;
  else if (Op == op_syr2k && form != 0 && !g.upper)
    *c = simd::sfma(g.alpha, s, g.beta * *c);
  else
    *c = simd::sfma(g.beta, *c, g.alpha * s);
}

// Inner-product forms: DSYRK and DGEMMT take the rows of a column in pairs
// (the odd last row alone), DSYR2K one row at a time with its two sums.
template <class P, int Op>
void tri_dots(const tri_args& g) {
  const int64_t k = g.k;
  for (int64_t j = 0; j < g.n; ++j) {
    const int64_t r0 = g.upper ? 0 : j, len = g.upper ? j + 1 : g.n - j;
    double* cj = g.c + j * g.ldc;
    if constexpr (Op == op_syr2k) {
      for (int64_t i = r0; i < r0 + len; ++i) {
        const double* x[2] = {g.a + i * g.lda, g.b + i * g.ldb};
        const y_cont y[2] = {{g.b + j * g.ldb}, {g.a + j * g.lda}};
        double s[2];
        dots<P, 2, role_first, role_second, false>(k, x, y, s);
        tri_store<Op>(g, P::form, s[0] + s[1], cj + i);
      }
      continue;
    }
    const double* yc = Op == op_syrk ? g.a + j * g.lda : g.b + j * g.ldb;
    const bool strided = Op == op_gemmt && !g.b_plain;
    auto run = [&](auto rows, auto role0, auto role1, int64_t i) {
      constexpr int R = decltype(rows)::value;
      const double* x[8];
      for (int r = 0; r < 8; ++r) x[r] = g.a + (i + (r < R ? r : 0)) * g.lda;
      double s[8];
      if (!strided) {
        const y_cont y[8] = {{yc}, {yc}, {yc}, {yc}, {yc}, {yc}, {yc}, {yc}};
        dots<P, R, decltype(role0)::value, decltype(role1)::value, true>(k, x, y, s);
      } else if constexpr (P::form == 1) {
        dots_tt512<R, decltype(role0)::value, decltype(role1)::value>(k, x, g.b + j, g.ldb, s);
      } else {
        const y_step yv{g.b + j, g.ldb};
        const y_step y[8] = {yv, yv, yv, yv, yv, yv, yv, yv};
        dots<P, R, decltype(role0)::value, decltype(role1)::value, true>(k, x, y, s);
      }
      for (int r = 0; r < R; ++r) tri_store<Op>(g, P::form, s[r], cj + i + r);
    };
    using four = std::integral_constant<int, 4>;
    using two = std::integral_constant<int, 2>;
    using one = std::integral_constant<int, 1>;
    // Two pairs at a time share the loads of the column (or row) of B.
    int64_t i = r0;
    // Against a row of B (a gather per step) the 8-lane members take four
    // pairs at a time.
    if constexpr (P::W == 8) {
      if (strided)
        for (; i + 7 < r0 + len; i += 8)
          run(std::integral_constant<int, 8>{}, std::integral_constant<int, role_first>{},
              std::integral_constant<int, role_second>{}, i);
    }
    for (; i + 3 < r0 + len; i += 4)
      run(four{}, std::integral_constant<int, role_first>{}, std::integral_constant<int, role_second>{}, i);
    for (; i + 1 < r0 + len; i += 2)
      run(two{}, std::integral_constant<int, role_first>{}, std::integral_constant<int, role_second>{}, i);
    if (i < r0 + len)
      run(one{}, std::integral_constant<int, role_alone>{}, std::integral_constant<int, role_alone>{}, i);
  }
}

// Early returns and the alpha == 0 pass; true when the call is done.
template <class P>
bool tri_prologue(const tri_args& g) {
  if (g.n <= 0) return true;
  if ((g.alpha == 0.0 || g.k == 0) && g.beta == 1.0) return true;
  if (!(g.alpha == 0.0)) return false;
  for (int64_t j = 0; j < g.n; ++j) {
    const int64_t r0 = g.upper ? 0 : j, len = g.upper ? j + 1 : g.n - j;
    seg_beta<P>(g.c + r0 + j * g.ldc, g.beta, len);
  }
  return true;
}

template <class P>
void syrk(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
          const double* alpha, const double* a, const int64_t* lda, const double* beta, double* c,
          const int64_t* ldc) {
  const bool upper = is(uplo, 'U');
  if (*n <= 0) return;
  const tri_args g{upper, *n, *k, *alpha, *beta, a, *lda, nullptr, 0, c, *ldc, true};
  if (tri_prologue<P>(g)) return;
  if (is(trans, 'N'))
    tri_columns<P, op_syrk>(g);
  else
    tri_dots<P, op_syrk>(g);
}

template <class P>
void syr2k(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
           const double* alpha, const double* a, const int64_t* lda, const double* b,
           const int64_t* ldb, const double* beta, double* c, const int64_t* ldc) {
  const bool upper = is(uplo, 'U');
  if (*n <= 0) return;
  const tri_args g{upper, *n, *k, *alpha, *beta, a, *lda, b, *ldb, c, *ldc, true};
  if (tri_prologue<P>(g)) return;
  if (is(trans, 'N'))
    tri_columns<P, op_syr2k>(g);
  else
    tri_dots<P, op_syr2k>(g);
}

// Transposition letters: "N", "T" or "C"; any other letter in either place
// leaves C as it is (past the alpha == 0 pass, which reads no letter).
template <class P>
void gemmt(const char* uplo, const char* transa, const char* transb, const int64_t* n,
           const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
           const double* b, const int64_t* ldb, const double* beta, double* c,
           const int64_t* ldc) {
  const bool upper = is(uplo, 'U');
  if (*n <= 0) return;
  tri_args g{upper, *n, *k, *alpha, *beta, a, *lda, b, *ldb, c, *ldc, true};
  if (tri_prologue<P>(g)) return;
  g.b_plain = is(transb, 'N');
  if (!g.b_plain && !is(transb, 'T') && !is(transb, 'C')) return;
  const bool a_plain = is(transa, 'N');
  if (!a_plain && !is(transa, 'T') && !is(transa, 'C')) return;
  if (a_plain)
    tri_columns<P, op_gemmt>(g);
  else
    tri_dots<P, op_gemmt>(g);
}

// ---- DSYMM -----------------------------------------------------------------------------------

// Side R, rows [i, i + h) of the NC columns from j through the diagonal
// product and all other columns k in ascending order, in registers (b and
// c at row i; c at column j). The columns share the loads of B.
template <class P, int NC, int NV, bool Tail>
QVN_SIMD_INLINE void symm_right_block(bool upper, int64_t n, int64_t j, int64_t h, double alpha,
                                      const double* a, int64_t lda, const double* b, int64_t ldb,
                                      double beta, double* c, int64_t ldc) {
  using V = typename P::V;
  constexpr int W = P::W;
  auto ld = [&](const double* p, int v) { return Tail ? simd::load_partial<V>(p, h) : simd::loadu<V>(p + v * W); };
  V x[NC][NV];
  for (int e = 0; e < NC; ++e) {
    const int64_t je = j + e;
    const V t = simd::broadcast<V>(alpha * a[je + je * lda]);
    const double* bj = b + je * ldb;
    if (beta == 0.0) {
      for (int v = 0; v < NV; ++v) x[e][v] = simd::mul(t, ld(bj, v));
    } else {
      const V f = simd::broadcast<V>(beta);
      for (int v = 0; v < NV; ++v) x[e][v] = simd::fma(f, ld(c + e * ldc, v), simd::mul(t, ld(bj, v)));
    }
  }
  for (int64_t q = 0; q < n; ++q) {
    V bq[NV];
    for (int v = 0; v < NV; ++v) bq[v] = ld(b + q * ldb, v);
    for (int e = 0; e < NC; ++e) {
      const int64_t je = j + e;
      if (q == je) continue;
      const bool stored = upper ? q <= je : q >= je;
      const V tk = simd::broadcast<V>(alpha * (stored ? a[q + je * lda] : a[je + q * lda]));
      for (int v = 0; v < NV; ++v) x[e][v] = simd::fma(tk, bq[v], x[e][v]);
    }
  }
  for (int e = 0; e < NC; ++e)
    for (int v = 0; v < NV; ++v) {
      if (Tail)
        simd::store_partial(c + e * ldc, x[e][v], h);
      else
        simd::storeu(c + e * ldc + v * W, x[e][v]);
    }
}

// Side R for the NC columns from j.
template <class P, int NC>
void symm_right_cols(bool upper, int64_t m, int64_t n, int64_t j, double alpha, const double* a,
                     int64_t lda, const double* b, int64_t ldb, double beta, double* c,
                     int64_t ldc) {
  constexpr int W = P::W;
  constexpr int NV = NC == 1 ? 4 : 2;
  double* cj = c + j * ldc;
  int64_t i = 0;
  for (; i + NV * W <= m; i += NV * W)
    symm_right_block<P, NC, NV, false>(upper, n, j, 0, alpha, a, lda, b + i, ldb, beta, cj + i, ldc);
  for (; i + W <= m; i += W)
    symm_right_block<P, NC, 1, false>(upper, n, j, 0, alpha, a, lda, b + i, ldb, beta, cj + i, ldc);
  if (i == m) return;
  if constexpr (W == 8) {
    symm_right_block<P, NC, 1, true>(upper, n, j, m - i, alpha, a, lda, b + i, ldb, beta, cj + i, ldc);
  } else {
    for (; i < m; ++i)
      for (int e = 0; e < NC; ++e) {
        const int64_t je = j + e;
        const double t = alpha * a[je + je * lda];
        double s = beta == 0.0 ? t * b[i + je * ldb] : simd::sfma(beta, cj[i + e * ldc], t * b[i + je * ldb]);
        for (int64_t q = 0; q < n; ++q) {
          if (q == je) continue;
          const bool stored = upper ? q <= je : q >= je;
          s = simd::sfma(alpha * (stored ? a[q + je * lda] : a[je + q * lda]), b[i + q * ldb], s);
        }
        cj[i + e * ldc] = s;
      }
  }
}

// Pass 2 of side L for rows [k0, k0 + h) of the NC columns from column 0
// of bj and cj (strides ldb, ldc): the contributions alpha*B(i, j)*A(k, i)
// of the rows i taken after row k, in that order. The columns share the
// loads of A.
template <class P, int NC, int NV>
QVN_SIMD_INLINE void symm_left_block(bool upper, int64_t m, int64_t k0, int64_t h, double alpha,
                                     const double* a, int64_t lda, const double* bj, int64_t ldb,
                                     double* cj, int64_t ldc) {
  using V = typename P::V;
  constexpr int W = P::W;
  constexpr unsigned all = (1u << W) - 1;
  V x[NC][NV];
  int cnt[NV];
  for (int v = 0; v < NV; ++v) {
    const int64_t r = h - v * W;
    cnt[v] = r <= 0 ? 0 : r >= W ? W : static_cast<int>(r);
    for (int e = 0; e < NC; ++e) {
      const double* p = cj + e * ldc + k0 + v * W;
      x[e][v] = cnt[v] == W ? simd::loadu<V>(p) : cnt[v] > 0 ? simd::load_partial<V>(p, cnt[v]) : simd::zero<V>();
    }
  }
  auto apply = [&](int64_t i, auto lanes_of) {
    V f[NC];
    for (int e = 0; e < NC; ++e) f[e] = simd::broadcast<V>(alpha * bj[i + e * ldb]);
    const double* ai = a + i * lda + k0;
    for (int v = 0; v < NV; ++v) {
      const unsigned bits = lanes_of(v);
      if (bits == all) {
        const V av = simd::loadu<V>(ai + v * W);
        for (int e = 0; e < NC; ++e) x[e][v] = simd::fma(f[e], av, x[e][v]);
      } else if (bits != 0) {
        for (int e = 0; e < NC; ++e) x[e][v] = simd::fma_lanes(f[e], ai + v * W, x[e][v], bits);
      }
    }
  };
  auto lead = [](int64_t c) -> unsigned { return c <= 0 ? 0u : c >= W ? all : (1u << c) - 1u; };
  if (upper) {
    // Row i reaches the rows above it.
    for (int64_t i = k0 + 1; i < m; ++i)
      apply(i, [&](int v) { return lead(i - (k0 + v * W)) & lead(cnt[v]); });
  } else {
    // Row i reaches the rows below it; rows go in descending order.
    for (int64_t i = k0 + h - 2; i >= 0; --i)
      apply(i, [&](int v) { return lead(cnt[v]) & ~lead(i + 1 - (k0 + v * W)); });
  }
  for (int e = 0; e < NC; ++e)
    for (int v = 0; v < NV; ++v) {
      double* p = cj + e * ldc + k0 + v * W;
      if (cnt[v] == W)
        simd::storeu(p, x[e][v]);
      else if (cnt[v] > 0)
        simd::store_partial(p, x[e][v], cnt[v]);
    }
}

// Side L (general path) for the NC columns from j.
template <class P, int NC>
void symm_left_cols(bool upper, int64_t m, int64_t j, double alpha, const double* a, int64_t lda,
                    const double* b, int64_t ldb, double beta, double* c, int64_t ldc) {
  constexpr int W = P::W;
  for (int e = 0; e < NC; ++e) {
    double* cj = c + (j + e) * ldc;
    const double* bj = b + (j + e) * ldb;
    for (int64_t i = 0; i < m; ++i) {
      const int64_t o0 = upper ? 0 : i + 1, olen = upper ? i : m - 1 - i;
      const double* ai = a + i * lda;
      const double d = (alpha * bj[i]) * ai[i];
      const double* x[1] = {bj + o0};
      const y_cont y[1] = {{ai + o0}};
      double t2;
      dots<P, 1, role_first, role_first, true>(olen, x, y, &t2);
      const double head = beta == 0.0 ? d : simd::sfma(beta, cj[i], d);
      cj[i] = head + alpha * t2;
    }
  }
  constexpr int NV = NC == 1 ? 4 : 2;
  for (int64_t k0 = 0; k0 < m; k0 += NV * W)
    symm_left_block<P, NC, NV>(upper, m, k0, m - k0 < NV * W ? m - k0 : NV * W, alpha, a, lda,
                               b + j * ldb, ldb, c + j * ldc, ldc);
}

// Side L of order 3 to 5 on the avx512 member: straight-line scalar code
// whose short sums run in ascending rows fused on alpha; the row with no
// neighbour has no alpha term.
inline void symm_left_small(bool upper, int64_t m, int64_t n, double alpha, const double* a,
                            int64_t lda, const double* b, int64_t ldb, double beta, double* c,
                            int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    double* cj = c + j * ldc;
    const double* bj = b + j * ldb;
    for (int64_t s = 0; s < m; ++s) {
      const int64_t i = upper ? s : m - 1 - s;
      const int64_t o0 = upper ? 0 : i + 1, olen = upper ? i : m - 1 - i;
      const double* ai = a + i * lda;
      const double t1 = alpha * bj[i];
      const double d = t1 * ai[i];
      double t2 = 0.0;
      for (int64_t q = o0; q < o0 + olen; ++q) {
        cj[q] = simd::sfma(t1, ai[q], cj[q]);
        t2 = q == o0 ? bj[q] * ai[q] : simd::sfma(bj[q], ai[q], t2);
      }
      const double head = beta == 0.0 ? d : simd::sfma(beta, cj[i], d);
      cj[i] = olen == 0 ? head : simd::sfma(alpha, t2, head);
    }
  }
}

template <class P>
void symm(const char* side, const char* uplo, const int64_t* m_, const int64_t* n_,
          const double* alpha_, const double* a, const int64_t* lda_, const double* b,
          const int64_t* ldb_, const double* beta_, double* c, const int64_t* ldc_) {
  const bool upper = is(uplo, 'U');
  // A negative size runs no loop at all: the same as zero.
  const int64_t m = *m_;
  if (m <= 0) return;
  const int64_t n = *n_;
  if (n <= 0) return;
  const double alpha = *alpha_;
  const int64_t lda = *lda_, ldb = *ldb_, ldc = *ldc_;
  if (alpha == 0.0) {
    const double beta = *beta_;
    if (beta == 1.0) return;
    for (int64_t j = 0; j < n; ++j) seg_beta<P>(c + j * ldc, beta, m);
    return;
  }
  const double beta = *beta_;
  if (!is(side, 'L')) {
    int64_t j = 0;
    for (; j + 4 <= n; j += 4) symm_right_cols<P, 4>(upper, m, n, j, alpha, a, lda, b, ldb, beta, c, ldc);
    for (; j < n; ++j) symm_right_cols<P, 1>(upper, m, n, j, alpha, a, lda, b, ldb, beta, c, ldc);
    return;
  }
  // Side L. Row i (ascending for upper, descending for lower) finishes its
  // own value from its input value, then adds its contribution to the rows
  // of its column of the stored triangle, which are all finished already.
  // As a row's finish reads nothing another row writes, the finishes run
  // first (pass 1) and the contributions then reach each row in the same
  // order, a block of rows at a time in registers (pass 2).
  if (P::form == 1 && m >= 3 && m <= 5) {
    symm_left_small(upper, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
    return;
  }
  int64_t j = 0;
  for (; j + 4 <= n; j += 4) symm_left_cols<P, 4>(upper, m, j, alpha, a, lda, b, ldb, beta, c, ldc);
  for (; j < n; ++j) symm_left_cols<P, 1>(upper, m, j, alpha, a, lda, b, ldb, beta, c, ldc);
}

}  // namespace dus
QVN_TARGET_NS_END

// The four members of one target under their names.
#define QVN_DUNPACKED_SYM_MEMBERS(t, V, form)                                                    \
  using dus_policy_##t = dus::policy<V, form>;                                                   \
  void dsyrk_nopack_##t(const char* uplo, const char* trans, const int64_t* n, const int64_t* k, \
                        const double* alpha, const double* a, const int64_t* lda,                \
                        const double* beta, double* c, const int64_t* ldc) {                     \
    dus::syrk<dus_policy_##t>(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);                   \
  }                                                                                              \
  void dsyr2k_nopack_##t(const char* uplo, const char* trans, const int64_t* n,                  \
                         const int64_t* k, const double* alpha, const double* a,                 \
                         const int64_t* lda, const double* b, const int64_t* ldb,                \
                         const double* beta, double* c, const int64_t* ldc) {                    \
    dus::syr2k<dus_policy_##t>(uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc);          \
  }                                                                                              \
  void dgemmt_nopack_##t(const char* uplo, const char* transa, const char* transb,               \
                         const int64_t* n, const int64_t* k, const double* alpha,                \
                         const double* a, const int64_t* lda, const double* b,                   \
                         const int64_t* ldb, const double* beta, double* c,                      \
                         const int64_t* ldc) {                                                   \
    dus::gemmt<dus_policy_##t>(uplo, transa, transb, n, k, alpha, a, lda, b, ldb, beta, c, ldc); \
  }                                                                                              \
  void dsymm_nopack_##t(const char* side, const char* uplo, const int64_t* m, const int64_t* n,  \
                        const double* alpha, const double* a, const int64_t* lda,                \
                        const double* b, const int64_t* ldb, const double* beta, double* c,      \
                        const int64_t* ldc) {                                                    \
    dus::symm<dus_policy_##t>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);            \
  }

// The case kernels of the mc3 CTRSM road: one template per side over
// (stored triangle, op), instantiated under the twelve kernel names. The
// unrolled bodies are shared where only the set-up differs: the six right
// kernels run one body per order, diagonal kind and alpha variant in the
// order of the solve; on the left, op C runs the op-T blocks with the
// conjugation applied as each coefficient is read.
//
// Arithmetic shared by every kernel, on 128-bit vectors of two complex
// singles:
//   product  f*x = addsub(f.re*x, f.im*swap(x)): four products rounded to
//            single, then one rounded difference and one rounded sum; no
//            fused multiply-add. Every update subtracts one product.
//   quotient t/a widened to double: d = ar*ar + ai*ai, numerator
//            (ar*tr + ai*ti, ar*ti - ai*tr) (exact products, one rounding per
//            sum), one division per part, then one rounding to single.
//   conjugation flips the sign bit of the imaginary part right after the
//            load, before the value enters any arithmetic.
//
// Right side, orders 1 to 8: rows of B are independent. A few rows at a
// time (two a vector; a single last row alone) every column is solved in
// registers, in the order of the solve, subtracting the solved columns in
// the order they were solved; alpha (when not exactly one) multiplies B first, and the diagonal
// divides last. One exception of the forward kernels: with a unit diagonal,
// alpha one and orders 4 to 8, the odd last row subtracts the term of the
// second-to-last column first when it forms the last column.
// Larger orders sweep column by column: the upper triangle and the lower
// triangle with op T multiply by a single-precision reciprocal of the
// diagonal and apply alpha (op N upper: first; the others: to each finished
// column); the lower triangle with op N or C, which the recursion never
// hands such an order, takes the plain solver.
//
// Left side, orders 1 to 8: columns of B go in blocks of four (two columns
// a vector, all rows of a column pair in registers), then one at a time;
// rows are solved in pairs in the order of the solve, then the odd last
// row. Op N updates the
// rows still to solve at once; op T and C form each row from the rows
// solved before it with two alternating partial sums (one chain in the
// single-column phase when there are three or four pairs). With a unit
// diagonal the upper op-N kernel subtracts the pair's second row before its
// first in the four-column phase (not for the single row next to the pair
// when the rows above the pair are odd in number). Orders above 8 go to the
// plain solver.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "blas3/c/mc3/ctrsm_mc3.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace ctrsm_mc3k {

enum class op { n, t, c };

// One coefficient: its real part and its imaginary part in every lane.
struct coef {
  __m128 re, im;
};
// A diagonal element prepared for the quotient: (ar, ar), (-ai, -ai), (d, d).
struct diag_dp {
  __m128d re, nim, d;
};

inline __m128 sign_mask() { return _mm_castsi128_ps(_mm_setr_epi32(0, INT32_MIN, 0, INT32_MIN)); }

// One complex single into the low half (the high half zero).
inline __m128 ld1(const float* p) {
  double d;
  __builtin_memcpy(&d, p, 8);
  return _mm_castpd_ps(_mm_set_sd(d));
}
inline void st1(float* p, __m128 v) {
  const double d = _mm_cvtsd_f64(_mm_castps_pd(v));
  __builtin_memcpy(p, &d, 8);
}
inline __m128 ld2(const float* p, const float* q) {
  double d0, d1;
  __builtin_memcpy(&d0, p, 8);
  __builtin_memcpy(&d1, q, 8);
  return _mm_castpd_ps(_mm_setr_pd(d0, d1));
}
inline void st2(float* p, float* q, __m128 v) {
  const __m128d w = _mm_castps_pd(v);
  const double d0 = _mm_cvtsd_f64(w), d1 = _mm_cvtsd_f64(_mm_unpackhi_pd(w, w));
  __builtin_memcpy(p, &d0, 8);
  __builtin_memcpy(q, &d1, 8);
}

// The element at p, conjugated when Cj, broadcast part by part.
template <bool Cj>
inline coef bcast(const float* p) {
  __m128 v = ld1(p);
  if (Cj) v = _mm_xor_ps(v, sign_mask());
  const __m128 both = _mm_castpd_ps(_mm_movedup_pd(_mm_castps_pd(v)));
  return {_mm_moveldup_ps(both), _mm_movehdup_ps(both)};
}

inline coef bcast_value(float re, float im) { return {_mm_set1_ps(re), _mm_set1_ps(im)}; }

// f*x for each complex element of x.
inline __m128 prod(const coef& f, __m128 x) {
  return _mm_addsub_ps(_mm_mul_ps(f.re, x),
                       _mm_mul_ps(f.im, _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1))));
}
inline __m128 minus(__m128 v, const coef& f, __m128 x) { return _mm_sub_ps(v, prod(f, x)); }

template <bool Cj>
inline diag_dp prep_diag(const float* p) {
  float re = p[0], im = p[1];
  if (Cj) {
    const __m128 v = _mm_xor_ps(ld1(p), sign_mask());
    im = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1));
  }
  const double ar = re, ai = im;
  const double d = ar * ar + ai * ai;
  return {_mm_set1_pd(ar), _mm_set1_pd(-ai), _mm_set1_pd(d)};
}
// Set-up forms with the conjugation as a mask (the sign bits of the
// imaginary parts, or zero): the same bits as bcast<Cj> and prep_diag<Cj>.
inline coef bcast_mask(const float* p, __m128 cj) {
  const __m128 v = _mm_xor_ps(ld1(p), cj);
  const __m128 both = _mm_castpd_ps(_mm_movedup_pd(_mm_castps_pd(v)));
  return {_mm_moveldup_ps(both), _mm_movehdup_ps(both)};
}
inline diag_dp prep_diag_mask(const float* p, __m128 cj) {
  const __m128 v = _mm_xor_ps(ld1(p), cj);
  const double ar = p[0], ai = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1));
  const double d = ar * ar + ai * ai;
  return {_mm_set1_pd(ar), _mm_set1_pd(-ai), _mm_set1_pd(d)};
}
// Where a kernel's coefficients sit: the element coupling step q into step
// s at a0 + q*qs + s*ss (in floats), the diagonal of step s at a0 + s*ds.
struct coef_walk {
  const float* a0;
  int64_t qs, ss, ds;
  __m128 cj;
};

inline __m128 quot_low(__m128 v, const diag_dp& a) {
  const __m128d t = _mm_cvtps_pd(v);
  const __m128d num =
      _mm_addsub_pd(_mm_mul_pd(a.re, t), _mm_mul_pd(a.nim, _mm_shuffle_pd(t, t, 1)));
  return _mm_cvtpd_ps(_mm_div_pd(num, a.d));
}
// Both elements of v, each widened and divided on its own.
inline __m128 quot2(__m128 v, const diag_dp& a) {
  return _mm_movelh_ps(quot_low(v, a), quot_low(_mm_movehl_ps(v, v), a));
}

// Reciprocals of the column sweeps, in double and rounded to single once.
// The quotient form 1/a: ((ar*1 + ai*0)/d, (ar*0 - ai*1)/d).
inline coef recip_quot(const float* p) {
  const double ar = p[0], ai = p[1];
  const double d = ar * ar + ai * ai;
  return bcast_value(static_cast<float>((ar * 1.0 + ai * 0.0) / d),
                     static_cast<float>((ar * 0.0 - ai * 1.0) / d));
}
// The direct form (cr/s, -ci/s) of an element conjugated when Cj.
template <bool Cj>
inline coef recip_direct(const float* p) {
  float im = p[1];
  if (Cj) {
    const __m128 v = _mm_xor_ps(ld1(p), sign_mask());
    im = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1));
  }
  const double cr = p[0], ci = im;
  const double s = cr * cr + ci * ci;
  return bcast_value(static_cast<float>(cr / s), static_cast<float>(-ci / s));
}

// ---- column passes over the m rows of B (two rows a vector, then one) ----

template <class F>
inline void rows_of(int64_t m, F f) {
  int64_t i = 0;
  for (; i + 2 <= m; i += 2) f(i, true);
  if (i < m) f(i, false);
}
// Row steps of the unrolled right-side paths (the results do not depend on
// them): Wide rows (8 or 4) a step, then pairs (after steps of 8 or 2) or
// single rows (after steps of 4).
template <int Wide, class F>
inline void rows_in_steps(int64_t m, F f) {
  int64_t i = 0;
  for (; i + Wide <= m; i += Wide)
#pragma GCC unroll 4
    for (int k = 0; k < Wide; k += 2) f(i + k, true);
  if (Wide != 4)
    for (; i + 2 <= m; i += 2) f(i, true);
  for (; i < m; ++i) f(i, false);
}

// B(:,j) := f * B(:,j)
inline void col_scale(float* b, int64_t ldb, int64_t m, int64_t j, const coef& f) {
  float* c = b + 2 * j * ldb;
  rows_of(m, [&](int64_t i, bool two) {
    if (two) _mm_storeu_ps(c + 2 * i, prod(f, _mm_loadu_ps(c + 2 * i)));
    else st1(c + 2 * i, prod(f, ld1(c + 2 * i)));
  });
}
// B(:,dst) := B(:,dst) - f * B(:,src)
inline void col_sub(float* b, int64_t ldb, int64_t m, int64_t dst, int64_t src, const coef& f) {
  float* d = b + 2 * dst * ldb;
  const float* s = b + 2 * src * ldb;
  rows_of(m, [&](int64_t i, bool two) {
    if (two) _mm_storeu_ps(d + 2 * i, minus(_mm_loadu_ps(d + 2 * i), f, _mm_loadu_ps(s + 2 * i)));
    else st1(d + 2 * i, minus(ld1(d + 2 * i), f, ld1(s + 2 * i)));
  });
}

// ---- right side ------------------------------------------------------------------------

template <bool Upper, op Op>
struct right_shape {
  static constexpr bool cj = Op == op::c;
  // Columns solved from the first: upper with op N, lower with op T or C.
  static constexpr bool forward = Upper == (Op == op::n);
  // The coefficient that couples solved column l into column j: op(A)(l, j).
  static const float* at(const float* a, int64_t lda, int64_t l, int64_t j) {
    return Op == op::n ? a + 2 * (l + j * lda) : a + 2 * (j + l * lda);
  }
  static int64_t col(int64_t n, int64_t s) { return forward ? s : n - 1 - s; }
};

// Orders 1 .. 8, row by row, with everything taken from A and alpha
// prepared before the row loop. The six kernels share these bodies: they
// run in the order of the solve, step s on the column col(s) of B at
// base + s*step (step = ldb or -ldb), with the coefficients gathered by
// step (C[q][s] couples step q into step s, D[s] divides step s), so only
// the order, the diagonal kind and the alpha variant shape the code.
struct right_steps {
  coef_walk w;
  const float* alpha;
  float* base;
  int64_t step;
  bool reorder;  // the unit, alpha-one forward exception of the odd last row
};

template <bool Upper, op Op>
inline right_steps right_setup(int64_t N, bool unit, bool one, const float* alpha,
                               const float* a, int64_t lda, float* b, int64_t ldb) {
  using S = right_shape<Upper, Op>;
  // at(l, j) = a + 2*(l*rs + j*cs); l = col(q), j = col(s) walk by dj.
  const int64_t dj = S::forward ? 1 : -1;
  const int64_t rs = Op == op::n ? 1 : lda, cs = Op == op::n ? lda : 1;
  const int64_t c0 = S::col(N, 0);
  right_steps k;
  k.w.a0 = a + 2 * c0 * (lda + 1);
  k.w.qs = 2 * dj * rs;
  k.w.ss = 2 * dj * cs;
  k.w.ds = 2 * dj * (lda + 1);
  k.w.cj = S::cj ? sign_mask() : _mm_setzero_ps();
  k.alpha = alpha;
  k.base = b + 2 * c0 * ldb;
  k.step = S::forward ? ldb : -ldb;
  k.reorder = S::forward && unit && one && N >= 4;
  return k;
}

template <int N, bool unit, bool one>
QVN_OUT_OF_LINE void right_rows(const right_steps& k, int64_t M) {
  if (unit && one && N == 1) return;  // X = B
  coef C[N][N];
  diag_dp D[N] = {};
  const coef_walk w = k.w;
#pragma GCC unroll 8
  for (int s = 0; s < N; ++s) {
#pragma GCC unroll 8
    for (int q = 0; q < s; ++q) C[q][s] = bcast_mask(w.a0 + q * w.qs + s * w.ss, w.cj);
    if (!unit) D[s] = prep_diag_mask(w.a0 + s * w.ds, w.cj);
  }
  coef al = {};
  if (!one) al = bcast<false>(k.alpha);
  float* const base = k.base;
  const int64_t step = k.step;
  const bool reorder_last = N >= 4 && unit && one && k.reorder;
  // With a unit diagonal and alpha one the first column solved keeps B.
  constexpr int kept = unit && one ? 0 : -1;
  auto solve = [&](int64_t i, bool two) {
    __m128 x[N];
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s) {
      const float* p = base + 2 * (i + s * step);
      x[s] = two ? _mm_loadu_ps(p) : ld1(p);
      if (!one) x[s] = prod(al, x[s]);
    }
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s) {
      __m128 v = x[s];
      if (N >= 4 && !two && s == N - 1 && reorder_last) {
        v = minus(v, C[N - 2][s], x[N - 2]);
#pragma GCC unroll 8
        for (int q = 0; q < N - 2; ++q) v = minus(v, C[q][s], x[q]);
      } else {
#pragma GCC unroll 8
        for (int q = 0; q < s; ++q) v = minus(v, C[q][s], x[q]);
      }
      if (!unit) v = two ? quot2(v, D[s]) : quot_low(v, D[s]);
      x[s] = v;
    }
#pragma GCC unroll 8
    for (int s = 0; s < N; ++s) {
      if (s == kept) continue;
      float* p = base + 2 * (i + s * step);
      if (two) _mm_storeu_ps(p, x[s]);
      else st1(p, x[s]);
    }
  };
  // Order 1 (and order 2 with a unit diagonal and alpha one) eight rows a
  // step, order 2 otherwise four, larger orders two.
  if (N == 1 || (N == 2 && unit && one)) rows_in_steps<8>(M, solve);
  else if (N == 2) rows_in_steps<4>(M, solve);
  else rows_in_steps<2>(M, solve);
}

// One order: separate code for each diagonal kind and alpha variant.
template <int N>
void right_order(bool unit, bool one, const right_steps& k, int64_t M) {
  if (unit) {
    if (one) right_rows<N, true, true>(k, M);
    else right_rows<N, true, false>(k, M);
  } else {
    if (one) right_rows<N, false, true>(k, M);
    else right_rows<N, false, false>(k, M);
  }
}

// Orders above 8, column by column.
template <bool Upper, op Op>
void right_sweep(bool unit, bool one, const float* alpha, const float* a, int64_t lda, float* b,
                 int64_t ldb, int64_t n, int64_t m) {
  using S = right_shape<Upper, Op>;
  const coef al = bcast<false>(alpha);
  if (Upper && Op == op::n) {
    // Each column from the finished ones before it: alpha, the updates in
    // ascending order, then the reciprocal.
    for (int64_t j = 0; j < n; ++j) {
      if (!one) col_scale(b, ldb, m, j, al);
      for (int64_t k = 0; k < j; ++k) col_sub(b, ldb, m, j, k, bcast<false>(S::at(a, lda, k, j)));
      if (!unit) col_scale(b, ldb, m, j, recip_quot(a + 2 * j * (lda + 1)));
    }
    return;
  }
  // Each finished column is subtracted from every column still to solve,
  // then multiplied by alpha.
  for (int64_t s = 0; s < n; ++s) {
    const int64_t j = S::col(n, s);
    if (!unit)
      col_scale(b, ldb, m, j,
                Upper ? recip_direct<S::cj>(a + 2 * j * (lda + 1)) : recip_quot(a + 2 * j * (lda + 1)));
    for (int64_t q = s + 1; q < n; ++q) {
      const int64_t k = S::col(n, q);
      col_sub(b, ldb, m, k, j, bcast<S::cj>(S::at(a, lda, j, k)));
    }
    if (!one) col_scale(b, ldb, m, j, al);
  }
}

template <bool Upper, op Op>
void right_kernel(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
                  const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t N = *n;
  if (N <= 0) return;
  const bool unit = *diag == 'U' || *diag == 'u';
  const bool one = alpha[0] == 1.0f && alpha[1] == 0.0f;
  const int64_t la = *lda, lb = *ldb;
  if (N <= 8) {
    if (unit && one && N == 1) return;  // X = B
    const right_steps k = right_setup<Upper, Op>(N, unit, one, alpha, a, la, b, lb);
    const int64_t M = *m;
    if (M <= 0) return;
    switch (N) {
      case 1: return right_order<1>(unit, one, k, M);
      case 2: return right_order<2>(unit, one, k, M);
      case 3: return right_order<3>(unit, one, k, M);
      case 4: return right_order<4>(unit, one, k, M);
      case 5: return right_order<5>(unit, one, k, M);
      case 6: return right_order<6>(unit, one, k, M);
      case 7: return right_order<7>(unit, one, k, M);
      default: return right_order<8>(unit, one, k, M);
    }
  }
  if (!Upper && Op != op::t) {
    // Never a leaf block: the plain solver (which reads "N" as non-unit).
    const char* const trans = Op == op::n ? "N" : "C";
    ctrsm_unblocked_mc3("R", "L", trans, unit ? "U" : "N", m, n, alpha, a, lda, b, ldb);
    return;
  }
  if (*m <= 0) return;
  right_sweep<Upper, Op>(unit, one, alpha, a, la, b, lb, N, *m);
}

// ---- left side -------------------------------------------------------------------------

template <bool Upper, op Op>
struct left_shape {
  static constexpr bool cj = Op == op::c;
  // Rows solved from the top: lower with op N, upper with op T or C.
  static constexpr bool down = Upper != (Op == op::n);
  static int64_t row(int64_t m, int64_t s) { return down ? s : m - 1 - s; }
  // op(A)(i, k)
  static const float* at(const float* a, int64_t lda, int64_t i, int64_t k) {
    return Op == op::n ? a + 2 * (i + k * lda) : a + 2 * (k + i * lda);
  }
};

// The coefficients of op(A) for op T and C with a unit diagonal, formed
// once per call with the conjugation applied: with no division to wait for,
// the blocks are bound by the work per coefficient, and two loads beat
// forming the broadcast again for every block.
struct left_tabs {
  coef A[8][8];  // op(A)(i, k) for the rows k solved before row i
};
template <bool Upper>
QVN_OUT_OF_LINE void left_setup(left_tabs& t, int M, const float* a, int64_t lda, __m128 cj) {
  using S = left_shape<Upper, op::t>;
  for (int i = 0; i < M; ++i) {
    const int k0 = S::down ? 0 : i + 1, k1 = S::down ? i : M;
    for (int k = k0; k < k1; ++k) t.A[i][k] = bcast_mask(S::at(a, lda, i, k), cj);
  }
}

// The values of one row: W vectors of two columns each, or one column in
// the low half.
template <int W>
struct colset {
  __m128 v[W];
};

template <int W>
inline colset<W> minus(const colset<W>& y, const coef& f, const colset<W>& x) {
  colset<W> r;
  for (int w = 0; w < W; ++w) r.v[w] = minus(y.v[w], f, x.v[w]);
  return r;
}
template <int W, bool Two>
inline colset<W> divide(const colset<W>& y, const diag_dp& d) {
  colset<W> r;
  for (int w = 0; w < W; ++w) r.v[w] = Two ? quot2(y.v[w], d) : quot_low(y.v[w], d);
  return r;
}
template <int W>
inline colset<W> plus(const colset<W>& x, const colset<W>& y) {
  colset<W> r;
  for (int w = 0; w < W; ++w) r.v[w] = _mm_add_ps(x.v[w], y.v[w]);
  return r;
}

// Two columns of the four-column phase (Four) or one column of the
// single-column phase of an order-M problem, M at most 8: all M rows stay
// in registers (two columns a vector), which four columns at once would
// not.
// Op T stands for op C too: cj holds the sign bits of the imaginary parts
// (op C) or zero, applied as each coefficient is loaded (an exclusive or
// with zero keeps every bit).
template <bool Upper, op Op, bool Four, int M, bool unit>
void left_block(const float* a, int64_t lda, __m128 cj, const left_tabs* t, float* bc,
                int64_t ldb) {
  using S = left_shape<Upper, Op>;
  constexpr int W = 1;
  using V = colset<W>;
  V x[M];
#pragma GCC unroll 8
  for (int64_t i = 0; i < M; ++i) {
    const float* p = bc + 2 * i;
    if (Four)
      x[i].v[0] = ld2(p, p + 2 * ldb);
    else
      x[i].v[0] = ld1(p);
  }
  constexpr bool tab = Op == op::t && unit;
  auto A = [&](int64_t i, int64_t k) {
    if (tab) return t->A[i][k];
    return Op == op::n ? bcast<false>(S::at(a, lda, i, k)) : bcast_mask(S::at(a, lda, i, k), cj);
  };
  auto div = [&](const V& y, int64_t i) {
    const float* d = a + 2 * i * (lda + 1);
    return unit ? y
                : divide<W, Four>(y, Op == op::n ? prep_diag<false>(d) : prep_diag_mask(d, cj));
  };
  const int64_t pairs = M / 2;
  if (Op == op::n) {
#pragma GCC unroll 4
    for (int64_t p = 0; p < pairs; ++p) {
      const int64_t r1 = S::row(M, 2 * p), r2 = S::row(M, 2 * p + 1);
      x[r1] = div(x[r1], r1);
      x[r2] = div(minus(x[r2], A(r2, r1), x[r1]), r2);
      // The rows still to solve, in index order.
      const int64_t lo = Upper ? 0 : r2 + 1, hi = Upper ? r2 : M;
      const bool odd_rest = (hi - lo) % 2 != 0;
#pragma GCC unroll 8
      for (int64_t k = lo; k < hi; ++k) {
        // The unit upper kernel takes the pair's second row first, except on
        // the single row next to the pair that ends an odd run.
        const bool swap = Four && Upper && unit && !(odd_rest && k == hi - 1);
        if (swap) x[k] = minus(minus(x[k], A(k, r2), x[r2]), A(k, r1), x[r1]);
        else x[k] = minus(minus(x[k], A(k, r1), x[r1]), A(k, r2), x[r2]);
      }
    }
    if (M % 2) {
      const int64_t r = S::row(M, M - 1);
      x[r] = div(x[r], r);
    }
  } else {
    const bool chain = !Four && (pairs == 3 || pairs == 4);
    // b(i) minus the products with the rows [k0, k1), ascending: two
    // alternating sums joined once, or one chain.
    auto gather = [&](int64_t i, int64_t k0, int64_t k1, bool one_chain) {
      V e = x[i];
      if (k1 <= k0) return e;
      if (one_chain) {
#pragma GCC unroll 8
        for (int64_t k = k0; k < k1; ++k) e = minus(e, A(i, k), x[k]);
        return e;
      }
      V o;
      for (int w = 0; w < W; ++w) o.v[w] = _mm_setzero_ps();
#pragma GCC unroll 8
      for (int64_t k = k0; k < k1; ++k) {
        if ((k - k0) % 2 == 0) e = minus(e, A(i, k), x[k]);
        else o = minus(o, A(i, k), x[k]);
      }
      return plus(e, o);
    };
#pragma GCC unroll 4
    for (int64_t p = 0; p < pairs; ++p) {
      const int64_t r1 = S::row(M, 2 * p), r2 = S::row(M, 2 * p + 1);
      // The rows solved before the pair.
      const int64_t k0 = S::down ? 0 : r1 + 1, k1 = S::down ? r1 : M;
      const V y1 = gather(r1, k0, k1, chain);
      V y2 = gather(r2, k0, k1, chain);
      x[r1] = div(y1, r1);
      y2 = minus(y2, A(r2, r1), x[r1]);
      x[r2] = div(y2, r2);
    }
    if (M % 2) {
      const int64_t r = S::row(M, M - 1);
      const V y = S::down ? gather(r, 0, r, false) : gather(r, r + 1, M, false);
      x[r] = div(y, r);
    }
  }
#pragma GCC unroll 8
  for (int64_t i = 0; i < M; ++i) {
    float* p = bc + 2 * i;
    if (Four)
      st2(p, p + 2 * ldb, x[i].v[0]);
    else
      st1(p, x[i].v[0]);
  }
}

// One order: the four-column blocks, then the single columns.
template <bool Upper, op Op, int M, bool unit>
void left_columns(int64_t N, const float* a, int64_t la, __m128 cj, float* b, int64_t lb) {
  if (M == 1 && unit) return;  // X = B
  left_tabs tabs;
  const left_tabs* t = nullptr;
  if (Op == op::t && unit) {
    left_setup<Upper>(tabs, M, a, la, cj);
    t = &tabs;
  }
  const int64_t nb = N / 4 * 4;
  for (int64_t c = 0; c < nb; c += 2)
    left_block<Upper, Op, true, M, unit>(a, la, cj, t, b + 2 * c * lb, lb);
  for (int64_t c = nb; c < N; ++c)
    left_block<Upper, Op, false, M, unit>(a, la, cj, t, b + 2 * c * lb, lb);
}
template <bool Upper, op Op, int M>
void left_order(bool unit, int64_t N, const float* a, int64_t la, __m128 cj, float* b,
                int64_t lb) {
  if (unit) left_columns<Upper, Op, M, true>(N, a, la, cj, b, lb);
  else left_columns<Upper, Op, M, false>(N, a, la, cj, b, lb);
}

// Op C runs the op-T blocks on the conjugated coefficients.
template <bool Upper, op Op>
void left_kernel(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
                 const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  (void)alpha;
  const int64_t M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const bool unit = *diag == 'U' || *diag == 'u';
  if (M > 8) {
    // Never a leaf block: the plain solver, with alpha one.
    static const float k_one[2] = {1.0f, 0.0f};
    const char* const trans = Op == op::n ? "N" : Op == op::t ? "T" : "C";
    ctrsm_unblocked_mc3("L", Upper ? "U" : "L", trans, unit ? "U" : "N", m, n, k_one, a, lda, b,
                        ldb);
    return;
  }
  const __m128 cj = Op == op::c ? sign_mask() : _mm_setzero_ps();
  const int64_t la = *lda, lb = *ldb;
  constexpr op O = Op == op::c ? op::t : Op;
  switch (M) {
    case 1: return left_order<Upper, O, 1>(unit, N, a, la, cj, b, lb);
    case 2: return left_order<Upper, O, 2>(unit, N, a, la, cj, b, lb);
    case 3: return left_order<Upper, O, 3>(unit, N, a, la, cj, b, lb);
    case 4: return left_order<Upper, O, 4>(unit, N, a, la, cj, b, lb);
    case 5: return left_order<Upper, O, 5>(unit, N, a, la, cj, b, lb);
    case 6: return left_order<Upper, O, 6>(unit, N, a, la, cj, b, lb);
    case 7: return left_order<Upper, O, 7>(unit, N, a, la, cj, b, lb);
    default: return left_order<Upper, O, 8>(unit, N, a, la, cj, b, lb);
  }
}

}  // namespace ctrsm_mc3k
QVN_TARGET_NS_END

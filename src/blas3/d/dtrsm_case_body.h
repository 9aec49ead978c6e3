// The DTRSM diagonal-block solvers of the def target and the reproducible
// mode: the side-left case kernels (2 x 2 register blocks, SSE2) and the
// column-loop block solver used for side right. One template serves both
// copies; Def selects the def copy, whose sum loops first step the B operand
// to a 16-byte boundary (one term taken alone), so its results may depend on
// where B lies. The reproducible copy never looks at an address.
//
// Sums. For a row r of op(A) and a column c of B,
//   s(r, c) = B(r, c) - sum over the solved rows k (rising) of op(A)(r, k) * X(k, c),
// every product rounded before it is subtracted, in one of three groupings:
//   two lanes:  lane 0 starts at B and takes terms 1, 3, 5, ..., lane 1
//               starts at 0 and takes terms 2, 4, ...; s = lane 0 + lane 1;
//               an odd last term after that;
//   split 8:    the two sums of a 2 x 1 or 1 x 2 block, t >= 8 terms: blocks
//               of four pairs; the first sum keeps P (pairs 1, 3) and Q
//               (pairs 2, 4), the second one partial for all four pairs;
//               the rest of the terms one by one;
//   four-way 8: a single sum (a corner), t >= 8: pair q of each block into
//               P[q]; ((P0 + P1) + (P2 + P3)), then its lanes; rest singly.
// Fewer terms than one step: one by one from the B value.
//
// Files compiled for the def or cbwr target only.
#pragma once

#include <cstdint>
#include <cstring>

#include "blas3/d/dtrxm.h"
#include "runtime/core.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace trsm_case {

using simd::f64x2;

// The order of the triangle whose rows the non-transposed kernels copy
// into their two stack buffers (indexed by column number).
constexpr int64_t row_buffer = 256;

enum class form { lanes, split8, four8 };

struct plan {
  int64_t peel;  // terms taken alone first (def copy: 0 or 1)
  bool vec;      // false: every term one by one
};

// Align: the def copy's step to a 16-byte boundary of x; step: terms per
// vector step of the loop (2 or 8).
template <bool Align>
QVN_SIMD_INLINE plan plan_for(const double* x, int64_t t, int64_t step) {
  if constexpr (!Align) {
    (void)x;
    return {0, t >= step};
  } else {
    const uintptr_t ad = reinterpret_cast<uintptr_t>(x);
    if ((ad & 7) != 0) return {0, false};
    const int64_t p = (ad & 15) != 0 ? 1 : 0;
    if (t - p < step) return {0, false};
    return {p, true};
  }
}

QVN_SIMD_INLINE f64x2 first_lane(double v) { return {_mm_set_sd(v)}; }
QVN_SIMD_INLINE double lane_sum(f64x2 v) {
  double l[2];
  simd::storeu(l, v);
  return l[0] + l[1];
}
QVN_SIMD_INLINE f64x2 prod(const double* a, const double* x) {
  return simd::mul(simd::loadu<f64x2>(a), simd::loadu<f64x2>(x));
}

// NS sums at once in two lanes: s[i] -= sum a[i][k] * x[i][k], k < t; the
// plan is taken from x[0].
template <int NS, bool Align>
QVN_SIMD_INLINE void sums_lanes(const double* const (&a)[NS], const double* const (&x)[NS],
                                double (&s)[NS], int64_t t) {
  const plan pl = plan_for<Align>(x[0], t, 2);
  if (!pl.vec) {
    for (int i = 0; i < NS; ++i)
      for (int64_t k = 0; k < t; ++k) s[i] = s[i] - a[i][k] * x[i][k];
    return;
  }
  int64_t k = 0;
  if (pl.peel != 0) {
    for (int i = 0; i < NS; ++i) s[i] = s[i] - a[i][0] * x[i][0];
    k = 1;
  }
  f64x2 acc[NS];
  for (int i = 0; i < NS; ++i) acc[i] = first_lane(s[i]);
  for (; k + 2 <= t; k += 2)
    for (int i = 0; i < NS; ++i) acc[i] = simd::sub(acc[i], prod(a[i] + k, x[i] + k));
  for (int i = 0; i < NS; ++i) s[i] = lane_sum(acc[i]);
  if (k < t)
    for (int i = 0; i < NS; ++i) s[i] = s[i] - a[i][k] * x[i][k];
}

// The two sums of a 2 x 1 or 1 x 2 block in blocks of eight terms.
template <bool Align>
QVN_SIMD_INLINE void sums_split8(const double* const (&a)[2], const double* const (&x)[2],
                                 double (&s)[2], int64_t t) {
  const plan pl = plan_for<Align>(x[0], t, 8);
  int64_t k = 0;
  if (pl.vec) {
    if (pl.peel != 0) {
      for (int i = 0; i < 2; ++i) s[i] = s[i] - a[i][0] * x[i][0];
      k = 1;
    }
    f64x2 p = first_lane(s[0]), q = simd::zero<f64x2>(), r = first_lane(s[1]);
    for (; k + 8 <= t; k += 8) {
      p = simd::sub(p, prod(a[0] + k, x[0] + k));
      r = simd::sub(r, prod(a[1] + k, x[1] + k));
      q = simd::sub(q, prod(a[0] + k + 2, x[0] + k + 2));
      r = simd::sub(r, prod(a[1] + k + 2, x[1] + k + 2));
      p = simd::sub(p, prod(a[0] + k + 4, x[0] + k + 4));
      r = simd::sub(r, prod(a[1] + k + 4, x[1] + k + 4));
      q = simd::sub(q, prod(a[0] + k + 6, x[0] + k + 6));
      r = simd::sub(r, prod(a[1] + k + 6, x[1] + k + 6));
    }
    s[0] = lane_sum(simd::add(p, q));
    s[1] = lane_sum(r);
  }
  for (; k < t; ++k)
    for (int i = 0; i < 2; ++i) s[i] = s[i] - a[i][k] * x[i][k];
}

// One sum (a corner, or a dot product of the block solver) in four-way
// blocks of eight terms.
template <bool Align>
QVN_SIMD_INLINE double sum_four8(double s, const double* a, const double* x, int64_t t) {
  const plan pl = plan_for<Align>(x, t, 8);
  int64_t k = 0;
  if (pl.vec) {
    if (pl.peel != 0) {
      s = s - a[0] * x[0];
      k = 1;
    }
    f64x2 p0 = first_lane(s), p1 = simd::zero<f64x2>(), p2 = p1, p3 = p1;
    for (; k + 8 <= t; k += 8) {
      p0 = simd::sub(p0, prod(a + k, x + k));
      p1 = simd::sub(p1, prod(a + k + 2, x + k + 2));
      p2 = simd::sub(p2, prod(a + k + 4, x + k + 4));
      p3 = simd::sub(p3, prod(a + k + 6, x + k + 6));
    }
    s = lane_sum(simd::add(simd::add(p0, p1), simd::add(p2, p3)));
  }
  for (; k < t; ++k) s = s - a[k] * x[k];
  return s;
}

// y := s * y over count entries, eight a step; the def copy first steps y
// to a 16-byte boundary. Elementwise, so both copies give the same values.
template <bool Align>
QVN_SIMD_INLINE void scale(int64_t count, double s, double* y) {
  const plan pl = plan_for<Align>(y, count, 8);
  int64_t i = 0;
  if (pl.vec) {
    if (pl.peel != 0) y[i] = s * y[i], i = 1;
    const f64x2 sv = simd::broadcast<f64x2>(s);
    for (; i + 8 <= count; i += 8)
      for (int u = 0; u < 8; u += 2) simd::storeu(y + i + u, simd::mul(sv, simd::loadu<f64x2>(y + i + u)));
  }
  for (; i < count; ++i) y[i] = s * y[i];
}

// y := y - s * x over count entries (the product rounded first).
template <bool Align>
QVN_SIMD_INLINE void axpy_minus(int64_t count, double s, const double* x, double* y) {
  const plan pl = plan_for<Align>(y, count, 8);
  int64_t i = 0;
  if (pl.vec) {
    if (pl.peel != 0) y[i] = y[i] - s * x[i], i = 1;
    const f64x2 sv = simd::broadcast<f64x2>(s);
    for (; i + 8 <= count; i += 8)
      for (int u = 0; u < 8; u += 2)
        simd::storeu(y + i + u, simd::sub(simd::loadu<f64x2>(y + i + u),
                                          simd::mul(sv, simd::loadu<f64x2>(x + i + u))));
  }
  for (; i < count; ++i) y[i] = y[i] - s * x[i];
}

inline void zero_block(int64_t m, int64_t n, double* b, int64_t ldb) {
  if (m <= 0) return;
  for (int64_t j = 0; j < n; ++j) std::memset(b + j * ldb, 0, static_cast<size_t>(m) * sizeof(double));
}

// The block solver, any case (letters decoded with LSAME).
template <bool Def>
void diag_solve(QVN_DTRXM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool left = LSAME(side, "L") != 0;
  const bool nonunit = LSAME(diag, "N") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  const int64_t M = *m, N = *n;
  if (N == 0) return;
  const bool notrans = LSAME(transa, "N") != 0;
  const int64_t LDA = *lda, LDB = *ldb;
  const double al = *alpha;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * LDA]; };
  auto col = [&](int64_t j) { return b + j * LDB; };

  if (left && notrans) {
    for (int64_t j = 0; j < N; ++j) {
      double* bj = col(j);
      if (al != 1.0) scale<Def>(M, al, bj);
      for (int64_t s = 0; s < M; ++s) {
        const int64_t k = upper ? M - 1 - s : s;
        if (nonunit) bj[k] = bj[k] / A(k, k);
        if (upper) axpy_minus<Def>(k, bj[k], a + k * LDA, bj);
        else axpy_minus<Def>(M - k - 1, bj[k], a + (k + 1) + k * LDA, bj + k + 1);
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < N; ++j) {
      double* bj = col(j);
      for (int64_t s = 0; s < M; ++s) {
        const int64_t i = upper ? s : M - 1 - s;
        const int64_t lo = upper ? 0 : i + 1, t = upper ? i : M - 1 - i;
        double v = sum_four8<Def>(al * bj[i], a + lo + i * LDA, bj + lo, t);
        if (nonunit) v = v / A(i, i);
        bj[i] = v;
      }
    }
  } else if (notrans) {
    for (int64_t s = 0; s < N; ++s) {
      const int64_t j = upper ? s : N - 1 - s;
      double* bj = col(j);
      if (al != 1.0) scale<Def>(M, al, bj);
      const int64_t k0 = upper ? 0 : j + 1, k1 = upper ? j : N;
      for (int64_t k = k0; k < k1; ++k) axpy_minus<Def>(M, A(k, j), col(k), bj);
      if (nonunit) scale<Def>(M, 1.0 / A(j, j), bj);
    }
  } else {
    for (int64_t s = 0; s < N; ++s) {
      const int64_t k = upper ? N - 1 - s : s;
      double* bk = col(k);
      if (nonunit) scale<Def>(M, 1.0 / A(k, k), bk);
      const int64_t j0 = upper ? 0 : k + 1, j1 = upper ? k : N;
      for (int64_t j = j0; j < j1; ++j) axpy_minus<Def>(M, A(j, k), bk, col(j));
      if (al != 1.0) scale<Def>(M, al, bk);
    }
  }
}

// A side-left case kernel: A stored Upper or lower, applied transposed or
// not. op(A) upper means backward substitution (row pairs from the bottom,
// a single row 0 last when m is odd); op(A) lower forward (single row m-1
// last). Def: the def copy (its kernels for lower A without transposition
// align only the scaling).
template <bool Def, bool Upper, bool Trans>
void case_kernel(const char* diag, const int64_t* m_p, const int64_t* n_p, const double* alpha,
                 const double* a, const int64_t* lda_p, double* b, const int64_t* ldb_p) {
  constexpr bool op_upper = Upper != Trans;
  constexpr bool align_sums = Def && (Upper || Trans);
  constexpr form edge = op_upper ? form::lanes : form::split8;
  const int64_t M = *m_p, N = *n_p, LDA = *lda_p, LDB = *ldb_p;
  if (N == 0) return;
  if (*alpha == 0.0) return zero_block(M, N, b, LDB);
  const bool nonunit = *diag == 'N' || *diag == 'n';
  if (*alpha != 1.0)
    for (int64_t j = 0; j < N; ++j) scale<Def>(M, *alpha, b + j * LDB);
  if (M <= 0) return;

  // The row buffers hold columns 0 .. row_buffer-1 only: a larger triangle
  // goes to the column-loop solver of the same copy, which needs no buffer
  // (alpha is applied already).
  if (!Trans && M > row_buffer) {
    const double one = 1.0;
    const char* side = "L";
    const char* uplo = Upper ? "U" : "L";
    return diag_solve<Def>(side, uplo, "N", diag, m_p, n_p, &one, a, lda_p, b, ldb_p, 1, 1, 1, 1);
  }

  auto A = [&](int64_t i, int64_t j) { return a[i + j * LDA]; };
  auto B = [&](int64_t i, int64_t j) -> double& { return b[i + j * LDB]; };
  auto inv = [&](int64_t i) { return nonunit ? 1.0 / A(i, i) : 1.0; };
  // A unit diagonal leaves the factor out and is never read.
  auto apply = [&](double v, double f) { return nonunit ? v * f : v; };

  alignas(16) double buf0[row_buffer];
  alignas(16) double buf1[row_buffer];

  // The solved rows of op(A) for a block of rows [r0, r1): k0 .. k0+t-1.
  auto solved = [&](int64_t r0, int64_t r1, int64_t* k0, int64_t* t) {
    if (op_upper) *k0 = r1, *t = M - r1;
    else *k0 = 0, *t = r0;
  };
  // Row r of op(A) from column k0 on, unit stride: the copy (stored rows of
  // A) or column r of A in place (transposed).
  auto op_row = [&](const double* buf, int64_t r, int64_t k0) -> const double* {
    if (Trans) return a + k0 + r * LDA;
    return buf + k0;
  };
  auto copy_row = [&](double* buf, int64_t r, int64_t k0, int64_t k1) {
    for (int64_t k = k0; k < k1; ++k) buf[k] = A(r, k);
  };
  // Solves rows r, r+1 for the columns cs[0 .. nc-1] (nc 1 or 2).
  auto pair_step = [&](int64_t r, const int64_t* cs, int nc) {
    int64_t k0, t;
    solved(r, r + 2, &k0, &t);
    const double* a0 = op_row(buf0, r, k0);
    const double* a1 = op_row(buf1, r + 1, k0);
    const double off = Upper ? A(r, r + 1) : A(r + 1, r);
    const double f0 = inv(r), f1 = inv(r + 1);
    double s[2][2];  // [column][row of the pair]
    if (nc == 2) {
      const double* x0 = &B(k0, cs[0]);
      const double* x1 = &B(k0, cs[1]);
      double q[4] = {B(r, cs[0]), B(r + 1, cs[0]), B(r, cs[1]), B(r + 1, cs[1])};
      if (t > 0) {
        const double* const aa[4] = {a0, a1, a0, a1};
        const double* const xx[4] = {x0, x0, x1, x1};
        sums_lanes<4, align_sums>(aa, xx, q, t);
      }
      s[0][0] = q[0], s[0][1] = q[1], s[1][0] = q[2], s[1][1] = q[3];
    } else {
      const double* x0 = &B(k0, cs[0]);
      double q[2] = {B(r, cs[0]), B(r + 1, cs[0])};
      if (t > 0) {
        const double* const aa[2] = {a0, a1};
        const double* const xx[2] = {x0, x0};
        if (edge == form::lanes) sums_lanes<2, align_sums>(aa, xx, q, t);
        else sums_split8<align_sums>(aa, xx, q, t);
      }
      s[0][0] = q[0], s[0][1] = q[1];
    }
    for (int c = 0; c < nc; ++c) {
      double x0, x1;
      if (op_upper) {
        x1 = apply(s[c][1], f1);
        x0 = apply(s[c][0] - off * x1, f0);
      } else {
        x0 = apply(s[c][0], f0);
        x1 = apply(s[c][1] - off * x0, f1);
      }
      B(r, cs[c]) = x0;
      B(r + 1, cs[c]) = x1;
    }
  };

  // Solves the single row r for the columns c, c+1 (pair) or c alone
  // (corner).
  auto row_step = [&](int64_t r, int64_t c, bool corner) {
    int64_t k0, t;
    solved(r, r + 1, &k0, &t);
    const double* ar = op_row(buf0, r, k0);
    const double f = inv(r);
    if (corner) {
      double v = B(r, c);
      if (t > 0) v = sum_four8<align_sums>(v, ar, &B(k0, c), t);
      B(r, c) = apply(v, f);
      return;
    }
    double q[2] = {B(r, c), B(r, c + 1)};
    if (t > 0) {
      const double* const aa[2] = {ar, ar};
      const double* const xx[2] = {&B(k0, c), &B(k0, c + 1)};
      if (edge == form::lanes) sums_lanes<2, align_sums>(aa, xx, q, t);
      else sums_split8<align_sums>(aa, xx, q, t);
    }
    B(r, c) = apply(q[0], f);
    B(r, c + 1) = apply(q[1], f);
  };

  const int64_t pairs_m = M / 2, pairs_n = N / 2;
  const bool odd_m = (M & 1) != 0, odd_n = (N & 1) != 0;
  // Row pair p in solving order starts at row: from the bottom for op(A)
  // upper (leaving row 0 single), from the top otherwise.
  auto pair_row = [&](int64_t p) { return op_upper ? M - 2 - 2 * p : 2 * p; };
  const int64_t single = op_upper ? 0 : M - 1;

  if (!Trans) {
    for (int64_t p = 0; p < pairs_m; ++p) {
      const int64_t r = pair_row(p);
      if (Upper) {
        copy_row(buf0, r, r + 2, M);
        copy_row(buf1, r + 1, r + 2, M);
      } else {
        copy_row(buf0, r, 0, r + 1);
        copy_row(buf1, r + 1, 0, r + 1);
      }
      for (int64_t cp = 0; cp < pairs_n; ++cp) {
        const int64_t cs[2] = {2 * cp, 2 * cp + 1};
        pair_step(r, cs, 2);
      }
      if (odd_n) {
        const int64_t cs[1] = {N - 1};
        pair_step(r, cs, 1);
      }
    }
    if (odd_m) {
      if (Upper) copy_row(buf0, single, 1, M);
      else copy_row(buf0, single, 0, M);
      for (int64_t cp = 0; cp < pairs_n; ++cp) row_step(single, 2 * cp, false);
      if (odd_n) row_step(single, N - 1, true);
    }
  } else {
    for (int64_t cp = 0; cp < pairs_n; ++cp) {
      const int64_t cs[2] = {2 * cp, 2 * cp + 1};
      for (int64_t p = 0; p < pairs_m; ++p) pair_step(pair_row(p), cs, 2);
      if (odd_m) row_step(single, 2 * cp, false);
    }
    if (odd_n) {
      const int64_t cs[1] = {N - 1};
      for (int64_t p = 0; p < pairs_m; ++p) pair_step(pair_row(p), cs, 1);
      if (odd_m) row_step(single, N - 1, true);
    }
  }
}

}  // namespace trsm_case
QVN_TARGET_NS_END

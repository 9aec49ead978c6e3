// The two-lane DGEMV kernels with separate roundings (no fused step): the
// AVX and mc3 kernels, the aligned mc kernels and the def/reproducible
// bodies. Everything here is SSE2 arithmetic on f64x2 (the AVX target
// compiles the same code in its own encoding).
//
// Plain product: every y(i) takes y(i) + a(i, j)*t(j), t(j) = alpha*x(j), in
// increasing column order, whatever the blocking. Transposed product: two
// lanes per column, each a left-to-right sum of its rows, reduced in the
// order of each form.
//
// Load policies: with an odd lda the columns at odd positions of a group lie
// 8 bytes off the 16-byte phase of the first one; they are read as two
// 8-byte halves. Aligned (mc) kernels peel one row so that every 16-byte
// load of A falls on a 16-byte boundary. Nothing is read past a column's
// last row.
#pragma once

#include <cstdint>

#include "blas2/gemv/gemv_common.h"
#include "simd/ops_dgemv.h"

QVN_TARGET_NS_BEGIN

using dgemv_v2 = simd::f64x2;

inline bool dgemv_off16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) != 0; }

// A column pair of rows: halves for the split columns, an aligned load in
// the aligned kernels, an unaligned one otherwise.
template <bool Split, bool Aligned>
QVN_SIMD_INLINE dgemv_v2 dgemv_ld2(const double* p) {
  if constexpr (Split) return simd::load_halves(p);
  else if constexpr (Aligned) return simd::load<dgemv_v2>(p);
  else return simd::loadu<dgemv_v2>(p);
}

// Lane 0 of acc plus p, lane 1 unchanged.
QVN_SIMD_INLINE dgemv_v2 dgemv_add_lane0(dgemv_v2 acc, double p) {
  return {_mm_add_sd(acc.v, _mm_set_sd(p))};
}

// ---- plain product -----------------------------------------------------------------------

// C columns from column j over all m rows. Aligned: a column group whose
// first element is off a 16-byte boundary does row 0 alone first.
template <int C, unsigned SplitMask, bool Aligned>
void dgemv_n_sep_cols(int64_t m, int64_t j, double alpha, const double* a, int64_t lda,
                      const double* x, double* y) {
  const double* col[C];
  double t[C];
  for (int c = 0; c < C; ++c) {
    col[c] = a + (j + c) * lda;
    t[c] = alpha * x[j + c];
  }
  int64_t i = 0;
  if (Aligned && m > 0 && dgemv_off16(col[0])) {
    for (int c = 0; c < C; ++c) y[0] = y[0] + col[c][0] * t[c];
    i = 1;
  }
  for (; i + 2 <= m; i += 2) {
    dgemv_v2 yv = simd::loadu<dgemv_v2>(y + i);
    for (int c = 0; c < C; ++c) {
      const bool split = (SplitMask >> c) & 1u;
      const dgemv_v2 av = split ? dgemv_ld2<true, false>(col[c] + i) : dgemv_ld2<false, Aligned>(col[c] + i);
      yv = simd::add(yv, simd::mul(av, simd::broadcast<dgemv_v2>(t[c])));
    }
    simd::storeu(y + i, yv);
  }
  if (i < m)
    for (int c = 0; c < C; ++c) y[i] = y[i] + col[c][i] * t[c];
}

// y(0..m-1) += alpha*A*x: groups of 4 columns, then one group of the rest.
template <bool OddLda, bool Aligned>
void dgemv_n_sep(int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                 const double* x, double* y) {
  constexpr unsigned s4 = OddLda ? 0xAu : 0u, s3 = OddLda ? 0x2u : 0u;
  int64_t j = 0;
  for (; n - j >= 4; j += 4) dgemv_n_sep_cols<4, s4, Aligned>(m, j, alpha, a, lda, x, y);
  switch (n - j) {
    case 3: dgemv_n_sep_cols<3, s3, Aligned>(m, j, alpha, a, lda, x, y); break;
    case 2: dgemv_n_sep_cols<2, s3, Aligned>(m, j, alpha, a, lda, x, y); break;
    case 1: dgemv_n_sep_cols<1, 0u, Aligned>(m, j, alpha, a, lda, x, y); break;
    default: break;
  }
}

// ---- transposed product in two lanes -------------------------------------------------------

// Columns col[0..C-1] (one 16-byte phase ph for all of them in the aligned
// kernels, 0 otherwise) into y targets yj[c]. Lane 0 takes the first row of
// each pair, lane 1 the second; phase 1 takes row 0 alone into lane 0 first;
// an unpaired last row joins lane 0. y(j) := (alpha*l0 + alpha*l1) + y(j).
template <int C, unsigned SplitMask, bool Aligned>
void dgemv_t_pairs_cols(int64_t m, const double* const* col, bool ph, double alpha,
                        const double* x, double* const* yj) {
  dgemv_v2 acc[C];
  for (int c = 0; c < C; ++c) acc[c] = simd::zero<dgemv_v2>();
  int64_t i = 0;
  if (ph) {
    for (int c = 0; c < C; ++c) acc[c] = dgemv_add_lane0(acc[c], col[c][0] * x[0]);
    i = 1;
  }
  for (; i + 1 < m; i += 2) {
    const dgemv_v2 xv = simd::loadu<dgemv_v2>(x + i);
    for (int c = 0; c < C; ++c) {
      const bool split = (SplitMask >> c) & 1u;
      const dgemv_v2 av = split ? dgemv_ld2<true, false>(col[c] + i) : dgemv_ld2<false, Aligned>(col[c] + i);
      acc[c] = simd::add(acc[c], simd::mul(av, xv));
    }
  }
  if (i < m)
    for (int c = 0; c < C; ++c) acc[c] = dgemv_add_lane0(acc[c], col[c][i] * x[i]);
  for (int c = 0; c < C; ++c) {
    double l[2];
    simd::to_lanes(l, acc[c]);
    *yj[c] = (alpha * l[0] + alpha * l[1]) + *yj[c];
  }
}

template <int C, unsigned SplitMask, bool Aligned>
QVN_SIMD_INLINE void dgemv_t_pairs_run(int64_t m, const double* a, int64_t lda, int64_t j,
                                       int64_t step, double alpha, const double* x, double* y) {
  const double* col[C];
  double* yj[C];
  for (int c = 0; c < C; ++c) {
    col[c] = a + (j + c * step) * lda;
    yj[c] = y + j + c * step;
  }
  dgemv_t_pairs_cols<C, SplitMask, Aligned>(m, col, Aligned && dgemv_off16(col[0]), alpha, x, yj);
}

// y(0..n-1) += alpha*A'*x. Unaligned kernels: groups of 4, a pair, a single
// column. Aligned kernels: the columns of one call share a phase, so with an
// odd lda a group is taken as its even and its odd columns apart.
template <bool OddLda, bool Aligned>
void dgemv_t_pairs(int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                   const double* x, double* y) {
  int64_t j = 0;
  if (!(Aligned && OddLda)) {
    constexpr unsigned s4 = OddLda ? 0xAu : 0u, s2 = OddLda ? 0x2u : 0u;
    for (; n - j >= 4; j += 4) dgemv_t_pairs_run<4, s4, Aligned>(m, a, lda, j, 1, alpha, x, y);
    if (n - j >= 2) dgemv_t_pairs_run<2, s2, Aligned>(m, a, lda, j, 1, alpha, x, y), j += 2;
    if (n - j >= 1) dgemv_t_pairs_run<1, 0u, Aligned>(m, a, lda, j, 1, alpha, x, y);
    return;
  }
  for (; n - j >= 4; j += 4) {
    dgemv_t_pairs_run<2, 0u, true>(m, a, lda, j, 2, alpha, x, y);
    dgemv_t_pairs_run<2, 0u, true>(m, a, lda, j + 1, 2, alpha, x, y);
  }
  switch (n - j) {
    case 3:
      dgemv_t_pairs_run<2, 0u, true>(m, a, lda, j, 2, alpha, x, y);
      dgemv_t_pairs_run<1, 0u, true>(m, a, lda, j + 1, 1, alpha, x, y);
      break;
    case 2:
      dgemv_t_pairs_run<1, 0u, true>(m, a, lda, j, 1, alpha, x, y);
      dgemv_t_pairs_run<1, 0u, true>(m, a, lda, j + 1, 1, alpha, x, y);
      break;
    case 1: dgemv_t_pairs_run<1, 0u, true>(m, a, lda, j, 1, alpha, x, y); break;
    default: break;
  }
}

// ---- sums of the def, reproducible and mc in-place forms ------------------------------------

// x pair (i, i+1) of a strided x seen from its element 0.
QVN_SIMD_INLINE dgemv_v2 dgemv_xpair(const double* x0, int64_t incx, int64_t i) {
  return incx == 1 ? simd::loadu<dgemv_v2>(x0 + i)
                   : simd::broadcast_pair<dgemv_v2>(x0[i * incx], x0[(i + 1) * incx]);
}

// Blocks of 8 rows from i0 (at least 8 there): pair q of a block joins
// partial sum q mod K, the first starting at (s, 0); combined (S0 + S1) or
// (S0 + S1) + (S2 + S3), lanes added, the rest one rounded term at a time.
template <int K>
double dgemv_sum_blocks8(double s, int64_t i0, int64_t m, const double* c, const double* x0,
                         int64_t incx) {
  dgemv_v2 S[4] = {{_mm_set_sd(s)}, simd::zero<dgemv_v2>(), simd::zero<dgemv_v2>(), simd::zero<dgemv_v2>()};
  int64_t i = i0;
  for (; i + 8 <= m; i += 8)
    for (int q = 0; q < 4; ++q)
      S[q % K] = simd::add(S[q % K], simd::mul(simd::loadu<dgemv_v2>(c + i + 2 * q),
                                               dgemv_xpair(x0, incx, i + 2 * q)));
  dgemv_v2 L = S[0];
  if (K == 2) L = simd::add(S[0], S[1]);
  if (K == 4) L = simd::add(simd::add(S[0], S[1]), simd::add(S[2], S[3]));
  double l[2];
  simd::to_lanes(l, L);
  s = l[0] + l[1];
  for (; i < m; ++i) s = s + c[i] * x0[i * incx];
  return s;
}

// 16-byte phase of an address: 0 on a 16-byte boundary, 1 on an 8-byte
// one, -1 otherwise.
inline int dgemv_phase16(const void* p) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(p);
  return (v & 15) == 0 ? 0 : (v & 7) == 0 ? 1 : -1;
}

// The in-place transposed column sum of dgemv_mc: s from +0; from 8 rows on
// the column's own phase decides a peel of row 0 and whether the four-sum
// blocks run.
inline double dgemv_mc_colsum(int64_t m, const double* c, const double* x0, int64_t incx) {
  double s = 0.0;
  int64_t i0 = 0;
  if (m >= 8) {
    const int ph = dgemv_phase16(c);
    if (ph == 1) s = s + x0[0] * c[0], i0 = 1;
    if (ph >= 0 && m - i0 >= 8) return dgemv_sum_blocks8<4>(s, i0, m, c, x0, incx);
  }
  for (int64_t i = i0; i < m; ++i) s = s + x0[i * incx] * c[i];
  return s;
}

// The four kernels of one target under their names: the plain and the
// transposed product for an even and an odd lda.
#define QVN_DGEMV_PARITY_KERNELS(suffix, aligned)                       \
  void dgemv_kernel_n_evenlda_##suffix(QVN_DGEMV_KERNEL_ARGS) {         \
    dgemv_n_sep<false, aligned>(*m, *n, *alpha, a, *lda, x, y);         \
  }                                                                     \
  void dgemv_kernel_n_oddlda_##suffix(QVN_DGEMV_KERNEL_ARGS) {          \
    dgemv_n_sep<true, aligned>(*m, *n, *alpha, a, *lda, x, y);          \
  }                                                                     \
  void dgemv_kernel_t_evenlda_##suffix(QVN_DGEMV_KERNEL_ARGS) {         \
    dgemv_t_pairs<false, aligned>(*m, *n, *alpha, a, *lda, x, y);       \
  }                                                                     \
  void dgemv_kernel_t_oddlda_##suffix(QVN_DGEMV_KERNEL_ARGS) {          \
    dgemv_t_pairs<true, aligned>(*m, *n, *alpha, a, *lda, x, y);        \
  }                                                                     \
  using dgemv_route_parity_##suffix =                                   \
      dgemv_route_parity<gemv_kernel<dgemv_kernel_n_evenlda_##suffix>,  \
                         gemv_kernel<dgemv_kernel_n_oddlda_##suffix>,   \
                         gemv_kernel<dgemv_kernel_t_evenlda_##suffix>,  \
                         gemv_kernel<dgemv_kernel_t_oddlda_##suffix>>;

// ---- routes ------------------------------------------------------------------------------

// The kernel pair of lda's parity (chosen once per call) behind the stack
// staging of both vectors.
template <class NEven, class NOdd, class TEven, class TOdd>
struct dgemv_route_parity {
  static void run(bool notrans, int64_t m, int64_t n, const double* alpha, const double* a,
                  int64_t lda, const double* x, int64_t incx, double* y, int64_t incy) {
    if (lda % 2 != 0)
      gemv_route_both<NOdd, TOdd>::run(notrans, m, n, alpha, a, lda, x, incx, y, incy);
    else
      gemv_route_both<NEven, TEven>::run(notrans, m, n, alpha, a, lda, x, incx, y, incy);
  }
};

// dgemv_mc: its aligned kernels when a, x and y all lie on 8-byte
// boundaries; otherwise column loops on the caller's arrays.
template <class Kernels>
struct dgemv_route_mc {
  static void run(bool notrans, int64_t m, int64_t n, const double* alpha, const double* a,
                  int64_t lda, const double* x, int64_t incx, double* y, int64_t incy) {
    if (dgemv_phase16(a) >= 0 && dgemv_phase16(x) >= 0 && dgemv_phase16(y) >= 0) {
      Kernels::run(notrans, m, n, alpha, a, lda, x, incx, y, incy);
      return;
    }
    const double al = *alpha;
    if (notrans) {
      const double* x0 = x + gemv_origin(n, incx);
      double* y0 = y + gemv_origin(m, incy);
      for (int64_t j = 0; j < n; ++j) {
        const double t = x0[j * incx] * al;
        for (int64_t i = 0; i < m; ++i) y0[i * incy] = y0[i * incy] + t * a[i + j * lda];
      }
      return;
    }
    const double* x0 = x + gemv_origin(m, incx);
    double* y0 = y + gemv_origin(n, incy);
    for (int64_t j = 0; j < n; ++j)
      y0[j * incy] = dgemv_mc_colsum(m, a + j * lda, x0, incx) * al + y0[j * incy];
  }
};

QVN_TARGET_NS_END

// The body shared by dgemv_def and dgemv_cbwr: plain SSE2, no staging, every
// increment walked in place. Peel (dgemv_def) aligns each vector row loop on
// its reference element by processing one row alone when that element is 8
// bytes off a 16-byte boundary (and every row alone when it is not on an
// 8-byte one); that shifts some row splits, and in blocks of 8 columns it
// rounds the peeled row as S2 + S1. Without Peel (dgemv_cbwr) no address is
// looked at, so the result depends on values, sizes and increments only.
#pragma once

#include <cstdint>

#include "blas2/gemv/dgemv_sse_kernels.h"

QVN_TARGET_NS_BEGIN

// One column sum of the transposed product: s starts at p(0) unchanged and
// the rows 1 to m-1 follow. With Peel, the phase of ref decides: 8 bytes off
// a 16-byte boundary row 1 goes alone first, off an 8-byte boundary every row
// does. The vector form runs only when at least Min rows are left after the
// peel; otherwise every row of the loop goes one at a time.
template <bool Peel, int64_t Min, class P, class Form>
QVN_SIMD_INLINE double dgemv_def_colsum(int64_t m, const void* ref, P p, Form form) {
  double s = p(0);
  const int ph = Peel ? dgemv_phase16(ref) : 0;
  if (ph == 0 && m - 1 >= Min) return form(s, 1);
  if (ph == 1 && m - 2 >= Min) return form(s + p(1), 2);
  for (int64_t i = 1; i < m; ++i) s = s + p(i);
  return s;
}

// A group of four columns of the transposed product. The four sums are
// independent, each with exactly the additions of dgemv_def_colsum: p(0),
// the peeled row if any, then row pairs into a two-lane sum starting at
// (s, 0), the lanes added, an unpaired last row added last. They share the reference element (so the peel and the
// row split) and run side by side, which keeps four addition chains in
// flight instead of one and loads each pair of x once for the group.
template <bool Peel>
QVN_SIMD_INLINE void dgemv_def_t_group4(double s[4], int64_t m, const void* ref,
                                        const double* const c[4], const double* x0,
                                        int64_t incx) {
  for (int k = 0; k < 4; ++k) s[k] = c[k][0] * x0[0];
  const int ph = Peel ? dgemv_phase16(ref) : 0;
  int64_t i0;
  if (ph == 0 && m - 1 >= 2) {
    i0 = 1;
  } else if (ph == 1 && m - 2 >= 2) {
    for (int k = 0; k < 4; ++k) s[k] = s[k] + c[k][1] * x0[incx];
    i0 = 2;
  } else {
    for (int k = 0; k < 4; ++k)
      for (int64_t i = 1; i < m; ++i) s[k] = s[k] + c[k][i] * x0[i * incx];
    return;
  }
  dgemv_v2 L[4];
  for (int k = 0; k < 4; ++k) L[k] = {_mm_set_sd(s[k])};
  int64_t i = i0;
  for (; i + 1 < m; i += 2) {
    const dgemv_v2 xv = dgemv_xpair(x0, incx, i);
    for (int k = 0; k < 4; ++k) L[k] = simd::add(L[k], simd::mul(simd::loadu<dgemv_v2>(c[k] + i), xv));
  }
  for (int k = 0; k < 4; ++k) {
    double l[2];
    simd::to_lanes(l, L[k]);
    s[k] = l[0] + l[1];
    if (i < m) s[k] = s[k] + c[k][i] * x0[i * incx];
  }
}

// A block of W columns of the plain unit-stride product.
template <int W, bool Peel>
void dgemv_def_ncols(int64_t m, int64_t j, double alpha, const double* a, int64_t lda,
                     const double* x, double* y) {
  const double* col[W];
  double t[W];
  for (int k = 0; k < W; ++k) {
    col[k] = a + (j + k) * lda;
    t[k] = x[j + k] * alpha;
  }
  auto row = [&](int64_t i) {
    for (int k = 0; k < W; ++k) y[i] = y[i] + t[k] * col[k][i];
  };
  const int64_t min_rows = W == 8 ? 2 : 8;
  const int ph = Peel ? dgemv_phase16(y) : 0;
  int64_t i = 0;
  bool vec = ph >= 0 && m >= min_rows;
  if (ph == 1) {
    vec = m - 1 >= min_rows;
    if (vec && W == 8) {
      double q[8];
      for (int k = 0; k < 8; ++k) q[k] = t[k] * col[k][0];
      const double s1 = (((y[0] + q[0]) + q[1]) + q[2]) + q[3];
      const double s2 = ((q[4] + q[5]) + q[6]) + q[7];
      y[0] = s2 + s1;
      i = 1;
    } else if (vec) {
      row(0);
      i = 1;
    }
  }
  if (vec)
    for (; i + 2 <= m; i += 2) {
      dgemv_v2 yv = Peel ? simd::load<dgemv_v2>(y + i) : simd::loadu<dgemv_v2>(y + i);
      for (int k = 0; k < W; ++k)
        yv = simd::add(yv, simd::mul(simd::broadcast<dgemv_v2>(t[k]), simd::loadu<dgemv_v2>(col[k] + i)));
      if (Peel)
        simd::store(y + i, yv);
      else
        simd::storeu(y + i, yv);
    }
  for (; i < m; ++i) row(i);
}

template <bool Peel>
struct dgemv_def_product {
  static void run(bool notrans, int64_t m, int64_t n, const double* alpha_p, const double* a,
                  int64_t lda, const double* x, int64_t incx, double* y, int64_t incy) {
    const double alpha = *alpha_p;
    const bool unit = incx == 1 && incy == 1;
    if (notrans && unit) {
      int64_t j = 0;
      for (; n - j >= 8; j += 8) dgemv_def_ncols<8, Peel>(m, j, alpha, a, lda, x, y);
      if (n - j >= 4) dgemv_def_ncols<4, Peel>(m, j, alpha, a, lda, x, y), j += 4;
      if (n - j >= 2) dgemv_def_ncols<2, Peel>(m, j, alpha, a, lda, x, y), j += 2;
      if (n - j >= 1) dgemv_def_ncols<1, Peel>(m, j, alpha, a, lda, x, y);
      return;
    }
    if (notrans) {
      // Groups of 4 columns then single ones; the same column order.
      const double* x0 = x + gemv_origin(n, incx);
      double* y0 = y + gemv_origin(m, incy);
      int64_t j = 0;
      while (j < n) {
        const int64_t w = n - j >= 4 ? 4 : 1;
        double t[4];
        for (int64_t k = 0; k < w; ++k) t[k] = x0[(j + k) * incx] * alpha;
        int64_t i = 0;
        // Two rows in the lanes of one register, each with its own additions
        // in column order; y's two elements are moved one by one (any
        // stride). An increment of 0 stays row by row: every row then
        // updates the same element, one after the other.
        if (incy != 0)
          for (; i + 2 <= m; i += 2) {
            double* y_lo = y0 + i * incy;
            double* y_hi = y0 + (i + 1) * incy;
            __m128d v = _mm_loadh_pd(_mm_load_sd(y_lo), y_hi);
            for (int64_t k = 0; k < w; ++k)
              v = _mm_add_pd(v, _mm_mul_pd(_mm_set1_pd(t[k]), _mm_loadu_pd(a + i + (j + k) * lda)));
            _mm_storel_pd(y_lo, v);
            _mm_storeh_pd(y_hi, v);
          }
        for (; i < m; ++i) {
          double v = y0[i * incy];
          for (int64_t k = 0; k < w; ++k) v = v + t[k] * a[i + (j + k) * lda];
          y0[i * incy] = v;
        }
        j += w;
      }
      return;
    }
    const double* x0 = x + gemv_origin(m, incx);
    double* y0 = y + gemv_origin(n, incy);
    int64_t j = 0;
    while (j < n) {
      const int64_t w = n - j >= 4 ? 4 : (unit && n - j >= 2) ? 2 : 1;
      if (w == 4) {
        // The group's loop is aligned on the second element of its last column.
        const void* ref = m > 1 ? a + 1 + (j + 3) * lda : a;
        const double* c[4];
        for (int k = 0; k < 4; ++k) c[k] = a + (j + k) * lda;
        double s[4];
        dgemv_def_t_group4<Peel>(s, m, ref, c, x0, incx);
        for (int k = 0; k < 4; ++k) y0[(j + k) * incy] = s[k] * alpha + y0[(j + k) * incy];
        j += 4;
        continue;
      }
      for (int64_t k = 0; k < w; ++k) {
        const double* c = a + (j + k) * lda;
        auto p = [&](int64_t i) { return c[i] * x0[i * incx]; };
        double s;
        const void* ref = m > 1 ? (unit ? x + 1 : c + 1) : c;
        if (w == 2 && k == 0)
          s = dgemv_def_colsum<Peel, 8>(m, ref, p, [&](double s0, int64_t i0) {
            return dgemv_sum_blocks8<2>(s0, i0, m, c, x0, incx);
          });
        else if (w == 2)
          s = dgemv_def_colsum<Peel, 8>(m, ref, p, [&](double s0, int64_t i0) {
            return dgemv_sum_blocks8<1>(s0, i0, m, c, x0, incx);
          });
        else
          s = dgemv_def_colsum<Peel, 8>(m, ref, p, [&](double s0, int64_t i0) {
            return dgemv_sum_blocks8<4>(s0, i0, m, c, x0, incx);
          });
        y0[(j + k) * incy] = s * alpha + y0[(j + k) * incy];
      }
      j += w;
    }
  }
};

QVN_TARGET_NS_END

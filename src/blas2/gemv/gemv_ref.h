// Scalar reference programs of the real GEMV family (baseline code, namespace
// qvn::ref): the contract of gemv_contract.inc and, per arithmetic form, the
// exact order of roundings a family of kernels fixes. The vector members
// must agree with them bit for bit; the tests compare them.
#pragma once

#include <cstdint>
#include <cstring>

#include "entry/diag.h"
#include "runtime/mem.h"
#include "simd/reference.h"

namespace qvn {
namespace ref {

#include "blas2/gemv/gemv_contract.inc"

// Logical element k of a strided vector.
template <class T>
inline T& gemv_at(T* v, int64_t len, int64_t inc, int64_t k) {
  return v[gemv_origin(len, inc) + k * inc];
}
template <class T>
inline const T& gemv_at(const T* v, int64_t len, int64_t inc, int64_t k) {
  return v[gemv_origin(len, inc) + k * inc];
}

// ---- plain product ------------------------------------------------------------------
// Both forms give every y(i) its n terms one at a time in increasing column
// order, with t(j) = alpha*x(j) rounded once.

// Fused: y(i) := fma(a(i, j), t(j), y(i)); else y(i) := y(i) + a(i, j)*t(j).
template <bool Fused, class T>
void gemv_n_columns(int64_t m, int64_t n, T alpha, const T* a, int64_t lda, const T* x,
                    int64_t incx, T* y, int64_t incy) {
  for (int64_t j = 0; j < n; ++j) {
    const T t = alpha * gemv_at(x, n, incx, j);
    for (int64_t i = 0; i < m; ++i) {
      T& yi = gemv_at(y, m, incy, i);
      yi = Fused ? fused(a[i + j * lda], t, yi) : yi + a[i + j * lda] * t;
    }
  }
}
template <class T>
void gemv_n_fma(int64_t m, int64_t n, T alpha, const T* a, int64_t lda, const T* x, int64_t incx,
                T* y, int64_t incy) {
  gemv_n_columns<true>(m, n, alpha, a, lda, x, incx, y, incy);
}
template <class T>
void gemv_n_sep(int64_t m, int64_t n, T alpha, const T* a, int64_t lda, const T* x, int64_t incx,
                T* y, int64_t incy) {
  gemv_n_columns<false>(m, n, alpha, a, lda, x, incx, y, incy);
}

// ---- transposed product, AVX-512 ------------------------------------------------------
// Lane k takes the rows i = k mod 8 by fma, in increasing order. Columns in
// passes of 8 and 4 keep one accumulator; the last 2 and 1 columns keep two,
// the high one taking the upper 8 rows of every full 16-row step.
inline void dgemv_t_avx512(int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                           const double* x, double* y) {
  const int64_t single_cols = (n / 8) * 8 + (n & 4);
  const int64_t m16 = (m / 16) * 16;
  for (int64_t j = 0; j < n; ++j) {
    const double* c = a + j * lda;
    double lo[8] = {0, 0, 0, 0, 0, 0, 0, 0}, hi[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const bool dual = j >= single_cols;
    for (int64_t i = 0; i < m; ++i) {
      double* l = (dual && i < m16 && (i % 16) >= 8) ? hi : lo;
      l[i % 8] = fused(c[i], x[i], l[i % 8]);
    }
    if (dual)
      for (int k = 0; k < 8; ++k) lo[k] = lo[k] + hi[k];
    double f[4];
    for (int k = 0; k < 4; ++k) f[k] = lo[k] + lo[k + 4];
    const double s = (f[0] + f[1]) + (f[2] + f[3]);
    y[j] = fused(s, alpha, y[j]);
  }
}

// Many-core: one accumulator per column (lane k = rows k mod 8). Columns of
// the passes of 8 take eight fused updates, lane 0 first; the others
// (l2+l6 + l1+l5) + (l3+l7 + l0+l4).
inline void dgemv_t_avx512_tkr(int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                               const double* x, double* y) {
  const int64_t eights = (n / 8) * 8;
  for (int64_t j = 0; j < n; ++j) {
    const double* c = a + j * lda;
    double l[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int64_t i = 0; i < m; ++i) l[i % 8] = fused(c[i], x[i], l[i % 8]);
    if (j < eights) {
      for (int k = 0; k < 8; ++k) y[j] = fused(l[k], alpha, y[j]);
    } else {
      double f[4];
      for (int k = 0; k < 4; ++k) f[k] = l[k] + l[k + 4];
      y[j] = fused((f[2] + f[1]) + (f[3] + f[0]), alpha, y[j]);
    }
  }
}

// ---- transposed product, AVX2 ------------------------------------------------------------
// Four lanes per column. 8-row steps add fma(a_lo, x_lo, a_hi*x_hi) to the
// lanes; a 4-row step fuses in the passes of 4 columns and rounds the product
// first in the last 2 and 1 columns; the m mod 4 last rows fuse in every lane
// (the lanes past the rows fuse zeros). y is addressed with incy.
inline void dgemv_t_avx2(int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                         const double* x, int64_t incy, double* y) {
  const int64_t fours = (n / 4) * 4;
  for (int64_t j = 0; j < n; ++j) {
    const double* c = a + j * lda;
    double l[4] = {0, 0, 0, 0};
    int64_t r = 0;
    for (; r + 8 <= m; r += 8)
      for (int k = 0; k < 4; ++k) l[k] = l[k] + fused(c[r + k], x[r + k], c[r + 4 + k] * x[r + 4 + k]);
    if (m - r >= 4) {
      for (int k = 0; k < 4; ++k)
        l[k] = j < fours ? fused(c[r + k], x[r + k], l[k]) : l[k] + c[r + k] * x[r + k];
      r += 4;
    }
    if (r < m)
      for (int k = 0; k < 4; ++k)
        l[k] = r + k < m ? fused(c[r + k], x[r + k], l[k]) : fused(0.0, 0.0, l[k]);
    double& yj = gemv_at(y, n, incy, j);
    yj = fused((l[0] + l[1]) + (l[2] + l[3]), alpha, yj);
  }
}

// The in-place form of the AVX2 variant when it has no staging buffer:
// transposed sums in four 2-lane accumulators over blocks of 8 rows, combined
// (a0 + a1) + (a2 + a3), the two lanes added, then the last rows one rounded
// product at a time.
inline void dgemv_t_avx2_direct(int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                                const double* x, int64_t incx, double* y, int64_t incy) {
  for (int64_t j = 0; j < n; ++j) {
    const double* c = a + j * lda;
    double acc[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    int64_t i = 0;
    for (; i + 8 <= m; i += 8)
      for (int q = 0; q < 4; ++q)
        for (int l = 0; l < 2; ++l) {
          const int64_t r = i + 2 * q + l;
          acc[q][l] = fused(c[r], gemv_at(x, m, incx, r), acc[q][l]);
        }
    double v[2];
    for (int l = 0; l < 2; ++l) v[l] = (acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l]);
    double s = v[0] + v[1];
    for (; i < m; ++i) s = s + c[i] * gemv_at(x, m, incx, i);
    double& yj = gemv_at(y, n, incy, j);
    yj = fused(s, alpha, yj);
  }
}

// ---- transposed product in two lanes, separate roundings -------------------------------
// Lane 0 takes the first row of every pair, lane 1 the second; a column
// whose phase is 1 takes row 0 alone into lane 0 and pairs from row 1; an
// unpaired last row joins lane 0. y(j) := (alpha*l0 + alpha*l1) + y(j).
// phase(j) is 0 for the AVX and mc3 kernels; the mc kernels take 1 for a
// column that does not start on a 16-byte boundary.
template <class Phase>
void dgemv_t_pairs(int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                   const double* x, double* y, Phase phase) {
  for (int64_t j = 0; j < n; ++j) {
    const double* c = a + j * lda;
    double l0 = 0, l1 = 0;
    int64_t i = 0;
    if (phase(c)) {
      l0 = l0 + c[0] * x[0];
      i = 1;
    }
    for (; i + 1 < m; i += 2) {
      l0 = l0 + c[i] * x[i];
      l1 = l1 + c[i + 1] * x[i + 1];
    }
    if (i < m) l0 = l0 + c[i] * x[i];
    y[j] = (alpha * l0 + alpha * l1) + y[j];
  }
}
struct gemv_phase_zero {
  bool operator()(const double*) const { return false; }
};
struct gemv_phase_off16 {
  bool operator()(const double* p) const { return (reinterpret_cast<uintptr_t>(p) & 15) != 0; }
};

// ---- SSE2 sums of the def, reproducible and mc forms ------------------------------------

// Blocks of 8 rows from row i0 (at least 8 rows there): pair q of a block
// joins two-lane partial sum q mod K, the first one starting at (s, 0);
// the partial sums are combined (K = 2: S0 + S1; K = 4: (S0 + S1) + (S2 +
// S3)), their lanes added, and the rows after the last block added one at a
// time. p(i) is the term of row i.
template <int K, class P>
double gemv_sum_blocks8(double s, int64_t i0, int64_t m, P p) {
  double S[4][2] = {{s, 0}, {0, 0}, {0, 0}, {0, 0}};
  int64_t i = i0;
  for (; i + 8 <= m; i += 8)
    for (int q = 0; q < 4; ++q) {
      S[q % K][0] = S[q % K][0] + p(i + 2 * q);
      S[q % K][1] = S[q % K][1] + p(i + 2 * q + 1);
    }
  double L[2];
  for (int l = 0; l < 2; ++l)
    L[l] = K == 1 ? S[0][l] : K == 2 ? S[0][l] + S[1][l] : (S[0][l] + S[1][l]) + (S[2][l] + S[3][l]);
  s = L[0] + L[1];
  for (; i < m; ++i) s = s + p(i);
  return s;
}

// Row pairs from row i0 (at least 2 rows there) into a two-lane sum starting
// at (s, 0); lanes added; an unpaired last row added to the sum.
template <class P>
double gemv_sum_pairs(double s, int64_t i0, int64_t m, P p) {
  double L[2] = {s, 0};
  int64_t i = i0;
  for (; i + 1 < m; i += 2) {
    L[0] = L[0] + p(i);
    L[1] = L[1] + p(i + 1);
  }
  s = L[0] + L[1];
  if (i < m) s = s + p(i);
  return s;
}

// 16-byte phase of an address: 0 on a 16-byte boundary, 1 on an 8-byte one,
// -1 otherwise.
inline int gemv_phase16(const void* p) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(p);
  return (v & 15) == 0 ? 0 : (v & 7) == 0 ? 1 : -1;
}

// One column sum of the def/reproducible transposed product, rows 1 to m-1
// after s = p(0). Form(s, i0) runs the vector loop from row i0. Without Peel
// (cbwr) it runs from row 1 when at least Min rows are there. With Peel (def)
// ref's 16-byte phase decides: on a 16-byte boundary no row is peeled; 8
// bytes off, row 1 is peeled; off an 8-byte boundary every row goes one at a
// time. The vector loop then runs only when the rows left after the peel are
// at least Min; otherwise every row of the loop goes one at a time.
template <bool Peel, int64_t Min, class P, class Form>
double gemv_def_colsum(int64_t m, const void* ref, P p, Form form) {
  double s = p(0);
  const int ph = Peel ? gemv_phase16(ref) : 0;
  const bool aligned_loop = ph >= 0;
  const int64_t peeled = ph == 1 ? 1 : 0;
  const int64_t left = (m - 1) - peeled;
  if (aligned_loop && left >= Min) {
    for (int64_t i = 1; i <= peeled; ++i) s = s + p(i);
    return form(s, 1 + peeled);
  }
  for (int64_t i = 1; i < m; ++i) s = s + p(i);
  return s;
}

// The product stage of dgemv_def (Peel) and dgemv_cbwr, stated per column
// and per row as those variants round.
template <bool Peel>
struct dgemv_def_product {
  static void run(bool notrans, int64_t m, int64_t n, const double* alpha_p, const double* a,
                  int64_t lda, const double* x, int64_t incx, double* y, int64_t incy) {
    const double alpha = *alpha_p;
    const bool unit = incx == 1 && incy == 1;
    if (notrans) {
      // Every row takes its terms in column order; dgemv_def rounds the
      // first row of a block of 8 as S2 + S1 when y is 8 bytes off a 16-byte
      // boundary and the row-pair loop runs.
      const bool quirk = Peel && unit && gemv_phase16(y) == 1 && m - 1 >= 2;
      int64_t j = 0;
      while (j < n) {
        const int64_t w = !unit ? 1 : n - j >= 8 ? 8 : n - j >= 4 ? 4 : n - j >= 2 ? 2 : 1;
        double t[8];
        for (int64_t k = 0; k < w; ++k) t[k] = gemv_at(x, n, incx, j + k) * alpha;
        for (int64_t i = 0; i < m; ++i) {
          double& yi = gemv_at(y, m, incy, i);
          if (w == 8 && quirk && i == 0) {
            double q[8];
            for (int k = 0; k < 8; ++k) q[k] = t[k] * a[(j + k) * lda];
            const double s1 = (((yi + q[0]) + q[1]) + q[2]) + q[3];
            const double s2 = ((q[4] + q[5]) + q[6]) + q[7];
            yi = s2 + s1;
          } else {
            for (int64_t k = 0; k < w; ++k) yi = yi + t[k] * a[i + (j + k) * lda];
          }
        }
        j += w;
      }
      return;
    }
    int64_t j = 0;
    while (j < n) {
      const int64_t w = n - j >= 4 ? 4 : (unit && n - j >= 2) ? 2 : 1;
      for (int64_t k = 0; k < w; ++k) {
        const double* c = a + (j + k) * lda;
        auto p = [&](int64_t i) { return c[i] * gemv_at(x, m, incx, i); };
        double s;
        if (w == 4) {
          const double* ref = m > 1 ? a + 1 + (j + 3) * lda : a;
          s = gemv_def_colsum<Peel, 2>(m, ref, p, [&](double s0, int64_t i0) {
            return gemv_sum_pairs(s0, i0, m, p);
          });
        } else {
          const void* ref = m > 1 ? (unit ? static_cast<const void*>(x + 1) : c + 1) : c;
          if (w == 2 && k == 0)
            s = gemv_def_colsum<Peel, 8>(m, ref, p, [&](double s0, int64_t i0) {
              return gemv_sum_blocks8<2>(s0, i0, m, p);
            });
          else if (w == 2)
            s = gemv_def_colsum<Peel, 8>(m, ref, p, [&](double s0, int64_t i0) {
              return gemv_sum_blocks8<1>(s0, i0, m, p);
            });
          else
            s = gemv_def_colsum<Peel, 8>(m, ref, p, [&](double s0, int64_t i0) {
              return gemv_sum_blocks8<4>(s0, i0, m, p);
            });
        }
        double& yj = gemv_at(y, n, incy, j + k);
        yj = s * alpha + yj;
      }
      j += w;
    }
  }
};

// The in-place transposed sum of dgemv_mc when an address is off an 8-byte
// boundary: s from +0; from 8 rows on, the phase of the column's first
// element decides a peel of row 0 and whether the four-sum blocks of 8 run.
inline double dgemv_mc_direct_colsum(int64_t m, const double* c, const double* x, int64_t incx) {
  auto p = [&](int64_t i) { return x[gemv_origin(m, incx) + i * incx] * c[i]; };
  double s = 0.0;
  int64_t i0 = 0;
  if (m >= 8) {
    const int ph = gemv_phase16(c);
    if (ph == 1) {
      s = s + p(0);
      i0 = 1;
    }
    if (ph >= 0 && m - i0 >= 8) return gemv_sum_blocks8<4>(s, i0, m, p);
  }
  for (int64_t i = i0; i < m; ++i) s = s + p(i);
  return s;
}

// ---- the DGEMV variants as reference programs -------------------------------------------
// The same contract and staging as the variants, with the scalar forms above
// in place of the vector kernels.

// The scalar forms with the kernels' argument lists.
inline void dgemv_ref_n_fma(const int64_t* m, const int64_t* n, const double* al, const double* a,
                            const int64_t* lda, const double* x, double* y) {
  gemv_n_fma(*m, *n, *al, a, *lda, x, 1, y, 1);
}
inline void dgemv_ref_n_fma_inc(const int64_t* m, const int64_t* n, const double* al,
                                const double* a, const int64_t* lda, const double* x,
                                const int64_t* incx, double* y) {
  gemv_n_fma(*m, *n, *al, a, *lda, x, *incx, y, 1);
}
inline void dgemv_ref_n_sep(const int64_t* m, const int64_t* n, const double* al, const double* a,
                            const int64_t* lda, const double* x, double* y) {
  gemv_n_sep(*m, *n, *al, a, *lda, x, 1, y, 1);
}
inline void dgemv_ref_t_avx512(const int64_t* m, const int64_t* n, const double* al,
                               const double* a, const int64_t* lda, const double* x, double* y) {
  dgemv_t_avx512(*m, *n, *al, a, *lda, x, y);
}
inline void dgemv_ref_t_avx512_tkr(const int64_t* m, const int64_t* n, const double* al,
                                   const double* a, const int64_t* lda, const double* x,
                                   double* y) {
  dgemv_t_avx512_tkr(*m, *n, *al, a, *lda, x, y);
}
inline void dgemv_ref_t_avx2(const int64_t* m, const int64_t* n, const double* al,
                             const double* a, const int64_t* lda, const double* x,
                             const int64_t* incy, double* y) {
  dgemv_t_avx2(*m, *n, *al, a, *lda, x, *incy, y);
}
template <class Phase>
void dgemv_ref_t_pairs(const int64_t* m, const int64_t* n, const double* al, const double* a,
                       const int64_t* lda, const double* x, double* y) {
  dgemv_t_pairs(*m, *n, *al, a, *lda, x, y, Phase());
}

struct ref_direct_avx2 {
  static void run(bool notrans, int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                  const double* x, int64_t incx, double* y, int64_t incy) {
    if (notrans)
      gemv_n_fma(m, n, alpha, a, lda, x, incx, y, incy);
    else
      dgemv_t_avx2_direct(m, n, alpha, a, lda, x, incx, y, incy);
  }
};

using dgemv_route_avx512 =
    gemv_route_both<gemv_kernel<dgemv_ref_n_fma>, gemv_kernel<dgemv_ref_t_avx512>>;
using dgemv_route_avx512_tkr =
    gemv_route_both<gemv_kernel<dgemv_ref_n_fma>, gemv_kernel<dgemv_ref_t_avx512_tkr>>;
using dgemv_route_avx2 = gemv_route_heap<gemv_kernel<dgemv_ref_n_fma_inc>,
                                         gemv_kernel<dgemv_ref_t_avx2>, ref_direct_avx2>;
using dgemv_route_sse3 =  // avx and mc3
    gemv_route_both<gemv_kernel<dgemv_ref_n_sep>,
                    gemv_kernel<dgemv_ref_t_pairs<gemv_phase_zero>>>;
using dgemv_route_mc_kernels =
    gemv_route_both<gemv_kernel<dgemv_ref_n_sep>,
                    gemv_kernel<dgemv_ref_t_pairs<gemv_phase_off16>>>;

// dgemv_mc: the kernels when a, x and y lie on 8-byte boundaries, otherwise
// column loops in place.
struct dgemv_route_mc {
  static void run(bool nt, int64_t m, int64_t n, const double* al, const double* a, int64_t lda,
                  const double* x, int64_t incx, double* y, int64_t incy) {
    if (gemv_phase16(a) >= 0 && gemv_phase16(x) >= 0 && gemv_phase16(y) >= 0) {
      dgemv_route_mc_kernels::run(nt, m, n, al, a, lda, x, incx, y, incy);
    } else if (nt) {
      gemv_n_sep(m, n, *al, a, lda, x, incx, y, incy);
    } else {
      for (int64_t j = 0; j < n; ++j) {
        double& yj = gemv_at(y, n, incy, j);
        yj = dgemv_mc_direct_colsum(m, a + j * lda, x, incx) * *al + yj;
      }
    }
  }
};

#define QVN_REF_DGEMV(name, Power, Route)                                                        \
  inline void name(const char* trans, const int64_t* m, const int64_t* n, const double* alpha, \
                   const double* a, const int64_t* lda, const double* x, const int64_t* incx,  \
                   const double* beta, double* y, const int64_t* incy) {                       \
    gemv_contract<Power, gemv_unit_scalar, Route>(trans, m, n, alpha, a, lda, x, incx, beta, y, \
                                                  incy);                                       \
  }
QVN_REF_DGEMV(dgemv_avx512, dgemv_pow_avx512, dgemv_route_avx512)
QVN_REF_DGEMV(dgemv_avx512_tkr, dgemv_pow_avx512_tkr, dgemv_route_avx512_tkr)
QVN_REF_DGEMV(dgemv_avx2, dgemv_pow_avx2, dgemv_route_avx2)
QVN_REF_DGEMV(dgemv_avx, dgemv_pow_avx, dgemv_route_sse3)
QVN_REF_DGEMV(dgemv_mc3, dgemv_pow_sse2, dgemv_route_sse3)
QVN_REF_DGEMV(dgemv_mc, dgemv_pow_sse2, dgemv_route_mc)
QVN_REF_DGEMV(dgemv_def, dgemv_pow_sse2, dgemv_def_product<true>)
QVN_REF_DGEMV(dgemv_cbwr, dgemv_pow_sse2, dgemv_def_product<false>)
#undef QVN_REF_DGEMV

}  // namespace ref
}  // namespace qvn

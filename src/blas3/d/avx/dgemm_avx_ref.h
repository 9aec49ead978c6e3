// Scalar reference programs of the avx target's double-precision GEMM
// kernels: the inner kernels over packed panels and the unpacked kernel.
//
// Each program performs, element by element, the exact sequence of roundings
// its vector kernel fixes (which partial sum every product joins, and how the
// partial sums are combined). They are baseline code for the tests; the
// vector kernels in this folder must agree with them bit for bit.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_util.h"

namespace qvn {
namespace ref {

// ---- inner kernels over packed panels ---------------------------------------

// The packed A block of m rows and depth k: panels of 8 rows, then one of 4,
// 2 and 1 rows as m has those bits; a panel of w rows keeps step q of row r at
// q*w + r. `panel_of` gives, for row i, the start of its panel and its width.
inline void dko_panel_of(int64_t i, int64_t m, int64_t k, int64_t full, int64_t* start,
                         int64_t* width, int64_t* row) {
  const int64_t nfull = m / full;
  if (i < nfull * full) {
    *start = (i / full) * full * k, *width = full, *row = i % full;
    return;
  }
  int64_t base = nfull * full, off = nfull * full * k;
  for (int64_t w = full / 2; w >= 1; w /= 2) {
    if (m & w) {
      if (i < base + w) {
        *start = off, *width = w, *row = i - base;
        return;
      }
      base += w, off += w * k;
    }
  }
  *start = *width = *row = 0;
}

// One element's sum in the inner kernels. Sections of one column (the last
// column of an odd n) and at most four rows add the even and the odd steps of
// the unrolled groups apart and join them before the single steps; every
// other section keeps one running sum in step order.
inline double dko_element_sum(const double* a, int64_t wa, const double* b, int64_t wb,
                              int64_t k, bool split) {
  if (!split) {
    double s = 0.0;
    for (int64_t q = 0; q < k; ++q) s = s + a[q * wa] * b[q * wb];
    return s;
  }
  const int64_t u = k / 4 * 4;
  double ev = 0.0, od = 0.0;
  for (int64_t q = 0; q < u; ++q) {
    const double p = a[q * wa] * b[q * wb];
    if (q % 2 == 0) ev = ev + p; else od = od + p;
  }
  double s = u > 0 ? ev + od : 0.0;
  for (int64_t q = u; q < k; ++q) s = s + a[q * wa] * b[q * wb];
  return s;
}

// C := C + A*B (beta0 false) or C := A*B (beta0 true) over the packed A block
// and packed B panel, as the four inner kernels compute it.
inline void dgemm_kernel_avx_ref(bool beta0, int64_t m, int64_t n, int64_t k, const double* a,
                                 const double* b, double* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    int64_t bs, wb, cj;
    dko_panel_of(j, n, k, 4, &bs, &wb, &cj);
    for (int64_t i = 0; i < m; ++i) {
      int64_t as, wa, ri;
      dko_panel_of(i, m, k, 8, &as, &wa, &ri);
      const bool split = wb == 1 && wa <= 4;
      const double s = dko_element_sum(a + as + ri, wa, b + bs + cj, wb, k, split);
      double* e = c + i + j * ldc;
      *e = beta0 ? s : *e + s;
    }
  }
}

// ---- unpacked kernel -----------------------------------------------------------

inline bool nopack_is_n(const char* t) { return l3::letter_is_n(t); }

// The lane sum of a 4-lane register: (V0 + V2) + (V1 + V3).
inline double nopack_lane_sum(const double v[4]) { return (v[0] + v[2]) + (v[1] + v[3]); }

// C := alpha*op(A)*op(B) + beta*C in the fixed orders of the unpacked kernel.
inline void dgemm_nopack_avx_ref(const char* transa, const char* transb, int64_t m, int64_t n,
                                 int64_t k, double alpha, const double* a, int64_t lda,
                                 const double* b, int64_t ldb, double beta, double* c,
                                 int64_t ldc) {
  if (m <= 0 || n <= 0) return;
  const bool na = nopack_is_n(transa), nb = nopack_is_n(transb);
  const int64_t n2 = n / 2 * 2;
  if (na) {
    // Update form: beta pass, then one chain per element in step order.
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) {
        double* e = c + i + j * ldc;
        if (beta == 0.0) *e = 0.0;
        else if (!(beta == 1.0)) *e = beta * *e;
      }
    for (int64_t j = 0; j < n; ++j)
      for (int64_t l = 0; l < k; ++l) {
        const double t = alpha * (nb ? b[l + j * ldb] : b[j + l * ldb]);
        for (int64_t i = 0; i < m; ++i) c[i + j * ldc] = c[i + j * ldc] + a[i + l * lda] * t;
      }
    return;
  }
  const int64_t k4 = k > 0 ? k / 4 * 4 : 0, k16 = k > 0 ? k / 16 * 16 : 0;
  const int64_t m4 = m / 4 * 4;
  for (int64_t j = 0; j < n; ++j) {
    const bool pair = j < n2, first = pair && j % 2 == 0;
    for (int64_t i = 0; i < m; ++i) {
      const double* ai = a + i * lda;
      auto bv = [&](int64_t l) { return nb ? b[l + j * ldb] : b[j + l * ldb]; };
      auto p = [&](int64_t l) { return ai[l] * bv(l); };
      auto seq = [&](int64_t from, double s) {
        for (int64_t l = from; l < k; ++l) s = s + p(l);
        return s;
      };
      double s = 0.0;
      if (nb) {  // TN
        if (pair && k >= 16) {
          double v[4];
          if (first) {
            double P[4] = {0, 0, 0, 0}, Q[4] = {0, 0, 0, 0};
            for (int64_t l = 0; l < k16; ++l) {
              if (l % 8 < 4) P[l % 4] = P[l % 4] + p(l);
              else Q[l % 4] = Q[l % 4] + p(l);
            }
            for (int q = 0; q < 4; ++q) v[q] = P[q] + Q[q];
          } else {
            double W[4] = {0, 0, 0, 0};
            for (int64_t l = 0; l < k16; ++l) W[l % 4] = W[l % 4] + p(l);
            for (int q = 0; q < 4; ++q) v[q] = W[q];
          }
          s = seq(k16, nopack_lane_sum(v));
        } else if (pair) {
          s = seq(0, 0.0);
        } else if (i < m4) {
          if (k >= 4) {
            double W[4] = {0, 0, 0, 0};
            for (int64_t l = 0; l < k4; ++l) W[l % 4] = W[l % 4] + p(l);
            s = seq(k4, nopack_lane_sum(W));
          } else {
            s = seq(0, 0.0);
          }
        } else if (k >= 16) {
          double R[4][4] = {};
          for (int64_t l = 0; l < k16; ++l) {
            double& r = R[(l % 16) / 4][l % 4];
            r = r + p(l);
          }
          double v[4];
          for (int q = 0; q < 4; ++q) v[q] = (R[0][q] + R[1][q]) + (R[2][q] + R[3][q]);
          s = seq(k16, nopack_lane_sum(v));
        } else {
          s = seq(0, 0.0);
        }
      } else {  // TT
        const int64_t g = k4 / 4;
        auto fwd = [&](int64_t h) { return ((p(4 * h) + p(4 * h + 1)) + p(4 * h + 2)) + p(4 * h + 3); };
        if (pair) {
          for (int64_t h = 0; h < g; ++h)
            s = s + (((p(4 * h + 3) + p(4 * h + 2)) + p(4 * h + 1)) + p(4 * h));
        } else {
          const int64_t g8 = g / 8 * 8;
          if (g >= 8) {
            double a0 = 0.0, a1 = 0.0, b0 = 0.0, b1 = 0.0;
            for (int64_t h = 0; h < g8; ++h) {
              const double f = fwd(h);
              switch (h % 4) {
                case 0: a0 = a0 + f; break;
                case 1: a1 = a1 + f; break;
                case 2: b0 = b0 + f; break;
                default: b1 = b1 + f; break;
              }
            }
            s = (a0 + b0) + (a1 + b1);
          }
          const int64_t r = g - g8;
          if (r >= 2) {
            double c0 = s, c1 = 0.0;
            for (int64_t h = g8; h < g8 + r / 2 * 2; h += 2) {
              c0 = c0 + fwd(h);
              c1 = c1 + fwd(h + 1);
            }
            s = c0 + c1;
          }
          if (r % 2 == 1) s = s + fwd(g - 1);
        }
        s = seq(k4, s);
      }
      double* e = c + i + j * ldc;
      *e = beta == 0.0 ? alpha * s : beta * *e + alpha * s;
    }
  }
}

}  // namespace ref
}  // namespace qvn

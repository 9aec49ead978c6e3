// Scalar reference programs of the classic SSE2 DGEMM (baseline code,
// namespace qvn::ref): for every arithmetic form of the packed kernels, the
// unpacked kernels and the driver, the exact sequence of roundings the
// vector code performs. The members must agree with these bit for bit.
//
// Every `+` and `*` rounds on its own (-ffp-contract=off); nothing is fused.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_util.h"
#include "blas3/d/classic.h"

namespace qvn {
namespace ref {

inline bool classic_is_n(const char* t) { return l3::letter_is_n(t); }

// How a def-twin vector loop starts on its deciding stream: 0 on a 16-byte
// boundary, 1 eight bytes past one, -1 off the 8-byte grid.
inline int classic_phase16(const void* p) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(p);
  return (u & 15) == 0 ? 0 : (u & 7) == 0 ? 1 : -1;
}

// ---- the dot products of the unpacked kernels ---------------------------------------------
// Modes of one dot product of k terms t(p):
//   0  L lanes from p = 0 (lane q takes p = q mod L), when k >= L;
//   1  t(0) first into lane 0, then L lanes from p = 1, when k >= L + 1;
//   2  a plain running sum from +0.0.
// Too short for its lanes, a mode falls back to the running sum. Lanes are
// combined as the two-lane registers are: L = 2 adds lane 0 and lane 1;
// L = 8 (four registers of lanes (0,1) (2,3) (4,5) (6,7)) adds the registers
// pairwise, (r0 + r1) + (r2 + r3), then the low lane and the high lane. The
// terms past the last whole group follow one by one.
template <int L, class Term>
double classic_lane_sum(int64_t k, int mode, Term t) {
  const int64_t shift = mode == 1 ? 1 : 0;
  if (mode == 2 || k < L + shift) {
    double s = 0.0;
    for (int64_t p = 0; p < k; ++p) s = s + t(p);
    return s;
  }
  double l[L];
  for (int q = 0; q < L; ++q) l[q] = 0.0;
  if (shift) l[0] = l[0] + t(0);
  const int64_t kend = shift + ((k - shift) / L) * L;
  for (int64_t p = shift; p < kend; p += L)
    for (int q = 0; q < L; ++q) l[q] = l[q] + t(p + q);
  double s;
  if (L == 2)
    s = l[0] + l[1];
  else
    s = ((l[0] + l[2]) + (l[4] + l[6])) + ((l[1] + l[3]) + (l[5] + l[7]));
  for (int64_t p = kend; p < k; ++p) s = s + t(p);
  return s;
}

// The mode of a dot product whose deciding stream starts at p: the
// reproducible twin never looks (mode 0), the def twin starts its vector
// loop on the stream's 16-byte boundary.
inline int classic_mode(bool def_twin, const void* p) {
  if (!def_twin) return 0;
  const int ph = classic_phase16(p);
  return ph == 0 ? 0 : ph == 1 ? 1 : 2;
}

// dgemm_nopack_cbwr (def_twin false) and dgemm_nopack_def (def_twin true),
// with the def twin's decisions taken from the operands' real addresses.
inline void dgemm_nopack_ref(bool def_twin, const char* transa, const char* transb, int64_t m,
                             int64_t n, int64_t k, double alpha, const double* a, int64_t lda,
                             const double* b, int64_t ldb, double beta, double* c, int64_t ldc) {
  if (n <= 0 || m <= 0) return;
  const bool an = classic_is_n(transa), bn = classic_is_n(transb);
  if (an) {
    // Column updates: C(i, j) gets a(i, p)*(alpha*b(p, j)) in ascending p.
    for (int64_t j = 0; j < n; ++j) {
      double* cj = c + j * ldc;
      if (beta == 0.0)
        for (int64_t i = 0; i < m; ++i) cj[i] = 0.0;
      else if (beta != 1.0)
        for (int64_t i = 0; i < m; ++i) cj[i] = beta * cj[i];
      int64_t p = 0;
      while (p < k) {
        const int64_t g = k - p >= 8 ? 8 : k - p >= 4 ? 4 : k - p >= 2 ? 2 : 1;
        double bb[8];
        for (int64_t q = 0; q < g; ++q)
          bb[q] = alpha * (bn ? b[(p + q) + j * ldb] : b[j + (p + q) * ldb]);
        // The def twin aligns its row pairs on C: row 0 alone, its eight
        // terms in two halves.
        const bool odd_row0 = def_twin && g == 8 && m >= 3 && classic_phase16(cj) == 1;
        for (int64_t i = 0; i < m; ++i) {
          if (odd_row0 && i == 0) {
            double t[8];
            for (int q = 0; q < 8; ++q) t[q] = a[i + (p + q) * lda] * bb[q];
            const double lo = (((cj[0] + t[0]) + t[1]) + t[2]) + t[3];
            const double hi = ((t[4] + t[5]) + t[6]) + t[7];
            cj[0] = hi + lo;
            continue;
          }
          double v = cj[i];
          for (int64_t q = 0; q < g; ++q) v = v + a[i + (p + q) * lda] * bb[q];
          cj[i] = v;
        }
        p += g;
      }
    }
    return;
  }
  auto store = [&](double* cij, double s) { *cij = beta == 0.0 ? alpha * s : beta * *cij + alpha * s; };
  for (int64_t j = 0; j < n; ++j) {
    if (bn) {
      // Dot products of columns of the stored A with column j of B: rows in
      // fours with two lanes, the rest with eight; B decides for the def twin.
      const double* bj = b + j * ldb;
      const int mode = classic_mode(def_twin, bj);
      const int64_t m4 = m & ~int64_t{3};
      for (int64_t i = 0; i < m; ++i) {
        const double* ai = a + i * lda;
        auto t = [&](int64_t p) { return ai[p] * bj[p]; };
        const double s = i < m4 ? classic_lane_sum<2>(k, mode, t) : classic_lane_sum<8>(k, mode, t);
        store(c + i + j * ldc, s);
      }
    } else {
      // Every element alone, eight lanes; the column of A decides.
      for (int64_t i = 0; i < m; ++i) {
        const double* ai = a + i * lda;
        auto t = [&](int64_t p) { return ai[p] * b[j + p * ldb]; };
        store(c + i + j * ldc, classic_lane_sum<8>(k, classic_mode(def_twin, ai), t));
      }
    }
  }
}

// ---- packed kernel ----------------------------------------------------------------------------
// dgemm_kernel_* and dgemm_kernel_kb128_*: per element one running sum from
// +0.0 over the kr packed steps, added to C once.
inline void classic_kernel_ref(int64_t m, int64_t n, int64_t kr, const double* pa, const double* pb,
                               double* c, int64_t ldc) {
  int64_t j0 = 0;
  const double* sliver = pb;
  while (n - j0 >= 4) {
    const int64_t w = n - j0 >= 12 ? 12 : n - j0 >= 8 ? 8 : 4;
    for (int64_t i = 0; i < (m & ~int64_t{1}); ++i) {
      const double* panel = pa + (i / 2) * 2 * kr;
      for (int64_t jj = 0; jj < w; ++jj) {
        double s = 0.0;
        for (int64_t p = 0; p < kr; ++p) s = s + sliver[p * w + jj] * panel[2 * p + (i & 1)];
        c[i + (j0 + jj) * ldc] = c[i + (j0 + jj) * ldc] + s;
      }
    }
    sliver += kr * w;
    j0 += w;
  }
}

// ---- packed layouts ----------------------------------------------------------------------------
inline void classic_pack_a_ref(bool n_form, int64_t mbl, int64_t kbl, const double* src, int64_t lda,
                               double* dest, double alpha) {
  const int64_t kbl4 = (kbl + 3) & ~int64_t{3};
  for (int64_t r = 0; r < mbl / 2; ++r)
    for (int64_t p = 0; p < kbl4; ++p)
      for (int64_t h = 0; h < 2; ++h) {
        const int64_t i = 2 * r + h;
        dest[r * 2 * kbl4 + 2 * p + h] =
            p < kbl ? alpha * (n_form ? src[i + p * lda] : src[p + i * lda]) : 0.0;
      }
}

inline void classic_pack_b_ref(bool n_form, int64_t kbl, int64_t nbj, const double* src, int64_t ldb,
                               double* dest) {
  const int64_t kbl4 = (kbl + 3) & ~int64_t{3};
  int64_t j0 = 0;
  while (nbj - j0 >= 4) {
    const int64_t w = nbj - j0 >= 12 ? 12 : nbj - j0 >= 8 ? 8 : 4;
    for (int64_t p = 0; p < kbl4; ++p)
      for (int64_t jj = 0; jj < w; ++jj) {
        const int64_t j = j0 + jj;
        dest[p * w + jj] = p < kbl ? (n_form ? src[p + j * ldb] : src[j + p * ldb]) : 0.0;
      }
    dest += kbl4 * w;
    j0 += w;
  }
}

// ---- driver -------------------------------------------------------------------------------------
// dgemm_cbwr / dgemm_def as a whole: the beta step, the packed sums per K
// block, the odd last row by the unpacked kernel per K block, and the last
// n mod 4 columns by the DGEMV the twin calls (gemv: the eleven GEMV
// arguments by address). have_buffer false gives the no-memory fallback.
template <class Gemv>
void classic_dgemm_ref(bool def_twin, const char* transa, const char* transb, int64_t m, int64_t n,
                       int64_t k, double alpha, const double* a, int64_t lda, const double* b,
                       int64_t ldb, double beta, double* c, int64_t ldc, bool have_buffer, Gemv gemv) {
  if (m <= 0 || n <= 0) return;
  if (beta != 1.0)
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) c[i + j * ldc] = beta == 0.0 ? 0.0 : beta * c[i + j * ldc];
  if (alpha == 0.0) return;
  if (m < 2 || n < 2 || k < 2 || !have_buffer) {
    dgemm_nopack_ref(def_twin, transa, transb, m, n, k, alpha, a, lda, b, ldb, 1.0, c, ldc);
    return;
  }
  const bool an = classic_is_n(transa), bn = classic_is_n(transb);
  auto opa = [&](int64_t i, int64_t p) { return an ? a + i + p * lda : a + p + i * lda; };
  auto opb = [&](int64_t p, int64_t j) { return bn ? b + p + j * ldb : b + j + p * ldb; };
  const classic_blocks bl = classic_blocks_get(m, n, k);
  for (int64_t j0 = 0; j0 < bl.n_main; j0 += bl.nb) {
    const int64_t nbj = (j0 + bl.nb < bl.n_main ? j0 + bl.nb : bl.n_main) - j0;
    for (int64_t p0 = 0; p0 < k; p0 += bl.kb) {
      const int64_t kbl = (p0 + bl.kb < k ? p0 + bl.kb : k) - p0;
      const int64_t kbl4 = (kbl + 3) & ~int64_t{3};
      for (int64_t j = j0; j < j0 + nbj; ++j)
        for (int64_t i = 0; i < bl.m_main; ++i) {
          double s = 0.0;
          for (int64_t p = 0; p < kbl4; ++p) {
            const double av = p < kbl ? alpha * *opa(i, p0 + p) : 0.0;
            const double bv = p < kbl ? *opb(p0 + p, j) : 0.0;
            s = s + bv * av;
          }
          c[i + j * ldc] = c[i + j * ldc] + s;
        }
      if (m & 1)
        dgemm_nopack_ref(def_twin, transa, transb, 1, nbj, kbl, alpha, opa(m - 1, p0), lda,
                         opb(p0, j0), ldb, 1.0, c + (m - 1) + j0 * ldc, ldc);
    }
  }
  const int64_t one = 1;
  const double unit = 1.0;
  for (int64_t j = bl.n_main; j < n; ++j) {
    const int64_t r = an ? m : k, s = an ? k : m;
    const int64_t incx = bn ? 1 : ldb;
    gemv(transa, &r, &s, &alpha, a, &lda, bn ? b + j * ldb : b + j, &incx, &unit, c + j * ldc, &one);
  }
}

}  // namespace ref
}  // namespace qvn

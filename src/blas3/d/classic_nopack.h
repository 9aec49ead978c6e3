// The unpacked SSE2 DGEMM kernels and the beta scaling of the classic
// drivers, for files compiled for the def or cbwr target. Peel selects the
// def twin: its vector loops start on a 16-byte boundary of one stream
// (C's column in the N cases, B's column in TN, A's column in TT), which
// moves the first term of a dot product out of the lanes (or row 0 out of
// the row pairs) when that stream starts 8 bytes past a boundary. Without
// Peel (the reproducible twin) no address is ever looked at, so every sum
// depends on values, sizes and letters only. The orders are those of the
// reference program dgemm_nopack_ref (classic_ref.h).
#pragma once

#include <cstdint>

#include "blas3/framework/l3_util.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace classic {

using v2 = simd::f64x2;

// 0 on a 16-byte boundary, 1 eight bytes past one, -1 off the 8-byte grid.
QVN_SIMD_INLINE int phase16(const void* p) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(p);
  return (u & 15) == 0 ? 0 : (u & 7) == 0 ? 1 : -1;
}
template <bool Aligned>
QVN_SIMD_INLINE v2 ld(const double* p) {
  return Aligned ? simd::load<v2>(p) : simd::loadu<v2>(p);
}
template <bool Aligned>
QVN_SIMD_INLINE void st(double* p, v2 v) {
  if (Aligned)
    simd::store(p, v);
  else
    simd::storeu(p, v);
}
QVN_SIMD_INLINE double lane_lo(v2 v) { return _mm_cvtsd_f64(v.v); }
QVN_SIMD_INLINE double lane_hi(v2 v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v.v, v.v)); }
using l3::letter_is_n;
QVN_SIMD_INLINE bool is_n(const char* t) { return letter_is_n(t); }

// ---- beta scaling --------------------------------------------------------------------------
// One column: +0.0 without reading for a zero beta, else one product per
// element. The def twin peels a leading element to reach a 16-byte
// boundary and goes element by element when the column is off the 8-byte
// grid; the values are the same either way.
template <bool Aligned>
inline void beta_run(int64_t i, int64_t m, bool zero, v2 b, double beta, double* col) {
  for (; i + 2 <= m; i += 2) st<Aligned>(col + i, zero ? simd::zero<v2>() : simd::mul(ld<Aligned>(col + i), b));
  for (; i < m; ++i) col[i] = zero ? 0.0 : beta * col[i];
}
template <bool Peel>
inline void beta_column(int64_t m, double beta, double* col) {
  const bool zero = beta == 0.0;
  const v2 b = simd::broadcast<v2>(beta);
  if (!Peel) return beta_run<false>(0, m, zero, b, beta, col);
  const int ph = phase16(col);
  if (ph < 0) {
    for (int64_t i = 0; i < m; ++i) col[i] = zero ? 0.0 : beta * col[i];
    return;
  }
  int64_t i = 0;
  if (ph == 1 && m > 0) col[0] = zero ? 0.0 : beta * col[0], i = 1;
  beta_run<true>(i, m, zero, b, beta, col);
}
// Columns in groups of four, then the last n mod 4 one by one.
template <bool Peel>
void beta_scale(const int64_t* m_p, const int64_t* n_p, const double* beta_p, double* c,
                const int64_t* ldc_p) {
  const int64_t m = *m_p, n = *n_p, ldc = *ldc_p;
  const double beta = *beta_p;
  if (m <= 0 || n <= 0) return;
  int64_t j = 0;
  for (; j + 4 <= n; j += 4)
    for (int64_t q = 0; q < 4; ++q) beta_column<Peel>(m, beta, c + (j + q) * ldc);
  for (; j < n; ++j) beta_column<Peel>(m, beta, c + j * ldc);
}

// ---- N cases: column updates -----------------------------------------------------------------
// Rows r from i on: C(r) := ((C(r) + a(r, 0)*bb(0)) + a(r, 1)*bb(1)) + ... over G terms.
template <int G, bool Aligned>
QVN_SIMD_INLINE void n_rows(int64_t i, int64_t m, const double* const* ac, const double* bb, double* cj) {
  v2 bv[G];
  for (int q = 0; q < G; ++q) bv[q] = simd::broadcast<v2>(bb[q]);
  for (; i + 2 <= m; i += 2) {
    v2 v = ld<Aligned>(cj + i);
#pragma GCC unroll 8
    for (int q = 0; q < G; ++q) v = simd::add(v, simd::mul(simd::loadu<v2>(ac[q] + i), bv[q]));
    st<Aligned>(cj + i, v);
  }
  if (i < m) {
    double v = cj[i];
    for (int q = 0; q < G; ++q) v = v + ac[q][i] * bb[q];
    cj[i] = v;
  }
}
// One group of G K steps from a (column p of A) into column cj.
template <int G, bool Peel>
inline void n_group(int64_t m, const double* a, int64_t lda, const double* bb, double* cj) {
  const double* ac[G];
  for (int q = 0; q < G; ++q) ac[q] = a + q * lda;
  if (Peel && G == 8) {
    const int ph = phase16(cj);
    if (ph == 0) return n_rows<G, true>(0, m, ac, bb, cj);
    if (ph == 1 && m >= 3) {
      // Row 0 alone so the pairs start on the boundary; its eight terms
      // are added in two halves.
      double t[8];
      for (int q = 0; q < 8; ++q) t[q] = ac[q][0] * bb[q];
      const double lo = (((cj[0] + t[0]) + t[1]) + t[2]) + t[3];
      const double hi = ((t[4] + t[5]) + t[6]) + t[7];
      cj[0] = hi + lo;
      return n_rows<G, true>(1, m, ac, bb, cj);
    }
  }
  n_rows<G, false>(0, m, ac, bb, cj);
}

template <bool Peel>
void nopack_n(bool bn, int64_t m, int64_t n, int64_t k, double alpha, const double* a, int64_t lda,
              const double* b, int64_t ldb, double beta, double* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    double* cj = c + j * ldc;
    if (beta != 1.0) beta_column<false>(m, beta, cj);
    auto bval = [&](int64_t p) { return bn ? b[p + j * ldb] : b[j + p * ldb]; };
    double bb[8];
    int64_t p = 0;
    for (; p + 8 <= k; p += 8) {
      for (int q = 0; q < 8; ++q) bb[q] = alpha * bval(p + q);
      n_group<8, Peel>(m, a + p * lda, lda, bb, cj);
    }
    if (k - p >= 4) {
      for (int q = 0; q < 4; ++q) bb[q] = alpha * bval(p + q);
      n_group<4, Peel>(m, a + p * lda, lda, bb, cj);
      p += 4;
    }
    if (k - p >= 2) {
      for (int q = 0; q < 2; ++q) bb[q] = alpha * bval(p + q);
      n_group<2, Peel>(m, a + p * lda, lda, bb, cj);
      p += 2;
    }
    if (k - p >= 1) {
      bb[0] = alpha * bval(p);
      n_group<1, Peel>(m, a + p * lda, lda, bb, cj);
    }
  }
}

// ---- transposed-A cases: dot products ------------------------------------------------------------
// Modes of one dot product (see classic_lane_sum): 0 lanes from p = 0,
// 1 t(0) into lane 0 then lanes from p = 1, 2 a plain running sum.
template <bool Peel>
QVN_SIMD_INLINE int mode_of(const double* stream) {
  if (!Peel) return 0;
  const int ph = phase16(stream);
  return ph == 0 ? 0 : ph == 1 ? 1 : 2;
}

// Four rows at once, two lanes each (even and odd p), sharing the loads of
// column bj of B, which decides the def twin's start.
template <bool Aligned>
QVN_SIMD_INLINE void dot4x2(int64_t k, int mode, const double* const* ar, const double* bj, double* s) {
  const int64_t shift = mode == 1 ? 1 : 0;
  if (mode == 2 || k < 2 + shift) {
    for (int r = 0; r < 4; ++r) {
      double v = 0.0;
      for (int64_t p = 0; p < k; ++p) v = v + ar[r][p] * bj[p];
      s[r] = v;
    }
    return;
  }
  v2 acc[4];
  for (int r = 0; r < 4; ++r) acc[r] = shift ? v2{_mm_set_sd(0.0 + ar[r][0] * bj[0])} : simd::zero<v2>();
  const int64_t kend = shift + ((k - shift) & ~int64_t{1});
  for (int64_t p = shift; p < kend; p += 2) {
    const v2 bv = ld<Aligned>(bj + p);
    for (int r = 0; r < 4; ++r) acc[r] = simd::add(acc[r], simd::mul(simd::loadu<v2>(ar[r] + p), bv));
  }
  for (int r = 0; r < 4; ++r) {
    double v = lane_lo(acc[r]) + lane_hi(acc[r]);
    for (int64_t p = kend; p < k; ++p) v = v + ar[r][p] * bj[p];
    s[r] = v;
  }
}

// One row, eight lanes in four registers. x is contiguous; y has stride
// incy (1, or ldb when B is transposed). Aligned says which stream the def
// twin aligned: x (AlignX) or y.
template <bool AlignX, bool AlignY>
QVN_SIMD_INLINE double dot8(int64_t k, int mode, const double* x, const double* y, int64_t incy) {
  const int64_t shift = mode == 1 ? 1 : 0;
  auto yv = [&](int64_t p) -> v2 {
    if (incy == 1) return ld<AlignY>(y + p);
    return v2{_mm_setr_pd(y[p * incy], y[(p + 1) * incy])};
  };
  if (mode == 2 || k < 8 + shift) {
    double v = 0.0;
    for (int64_t p = 0; p < k; ++p) v = v + x[p] * y[p * incy];
    return v;
  }
  v2 a0 = shift ? v2{_mm_set_sd(0.0 + x[0] * y[0])} : simd::zero<v2>();
  v2 a1 = simd::zero<v2>(), a2 = simd::zero<v2>(), a3 = simd::zero<v2>();
  const int64_t kend = shift + ((k - shift) & ~int64_t{7});
  for (int64_t p = shift; p < kend; p += 8) {
    a0 = simd::add(a0, simd::mul(ld<AlignX>(x + p), yv(p)));
    a1 = simd::add(a1, simd::mul(ld<AlignX>(x + p + 2), yv(p + 2)));
    a2 = simd::add(a2, simd::mul(ld<AlignX>(x + p + 4), yv(p + 4)));
    a3 = simd::add(a3, simd::mul(ld<AlignX>(x + p + 6), yv(p + 6)));
  }
  const v2 v = simd::add(simd::add(a0, a1), simd::add(a2, a3));
  double s = lane_lo(v) + lane_hi(v);
  for (int64_t p = kend; p < k; ++p) s = s + x[p] * y[p * incy];
  return s;
}

QVN_SIMD_INLINE void dot_store(double* cij, double s, double alpha, double beta) {
  *cij = beta == 0.0 ? alpha * s : beta * *cij + alpha * s;
}

template <bool Peel>
void nopack_t(bool bn, int64_t m, int64_t n, int64_t k, double alpha, const double* a, int64_t lda,
              const double* b, int64_t ldb, double beta, double* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    double* cj = c + j * ldc;
    if (bn) {
      const double* bj = b + j * ldb;
      const int mode = mode_of<Peel>(bj);
      int64_t i = 0;
      for (; i + 4 <= m; i += 4) {
        const double* ar[4] = {a + i * lda, a + (i + 1) * lda, a + (i + 2) * lda, a + (i + 3) * lda};
        double s[4];
        dot4x2<Peel>(k, mode, ar, bj, s);
        for (int r = 0; r < 4; ++r) dot_store(cj + i + r, s[r], alpha, beta);
      }
      for (; i < m; ++i) dot_store(cj + i, dot8<false, Peel>(k, mode, a + i * lda, bj, 1), alpha, beta);
    } else {
      for (int64_t i = 0; i < m; ++i) {
        const double* ai = a + i * lda;
        dot_store(cj + i, dot8<Peel, false>(k, mode_of<Peel>(ai), ai, b + j, ldb), alpha, beta);
      }
    }
  }
}

// C := alpha*op(A)*op(B) + beta*C straight from the caller's arrays.
template <bool Peel>
void nopack(const char* transa, const char* transb, const int64_t* m_p, const int64_t* n_p,
            const int64_t* k_p, const double* alpha_p, const double* a, const int64_t* lda_p,
            const double* b, const int64_t* ldb_p, const double* beta_p, double* c,
            const int64_t* ldc_p) {
  const int64_t m = *m_p, n = *n_p, k = *k_p;
  if (n <= 0 || m <= 0) return;
  const bool bn = is_n(transb);
  if (is_n(transa))
    nopack_n<Peel>(bn, m, n, k, *alpha_p, a, *lda_p, b, *ldb_p, *beta_p, c, *ldc_p);
  else
    nopack_t<Peel>(bn, m, n, k, *alpha_p, a, *lda_p, b, *ldb_p, *beta_p, c, *ldc_p);
}

}  // namespace classic
QVN_TARGET_NS_END

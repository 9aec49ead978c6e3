// The unpacked SSE2 SGEMM kernels and the scaling steps of the classic
// driver, for files compiled for the def or cbwr target. Peel selects the def
// twin: its vector loops start on a 16-byte boundary of one stream (C's
// column in the column-update form, B's column in the transposed-A dot
// form), so the rows (or K steps) before that boundary are taken singly and
// a few sums group differently with the operands' addresses. Without Peel
// (the reproducible twin) no address is ever looked at. The orders are
// those of the reference program sgemm_nopack_ref (sgemm_classic_ref.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "blas3/framework/l3_util.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace sclassic {

using v4 = simd::f32x4;

// Rows before a 16-byte boundary; -1 off the 4-byte grid.
QVN_SIMD_INLINE int64_t peel_of(const void* p) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(p);
  if (u & 3) return -1;
  return static_cast<int64_t>(((16 - (u & 15)) & 15) >> 2);
}
template <bool Aligned>
QVN_SIMD_INLINE v4 ld(const float* p) {
  return Aligned ? simd::load<v4>(p) : simd::loadu<v4>(p);
}
template <bool Aligned>
QVN_SIMD_INLINE void st(float* p, v4 v) {
  if (Aligned)
    simd::store(p, v);
  else
    simd::storeu(p, v);
}
QVN_SIMD_INLINE float lane0(v4 v) { return _mm_cvtss_f32(v.v); }

// ---- scaling -------------------------------------------------------------------------------
// C := 0 on a column, C not read: one block fill when the eight-row part is
// longer than 24, else eight at a time, then singly.
QVN_SIMD_INLINE void zero_column(int64_t m, float* col) {
  const int64_t m8 = m & ~int64_t{7};
  int64_t i = 0;
  if (m8 > 24) {
    std::memset(col, 0, static_cast<size_t>(m8) * sizeof(float));
    i = m8;
  } else {
    for (; i < m8; i += 8) {
      simd::storeu(col + i, simd::zero<v4>());
      simd::storeu(col + i + 4, simd::zero<v4>());
    }
  }
  for (; i < m; ++i) col[i] = 0.0f;
}

// C := beta*C on rows [i, e) in steps of eight.
template <bool Aligned>
QVN_SIMD_INLINE int64_t scale_run(int64_t i, int64_t e, v4 b, float* col) {
  for (; i + 8 <= e; i += 8) {
    st<Aligned>(col + i, simd::mul(ld<Aligned>(col + i), b));
    st<Aligned>(col + i + 4, simd::mul(ld<Aligned>(col + i + 4), b));
  }
  return i;
}
// One product per element; the def twin reaches a 16-byte boundary first
// (values are the same either way).
template <bool Peel>
QVN_SIMD_INLINE void scale_column(int64_t m, float beta, float* col) {
  const v4 b = simd::broadcast<v4>(beta);
  const int64_t m8 = m & ~int64_t{7};
  int64_t i = 0;
  if (!Peel) {
    i = scale_run<false>(0, m8, b, col);
  } else {
    const int64_t p = peel_of(col);
    if (p >= 0 && m8 >= p + 8) {
      for (; i < p; ++i) col[i] = beta * col[i];
      i = scale_run<true>(i, p + ((m8 - p) & ~int64_t{7}), b, col);
    }
  }
  for (; i < m; ++i) col[i] = beta * col[i];
}

template <bool Peel>
void beta_scale(const int64_t* m_p, const int64_t* n_p, const float* beta_p, float* c, const int64_t* ldc_p) {
  const int64_t m = *m_p, n = *n_p, ldc = *ldc_p;
  for (int64_t j = 0; j < n; ++j) scale_column<Peel>(m, *beta_p, c + j * ldc);
}
inline void zero_fill(const int64_t* m_p, const int64_t* n_p, float* c, const int64_t* ldc_p) {
  const int64_t m = *m_p, n = *n_p, ldc = *ldc_p;
  for (int64_t j = 0; j < n; ++j) zero_column(m, c + j * ldc);
}

// ---- column-update form (transa N) -------------------------------------------------------------
// Rows [i, e) in vectors of U*4 rows: C(r) := ((C(r) + a(r, 0)*b0) + ...) over G terms.
template <int G, int U, bool Aligned>
QVN_SIMD_INLINE int64_t upd_vec(int64_t i, int64_t e, const float* const* ac, const v4* bv, float* cj) {
  for (; i + 4 * U <= e; i += 4 * U) {
    v4 v[U];
#pragma GCC unroll 2
    for (int u = 0; u < U; ++u) v[u] = ld<Aligned>(cj + i + 4 * u);
#pragma GCC unroll 8
    for (int q = 0; q < G; ++q)
#pragma GCC unroll 2
      for (int u = 0; u < U; ++u) v[u] = simd::add(v[u], simd::mul(simd::loadu<v4>(ac[q] + i + 4 * u), bv[q]));
#pragma GCC unroll 2
    for (int u = 0; u < U; ++u) st<Aligned>(cj + i + 4 * u, v[u]);
  }
  return i;
}
template <int G>
QVN_SIMD_INLINE void upd_one(int64_t i, const float* const* ac, const float* bb, float* cj) {
  float v = cj[i];
  for (int q = 0; q < G; ++q) v = v + ac[q][i] * bb[q];
  cj[i] = v;
}

// One group of G K steps (columns ac[0..G-1] of A) into column cj.
template <int G, bool Peel>
QVN_SIMD_INLINE void upd_group(int64_t m, const float* const* ac, const float* bb, float* cj) {
  v4 bv[G];
  for (int q = 0; q < G; ++q) bv[q] = simd::broadcast<v4>(bb[q]);
  // Groups of eight keep four rows per vector pass (eight sums of A live at
  // once), the shorter groups eight rows.
  constexpr int U = G == 8 ? 1 : 2;
  int64_t i = 0;
  if (!Peel) {
    i = upd_vec<G, U, false>(0, m, ac, bv, cj);
    if (U == 2) i = upd_vec<G, 1, false>(i, m, ac, bv, cj);
  } else {
    const int64_t p = peel_of(cj);
    if (p >= 0 && m >= 4 * U && m >= p + 4 * U) {
      for (; i < p; ++i) {
        if (G == 8) {
          // The peeled rows of a group of eight add it in two halves.
          float t[8];
          for (int q = 0; q < 8; ++q) t[q] = ac[q][i] * bb[q];
          const float lo = (((cj[i] + t[0]) + t[1]) + t[2]) + t[3];
          const float hi = ((t[4] + t[5]) + t[6]) + t[7];
          cj[i] = hi + lo;
        } else {
          upd_one<G>(i, ac, bb, cj);
        }
      }
      i = upd_vec<G, U, true>(i, p + ((m - p) & ~int64_t{4 * U - 1}), ac, bv, cj);
      if (U == 2 && G != 1) i = upd_vec<G, 1, true>(i, m, ac, bv, cj);
    }
  }
  for (; i < m; ++i) upd_one<G>(i, ac, bb, cj);
}

// One column: the beta step, then the K steps in groups.
template <bool Peel>
QVN_SIMD_INLINE void upd_column(bool bn, int64_t m, int64_t k, float alpha, const float* a, int64_t lda,
                                const float* b, int64_t ldb, float beta, float* cj, int64_t j) {
  const int64_t k4 = k & ~int64_t{3};
  if (beta == 0.0f)
    zero_column(m, cj);
  else if (beta != 1.0f)
    scale_column<Peel>(m, beta, cj);
  auto bval = [&](int64_t q) { return bn ? b[q + j * ldb] : b[j + q * ldb]; };
  auto step = [&](auto gc, int64_t k0) {
    constexpr int G = decltype(gc)::value;
    float bb[G];
    const float* ac[G];
    for (int q = 0; q < G; ++q) bb[q] = alpha * bval(k0 + q), ac[q] = a + (k0 + q) * lda;
    upd_group<G, Peel>(m, ac, bb, cj);
  };
  int64_t k0 = 0;
  for (; k0 + 8 <= k4; k0 += 8) step(std::integral_constant<int, 8>{}, k0);
  if (k4 & 4) step(std::integral_constant<int, 4>{}, k0), k0 += 4;
  if (k - k4 >= 2) step(std::integral_constant<int, 2>{}, k0), k0 += 2;
  if ((k - k4) & 1) step(std::integral_constant<int, 1>{}, k0);
}

// Fewer than eight rows (the driver's leftover rows, short problems): four
// columns at a time in the lanes of one vector per row. Each element gets
// exactly the sequence of the column form: the beta step, then
// C + a(i, k)*fl(alpha*b(k, j)) for k = 0, 1, ... one after the other, except
// in the def twin's rows peeled before a column's 16-byte boundary, which
// add each group of eight as S_hi + S_lo; those lanes take that sum through
// a mask. M rows known at compile time, so that the sums stay in registers.
QVN_SIMD_INLINE v4 select(v4 mask, v4 yes, v4 no) {
  return v4{_mm_or_ps(_mm_and_ps(mask.v, yes.v), _mm_andnot_ps(mask.v, no.v))};
}
template <int M, bool Peel>
QVN_SIMD_INLINE void upd_short_block_m(bool bn, int64_t k, float alpha, const float* a, int64_t lda, const float* b,
                                       int64_t ldb, float beta, float* cj, int64_t ldc) {
  v4 acc[M];
#pragma GCC unroll 7
  for (int i = 0; i < M; ++i) {
    if (beta == 0.0f) {
      acc[i] = simd::zero<v4>();  // C not read
      continue;
    }
    const v4 cv{_mm_setr_ps(cj[i], cj[i + ldc], cj[i + 2 * ldc], cj[i + 3 * ldc])};
    acc[i] = beta == 1.0f ? cv : simd::mul(simd::broadcast<v4>(beta), cv);
  }
  const v4 al = simd::broadcast<v4>(alpha);
  auto bvec = [&](int64_t q) {
    const v4 bq = bn ? v4{_mm_setr_ps(b[q], b[q + ldb], b[q + 2 * ldb], b[q + 3 * ldb])}
                     : simd::loadu<v4>(b + q * ldb);
    return simd::mul(al, bq);
  };
  int64_t q = 0;
  if constexpr (Peel && M >= 4) {
    // Lanes whose row i lies before the column's boundary (at most three
    // rows), when the aligned four-row loop runs (M >= p + 4).
    constexpr int S = 3;
    v4 split[S];
    bool any = false;
    for (int i = 0; i < S; ++i) {
      int32_t bits[4];
      for (int l = 0; l < 4; ++l) {
        const int64_t p = peel_of(cj + l * ldc);
        bits[l] = p > 0 && M >= p + 4 && i < p ? -1 : 0;
        any = any || bits[l] != 0;
      }
      split[i] = v4{_mm_castsi128_ps(_mm_setr_epi32(bits[0], bits[1], bits[2], bits[3]))};
    }
    if (any) {
      const int64_t k4 = k & ~int64_t{3};
      for (; q + 8 <= k4; q += 8) {
        v4 bv[8];
        for (int t = 0; t < 8; ++t) bv[t] = bvec(q + t);
#pragma GCC unroll 7
        for (int i = 0; i < M; ++i) {
          v4 tt[8];
          for (int t = 0; t < 8; ++t) tt[t] = simd::mul(simd::broadcast<v4>(a[i + (q + t) * lda]), bv[t]);
          v4 plain = acc[i];
          for (int t = 0; t < 8; ++t) plain = simd::add(plain, tt[t]);
          if (i < S) {
            const v4 lo = simd::add(simd::add(simd::add(simd::add(acc[i], tt[0]), tt[1]), tt[2]), tt[3]);
            const v4 hi = simd::add(simd::add(simd::add(tt[4], tt[5]), tt[6]), tt[7]);
            acc[i] = select(split[i], simd::add(hi, lo), plain);
          } else {
            acc[i] = plain;
          }
        }
      }
    }
  }
  for (; q < k; ++q) {
    const v4 bv = bvec(q);
    const float* aq = a + q * lda;
#pragma GCC unroll 7
    for (int i = 0; i < M; ++i) acc[i] = simd::add(acc[i], simd::mul(simd::broadcast<v4>(aq[i]), bv));
  }
#pragma GCC unroll 7
  for (int i = 0; i < M; ++i) {
    alignas(16) float s[4];
    simd::store(s, acc[i]);
    for (int l = 0; l < 4; ++l) cj[i + l * ldc] = s[l];
  }
}
template <bool Peel>
inline void upd_short_block(bool bn, int64_t m, int64_t k, float alpha, const float* a, int64_t lda, const float* b,
                            int64_t ldb, float beta, float* cj, int64_t ldc) {
  switch (m) {
    case 1: return upd_short_block_m<1, Peel>(bn, k, alpha, a, lda, b, ldb, beta, cj, ldc);
    case 2: return upd_short_block_m<2, Peel>(bn, k, alpha, a, lda, b, ldb, beta, cj, ldc);
    case 3: return upd_short_block_m<3, Peel>(bn, k, alpha, a, lda, b, ldb, beta, cj, ldc);
    case 4: return upd_short_block_m<4, Peel>(bn, k, alpha, a, lda, b, ldb, beta, cj, ldc);
    case 5: return upd_short_block_m<5, Peel>(bn, k, alpha, a, lda, b, ldb, beta, cj, ldc);
    case 6: return upd_short_block_m<6, Peel>(bn, k, alpha, a, lda, b, ldb, beta, cj, ldc);
    default: return upd_short_block_m<7, Peel>(bn, k, alpha, a, lda, b, ldb, beta, cj, ldc);
  }
}

// A few columns (fewer than eight) against many rows: every K group is
// applied to all the columns while its rows of A are in registers, so A is
// read once rather than once per column. Each element gets the sequence of
// the column form (the rows' order within a group and across columns never
// enters a sum); the def twin needs the same peel p in every column (C's
// columns on one 16-byte phase) and gives its peeled rows the split sums of
// the groups of eight.
template <int G, bool Peel>
QVN_SIMD_INLINE void few_cols_group(int64_t m, int64_t n, int64_t p, const float* const* ac, const float (*bs)[8],
                                    float* c, int64_t ldc) {
  v4 bv[7][G];
  for (int64_t j = 0; j < n; ++j)
    for (int t = 0; t < G; ++t) bv[j][t] = simd::broadcast<v4>(bs[j][t]);
  int64_t i = 0;
  if (Peel) {
    for (; i < p; ++i)
      for (int64_t j = 0; j < n; ++j) {
        float* cj = c + j * ldc;
        if (G == 8) {
          float t8[8];
          for (int q = 0; q < 8; ++q) t8[q] = ac[q][i] * bs[j][q];
          const float lo = (((cj[i] + t8[0]) + t8[1]) + t8[2]) + t8[3];
          const float hi = ((t8[4] + t8[5]) + t8[6]) + t8[7];
          cj[i] = hi + lo;
        } else {
          upd_one<G>(i, ac, bs[j], cj);
        }
      }
  }
  for (; i + 4 <= m; i += 4) {
    v4 av[G];
#pragma GCC unroll 8
    for (int t = 0; t < G; ++t) av[t] = simd::loadu<v4>(ac[t] + i);
    for (int64_t j = 0; j < n; ++j) {
      float* e = c + j * ldc + i;
      v4 cv = ld<Peel>(e);
#pragma GCC unroll 8
      for (int t = 0; t < G; ++t) cv = simd::add(cv, simd::mul(av[t], bv[j][t]));
      st<Peel>(e, cv);
    }
  }
  for (; i < m; ++i)
    for (int64_t j = 0; j < n; ++j) upd_one<G>(i, ac, bs[j], c + j * ldc);
}
template <bool Peel>
void nopack_n_few_cols(bool bn, int64_t m, int64_t n, int64_t k, float alpha, const float* a, int64_t lda,
                       const float* b, int64_t ldb, float beta, float* c, int64_t ldc, int64_t p) {
  for (int64_t j = 0; j < n; ++j) {
    if (beta == 0.0f)
      zero_column(m, c + j * ldc);
    else if (beta != 1.0f)
      scale_column<Peel>(m, beta, c + j * ldc);
  }
  const int64_t k4 = k & ~int64_t{3};
  auto step = [&](auto gc, int64_t k0) {
    constexpr int G = decltype(gc)::value;
    float bs[7][8];
    const float* ac[G];
    for (int t = 0; t < G; ++t) ac[t] = a + (k0 + t) * lda;
    for (int64_t j = 0; j < n; ++j)
      for (int t = 0; t < G; ++t) bs[j][t] = alpha * (bn ? b[k0 + t + j * ldb] : b[j + (k0 + t) * ldb]);
    few_cols_group<G, Peel>(m, n, p, ac, bs, c, ldc);
  };
  int64_t k0 = 0;
  for (; k0 + 8 <= k4; k0 += 8) step(std::integral_constant<int, 8>{}, k0);
  if (k4 & 4) step(std::integral_constant<int, 4>{}, k0), k0 += 4;
  if (k - k4 >= 2) step(std::integral_constant<int, 2>{}, k0), k0 += 2;
  if ((k - k4) & 1) step(std::integral_constant<int, 1>{}, k0);
}

template <bool Peel>
void nopack_n(bool bn, int64_t m, int64_t n, int64_t k, float alpha, const float* a, int64_t lda, const float* b,
              int64_t ldb, float beta, float* c, int64_t ldc) {
  int64_t j = 0;
  if (m >= 11 && n < 8) {
    // One peel for all columns (the def twin's vector loops then start on
    // the same row everywhere); the vector loops of every group size run
    // (m >= p + 8 for any p).
    const int64_t p = Peel ? peel_of(c) : 0;
    bool same = p >= 0;
    for (int64_t l = 1; Peel && same && l < n; ++l) same = peel_of(c + l * ldc) == p;
    if (same) return nopack_n_few_cols<Peel>(bn, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, p);
  }
  if (m < 8)
    for (; j + 4 <= n; j += 4)
      upd_short_block<Peel>(bn, m, k, alpha, a, lda, bn ? b + j * ldb : b + j, ldb, beta, c + j * ldc, ldc);
  for (; j < n; ++j) upd_column<Peel>(bn, m, k, alpha, a, lda, b, ldb, beta, c + j * ldc, j);
}

// ---- dot forms (transa not N) --------------------------------------------------------------------
QVN_SIMD_INLINE float hsum_0213(v4 v) {
  alignas(16) float l[4];
  simd::store(l, v);
  return (l[0] + l[2]) + (l[1] + l[3]);
}
QVN_SIMD_INLINE void dot_store(float* cij, float s, float alpha, float beta) {
  *cij = beta == 0.0f ? alpha * s : beta * *cij + alpha * s;
}

// Four rows (columns ar[r] of the stored A) against column bj of B: lane l
// of row r sums k = p + l, p + l + 4, ...; lane 0 starts from the first p
// terms (def twin only).
template <bool Aligned>
QVN_SIMD_INLINE void dot_quad(int64_t k, int64_t p, const float* const* ar, const float* bj, float* s) {
  v4 acc[4];
  for (int r = 0; r < 4; ++r) {
    float f = 0.0f;
    for (int64_t q = 0; q < p; ++q) f = f + ar[r][q] * bj[q];
    acc[r] = v4{_mm_set_ss(f)};
  }
  const int64_t e = k - ((k - p) & 3);
  for (int64_t q = p; q < e; q += 4) {
    const v4 bv = ld<Aligned>(bj + q);
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r) acc[r] = simd::add(acc[r], simd::mul(simd::loadu<v4>(ar[r] + q), bv));
  }
  for (int r = 0; r < 4; ++r) {
    float v = hsum_0213(acc[r]);
    for (int64_t q = e; q < k; ++q) v = v + ar[r][q] * bj[q];
    s[r] = v;
  }
}
// One row: lanes over k mod 8 in two vectors, added lanewise, then (0+2)+(1+3).
template <bool Aligned>
QVN_SIMD_INLINE float dot_row(int64_t k, int64_t p, const float* ai, const float* bj) {
  float f = 0.0f;
  for (int64_t q = 0; q < p; ++q) f = f + ai[q] * bj[q];
  v4 lo{_mm_set_ss(f)}, hi = simd::zero<v4>();
  const int64_t e = k - ((k - p) & 7);
  for (int64_t q = p; q < e; q += 8) {
    lo = simd::add(lo, simd::mul(simd::loadu<v4>(ai + q), ld<Aligned>(bj + q)));
    hi = simd::add(hi, simd::mul(simd::loadu<v4>(ai + q + 4), ld<Aligned>(bj + q + 4)));
  }
  float v = hsum_0213(simd::add(lo, hi));
  for (int64_t q = e; q < k; ++q) v = v + ai[q] * bj[q];
  return v;
}
QVN_SIMD_INLINE float dot_plain(int64_t k, const float* x, const float* y, int64_t incy) {
  float v = 0.0f;
  for (int64_t q = 0; q < k; ++q) v = v + x[q] * y[q * incy];
  return v;
}

// Rows of op(A) (stored columns of A) four at a time.
QVN_SIMD_INLINE v4 quad_of(const float* a0, int64_t lda, int64_t q) {
  return v4{_mm_setr_ps(a0[q], a0[q + lda], a0[q + 2 * lda], a0[q + 3 * lda])};
}
// Four K steps q0..q0+3 of four rows: four neighbours of each stored column
// of A, turned round so that av[t] holds the rows' values of step q0 + t.
QVN_SIMD_INLINE void quad_block(const float* a0, int64_t lda, int64_t q0, v4* av) {
  av[0] = simd::loadu<v4>(a0 + q0), av[1] = simd::loadu<v4>(a0 + lda + q0);
  av[2] = simd::loadu<v4>(a0 + 2 * lda + q0), av[3] = simd::loadu<v4>(a0 + 3 * lda + q0);
  _MM_TRANSPOSE4_PS(av[0].v, av[1].v, av[2].v, av[3].v);
}
// Short K: the four sums of a quad in the lanes of one vector (one lane
// per row), with exactly the order of dot_quad (or of the plain sum when
// plain): lane sums over k mod 4 from p on, the first p terms ahead of lane
// 0, combined (0 + 2) + (1 + 3), the last terms one by one. The per-element
// overhead of the K-lane form would outweigh a short sum. at holds op(A)
// turned round: step q of the quad's rows at at + q * ldt.
QVN_SIMD_INLINE v4 tn_quad_rows(int64_t k, int64_t p, bool plain, const float* at, int64_t ldt, const v4* bb) {
  auto term = [&](int64_t q) { return simd::mul(simd::load<v4>(at + q * ldt), bb[q]); };
  if (plain) {
    v4 acc = simd::zero<v4>();
    for (int64_t q = 0; q < k; ++q) acc = simd::add(acc, term(q));
    return acc;
  }
  v4 acc[4] = {simd::zero<v4>(), simd::zero<v4>(), simd::zero<v4>(), simd::zero<v4>()};
  for (int64_t q = 0; q < p; ++q) acc[0] = simd::add(acc[0], term(q));
  const int64_t e = k - ((k - p) & 3);
  for (int64_t q = p; q < e; q += 4)
    for (int t = 0; t < 4; ++t) acc[t] = simd::add(acc[t], term(q + t));
  v4 sv = simd::add(simd::add(acc[0], acc[2]), simd::add(acc[1], acc[3]));
  for (int64_t q = e; q < k; ++q) sv = simd::add(sv, term(q));
  return sv;
}

// Rows of A staged per chunk: op(A)(i0 + r, q) at at[q * k_chunk + r].
constexpr int64_t k_chunk = 128;

// The quads of rows [0, rows) of one column for a short K: KC > 0 fixes K
// at compile time (K below 8, where the whole problem comes here).
template <int KC>
QVN_SIMD_INLINE void tn_quads(int64_t k, int64_t p, bool plain, int64_t rows, const float* at, const float* bj,
                              float* cj, float alpha, float beta) {
  if (KC > 0) k = KC;
  v4 bb[KC > 0 ? KC : 32];
  for (int64_t q = 0; q < k; ++q) bb[q] = simd::broadcast<v4>(bj[q]);
  const v4 al = simd::broadcast<v4>(alpha), bt = simd::broadcast<v4>(beta);
  for (int64_t r = 0; r < rows; r += 4) {
    const v4 sv = simd::mul(al, tn_quad_rows(k, p, plain, at + r, k_chunk, bb));
    float* cq = cj + r;
    simd::storeu(cq, beta == 0.0f ? sv : simd::add(simd::mul(bt, simd::loadu<v4>(cq)), sv));
  }
}
inline void tn_quads_short(int64_t k, int64_t p, bool plain, int64_t rows, const float* at, const float* bj,
                           float* cj, float alpha, float beta) {
  switch (k) {
    case 1: return tn_quads<1>(k, p, plain, rows, at, bj, cj, alpha, beta);
    case 2: return tn_quads<2>(k, p, plain, rows, at, bj, cj, alpha, beta);
    case 3: return tn_quads<3>(k, p, plain, rows, at, bj, cj, alpha, beta);
    case 4: return tn_quads<4>(k, p, plain, rows, at, bj, cj, alpha, beta);
    case 5: return tn_quads<5>(k, p, plain, rows, at, bj, cj, alpha, beta);
    case 6: return tn_quads<6>(k, p, plain, rows, at, bj, cj, alpha, beta);
    case 7: return tn_quads<7>(k, p, plain, rows, at, bj, cj, alpha, beta);
    default: return tn_quads<0>(k, p, plain, rows, at, bj, cj, alpha, beta);
  }
}

// op(A) rows [i0, i0 + rows) (rows a multiple of 4), steps [0, k), turned
// round into at.
inline void tn_stage(const float* a, int64_t lda, int64_t i0, int64_t rows, int64_t k, float* at) {
  for (int64_t r = 0; r < rows; r += 4) {
    const float* a0 = a + (i0 + r) * lda;
    int64_t q = 0;
    for (; q + 4 <= k; q += 4) {
      v4 av[4];
      quad_block(a0, lda, q, av);
      for (int t = 0; t < 4; ++t) simd::store(at + (q + t) * k_chunk + r, av[t]);
    }
    for (; q < k; ++q) simd::store(at + q * k_chunk + r, quad_of(a0, lda, q));
  }
}

template <bool Peel>
void nopack_tn(int64_t m, int64_t n, int64_t k, float alpha, const float* a, int64_t lda, const float* b,
               int64_t ldb, float beta, float* c, int64_t ldc) {
  const int64_t m4 = m & ~int64_t{3};
  // Below this K a quad's sums go one per lane.
  constexpr int64_t k_short = 32;
  if (k < k_short && m4 > 0) {
    // Chunks of rows of A turned round once, on the stack, for all columns.
    alignas(16) float at[k_short * k_chunk];
    for (int64_t i0 = 0; i0 < m4; i0 += k_chunk) {
      const int64_t rows = m4 - i0 < k_chunk ? m4 - i0 : k_chunk;
      tn_stage(a, lda, i0, rows, k, at);
      for (int64_t j = 0; j < n; ++j) {
        const float* bj = b + j * ldb;
        const int64_t p = Peel ? peel_of(bj) : 0;
        tn_quads_short(k, p, p < 0 || k < 4 || k < p + 4, rows, at, bj, c + j * ldc + i0, alpha, beta);
      }
    }
  }
  for (int64_t j = 0; j < n; ++j) {
    float* cj = c + j * ldc;
    const float* bj = b + j * ldb;
    const int64_t p = Peel ? peel_of(bj) : 0;
    const bool aligned = Peel && p >= 0;
    int64_t i = k < k_short ? m4 : 0;
    for (; i < m4; i += 4) {
      const float* ar[4] = {a + i * lda, a + (i + 1) * lda, a + (i + 2) * lda, a + (i + 3) * lda};
      float s[4];
      if (p < 0 || k < 4 || k < p + 4) {
        for (int r = 0; r < 4; ++r) s[r] = dot_plain(k, ar[r], bj, 1);
      } else if (aligned) {
        dot_quad<true>(k, p, ar, bj, s);
      } else {
        dot_quad<false>(k, 0, ar, bj, s);
      }
      for (int r = 0; r < 4; ++r) dot_store(cj + i + r, s[r], alpha, beta);
    }
    for (; i < m; ++i) {
      const float* ai = a + i * lda;
      float s;
      if (p < 0 || k < 8 || k < p + 8)
        s = dot_plain(k, ai, bj, 1);
      else
        s = aligned ? dot_row<true>(k, p, ai, bj) : dot_row<false>(k, 0, ai, bj);
      dot_store(cj + i, s, alpha, beta);
    }
  }
}

// Both transposed: one running sum per element in ascending k; the quads
// of rows carry their four sums in the lanes of one vector, alpha applied
// to the vector of sums. Columns go four at a time, so that each K step
// reads four neighbours of one row of the stored B (one cache line) for all
// the rows at hand; a column's sums do not depend on its neighbours.
QVN_SIMD_INLINE void quad_store(float* cq, v4 sums, v4 al, float beta) {
  alignas(16) float s[4];
  simd::store(s, simd::mul(al, sums));
  for (int r = 0; r < 4; ++r) cq[r] = beta == 0.0f ? s[r] : beta * cq[r] + s[r];
}

inline void nopack_tt(int64_t m, int64_t n, int64_t k, float alpha, const float* a, int64_t lda, const float* b,
                      int64_t ldb, float beta, float* c, int64_t ldc) {
  const int64_t m4 = m & ~int64_t{3}, n4 = n & ~int64_t{3};
  const v4 al = simd::broadcast<v4>(alpha);
  for (int64_t j = 0; j < n4; j += 4) {
    const float* bj = b + j;  // op(B)(q, j + l) = bj[l + q * ldb]
    int64_t i = 0;
    for (; i < m4; i += 4) {
      const float* a0 = a + i * lda;
      v4 acc[4] = {simd::zero<v4>(), simd::zero<v4>(), simd::zero<v4>(), simd::zero<v4>()};
      auto step = [&](v4 av, int64_t q) {
        const float* bq = bj + q * ldb;
#pragma GCC unroll 4
        for (int l = 0; l < 4; ++l) acc[l] = simd::add(acc[l], simd::mul(av, simd::broadcast<v4>(bq[l])));
      };
      int64_t q = 0;
      for (; q + 4 <= k; q += 4) {
        v4 av[4];
        quad_block(a0, lda, q, av);
        for (int t = 0; t < 4; ++t) step(av[t], q + t);
      }
      for (; q < k; ++q) step(quad_of(a0, lda, q), q);
      for (int l = 0; l < 4; ++l) quad_store(c + i + (j + l) * ldc, acc[l], al, beta);
    }
    // The last one to three rows together, four columns in the lanes.
    const int64_t rest = m - i;
    if (rest > 0) {
      v4 acc[3] = {simd::zero<v4>(), simd::zero<v4>(), simd::zero<v4>()};
      for (int64_t q = 0; q < k; ++q) {
        const v4 bv = simd::loadu<v4>(bj + q * ldb);
        for (int64_t r = 0; r < rest; ++r)
          acc[r] = simd::add(acc[r], simd::mul(simd::broadcast<v4>(a[(i + r) * lda + q]), bv));
      }
      for (int64_t r = 0; r < rest; ++r) {
        alignas(16) float s[4];
        simd::store(s, acc[r]);
        for (int l = 0; l < 4; ++l) dot_store(c + i + r + (j + l) * ldc, s[l], alpha, beta);
      }
    }
  }
  // The last one to three columns together, two quads at a time, so that
  // each block of A turned round serves all of them.
  const int64_t nr = n - n4;
  int64_t i = 0;
  if (nr > 0) {
    const float* bl = b + n4;  // op(B)(q, n4 + l) = bl[l + q * ldb]
    for (; i + 8 <= m4; i += 8) {
      v4 acc[3][2] = {{simd::zero<v4>(), simd::zero<v4>()},
                      {simd::zero<v4>(), simd::zero<v4>()},
                      {simd::zero<v4>(), simd::zero<v4>()}};
      int64_t q = 0;
      for (; q + 4 <= k; q += 4) {
        v4 av[2][4];
        quad_block(a + i * lda, lda, q, av[0]);
        quad_block(a + (i + 4) * lda, lda, q, av[1]);
        for (int t = 0; t < 4; ++t)
          for (int64_t l = 0; l < nr; ++l) {
            const v4 bv = simd::broadcast<v4>(bl[l + (q + t) * ldb]);
            acc[l][0] = simd::add(acc[l][0], simd::mul(av[0][t], bv));
            acc[l][1] = simd::add(acc[l][1], simd::mul(av[1][t], bv));
          }
      }
      for (; q < k; ++q) {
        const v4 a0 = quad_of(a + i * lda, lda, q), a1 = quad_of(a + (i + 4) * lda, lda, q);
        for (int64_t l = 0; l < nr; ++l) {
          const v4 bv = simd::broadcast<v4>(bl[l + q * ldb]);
          acc[l][0] = simd::add(acc[l][0], simd::mul(a0, bv));
          acc[l][1] = simd::add(acc[l][1], simd::mul(a1, bv));
        }
      }
      for (int64_t l = 0; l < nr; ++l) {
        quad_store(c + i + (n4 + l) * ldc, acc[l][0], al, beta);
        quad_store(c + i + 4 + (n4 + l) * ldc, acc[l][1], al, beta);
      }
    }
  }
  for (int64_t j = n4; j < n; ++j) {
    float* cj = c + j * ldc;
    const float* bj = b + j;
    int64_t r = i;
    for (; r < m4; r += 4) {
      const float* a0 = a + r * lda;
      v4 acc = simd::zero<v4>();
      int64_t q = 0;
      for (; q + 4 <= k; q += 4) {
        v4 av[4];
        quad_block(a0, lda, q, av);
        for (int t = 0; t < 4; ++t) acc = simd::add(acc, simd::mul(av[t], simd::broadcast<v4>(bj[(q + t) * ldb])));
      }
      for (; q < k; ++q) acc = simd::add(acc, simd::mul(quad_of(a0, lda, q), simd::broadcast<v4>(bj[q * ldb])));
      quad_store(cj + r, acc, al, beta);
    }
    for (; r < m; ++r) dot_store(cj + r, dot_plain(k, a + r * lda, bj, ldb), alpha, beta);
  }
}

// C := alpha*op(A)*op(B) + beta*C straight from the caller's arrays.
template <bool Peel>
void nopack(const char* transa, const char* transb, const int64_t* m_p, const int64_t* n_p, const int64_t* k_p,
            const float* alpha_p, const float* a, const int64_t* lda_p, const float* b, const int64_t* ldb_p,
            const float* beta_p, float* c, const int64_t* ldc_p) {
  // A negative K reads as an empty inner dimension (C := beta*C), never as
  // a count of steps.
  const int64_t m = *m_p, n = *n_p, k = *k_p > 0 ? *k_p : 0;
  if (n <= 0 || m <= 0) return;
  const bool bn = l3::letter_is_n(transb);
  if (l3::letter_is_n(transa))
    nopack_n<Peel>(bn, m, n, k, *alpha_p, a, *lda_p, b, *ldb_p, *beta_p, c, *ldc_p);
  else if (bn)
    nopack_tn<Peel>(m, n, k, *alpha_p, a, *lda_p, b, *ldb_p, *beta_p, c, *ldc_p);
  else
    nopack_tt(m, n, k, *alpha_p, a, *lda_p, b, *ldb_p, *beta_p, c, *ldc_p);
}

}  // namespace sclassic
QVN_TARGET_NS_END

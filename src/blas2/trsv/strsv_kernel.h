// The STRSV diagonal-block kernels of every target, as templates over a
// small policy per target (see the strsv_<target>.cpp files).
//
// Op N (column form): x(j) is divided first, then subtracted from every row
// on the far side of the diagonal; each x(i) receives its terms column by
// column in solve order, so the traversal (widths, peels, masks) never
// changes a bit, only whether the multiply-subtract is fused does.
//
// Op T (dot form): each x(j) is reduced over the rows already solved. The
// stride-one path takes columns in pairs that share their loads of x, with
// lane accumulators whose widths, chunking and folds each target fixes; the
// general path takes one column at a time. The policies say which scheme.
#pragma once

#include <cstdint>

#include "blas2/level2.h"
#include "blas2/trsv/trsv.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace strsv_k {

// Traversal of the op N far-side rows, stride one.
enum class ncol {
  peel,   // to the next 16-byte boundary of x, then 8 rows as two 4-lane steps
  eight,  // 8 rows as two 4-lane steps from the first row
  avx2,   // 16 rows as two 8-lane steps, then 4 rows, then single rows
  z16,    // 16 lanes, then one masked step
  z32,    // 32 rows as two 16-lane steps, then one or two masked steps
};
// Op T stride-one scheme.
enum class tdot {
  peel4,       // peeled to a 16-byte boundary, 4-lane dots
  lane4,       // 4-lane dots from the first row
  lane8,       // 8-lane dots
  lane8_step,  // 8-lane dots (first column fused) and the eight-row step
  z16a,        // 16-lane accumulators added to x(j), halving fold
  z16b,        // the same, many-core fold, lone column's halves joined late
};
// Op T general-increment scheme.
enum class tgen {
  chain,     // eight scalar accumulators, left-to-right fold
  gather4,   // 4-lane dot with x fetched lane by lane
  gather8,   // 8-lane dot with x fetched lane by lane
  avx2,      // upper: fused 8-lane gathered dot; lower: fused chain
  zchain,    // fused eight-accumulator chain, pairwise fold
  zgather,   // 16-lane hardware gathers, many-core fold
};

using simd::ld;
using simd::st;

// ---- arithmetic steps ------------------------------------------------------

#ifdef __FMA__
QVN_SIMD_INLINE float sfnma(float a, float b, float c) {
  return _mm_cvtss_f32(_mm_fnmadd_ss(_mm_set_ss(a), _mm_set_ss(b), _mm_set_ss(c)));
}
QVN_SIMD_INLINE simd::f32x4 fnma(simd::f32x4 a, simd::f32x4 b, simd::f32x4 c) {
  return {_mm_fnmadd_ps(a.v, b.v, c.v)};
}
QVN_SIMD_INLINE simd::f32x8 fnma(simd::f32x8 a, simd::f32x8 b, simd::f32x8 c) {
  return {_mm256_fnmadd_ps(a.v, b.v, c.v)};
}
#else
// Never defined: only the fused policies name them.
float sfnma(float, float, float);
simd::f32x4 fnma(simd::f32x4, simd::f32x4, simd::f32x4);
#ifdef __AVX__
simd::f32x8 fnma(simd::f32x8, simd::f32x8, simd::f32x8);
#endif
#endif

// s - a*b: one rounding when fused, else a rounded product and difference.
template <bool F>
QVN_SIMD_INLINE float msub(float s, float a, float b) {
  if constexpr (F)
    return sfnma(a, b, s);
  else
    return s - a * b;
}
template <bool F, class V>
QVN_SIMD_INLINE V vmsub(V s, V a, V b) {
  if constexpr (F)
    return fnma(a, b, s);
  else
    return simd::sub(s, simd::mul(a, b));
}

// s in lane 0, +0 in the others.
template <class V> V lane0(float s);
template <> QVN_SIMD_INLINE simd::f32x4 lane0<simd::f32x4>(float s) { return {_mm_set_ss(s)}; }
#ifdef __AVX__
template <> QVN_SIMD_INLINE simd::f32x8 lane0<simd::f32x8>(float s) {
  return {_mm256_setr_ps(s, 0, 0, 0, 0, 0, 0, 0)};
}
#endif

// Lanes in reverse order.
QVN_SIMD_INLINE simd::f32x4 rev(simd::f32x4 v) { return {_mm_shuffle_ps(v.v, v.v, 0x1B)}; }
#ifdef __AVX__
QVN_SIMD_INLINE simd::f32x8 rev(simd::f32x8 v) {
  const __m256 r = _mm256_permute_ps(v.v, 0x1B);
  return {_mm256_permute2f128_ps(r, r, 1)};
}
#endif

// Lane l from p[l*step], one element at a time.
template <class V>
QVN_SIMD_INLINE V fetch(const float* p, int64_t step) {
  alignas(32) float t[V::lanes];
  for (int l = 0; l < V::lanes; ++l) t[l] = ld(p + l * step);
  return simd::load<V>(t);
}

template <class V>
QVN_SIMD_INLINE V ldv(const float* p, bool aligned) {
  return aligned ? simd::load<V>(p) : simd::loadu<V>(p);
}

// ---- op N -----------------------------------------------------------------

// xs[i] -= as[i]*xj for the L far-side rows of one column, stride one.
template <class P>
QVN_SIMD_INLINE void n_rows(float* xs, const float* as, int64_t L, float xj) {
  constexpr bool F = P::nfused;
  int64_t i = 0;
  if constexpr (P::nk == ncol::peel || P::nk == ncol::eight) {
    using V = simd::f32x4;
    bool vec = true, ax = false, aa = false;
    if constexpr (P::nk == ncol::peel) {
      const uintptr_t ad = reinterpret_cast<uintptr_t>(xs);
      vec = L >= 8 && ad % 4 == 0;
      if (vec) {
        const int64_t p = static_cast<int64_t>((16 - ad % 16) % 16 / 4);
        for (; i < p; ++i) st(xs + i, msub<F>(ld(xs + i), ld(as + i), xj));
        vec = L >= p + 8;
        ax = P::aligned;
        aa = P::aligned && reinterpret_cast<uintptr_t>(as + i) % 16 == 0;
      }
    }
    if (vec) {
      const V b = simd::broadcast<V>(xj);
      for (; i + 8 <= L; i += 8) {
        const V x0 = vmsub<F>(ldv<V>(xs + i, ax), ldv<V>(as + i, aa), b);
        const V x1 = vmsub<F>(ldv<V>(xs + i + 4, ax), ldv<V>(as + i + 4, aa), b);
        simd::storeu(xs + i, x0);
        simd::storeu(xs + i + 4, x1);
      }
    }
  } else if constexpr (P::nk == ncol::avx2) {
    using V8 = typename P::V8;
    using V4 = simd::f32x4;
    const V8 b8 = simd::broadcast<V8>(xj);
    for (; i + 16 <= L; i += 16) {
      const V8 x0 = vmsub<F>(simd::loadu<V8>(xs + i), simd::loadu<V8>(as + i), b8);
      const V8 x1 = vmsub<F>(simd::loadu<V8>(xs + i + 8), simd::loadu<V8>(as + i + 8), b8);
      simd::storeu(xs + i, x0);
      simd::storeu(xs + i + 8, x1);
    }
    const V4 b4 = simd::broadcast<V4>(xj);
    for (; i + 4 <= L; i += 4)
      simd::storeu(xs + i, vmsub<F>(simd::loadu<V4>(xs + i), simd::loadu<V4>(as + i), b4));
  }
#ifdef __AVX512F__
  else if constexpr (P::nk == ncol::z16 || P::nk == ncol::z32) {
    const __m512 b = _mm512_set1_ps(xj);
    if constexpr (P::nk == ncol::z32) {
      for (; i + 32 <= L; i += 32) {
        const __m512 x0 = _mm512_fnmadd_ps(_mm512_loadu_ps(as + i), b, _mm512_loadu_ps(xs + i));
        const __m512 x1 =
            _mm512_fnmadd_ps(_mm512_loadu_ps(as + i + 16), b, _mm512_loadu_ps(xs + i + 16));
        _mm512_storeu_ps(xs + i, x0);
        _mm512_storeu_ps(xs + i + 16, x1);
      }
    } else {
      for (; i + 16 <= L; i += 16)
        _mm512_storeu_ps(xs + i, _mm512_fnmadd_ps(_mm512_loadu_ps(as + i), b,
                                                  _mm512_loadu_ps(xs + i)));
    }
    for (; i < L; i += 16) {
      const __mmask16 k = simd::lead_mask16(L - i < 16 ? L - i : 16);
      const __m512 r = _mm512_fnmadd_ps(_mm512_maskz_loadu_ps(k, as + i), b,
                                        _mm512_maskz_loadu_ps(k, xs + i));
      _mm512_mask_storeu_ps(xs + i, k, r);
    }
  }
#endif
  for (; i < L; ++i) st(xs + i, msub<F>(ld(xs + i), ld(as + i), xj));
}

#ifdef __AVX512F__
// Op N at stride one for blocks of up to 32: the block's x stays in two
// registers (lane l of the second holds entry 16 + l) from the first load to
// the last store, so no column waits for the store of the one before. Each
// entry still receives x(j) / A(j,j) and the fused x(i) - A(i,j)*x(j) in
// column order, exactly as the column sweep through memory gives it.
// One column j (from 0) whose entry sits in register H.
template <bool Upper, bool Unit, int H>
QVN_SIMD_INLINE void zn_column(int64_t nb, int64_t j, const float* col, __m512& r0, __m512& r1) {
  auto lead = [](int64_t k) { return simd::lead_mask16(k < 0 ? 0 : k > 16 ? 16 : k); };
  __m512& rh = H ? r1 : r0;
  __m512 xb = _mm512_permutexvar_ps(_mm512_set1_epi32(static_cast<int>(j & 15)), rh);
  if (!Unit) {
    xb = _mm512_set1_ps(_mm512_cvtss_f32(xb) / simd::ld(col + j));
    rh = _mm512_mask_mov_ps(rh, static_cast<__mmask16>(1u << (j & 15)), xb);
  }
  // Far-side rows in each register: upper rows below j, lower rows after j
  // up to nb - 1.
  const __mmask16 m0 = Upper ? lead(j) : static_cast<__mmask16>(lead(nb) & ~lead(j + 1));
  const __mmask16 m1 = Upper ? lead(j - 16) : static_cast<__mmask16>(lead(nb - 16) & ~lead(j - 15));
  if (m0) r0 = _mm512_mask3_fnmadd_ps(_mm512_maskz_loadu_ps(m0, col), xb, r0, m0);
  if (m1) r1 = _mm512_mask3_fnmadd_ps(_mm512_maskz_loadu_ps(m1, col + 16), xb, r1, m1);
}

template <bool Upper, bool Unit>
QVN_SIMD_INLINE void zn_in_registers(int64_t nb, const float* a, int64_t lda, float* x) {
  const __mmask16 k0 = simd::lead_mask16(nb < 16 ? nb : 16);
  const __mmask16 k1 = simd::lead_mask16(nb > 16 ? nb - 16 : 0);
  __m512 r0 = _mm512_maskz_loadu_ps(k0, x), r1 = _mm512_maskz_loadu_ps(k1, x + 16);
  if (Upper) {
    for (int64_t j = nb - 1; j >= 16; --j) zn_column<Upper, Unit, 1>(nb, j, a + j * lda, r0, r1);
    for (int64_t j = (nb < 16 ? nb : 16) - 1; j >= 0; --j)
      zn_column<Upper, Unit, 0>(nb, j, a + j * lda, r0, r1);
  } else {
    for (int64_t j = 0; j < nb && j < 16; ++j) zn_column<Upper, Unit, 0>(nb, j, a + j * lda, r0, r1);
    for (int64_t j = 16; j < nb; ++j) zn_column<Upper, Unit, 1>(nb, j, a + j * lda, r0, r1);
  }
  _mm512_mask_storeu_ps(x, k0, r0);
  _mm512_mask_storeu_ps(x + 16, k1, r1);
}
#endif

template <class P, bool Upper, bool Unit>
void kn(const int64_t* nbp, const float* a, const int64_t* ldap, float* x, const int64_t* incp) {
  const int64_t nb = *nbp, lda = *ldap, inc = *incp;
  if (nb <= 0) return;
  constexpr bool F = P::nfused;
#ifdef __AVX512F__
  if constexpr (P::nk == ncol::z16 || P::nk == ncol::z32) {
    if (inc == 1 && nb <= 32) {
      zn_in_registers<Upper, Unit>(nb, a, lda, x);
      return;
    }
  }
#endif
  auto A = [&](int64_t i, int64_t k) { return a + (i - 1) + (k - 1) * lda; };
  auto X = [&](int64_t i) { return x + (i - 1) * inc; };
  for (int64_t c = 0; c < nb; ++c) {
    const int64_t j = Upper ? nb - c : c + 1;
    if (!Unit) st(X(j), ld(X(j)) / ld(A(j, j)));
    const float xj = ld(X(j));
    const int64_t L = Upper ? j - 1 : nb - j;
    if (L == 0) continue;
    if (inc == 1) {
      if (Upper)
        n_rows<P>(X(1), A(1, j), L, xj);
      else
        n_rows<P>(X(j + 1), A(j + 1, j), L, xj);
    } else {
      // Two rows per step moving away from the diagonal.
      const int64_t dir = Upper ? -1 : 1;
      int64_t i = j + dir, left = L;
      for (; left >= 2; left -= 2, i += 2 * dir) {
        const float x0 = msub<F>(ld(X(i)), ld(A(i, j)), xj);
        const float x1 = msub<F>(ld(X(i + dir)), ld(A(i + dir, j)), xj);
        st(X(i), x0);
        st(X(i + dir), x1);
      }
      if (left) st(X(i), msub<F>(ld(X(i)), ld(A(i, j)), xj));
    }
  }
}

// ---- op T, stride one, the SSE and AVX schemes ----------------------------

// Chunk part of the lane dot with two accumulators: s goes into lane 0,
// chunks of 2W rows (lane l takes rows 2Wg+l into P and 2Wg+W+l into Q),
// then P+Q folded by halves. Returns the rows used (0: s untouched).
template <class V, bool F>
QVN_SIMD_INLINE int64_t dot2(const float* ac, const float* xs, int64_t cnt, float& s, bool aa,
                             bool ax) {
  constexpr int W = V::lanes;
  const int64_t G = cnt / (2 * W);
  if (G == 0) return 0;
  V p = lane0<V>(s), q = simd::zero<V>();
  for (int64_t g = 0; g < G; ++g) {
    const float* ap = ac + 2 * W * g;
    const float* xp = xs + 2 * W * g;
    p = vmsub<F>(p, ldv<V>(ap, aa), ldv<V>(xp, ax));
    q = vmsub<F>(q, ldv<V>(ap + W, aa), ldv<V>(xp + W, ax));
  }
  s = simd::hsum<simd::hs_halves>(simd::add(p, q));
  return 2 * W * G;
}

// A pair of columns over the same rows: LD(W, 2, F1) on column a1 and
// LD(W, 1, F2) on column a2, sharing the loads of x.
template <class V, bool F1, bool F2>
QVN_SIMD_INLINE int64_t dot_pair(const float* a1, const float* a2, const float* xs, int64_t cnt,
                                 float& u, float& v, bool a1al, bool a2al, bool xal) {
  constexpr int W = V::lanes;
  const int64_t G = cnt / (2 * W);
  if (G == 0) return 0;
  V p = lane0<V>(u), q = simd::zero<V>(), r = lane0<V>(v);
  for (int64_t g = 0; g < G; ++g) {
    const int64_t o = 2 * W * g;
    const V xl = ldv<V>(xs + o, xal), xh = ldv<V>(xs + o + W, xal);
    p = vmsub<F1>(p, ldv<V>(a1 + o, a1al), xl);
    q = vmsub<F1>(q, ldv<V>(a1 + o + W, a1al), xh);
    r = vmsub<F2>(r, ldv<V>(a2 + o, a2al), xl);
    r = vmsub<F2>(r, ldv<V>(a2 + o + W, a2al), xh);
  }
  u = simd::hsum<simd::hs_halves>(simd::add(p, q));
  v = simd::hsum<simd::hs_halves>(r);
  return 2 * W * G;
}

QVN_SIMD_INLINE float chain_from(const float* ac, const float* xs, int64_t from, int64_t cnt,
                                 float s) {
  for (int64_t q = from; q < cnt; ++q) s = msub<false>(s, ld(ac + q), ld(xs + q));
  return s;
}

// Rows taken one at a time before the 16-byte-aligned lane dot (all rows
// when the vector loop cannot start).
QVN_SIMD_INLINE int64_t peel_count(int64_t m, const void* ref) {
  const uintptr_t b = reinterpret_cast<uintptr_t>(ref);
  if (m < 8 || b % 4 != 0) return m;
  const int64_t p = b % 16 == 0 ? 0 : static_cast<int64_t>((16 - b % 16) / 4);
  return m < p + 8 ? m : p;
}

template <class P>
QVN_SIMD_INLINE bool al16(const void* p) {
  return P::aligned && reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

// Column j (first of a pair, a1) and j' (a2) over the m rows at xs.
template <class P>
QVN_SIMD_INLINE void t_pair_sums(const float* a1, const float* a2, const float* xs, int64_t m,
                                 float& u, float& v) {
  using VT = typename P::VT;
  int64_t pos = 0;
  if constexpr (P::tk == tdot::peel4) {
    const int64_t p = m > 0 ? peel_count(m, a2) : 0;
    for (; pos < p; ++pos) {
      const float xv = ld(xs + pos);
      u = msub<false>(u, ld(a1 + pos), xv);
      v = msub<false>(v, ld(a2 + pos), xv);
    }
    pos += dot_pair<VT, false, false>(a1 + pos, a2 + pos, xs + pos, m - pos, u, v,
                                      al16<P>(a1 + pos), al16<P>(a2 + pos), al16<P>(xs + pos));
  } else if constexpr (P::tk == tdot::lane8_step) {
    pos = dot_pair<VT, true, false>(a1, a2, xs, m, u, v, false, false, false);
    if (m - pos >= 8) {
      dot2<simd::f32x4, false>(a1 + pos, xs + pos, 8, u, false, false);
      dot2<simd::f32x4, false>(a2 + pos, xs + pos, 8, v, false, false);
      pos += 8;
    }
  } else {
    pos = dot_pair<VT, false, false>(a1, a2, xs, m, u, v, false, false, false);
  }
  for (; pos < m; ++pos) {
    const float xv = ld(xs + pos);
    u = msub<false>(u, ld(a1 + pos), xv);
    v = msub<false>(v, ld(a2 + pos), xv);
  }
}

template <class P>
QVN_SIMD_INLINE float t_lone_sum(const float* ac, const float* xs, int64_t m, float s) {
  using VT = typename P::VT;
  int64_t pos = 0;
  if constexpr (P::tk == tdot::peel4) {
    const int64_t p = m > 0 ? peel_count(m, xs) : 0;
    s = chain_from(ac, xs, 0, p, s);
    pos = p + dot2<VT, false>(ac + p, xs + p, m - p, s, al16<P>(ac + p), al16<P>(xs + p));
  } else {
    pos = dot2<VT, P::tk == tdot::lane8_step>(ac, xs, m, s, false, false);
  }
  return chain_from(ac, xs, pos, m, s);
}

#ifdef __AVX512F__
// ---- op T, stride one, the AVX-512 schemes --------------------------------

// The folds of a 16-lane accumulator, in registers. Both first add lane i
// and lane i + 8. Order A then halves again: u(i) = t(i) + t(i+4), and
// (u0 + u2) + (u1 + u3). Order B pairs outside-in:
// ((t0 + t6) + (t2 + t4)) + ((t1 + t7) + (t3 + t5)).
template <class P>
QVN_SIMD_INLINE float zfold(__m512 v) {
  const __m256 lo = _mm512_castps512_ps256(v);
  const __m256 hi = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1));
  const __m256 t = _mm256_add_ps(lo, hi);
  __m128 q;
  if constexpr (P::tk == tdot::z16a) {
    q = _mm_add_ps(_mm256_castps256_ps128(t), _mm256_extractf128_ps(t, 1));
  } else {
    const __m256 m = _mm256_permutevar8x32_ps(t, _mm256_setr_epi32(6, 7, 4, 5, 2, 3, 0, 1));
    q = _mm256_castps256_ps128(_mm256_add_ps(t, m));  // t0+t6, t1+t7, t2+t4, t3+t5
  }
  const __m128 r = _mm_add_ps(q, _mm_movehl_ps(q, q));
  return _mm_cvtss_f32(_mm_add_ss(r, _mm_shuffle_ps(r, r, 1)));
}

// Sums S (column a1) and Q (column a2) over m rows, accumulators from +0.
template <class P>
QVN_SIMD_INLINE void zt_pair_sums(const float* a1, const float* a2, const float* xs, int64_t m,
                                  float& su, float& sv) {
  __m512 plo = _mm512_setzero_ps(), phi = plo, q = plo;
  int64_t o = 0;
  for (; o + 32 <= m; o += 32) {
    const __m512 x1 = _mm512_loadu_ps(xs + o), x2 = _mm512_loadu_ps(xs + o + 16);
    q = _mm512_fnmadd_ps(x1, _mm512_loadu_ps(a2 + o), q);
    plo = _mm512_fnmadd_ps(x1, _mm512_loadu_ps(a1 + o), plo);
    phi = _mm512_fnmadd_ps(x2, _mm512_loadu_ps(a1 + o + 16), phi);
    q = _mm512_fnmadd_ps(x2, _mm512_loadu_ps(a2 + o + 16), q);
  }
  if (o > 0) plo = _mm512_add_ps(plo, phi);
  for (; o < m; o += 16) {
    const __mmask16 k = simd::lead_mask16(m - o < 16 ? m - o : 16);
    const __m512 xv = _mm512_maskz_loadu_ps(k, xs + o);
    plo = _mm512_mask3_fnmadd_ps(xv, _mm512_maskz_loadu_ps(k, a1 + o), plo, k);
    q = _mm512_mask3_fnmadd_ps(xv, _mm512_maskz_loadu_ps(k, a2 + o), q, k);
  }
  su = zfold<P>(plo);
  sv = zfold<P>(q);
}

template <class P>
QVN_SIMD_INLINE float zt_lone_sum(const float* ac, const float* xs, int64_t m) {
  __m512 plo = _mm512_setzero_ps(), phi = plo;
  int64_t o = 0;
  for (; o + 32 <= m; o += 32) {
    plo = _mm512_fnmadd_ps(_mm512_loadu_ps(xs + o), _mm512_loadu_ps(ac + o), plo);
    phi = _mm512_fnmadd_ps(_mm512_loadu_ps(xs + o + 16), _mm512_loadu_ps(ac + o + 16), phi);
  }
  const bool chunks = o > 0;
  if (chunks && P::tk == tdot::z16a) plo = _mm512_add_ps(plo, phi);
  for (; o < m; o += 16) {
    const __mmask16 k = simd::lead_mask16(m - o < 16 ? m - o : 16);
    plo = _mm512_mask3_fnmadd_ps(_mm512_maskz_loadu_ps(k, xs + o), _mm512_maskz_loadu_ps(k, ac + o),
                                 plo, k);
  }
  if (chunks && P::tk == tdot::z16b) plo = _mm512_add_ps(plo, phi);
  return zfold<P>(plo);
}

// The many-core general path: x fetched 16 lanes at a time by gathers, lane
// l at base + l*step elements; k the active lanes (the others read nothing
// and are +0).
QVN_SIMD_INLINE __m512 zgather(const float* base, int64_t step, __mmask16 k) {
  if (step * 4 <= 0x8888888 && step * 4 >= -0x8888888) {
    const __m512i idx = _mm512_mullo_epi32(
        _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
        _mm512_set1_epi32(static_cast<int32_t>(step)));
    return _mm512_mask_i32gather_ps(_mm512_setzero_ps(), k, idx, base, 4);
  }
  // Offsets beyond 32 bits: two gathers of eight lanes with 64-bit offsets.
  alignas(64) int64_t off[16];
  for (int l = 0; l < 16; ++l) off[l] = l * step;
  const __m512i lo = _mm512_load_si512(off), hi = _mm512_load_si512(off + 8);
  const __m256 g0 = _mm512_mask_i64gather_ps(_mm256_setzero_ps(), static_cast<__mmask8>(k), lo,
                                             base, 4);
  const __m256 g1 = _mm512_mask_i64gather_ps(_mm256_setzero_ps(), static_cast<__mmask8>(k >> 8),
                                             hi, base, 4);
  return _mm512_castpd_ps(
      _mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(g0)), _mm256_castps_pd(g1), 1));
}
#endif

// ---- op T ------------------------------------------------------------------

#ifdef __AVX512F__
// Op T at stride one for blocks of up to 32, x kept in two registers r0 and
// r1 (entry r in lane r mod 16 of register r / 16). The far-side rows of a
// column never reach 32, so the sums are the masked 16-lane steps alone:
// step s takes positions 16s + l in lane l, fetched from the registers by a
// two-register permute, exactly the lanes the loads from memory would fill.
template <class P, bool Upper, bool Unit>
QVN_SIMD_INLINE void zt_in_registers(int64_t nb, const float* a, int64_t lda, float* x) {
  auto lead = [](int64_t k) { return simd::lead_mask16(k < 0 ? 0 : k > 16 ? 16 : k); };
  const __mmask16 k0 = lead(nb), k1 = lead(nb - 16);
  __m512 r0 = _mm512_maskz_loadu_ps(k0, x), r1 = _mm512_maskz_loadu_ps(k1, x + 16);
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  auto get = [&](int64_t r) {
    return _mm512_cvtss_f32(
        _mm512_permutex2var_ps(r0, _mm512_set1_epi32(static_cast<int>(r)), r1));
  };
  auto put = [&](int64_t r, float v) {
    const __m512 b = _mm512_set1_ps(v);
    if (r < 16)
      r0 = _mm512_mask_mov_ps(r0, static_cast<__mmask16>(1u << r), b);
    else
      r1 = _mm512_mask_mov_ps(r1, static_cast<__mmask16>(1u << (r - 16)), b);
  };
  // Fused sums of the m rows from row f of column col into acc.
  auto sum = [&](__m512 acc, const float* col, int64_t f, int64_t m) {
    for (int64_t st = 0; st < m; st += 16) {
      const __mmask16 mk = lead(m - st);
      const __m512 xv = _mm512_permutex2var_ps(
          r0, _mm512_add_epi32(lane, _mm512_set1_epi32(static_cast<int>(f + st))), r1);
      acc = _mm512_mask3_fnmadd_ps(xv, _mm512_maskz_loadu_ps(mk, col + f + st), acc, mk);
    }
    return acc;
  };
  auto col = [&](int64_t j) { return a + j * lda; };
  int64_t c = 0;
  for (; c + 1 < nb; c += 2) {
    const int64_t j = Upper ? c : nb - 1 - c, jp = Upper ? j + 1 : j - 1;
    const int64_t m = Upper ? j : nb - 1 - j, f = Upper ? 0 : j + 1;
    float u = get(j), v = get(jp);
    if (m >= 1) {
      u = zfold<P>(sum(_mm512_setzero_ps(), col(j), f, m)) + u;
      v = zfold<P>(sum(_mm512_setzero_ps(), col(jp), f, m)) + v;
    }
    if (!Unit) u = u / simd::ld(col(j) + j);
    put(j, u);
    v = msub<true>(v, simd::ld(col(jp) + j), u);
    if (!Unit) v = v / simd::ld(col(jp) + jp);
    put(jp, v);
  }
  if (c < nb) {
    const int64_t j = Upper ? nb - 1 : 0, m = nb - 1, f = Upper ? 0 : 1;
    float s = get(j);
    if (m >= 1) s = zfold<P>(sum(_mm512_setzero_ps(), col(j), f, m)) + s;
    if (!Unit) s = s / simd::ld(col(j) + j);
    put(j, s);
  }
  _mm512_mask_storeu_ps(x, k0, r0);
  _mm512_mask_storeu_ps(x + 16, k1, r1);
}
#endif

template <class P, bool Upper, bool Unit>
void kt(const int64_t* nbp, const float* a, const int64_t* ldap, float* x, const int64_t* incp) {
  const int64_t nb = *nbp, lda = *ldap, inc = *incp;
  if (nb <= 0) return;
  auto A = [&](int64_t i, int64_t k) { return a + (i - 1) + (k - 1) * lda; };
  auto fin = [&](int64_t j, float s, float* xj) {
    st(xj, Unit ? s : s / ld(A(j, j)));
  };
  constexpr bool Z = P::tk == tdot::z16a || P::tk == tdot::z16b;
  constexpr bool FC = P::couple_fused;
#ifdef __AVX512F__
  if constexpr (Z) {
    if (inc == 1 && nb <= 32) {
      zt_in_registers<P, Upper, Unit>(nb, a, lda, x);
      return;
    }
  }
#endif

  if (inc == 1) {
    // Stride one: pairs (j, j') sharing their loads of x, then the lone
    // last column of the solve order when nb is odd.
    int64_t c = 0;
    for (; c + 1 < nb; c += 2) {
      const int64_t j = Upper ? c + 1 : nb - c, jp = Upper ? j + 1 : j - 1;
      const int64_t m = Upper ? j - 1 : nb - j, r0 = Upper ? 1 : j + 1;
      float* xj = x + (j - 1);
      float* xjp = x + (jp - 1);
      float u = ld(xj), v = ld(xjp);
      if constexpr (Z) {
#ifdef __AVX512F__
        if (m >= 1) {
          float su, sv;
          zt_pair_sums<P>(A(r0, j), A(r0, jp), x + (r0 - 1), m, su, sv);
          u = su + u;
          v = sv + v;
        }
#endif
      } else {
        t_pair_sums<P>(A(r0, j), A(r0, jp), x + (r0 - 1), m, u, v);
      }
      fin(j, u, xj);
      v = msub<FC>(v, ld(A(j, jp)), ld(xj));
      fin(jp, v, xjp);
    }
    if (c < nb) {
      const int64_t j = Upper ? nb : 1, m = nb - 1, r0 = Upper ? 1 : 2;
      float s = ld(x + (j - 1));
      if constexpr (Z) {
#ifdef __AVX512F__
        if (m >= 1) s = zt_lone_sum<P>(A(r0, j), x + (r0 - 1), m) + s;
#endif
      } else {
        s = t_lone_sum<P>(A(r0, j), x + (r0 - 1), m, s);
      }
      fin(j, s, x + (j - 1));
    }
    return;
  }

  // General increment: one column at a time; far-side rows counted from the
  // far end of the block, F[q] = q+1 (upper) or nb-q (lower).
  float* xb = (Upper && inc < 0) ? x + (1 - nb) * inc : x;
  auto X = [&](int64_t i) { return xb + (i - 1) * inc; };
  auto F = [&](int64_t q) { return Upper ? q + 1 : nb - q; };
  constexpr tgen G = P::gk;
  constexpr bool chain8 = G == tgen::chain || G == tgen::zchain || (G == tgen::avx2 && !Upper);
  for (int64_t c = 0; c < nb; ++c) {
    const int64_t j = Upper ? c + 1 : nb - c, m = Upper ? j - 1 : nb - j;
    const float* col = A(1, j);  // row i at col + i - 1
    float s = ld(X(j));
    if constexpr (chain8) {
      constexpr bool F8 = G != tgen::chain;
      float acc[8] = {s, 0, 0, 0, 0, 0, 0, 0};
      const int64_t ng = m / 8;
      for (int64_t g = 0; g < ng; ++g)
        for (int k = 0; k < 8; ++k) {
          const int64_t r = F(8 * g + k);
          acc[k] = msub<F8>(acc[k], ld(col + r - 1), ld(X(r)));
        }
      if (ng >= 1) {
        if constexpr (F8)
          s = ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
        else
          s = ((((((acc[0] + acc[1]) + acc[2]) + acc[3]) + acc[4]) + acc[5]) + acc[6]) + acc[7];
      }
      for (int64_t q = m - 1; q >= 8 * ng; --q) {
        const int64_t r = F(q);
        s = msub<F8>(s, ld(col + r - 1), ld(X(r)));
      }
    } else if constexpr (G == tgen::zgather) {
#ifdef __AVX512F__
      const int64_t step = Upper ? inc : -inc;
      __m512 lacc = _mm512_setzero_ps(), hacc = lacc;
      const __m512i rv = _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
      // Column entries of the rows F[q0..q0+15]: ascending for upper; for
      // lower read ascending up to row F[q0] and reversed in the register.
      // cnt lanes active; for lower the mask is reversed with the lanes.
      auto acol = [&](int64_t q0, int64_t cnt) {
        if (Upper) return _mm512_maskz_loadu_ps(simd::lead_mask16(cnt), col + q0);
        const __mmask16 kr = static_cast<__mmask16>(0xFFFFu << (16 - cnt));
        const float* lo = col + (F(q0) - 1) - 15;
        return _mm512_permutexvar_ps(rv, _mm512_maskz_loadu_ps(kr, lo));
      };
      int64_t q = 0;
      for (; q + 32 <= m; q += 32) {
        lacc = _mm512_fnmadd_ps(zgather(X(F(q)), step, 0xFFFF), acol(q, 16), lacc);
        hacc = _mm512_fnmadd_ps(zgather(X(F(q + 16)), step, 0xFFFF), acol(q + 16, 16), hacc);
      }
      if (q > 0) lacc = _mm512_add_ps(lacc, hacc);
      for (; q < m; q += 16) {
        const int64_t cnt = m - q < 16 ? m - q : 16;
        const __mmask16 k = simd::lead_mask16(cnt);
        lacc = _mm512_mask3_fnmadd_ps(zgather(X(F(q)), step, k), acol(q, cnt), lacc, k);
      }
      if (m >= 1) s = zfold<P>(lacc) + s;
#endif
    } else {
      // Gathered lane dot LD(W, 2, F): x fetched lane by lane, the column
      // read with vector loads (reversed for lower), then the rest one at a
      // time.
      using V = typename P::VG;
      constexpr int W = V::lanes;
      constexpr bool FG = G == tgen::avx2;
      const int64_t ng = m / (2 * W);
      int64_t q = 0;
      if (ng > 0) {
        V p = lane0<V>(s), qq = simd::zero<V>();
        const int64_t step = Upper ? inc : -inc;
        for (int64_t g = 0; g < ng; ++g, q += 2 * W) {
          V alo, ahi;
          if (Upper) {
            alo = simd::loadu<V>(col + q);
            ahi = simd::loadu<V>(col + q + W);
          } else {
            alo = rev(simd::loadu<V>(col + (F(q) - 1) - (W - 1)));
            ahi = rev(simd::loadu<V>(col + (F(q + W) - 1) - (W - 1)));
          }
          p = vmsub<FG>(p, alo, fetch<V>(X(F(q)), step));
          qq = vmsub<FG>(qq, ahi, fetch<V>(X(F(q + W)), step));
        }
        s = simd::hsum<simd::hs_halves>(simd::add(p, qq));
      }
      for (; q < m; ++q) {
        const int64_t r = F(q);
        s = msub<false>(s, ld(col + r - 1), ld(X(r)));
      }
    }
    fin(j, s, X(j));
  }
}

}  // namespace strsv_k
QVN_TARGET_NS_END

// The eight members and the blocked driver of one target, from its policy.
#define QVN_STRSV_MEMBERS(t, P)                                                            \
  void strsv_diag_n_upper_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                       \
    strsv_k::kn<P, true, false>(nb, a, lda, x, incx);                                      \
  }                                                                                        \
  void strsv_diag_n_upper_unit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                          \
    strsv_k::kn<P, true, true>(nb, a, lda, x, incx);                                       \
  }                                                                                        \
  void strsv_diag_n_lower_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                       \
    strsv_k::kn<P, false, false>(nb, a, lda, x, incx);                                     \
  }                                                                                        \
  void strsv_diag_n_lower_unit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                          \
    strsv_k::kn<P, false, true>(nb, a, lda, x, incx);                                      \
  }                                                                                        \
  void strsv_diag_t_upper_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                       \
    strsv_k::kt<P, true, false>(nb, a, lda, x, incx);                                      \
  }                                                                                        \
  void strsv_diag_t_upper_unit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                          \
    strsv_k::kt<P, true, true>(nb, a, lda, x, incx);                                       \
  }                                                                                        \
  void strsv_diag_t_lower_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                       \
    strsv_k::kt<P, false, false>(nb, a, lda, x, incx);                                     \
  }                                                                                        \
  void strsv_diag_t_lower_unit_##t(QVN_TRSV_DIAG_PARAMS(float)) {                          \
    strsv_k::kt<P, false, true>(nb, a, lda, x, incx);                                      \
  }                                                                                        \
  namespace {                                                                              \
  const trsv_family strsv_family_##t = {                                                   \
      {{{&strsv_diag_n_lower_nonunit_##t, &strsv_diag_n_lower_unit_##t},                   \
        {&strsv_diag_n_upper_nonunit_##t, &strsv_diag_n_upper_unit_##t}},                  \
       {{&strsv_diag_t_lower_nonunit_##t, &strsv_diag_t_lower_unit_##t},                   \
        {&strsv_diag_t_upper_nonunit_##t, &strsv_diag_t_upper_unit_##t}},                  \
       {{&strsv_diag_t_lower_nonunit_##t, &strsv_diag_t_lower_unit_##t},                   \
        {&strsv_diag_t_upper_nonunit_##t, &strsv_diag_t_upper_unit_##t}}},                 \
      &::qvn::sgemv_call,                                                                  \
      1};                                                                                  \
  }                                                                                        \
  void strsv_##t(QVN_TRSV_PARAMS(float)) {                                                 \
    trsv_blocked(strsv_family_##t, uplo, trans, diag, n, a, lda, x, incx);                 \
  }

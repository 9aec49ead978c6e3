// The small-matrix real Cholesky kernel family: one template, instantiated
// by each CPU target with its arithmetic policy.
//
// Orders 1 to 5 run the short form: every sum steps through its terms in
// ascending order, and the last off-diagonal entry is either scaled by the
// reciprocal or divided by the square root, as the target's code did it.
// Orders from 6 run the general loop: the upper case builds U row by row
// (sums into the row, then one scaling pass), the lower case L column by
// column (each earlier column updates the column in turn, then one scaling
// pass); the diagonal of the next pivot is summed after the pass. The sums
// are grouped as the target's vector code groups them (see sum_kind), so a
// target's results are fixed to the bit.
// Included once by each CPU target's file; everything here lands in that
// target's namespace.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "lapack/chol/chol.h"
#include "runtime/target_ns.h"

// The many-core target's seed sequences need its instructions: only its
// files compile them (a target-wide setting, the same for every file of its
// batch).
#if defined(QVN_CPU_TARGET_avx512_tkr)
#include <immintrin.h>

#include "simd/rcp28.h"
#endif

QVN_TARGET_NS_BEGIN

namespace chol_small {

// How a sum a - sum_k x_k*y_k is grouped.
//  seq:   one step per term from a.
//  v4/v8: below 2W terms sequential; otherwise two W-lane accumulators take
//         the full blocks of 2W terms (a in lane 0 of the first), are added
//         lane by lane, folded by a fixed tree, and the rest follows
//         sequentially.
//  z16:   16 lanes from 0 (fused), a added last; tree over quarters.
//  t16:   as z16 with the many-core target's tree over halves.
//  eo:    even and odd terms in two chains (a starts the even one), joined,
//         then the odd last term.
enum class sum_kind { seq, v4, v8, z16, t16, eo };

struct sum_rule {
  sum_kind kind;
  bool block_fused;  // steps inside the vector blocks
  bool tail_fused;   // sequential steps
  bool late_merge;   // t16: block accumulators joined after the chunks
};

struct policy {
  bool fused;        // short form and column updates fuse multiply-subtract
  bool divide_last;  // short form: the single entry of pivot n-2 is t / s
  bool special5;     // order 5: the fused targets' last entry and diagonal
  bool tkr;          // square root and reciprocal from the 28-bit sequences
  sum_rule upper_t, upper_d, lower_d;
};

inline float step(float t, float x, float y, bool fused) {
  if (fused) return std::fma(-x, y, t);
  const float p = x * y;
  return t - p;
}

// a - sum_{k<m} X(k)*Y(k) grouped by the rule.
template <class FX, class FY>
inline float sum(const sum_rule& r, float a, int64_t m, FX X, FY Y) {
  if (m <= 0) return a;
  switch (r.kind) {
    case sum_kind::seq: {
      float t = a;
      for (int64_t k = 0; k < m; ++k) t = step(t, X(k), Y(k), r.tail_fused);
      return t;
    }
    case sum_kind::v4:
    case sum_kind::v8: {
      const int64_t W = r.kind == sum_kind::v4 ? 4 : 8;
      if (m < 2 * W) {
        float t = a;
        for (int64_t k = 0; k < m; ++k) t = step(t, X(k), Y(k), r.tail_fused);
        return t;
      }
      float acc1[8] = {}, acc2[8] = {};
      acc1[0] = a;
      const int64_t nb = m / (2 * W);
      for (int64_t b = 0; b < nb; ++b)
        for (int64_t l = 0; l < W; ++l) {
          const int64_t k1 = 2 * W * b + l, k2 = k1 + W;
          acc1[l] = step(acc1[l], X(k1), Y(k1), r.block_fused);
          acc2[l] = step(acc2[l], X(k2), Y(k2), r.block_fused);
        }
      float s[8];
      for (int64_t l = 0; l < W; ++l) s[l] = acc1[l] + acc2[l];
      if (W == 8)
        for (int l = 0; l < 4; ++l) s[l] = s[l] + s[l + 4];
      float t = (s[0] + s[2]) + (s[1] + s[3]);
      for (int64_t k = 2 * W * nb; k < m; ++k) t = step(t, X(k), Y(k), r.tail_fused);
      return t;
    }
    case sum_kind::z16:
    case sum_kind::t16: {
      float acc1[16] = {}, acc2[16] = {}, z[16];
      const int64_t nb = m / 32;
      for (int64_t b = 0; b < nb; ++b)
        for (int l = 0; l < 16; ++l) {
          const int64_t k1 = 32 * b + l, k2 = k1 + 16;
          acc1[l] = std::fma(-X(k1), Y(k1), acc1[l]);
          acc2[l] = std::fma(-X(k2), Y(k2), acc2[l]);
        }
      float* chunk = z;
      if (r.late_merge) {
        chunk = acc1;
      } else {
        for (int l = 0; l < 16; ++l) z[l] = acc1[l] + acc2[l];
      }
      for (int64_t k = 32 * nb; k < m; ++k) {
        const int l = static_cast<int>((k - 32 * nb) % 16);
        chunk[l] = std::fma(-X(k), Y(k), chunk[l]);
      }
      if (r.late_merge)
        for (int l = 0; l < 16; ++l) z[l] = acc1[l] + acc2[l];
      float S;
      if (r.kind == sum_kind::z16) {
        float q[4];
        for (int e = 0; e < 4; ++e) q[e] = (z[e] + z[8 + e]) + (z[4 + e] + z[12 + e]);
        S = (q[0] + q[2]) + (q[1] + q[3]);
      } else {
        float w[8];
        for (int l = 0; l < 8; ++l) w[l] = z[l] + z[8 + l];
        S = ((w[0] + w[6]) + (w[2] + w[4])) + ((w[1] + w[7]) + (w[3] + w[5]));
      }
      return S + a;
    }
    case sum_kind::eo: {
      float e = a, o = 0.0f;
      const int64_t pairs = m / 2;
      for (int64_t p = 0; p < pairs; ++p) {
        e = step(e, X(2 * p), Y(2 * p), r.tail_fused);
        o = step(o, X(2 * p + 1), Y(2 * p + 1), r.tail_fused);
      }
      float v = m >= 2 ? e + o : e;
      if (m & 1) v = step(v, X(m - 1), Y(m - 1), r.tail_fused);
      return v;
    }
  }
  return a;
}

// Square root of a positive pivot and its reciprocal.
template <bool Tkr>
inline void root(float d, float* s_out, float* r_out) {
#if defined(QVN_CPU_TARGET_avx512_tkr)
  if constexpr (Tkr) {
    // Square root: the reciprocal-square-root seed, one fused correction,
    // small values scaled up by 2**50 first so the seed keeps full precision.
    float s;
    if (d == 1.0f || std::isinf(d)) {
      s = d;  // the class fix-up returns these unchanged
    } else {
      const bool scaled = d < 0.5f;
      const float x = scaled ? d * 0x1p50f : d;
      const float y = simd::rsqrt28(x);
      const float h = y * 0.5f;
      const float s0 = y * x;
      const float delta = std::fma(-s0, s0, x);
      s = std::fma(delta, h, s0);
      if (scaled) s = s * 0x1p-25f;
    }
    // Reciprocal: split s into significand and exponent, seed the
    // significand's reciprocal, one fused correction, scale back.
    const __m128 vs = _mm_set_ss(s);
    const float mu = _mm_cvtss_f32(_mm_getmant_ss(vs, vs, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src));
    const __m128 e = _mm_getexp_ss(vs, vs);
    const float r0 = simd::rcp28(mu);
    const float q = r0 * 1.0f;
    const float rho = std::fma(-q, mu, 1.0f);
    const float q1 = std::fma(r0, rho, q);
    const __m128 negE = _mm_sub_ss(_mm_setzero_ps(), e);
    *s_out = s;
    *r_out = _mm_cvtss_f32(_mm_scalef_ss(_mm_set_ss(q1), negE));
    return;
  }
#endif
  const float s = std::sqrt(d);
  *s_out = s;
  *r_out = 1.0f / s;
}

template <const policy& P>
void factor(const char* uplo, const int64_t* n_, float* a, const int64_t* lda_, int64_t* info) {
  const bool upper = (static_cast<signed char>(uplo[0]) & 0xDF) == 'U';
  const int64_t n = *n_;
  if (n <= 0) {
    *info = 0;
    return;
  }
  const int64_t lda = n >= 2 ? *lda_ : 1;
  // x(k, j), k <= j: the entry of the selected triangle pairing k and j.
  auto at = [&](int64_t k, int64_t j) -> float& { return upper ? a[k + j * lda] : a[j + k * lda]; };
  const bool fused = P.fused;

  if (n <= 5) {
    float d = at(0, 0), d_next = 0.0f;
    for (int64_t i = 0; i < n; ++i) {
      if (i > 0) {
        if (P.special5 && n == 5 && i == 4) {
          d = d_next;
        } else {
          d = at(i, i);
          for (int64_t k = 0; k < i; ++k) d = step(d, at(k, i), at(k, i), fused);
        }
      }
      if (!(d > 0.0f)) {
        at(i, i) = d;
        *info = i + 1;
        return;
      }
      float s, r;
      root<P.tkr>(d, &s, &r);
      at(i, i) = s;
      if (P.special5 && n == 5 && i == 3) {
        const float a34 = at(3, 4), a44 = at(4, 4);
        const float x04 = at(0, 4), x14 = at(1, 4), x24 = at(2, 4);
        const float p = std::fma(x24, at(2, 3), -a34);
        const float p1 = std::fma(x04, at(0, 3), p);
        const float q = std::fma(x24, x24, -a44);
        const float q1 = std::fma(x04, x04, q);
        const float g0 = x14 * r;
        const float g = g0 * at(1, 3);
        const float x34 = std::fma(-r, p1, -g);
        const float sq = x34 * x34;
        const float h = std::fma(x14, x14, sq);
        d_next = -q1 - h;
        at(3, 4) = x34;
        continue;
      }
      for (int64_t j = i + 1; j < n; ++j) {
        float t = at(i, j);
        for (int64_t k = 0; k < i; ++k) t = step(t, at(k, i), at(k, j), fused);
        at(i, j) = (P.divide_last && i == n - 2) ? t / s : t * r;
      }
    }
    *info = 0;
    return;
  }

  float d = at(0, 0);
  for (int64_t i = 0; i < n; ++i) {
    if (!(d > 0.0f)) {
      at(i, i) = d;
      *info = i + 1;
      return;
    }
    float s, r;
    root<P.tkr>(d, &s, &r);
    at(i, i) = s;
    if (upper) {
      for (int64_t j = i + 1; j < n; ++j)
        at(i, j) = sum(P.upper_t, at(i, j), i, [&](int64_t k) { return at(k, i); },
                       [&](int64_t k) { return at(k, j); });
    } else {
      for (int64_t k = 0; k < i; ++k) {
        const float xki = at(k, i);
        for (int64_t j = i + 1; j < n; ++j) at(i, j) = step(at(i, j), xki, at(k, j), fused);
      }
    }
    for (int64_t j = i + 1; j < n; ++j) at(i, j) = at(i, j) * r;
    if (i + 1 < n) {
      const int64_t c = i + 1;
      auto col = [&](int64_t k) { return at(k, c); };
      d = sum(upper ? P.upper_d : P.lower_d, at(c, c), c, col, col);
    }
  }
  *info = 0;
}

}  // namespace chol_small

QVN_TARGET_NS_END

// Defines the target's kernel NAME with policy POL (a chol_small::policy).
#define QVN_SPOTRF_SMALL_VARIANT(NAME, POL)                                                  \
  QVN_TARGET_NS_BEGIN                                                                        \
  namespace {                                                                                \
  constexpr chol_small::policy k_##NAME##_policy = POL;                                      \
  }                                                                                          \
  void NAME(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info, \
            int64_t) {                                                                       \
    chol_small::factor<k_##NAME##_policy>(uplo, n, a, lda, info);                            \
  }                                                                                          \
  QVN_TARGET_NS_END

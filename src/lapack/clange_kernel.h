// The per-target variants of CLANGE: moduli in double, single and double
// accumulation steps, the column-sum schemes and the four norms.
// Included once by each CPU target's file, inside that target's namespace.
#pragma once

#include <cmath>

#include "blas1/level1_entry.h"
#include "lapack/lapack.h"
#include "runtime/target_ns.h"
#include "lapack/norm_common.h"

QVN_TARGET_NS_BEGIN

namespace {

inline double modulus(const float* z) {
  const double re = z[0], im = z[1];
  return std::sqrt(re * re + im * im);
}
inline float single_step(float s, double r) { return s + static_cast<float>(r); }
inline float double_step(float s, double r) { return static_cast<float>(static_cast<double>(s) + r); }

enum class csum { eight_way, eight_lane, four_lane };

template <csum Sum, int InfSingleWidth, bool Fused>
struct cscheme {
  static constexpr csum sum = Sum;
  // Rows 1 .. w * floor(M / w) of "I" take single steps, the rest double
  // steps; 0 means double steps for every row.
  static constexpr int inf_single_width = InfSingleWidth;
  static constexpr bool fused = Fused;
};

// Eight scalar partial sums by double steps, their double tree rounded once,
// then the leftover rows last to first.
float sum_eight_way(const float* x, int64_t m) {
  float e[8] = {};
  const int64_t full = m / 8 * 8;
  for (int64_t i = 0; i < full; ++i) e[i % 8] = double_step(e[i % 8], modulus(x + 2 * i));
  float total = static_cast<float>(
      ((static_cast<double>(e[0]) + e[1]) + (static_cast<double>(e[2]) + e[3])) +
      ((static_cast<double>(e[4]) + e[5]) + (static_cast<double>(e[6]) + e[7])));
  for (int64_t i = m - 1; i >= full; --i) total = double_step(total, modulus(x + 2 * i));
  return total;
}

// W lanes: blocks of 32 in 32/W accumulators, then groups of W, then a
// separate double-step tail; h and the tail meet in double.
template <int W>
float sum_lanes(const float* x, int64_t m) {
  constexpr int nacc = 32 / W;
  float v[W] = {};
  int64_t pos = 0;
  if (m >= 32) {
    float acc[nacc][W] = {};
    for (; pos + 32 <= m; pos += 32)
      for (int g = 0; g < nacc; ++g)
        for (int l = 0; l < W; ++l)
          acc[g][l] = single_step(acc[g][l], modulus(x + 2 * (pos + g * W + l)));
    for (int l = 0; l < W; ++l) {
      if constexpr (nacc == 4)
        v[l] = (acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l]);
      else
        v[l] = ((acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l])) +
               ((acc[4][l] + acc[5][l]) + (acc[6][l] + acc[7][l]));
    }
  }
  for (; pos + W <= m; pos += W)
    for (int l = 0; l < W; ++l) v[l] = single_step(v[l], modulus(x + 2 * (pos + l)));
  float h;
  if constexpr (W == 8)
    h = ((v[0] + v[4]) + (v[2] + v[6])) + ((v[1] + v[5]) + (v[3] + v[7]));
  else
    h = (v[0] + v[2]) + (v[1] + v[3]);
  float t = 0;
  for (; pos < m; ++pos) t = double_step(t, modulus(x + 2 * pos));
  return static_cast<float>(static_cast<double>(h) + static_cast<double>(t));
}

template <class S>
float complex_column_sum(const float* x, int64_t m) {
  if (S::sum == csum::eight_way) return sum_eight_way(x, m);
  if (S::sum == csum::eight_lane) return sum_lanes<8>(x, m);
  return sum_lanes<4>(x, m);
}

template <class S>
float clange(const char* norm_letter, const int64_t* m_, const int64_t* n_, const float* a,
             const int64_t* lda_, float* work) {
  const int64_t m = *m_, n = *n_, lda = *lda_;
  if ((m < n ? m : n) == 0) return 0;
  switch (norm::general_kind(norm_letter)) {
    case norm::k_max: {
      float mx = 0, sum = 0;
      for (int64_t j = 0; j < n && m > 0; ++j)
        for (int64_t i = 0; i < m; ++i) {
          const float v = static_cast<float>(modulus(a + 2 * (j * lda + i)));
          mx = v > mx ? v : mx;
          sum += v;
        }
      return norm::is_nan(sum) ? sum : mx;
    }
    case norm::k_one: {
      float value = 0;
      for (int64_t j = 0; j < n; ++j) {
        const float c = m > 0 ? complex_column_sum<S>(a + 2 * j * lda, m) : 0.0f;
        value = norm::take_larger_or_nan(value, c);
      }
      return value;
    }
    case norm::k_inf: {
      if (m <= 0) return 0;
      for (int64_t i = 0; i < m; ++i) work[i] = 0;
      const int64_t single_rows =
          S::inf_single_width == 0 ? 0 : m / S::inf_single_width * S::inf_single_width;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          const double r = modulus(a + 2 * (j * lda + i));
          work[i] = i < single_rows ? single_step(work[i], r) : double_step(work[i], r);
        }
      float value = 0;
      for (int64_t i = 0; i < m; ++i) value = norm::take_larger_or_nan(value, work[i]);
      return value;
    }
    case norm::k_frob: {
      float scale = 0, ssq = 1;
      const int64_t one = 1;
      for (int64_t j = 0; j < n; ++j) {
        const float g = m > 0 ? scnrm2_dispatch(m_, a + 2 * j * lda, &one) : 0.0f;
        if (g == 0.0f) continue;
        if (g > scale) {
          const float t = scale / g;
          ssq = ssq * t;
          ssq = S::fused ? std::fma(ssq, t, 1.0f) : ssq * t + 1.0f;
          scale = g;
        } else {
          const float t = g / scale;
          ssq = S::fused ? std::fma(t, t, ssq) : ssq + t * t;
        }
      }
      return scale * std::sqrt(ssq);
    }
    default:
      return 0;
  }
}

using c_avx512 = cscheme<csum::eight_way, 0, true>;
using c_avx2 = cscheme<csum::eight_lane, 8, true>;
using c_avx = cscheme<csum::eight_lane, 4, false>;
using c_mc = cscheme<csum::four_lane, 4, false>;

}  // namespace


#define QVN_CLANGE_VARIANT(name, S)                                                            \
  float name(const char* norm, const int64_t* m, const int64_t* n, const float* a,             \
             const int64_t* lda, float* work, int64_t) {                                       \
    return clange<S>(norm, m, n, a, lda, work);                                                 \
  }

QVN_TARGET_NS_END

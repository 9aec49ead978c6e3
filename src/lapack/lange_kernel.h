// The per-target variants of DLANGE and SLANGE: column-sum schemes and the
// four norms, one template per precision and grouping.
// Included once by each CPU target's file, inside that target's namespace.
#pragma once

#include <cmath>

#include "blas1/level1_entry.h"
#include "lapack/lapack.h"
#include "runtime/target_ns.h"
#include "lapack/norm_common.h"

QVN_TARGET_NS_BEGIN

namespace {

using norm::absv;

enum class tail_kind { none, separate, sequential };
enum class block_kind { tree, pq, two_stage };

// One target's column-sum scheme: L lanes, blocks of B entries in eight
// L-lane accumulators, the reduction to one value, the tail rule and the
// fused Frobenius update.
template <class T, int L_, int B_, block_kind Blk, bool Masked, bool Remainder, tail_kind Tail,
          bool Fused, class Reduce>
struct scheme {
  using value = T;
  static constexpr int L = L_;
  static constexpr int B = B_;
  static constexpr block_kind blk = Blk;
  static constexpr bool masked = Masked;
  static constexpr bool remainder = Remainder;
  static constexpr tail_kind tail = Tail;
  static constexpr bool fused = Fused;
  static T reduce(const T* v) { return Reduce::template run<T>(v); }
};

struct red_pair {  // V0 + V1
  template <class T>
  static T run(const T* v) { return v[0] + v[1]; }
};
struct red_quad {  // (V0 + V2) + (V1 + V3)
  template <class T>
  static T run(const T* v) { return (v[0] + v[2]) + (v[1] + v[3]); }
};
struct red_oct {  // u = V_i + V_(i+4); (u0 + u2) + (u1 + u3)
  template <class T>
  static T run(const T* v) {
    T u[4];
    for (int i = 0; i < 4; ++i) u[i] = v[i] + v[i + 4];
    return (u[0] + u[2]) + (u[1] + u[3]);
  }
};
struct red_oct_tkr {  // u = V_i + V_(i+4); (u1 + u2) + (u0 + u3)
  template <class T>
  static T run(const T* v) {
    T u[4];
    for (int i = 0; i < 4; ++i) u[i] = v[i] + v[i + 4];
    return (u[1] + u[2]) + (u[0] + u[3]);
  }
};
struct red_16 {  // halves, then quarters, then (w0 + w2) + (w1 + w3)
  template <class T>
  static T run(const T* v) {
    T u[8], w[4];
    for (int i = 0; i < 8; ++i) u[i] = v[i] + v[i + 8];
    for (int i = 0; i < 4; ++i) w[i] = u[i] + u[i + 4];
    return (w[0] + w[2]) + (w[1] + w[3]);
  }
};
struct red_16_tkr {  // halves, then ((u0 + u6) + (u2 + u4)) + ((u1 + u7) + (u3 + u5))
  template <class T>
  static T run(const T* v) {
    T u[8];
    for (int i = 0; i < 8; ++i) u[i] = v[i] + v[i + 8];
    return ((u[0] + u[6]) + (u[2] + u[4])) + ((u[1] + u[7]) + (u[3] + u[5]));
  }
};

// The one-norm sum of the m absolute values of column x.
template <class S>
typename S::value column_sum(const typename S::value* x, int64_t m) {
  using T = typename S::value;
  constexpr int L = S::L;
  constexpr int B = S::B;
  T v[L] = {};
  const int64_t blocks = m / B;
  int64_t pos = 0;
  if (S::blk == block_kind::pq) {
    // Two accumulators: even groups of a block into P, odd into Q, each in
    // group order; the masked remainder also goes into P.
    T p[L] = {}, q[L] = {};
    for (int64_t k = 0; k < blocks; ++k, pos += B)
      for (int g = 0; g < 8; ++g)
        for (int l = 0; l < L; ++l) (g % 2 == 0 ? p : q)[l] += absv(x[pos + g * L + l]);
    for (; pos < m; pos += L)
      for (int l = 0; l < L && pos + l < m; ++l) p[l] += absv(x[pos + l]);
    for (int l = 0; l < L; ++l) v[l] = p[l] + q[l];
  } else {
    if (blocks > 0) {
      T a[8][L] = {};
      for (int64_t k = 0; k < blocks; ++k, pos += B)
        for (int g = 0; g < 8; ++g)
          for (int l = 0; l < L; ++l) a[g][l] += absv(x[pos + g * L + l]);
      for (int l = 0; l < L; ++l)
        v[l] = ((a[0][l] + a[1][l]) + (a[2][l] + a[3][l])) +
               ((a[4][l] + a[5][l]) + (a[6][l] + a[7][l]));
    }
    if (S::blk == block_kind::two_stage) {
      // Four-lane tree of the blocks, then a second four-lane pass that
      // starts from that sum, then the last entries one by one.
      T s = S::reduce(v);
      if (m - pos >= 4) {
        T w[4] = {s, 0, 0, 0};
        for (; pos + 4 <= m; pos += 4)
          for (int l = 0; l < 4; ++l) w[l] += absv(x[pos + l]);
        s = (w[0] + w[2]) + (w[1] + w[3]);
      }
      for (; pos < m; ++pos) s += absv(x[pos]);
      return s;
    }
    if (S::masked) {
      for (; pos < m; pos += L)
        for (int l = 0; l < L && pos + l < m; ++l) v[l] += absv(x[pos + l]);
    } else if (S::remainder) {
      for (; pos + L <= m; pos += L)
        for (int l = 0; l < L; ++l) v[l] += absv(x[pos + l]);
    }
  }
  T h = S::reduce(v);
  if (S::tail == tail_kind::separate) {
    T t = 0;
    for (; pos < m; ++pos) t += absv(x[pos]);
    return h + t;
  }
  for (; pos < m; ++pos) h += absv(x[pos]);
  return h;
}

template <class T>
T nrm2_column(const int64_t* m, const T* x);
template <>
double nrm2_column<double>(const int64_t* m, const double* x) {
  const int64_t one = 1;
  return *m > 0 ? dnrm2_dispatch(m, x, &one) : 0.0;
}
template <>
float nrm2_column<float>(const int64_t* m, const float* x) {
  const int64_t one = 1;
  return *m > 0 ? snrm2_dispatch(m, x, &one) : 0.0f;
}

template <class S>
typename S::value lange(const char* norm_letter, const int64_t* m_, const int64_t* n_,
                        const typename S::value* a, const int64_t* lda_,
                        typename S::value* work) {
  using T = typename S::value;
  const int64_t m = *m_, n = *n_, lda = *lda_;
  if ((m < n ? m : n) == 0) return 0;
  switch (norm::general_kind(norm_letter)) {
    case norm::k_max: {
      // The maximum may drop a NaN; the sum of all |a| alongside keeps it.
      T mx = 0, sum = 0;
      for (int64_t j = 0; j < n && m > 0; ++j)
        for (int64_t i = 0; i < m; ++i) {
          const T v = absv(a[j * lda + i]);
          mx = v > mx ? v : mx;
          sum += v;
        }
      return norm::is_nan(sum) ? sum : mx;
    }
    case norm::k_one: {
      T value = 0;
      for (int64_t j = 0; j < n; ++j) {
        const T c = m > 0 ? column_sum<S>(a + j * lda, m) : T(0);
        value = norm::take_larger_or_nan(value, c);
      }
      return value;
    }
    case norm::k_inf: {
      if (m <= 0) return 0;
      for (int64_t i = 0; i < m; ++i) work[i] = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) work[i] = absv(a[j * lda + i]) + work[i];
      T value = 0;
      for (int64_t i = 0; i < m; ++i) value = norm::take_larger_or_nan(value, work[i]);
      return value;
    }
    case norm::k_frob: {
      T scale = 0, ssq = 1;
      for (int64_t j = 0; j < n; ++j) {
        const T g = nrm2_column<T>(m_, a + j * lda);
        if (g == T(0)) continue;
        if (g > scale) {
          const T t = scale / g;
          ssq = ssq * t;
          ssq = S::fused ? std::fma(ssq, t, T(1)) : ssq * t + T(1);
          scale = g;
        } else {
          const T t = g / scale;
          ssq = S::fused ? std::fma(t, t, ssq) : ssq + t * t;
        }
      }
      return scale * std::sqrt(ssq);
    }
    default:
      return 0;
  }
}

using tk = tail_kind;
using bk = block_kind;
using d_avx512 = scheme<double, 8, 64, bk::tree, true, true, tk::none, true, red_oct>;
using d_tkr = scheme<double, 8, 64, bk::pq, true, true, tk::none, true, red_oct_tkr>;
using d_avx2 = scheme<double, 4, 32, bk::tree, false, true, tk::separate, true, red_quad>;
using d_avx = scheme<double, 4, 32, bk::tree, false, true, tk::separate, false, red_quad>;
using d_mc3 = scheme<double, 2, 16, bk::tree, false, true, tk::separate, false, red_pair>;
using d_mc = scheme<double, 2, 16, bk::tree, false, false, tk::sequential, false, red_pair>;
using s_avx512 = scheme<float, 16, 128, bk::tree, true, true, tk::none, true, red_16>;
using s_tkr = scheme<float, 16, 128, bk::tree, true, true, tk::none, true, red_16_tkr>;
using s_avx2 = scheme<float, 8, 64, bk::tree, false, true, tk::separate, true, red_oct>;
using s_avx = scheme<float, 4, 32, bk::tree, false, true, tk::separate, false, red_quad>;
using s_mc = scheme<float, 4, 32, bk::two_stage, false, false, tk::sequential, false, red_quad>;

}  // namespace


#define QVN_LANGE_VARIANT(T, name, S)                                                    \
  T name(const char* norm, const int64_t* m, const int64_t* n, const T* a,               \
         const int64_t* lda, T* work, int64_t) {                                         \
    return lange<S>(norm, m, n, a, lda, work);                                            \
  }

QVN_TARGET_NS_END

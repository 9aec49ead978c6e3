// The per-target variants of SLANSY: the one-norm column-sum schemes and the
// three norm paths over one stored triangle.
// Included once by each CPU target's file, inside that target's namespace.
#pragma once

#include <cmath>

#include "lapack/lapack.h"
#include "runtime/target_ns.h"
#include "lapack/norm_common.h"

QVN_TARGET_NS_BEGIN

namespace {

using norm::absv;

enum class ssum { four_lane, eight_lane, sixteen, sixteen_tkr };

// Sum of n absolute values starting from s0. For the sixteen-lane forms the
// start value is not placed in a lane: the caller adds it after.
template <ssum K>
float run_sum(const float* x, int64_t n, float s0) {
  if constexpr (K == ssum::four_lane) {
    float s = s0;
    int64_t pos = 0;
    if (n >= 8) {
      float p[4] = {s0, 0, 0, 0}, q[4] = {};
      for (; pos + 8 <= n; pos += 8)
        for (int l = 0; l < 4; ++l) {
          p[l] += absv(x[pos + l]);
          q[l] += absv(x[pos + 4 + l]);
        }
      float r[4];
      for (int l = 0; l < 4; ++l) r[l] = p[l] + q[l];
      s = (r[0] + r[2]) + (r[1] + r[3]);
    }
    for (; pos < n; ++pos) s += absv(x[pos]);
    return s;
  } else if constexpr (K == ssum::eight_lane) {
    auto tree = [](const float* r) {
      return ((r[0] + r[4]) + (r[2] + r[6])) + ((r[1] + r[5]) + (r[3] + r[7]));
    };
    float s = s0;
    int64_t pos = 0;
    if (n >= 16) {
      float p[8] = {s0, 0, 0, 0, 0, 0, 0, 0}, q[8] = {};
      for (; pos + 16 <= n; pos += 16)
        for (int l = 0; l < 8; ++l) {
          p[l] += absv(x[pos + l]);
          q[l] += absv(x[pos + 8 + l]);
        }
      float r[8];
      for (int l = 0; l < 8; ++l) r[l] = p[l] + q[l];
      s = tree(r);
    }
    if (n - pos >= 8) {
      float w[8] = {s, 0, 0, 0, 0, 0, 0, 0};
      for (int l = 0; l < 8; ++l) w[l] += absv(x[pos + l]);
      pos += 8;
      s = tree(w);
    }
    for (; pos < n; ++pos) s += absv(x[pos]);
    return s;
  } else {
    float p[16] = {}, q[16] = {}, r[16];
    int64_t pos = 0;
    for (; pos + 32 <= n; pos += 32)
      for (int l = 0; l < 16; ++l) {
        p[l] += absv(x[pos + l]);
        q[l] += absv(x[pos + 16 + l]);
      }
    if constexpr (K == ssum::sixteen) {
      for (int l = 0; l < 16; ++l) r[l] = p[l] + q[l];
      for (; pos < n; pos += 16)
        for (int l = 0; l < 16 && pos + l < n; ++l) r[l] += absv(x[pos + l]);
    } else {
      for (; pos < n; pos += 16)
        for (int l = 0; l < 16 && pos + l < n; ++l) p[l] += absv(x[pos + l]);
      for (int l = 0; l < 16; ++l) r[l] = p[l] + q[l];
    }
    float f[8];
    for (int k = 0; k < 8; ++k) f[k] = r[k] + r[k + 8];
    if constexpr (K == ssum::sixteen)
      return ((f[0] + f[4]) + (f[2] + f[6])) + ((f[1] + f[5]) + (f[3] + f[7]));
    else
      return ((f[0] + f[6]) + (f[2] + f[4])) + ((f[1] + f[7]) + (f[3] + f[5]));
  }
}

template <ssum K>
float column_value(const float* x, int64_t n, float s0) {
  if constexpr (K == ssum::sixteen || K == ssum::sixteen_tkr)
    return run_sum<K>(x, n, 0.0f) + s0;
  else
    return run_sum<K>(x, n, s0);
}

template <ssum K>
float slansy(const char* norm_letter, const char* uplo, const int64_t* n_, const float* a,
             const int64_t* lda_, float* work) {
  const int64_t n = *n_, lda = *lda_;
  if (n == 0) return 0;
  const norm::kind kind = norm::symmetric_kind(norm_letter);
  const bool upper = LSAME(uplo, "U");
  switch (kind) {
    case norm::k_max: {
      float mx = 0;
      for (int64_t j = 0; j < n; ++j) {
        const int64_t lo = upper ? 0 : j, hi = upper ? j : n - 1;
        float colsum = 0;
        for (int64_t i = lo; i <= hi; ++i) {
          const float v = absv(a[j * lda + i]);
          mx = v > mx ? v : mx;
          colsum += v;
        }
        if (norm::is_nan(colsum)) return colsum;
      }
      return mx;
    }
    case norm::k_one: {
      float value = 0;
      if (upper) {
        for (int64_t j = 0; j < n; ++j) {
          const float* col = a + j * lda;
          const float sigma = run_sum<K>(col, j, 0.0f);
          for (int64_t i = 0; i < j; ++i) work[i] = work[i] + absv(col[i]);
          work[j] = absv(col[j]) + sigma;
        }
        for (int64_t i = 0; i < n; ++i) {
          if (norm::is_nan(work[i])) return work[i];
          value = work[i] > value ? work[i] : value;
        }
        return value;
      }
      for (int64_t i = 0; i < n; ++i) work[i] = 0;
      for (int64_t j = 0; j < n; ++j) {
        const float* col = a + j * lda;
        const float d = absv(col[j]) + work[j];
        const float v = column_value<K>(col + j + 1, n - 1 - j, d);
        for (int64_t i = j + 1; i < n; ++i) work[i] = work[i] + absv(col[i]);
        if (norm::is_nan(v)) return v;
        value = v > value ? v : value;
      }
      return value;
    }
    case norm::k_frob: {
      float scale = 0, sumsq = 1;
      const int64_t one = 1;
      if (upper) {
        for (int64_t j = 1; j < n; ++j) SLASSQ(&j, a + j * lda, &one, &scale, &sumsq);
      } else {
        for (int64_t j = 0; j < n - 1; ++j) {
          const int64_t len = n - 1 - j;
          SLASSQ(&len, a + j * lda + j + 1, &one, &scale, &sumsq);
        }
      }
      sumsq = sumsq + sumsq;
      const int64_t diag_inc = lda + 1;
      SLASSQ(n_, a, &diag_inc, &scale, &sumsq);
      return std::sqrt(sumsq) * scale;
    }
    default:
      return 0;
  }
}

}  // namespace


#define QVN_SLANSY_VARIANT(name, K)                                                         \
  float name(const char* norm, const char* uplo, const int64_t* n, const float* a,          \
             const int64_t* lda, float* work, int64_t, int64_t) {                           \
    return slansy<K>(norm, uplo, n, a, lda, work);                                           \
  }

QVN_TARGET_NS_END

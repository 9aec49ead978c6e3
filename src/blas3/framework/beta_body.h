// C := beta*C for an m by n column-major double matrix, the beta scaling of
// the avx, mc3 and mc level-3 paths. One template, three vector forms:
// avx f64x4 with unaligned access, mc3 f64x2 unaligned, mc f64x2 aligned
// (one leading row peeled per column to reach a 16-byte boundary).
//
// Every element is scaled on its own (one multiply, or a store of +0.0), so
// the forms agree bit for bit whatever the order: a zero beta of either sign
// stores +0.0 without reading C, so NaNs and infinities in C vanish; any
// other beta, a NaN included, multiplies. Columns go in groups of four, rows
// in runs of two vectors, then the last n mod 4 columns one at a time; the
// row tails are done element by element, so nothing outside C is touched.
#pragma once

#include <cstdint>
#include <cstring>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace beta_detail {

// One element, for addresses off an 8-byte boundary too (memcpy is the
// defined way to touch a misplaced double).
QVN_SIMD_INLINE void scale_one(double* p, double beta, bool zero) {
  double v = 0.0;
  if (!zero) {
    std::memcpy(&v, p, sizeof v);
    v *= beta;
  }
  std::memcpy(p, &v, sizeof v);
}

template <class V, bool Aligned>
QVN_SIMD_INLINE void scale_vec(double* p, V bv, bool zero) {
  V r;
  if (zero) {
    r = simd::zero<V>();
  } else {
    if constexpr (Aligned) r = simd::mul(simd::load<V>(p), bv);
    else r = simd::mul(simd::loadu<V>(p), bv);
  }
  if constexpr (Aligned) simd::store(p, r);
  else simd::storeu(p, r);
}

// Rows [0, peel) one at a time, then runs of vectors, then the tail, over
// the `cols` columns starting at col (ldc apart).
template <class V, bool Aligned, int Cols>
QVN_SIMD_INLINE void scale_columns(double* col, int64_t ldc, int64_t m, int64_t peel, double beta,
                                   bool zero) {
  constexpr int64_t L = V::lanes;
  const V bv = simd::broadcast<V>(beta);
  for (int64_t i = 0; i < peel; ++i)
    for (int j = 0; j < Cols; ++j) scale_one(col + i + j * ldc, beta, zero);
  int64_t i = peel;
  for (; i + 2 * L <= m; i += 2 * L)
    for (int j = 0; j < Cols; ++j) {
      scale_vec<V, Aligned>(col + i + j * ldc, bv, zero);
      scale_vec<V, Aligned>(col + i + L + j * ldc, bv, zero);
    }
  for (; i + L <= m; i += L)
    for (int j = 0; j < Cols; ++j) scale_vec<V, Aligned>(col + i + j * ldc, bv, zero);
  for (; i < m; ++i)
    for (int j = 0; j < Cols; ++j) scale_one(col + i + j * ldc, beta, zero);
}

// Rows to do alone before p + rows reaches a 16-byte boundary (p 8-aligned).
inline int64_t peel_to_16(const double* p, int64_t m) {
  const int64_t peel = (reinterpret_cast<uintptr_t>(p) & 15) ? 1 : 0;
  return peel < m ? peel : m;
}

}  // namespace beta_detail

template <class V, bool Aligned>
void dgemm_beta_body(const int64_t* m, const int64_t* n, const double* beta, double* c,
                     const int64_t* ldc) {
  using namespace beta_detail;
  const int64_t M = *m, N = *n, LDC = *ldc;
  if (M <= 0 || N <= 0) return;
  const double b = *beta;
  const bool zero = b == 0.0;  // ordered: -0.0 counts, a NaN does not
  const int64_t groups = N - N % 4;

  if constexpr (Aligned) {
    if (reinterpret_cast<uintptr_t>(c) & 7) {
      // No column can reach a 16-byte boundary: element by element.
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < M; ++i) scale_one(c + i + j * LDC, b, zero);
      return;
    }
    // With an even ldc the four columns of a group share their phase; with
    // an odd one each column peels on its own.
    for (int64_t j = 0; j < groups; j += 4) {
      double* col = c + j * LDC;
      if (LDC % 2 == 0) {
        scale_columns<V, true, 4>(col, LDC, M, peel_to_16(col, M), b, zero);
      } else {
        for (int q = 0; q < 4; ++q)
          scale_columns<V, true, 1>(col + q * LDC, LDC, M, peel_to_16(col + q * LDC, M), b, zero);
      }
    }
    for (int64_t j = groups; j < N; ++j) {
      double* col = c + j * LDC;
      scale_columns<V, true, 1>(col, LDC, M, peel_to_16(col, M), b, zero);
    }
  } else {
    for (int64_t j = 0; j < groups; j += 4) scale_columns<V, false, 4>(c + j * LDC, LDC, M, 0, b, zero);
    for (int64_t j = groups; j < N; ++j) scale_columns<V, false, 1>(c + j * LDC, LDC, M, 0, b, zero);
  }
}

QVN_TARGET_NS_END

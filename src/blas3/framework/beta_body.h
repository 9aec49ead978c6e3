// C := beta*C for an m by n column-major matrix of a real precision, the
// beta scaling of the avx, mc3 and mc level-3 paths. One template over the
// element policy (blas3/framework/l3_elem.h) and the vector type; in double
// precision three vector forms: avx f64x4 with unaligned access, mc3 f64x2
// unaligned, mc f64x2 aligned (leading rows peeled per column to reach a
// 16-byte boundary).
//
// Complex data: every element x = xr + xi*i becomes (br*xr - bi*xi) +
// (br*xi + bi*xr)*i, two rounded products per part and one rounded
// subtraction or addition, never fused; a zero beta (both parts compare
// equal to 0) stores 0+0i without reading C. No shortcut for 1+0i: an
// infinite part then meets a zero part of beta (inf+0i becomes inf+NaN i).
// The complex form goes element by element here; a target that wants
// vectors for it brings its own body with the same per-element sequence.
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

#include "blas3/framework/l3_elem.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace beta_detail {

// One element, for addresses off the element's own boundary too (memcpy is
// the defined way to touch a misplaced value).
template <class R>
QVN_SIMD_INLINE void scale_one(R* p, R beta, bool zero) {
  R v = 0;
  if (!zero) {
    std::memcpy(&v, p, sizeof v);
    v *= beta;
  }
  std::memcpy(p, &v, sizeof v);
}

// One complex element (real part first).
template <class R>
QVN_SIMD_INLINE void scale_complex(R* p, R br, R bi, bool zero) {
  R v[2] = {0, 0};
  if (!zero) {
    R x[2];
    std::memcpy(x, p, sizeof x);
    v[0] = br * x[0] - bi * x[1];
    v[1] = br * x[1] + bi * x[0];
  }
  std::memcpy(p, v, sizeof v);
}

template <class V, bool Aligned, class R>
QVN_SIMD_INLINE void scale_vec(R* p, V bv, bool zero) {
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
template <class V, bool Aligned, int Cols, class R>
QVN_SIMD_INLINE void scale_columns(R* col, int64_t ldc, int64_t m, int64_t peel, R beta,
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

// Rows to do alone before p + rows reaches a 16-byte boundary (p on its
// element boundary).
template <class R>
inline int64_t peel_to_16(const R* p, int64_t m) {
  const int64_t peel =
      static_cast<int64_t>((16 - (reinterpret_cast<uintptr_t>(p) & 15)) & 15) /
      static_cast<int64_t>(sizeof(R));
  return peel < m ? peel : m;
}

}  // namespace beta_detail

template <class E, class V, bool Aligned>
void gemm_beta_body(const int64_t* m, const int64_t* n, const typename E::real* beta,
                    typename E::real* c, const int64_t* ldc) {
  using namespace beta_detail;
  using R = typename E::real;
  // Elements per 16 bytes: columns whose starts are this many elements
  // apart share their phase against a 16-byte boundary.
  constexpr int64_t per16 = 16 / static_cast<int64_t>(sizeof(R));
  const int64_t M = *m, N = *n, LDC = *ldc;
  if (M <= 0 || N <= 0) return;
  const R b = *beta;
  const bool zero = l3::is_zero<E>(beta);  // ordered: -0.0 counts, a NaN does not
  if constexpr (E::complex) {
    const R br = beta[0], bi = beta[1];
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) scale_complex(c + 2 * (i + j * LDC), br, bi, zero);
    return;
  }
  const int64_t groups = N - N % 4;

  if constexpr (Aligned) {
    if (reinterpret_cast<uintptr_t>(c) & (sizeof(R) - 1)) {
      // No column can reach a 16-byte boundary: element by element.
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < M; ++i) scale_one(c + i + j * LDC, b, zero);
      return;
    }
    // With ldc a multiple of 16 bytes the four columns of a group share
    // their phase; otherwise each column peels on its own.
    for (int64_t j = 0; j < groups; j += 4) {
      R* col = c + j * LDC;
      if (LDC % per16 == 0) {
        scale_columns<V, true, 4>(col, LDC, M, peel_to_16(col, M), b, zero);
      } else {
        for (int q = 0; q < 4; ++q)
          scale_columns<V, true, 1>(col + q * LDC, LDC, M, peel_to_16(col + q * LDC, M), b, zero);
      }
    }
    for (int64_t j = groups; j < N; ++j) {
      R* col = c + j * LDC;
      scale_columns<V, true, 1>(col, LDC, M, peel_to_16(col, M), b, zero);
    }
  } else {
    for (int64_t j = 0; j < groups; j += 4) scale_columns<V, false, 4>(c + j * LDC, LDC, M, 0, b, zero);
    for (int64_t j = groups; j < N; ++j) scale_columns<V, false, 1>(c + j * LDC, LDC, M, 0, b, zero);
  }
}

// The double-precision spelling of the avx, mc3 and mc members.
template <class V, bool Aligned>
void dgemm_beta_body(const int64_t* m, const int64_t* n, const double* beta, double* c,
                     const int64_t* ldc) {
  gemm_beta_body<d_elem, V, Aligned>(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END

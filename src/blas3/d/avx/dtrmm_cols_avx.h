// Column operations of the avx target's DTRMM kernels: a column update
// y := y + t*x (16 elements per step as four vectors, then pairs, then
// single elements), a scaling x := t*x (16 per step, then single
// elements) and a clearing that does not read the column. Each element gets
// one rounded product and one rounded sum, wherever it falls in the steps.
// Include only from files compiled for the avx target.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace dcols {

// y := y + t*x over m elements.
QVN_SIMD_INLINE void col_axpy(int64_t m, double t, const double* x, double* y) {
  const __m256d vt = _mm256_set1_pd(t);
  int64_t i = 0;
  for (; i + 16 <= m; i += 16)
    for (int q = 0; q < 16; q += 4)
      _mm256_storeu_pd(y + i + q, _mm256_add_pd(_mm256_loadu_pd(y + i + q),
                                                _mm256_mul_pd(vt, _mm256_loadu_pd(x + i + q))));
  const __m128d ht = _mm256_castpd256_pd128(vt);
  for (; i + 2 <= m; i += 2)
    _mm_storeu_pd(y + i, _mm_add_pd(_mm_loadu_pd(y + i), _mm_mul_pd(ht, _mm_loadu_pd(x + i))));
  for (; i < m; ++i) y[i] = y[i] + t * x[i];
}

// x := t*x over m elements.
QVN_SIMD_INLINE void col_scal(int64_t m, double t, double* x) {
  const __m256d vt = _mm256_set1_pd(t);
  int64_t i = 0;
  for (; i + 16 <= m; i += 16)
    for (int q = 0; q < 16; q += 4)
      _mm256_storeu_pd(x + i + q, _mm256_mul_pd(vt, _mm256_loadu_pd(x + i + q)));
  for (; i < m; ++i) x[i] = t * x[i];
}

// x := 0 over m elements, without reading x.
QVN_SIMD_INLINE void col_zero(int64_t m, double* x) {
  if (m > 12) {
    std::memset(x, 0, static_cast<size_t>(m) * sizeof(double));
    return;
  }
  int64_t i = 0;
  for (; i + 4 <= m; i += 4) _mm256_storeu_pd(x + i, _mm256_setzero_pd());
  for (; i < m; ++i) x[i] = 0.0;
}

}  // namespace dcols
QVN_TARGET_NS_END

// Inner kernels of the avx kernel object: C := C + A*B or C := A*B over a
// packed A block (panels of 8, 4, 2, 1 rows) and a packed B panel (panels of
// 4, 2, 1 columns), with separate multiplies and adds.
//
// Every element keeps one running sum in step order, except in the sections
// of the last single column with at most four rows: there the unrolled groups
// of four steps feed two sums, even and odd steps apart, joined before the
// single steps. Where an element's row lands therefore matters only in the
// single last column.
//
// The packed operands are read no further than their last step: the loops
// do not load ahead of the loop test, so a block may end at the end of its
// storage.
#include <immintrin.h>

#include <type_traits>

#include "blas3/d/avx/dgemm_avx_kernels.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace {

// Prefetch hints: addresses formed as integers, since the line may lie past
// the operand.
QVN_SIMD_INLINE void pf0(const void* p, int64_t bytes) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + bytes),
               _MM_HINT_T0);
}
QVN_SIMD_INLINE void pf1(const void* p, int64_t bytes) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + bytes),
               _MM_HINT_T1);
}

template <bool Beta0>
QVN_SIMD_INLINE void put4(double* c, __m256d s) {
  _mm256_storeu_pd(c, Beta0 ? s : _mm256_add_pd(_mm256_loadu_pd(c), s));
}
template <bool Beta0>
QVN_SIMD_INLINE void put2(double* c, __m128d s) {
  _mm_storeu_pd(c, Beta0 ? s : _mm_add_pd(_mm_loadu_pd(c), s));
}
template <bool Beta0>
QVN_SIMD_INLINE void put1(double* c, double s) {
  *c = Beta0 ? s : *c + s;
}

// Four sums held in registers with the two operand pointers passed through:
// the loads of the next step depend on it, so an unrolled group keeps only
// one step's operands live and no sum is spilled.
QVN_SIMD_INLINE void hold4(__m256d* acc, const double*& pa, const double*& pb) {
  simd::f64x4 t0{acc[0]}, t1{acc[1]}, t2{acc[2]}, t3{acc[3]};
  simd::keep(t0, t1, t2, t3, pa, pb);
  acc[0] = t0.v, acc[1] = t1.v, acc[2] = t2.v, acc[3] = t3.v;
}

// 8 x 4 (H = 2) and 4 x 4 (H = 1): rows in 4-lane registers, each of the
// four B values of a step broadcast from memory (a load, no shuffle), so
// accumulator (h, j) holds rows 4h..4h+3 of column j. Each element receives
// its products in step order.
template <int H, bool Beta0, bool Pf120>
QVN_SIMD_INLINE void sec_x4(int64_t k, const double* a, const double* b, double* c, int64_t ldc,
                            const double* a_end, int64_t jb) {
  __m256d acc[H][4];
  for (int h = 0; h < H; ++h)
    for (int q = 0; q < 4; ++q) acc[h][q] = _mm256_setzero_pd();
  for (int j = 0; j < 4; ++j) pf0(c + j * ldc, H == 2 ? 56 : 24);
  if (H == 2) {
    if (Pf120) pf0(c, 120), pf0(c + ldc, 120);
    pf1(a_end, 80 + 256 * jb);
  }
  auto step = [&](int64_t s) {
    __m256d x[H];
    for (int h = 0; h < H; ++h) x[h] = _mm256_loadu_pd(a + 4 * H * s + 4 * h);
    for (int j = 0; j < 4; ++j) {
      const __m256d bj = _mm256_broadcast_sd(b + 4 * s + j);
      for (int h = 0; h < H; ++h) acc[h][j] = _mm256_add_pd(acc[h][j], _mm256_mul_pd(x[h], bj));
    }
    for (int h = 0; h < H; ++h) hold4(acc[h], a, b);
  };
  const int64_t u = k / 4 * 4;
  for (int64_t s = 0; s < u; s += 4) {
    if (H == 2)
      for (int64_t d = 768; d <= 960; d += 64) pf0(a + 8 * s, d);
    pf0(b + 4 * s, 448), pf0(b + 4 * s, 512);
    step(s), step(s + 1), step(s + 2), step(s + 3);
  }
  if (H == 2) pf1(a_end, 144 + 256 * jb);
  for (int64_t s = u; s < k; ++s) step(s);
  if (H == 2) {
    if (Pf120) pf0(c + 2 * ldc, 120), pf0(c + 3 * ldc, 120);
    pf1(a_end, 208 + 256 * jb), pf1(a_end, 272 + 256 * jb);
  }
  for (int j = 0; j < 4; ++j)
    for (int h = 0; h < H; ++h) put4<Beta0>(c + j * ldc + 4 * h, acc[h][j]);
}

// 8 x 2, 8 x 1, 4 x 2: rows in 4-lane registers, each B value broadcast; one
// sum per element.
template <int H, int C, bool Beta0>
QVN_SIMD_INLINE void sec_rows4(int64_t k, const double* a, const double* b, double* c,
                               int64_t ldc) {
  __m256d acc[H][C];
  for (int h = 0; h < H; ++h)
    for (int j = 0; j < C; ++j) acc[h][j] = _mm256_setzero_pd();
  for (int j = 0; j < C; ++j) pf0(c + j * ldc, H == 2 ? 56 : 24);
  for (int64_t s = 0; s < k; ++s) {
    if (s % 4 == 0 && s + 4 <= k) {
      pf0(b + C * s, 448);
      if (H == 2) pf0(b + C * s, 512);
    }
    for (int j = 0; j < C; ++j) {
      const __m256d bj = _mm256_broadcast_sd(b + C * s + j);
      for (int h = 0; h < H; ++h)
        acc[h][j] = _mm256_add_pd(acc[h][j], _mm256_mul_pd(_mm256_loadu_pd(a + 4 * H * s + 4 * h), bj));
    }
  }
  for (int j = 0; j < C; ++j)
    for (int h = 0; h < H; ++h) put4<Beta0>(c + j * ldc + 4 * h, acc[h][j]);
}

// 4 x 1: the unrolled groups feed an even-step and an odd-step sum.
template <bool Beta0>
QVN_SIMD_INLINE void sec_4x1(int64_t k, const double* a, const double* b, double* c) {
  pf0(c, 24);
  __m256d ev = _mm256_setzero_pd(), od = _mm256_setzero_pd();
  const int64_t u = k / 4 * 4;
  for (int64_t s = 0; s < u; s += 2) {
    if (s % 4 == 0) pf0(b + s, 448);
    ev = _mm256_add_pd(ev, _mm256_mul_pd(_mm256_loadu_pd(a + 4 * s), _mm256_broadcast_sd(b + s)));
    od = _mm256_add_pd(od, _mm256_mul_pd(_mm256_loadu_pd(a + 4 * s + 4), _mm256_broadcast_sd(b + s + 1)));
  }
  __m256d acc = u > 0 ? _mm256_add_pd(ev, od) : _mm256_setzero_pd();
  for (int64_t s = u; s < k; ++s)
    acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_loadu_pd(a + 4 * s), _mm256_broadcast_sd(b + s)));
  put4<Beta0>(c, acc);
}

// 2 x 4 and 1 x 4: columns in a 4-lane register, each A value broadcast.
template <int R, bool Beta0>
QVN_SIMD_INLINE void sec_cols4(int64_t k, const double* a, const double* b, double* c,
                               int64_t ldc) {
  __m256d acc[R];
  for (int r = 0; r < R; ++r) acc[r] = _mm256_setzero_pd();
  for (int64_t s = 0; s < k; ++s) {
    if (s % 4 == 0 && s + 4 <= k) pf0(b + 4 * s, 448), pf0(b + 4 * s, 512);
    const __m256d bv = _mm256_loadu_pd(b + 4 * s);
    for (int r = 0; r < R; ++r)
      acc[r] = _mm256_add_pd(acc[r], _mm256_mul_pd(_mm256_broadcast_sd(a + R * s + r), bv));
  }
  if constexpr (R == 2) {
    const __m256d lo = _mm256_unpacklo_pd(acc[0], acc[1]);  // columns 0 and 2
    const __m256d hi = _mm256_unpackhi_pd(acc[0], acc[1]);  // columns 1 and 3
    put2<Beta0>(c, _mm256_castpd256_pd128(lo));
    put2<Beta0>(c + ldc, _mm256_castpd256_pd128(hi));
    put2<Beta0>(c + 2 * ldc, _mm256_extractf128_pd(lo, 1));
    put2<Beta0>(c + 3 * ldc, _mm256_extractf128_pd(hi, 1));
  } else {
    alignas(32) double t[4];
    _mm256_store_pd(t, acc[0]);
    for (int j = 0; j < 4; ++j) put1<Beta0>(c + j * ldc, t[j]);
  }
}

// 2 x 2: rows in a 2-lane register, each B value broadcast.
template <bool Beta0>
QVN_SIMD_INLINE void sec_2x2(int64_t k, const double* a, const double* b, double* c, int64_t ldc) {
  __m128d c0 = _mm_setzero_pd(), c1 = _mm_setzero_pd();
  for (int64_t s = 0; s < k; ++s) {
    if (s % 4 == 0 && s + 4 <= k) pf0(b + 2 * s, 448);
    const __m128d x = _mm_loadu_pd(a + 2 * s);
    c0 = _mm_add_pd(c0, _mm_mul_pd(x, _mm_set1_pd(b[2 * s])));
    c1 = _mm_add_pd(c1, _mm_mul_pd(x, _mm_set1_pd(b[2 * s + 1])));
  }
  put2<Beta0>(c, c0);
  put2<Beta0>(c + ldc, c1);
}

// 1 x 2: the two columns in a 2-lane register.
template <bool Beta0>
QVN_SIMD_INLINE void sec_1x2(int64_t k, const double* a, const double* b, double* c, int64_t ldc) {
  __m128d acc = _mm_setzero_pd();
  for (int64_t s = 0; s < k; ++s) {
    if (s % 4 == 0 && s + 4 <= k) pf0(b + 2 * s, 448);
    acc = _mm_add_pd(acc, _mm_mul_pd(_mm_set1_pd(a[s]), _mm_loadu_pd(b + 2 * s)));
  }
  put1<Beta0>(c, _mm_cvtsd_f64(acc));
  put1<Beta0>(c + ldc, _mm_cvtsd_f64(_mm_unpackhi_pd(acc, acc)));
}

// 2 x 1: rows in a 2-lane register, even and odd steps of the groups apart.
template <bool Beta0>
QVN_SIMD_INLINE void sec_2x1(int64_t k, const double* a, const double* b, double* c) {
  __m128d ev = _mm_setzero_pd(), od = _mm_setzero_pd();
  const int64_t u = k / 4 * 4;
  for (int64_t s = 0; s < u; s += 2) {
    if (s % 4 == 0) pf0(b + s, 448);
    ev = _mm_add_pd(ev, _mm_mul_pd(_mm_loadu_pd(a + 2 * s), _mm_set1_pd(b[s])));
    od = _mm_add_pd(od, _mm_mul_pd(_mm_loadu_pd(a + 2 * s + 2), _mm_set1_pd(b[s + 1])));
  }
  __m128d acc = u > 0 ? _mm_add_pd(ev, od) : _mm_setzero_pd();
  for (int64_t s = u; s < k; ++s)
    acc = _mm_add_pd(acc, _mm_mul_pd(_mm_loadu_pd(a + 2 * s), _mm_set1_pd(b[s])));
  put2<Beta0>(c, acc);
}

// 1 x 1: two consecutive steps side by side, lane 0 the even steps, lane 1
// the odd ones; the single steps on one lane.
template <bool Beta0>
QVN_SIMD_INLINE void sec_1x1(int64_t k, const double* a, const double* b, double* c) {
  __m128d acc = _mm_setzero_pd();
  const int64_t u = k / 4 * 4;
  for (int64_t s = 0; s < u; s += 2) {
    if (s % 4 == 0) pf0(b + s, 448);
    acc = _mm_add_pd(acc, _mm_mul_pd(_mm_loadu_pd(a + s), _mm_loadu_pd(b + s)));
  }
  double sum = u > 0 ? _mm_cvtsd_f64(acc) + _mm_cvtsd_f64(_mm_unpackhi_pd(acc, acc)) : 0.0;
  for (int64_t s = u; s < k; ++s) sum = sum + a[s] * b[s];
  put1<Beta0>(c, sum);
}

// The loop nest: row blocks (8, then 4, 2, 1) outer, column blocks (4, then
// 2, 1) inner; packed B is read from its start again for every row block.
template <bool Beta0, bool Pf120>
void inner_kernel(const int64_t* pm, const int64_t* pn, const int64_t* pk, const double* a,
                  const double* b, double* c, int64_t ldc) {
  const int64_t m = *pm, n = *pn, k = *pk;
  if (m <= 0 || n <= 0) return;
  const int64_t n4 = n / 4 * 4;
  auto row_block = [&](auto rows_tag, const double* ap, double* cp) {
    constexpr int R = decltype(rows_tag)::value;
    const double* a_end = ap + R * k;
    const double* bp = b;
    double* cc = cp;
    int64_t jb = 0;
    for (int64_t j = 0; j < n4; j += 4, ++jb, bp += 4 * k, cc += 4 * ldc) {
      if constexpr (R == 8) sec_x4<2, Beta0, Pf120>(k, ap, bp, cc, ldc, a_end, jb);
      else if constexpr (R == 4) sec_x4<1, Beta0, false>(k, ap, bp, cc, ldc, a_end, jb);
      else sec_cols4<R, Beta0>(k, ap, bp, cc, ldc);
    }
    if (n & 2) {
      if constexpr (R == 8) sec_rows4<2, 2, Beta0>(k, ap, bp, cc, ldc);
      else if constexpr (R == 4) sec_rows4<1, 2, Beta0>(k, ap, bp, cc, ldc);
      else if constexpr (R == 2) sec_2x2<Beta0>(k, ap, bp, cc, ldc);
      else sec_1x2<Beta0>(k, ap, bp, cc, ldc);
      bp += 2 * k, cc += 2 * ldc;
    }
    if (n & 1) {
      if constexpr (R == 8) sec_rows4<2, 1, Beta0>(k, ap, bp, cc, ldc);
      else if constexpr (R == 4) sec_4x1<Beta0>(k, ap, bp, cc);
      else if constexpr (R == 2) sec_2x1<Beta0>(k, ap, bp, cc);
      else sec_1x1<Beta0>(k, ap, bp, cc);
    }
  };
  const double* ap = a;
  int64_t i = 0;
  for (; i + 8 <= m; i += 8, ap += 8 * k)
    row_block(std::integral_constant<int, 8>{}, ap, c + i);
  if (m & 4) row_block(std::integral_constant<int, 4>{}, ap, c + i), ap += 4 * k, i += 4;
  if (m & 2) row_block(std::integral_constant<int, 2>{}, ap, c + i), ap += 2 * k, i += 2;
  if (m & 1) row_block(std::integral_constant<int, 1>{}, ap, c + i);
  _mm256_zeroupper();
}

}  // namespace

void dgemm_kernel_avx(const int64_t* m, const int64_t* n, const int64_t* k, const double*,
                      const double* a, const double* b, double* c, int64_t ldc) {
  inner_kernel<false, true>(m, n, k, a, b, c, ldc);
}
void dgemm_kernel_beta0_avx(const int64_t* m, const int64_t* n, const int64_t* k, const double*,
                            const double* a, const double* b, double* c, int64_t ldc) {
  inner_kernel<true, true>(m, n, k, a, b, c, ldc);
}
void dgemm_kernel_k64_avx(const int64_t* m, const int64_t* n, const int64_t* k, const double*,
                          const double* a, const double* b, double* c, int64_t ldc) {
  inner_kernel<false, false>(m, n, k, a, b, c, ldc);
}
void dgemm_kernel_k64_beta0_avx(const int64_t* m, const int64_t* n, const int64_t* k,
                                const double*, const double* a, const double* b, double* c,
                                int64_t ldc) {
  inner_kernel<true, false>(m, n, k, a, b, c, ldc);
}

QVN_TARGET_NS_END

// The four-row block kernels of the mc3 kernel slot: 4*floor(m/4) rows of C
// from 4-row slivers of packed A (rows in the order 0, 2, 1, 3, alpha
// applied) and op(B) read in place (transb, ldb; k the true depth, the
// padded steps adding zero products) or from packed B (k the padded depth,
// ldb the distance S of the 8-column slivers).
//
// B goes one strip of up to 8 columns at a time into the scratch area, in
// duplicated pairs: per depth step the group b(k,j), b(k,j+1), b(k,j),
// b(k,j+1) of each column pair (a missing partner 0). Each sliver then
// multiplies its group x of a step by every pair group (the straight
// accumulator) and its lane-reversed x' by the same groups (the crossed
// one): every lane of the 4 x 8 block takes one product per step, so each
// element is the sum from +0 in ascending depth, whatever the strip width.
// The accumulating members then add the old C once (aligned or unaligned
// loads), the storing members write the sum without reading C.
#include "blas3/framework/l3_util.h"
#include "blas3/s/mc3/sgemm_mc3_kernels.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f32x4;

// Where column j of op(B) lies: value at depth k is base[k*step].
struct bcol_m4 {
  const float* base;
  int64_t step;
};

struct b_in_place {
  const float* b;
  int64_t ldb;
  bool as_stored;
  bcol_m4 col(int64_t j) const { return as_stored ? bcol_m4{b + j * ldb, 1} : bcol_m4{b + j, ldb}; }
};

// The packed B block: 8-column slivers S apart, a 4-column sliver, then the
// narrow sliver of the last n mod 4 columns (4 floats a step for 3
// columns, 2 for 1 or 2) right after it.
struct b_packed {
  const float* b;
  int64_t s, k, n;
  bcol_m4 col(int64_t j) const {
    const int64_t full = n / 8, j8 = 8 * full;
    if (j < j8) return {b + (j / 8) * s + j % 8, 8};
    const float* p = b + full * s;
    const int64_t left = n - j8;
    if (left >= 4) {
      if (j < j8 + 4) return {p + (j - j8), 4};
      p += 4 * k;
    }
    const int64_t j0 = left >= 4 ? j8 + 4 : j8, w = (n - j0) == 3 ? 4 : 2;
    return {p + (j - j0), w};
  }
};

// The strip of w columns from j into the scratch: G pair groups per step,
// kv steps of values, zero groups up to kp.
template <int G, class B>
QVN_SIMD_INLINE void fill_strip(const B& bsrc, int64_t j, int64_t w, int64_t kv, int64_t kp,
                                float* sc) {
  bcol_m4 bc[2 * G];
  for (int q = 0; q < 2 * G; ++q) bc[q] = bsrc.col(j + (q < w ? q : 0));
  for (int64_t t = 0; t < kv; ++t)
    for (int p = 0; p < G; ++p) {
      const float v0 = bc[2 * p].base[t * bc[2 * p].step];
      const float v1 = 2 * p + 1 < w ? bc[2 * p + 1].base[t * bc[2 * p + 1].step] : 0.0f;
      simd::store(sc + 4 * (G * t + p), f32x4{_mm_setr_ps(v0, v1, v0, v1)});
    }
  for (int64_t t = kv; t < kp; ++t)
    for (int p = 0; p < G; ++p) simd::store(sc + 4 * (G * t + p), simd::zero<f32x4>());
}

// One pair group of a step, its two products and their sums: st += x*g and
// cr += x'*g with g the 16-byte aligned group at p, each product rounded,
// as one block (the compiler would otherwise hoist the loads of later steps
// and spill sums to make room).
QVN_SIMD_INLINE void pair_group(__m128& st, __m128& cr, __m128 x, __m128 xr, const float* p) {
  f32x4 a0{st}, a1{cr};
  simd::add_mul_pair(a0, a1, f32x4{x}, f32x4{xr}, p);
  st = a0.v, cr = a1.v;
}

// The sums live in named locals: the compiler keeps an array, even a local
// one, in memory around the asm blocks.
template <bool Beta0, bool Aligned, int G>
QVN_SIMD_INLINE void sliver_strip(const float* as, int64_t kp, const float* sc, int64_t w,
                                  float* c, int64_t ldc) {
  __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0, c0 = s0, c1 = s0, c2 = s0, c3 = s0;
#define QVN_SK_STEP(t)                                              \
  {                                                                 \
    const __m128 x = _mm_load_ps(as + 4 * (t));                     \
    const __m128 xr = _mm_shuffle_ps(x, x, _MM_SHUFFLE(0, 1, 2, 3)); \
    const float* g = sc + 4 * G * (t);                              \
    pair_group(s0, c0, x, xr, g);                                   \
    if (G > 1) pair_group(s1, c1, x, xr, g + 4);                    \
    if (G > 2) {                                                    \
      pair_group(s2, c2, x, xr, g + 8);                             \
      pair_group(s3, c3, x, xr, g + 12);                            \
    }                                                               \
  }
  int64_t t = 0;
  for (; t + 4 <= kp; t += 4) {
    QVN_SK_STEP(t) QVN_SK_STEP(t + 1) QVN_SK_STEP(t + 2) QVN_SK_STEP(t + 3)
  }
  for (; t < kp; ++t) QVN_SK_STEP(t)
#undef QVN_SK_STEP
  const f32x4 st[4] = {{s0}, {s1}, {s2}, {s3}}, cr[4] = {{c0}, {c1}, {c2}, {c3}};
  for (int p = 0; p < G; ++p)
    for (int h = 0; h < 2 && 2 * p + h < w; ++h) {
      // Column 2p: S0, S2, X2, X0; column 2p+1: X3, X1, S1, S3 (rows 0 to 3).
      const f32x4 col = h == 0 ? f32x4{_mm_shuffle_ps(st[p].v, cr[p].v, _MM_SHUFFLE(0, 2, 2, 0))}
                               : f32x4{_mm_shuffle_ps(cr[p].v, st[p].v, _MM_SHUFFLE(3, 1, 1, 3))};
      float* cp = c + (2 * p + h) * ldc;
      if (Beta0) simd::storeu(cp, col);
      else simd::storeu(cp, simd::add(col, Aligned ? simd::load<f32x4>(cp) : simd::loadu<f32x4>(cp)));
    }
}

template <bool Beta0, bool Aligned, int G, class B>
QVN_SIMD_INLINE void strip(int64_t m, int64_t kv, int64_t kp, const float* a, int64_t L,
                           const B& bsrc, int64_t j, int64_t w, float* c, int64_t ldc, float* sc) {
  fill_strip<G>(bsrc, j, w, kv, kp, sc);
  for (int64_t s = 0; s < m / 4; ++s) {
    // The C rows of the next sliver (past the block on the last: a hint).
    for (int64_t q = 0; q < w; ++q) simd::prefetch(c + 4 * s + (j + q) * ldc, 16);
    sliver_strip<Beta0, Aligned, G>(a + s * L, kp, sc, w, c + 4 * s + j * ldc, ldc);
  }
}

// kv steps of values (the true depth in place, the packed depth otherwise),
// kp steps in all.
template <bool Beta0, bool Aligned, class B>
void four_rows(int64_t m, int64_t n, int64_t kv, int64_t kp, const float* a, int64_t L,
               const B& bsrc, float* c, int64_t ldc, float* sc) {
  int64_t j = 0;
  for (; j + 8 <= n; j += 8) strip<Beta0, Aligned, 4>(m, kv, kp, a, L, bsrc, j, 8, c, ldc, sc);
  if (n - j >= 4) {
    strip<Beta0, Aligned, 2>(m, kv, kp, a, L, bsrc, j, 4, c, ldc, sc);
    j += 4;
  }
  if (n - j == 3) strip<Beta0, Aligned, 2>(m, kv, kp, a, L, bsrc, j, 3, c, ldc, sc);
  else if (n > j) strip<Beta0, Aligned, 1>(m, kv, kp, a, L, bsrc, j, n - j, c, ldc, sc);
}

template <bool Beta0, bool Aligned>
void in_place(QVN_GEMM_PARAMS(float), float* scratch) {
  (void)transa, (void)alpha, (void)beta;
  const int64_t M = *m, N = *n, K = *k;
  if (N <= 0 || K <= 0) return;
  const b_in_place bs{b, *ldb, l3::letter_is_n(transb)};
  four_rows<Beta0, Aligned>(M, N, K, l3::pad4(K), a, *lda, bs, c, *ldc, scratch);
}

template <bool Beta0, bool Aligned>
void from_packed(QVN_GEMM_PARAMS(float), float* scratch) {
  (void)transa, (void)transb, (void)alpha, (void)beta;
  const int64_t M = *m, N = *n, K = *k;
  if (N <= 0 || K <= 0) return;
  const b_packed bs{b, *ldb, K, N};
  four_rows<Beta0, Aligned>(M, N, K, K, a, *lda, bs, c, *ldc, scratch);
}

}  // namespace

void sgemm_kernel_m4_mc3(QVN_GEMM_PARAMS(float), float* s) { in_place<false, true>(QVN_GEMM_FWD, s); }
void sgemm_kernel_m4_unaligned_mc3(QVN_GEMM_PARAMS(float), float* s) {
  in_place<false, false>(QVN_GEMM_FWD, s);
}
void sgemm_kernel_m4_beta0_mc3(QVN_GEMM_PARAMS(float), float* s) { in_place<true, false>(QVN_GEMM_FWD, s); }
void sgemm_kernel_m4_packed_b_mc3(QVN_GEMM_PARAMS(float), float* s) {
  from_packed<false, true>(QVN_GEMM_FWD, s);
}
void sgemm_kernel_m4_packed_b_unaligned_mc3(QVN_GEMM_PARAMS(float), float* s) {
  from_packed<false, false>(QVN_GEMM_FWD, s);
}
void sgemm_kernel_m4_packed_b_beta0_mc3(QVN_GEMM_PARAMS(float), float* s) {
  from_packed<true, false>(QVN_GEMM_FWD, s);
}

// The storing members never read C: one routine serves both alignments.
sgemm_m4_kernel_mc3& sgemm_kernel_m4_beta0_unaligned_mc3 = sgemm_kernel_m4_beta0_mc3;
sgemm_m4_kernel_mc3& sgemm_kernel_m4_packed_b_beta0_unaligned_mc3 = sgemm_kernel_m4_packed_b_beta0_mc3;

QVN_TARGET_NS_END

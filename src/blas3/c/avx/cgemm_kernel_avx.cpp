// The micro-kernels of the avx single-complex kernel object: a 4 x 4 block
// of C in eight 256-bit accumulators, and the scalar loop nest for the last
// one to three rows.
//
// Main kernels. Per depth step the 32 bytes of A (rows 0..3) meet, for each
// pair of columns, the pair's 16 bytes of B broadcast to both halves. With
// a = (ar0, ai0, ar1, ai1) per half, b = (br0, br1, bi0, bi1), swap(a)
// exchanging re and im and rev(b) reversing the four floats, the four
// accumulators of a pair sum a*b, a*rev(b), swap(a)*b and swap(a)*rev(b):
// every lane collects one of the four real products of one element of C,
// so nothing crosses the 128-bit halves in the loop and each element's
// four sums are joined once, after the depth, by one add-subtract.
#include <cstdint>

#include "blas3/c/avx/cgemm_avx.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f32x8;

// The two columns of a pair from its four sums x = sum a*b, y = sum
// a*rev(b), z = sum swap(a)*b, w = sum swap(a)*rev(b): column c0 and
// column c1, rows 0..3, interleaved (re, im). Real parts subtract,
// imaginary parts add, in one add-subtract per column:
//   c0 = (X0 - Y1, Z0 + W1, W3 - Z2, Y3 + X2)   per half
//   c1 = (Z1 - W0, X1 + Y0, Y2 - X3, W2 + Z3)
QVN_SIMD_INLINE void join(__m256 x, __m256 y, __m256 z, __m256 w, __m256& c0, __m256& c1) {
  const __m256 p0 = _mm256_shuffle_ps(_mm256_unpacklo_ps(x, z), _mm256_unpackhi_ps(w, y), 0xE4);
  const __m256 q0 = _mm256_shuffle_ps(_mm256_unpacklo_ps(y, w), _mm256_unpackhi_ps(z, x), 0x4E);
  const __m256 p1 = _mm256_shuffle_ps(_mm256_unpacklo_ps(z, x), _mm256_unpackhi_ps(y, w), 0x4E);
  const __m256 q1 = _mm256_shuffle_ps(_mm256_unpacklo_ps(w, y), _mm256_unpackhi_ps(x, z), 0xE4);
  c0 = _mm256_addsub_ps(p0, q0);
  c1 = _mm256_addsub_ps(p1, q1);
}

template <bool Beta0>
QVN_SIMD_INLINE void put(float* c, __m256 v) {
  _mm256_storeu_ps(c, Beta0 ? v : _mm256_add_ps(v, _mm256_loadu_ps(c)));
}

// One 4-row sliver against one B sliver of Pairs column pairs and BStep
// floats per step; `cols` columns of C exist (1 .. 2*Pairs). The sums live
// in named locals (an array of them would be kept in memory), and a
// barrier after each step passes the operand pointers through, so the
// compiler cannot hoist later steps' loads and spill: eight sums and one
// step's operands fit the sixteen registers.
template <int Pairs, int BStep, bool Beta0>
QVN_SIMD_INLINE void block(const float* ap, const float* bp, int64_t depth, float* c,
                           int64_t ldcf, int cols) {
  for (int j = 0; j < cols; ++j) simd::prefetch(c + j * ldcf, 16);
  f32x8 x0 = simd::zero<f32x8>(), y0 = x0, z0 = x0, w0 = x0, x1 = x0, y1 = x0, z1 = x0, w1 = x0;
#define QVN_CK_PAIR(x, y, z, w, off)                                                   \
  {                                                                                    \
    const __m256 b = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(bq + (off))); \
    const __m256 r = _mm256_permute_ps(b, 0x1B);                                       \
    x.v = _mm256_add_ps(x.v, _mm256_mul_ps(a, b));                                     \
    y.v = _mm256_add_ps(y.v, _mm256_mul_ps(a, r));                                     \
    z.v = _mm256_add_ps(z.v, _mm256_mul_ps(sa, b));                                    \
    w.v = _mm256_add_ps(w.v, _mm256_mul_ps(sa, r));                                    \
  }
#define QVN_CK_STEP(s)                                 \
  {                                                    \
    const __m256 a = _mm256_load_ps(ap + 8 * (s));     \
    const __m256 sa = _mm256_permute_ps(a, 0xB1);      \
    const float* bq = bp + BStep * (s);                \
    QVN_CK_PAIR(x0, y0, z0, w0, 0)                     \
    if (Pairs == 2) QVN_CK_PAIR(x1, y1, z1, w1, 4)     \
    simd::keep(x0, y0, z0, w0, ap, bp);                \
    if (Pairs == 2) simd::keep(x1, y1, z1, w1);        \
  }
  int64_t s = 0;
  for (; s + 8 <= depth; s += 8) {
    simd::prefetch(ap + 8 * s, 1536);
    simd::prefetch(ap + 8 * s, 1600);
    simd::prefetch(ap + 8 * s, 1664);
    simd::prefetch(ap + 8 * s, 1728);
    simd::prefetch(bp + BStep * s, BStep == 8 ? 192 : 160);
    simd::prefetch(bp + BStep * s, BStep == 8 ? 320 : 224);
    QVN_CK_STEP(s) QVN_CK_STEP(s + 1) QVN_CK_STEP(s + 2) QVN_CK_STEP(s + 3)
    QVN_CK_STEP(s + 4) QVN_CK_STEP(s + 5) QVN_CK_STEP(s + 6) QVN_CK_STEP(s + 7)
  }
  if (s < depth) {
    QVN_CK_STEP(s) QVN_CK_STEP(s + 1) QVN_CK_STEP(s + 2) QVN_CK_STEP(s + 3)
  }
#undef QVN_CK_STEP
#undef QVN_CK_PAIR
  __m256 c0, c1;
  join(x0.v, y0.v, z0.v, w0.v, c0, c1);
  put<Beta0>(c, c0);
  if (cols > 1) put<Beta0>(c + ldcf, c1);
  if (Pairs == 2) {
    join(x1.v, y1.v, z1.v, w1.v, c0, c1);
    put<Beta0>(c + 2 * ldcf, c0);
    if (cols > 3) put<Beta0>(c + 3 * ldcf, c1);
  }
}

template <bool Beta0>
void kernel_main(const int64_t* m, const int64_t* n, const int64_t* k, const float* a,
                 const int64_t* lda, const float* b, const int64_t* ldb, float* c,
                 const int64_t* ldc) {
  const int64_t rows = *m, cols = *n, depth = *k;
  const int64_t sa = 2 * *lda, sb = 2 * *ldb, ldcf = 2 * *ldc;
  const int64_t full = cols / 4, rest = cols % 4;
  for (int64_t g = 0; g <= full; ++g) {
    if (g == full && rest == 0) break;
    const float* bp = b + g * sb;
    float* cg = c + g * 4 * ldcf;
    for (int64_t i = 0; i + 4 <= rows; i += 4) {
      const float* ap = a + (i / 4) * sa;
      float* ci = cg + 2 * i;
      if (g < full) block<2, 8, Beta0>(ap, bp, depth, ci, ldcf, 4);
      else if (rest == 3) block<2, 8, Beta0>(ap, bp, depth, ci, ldcf, 3);
      else block<1, 4, Beta0>(ap, bp, depth, ci, ldcf, static_cast<int>(rest));
    }
  }
}

// ---- the tail rows ---------------------------------------------------------------------------------
struct csum {
  float re, im;
};

// One element of the tail: eight partial sums per quantity over the steps
// mod 8, joined as a tree, then the last four steps one at a time. Chain:
// the two products of a part are added one after the other (the column of
// a one-column group); otherwise each step's contribution is formed first.
template <bool Chain>
QVN_SIMD_INLINE csum tail_element(const float* ar, const float* br, const float* bi,
                                  int64_t bstep, int64_t depth) {
  auto step = [&](csum s, int64_t p) {
    const float xr = ar[8 * p], xi = ar[8 * p + 1];
    const float yr = br[bstep * p], yi = bi[bstep * p];
    if (Chain) return csum{(s.re + xr * yr) - xi * yi, (s.im + xr * yi) + xi * yr};
    return csum{s.re + (xr * yr - xi * yi), s.im + (xr * yi + xi * yr)};
  };
  const int64_t kv = depth >= 8 ? depth / 8 * 8 : 0;
  csum s = {0.0f, 0.0f};
  if (kv > 0) {
    csum q[8];
    for (int l = 0; l < 8; ++l) q[l] = {0.0f, 0.0f};
    for (int64_t p = 0; p < kv; p += 8)
      for (int l = 0; l < 8; ++l) q[l] = step(q[l], p + l);
    s.re = ((q[0].re + q[4].re) + (q[2].re + q[6].re)) + ((q[1].re + q[5].re) + (q[3].re + q[7].re));
    s.im = ((q[0].im + q[4].im) + (q[2].im + q[6].im)) + ((q[1].im + q[5].im) + (q[3].im + q[7].im));
  }
  for (int64_t p = kv; p < depth; ++p) s = step(s, p);
  return s;
}

}  // namespace

void cgemm_kernel_avx(QVN_GEMM_PARAMS(float), float*) {
  (void)transa, (void)transb, (void)alpha, (void)beta;  // alpha lives in packed A
  kernel_main<false>(m, n, k, a, lda, b, ldb, c, ldc);
}

void cgemm_kernel_beta0_avx(QVN_GEMM_PARAMS(float), float*) {
  (void)transa, (void)transb, (void)alpha, (void)beta;  // alpha lives in packed A
  kernel_main<true>(m, n, k, a, lda, b, ldb, c, ldc);
}

void cgemm_kernel_tail_avx(QVN_GEMM_PARAMS(float), int32_t mode) {
  (void)transa, (void)transb, (void)alpha, (void)lda;
  const int64_t rows = *m, cols = *n, depth = *k;
  if (rows <= 0 || cols <= 0 || mode != kernel_b_packed || rows > 3) return;
  const bool overwrite = beta[0] == 0.0f && beta[1] == 0.0f;  // a NaN part adds
  const int64_t sb = 2 * *ldb, ldcf = 2 * *ldc;
  for (int64_t j = 0; j < cols; ++j) {
    const int64_t g = j / 4, q = j % 4;
    const int64_t w = g < cols / 4 ? 4 : cols % 4;
    // Steps of 8 floats in full and three-column slivers, 4 in narrow ones;
    // within a step the pair q/2 starts at 4*(q/2): real parts, then imaginary.
    const int64_t bstep = w >= 3 ? 8 : 4;
    const float* br = b + g * sb + 4 * (q / 2) + (q % 2);
    const float* bi = br + 2;
    for (int64_t i = 0; i < rows; ++i) {
      const csum s = w == 1 ? tail_element<true>(a + 2 * i, br, bi, bstep, depth)
                            : tail_element<false>(a + 2 * i, br, bi, bstep, depth);
      float* cp = c + 2 * i + j * ldcf;
      if (overwrite) cp[0] = s.re, cp[1] = s.im;
      else cp[0] = s.re + cp[0], cp[1] = s.im + cp[1];
    }
  }
}

QVN_TARGET_NS_END

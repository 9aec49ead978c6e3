// The panel packers of the avx kernel object: blocks of op(A) (times
// alpha) and op(B) rearranged into the panels the avx packed kernels read
// front to back (layouts in sgemm_avx_kernels.h), the depth padded with
// zero steps to a multiple of 4. The packers whose source runs along K
// (A transposed, B as stored) transpose 8 x 8 tiles in registers; the
// other two copy 8 consecutive source values per step.
#include "blas3/framework/l3_util.h"
#include "blas3/s/avx/avx_transpose.h"
#include "blas3/s/avx/sgemm_avx_kernels.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f32x8;

// One panel of W slots per step holding `cnt` (<= W) rows or columns from
// src, k steps, then the zero steps up to a multiple of 4. AlongK: value
// (r, p) at src[p + r*ld], else at src[r + p*ld]. Scale multiplies every
// value by alpha (also when it is 1). ZeroEmpty writes +0 into the slots
// beyond cnt; otherwise they are left as they are.
template <int W, bool AlongK, bool Scale, bool ZeroEmpty>
void panel(int64_t cnt, int64_t k, const float* src, int64_t ld, float* dst, float alpha) {
  const f32x8 va = simd::broadcast<f32x8>(alpha);
  int64_t p = 0;
  if (W == 8 && cnt == 8) {
    if (AlongK) {
      for (; p + 8 <= k; p += 8) {
        __m256 r[8];
        for (int i = 0; i < 8; ++i) r[i] = _mm256_loadu_ps(src + p + i * ld);
        avx_tr::transpose8(r);
        for (int i = 0; i < 8; ++i) {
          const f32x8 v{r[i]};
          simd::storeu(dst + 8 * (p + i), Scale ? simd::mul(v, va) : v);
        }
      }
    } else {
      for (; p < k; ++p) {
        const f32x8 v = simd::loadu<f32x8>(src + p * ld);
        simd::storeu(dst + 8 * p, Scale ? simd::mul(v, va) : v);
      }
    }
  }
  for (; p < k; ++p) {
    float* d = dst + W * p;
    for (int64_t r = 0; r < cnt; ++r) {
      const float v = AlongK ? src[p + r * ld] : src[r + p * ld];
      d[r] = Scale ? v * alpha : v;
    }
    if (ZeroEmpty)
      for (int64_t r = cnt; r < W; ++r) d[r] = 0.0f;
  }
  for (; p < l3::pad4(k); ++p)
    for (int r = 0; r < W; ++r) dst[W * p + r] = 0.0f;
}

template <bool AlongK>
void pack_a(const int64_t* m, const int64_t* k, const float* a, const int64_t* lda, float* dst,
            const int64_t* stride, const float* alpha) {
  const int64_t M = *m, K = *k, ld = *lda, s = *stride;
  if (M <= 0 || K <= 0) return;
  const float al = *alpha;
  // Row r of op(A) starts at a + r (as stored) or a + r*lda (transposed).
  const int64_t row_step = AlongK ? ld : 1;
  int64_t q = 0;
  for (; 8 * q + 8 <= M; ++q)
    panel<8, AlongK, true, false>(8, K, a + 8 * q * row_step, ld, dst + q * s, al);
  if (M > 8 * q) panel<8, AlongK, true, false>(M - 8 * q, K, a + 8 * q * row_step, ld, dst + q * s, al);
}

template <bool AlongK>
void pack_b(const int64_t* k, const int64_t* n, const float* b, const int64_t* ldb, float* dst,
            const int64_t* stride) {
  const int64_t K = *k, N = *n, ld = *ldb, s = *stride;
  if (K <= 0 || N <= 0) return;
  // Column j of op(B) starts at b + j*ldb (as stored) or b + j (transposed).
  const int64_t col_step = AlongK ? ld : 1;
  const int64_t full = N / 8;
  for (int64_t q = 0; q < full; ++q)
    panel<8, AlongK, false, true>(8, K, b + 8 * q * col_step, ld, dst + q * s, 1.0f);
  int64_t j = 8 * full, left = N - j;
  float* d = dst + full * s;
  if (left >= 4) {
    panel<4, AlongK, false, true>(4, K, b + j * col_step, ld, d, 1.0f);
    d += s / 2, j += 4, left -= 4;
  }
  if (left > 0) panel<4, AlongK, false, true>(left, K, b + j * col_step, ld, d, 1.0f);
}

}  // namespace

void sl3_ko_pack_a_n_avx(QVN_L3_PACK_PARAMS(float)) { pack_a<false>(rows, cols, src, ld, dst, stride, alpha); }
void sl3_ko_pack_a_t_avx(QVN_L3_PACK_PARAMS(float)) { pack_a<true>(rows, cols, src, ld, dst, stride, alpha); }
void sl3_ko_pack_b_n_avx(QVN_L3_PACK_PARAMS(float)) {
  (void)alpha;
  pack_b<true>(rows, cols, src, ld, dst, stride);
}
void sl3_ko_pack_b_t_avx(QVN_L3_PACK_PARAMS(float)) {
  (void)alpha;
  pack_b<false>(rows, cols, src, ld, dst, stride);
}

QVN_TARGET_NS_END

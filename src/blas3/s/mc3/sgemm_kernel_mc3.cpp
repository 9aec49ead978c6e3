// The leftover-row kernel of the mc3 kernel slot: the 1 to 3 rows of a
// partial A sliver (rows in natural order, 4 floats a depth step), with
// op(B) packed (mode 2: k the packed depth, ldb the distance S of the
// 8-column slivers) or in place (transb, ldb; k the true depth).
//
// Each element is a dot product along the depth in four lane chains (lane
// l: depths congruent to l mod 4), reduced as (s0 + s2) + (s1 + s3), the
// rest added one at a time. Over the first 4*floor(n/4) columns the chains
// run over 4*floor(k/4) depths; over the last n mod 4 columns over
// 8*floor(k/8), and for the one-row block and row 0 of the two-row block
// each group of 8 depths goes half to one chain, half to a second, added
// lane by lane before the reduction. Then C := P + C, or P when the beta
// value is zero (C not read). The groups of 4 columns run in vectors: the
// sliver's groups of 4 steps transposed into one vector per row (the zero
// lanes of missing rows loaded and dropped) against one per column.
#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/l3_util.h"
#include "blas3/s/mc3/sgemm_mc3_kernels.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

// Column j of op(B): value at depth k is base[k*step].
struct bcol {
  const float* base;
  int64_t step;
};

bcol packed_col(const float* b, int64_t s, int64_t k, int64_t n, int64_t j) {
  const int64_t full = n / 8, j8 = 8 * full;
  if (j < j8) return {b + (j / 8) * s + j % 8, 8};
  const float* p = b + full * s;
  const int64_t left = n - j8;
  if (left >= 4) {
    if (j < j8 + 4) return {p + (j - j8), 4};
    p += 4 * k;
  }
  const int64_t j0 = left >= 4 ? j8 + 4 : j8;
  return {p + (j - j0), n - j0 == 3 ? 4 : 2};
}

float dot(const float* ar, bcol bc, int64_t K, bool single, bool two) {
  const int64_t kv = K <= 0 ? 0 : (single ? K / 8 * 8 : K / 4 * 4);
  auto p = [&](int64_t t) { return ar[4 * t] * bc.base[t * bc.step]; };
  float r = 0.0f;
  if (kv > 0) {
    float s[4] = {0.0f, 0.0f, 0.0f, 0.0f}, v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int64_t k0 = 0; k0 < kv; k0 += single ? 8 : 4)
      for (int l = 0; l < 4; ++l) {
        s[l] = s[l] + p(k0 + l);
        if (single) {
          if (two) v[l] = v[l] + p(k0 + 4 + l);
          else s[l] = s[l] + p(k0 + 4 + l);
        }
      }
    if (single && two)
      for (int l = 0; l < 4; ++l) s[l] = s[l] + v[l];
    r = (s[0] + s[2]) + (s[1] + s[3]);
  }
  for (int64_t t = kv; t < K; ++t) r = r + p(t);
  return r;
}

// The 4 depths from k0 of column j as one vector (lane l: depth k0 + l).
QVN_SIMD_INLINE __m128 col4(bcol bc, int64_t k0) {
  const float* p = bc.base + k0 * bc.step;
  if (bc.step == 1) return _mm_loadu_ps(p);
  return _mm_setr_ps(p[0], p[bc.step], p[2 * bc.step], p[3 * bc.step]);
}

// A group of 4 columns (wide order) for all m rows: the leftover sliver's
// 4 groups of 4 steps transposed into one vector per row, lanes the steps.
void wide_group(const float* a, const bcol* bc, int64_t m, int64_t K, float* c, int64_t ldc,
                bool beta0) {
  __m128 acc[3][4];
  for (int r = 0; r < 3; ++r)
    for (int q = 0; q < 4; ++q) acc[r][q] = _mm_setzero_ps();
  const int64_t kv = K <= 0 ? 0 : K / 4 * 4;
  for (int64_t k0 = 0; k0 < kv; k0 += 4) {
    __m128 g0 = _mm_loadu_ps(a + 4 * k0), g1 = _mm_loadu_ps(a + 4 * k0 + 4);
    __m128 g2 = _mm_loadu_ps(a + 4 * k0 + 8), g3 = _mm_loadu_ps(a + 4 * k0 + 12);
    _MM_TRANSPOSE4_PS(g0, g1, g2, g3);
    const __m128 av[3] = {g0, g1, g2};
    for (int q = 0; q < 4; ++q) {
      const __m128 bv = col4(bc[q], k0);
      for (int64_t r = 0; r < m; ++r) acc[r][q] = _mm_add_ps(acc[r][q], _mm_mul_ps(av[r], bv));
    }
  }
  for (int q = 0; q < 4; ++q)
    for (int64_t r = 0; r < m; ++r) {
      alignas(16) float s[4];
      _mm_store_ps(s, acc[r][q]);
      float x = kv > 0 ? (s[0] + s[2]) + (s[1] + s[3]) : 0.0f;
      for (int64_t t = kv; t < K; ++t) x = x + a[4 * t + r] * bc[q].base[t * bc[q].step];
      float* cp = c + r + q * ldc;
      *cp = beta0 ? x : x + *cp;
    }
}

}  // namespace

void sgemm_kernel_mc3(QVN_GEMM_PARAMS(float), int32_t mode) {
  (void)transa, (void)alpha, (void)lda;
  const int64_t M = *m, N = *n, K = *k, ld = *ldb, lc = *ldc;
  if (M < 1 || M > 3 || N <= 0) return;
  const bool packed = mode == kernel_b_packed;
  const bool as_stored = packed || l3::letter_is_n(transb);
  const bool beta0 = *beta == 0.0f;
  const int64_t wide = N / 4 * 4;
  auto col_of = [&](int64_t j) {
    return packed ? packed_col(b, ld, K, N, j) : (as_stored ? bcol{b + j * ld, 1} : bcol{b + j, ld});
  };
  for (int64_t j = 0; j < wide; j += 4) {
    const bcol bc[4] = {col_of(j), col_of(j + 1), col_of(j + 2), col_of(j + 3)};
    wide_group(a, bc, M, K, c + j * lc, lc, beta0);
  }
  for (int64_t j = wide; j < N; ++j) {
    const bcol bc = col_of(j);
    for (int64_t r = 0; r < M; ++r) {
      const bool two = M == 1 || (M == 2 && r == 0);
      const float s = dot(a + r, bc, K, true, two);
      float* cp = c + r + j * lc;
      *cp = beta0 ? s : s + *cp;
    }
  }
}

QVN_TARGET_NS_END

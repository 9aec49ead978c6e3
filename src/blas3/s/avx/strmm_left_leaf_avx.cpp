// The left leaf kernels of the avx STRMM, B := op(A)*B for a diagonal
// block of at most 16 rows, and the leaf switch of the left splitter.
// Columns go in groups of four (the main path) and then one at a time (the
// column path); the rows of the triangle are finished in pairs, every value
// of a pair's step read before the step writes. The paths round
// differently where the orders below say so.
#include "blas3/s/avx/strmm_avx.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using V8 = simd::f32x8;

// seed plus the v terms x[k]*y[k], k rising. Main path with at least 8
// terms: eight lanes (lane 0 from the seed), chunks of 8 one term per lane,
// lanes folded ((0+4)+(2+6)) + ((1+5)+(3+7)), the rest one by one.
// Otherwise every term in turn.
float dot_plus(bool main, float seed, const float* x, const float* y, int64_t v) {
  int64_t k = 0;
  if (main && v >= 8) {
    float first[8] = {seed, 0, 0, 0, 0, 0, 0, 0};
    V8 s = simd::loadu<V8>(first);
    for (; k + 8 <= v; k += 8)
      s = simd::add(s, simd::mul(simd::loadu<V8>(x + k), simd::loadu<V8>(y + k)));
    float l[8];
    simd::to_lanes(l, s);
    seed = ((l[0] + l[4]) + (l[2] + l[6])) + ((l[1] + l[5]) + (l[3] + l[7]));
  }
  for (; k < v; ++k) seed = seed + x[k] * y[k];
  return seed;
}

// One column, update form (op(A) = A). Upper: pairs from the top, rows
// above a pair collect; lower: the mirror image from the bottom.
template <bool Upper>
void n_column(bool unit, bool main, int64_t M, const float* a, int64_t lda, float* B) {
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  if (!main) {
    for (int64_t t = 0; t < M; ++t) {
      const int64_t s = Upper ? t : M - 1 - t;
      const float bs = B[s];
      if (!unit) B[s] = A(s, s) * bs;
      const int64_t lo = Upper ? 0 : s + 1, hi = Upper ? s : M;
      for (int64_t r = lo; r < hi; ++r) B[r] = A(r, s) * bs + B[r];
    }
    return;
  }
  for (int64_t t = 0; t + 1 < M; t += 2) {
    // The pair (p, p+1).
    const int64_t p = Upper ? t : M - 2 - t;
    const float bp = B[p], bq = B[p + 1];
    const int64_t lo = Upper ? 0 : p + 2, cnt = Upper ? p : M - 2 - p;
    const int64_t vec = cnt / 8 * 8;
    for (int64_t r = lo; r < lo + cnt; ++r) {
      const float pp = A(r, p) * bp, pq = A(r, p + 1) * bq;
      if (r - lo < vec) B[r] = unit ? (pq + B[r]) + pp : (B[r] + pp) + pq;
      else B[r] = (pp + pq) + B[r];
    }
    if (Upper) {
      B[p] = (unit ? bp : A(p, p) * bp) + A(p, p + 1) * bq;
      if (!unit) B[p + 1] = A(p + 1, p + 1) * bq;
    } else {
      B[p + 1] = unit ? bq + A(p + 1, p) * bp : A(p + 1, p) * bp + A(p + 1, p + 1) * bq;
      if (!unit) B[p] = A(p, p) * bp;
    }
  }
  if (M % 2 != 0) {
    const int64_t s = Upper ? M - 1 : 0;
    const float bs = B[s];
    const int64_t lo = Upper ? 0 : 1, hi = Upper ? M - 1 : M;
    for (int64_t r = lo; r < hi; ++r) B[r] = B[r] + A(r, s) * bs;
    if (!unit) B[s] = A(s, s) * bs;
  }
}

// One column, dot-product form (op(A) = A^T): new B(i) sums a(l, i)*b(l)
// over the triangle's column i; upper finishes from the bottom, lower from
// the top, so the terms still hold entry values.
template <bool Upper>
void t_column(bool unit, bool main, int64_t M, const float* a, int64_t lda, float* B) {
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  for (int64_t t = 0; t + 1 < M; t += 2) {
    const int64_t p = Upper ? M - 2 - t : t;
    const float bp = B[p], bq = B[p + 1];
    if (Upper) {
      // Terms l = 0 .. p-1.
      const float* cp = a + p * lda;
      const float* cq = a + (p + 1) * lda;
      if (unit) {
        const float sp = dot_plus(main, bp, cp, B, p), sq = dot_plus(main, bq, cq, B, p);
        B[p] = sp;
        B[p + 1] = sq + A(p, p + 1) * bp;
      } else {
        const float sp = dot_plus(main, 0.0f, cp, B, p), sq = dot_plus(main, 0.0f, cq, B, p);
        B[p] = A(p, p) * bp + sp;
        B[p + 1] = A(p + 1, p + 1) * bq + (A(p, p + 1) * bp + sq);
      }
    } else {
      // Terms l = p+2 .. M-1.
      const int64_t l0 = p + 2, v = M - l0;
      const float* cp = a + l0 + p * lda;
      const float* cq = a + l0 + (p + 1) * lda;
      const float seed_p = unit ? A(p + 1, p) * bq + bp : A(p, p) * bp + A(p + 1, p) * bq;
      const float seed_q = unit ? bq : A(p + 1, p + 1) * bq;
      B[p] = dot_plus(main, seed_p, cp, B + l0, v);
      B[p + 1] = dot_plus(main, seed_q, cq, B + l0, v);
    }
  }
  if (M % 2 != 0 && !unit) {
    const int64_t s = Upper ? 0 : M - 1;
    if (Upper && main) B[s] = A(s, s) * B[s] + 0.0f;
    else B[s] = B[s] * A(s, s);
  }
}

template <bool Upper, bool Trans>
void leaf_kernel(QVN_STRMM_AVX_KERNEL_ARGS) {
  (void)alpha;
  const int64_t M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const bool unit = *diag == 'U' || *diag == 'u';
  const int64_t LDA = *lda, LDB = *ldb, grouped = N / 4 * 4;
  for (int64_t j = 0; j < N; ++j) {
    if (Trans) t_column<Upper>(unit, j < grouped, M, a, LDA, b + j * LDB);
    else n_column<Upper>(unit, j < grouped, M, a, LDA, b + j * LDB);
  }
}

}  // namespace

void strmm_leaf_left_upper_n_avx(QVN_STRMM_AVX_KERNEL_ARGS) {
  leaf_kernel<true, false>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_leaf_left_upper_t_avx(QVN_STRMM_AVX_KERNEL_ARGS) {
  leaf_kernel<true, true>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_leaf_left_lower_n_avx(QVN_STRMM_AVX_KERNEL_ARGS) {
  leaf_kernel<false, false>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_leaf_left_lower_t_avx(QVN_STRMM_AVX_KERNEL_ARGS) {
  leaf_kernel<false, true>(diag, m, n, alpha, a, lda, b, ldb);
}

void strmm_leaf_left_avx(QVN_STRMM_AVX_LEAF_ARGS) {
  (void)is_trans_t, (void)alpha;
  static const float one = 1.0f;
  strmm_kernel_sig* const k[2][2] = {
      {strmm_leaf_left_lower_t_avx, strmm_leaf_left_lower_n_avx},
      {strmm_leaf_left_upper_t_avx, strmm_leaf_left_upper_n_avx}};
  k[*is_upper != 0][*is_notrans != 0](diag, m, n, &one, a, lda, b, ldb);
}

QVN_TARGET_NS_END

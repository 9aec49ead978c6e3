// The fully unrolled small-K SGEMM kernels, one template for the mc3 and
// avx members (included only by files compiled for a CPU target; every
// instance lives in that target's namespace).
//
// C := alpha*op(A)*op(B) + C for the kernel's own depth K. Columns go in
// pairs, then a lone last column; the rows of a column go in vector steps
// (8 rows with the 8-lane type, then 4 rows with the 4-lane type, as far
// as the member's row plan allows) and then one row at a time. The op(A)
// values of a step serve both columns of a pair. Per element
// (p_k = op(B)(k,j)*op(A)(i,k), rounded alone):
//   alpha == 1: C + p0 + ... + p(K-1), C first;
//   K == 1:     C + (alpha*b)*a;
//   otherwise:  C + alpha*S, S from p0 left to right, except in the rows done
//               one at a time of every case but NT, where K >= 4 starts with
//               the four-term dot product (p0 + p1) + (p2 + p3).
// Nothing outside the m by K op(A), K by n op(B) and m by n C is touched.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_util.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace smallk {

// Rows of the vector steps: for the column pairs and for the lone column,
// how many leading rows go through 8-lane steps (a multiple of 8) and how
// many more through 4-lane steps (a multiple of 4).
struct row_plan {
  int64_t pair8, pair4, last8, last4;
};

template <bool TA>
struct op_a {
  const float* a;
  int64_t lda;
  float operator()(int64_t i, int64_t k) const { return TA ? a[k + i * lda] : a[i + k * lda]; }
};
// op(B)(k, j) is b[k * sk + j * sj]: whether op(B) is transposed only
// places these reads, so it is a run-time value.
struct op_b {
  const float* b;
  int64_t sk, sj;
  float operator()(int64_t k, int64_t j) const { return b[k * sk + j * sj]; }
};

// The K vectors of op(A) for W rows from row i: contiguous when A is as
// stored, gathered element by element (nothing past a row of op(A)) when
// it is transposed.
template <class V, int K, bool TA>
QVN_SIMD_INLINE void load_rows(const op_a<TA>& A, int64_t i, V* av) {
  for (int k = 0; k < K; ++k) {
    if (!TA) {
      av[k] = simd::loadu<V>(A.a + i + k * A.lda);
    } else {
      alignas(32) float t[V::lanes];
      for (int r = 0; r < V::lanes; ++r) t[r] = A.a[k + (i + r) * A.lda];
      av[k] = simd::load<V>(t);
    }
  }
}

// One vector step: W rows from i, `cols` columns from j.
template <class V, int K, bool TA, bool Unit>
QVN_SIMD_INLINE void vec_step(const op_a<TA>& A, const op_b& B, int64_t i, int64_t j,
                              int cols, float alpha, float* c, int64_t ldc) {
  V av[K];
  load_rows<V, K, TA>(A, i, av);
  const V va = simd::broadcast<V>(alpha);
  for (int q = 0; q < cols; ++q) {
    float* cp = c + i + (j + q) * ldc;
    V cv = simd::loadu<V>(cp);
    if (Unit) {
      for (int k = 0; k < K; ++k) cv = simd::add(cv, simd::mul(simd::broadcast<V>(B(k, j + q)), av[k]));
    } else if (K == 1) {
      const V t = simd::broadcast<V>(alpha * B(0, j + q));
      cv = simd::add(cv, simd::mul(t, av[0]));
    } else {
      V s = simd::mul(simd::broadcast<V>(B(0, j + q)), av[0]);
      for (int k = 1; k < K; ++k) s = simd::add(s, simd::mul(simd::broadcast<V>(B(k, j + q)), av[k]));
      cv = simd::add(cv, simd::mul(va, s));
    }
    simd::storeu(cp, cv);
  }
}

// One row done alone; dot4: the general form starts with the four-term
// dot product (every case but NT, K >= 4).
template <int K, bool TA, bool Unit>
QVN_SIMD_INLINE void row_step(const op_a<TA>& A, const op_b& B, int64_t i, int64_t j, bool dot4,
                              float alpha, float* c, int64_t ldc) {
  float& x = c[i + j * ldc];
  if (Unit) {
    float acc = x;
    for (int k = 0; k < K; ++k) acc = acc + B(k, j) * A(i, k);
    x = acc;
  } else if (K == 1) {
    x = x + (alpha * B(0, j)) * A(i, 0);
  } else {
    float s;
    int k;
    if (K >= 4 && dot4) {
      s = (B(0, j) * A(i, 0) + B(1, j) * A(i, 1)) + (B(2, j) * A(i, 2) + B(3, j) * A(i, 3));
      k = 4;
    } else {
      s = B(0, j) * A(i, 0);
      k = 1;
    }
    for (; k < K; ++k) s = s + B(k, j) * A(i, k);
    x = x + alpha * s;
  }
}

// Fours: the plan may give these columns 4-lane steps after the 8-lane
// ones (known per depth and case, so a plan that never does costs no code).
template <class V8, class V4, int K, bool TA, bool Unit, bool Fours>
QVN_SIMD_INLINE void columns(const op_a<TA>& A, const op_b& B, int64_t m, int64_t j, int cols,
                             int64_t r8, int64_t r4, bool dot4, float alpha, float* c,
                             int64_t ldc) {
  int64_t i = 0;
  for (; i + V8::lanes <= r8; i += V8::lanes)
    vec_step<V8, K, TA, Unit>(A, B, i, j, cols, alpha, c, ldc);
  if (Fours)
    for (; i + 4 <= r8 + r4; i += 4) vec_step<V4, K, TA, Unit>(A, B, i, j, cols, alpha, c, ldc);
  for (; i < m; ++i)
    for (int q = 0; q < cols; ++q) row_step<K, TA, Unit>(A, B, i, j + q, dot4, alpha, c, ldc);
}

template <class V8, class V4, int K, class Plan, bool TA, bool Unit>
QVN_OUT_OF_LINE void product(int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                             const float* b, int64_t ldb, bool tb, float* c, int64_t ldc,
                             row_plan rp) {
  const op_a<TA> A{a, lda};
  const op_b B{b, tb ? ldb : 1, tb ? 1 : ldb};
  const bool dot4 = !(!TA && tb);
  int64_t j = 0;
  for (; j + 1 < n; j += 2)
    columns<V8, V4, K, TA, Unit, Plan::pair_fours(TA)>(A, B, m, j, 2, rp.pair8, rp.pair4, dot4,
                                                       alpha, c, ldc);
  if (j < n)
    columns<V8, V4, K, TA, Unit, Plan::last_fours(TA)>(A, B, m, j, 1, rp.last8, rp.last4, dot4,
                                                       alpha, c, ldc);
}

// C := beta*C on the m by n block: +0.0 stored for beta zero (C not read),
// nothing for beta one, column by column.
QVN_SIMD_INLINE void scale(int64_t m, int64_t n, float beta, float* c, int64_t ldc) {
  if (beta == 1.0f) return;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      float& x = c[i + j * ldc];
      x = beta == 0.0f ? 0.0f : beta * x;
    }
}

// The whole member. Plan::plan(m, ta) gives the row plan of the member;
// Plan::pair_fours(ta) and Plan::last_fours(ta) whether it can ever give
// the column pairs or the lone column 4-lane steps.
template <class V8, class V4, int K, class Plan>
QVN_OUT_OF_LINE void kernel(QVN_GEMM_PARAMS(float)) {
  const int64_t mm = *m, nn = *n;
  if (mm <= 0 || nn <= 0) return;
  const float al = *alpha, be = *beta;
  if (al == 0.0f || *k == 0) {
    scale(mm, nn, be, c, *ldc);
    return;
  }
  // The road sends beta one only; any other beta is applied first, so a
  // direct call still gets the whole update.
  scale(mm, nn, be, c, *ldc);
  const bool ta = !l3::letter_is_n(transa), tb = !l3::letter_is_n(transb);
  const row_plan rp = Plan::plan(mm, ta);
  const int64_t la = *lda, lb = *ldb, lc = *ldc;
  const bool unit = al == 1.0f;
#define QVN_SMALLK_CASE(TA)                                                                      \
  if (unit)                                                                                      \
    product<V8, V4, K, Plan, TA, true>(mm, nn, al, a, la, b, lb, tb, c, lc, rp);                 \
  else                                                                                           \
    product<V8, V4, K, Plan, TA, false>(mm, nn, al, a, la, b, lb, tb, c, lc, rp);
  if (!ta) {
    QVN_SMALLK_CASE(false)
  } else {
    QVN_SMALLK_CASE(true)
  }
#undef QVN_SMALLK_CASE
}

}  // namespace smallk
QVN_TARGET_NS_END

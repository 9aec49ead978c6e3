// The unpacked SGEMM of the mc3 and mc targets: C := alpha*op(A)*op(B) +
// beta*C straight from the caller's matrices, no work memory, no calls.
// One loop nest for both builds; Mc selects the mc build's differences.
//
// Every product and sum is one single-precision operation, and the order
// of the sums is part of the result:
//
// A as stored (NN, NT): the update form. Columns of C go in pairs, an odd
// last column alone. Beta first (a zero beta stores +0 without reading C,
// beta 1 does nothing, any other multiplies); then the K blocks (eights,
// then a four, a two and a one as K leaves them), each forming
// t = alpha*b(k, j) once and adding t*a(i, k) to every row in increasing k.
// So every element is the left-to-right sum c + t0*a0 + t1*a1 + ..., with
// one exception in the mc build: in the blocks of eight of the last
// column, the rows before that column's first 16-byte boundary (when the
// vector loop runs at all) take (((q4 + q5) + q6) + q7) + ((((c + q0) + q1)
// + q2) + q3).
//
// A transposed (TN, TT): the dot form. Each element gets a sum s of the
// products a(i, k)*b(k, j), then c := beta*c + alpha*s (alpha*s alone for a
// zero beta, C unread). The order of s:
//  TN, column pair: from P (the mc build's peel of row i of op(A) to a
//   16-byte boundary; 0 on mc3) in steps of eight when K >= P + 8: for the
//   first column a low and a high 4-lane accumulator (k = P+8r+l and
//   P+8r+4+l), added lane by lane, reduced as (z0 + z2) + (z1 + z3); for the
//   second one accumulator taking both halves in turn; then the rest one by
//   one. The P leading products, summed one by one, start lane 0.
//  TN, last column: rows in fours with one 4-lane accumulator per row over
//   steps of four (P the peel of op(B)'s last column), the remaining rows
//   as the first column of a pair.
//  TT: groups of four products, each group summed (q0 + q1) + (q2 + q3)
//   on mc3, ((q3 + q2) + q1) + q0 for the mc build's column pairs and
//   ((q0 + q1) + q2) + q3 for its last column, the groups and then the
//   last K mod 4 products added one by one.
// Otherwise (K too short for the steps) s is the plain sum in increasing k.
//
// Included by target files only.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_util.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace nopack_detail {

using V = simd::f32x4;

// Elements before p + i reaches a 16-byte boundary (p on a float boundary).
inline int64_t peel16(const float* p) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(p);
  return static_cast<int64_t>(((16 - (x & 15)) & 15) / 4);
}

inline float reduce(V x) {
  alignas(16) float l[4];
  simd::store(l, x);
  return (l[0] + l[2]) + (l[1] + l[3]);
}

// Beta pass over one column of m rows.
inline void beta_column(float* col, int64_t m, float beta) {
  if (beta == 0.0f) {
    for (int64_t i = 0; i < m; ++i) col[i] = 0.0f;
  } else if (!(beta == 1.0f)) {
    const V bv = simd::broadcast<V>(beta);
    int64_t i = 0;
    for (; i + 4 <= m; i += 4) simd::storeu(col + i, simd::mul(bv, simd::loadu<V>(col + i)));
    for (; i < m; ++i) col[i] = beta * col[i];
  }
}

// One K block of the update form on Cols columns: c(i, j) += t(k, j)*a(i, k)
// for k = k0 .. k0 + len - 1 in order; rows [0, first) are left to the caller.
template <int Cols>
inline void update_block(float* const* col, const float (*t)[8], const float* a, int64_t lda,
                         int64_t k0, int len, int64_t first, int64_t m) {
  int64_t i = first;
  for (; i + 4 <= m; i += 4) {
    V cv[Cols];
    for (int j = 0; j < Cols; ++j) cv[j] = simd::loadu<V>(col[j] + i);
    for (int l = 0; l < len; ++l) {
      const V av = simd::loadu<V>(a + i + (k0 + l) * lda);
      for (int j = 0; j < Cols; ++j)
        cv[j] = simd::add(cv[j], simd::mul(simd::broadcast<V>(t[j][l]), av));
    }
    for (int j = 0; j < Cols; ++j) simd::storeu(col[j] + i, cv[j]);
  }
  for (; i < m; ++i)
    for (int j = 0; j < Cols; ++j) {
      float v = col[j][i];
      for (int l = 0; l < len; ++l) v = v + t[j][l] * a[i + (k0 + l) * lda];
      col[j][i] = v;
    }
}

// The update form over Cols columns starting at column j.
template <bool Mc, int Cols>
void update_columns(int64_t m, int64_t kk, float alpha, const float* a, int64_t lda,
                    const float* b, int64_t ldb, bool bn, float beta, float* c, int64_t ldc,
                    int64_t j) {
  float* col[Cols];
  for (int q = 0; q < Cols; ++q) col[q] = c + (j + q) * ldc;
  for (int q = 0; q < Cols; ++q) beta_column(col[q], m, beta);
  if (m < 1) return;
  auto bel = [&](int64_t k, int64_t jj) { return bn ? b[k + jj * ldb] : b[jj + k * ldb]; };
  // The mc build's last column: rows before its 16-byte boundary take the
  // split order in the blocks of eight when the vector loop runs.
  int64_t split_rows = 0;
  if (Mc && Cols == 1) {
    const int64_t p = peel16(col[0]);
    if (m >= p + 4) split_rows = p;
  }
  float t[Cols][8];
  auto block = [&](int64_t k0, int len, bool eight) {
    for (int q = 0; q < Cols; ++q)
      for (int l = 0; l < len; ++l) t[q][l] = alpha * bel(k0 + l, j + q);
    const int64_t first = eight ? split_rows : 0;
    for (int64_t i = 0; i < first; ++i) {
      float q8[8];
      for (int l = 0; l < 8; ++l) q8[l] = t[0][l] * a[i + (k0 + l) * lda];
      const float lo = (((col[0][i] + q8[0]) + q8[1]) + q8[2]) + q8[3];
      const float hi = ((q8[4] + q8[5]) + q8[6]) + q8[7];
      col[0][i] = hi + lo;
    }
    update_block<Cols>(col, t, a, lda, k0, len, first, m);
  };
  const int64_t k8 = kk > 0 ? kk / 8 * 8 : 0;
  for (int64_t k0 = 0; k0 < k8; k0 += 8) block(k0, 8, true);
  if (kk > 0) {
    if (kk % 8 >= 4) block(k8, 4, false);
    if (kk % 4 >= 2) block(kk / 4 * 4, 2, false);
    if (kk % 2 == 1) block(kk - 1, 1, false);
  }
}

// Sum of x[k]*y[k] for k in [from, to), added one by one onto s.
inline float tail_sum(float s, const float* x, const float* y, int64_t from, int64_t to) {
  for (int64_t k = from; k < to; ++k) s = s + x[k] * y[k];
  return s;
}

// TN, eight steps a pass, low and high accumulators (the first column of a
// pair, and the single rows of the last column). x, y contiguous in k.
inline float dot_lohi(const float* x, const float* y, int64_t kk, int64_t p) {
  if (kk < p + 8) return tail_sum(0.0f, x, y, 0, kk);
  V lo = simd::zero<V>(), hi = simd::zero<V>();
  const float pro = tail_sum(0.0f, x, y, 0, p);
  lo.v = _mm_move_ss(lo.v, _mm_set_ss(pro));
  const int64_t r = (kk - p) / 8;
  for (int64_t s = 0; s < r; ++s) {
    const int64_t k0 = p + 8 * s;
    lo = simd::add(lo, simd::mul(simd::loadu<V>(x + k0), simd::loadu<V>(y + k0)));
    hi = simd::add(hi, simd::mul(simd::loadu<V>(x + k0 + 4), simd::loadu<V>(y + k0 + 4)));
  }
  return tail_sum(reduce(simd::add(lo, hi)), x, y, p + 8 * r, kk);
}

// TN, the second column of a pair: one accumulator, both halves in turn.
inline float dot_chain(const float* x, const float* y, int64_t kk, int64_t p) {
  if (kk < p + 8) return tail_sum(0.0f, x, y, 0, kk);
  V w = simd::zero<V>();
  w.v = _mm_move_ss(w.v, _mm_set_ss(tail_sum(0.0f, x, y, 0, p)));
  const int64_t r = (kk - p) / 8;
  for (int64_t s = 0; s < r; ++s) {
    const int64_t k0 = p + 8 * s;
    w = simd::add(w, simd::mul(simd::loadu<V>(x + k0), simd::loadu<V>(y + k0)));
    w = simd::add(w, simd::mul(simd::loadu<V>(x + k0 + 4), simd::loadu<V>(y + k0 + 4)));
  }
  return tail_sum(reduce(w), x, y, p + 8 * r, kk);
}

// TN, last column, one row of a group of four: steps of four.
inline float dot_four(const float* x, const float* y, int64_t kk, int64_t p) {
  if (kk < p + 4) return tail_sum(0.0f, x, y, 0, kk);
  V acc = simd::zero<V>();
  acc.v = _mm_move_ss(acc.v, _mm_set_ss(tail_sum(0.0f, x, y, 0, p)));
  const int64_t r = (kk - p) / 4;
  for (int64_t s = 0; s < r; ++s)
    acc = simd::add(acc, simd::mul(simd::loadu<V>(x + p + 4 * s), simd::loadu<V>(y + p + 4 * s)));
  return tail_sum(reduce(acc), x, y, p + 4 * r, kk);
}

// TT: x contiguous in k, y strided by ldy. Group order 0: (q0+q1)+(q2+q3);
// 1: ((q3+q2)+q1)+q0; 2: ((q0+q1)+q2)+q3.
inline float dot_tt(const float* x, const float* y, int64_t ldy, int64_t kk, int order) {
  float s = 0.0f;
  const int64_t k4 = kk > 0 ? kk / 4 * 4 : 0;
  for (int64_t k = 0; k < k4; k += 4) {
    const float q0 = x[k] * y[k * ldy], q1 = x[k + 1] * y[(k + 1) * ldy];
    const float q2 = x[k + 2] * y[(k + 2) * ldy], q3 = x[k + 3] * y[(k + 3) * ldy];
    float g;
    if (order == 0) g = (q0 + q1) + (q2 + q3);
    else if (order == 1) g = ((q3 + q2) + q1) + q0;
    else g = ((q0 + q1) + q2) + q3;
    s = s + g;
  }
  for (int64_t k = k4; k < kk; ++k) s = s + x[k] * y[k * ldy];
  return s;
}

// TT for four rows at once (lane = row), the same order per lane as
// dot_tt: a 4 by 4 tile of A (four rows, four steps) transposed so that each
// vector holds one step of the four rows.
inline V dot_tt4(const float* x, int64_t ldx, const float* y, int64_t ldy, int64_t kk, int order) {
  V s = simd::zero<V>();
  const int64_t k4 = kk > 0 ? kk / 4 * 4 : 0;
  for (int64_t k = 0; k < k4; k += 4) {
    __m128 r0 = _mm_loadu_ps(x + k), r1 = _mm_loadu_ps(x + k + ldx);
    __m128 r2 = _mm_loadu_ps(x + k + 2 * ldx), r3 = _mm_loadu_ps(x + k + 3 * ldx);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    const V q0 = simd::mul(V{r0}, simd::broadcast<V>(y[k * ldy]));
    const V q1 = simd::mul(V{r1}, simd::broadcast<V>(y[(k + 1) * ldy]));
    const V q2 = simd::mul(V{r2}, simd::broadcast<V>(y[(k + 2) * ldy]));
    const V q3 = simd::mul(V{r3}, simd::broadcast<V>(y[(k + 3) * ldy]));
    V g;
    if (order == 0) g = simd::add(simd::add(q0, q1), simd::add(q2, q3));
    else if (order == 1) g = simd::add(simd::add(simd::add(q3, q2), q1), q0);
    else g = simd::add(simd::add(simd::add(q0, q1), q2), q3);
    s = simd::add(s, g);
  }
  for (int64_t k = k4; k < kk; ++k) {
    const V a = {_mm_setr_ps(x[k], x[k + ldx], x[k + 2 * ldx], x[k + 3 * ldx])};
    s = simd::add(s, simd::mul(a, simd::broadcast<V>(y[k * ldy])));
  }
  return s;
}

inline void store_dot(float* e, float s, float alpha, float beta) {
  if (beta == 0.0f) *e = alpha * s;
  else *e = beta * *e + alpha * s;
}

}  // namespace nopack_detail

template <bool Mc>
void sgemm_nopack_body(QVN_GEMM_PARAMS(float)) {
  using namespace nopack_detail;
  const int64_t M = *m, N = *n, K = *k, LDA = *lda, LDB = *ldb, LDC = *ldc;
  if (N <= 0) return;
  const float al = *alpha, be = *beta;
  const bool an = l3::letter_is_n(transa), bn = l3::letter_is_n(transb);
  const int64_t n2 = N / 2 * 2;

  if (an) {
    for (int64_t j = 0; j < n2; j += 2)
      update_columns<Mc, 2>(M, K, al, a, LDA, b, LDB, bn, be, c, LDC, j);
    if (N % 2) update_columns<Mc, 1>(M, K, al, a, LDA, b, LDB, bn, be, c, LDC, N - 1);
    return;
  }

  const float* const arow = a;  // row i of op(A): a + i*lda, contiguous in k
  if (bn) {
    for (int64_t j = 0; j < n2; j += 2) {
      const float* b0 = b + j * LDB;
      const float* b1 = b0 + LDB;
      for (int64_t i = 0; i < M; ++i) {
        const float* x = arow + i * LDA;
        const int64_t p = Mc ? peel16(x) : 0;
        store_dot(c + i + j * LDC, dot_lohi(x, b0, K, p), al, be);
        store_dot(c + i + (j + 1) * LDC, dot_chain(x, b1, K, p), al, be);
      }
    }
    if (N % 2) {
      const float* bl = b + (N - 1) * LDB;
      const int64_t p = Mc ? peel16(bl) : 0;
      const int64_t m4 = M > 0 ? M / 4 * 4 : 0;
      for (int64_t i = 0; i < m4; ++i)
        store_dot(c + i + (N - 1) * LDC, dot_four(arow + i * LDA, bl, K, p), al, be);
      for (int64_t i = m4; i < M; ++i)
        store_dot(c + i + (N - 1) * LDC, dot_lohi(arow + i * LDA, bl, K, p), al, be);
    }
    return;
  }

  // TT: op(B)(k, j) = b[j + k*ldb]; rows four at a time, the rest alone.
  const int64_t m4 = M > 0 ? M / 4 * 4 : 0;
  for (int64_t j = 0; j < N; ++j) {
    const int order = !Mc ? 0 : j < n2 ? 1 : 2;
    for (int64_t i = 0; i < m4; i += 4) {
      alignas(16) float s4[4];
      simd::store(s4, dot_tt4(arow + i * LDA, LDA, b + j, LDB, K, order));
      for (int r = 0; r < 4; ++r) store_dot(c + i + r + j * LDC, s4[r], al, be);
    }
    for (int64_t i = m4; i < M; ++i)
      store_dot(c + i + j * LDC, dot_tt(arow + i * LDA, b + j, LDB, K, order), al, be);
  }
}

QVN_TARGET_NS_END

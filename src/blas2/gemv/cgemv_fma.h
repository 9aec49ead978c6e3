// The CGEMV members of the FMA targets (avx2, avx512, avx512_tkr): one
// routine each, no kernels, every complex product a split product (one
// rounded cross product, one fused multiply-add per part) whose split operand
// each use fixes.
//
// Shared plan: head and beta pass of the contract; a direct road when both
// increments are 1 (in place, no blocking) and a buffered road otherwise
// (blocks of 1000 rows by 128 columns, x and y pieces in two stack buffers,
// column blocks outside). Columns go in pairs sharing every load, an odd last
// column alone.
//  - N: each y(i) takes t(j)*A(i,j) one column at a time in increasing
//    order, t(j) = alpha*x(j) once per column (and per row block).
//  - T/C: per column a dot product of x(i)*op(A(i,j)) (x split), summed in
//    lanes that the plan fixes, reduced by a fixed tree; alpha times it is
//    added to y once (direct) or once per row block (buffered).
#pragma once

#include <type_traits>

#include "blas2/cgemv.h"
#include "blas2/gemv/gemv_complex.h"

QVN_TARGET_NS_BEGIN

namespace cgemv_fma {

using C = cx<float>;

template <bool Conj>
QVN_SIMD_INLINE C a_op(const float* p) {
  return Conj ? cx_conj(cx_at(p)) : cx_at(p);
}
template <bool Conj, class V>
QVN_SIMD_INLINE V a_op(V v) {
  return Conj ? simd::flip_im(v) : v;
}

// The complex lanes of a vector.
template <class V>
QVN_SIMD_INLINE void lanes_of(V v, C* l) {
  alignas(64) float f[V::lanes];
  simd::store(f, v);
  for (int k = 0; k < V::lanes / 2; ++k) l[k] = {f[2 * k], f[2 * k + 1]};
}

// ---- op N -------------------------------------------------------------------

// y(i) += t(j)*A(i,j) for the W columns at a (W = 1 or 2), in column order.
// Rows: whole vectors in steps of Step rows (and one step of Step4 rows when
// Step4 > 0); the rest one at a time in form Tail. Vec and Tail say which
// operand of t*A is split.
template <class V, int W, int Step, int Step4, cform Vec, cform Tail>
QVN_SIMD_INLINE void n_cols(int64_t m, const C* t, const float* a, int64_t lda, float* y) {
  constexpr int per = V::lanes / 2;
  V tv[W];
  for (int k = 0; k < W; ++k) tv[k] = simd::broadcast_pair<V>(t[k].re, t[k].im);
  int64_t i = 0;
  const auto vstep = [&](int rows) {
    for (int q = 0; q < rows / per; ++q) {
      float* yp = y + 2 * (i + q * per);
      V acc = simd::loadu<V>(yp);
      for (int k = 0; k < W; ++k)
        acc = simd::add(acc, cvmul<Vec>(tv[k], simd::loadu<V>(a + 2 * (k * lda + i + q * per))));
      simd::storeu(yp, acc);
    }
    i += rows;
  };
  while (m - i >= Step) vstep(Step);
  if (Step4 > 0 && m - i >= Step4) vstep(Step4);
  for (; i < m; ++i) {
    C acc = cx_at(y + 2 * i);
    for (int k = 0; k < W; ++k) acc = cx_add(acc, cx_mul<Tail>(t[k], cx_at(a + 2 * (k * lda + i))));
    cx_put(y + 2 * i, acc);
  }
}

// ---- dot products -------------------------------------------------------------

// avx2: rows in steps of Step into lane (offset mod 4), reduced as
// (L0 + L2) + (L1 + L3); with Fours the rows left then go in steps of 4 into
// a fresh accumulator that starts as (s, 0, 0, 0); the last rows one by one.
template <int W, int Step, bool Fours, bool Conj>
QVN_SIMD_INLINE void dot_avx2(int64_t len, const float* a, int64_t lda, const float* x, C* s) {
#ifdef __AVX__
  using V = simd::f32x8;
  const auto reduce = [](V v) {
    C l[4];
    lanes_of(v, l);
    return cx_add(cx_add(l[0], l[2]), cx_add(l[1], l[3]));
  };
  int64_t i = 0;
  for (int k = 0; k < W; ++k) s[k] = {0.0f, 0.0f};
  const auto run = [&](V* acc, int step) {
    for (; len - i >= step; i += step)
      for (int q = 0; q < step / 4; ++q) {
        const V xv = simd::loadu<V>(x + 2 * (i + 4 * q));
        for (int k = 0; k < W; ++k)
          acc[k] = simd::add(acc[k], cvmul<cform::split_u>(
                                         xv, a_op<Conj>(simd::loadu<V>(a + 2 * (k * lda + i + 4 * q)))));
      }
    for (int k = 0; k < W; ++k) s[k] = reduce(acc[k]);
  };
  if (len >= Step) {
    V acc[W];
    for (int k = 0; k < W; ++k) acc[k] = simd::zero<V>();
    run(acc, Step);
  }
  if (Fours && len - i >= 4) {
    V acc[W];
    for (int k = 0; k < W; ++k) acc[k] = {_mm256_setr_ps(s[k].re, s[k].im, 0, 0, 0, 0, 0, 0)};
    run(acc, 4);
  }
  for (; i < len; ++i)
    for (int k = 0; k < W; ++k)
      s[k] = cx_add(s[k], cx_mul_split(cx_at(x + 2 * i), a_op<Conj>(a + 2 * (k * lda + i))));
#else
  (void)len, (void)a, (void)lda, (void)x, (void)s;
#endif
}

// AVX-512: eight lanes by offset mod 8; full steps of 16 rows, the rest in
// masked steps of 8 into the first accumulator. With Two the second half of
// each full step goes to a second accumulator, added lane by lane at the end.
// Tree: ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)).
template <int W, bool Two, bool Conj>
QVN_SIMD_INLINE void dot_avx512(int64_t len, const float* a, int64_t lda, const float* x, C* s) {
#ifdef __AVX512F__
  using V = simd::f32x16;
  V acc1[W], acc2[W];
  for (int k = 0; k < W; ++k) acc1[k] = acc2[k] = simd::zero<V>();
  int64_t i = 0;
  for (; len - i >= 16; i += 16) {
    const V x0 = simd::loadu<V>(x + 2 * i), x1 = simd::loadu<V>(x + 2 * i + 16);
    for (int k = 0; k < W; ++k) {
      const float* ap = a + 2 * (k * lda + i);
      acc1[k] = simd::add(acc1[k], cvmul<cform::split_u>(x0, a_op<Conj>(simd::loadu<V>(ap))));
      V& second = Two ? acc2[k] : acc1[k];
      second = simd::add(second, cvmul<cform::split_u>(x1, a_op<Conj>(simd::loadu<V>(ap + 16))));
    }
  }
  for (; i < len; i += 8) {
    const int64_t r = len - i < 8 ? len - i : 8;
    const __mmask16 mask = simd::lead_mask16(2 * r);
    const V xv = simd::load_partial<V>(x + 2 * i, 2 * r);
    for (int k = 0; k < W; ++k) {
      const V av = a_op<Conj>(simd::load_partial<V>(a + 2 * (k * lda + i), 2 * r));
      acc1[k] = simd::add_masked(acc1[k], cvmul<cform::split_u>(xv, av), mask);
    }
  }
  for (int k = 0; k < W; ++k) {
    if (Two) acc1[k] = simd::add(acc1[k], acc2[k]);
    C l[8];
    lanes_of(acc1[k], l);
    s[k] = cx_add(cx_add(cx_add(l[0], l[4]), cx_add(l[2], l[6])),
                  cx_add(cx_add(l[1], l[5]), cx_add(l[3], l[7])));
  }
#else
  (void)len, (void)a, (void)lda, (void)x, (void)s;
#endif
}

// ---- the member ------------------------------------------------------------------

// A member's plan:
//   V, BetaStep, BetaVec, BetaTail   beta pass (the strided form is y split)
//   n_rows<Direct, Pair>(...)        the N row sweep of one column group
//   dot<Direct, Pair, Conj>(...)      the dot products of one column group
template <class Plan>
struct member {
  static constexpr int64_t row_block = 1000, col_block = 128;

  // Op N over an m-row piece of y (contiguous) and n columns of x (stride incx).
  template <bool Direct>
  static void n_pass(int64_t m, int64_t n, const C& alpha, const float* a, int64_t lda,
                     const float* x, int64_t incx, float* y) {
    int64_t j = 0;
    for (; n - j >= 2; j += 2) {
      C t[2];
      for (int k = 0; k < 2; ++k) {
        const C xv = cx_at(x + 2 * (j + k) * incx);
        t[k] = Direct ? cx_mul_split(xv, alpha) : cx_mul_split(alpha, xv);
      }
      Plan::template n_rows<Direct, 2>(m, t, a + 2 * j * lda, lda, y);
    }
    if (j < n) {
      const C xv = cx_at(x + 2 * j * incx);
      const C t = Direct ? cx_mul_split(xv, alpha) : cx_mul_split(alpha, xv);
      Plan::template n_rows<Direct, 1>(m, &t, a + 2 * j * lda, lda, y);
    }
  }

  // Op T/C: y(j) (stride incy) += alpha * dot over m rows of x (contiguous).
  template <bool Direct, bool Conj>
  static void t_pass(int64_t m, int64_t n, const C& alpha, const float* a, int64_t lda,
                     const float* x, float* y, int64_t incy) {
    const auto put = [&](int64_t j, C s) {
      float* yp = y + 2 * j * incy;
      cx_put(yp, cx_add(cx_at(yp), Direct ? cx_mul_split(s, alpha) : cx_mul_split(alpha, s)));
    };
    int64_t j = 0;
    for (; n - j >= 2; j += 2) {
      C s[2];
      Plan::template dot<Direct, 2, Conj>(m, a + 2 * j * lda, lda, x, s);
      put(j, s[0]);
      put(j + 1, s[1]);
    }
    if (j < n) {
      C s;
      Plan::template dot<Direct, 1, Conj>(m, a + 2 * j * lda, lda, x, &s);
      put(j, s);
    }
  }

  static void run(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                  const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                  const float* beta, float* y, const int64_t* incy) {
    cgemv_args<float> c;
    if (!cgemv_head(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, &c)) return;
    cgemv_beta<typename Plan::V, Plan::beta_step, Plan::beta_vec, Plan::beta_tail, cform::split_v>(c);
    if (c.alpha_zero) return;
    if (c.incx == 1 && c.incy == 1) {
      if (c.op == gemv_n) n_pass<true>(c.m, c.n, c.alpha, a, c.lda, x, 1, y);
      else if (c.op == gemv_t) t_pass<true, false>(c.m, c.n, c.alpha, a, c.lda, x, y, 1);
      else t_pass<true, true>(c.m, c.n, c.alpha, a, c.lda, x, y, 1);
      return;
    }
    alignas(64) float rbuf[2 * row_block];
    float cbuf[2 * col_block];
    for (int64_t c0 = 0; c0 < c.n; c0 += col_block) {
      const int64_t nc = c.n - c0 < col_block ? c.n - c0 : col_block;
      if (c.op == gemv_n) copy_in(c.x0 + 2 * c0 * c.incx, c.incx, nc, cbuf);
      else copy_in(c.y0 + 2 * c0 * c.incy, c.incy, nc, cbuf);
      for (int64_t r0 = 0; r0 < c.m; r0 += row_block) {
        const int64_t nr = c.m - r0 < row_block ? c.m - r0 : row_block;
        const float* ab = a + 2 * (r0 + c0 * c.lda);
        if (c.op == gemv_n) {
          copy_in(c.y0 + 2 * r0 * c.incy, c.incy, nr, rbuf);
          n_pass<false>(nr, nc, c.alpha, ab, c.lda, cbuf, 1, rbuf);
          copy_out(rbuf, nr, c.y0 + 2 * r0 * c.incy, c.incy);
        } else {
          copy_in(c.x0 + 2 * r0 * c.incx, c.incx, nr, rbuf);
          if (c.op == gemv_t) t_pass<false, false>(nr, nc, c.alpha, ab, c.lda, rbuf, cbuf, 1);
          else t_pass<false, true>(nr, nc, c.alpha, ab, c.lda, rbuf, cbuf, 1);
        }
      }
      if (c.op != gemv_n) copy_out(cbuf, nc, c.y0 + 2 * c0 * c.incy, c.incy);
    }
  }

  static void copy_in(const float* src, int64_t inc, int64_t k, float* buf) {
    for (int64_t e = 0; e < k; ++e) cx_put(buf + 2 * e, cx_at(src + 2 * e * inc));
  }
  static void copy_out(const float* buf, int64_t k, float* dst, int64_t inc) {
    for (int64_t e = 0; e < k; ++e) cx_put(dst + 2 * e * inc, cx_at(buf + 2 * e));
  }
};

#ifdef __AVX__
// avx2: beta*y (beta split) in steps of 8, y*beta (y split) for the rest;
// N with t split, rows by 8, one step of 4, then singles (an odd column by
// 4s); T/C pairs and direct odd columns by 8s, the buffered odd column by
// 32s and then 4s.
struct plan_avx2 {
  using V = simd::f32x8;
  static constexpr int64_t beta_step = 8;
  static constexpr cform beta_vec = cform::split_u, beta_tail = cform::split_v;
  template <bool Direct, int W>
  static void n_rows(int64_t m, const C* t, const float* a, int64_t lda, float* y) {
    if (W == 2) n_cols<V, W, 8, 4, cform::split_u, cform::split_u>(m, t, a, lda, y);
    else n_cols<V, W, 4, 0, cform::split_u, cform::split_u>(m, t, a, lda, y);
  }
  template <bool Direct, int W, bool Conj>
  static void dot(int64_t m, const float* a, int64_t lda, const float* x, C* s) {
    if (!Direct && W == 1) dot_avx2<W, 32, true, Conj>(m, a, lda, x, s);
    else dot_avx2<W, 8, false, Conj>(m, a, lda, x, s);
  }
};
#endif

#ifdef __AVX512F__
// AVX-512: beta with y split throughout; N rows by 16 with A split, except
// the direct road's pair columns, whose rows after the last step of 16 go
// one at a time with t split; T/C lanes by Plan::two_acc.
template <bool Tkr>
struct plan_avx512 {
  using V = simd::f32x16;
  static constexpr int64_t beta_step = 16;
  static constexpr cform beta_vec = cform::split_v, beta_tail = cform::split_v;
  template <bool Direct, int W>
  static void n_rows(int64_t m, const C* t, const float* a, int64_t lda, float* y) {
    if (Direct && W == 2) n_cols<V, W, 16, 0, cform::split_v, cform::split_u>(m, t, a, lda, y);
    else n_cols<V, W, 16, 8, cform::split_v, cform::split_v>(m, t, a, lda, y);
  }
  template <bool Direct, int W, bool Conj>
  static void dot(int64_t m, const float* a, int64_t lda, const float* x, C* s) {
    constexpr bool two = Tkr || (!Direct && W == 1);
    dot_avx512<W, two, Conj>(m, a, lda, x, s);
  }
};
#endif

}  // namespace cgemv_fma

// The member `name` running plan `plan`.
#define QVN_CGEMV_FMA_MEMBER(name, plan)                                                       \
  void name(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,         \
            const float* a, const int64_t* lda, const float* x, const int64_t* incx,           \
            const float* beta, float* y, const int64_t* incy) {                                \
    cgemv_fma::member<plan>::run(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);          \
  }

QVN_TARGET_NS_END

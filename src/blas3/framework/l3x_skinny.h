// Skinny and fixed-size DGEMM kernels of the avx512, avx512_tkr and avx2
// targets: shapes the variants send straight to kernels that work on the
// caller's arrays, without records, packing or work memory.
//
//   NN, two columns of C: every element starts from fl(beta*C) (general
//   kernel) or +0 (beta-zero kernel, C not read) and takes its K products
//   in ascending k, each by one fused multiply-add whose multiplier
//   fl(alpha*B(k, j)) was rounded first. Depth groups of 4, 2, 1 and row
//   pieces of 32, 16, 8, 4, 2, 1 only decide when C travels to memory.
//
//   TN, groups of 2 or 3 columns: every element is a dot product of two
//   contiguous columns held in eight lanes, lane l summing the k = l mod 8
//   terms by fused multiply-adds in ascending k from +0 (the tail under a
//   lane mask that leaves the other lanes alone), reduced as
//   ((a0+a4) + (a1+a5)) + ((a2+a6) + (a3+a7)); C := fma(alpha, d, fl(beta*C))
//   or fma(alpha, d, +0).
//
//   M = K = 6, both as stored (avx2): full groups of four columns sum each
//   column in two chains fma(a0,b0, fma(a2,b2, a4*b4)) + fma(a1,b1,
//   fma(a3,b3, a5*b5)); the last N mod 4 columns in three chains
//   (fma(a1,b1, a4*b4) + fma(a3,b3, a5*b5)) + fma(a0,b0, a2*b2); then
//   C := fma(s, alpha, fl(beta*C)) or alpha*s.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace l3x {
#ifdef __AVX512F__
namespace skinny_detail {

using v2 = simd::f64x2;
using v4 = simd::f64x4;

// One row piece of Rows rows (a multiple of 8: 512-bit vectors; 4, 2: one
// narrower vector; 1: scalar) for both columns over a depth group of G.
template <int Rows, int G, bool First, bool Beta0>
QVN_SIMD_INLINE void nn_piece(const double* a, int64_t lda, const double (&p)[2][4], double beta,
                              double* c0, double* c1) {
  if constexpr (Rows >= 8) {
    using V = simd::f64x8;
    constexpr int NV = Rows / 8;
    V x[2][NV];
    const V bv = simd::broadcast<V>(beta);
    for (int v = 0; v < NV; ++v) {
      if (First && Beta0) {
        x[0][v] = simd::zero<V>();
        x[1][v] = simd::zero<V>();
      } else if (First) {
        x[0][v] = simd::mul(bv, simd::loadu<V>(c0 + 8 * v));
        x[1][v] = simd::mul(bv, simd::loadu<V>(c1 + 8 * v));
      } else {
        x[0][v] = simd::loadu<V>(c0 + 8 * v);
        x[1][v] = simd::loadu<V>(c1 + 8 * v);
      }
    }
    for (int t = 0; t < G; ++t) {
      const V p0 = simd::broadcast<V>(p[0][t]), p1 = simd::broadcast<V>(p[1][t]);
      for (int v = 0; v < NV; ++v) {
        const V av = simd::loadu<V>(a + t * lda + 8 * v);
        x[0][v] = simd::fma(p0, av, x[0][v]);
        x[1][v] = simd::fma(p1, av, x[1][v]);
      }
    }
    for (int v = 0; v < NV; ++v) {
      simd::storeu(c0 + 8 * v, x[0][v]);
      simd::storeu(c1 + 8 * v, x[1][v]);
    }
  } else if constexpr (Rows == 4 || Rows == 2) {
    using V = typename std::conditional<Rows == 4, v4, v2>::type;
    V x0, x1;
    const V bv = simd::broadcast<V>(beta);
    if (First && Beta0) {
      x0 = simd::zero<V>();
      x1 = simd::zero<V>();
    } else if (First) {
      x0 = simd::mul(bv, simd::loadu<V>(c0));
      x1 = simd::mul(bv, simd::loadu<V>(c1));
    } else {
      x0 = simd::loadu<V>(c0);
      x1 = simd::loadu<V>(c1);
    }
    for (int t = 0; t < G; ++t) {
      const V av = simd::loadu<V>(a + t * lda);
      x0 = simd::fma(simd::broadcast<V>(p[0][t]), av, x0);
      x1 = simd::fma(simd::broadcast<V>(p[1][t]), av, x1);
    }
    simd::storeu(c0, x0);
    simd::storeu(c1, x1);
  } else {
    double x0 = First ? (Beta0 ? 0.0 : beta * *c0) : *c0;
    double x1 = First ? (Beta0 ? 0.0 : beta * *c1) : *c1;
    for (int t = 0; t < G; ++t) {
      x0 = simd::sfma(p[0][t], a[t * lda], x0);
      x1 = simd::sfma(p[1][t], a[t * lda], x1);
    }
    *c0 = x0;
    *c1 = x1;
  }
}

template <int G, bool First, bool Beta0>
QVN_SIMD_INLINE void nn_group(int64_t m, const double* a, int64_t lda, const double (&p)[2][4],
                              double beta, double* c0, double* c1) {
  int64_t i = 0;
  for (; i + 32 <= m; i += 32) nn_piece<32, G, First, Beta0>(a + i, lda, p, beta, c0 + i, c1 + i);
  if (m & 16) nn_piece<16, G, First, Beta0>(a + i, lda, p, beta, c0 + i, c1 + i), i += 16;
  if (m & 8) nn_piece<8, G, First, Beta0>(a + i, lda, p, beta, c0 + i, c1 + i), i += 8;
  if (m & 4) nn_piece<4, G, First, Beta0>(a + i, lda, p, beta, c0 + i, c1 + i), i += 4;
  if (m & 2) nn_piece<2, G, First, Beta0>(a + i, lda, p, beta, c0 + i, c1 + i), i += 2;
  if (m & 1) nn_piece<1, G, First, Beta0>(a + i, lda, p, beta, c0 + i, c1 + i);
}

template <int G, bool Beta0>
QVN_SIMD_INLINE void nn_step(bool first, int64_t m, int64_t k0, double alpha, const double* a,
                             int64_t lda, const double* b, int64_t ldb, double beta, double* c0,
                             double* c1) {
  double p[2][4];
  for (int t = 0; t < G; ++t) {
    p[0][t] = alpha * b[k0 + t];
    p[1][t] = alpha * b[k0 + t + ldb];
  }
  if (first) nn_group<G, true, Beta0>(m, a + k0 * lda, lda, p, beta, c0, c1);
  else nn_group<G, false, Beta0>(m, a + k0 * lda, lda, p, beta, c0, c1);
}

}  // namespace skinny_detail

// (M, K, alpha, A, lda, B, ldb, beta, C, ldc) in the skinny list's places
// (N unused: two columns).
template <bool Beta0>
void skinny_nn_kernel(const int64_t* m_, const int64_t*, const int64_t* k_, const double* alpha,
                      const double* a, const int64_t* lda, const double* b, const int64_t* ldb,
                      const double* beta, double* c, const int64_t* ldc) {
  using namespace skinny_detail;
  const int64_t m = *m_, k = *k_;
  const double al = *alpha, be = Beta0 ? 0.0 : *beta;
  double* c0 = c;
  double* c1 = c + *ldc;
  const int64_t k4 = k - k % 4;
  int64_t k0 = 0;
  for (; k0 < k4; k0 += 4) nn_step<4, Beta0>(k0 == 0, m, k0, al, a, *lda, b, *ldb, be, c0, c1);
  if (k & 2) nn_step<2, Beta0>(k0 == 0, m, k0, al, a, *lda, b, *ldb, be, c0, c1), k0 += 2;
  if (k & 1) nn_step<1, Beta0>(k0 == 0, m, k0, al, a, *lda, b, *ldb, be, c0, c1);
}

// The NN entry: the beta-zero kernel when beta compares equal to 0.
template <class Kg, class K0>
void skinny_nn_entry(Kg general, K0 beta0, const int64_t* m, const int64_t* n, const int64_t* k,
                     const double* alpha, const double* a, const int64_t* lda, const double* b,
                     const int64_t* ldb, const double* beta, double* c, const int64_t* ldc) {
  (*beta == 0.0 ? beta0 : general)(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

namespace skinny_detail {

using v8 = simd::f64x8;

QVN_SIMD_INLINE double reduce8(v8 x) {
  alignas(64) double l[8];
  simd::storeu(l, x);
  const double s0 = l[0] + l[4], s1 = l[1] + l[5], s2 = l[2] + l[6], s3 = l[3] + l[7];
  return (s0 + s1) + (s2 + s3);
}

// H rows x Wc columns of dot products over k.
template <int H, int Wc, bool Beta0>
QVN_SIMD_INLINE void tn_block(int64_t k, double alpha, const double* a, int64_t lda,
                              const double* b, int64_t ldb, double beta, double* c, int64_t ldc) {
  v8 acc[H][Wc];
  for (int r = 0; r < H; ++r)
    for (int j = 0; j < Wc; ++j) acc[r][j] = simd::zero<v8>();
  const int64_t k32 = k - k % 32;
  auto step = [&](int64_t l) {
    v8 x[H];
    for (int r = 0; r < H; ++r) x[r] = simd::loadu<v8>(a + r * lda + l);
    for (int j = 0; j < Wc; ++j) {
      const v8 y = simd::loadu<v8>(b + j * ldb + l);
      for (int r = 0; r < H; ++r) acc[r][j] = simd::fma(x[r], y, acc[r][j]);
    }
  };
  int64_t l = 0;
  for (; l < k32; l += 32) {
    step(l);
    step(l + 8);
    step(l + 16);
    step(l + 24);
  }
  if (k & 16) step(l), step(l + 8), l += 16;
  if (k & 8) step(l), l += 8;
  const int64_t t = k & 7;
  if (t) {
    const __mmask8 mk = static_cast<__mmask8>((1u << t) - 1u);
    __m512d x[H];
    for (int r = 0; r < H; ++r) x[r] = _mm512_maskz_loadu_pd(mk, a + r * lda + l);
    for (int j = 0; j < Wc; ++j) {
      const __m512d y = _mm512_maskz_loadu_pd(mk, b + j * ldb + l);
      for (int r = 0; r < H; ++r) acc[r][j].v = _mm512_mask3_fmadd_pd(x[r], y, acc[r][j].v, mk);
    }
  }
  for (int j = 0; j < Wc; ++j)
    for (int r = 0; r < H; ++r) {
      const double d = reduce8(acc[r][j]);
      double* e = c + r + j * ldc;
      *e = simd::sfma(alpha, d, Beta0 ? 0.0 : beta * *e);
    }
}

template <int Wc, bool Beta0>
QVN_SIMD_INLINE void tn_columns(int64_t m, int64_t k, double alpha, const double* a, int64_t lda,
                                const double* b, int64_t ldb, double beta, double* c,
                                int64_t ldc) {
  int64_t i = 0;
  const int64_t m4 = m - m % 4;
  for (; i < m4; i += 4) tn_block<4, Wc, Beta0>(k, alpha, a + i * lda, lda, b, ldb, beta, c + i, ldc);
  if (m & 2) tn_block<2, Wc, Beta0>(k, alpha, a + i * lda, lda, b, ldb, beta, c + i, ldc), i += 2;
  if (m & 1) tn_block<1, Wc, Beta0>(k, alpha, a + i * lda, lda, b, ldb, beta, c + i, ldc);
}

}  // namespace skinny_detail

// (M, W, K, alpha, A, lda, B, ldb, beta, C, ldc): columns 0 and 1 of the
// group, and column 2 when W is odd.
template <bool Beta0>
void skinny_tn_kernel(const int64_t* m, const int64_t* w, const int64_t* k, const double* alpha,
                      const double* a, const int64_t* lda, const double* b, const int64_t* ldb,
                      const double* beta, double* c, const int64_t* ldc) {
  using namespace skinny_detail;
  const double be = Beta0 ? 0.0 : *beta;
  if (*w & 1) tn_columns<3, Beta0>(*m, *k, *alpha, a, *lda, b, *ldb, be, c, *ldc);
  else tn_columns<2, Beta0>(*m, *k, *alpha, a, *lda, b, *ldb, be, c, *ldc);
}

// The TN entry: the kernel chosen once by beta, then the column groups:
// N mod 3 = 0 groups of three; 2: a pair, then threes; 1: two pairs, then
// threes.
template <class Kg>
void skinny_tn_entry(Kg general, Kg beta0, const int64_t* m, const int64_t* n, const int64_t* k,
                     const double* alpha, const double* a, const int64_t* lda, const double* b,
                     const int64_t* ldb, const double* beta, double* c, const int64_t* ldc) {
  Kg kern = *beta == 0.0 ? beta0 : general;
  const int64_t nn = *n, r = nn % 3;
  const int64_t two = 2, three = 3;
  int64_t col = 0;
  const int64_t pairs = r == 2 ? 1 : r == 1 ? 2 : 0;
  for (int64_t q = 0; q < pairs && col < nn; ++q, col += 2)
    kern(m, &two, k, alpha, a, lda, b + col * *ldb, ldb, beta, c + col * *ldc, ldc);
  for (; col < nn; col += 3)
    kern(m, &three, k, alpha, a, lda, b + col * *ldb, ldb, beta, c + col * *ldc, ldc);
}

#endif  // __AVX512F__

// ---- M = K = 6, avx2 -------------------------------------------------------------------------------
namespace m6k6_detail {

using v2 = simd::f64x2;
using v4 = simd::f64x4;

template <class V>
QVN_SIMD_INLINE V two_chain(const V (&a)[6], const double* bj) {
  const V e = simd::fma(a[0], simd::broadcast<V>(bj[0]),
                        simd::fma(a[2], simd::broadcast<V>(bj[2]),
                                  simd::mul(a[4], simd::broadcast<V>(bj[4]))));
  const V o = simd::fma(a[1], simd::broadcast<V>(bj[1]),
                        simd::fma(a[3], simd::broadcast<V>(bj[3]),
                                  simd::mul(a[5], simd::broadcast<V>(bj[5]))));
  return simd::add(e, o);
}
template <class V>
QVN_SIMD_INLINE V three_chain(const V (&a)[6], const double* bj) {
  const V p = simd::fma(a[1], simd::broadcast<V>(bj[1]), simd::mul(a[4], simd::broadcast<V>(bj[4])));
  const V q = simd::fma(a[3], simd::broadcast<V>(bj[3]), simd::mul(a[5], simd::broadcast<V>(bj[5])));
  const V r = simd::fma(a[0], simd::broadcast<V>(bj[0]), simd::mul(a[2], simd::broadcast<V>(bj[2])));
  return simd::add(simd::add(p, q), r);
}

template <bool Beta0, class V>
QVN_SIMD_INLINE void finish(V s, double alpha, double beta, double* c) {
  const V al = simd::broadcast<V>(alpha);
  if (Beta0) simd::storeu(c, simd::mul(al, s));
  else simd::storeu(c, simd::fma(s, al, simd::mul(simd::broadcast<V>(beta), simd::loadu<V>(c))));
}

}  // namespace m6k6_detail

template <bool Beta0>
void m6k6_kernel(const char*, const char*, const int64_t*, const int64_t* n_, const int64_t*,
                 const double* alpha_, const double* a, const int64_t* lda_, const double* b,
                 const int64_t* ldb_, const double* beta_, double* c, const int64_t* ldc_) {
  using namespace m6k6_detail;
  const int64_t n = *n_, lda = *lda_, ldb = *ldb_, ldc = *ldc_;
  const double alpha = *alpha_, beta = Beta0 ? 0.0 : *beta_;
  const int64_t n4 = n - n % 4;
  int64_t j = 0;
  if (n4 > 0) {
    v4 hi[6];
    v2 lo[6];
    for (int q = 0; q < 6; ++q) {
      hi[q] = simd::loadu<v4>(a + q * lda);
      lo[q] = simd::loadu<v2>(a + q * lda + 4);
    }
    for (; j < n4; ++j) {
      const double* bj = b + j * ldb;
      double* cj = c + j * ldc;
      finish<Beta0>(two_chain(hi, bj), alpha, beta, cj);
      finish<Beta0>(two_chain(lo, bj), alpha, beta, cj + 4);
    }
  }
  for (; j < n; ++j) {
    v4 hi[6];
    v2 lo[6];
    for (int q = 0; q < 6; ++q) {
      hi[q] = simd::loadu<v4>(a + q * lda);
      lo[q] = simd::loadu<v2>(a + q * lda + 4);
    }
    const double* bj = b + j * ldb;
    double* cj = c + j * ldc;
    finish<Beta0>(three_chain(hi, bj), alpha, beta, cj);
    finish<Beta0>(three_chain(lo, bj), alpha, beta, cj + 4);
  }
}

}  // namespace l3x
QVN_TARGET_NS_END

// The six skinny members of a target under their names (the NN and TN
// kernels of both beta forms and the two entries), defined in the
// including target's namespace. For the TN kernels n is the group width.
#define QVN_DGEMM_SKINNY_ARGS                                                                    \
  const int64_t *m, const int64_t *n, const int64_t *k, const double *alpha, const double *a,   \
      const int64_t *lda, const double *b, const int64_t *ldb, const double *beta, double *c,   \
      const int64_t *ldc
#define QVN_DGEMM_SKINNY_FWD m, n, k, alpha, a, lda, b, ldb, beta, c, ldc
#define QVN_DGEMM_SKINNY_MEMBERS(t)                                                              \
  void dgemm_skinny_nn_kernel_##t(QVN_DGEMM_SKINNY_ARGS) {                                       \
    l3x::skinny_nn_kernel<false>(QVN_DGEMM_SKINNY_FWD);                                          \
  }                                                                                              \
  void dgemm_skinny_nn_kernel_beta0_##t(QVN_DGEMM_SKINNY_ARGS) {                                 \
    l3x::skinny_nn_kernel<true>(QVN_DGEMM_SKINNY_FWD);                                           \
  }                                                                                              \
  void dgemm_skinny_tn_kernel_##t(QVN_DGEMM_SKINNY_ARGS) {                                       \
    l3x::skinny_tn_kernel<false>(QVN_DGEMM_SKINNY_FWD);                                          \
  }                                                                                              \
  void dgemm_skinny_tn_kernel_beta0_##t(QVN_DGEMM_SKINNY_ARGS) {                                 \
    l3x::skinny_tn_kernel<true>(QVN_DGEMM_SKINNY_FWD);                                           \
  }                                                                                              \
  void dgemm_skinny_nn_##t(QVN_DGEMM_SKINNY_ARGS) {                                              \
    l3x::skinny_nn_entry(dgemm_skinny_nn_kernel_##t, dgemm_skinny_nn_kernel_beta0_##t,           \
                         QVN_DGEMM_SKINNY_FWD);                                                  \
  }                                                                                              \
  void dgemm_skinny_tn_##t(QVN_DGEMM_SKINNY_ARGS) {                                              \
    l3x::skinny_tn_entry(dgemm_skinny_tn_kernel_##t, dgemm_skinny_tn_kernel_beta0_##t,           \
                         QVN_DGEMM_SKINNY_FWD);                                                  \
  }

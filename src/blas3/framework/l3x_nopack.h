// The unpacked GEMM of the avx2, avx512 and avx512_tkr targets, real
// precisions (the element type is the member's vector element):
// C := alpha*op(A)*op(B) + beta*C straight from the caller's column-major
// arrays, no copy, no work memory, no cache blocking. It is the road of
// products too thin for packing and the fallback of every blocked driver
// that gets no work buffer, so it must never need memory.
//
// Arithmetic (fixed, the same for every row of a call and every member):
//   NN, NT (column update): a beta pass (beta 0 stores +0.0 without reading
//     C, beta 1 leaves C, any other beta multiplies), then every element takes
//     C := fma(A(i, l), alpha*Bop(l, j), C) for l ascending; alpha*Bop is
//     rounded once per coefficient and shared by all rows.
//   TN (dot product, both streams contiguous): the products of the first
//     K - K mod (Acc*W) values of l go to Acc*W partial sums, value l into
//     sum (l mod Acc*W), each by a fused multiply-add in ascending l; the
//     following whole vectors of W values (and, on the masked members, the
//     last partial vector) go into sums 0..W-1 at lane l mod W; the sums are
//     then folded upper half onto lower half until one is left; the values
//     of l that fill no vector (avx2) are added one at a time by fused
//     multiply-adds in ascending order.
//   TT (dot product, both streams strided): blocks of four products, each
//     summed as a product and three fused multiply-adds in ascending l, are
//     added to the running sum from +0; the last K mod 4 products are then
//     added by fused multiply-adds in ascending l.
//   TN and TT store t := alpha*s, then C := t when beta is zero (C not
//   read), else C := fma(beta, C, t).
//
// Only the lanes of existing rows (or existing values of l) are read or
// written: row remainders go under a lane mask or one at a time.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace l3x {

// Member policy:
//   V           vector type of the member (f64x4 or f64x8; f32x8 or f32x16)
//   nn_vecs     vectors per column in one step of the column-update body
//   mask_min    leftover rows from which one masked vector is used (rows
//               below it go one at a time); 0: never masked
//   tn_acc      vector accumulators of the TN body (values of l per main
//               step = tn_acc * lanes)
//   tn_masked   whether the TN tail below a vector goes under a mask
template <class V_, int NnVecs, int MaskMin, int TnAcc, bool TnMasked>
struct nopack_policy {
  using V = V_;
  using F = typename V_::elem;
  static constexpr int W = V::lanes;
  static constexpr int nn_vecs = NnVecs;
  static constexpr int mask_min = MaskMin;
  static constexpr int tn_acc = TnAcc;
  static constexpr bool tn_masked = TnMasked;
};

namespace nopack_detail {

// c lanes below k take fma(a, b, c); the others keep their value.
template <class V>
QVN_SIMD_INLINE V fma_lead(V a, V b, V c, int64_t k) {
  if constexpr (V::lanes == 8 && sizeof(typename V::elem) == 8) {
    return {_mm512_mask3_fmadd_pd(a.v, b.v, c.v, static_cast<__mmask8>((1u << k) - 1u))};
  } else if constexpr (V::lanes == 16) {
    return {_mm512_mask3_fmadd_ps(a.v, b.v, c.v, static_cast<__mmask16>((1u << k) - 1u))};
  } else {
    // Not reached: the 256-bit members take their tails one at a time.
    static_assert(V::lanes == 8 && sizeof(typename V::elem) == 8,
                  "masked tails only on 512-bit members");
    return c;
  }
}

// Beta pass over rows 0..m-1 of one column.
template <class P>
QVN_SIMD_INLINE void beta_column(int64_t m, typename P::F beta, typename P::F* c) {
  using F = typename P::F;
  using V = typename P::V;
  constexpr int W = P::W;
  int64_t i = 0;
  if (beta == F(0)) {
    const V z = simd::zero<V>();
    for (; i + W <= m; i += W) simd::storeu(c + i, z);
    if constexpr (W >= 8) {
      if (i < m) simd::store_partial(c + i, z, m - i);
    } else {
      for (; i < m; ++i) c[i] = F(0);
    }
    return;
  }
  if (beta == F(1)) return;
  const V b = simd::broadcast<V>(beta);
  for (; i + 4 * W <= m; i += 4 * W) {
    simd::storeu(c + i, simd::mul(b, simd::loadu<V>(c + i)));
    simd::storeu(c + i + W, simd::mul(b, simd::loadu<V>(c + i + W)));
    simd::storeu(c + i + 2 * W, simd::mul(b, simd::loadu<V>(c + i + 2 * W)));
    simd::storeu(c + i + 3 * W, simd::mul(b, simd::loadu<V>(c + i + 3 * W)));
  }
  for (; i + W <= m; i += W) simd::storeu(c + i, simd::mul(b, simd::loadu<V>(c + i)));
  if constexpr (W >= 8) {
    if (i < m) simd::store_partial(c + i, simd::mul(b, simd::load_partial<V>(c + i, m - i)), m - i);
  } else {
    for (; i < m; ++i) c[i] = beta * c[i];
  }
}

// One step of the column-update form over all rows: Cols columns (1 or 2),
// L values of l starting at column pointer a (A(:, l0)), coefficients cf.
template <class P, int Cols, int L>
QVN_SIMD_INLINE void update_step(int64_t m, const typename P::F* a, int64_t lda,
                                 const typename P::F (&cf)[2][8], typename P::F* c0,
                                 typename P::F* c1) {
  using F = typename P::F;
  using V = typename P::V;
  constexpr int W = P::W;
  V b0[L], b1[L];
  for (int q = 0; q < L; ++q) {
    b0[q] = simd::broadcast<V>(cf[0][q]);
    if (Cols == 2) b1[q] = simd::broadcast<V>(cf[1][q]);
  }
  int64_t i = 0;
  constexpr int R = P::nn_vecs * W;
  for (; i + R <= m; i += R) {
    V x0[P::nn_vecs], x1[P::nn_vecs];
    for (int v = 0; v < P::nn_vecs; ++v) {
      x0[v] = simd::loadu<V>(c0 + i + v * W);
      if (Cols == 2) x1[v] = simd::loadu<V>(c1 + i + v * W);
    }
    for (int q = 0; q < L; ++q) {
      for (int v = 0; v < P::nn_vecs; ++v) {
        const V av = simd::loadu<V>(a + q * lda + i + v * W);
        x0[v] = simd::fma(av, b0[q], x0[v]);
        if (Cols == 2) x1[v] = simd::fma(av, b1[q], x1[v]);
      }
    }
    for (int v = 0; v < P::nn_vecs; ++v) {
      simd::storeu(c0 + i + v * W, x0[v]);
      if (Cols == 2) simd::storeu(c1 + i + v * W, x1[v]);
    }
  }
  if constexpr (P::mask_min > 0) {
    // Whole vectors, then one vector under a mask of the first rows.
    while (m - i >= P::mask_min) {
      const int64_t h = m - i >= W ? W : m - i;
      V x0 = simd::load_partial<V>(c0 + i, h), x1{};
      if (Cols == 2) x1 = simd::load_partial<V>(c1 + i, h);
      for (int q = 0; q < L; ++q) {
        const V av = simd::load_partial<V>(a + q * lda + i, h);
        x0 = simd::fma(av, b0[q], x0);
        if (Cols == 2) x1 = simd::fma(av, b1[q], x1);
      }
      simd::store_partial(c0 + i, x0, h);
      if (Cols == 2) simd::store_partial(c1 + i, x1, h);
      i += h;
    }
  } else {
    for (; i + W <= m; i += W) {
      V x0 = simd::loadu<V>(c0 + i), x1{};
      if (Cols == 2) x1 = simd::loadu<V>(c1 + i);
      for (int q = 0; q < L; ++q) {
        const V av = simd::loadu<V>(a + q * lda + i);
        x0 = simd::fma(av, b0[q], x0);
        if (Cols == 2) x1 = simd::fma(av, b1[q], x1);
      }
      simd::storeu(c0 + i, x0);
      if (Cols == 2) simd::storeu(c1 + i, x1);
    }
  }
  for (; i < m; ++i) {
    F s0 = c0[i], s1 = Cols == 2 ? c1[i] : F(0);
    for (int q = 0; q < L; ++q) {
      const F av = a[q * lda + i];
      s0 = simd::sfma(av, cf[0][q], s0);
      if (Cols == 2) s1 = simd::sfma(av, cf[1][q], s1);
    }
    c0[i] = s0;
    if (Cols == 2) c1[i] = s1;
  }
}

// Column-update form for Cols columns starting at column j.
template <class P, int Cols>
void update_columns(bool b_plain, int64_t m, int64_t k, typename P::F alpha,
                    const typename P::F* a, int64_t lda, const typename P::F* b, int64_t ldb,
                    typename P::F beta, typename P::F* c, int64_t ldc, int64_t j) {
  using F = typename P::F;
  F* c0 = c + j * ldc;
  F* c1 = Cols == 2 ? c0 + ldc : c0;
  beta_column<P>(m, beta, c0);
  if (Cols == 2) beta_column<P>(m, beta, c1);
  F cf[2][8];
  auto bop = [&](int64_t l, int64_t col) { return b_plain ? b[l + col * ldb] : b[col + l * ldb]; };
  auto coeffs = [&](int64_t l0, int n) {
    for (int q = 0; q < n; ++q) {
      cf[0][q] = alpha * bop(l0 + q, j);
      if (Cols == 2) cf[1][q] = alpha * bop(l0 + q, j + 1);
    }
  };
  const int64_t k4 = k >= 0 ? k / 4 * 4 : 0;
  int64_t l0 = 0;
  for (; l0 + 8 <= k4; l0 += 8) {
    coeffs(l0, 8);
    update_step<P, Cols, 8>(m, a + l0 * lda, lda, cf, c0, c1);
  }
  if (l0 < k4) {
    coeffs(l0, 4);
    update_step<P, Cols, 4>(m, a + l0 * lda, lda, cf, c0, c1);
    l0 += 4;
  }
  if (k - k4 >= 2) {
    coeffs(k4, 2);
    update_step<P, Cols, 2>(m, a + k4 * lda, lda, cf, c0, c1);
  }
  if (k > k4 && ((k - k4) & 1)) {
    coeffs(k - 1, 1);
    update_step<P, Cols, 1>(m, a + (k - 1) * lda, lda, cf, c0, c1);
  }
}

// The TN dot product of two contiguous streams x and y of length k.
template <class P>
QVN_SIMD_INLINE typename P::F dot_tn(int64_t k, const typename P::F* x, const typename P::F* y) {
  using F = typename P::F;
  using V = typename P::V;
  constexpr int W = P::W;
  constexpr int A = P::tn_acc;
  V acc[A];
  for (int q = 0; q < A; ++q) acc[q] = simd::zero<V>();
  int64_t l = 0;
  for (; l + A * W <= k; l += A * W)
    for (int q = 0; q < A; ++q)
      acc[q] = simd::fma(simd::loadu<V>(x + l + q * W), simd::loadu<V>(y + l + q * W), acc[q]);
  for (; l + W <= k; l += W) acc[0] = simd::fma(simd::loadu<V>(x + l), simd::loadu<V>(y + l), acc[0]);
  if constexpr (P::tn_masked) {
    if (l < k) {
      acc[0] = fma_lead(simd::load_partial<V>(x + l, k - l), simd::load_partial<V>(y + l, k - l),
                        acc[0], k - l);
      l = k;
    }
  }
  for (int h = A / 2; h >= 1; h /= 2)
    for (int q = 0; q < h; ++q) acc[q] = simd::add(acc[q], acc[q + h]);
  F t[W];
  simd::storeu(t, acc[0]);
  for (int h = W / 2; h >= 1; h /= 2)
    for (int q = 0; q < h; ++q) t[q] = t[q] + t[q + h];
  F s = t[0];
  for (; l < k; ++l) s = simd::sfma(x[l], y[l], s);
  return s;
}

// The TT dot product: x with stride sx, y with stride sy.
template <class F>
QVN_SIMD_INLINE F dot_tt(int64_t k, const F* x, int64_t sx, const F* y, int64_t sy) {
  const int64_t k4 = k >= 0 ? k / 4 * 4 : 0;
  F s = F(0);
  int64_t l = 0;
  for (; l < k4; l += 4) {
    F blk = x[l * sx] * y[l * sy];
    blk = simd::sfma(x[(l + 1) * sx], y[(l + 1) * sy], blk);
    blk = simd::sfma(x[(l + 2) * sx], y[(l + 2) * sy], blk);
    blk = simd::sfma(x[(l + 3) * sx], y[(l + 3) * sy], blk);
    s = s + blk;
  }
  for (; l < k; ++l) s = simd::sfma(x[l * sx], y[l * sy], s);
  return s;
}

template <class F>
QVN_SIMD_INLINE void store_dot(F alpha, F beta, F s, F* c) {
  const F t = alpha * s;
  *c = beta == F(0) ? t : simd::sfma(beta, *c, t);
}

}  // namespace nopack_detail

template <class P>
void gemm_nopack(const char* transa, const char* transb, const int64_t* m_, const int64_t* n_,
                 const int64_t* k_, const typename P::F* alpha_, const typename P::F* a,
                 const int64_t* lda_, const typename P::F* b, const int64_t* ldb_,
                 const typename P::F* beta_, typename P::F* c, const int64_t* ldc_) {
  using namespace nopack_detail;
  using F = typename P::F;
  const int64_t m = *m_, n = *n_, k = *k_, lda = *lda_, ldb = *ldb_, ldc = *ldc_;
  const F alpha = *alpha_, beta = *beta_;
  if (m <= 0 || n <= 0) return;
  const bool a_plain = (*transa & ~0x20) == 'N';
  const bool b_plain = (*transb & ~0x20) == 'N';
  const int64_t np = n / 2 * 2;
  if (a_plain) {
    for (int64_t j = 0; j < np; j += 2)
      update_columns<P, 2>(b_plain, m, k, alpha, a, lda, b, ldb, beta, c, ldc, j);
    if (n & 1) update_columns<P, 1>(b_plain, m, k, alpha, a, lda, b, ldb, beta, c, ldc, n - 1);
    return;
  }
  const int64_t kk = k > 0 ? k : 0;
  if (b_plain) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i)
        store_dot(alpha, beta, dot_tn<P>(kk, a + i * lda, b + j * ldb), c + i + j * ldc);
  } else {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i)
        store_dot(alpha, beta, dot_tt(kk, a + i * lda, 1, b + j, ldb), c + i + j * ldc);
  }
}

}  // namespace l3x
QVN_TARGET_NS_END

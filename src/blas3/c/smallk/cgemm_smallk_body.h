// The small-K CGEMM kernels as one template (see cgemm_smallk.h for what a
// member computes), over the depth K, the two operand forms (as stored,
// transposed, conjugate-transposed), the alpha form, the arithmetic form
// and the vector width. Included only by files compiled for a CPU target:
// every instance lives in that target's namespace.
//
// Columns of C go in pairs, then a lone last column. The K op(B) values of
// a column are read once (conjugated as read; for depth 1 on the general
// form already multiplied by alpha), broadcast into a real-part and an
// imaginary-part vector, and held across the row walk; each op(A) vector
// serves both columns of a pair. Rows go four to a 256-bit vector (wide
// targets), then two to a 128-bit vector, then one in the low half. With
// op(A) as stored the rows of a step are one unaligned load per column of
// A; transposed, each row's element is its own 8-byte load. One complex
// product on a vector x of rows with a broadcast value y is
//   addsub(x*y.re, swap(x)*y.im)
// which is per element (x.re*y.re - x.im*y.im, x.im*y.re + x.re*y.im): the
// lanes perform exactly the scalar sequence of their element, so neither
// the split into vectors nor the addresses change a result.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas3/framework/level3.h"
#include "runtime/core.h"
#include "simd/ops_complex.h"
#include "simd/ops_wide.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace csmallk {

enum class op { n, t, c };

// Where alpha enters: times the finished K-sum, or (depth 1) folded into
// each column's op(B) value before the rows.
struct sum_form {
  static constexpr bool scale_b = false;
};
struct scale_b_form {
  static constexpr bool scale_b = true;
};

struct cval {
  float re, im;
};

// The scalar complex product, same rounding sequence as the vectors.
QVN_SIMD_INLINE cval cmul(cval x, cval y) {
  const float rr = x.re * y.re, ii = x.im * y.im, ri = x.re * y.im, ir = x.im * y.re;
  return {rr - ii, ri + ir};
}

using v4 = simd::f32x4;

// R consecutive rows of one column: their vector type, C moves and the
// op(A) loads (p the element of the first row; s the distance in floats
// between rows when op(A) is transposed).
template <int R>
struct rows;

template <>
struct rows<1> {
  using V = v4;
  static QVN_SIMD_INLINE V load(const float* p) { return simd::load_c1(p); }
  static QVN_SIMD_INLINE void store(float* p, V v) { simd::store_c1(p, v); }
  static QVN_SIMD_INLINE V gather(const float* p, int64_t) { return simd::load_c1(p); }
};

template <>
struct rows<2> {
  using V = v4;
  static QVN_SIMD_INLINE V load(const float* p) { return simd::loadu<V>(p); }
  static QVN_SIMD_INLINE void store(float* p, V v) { simd::storeu(p, v); }
  static QVN_SIMD_INLINE V gather(const float* p, int64_t s) { return simd::load_c2(p, p + s); }
};

#ifdef __AVX__
template <>
struct rows<4> {
  using V = simd::f32x8;
  static QVN_SIMD_INLINE V load(const float* p) { return simd::loadu<V>(p); }
  static QVN_SIMD_INLINE void store(float* p, V v) { simd::storeu(p, v); }
  static QVN_SIMD_INLINE V gather(const float* p, int64_t s) {
    return simd::join_halves(simd::load_c2(p, p + s), simd::load_c2(p + 2 * s, p + 3 * s));
  }
};
#endif

template <class V>
QVN_SIMD_INLINE V cprod(V x, V xs, V yre, V yim) {
  return simd::addsub(simd::mul(x, yre), simd::mul(xs, yim));
}

// A broadcast made in the widest vector of the target, used by the
// narrower steps as its low half.
template <class V, class VW>
QVN_SIMD_INLINE V narrow(VW x) {
  if constexpr (sizeof(V) == sizeof(VW)) return x;
#ifdef __AVX__
  else return simd::low_half(x);
#endif
}

// Rows [i0, i1) of W columns (cj the first, ldc2 = 2*ldc floats apart), R
// rows a step; i1 - i0 is a multiple of R. yre and yim hold the broadcast
// parts of the columns' op(B) values, are and aim those of alpha. One: C
// is the first addend of the chain and alpha is not used.
template <int R, int K, op OA, bool One, int W, class VW>
QVN_SIMD_INLINE void stage(int64_t i0, int64_t i1, const VW (&byre)[W][K], const VW (&byim)[W][K],
                           VW bare, VW baim, const float* a, int64_t lda, float* cj,
                           int64_t ldc2) {
  using T = rows<R>;
  using V = typename T::V;
  if (i0 >= i1) return;
  const V are = narrow<V>(bare), aim = narrow<V>(baim);
  const int64_t lda2 = 2 * lda;
  for (int64_t i = i0; i < i1; i += R) {
    V acc[W];
#pragma GCC unroll 16
    for (int l = 0; l < K; ++l) {
      V x = OA == op::n ? T::load(a + 2 * i + l * lda2) : T::gather(a + 2 * l + i * lda2, lda2);
      if (OA == op::c) x = simd::flip_im(x);
      const V xs = simd::swap_pairs(x);
#pragma GCC unroll 2
      for (int w = 0; w < W; ++w) {
        const V p = cprod(x, xs, narrow<V>(byre[w][l]), narrow<V>(byim[w][l]));
        if (l == 0)
          acc[w] = One ? simd::add(T::load(cj + 2 * i + w * ldc2), p) : p;
        else
          acc[w] = simd::add(acc[w], p);
      }
      // One term at a time: without the fence the compiler forms every
      // product of the step first and spills them to make room.
      if (W == 2) simd::keep_fenced(acc[0], acc[W - 1]);
      else simd::keep_fenced(acc[0]);
    }
#pragma GCC unroll 2
    for (int w = 0; w < W; ++w) {
      float* e = cj + 2 * i + w * ldc2;
      if (!One) acc[w] = simd::add(T::load(e), cprod(acc[w], simd::swap_pairs(acc[w]), are, aim));
      T::store(e, acc[w]);
    }
  }
}

// W (1 or 2) columns of C from column j on.
template <int K, op OA, op OB, bool One, class Form, bool Wide, int W>
QVN_SIMD_INLINE void columns(int64_t m, int64_t j, cval alpha, const float* a, int64_t lda,
                             const float* b, int64_t ldb, float* c, int64_t ldc) {
  cval y[W][K];
#pragma GCC unroll 2
  for (int w = 0; w < W; ++w)
#pragma GCC unroll 16
    for (int l = 0; l < K; ++l) {
      const float* p = OB == op::n ? b + 2 * (l + (j + w) * ldb) : b + 2 * ((j + w) + l * ldb);
      cval v{p[0], OB == op::c ? -p[1] : p[1]};
      if (Form::scale_b && !One) v = cmul(v, alpha);
      y[w][l] = v;
    }
  // Depth 1 on the general form has alpha inside y: its rows add a*y to C.
  constexpr bool add_first = One || Form::scale_b;
  // The broadcasts are made once, in the widest vector, for every step.
#ifdef __AVX__
  using VW = std::conditional_t<Wide, simd::f32x8, v4>;
#else
  static_assert(!Wide, "256-bit steps need a target with AVX");
  using VW = v4;
#endif
  VW yre[W][K], yim[W][K];
#pragma GCC unroll 2
  for (int w = 0; w < W; ++w)
#pragma GCC unroll 16
    for (int l = 0; l < K; ++l) {
      yre[w][l] = simd::broadcast<VW>(y[w][l].re);
      yim[w][l] = simd::broadcast<VW>(y[w][l].im);
    }
  const VW are = simd::broadcast<VW>(add_first ? 0.0f : alpha.re);
  const VW aim = simd::broadcast<VW>(add_first ? 0.0f : alpha.im);
  float* cj = c + 2 * j * ldc;
  const int64_t ldc2 = 2 * ldc;
  int64_t i = 0;
  if constexpr (Wide) {
    i = m / 4 * 4;
    stage<4, K, OA, add_first, W>(0, i, yre, yim, are, aim, a, lda, cj, ldc2);
  }
  const int64_t e2 = i + (m - i) / 2 * 2;
  stage<2, K, OA, add_first, W>(i, e2, yre, yim, are, aim, a, lda, cj, ldc2);
  stage<1, K, OA, add_first, W>(e2, m, yre, yim, are, aim, a, lda, cj, ldc2);
}

// One case and alpha form on the whole block; kept out of line so that no
// caller becomes one function holding all eighteen unrolled bodies.
template <int K, op OA, op OB, bool One, class Form, bool Wide>
QVN_OUT_OF_LINE void body(int64_t m, int64_t n, cval alpha, const float* a, int64_t lda,
                          const float* b, int64_t ldb, float* c, int64_t ldc) {
  if (m <= 0) return;
  int64_t j = 0;
  for (; j + 1 < n; j += 2)
    columns<K, OA, OB, One, Form, Wide, 2>(m, j, alpha, a, lda, b, ldb, c, ldc);
  if (j < n) columns<K, OA, OB, One, Form, Wide, 1>(m, j, alpha, a, lda, b, ldb, c, ldc);
}

using body_fn = void(int64_t, int64_t, cval, const float*, int64_t, const float*, int64_t, float*,
                     int64_t);

// C := beta*C on the block: a zero beta (either sign) stores +0 without
// reading C; any other (NaN included) is one complex product per element,
// beta broadcast, two elements a vector where two remain.
QVN_OUT_OF_LINE inline void scale(int64_t m, int64_t n, cval beta, float* c, int64_t ldc) {
  const bool zero = beta.re == 0.0f && beta.im == 0.0f;
  const v4 bre = simd::broadcast<v4>(beta.re), bim = simd::broadcast<v4>(beta.im);
  for (int64_t j = 0; j < n; ++j) {
    float* cj = c + 2 * j * ldc;
    int64_t i = 0;
    if (zero) {
      for (; i + 2 <= m; i += 2) simd::storeu(cj + 2 * i, simd::zero<v4>());
      if (i < m) simd::store_c1(cj + 2 * i, simd::zero<v4>());
      continue;
    }
    for (; i + 2 <= m; i += 2) {
      const v4 x = simd::loadu<v4>(cj + 2 * i);
      simd::storeu(cj + 2 * i, cprod(x, simd::swap_pairs(x), bre, bim));
    }
    if (i < m) {
      const v4 x = simd::load_c1(cj + 2 * i);
      simd::store_c1(cj + 2 * i, cprod(x, simd::swap_pairs(x), bre, bim));
    }
  }
}

// The whole member of depth K: letters, quick returns, beta, then one of
// the eighteen bodies.
template <int K, class Form, bool Wide>
void member(QVN_GEMM_PARAMS(float)) {
  const bool an = LSAME(transa, "N") != 0, bn = LSAME(transb, "N") != 0;
  const bool ac = LSAME(transa, "C") != 0, bc = LSAME(transb, "C") != 0;
  const int64_t mm = *m;
  if (mm == 0) return;
  const int64_t nn = *n;
  if (nn == 0) return;
  // Ordered compares: -0.0 is zero, a NaN part is neither zero nor one.
  const cval al{alpha[0], alpha[1]}, be{beta[0], beta[1]};
  const bool azero = al.re == 0.0f && al.im == 0.0f;
  // On the selectors' road beta is 1 and this does nothing; any other beta
  // gets the GEMM result rather than a C left as it was.
  if (!(be.re == 1.0f && be.im == 0.0f)) scale(mm, nn, be, c, *ldc);
  if (azero || *k == 0) return;
  const int oa = an ? 0 : ac ? 2 : 1, ob = bn ? 0 : bc ? 2 : 1;
  const int one = al.re == 1.0f && al.im == 0.0f;
#define QVN_CSK_B(A, B) \
  { body<K, A, B, false, Form, Wide>, body<K, A, B, true, Form, Wide> }
#define QVN_CSK_A(A) \
  { QVN_CSK_B(A, op::n), QVN_CSK_B(A, op::t), QVN_CSK_B(A, op::c) }
  static constexpr body_fn* table[3][3][2] = {QVN_CSK_A(op::n), QVN_CSK_A(op::t),
                                              QVN_CSK_A(op::c)};
#undef QVN_CSK_A
#undef QVN_CSK_B
  table[oa][ob][one](mm, nn, al, a, *lda, b, *ldb, c, *ldc);
}

}  // namespace csmallk
QVN_TARGET_NS_END

// Defines the member cgemm_small_k<K>_<TGT> of the file's target in the
// arithmetic form FORM, on vectors of 128 bits (WIDE false) or 256.
#define QVN_CGEMM_SMALLK_MEMBER(K, TGT, FORM, WIDE)                                   \
  void cgemm_small_k##K##_##TGT(QVN_GEMM_PARAMS(float)) {                            \
    csmallk::member<K, csmallk::FORM, WIDE>(QVN_GEMM_FWD);                            \
  }

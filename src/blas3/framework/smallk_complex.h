// The small-K kernels of the complex GEMMs (single and double complex, the
// mc, mc3 and avx targets) as one template over the real type T, the depth
// K, the form of op(A) (as stored, transposed, conjugate-transposed), the
// alpha form, the arithmetic form and the vector width; the form of op(B)
// is a run-time value, used once per column. Included only by files
// compiled for a CPU target: every instance lives in that target's
// namespace. What a member computes is told in the precision's header
// (blas3/c/smallk/cgemm_smallk.h, blas3/z/smallk/zgemm_smallk.h).
//
// Columns of C go in pairs, then a lone last column. The K op(B) values of
// a column are read once (conjugated as read; for depth 1 on the general
// form already multiplied by alpha), broadcast into a real-part and an
// imaginary-part vector, and held across the row walk; each op(A) vector
// serves both columns of a pair. Rows go as many to a vector as the widest
// vector of the target holds (single complex: four to 256 bits, two to 128
// bits, one in the low half; double complex: two to 256 bits, one to 128),
// then halving down to one. With op(A) as stored the rows of a step are one
// unaligned load per column of A; transposed, each row's element is its own
// load. One complex product on a vector x of rows with a broadcast value y
// is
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
namespace smallk_cplx {

enum class op { n, t, c };

// Where alpha enters: times the finished K-sum, or (depth 1) folded into
// each column's op(B) value before the rows.
struct sum_form {
  static constexpr bool scale_b = false;
};
struct scale_b_form {
  static constexpr bool scale_b = true;
};

template <class T>
struct cval {
  T re, im;
};

// The scalar complex product, same rounding sequence as the vectors: the
// form cxref::form::sep of blas3/framework/complex_ref.h, spelled here
// because everything a target file compiles lives in its own namespace.
template <class T>
QVN_SIMD_INLINE cval<T> cmul(cval<T> x, cval<T> y) {
  const T rr = x.re * y.re, ii = x.im * y.im, ri = x.re * y.im, ir = x.im * y.re;
  return {rr - ii, ri + ir};
}

// The vectors of a real type: the 128-bit one and how many complex
// elements it holds, and the 256-bit one on targets with AVX.
template <class T>
struct vec;
template <>
struct vec<float> {
  using narrow = simd::f32x4;
#ifdef __AVX__
  using wide = simd::f32x8;
#endif
  static constexpr int per_narrow = 2;
};
template <>
struct vec<double> {
  using narrow = simd::f64x2;
#ifdef __AVX__
  using wide = simd::f64x4;
#endif
  static constexpr int per_narrow = 1;
};

// R consecutive rows of one column: their vector type, C moves and the
// op(A) loads (p the element of the first row; s the distance in reals
// between rows when op(A) is transposed).
template <class T, int R>
struct rows;

template <>
struct rows<float, 1> {
  using V = simd::f32x4;
  static QVN_SIMD_INLINE V load(const float* p) { return simd::load_c1(p); }
  static QVN_SIMD_INLINE void store(float* p, V v) { simd::store_c1(p, v); }
  static QVN_SIMD_INLINE V gather(const float* p, int64_t) { return simd::load_c1(p); }
};

template <>
struct rows<float, 2> {
  using V = simd::f32x4;
  static QVN_SIMD_INLINE V load(const float* p) { return simd::loadu<V>(p); }
  static QVN_SIMD_INLINE void store(float* p, V v) { simd::storeu(p, v); }
  static QVN_SIMD_INLINE V gather(const float* p, int64_t s) { return simd::load_c2(p, p + s); }
};

template <>
struct rows<double, 1> {
  using V = simd::f64x2;
  static QVN_SIMD_INLINE V load(const double* p) { return simd::loadu<V>(p); }
  static QVN_SIMD_INLINE void store(double* p, V v) { simd::storeu(p, v); }
  static QVN_SIMD_INLINE V gather(const double* p, int64_t) { return simd::loadu<V>(p); }
};

#ifdef __AVX__
template <>
struct rows<float, 4> {
  using V = simd::f32x8;
  static QVN_SIMD_INLINE V load(const float* p) { return simd::loadu<V>(p); }
  static QVN_SIMD_INLINE void store(float* p, V v) { simd::storeu(p, v); }
  static QVN_SIMD_INLINE V gather(const float* p, int64_t s) {
    return simd::join_halves(simd::load_c2(p, p + s), simd::load_c2(p + 2 * s, p + 3 * s));
  }
};

template <>
struct rows<double, 2> {
  using V = simd::f64x4;
  static QVN_SIMD_INLINE V load(const double* p) { return simd::loadu<V>(p); }
  static QVN_SIMD_INLINE void store(double* p, V v) { simd::storeu(p, v); }
  static QVN_SIMD_INLINE V gather(const double* p, int64_t s) {
    return simd::join_halves(simd::loadu<simd::f64x2>(p), simd::loadu<simd::f64x2>(p + s));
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

// Rows [i0, i1) of W columns (cj the first, ldc2 = 2*ldc reals apart), R
// rows a step; i1 - i0 is a multiple of R. yre and yim hold the broadcast
// parts of the columns' op(B) values, are and aim those of alpha. One: C
// is the first addend of the chain and alpha is not used.
template <class T, int R, int K, op OA, bool One, int W, class VW>
QVN_SIMD_INLINE void stage(int64_t i0, int64_t i1, const VW (&byre)[W][K], const VW (&byim)[W][K],
                           VW bare, VW baim, const T* a, int64_t lda, T* cj, int64_t ldc2) {
  using Rw = rows<T, R>;
  using V = typename Rw::V;
  if (i0 >= i1) return;
  const V are = narrow<V>(bare), aim = narrow<V>(baim);
  const int64_t lda2 = 2 * lda;
  for (int64_t i = i0; i < i1; i += R) {
    V acc[W];
#pragma GCC unroll 16
    for (int l = 0; l < K; ++l) {
      V x = OA == op::n ? Rw::load(a + 2 * i + l * lda2) : Rw::gather(a + 2 * l + i * lda2, lda2);
      if (OA == op::c) x = simd::flip_im(x);
      const V xs = simd::swap_pairs(x);
#pragma GCC unroll 2
      for (int w = 0; w < W; ++w) {
        const V p = cprod(x, xs, narrow<V>(byre[w][l]), narrow<V>(byim[w][l]));
        if (l == 0)
          acc[w] = One ? simd::add(Rw::load(cj + 2 * i + w * ldc2), p) : p;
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
      T* e = cj + 2 * i + w * ldc2;
      if (!One) acc[w] = simd::add(Rw::load(e), cprod(acc[w], simd::swap_pairs(acc[w]), are, aim));
      Rw::store(e, acc[w]);
    }
  }
}

// Where the op(B) values of a column are read: step_l reals between the
// values of one column (l to l + 1), step_j between the columns (j to
// j + 1); conj, and flip the sign that conjugation flips (-0 or +0).
template <class T>
struct b_form {
  int64_t step_l, step_j;
  bool conj;
  T flip;
};

// W (1 or 2) columns of C from column j on. The form of op(B) is a value:
// it only decides where the K values of a column are read and whether
// their imaginary parts are negated, once per column, outside the rows.
template <class T, int K, op OA, bool One, class Form, bool Wide, int W>
QVN_SIMD_INLINE void columns(int64_t m, int64_t j, cval<T> alpha, const T* a, int64_t lda,
                             const T* b, const b_form<T>& bf, T* c, int64_t ldc) {
  // The column's base and stride opaque: the compiler would otherwise carry
  // each of the W*K read addresses across the column loop as its own
  // variable and spill them.
  int64_t step_l = bf.step_l;
  const int64_t step_j = bf.step_j;
  const bool conj_b = bf.conj;
  const T* bj = b + j * step_j;
  simd::opaque(bj, step_l);
  // Depth 1 on the general form has alpha inside y: its rows add a*y to C.
  constexpr bool add_first = One || Form::scale_b;
  // The broadcasts are made once, in the widest vector, for every step.
#ifdef __AVX__
  using VW = std::conditional_t<Wide, typename vec<T>::wide, typename vec<T>::narrow>;
#else
  static_assert(!Wide, "256-bit steps need a target with AVX");
  using VW = typename vec<T>::narrow;
#endif
  VW yre[W][K], yim[W][K];
  if constexpr (Form::scale_b && !One) {
    // alpha*op(B)(l, j) rounded once per column.
#pragma GCC unroll 2
    for (int w = 0; w < W; ++w)
#pragma GCC unroll 16
      for (int l = 0; l < K; ++l) {
        const T* p = bj + w * step_j + l * step_l;
        const cval<T> v = cmul(cval<T>{p[0], conj_b ? -p[1] : p[1]}, alpha);
        yre[w][l] = simd::broadcast<VW>(v.re);
        yim[w][l] = simd::broadcast<VW>(v.im);
      }
  } else {
    // The conjugation as a sign flip of the broadcast imaginary part (by
    // -0 or +0), so that both parts broadcast straight from B.
    const VW flip = simd::broadcast<VW>(bf.flip);
#pragma GCC unroll 2
    for (int w = 0; w < W; ++w)
#pragma GCC unroll 16
      for (int l = 0; l < K; ++l) {
        const T* p = bj + w * step_j + l * step_l;
        yre[w][l] = simd::broadcast<VW>(p[0]);
        yim[w][l] = simd::flip_signs(simd::broadcast<VW>(p[1]), flip);
      }
  }
  const VW are = simd::broadcast<VW>(add_first ? T(0) : alpha.re);
  const VW aim = simd::broadcast<VW>(add_first ? T(0) : alpha.im);
  T* cj = c + 2 * j * ldc;
  const int64_t ldc2 = 2 * ldc;
  // Rows per step of the widest vector, then halving down to one.
  constexpr int rmax = (Wide ? 2 : 1) * vec<T>::per_narrow;
  int64_t i = 0;
  if constexpr (rmax >= 4) {
    const int64_t e = m / 4 * 4;
    stage<T, 4, K, OA, add_first, W>(0, e, yre, yim, are, aim, a, lda, cj, ldc2);
    i = e;
  }
  if constexpr (rmax >= 2) {
    const int64_t e = i + (m - i) / 2 * 2;
    stage<T, 2, K, OA, add_first, W>(i, e, yre, yim, are, aim, a, lda, cj, ldc2);
    i = e;
  }
  stage<T, 1, K, OA, add_first, W>(i, m, yre, yim, are, aim, a, lda, cj, ldc2);
}

// One form of op(A) and alpha form on the whole block; kept out of line so
// that no caller becomes one function holding all six unrolled bodies.
template <class T, int K, op OA, bool One, class Form, bool Wide>
QVN_OUT_OF_LINE void body(int64_t m, int64_t n, cval<T> alpha, const T* a, int64_t lda,
                          const T* b, int64_t ldb, op ob, T* c, int64_t ldc) {
  const b_form<T> bf{ob == op::n ? 2 : 2 * ldb, ob == op::n ? 2 * ldb : 2, ob == op::c,
                     ob == op::c ? T(-0.0) : T(0)};
  if (m <= 0) return;
  int64_t j = 0;
  for (; j + 1 < n; j += 2)
    columns<T, K, OA, One, Form, Wide, 2>(m, j, alpha, a, lda, b, bf, c, ldc);
  if (j < n) columns<T, K, OA, One, Form, Wide, 1>(m, j, alpha, a, lda, b, bf, c, ldc);
}

template <class T>
using body_fn = void(int64_t, int64_t, cval<T>, const T*, int64_t, const T*, int64_t, op, T*,
                     int64_t);

// C := beta*C on the block: a zero beta (either sign) stores +0 without
// reading C; any other (NaN included) is one complex product per element,
// beta broadcast, as many elements a vector as a 128-bit one holds.
template <class T>
QVN_OUT_OF_LINE void scale(int64_t m, int64_t n, cval<T> beta, T* c, int64_t ldc) {
  constexpr int P = vec<T>::per_narrow;
  using RP = rows<T, P>;
  using R1 = rows<T, 1>;
  using V = typename RP::V;
  const bool zero = beta.re == T(0) && beta.im == T(0);
  const V bre = simd::broadcast<V>(beta.re), bim = simd::broadcast<V>(beta.im);
  for (int64_t j = 0; j < n; ++j) {
    T* cj = c + 2 * j * ldc;
    int64_t i = 0;
    if (zero) {
      for (; i + P <= m; i += P) RP::store(cj + 2 * i, simd::zero<V>());
      if constexpr (P > 1)
        if (i < m) R1::store(cj + 2 * i, simd::zero<V>());
      continue;
    }
    for (; i + P <= m; i += P) {
      const V x = RP::load(cj + 2 * i);
      RP::store(cj + 2 * i, cprod(x, simd::swap_pairs(x), bre, bim));
    }
    if constexpr (P > 1)
      if (i < m) {
        const V x = R1::load(cj + 2 * i);
        R1::store(cj + 2 * i, cprod(x, simd::swap_pairs(x), bre, bim));
      }
  }
}

// The whole member of depth K: letters, quick returns, beta, then one of
// the six bodies with the form of op(B).
template <class T, int K, class Form, bool Wide>
void member(QVN_GEMM_PARAMS(T)) {
  const bool an = LSAME(transa, "N") != 0, bn = LSAME(transb, "N") != 0;
  const bool ac = LSAME(transa, "C") != 0, bc = LSAME(transb, "C") != 0;
  const int64_t mm = *m;
  if (mm == 0) return;
  const int64_t nn = *n;
  if (nn == 0) return;
  // Ordered compares: -0.0 is zero, a NaN part is neither zero nor one.
  const cval<T> al{alpha[0], alpha[1]}, be{beta[0], beta[1]};
  const bool azero = al.re == T(0) && al.im == T(0);
  // On the selectors' road beta is 1 and this does nothing; any other beta
  // gets the GEMM result rather than a C left as it was.
  if (!(be.re == T(1) && be.im == T(0))) scale<T>(mm, nn, be, c, *ldc);
  if (azero || *k == 0) return;
  const int oa = an ? 0 : ac ? 2 : 1;
  const op ob = bn ? op::n : bc ? op::c : op::t;
  const int one = al.re == T(1) && al.im == T(0);
#define QVN_SKC_A(A) \
  { body<T, K, A, false, Form, Wide>, body<T, K, A, true, Form, Wide> }
  static constexpr body_fn<T>* table[3][2] = {QVN_SKC_A(op::n), QVN_SKC_A(op::t),
                                              QVN_SKC_A(op::c)};
#undef QVN_SKC_A
  table[oa][one](mm, nn, al, a, *lda, b, *ldb, ob, c, *ldc);
}

}  // namespace smallk_cplx
QVN_TARGET_NS_END

// Defines the member NAME of the file's target on the real type T (float:
// single complex, double: double complex) for depth K in the arithmetic
// form FORM, on vectors of 128 bits (WIDE false) or 256.
#define QVN_SMALLK_COMPLEX_MEMBER(NAME, T, K, FORM, WIDE)         \
  void NAME(QVN_GEMM_PARAMS(T)) {                                  \
    smallk_cplx::member<T, K, smallk_cplx::FORM, WIDE>(QVN_GEMM_FWD); \
  }

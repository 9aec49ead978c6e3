// The unblocked complex Cholesky kernels (orders from 17 in practice), one
// template per form, instantiated by each CPU target.
//
// Calling form: each row of U (or column of L) takes its pivot value from
// the conjugated dot product, its update from one matrix-vector product (the
// factor entries conjugated in place around the call) and its scaling from
// the real-scalar scaling service; the update is applied only after the
// pivot passed, so a failing row or column keeps its input values.
// Mixed form: below order 50 every element is brought up to date by its own
// sum in ascending k (each complex product formed, then subtracted with one
// rounding per part) before the pivot is tested; from order 50 the next row
// or column, diagonal included, is prepared with the services as soon as the
// current one is scaled. Either way a failing row or column keeps its
// updated, unscaled values.
// Every processed diagonal element ends as (value, +0); the imaginary parts
// of the diagonal on entry never reach a result.
// Included once by each CPU target's file; everything here lands in that
// target's namespace.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "blas1/level1_entry.h"
#include "blas2/level2_complex.h"
#include "lapack/chol/cchol.h"
#include "lapack/lapack.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace cchol_unblocked {

// Flips the sign bit of the imaginary part of m elements at stride inc
// (complex elements): zeros and NaNs change sign too, and a second call
// restores the input bit for bit.
inline void conjugate(int64_t m, float* x, int64_t inc) {
  for (int64_t i = 0; i < m; ++i) {
    float* im = x + 2 * i * inc + 1;
    uint32_t b;
    std::memcpy(&b, im, 4);
    b ^= 0x80000000u;
    std::memcpy(im, &b, 4);
  }
}

// Pivot test and square root; false when the pivot fails ((d, +0) stored,
// INFO set). On success the diagonal holds (sqrt(d), +0) and r = 1/sqrt(d).
inline bool pivot(float d, float* ajj, int64_t j, int64_t* info, float* r) {
  ajj[1] = 0.0f;
  if (!(d > 0.0f)) {
    ajj[0] = d;
    *info = j;
    return false;
  }
  ajj[0] = std::sqrt(d);
  *r = 1.0f / ajj[0];
  return true;
}

const float k_minus_one[2] = {-1.0f, -0.0f}, k_one[2] = {1.0f, 0.0f};

template <bool Upper>
void calling_form(const int64_t* n_, float* a, const int64_t* lda_, int64_t* info) {
  const int64_t n = *n_, lda = *lda_;
  const int64_t one = 1;
  auto A = [&](int64_t i, int64_t j) { return a + 2 * ((i - 1) + (j - 1) * lda); };  // 1-based
  for (int64_t j = 1; j <= n; ++j) {
    const int64_t jm1 = j - 1, rest = n - j;
    float t[2];
    if (Upper)
      CDOTC(t, &jm1, A(1, j), &one, A(1, j), &one);
    else
      CDOTC(t, &jm1, A(j, 1), lda_, A(j, 1), lda_);
    const float d = A(j, j)[0] - t[0];
    float r;
    if (!pivot(d, A(j, j), j, info, &r)) return;
    if (j < n) {
      if (Upper) {
        conjugate(jm1, A(1, j), 1);
        cgemv_call("Transpose", &jm1, &rest, k_minus_one, A(1, j + 1), lda_, A(1, j), &one, k_one,
                   A(j, j + 1), lda_);
        conjugate(jm1, A(1, j), 1);
        csscal_entry(&rest, &r, A(j, j + 1), lda_);
      } else {
        conjugate(jm1, A(j, 1), lda);
        cgemv_call("No transpose", &rest, &jm1, k_minus_one, A(j + 1, 1), lda_, A(j, 1), lda_,
                   k_one, A(j + 1, j), &one);
        conjugate(jm1, A(j, 1), lda);
        csscal_entry(&rest, &r, A(j + 1, j), &one);
      }
    }
  }
}

// From order 50: each row (column) is scaled as soon as its pivot passed,
// then the next one, diagonal included, is brought up to date.
template <bool Upper>
void deferred(const int64_t* n_, float* a, const int64_t* lda_, int64_t* info) {
  const int64_t n = *n_, lda = *lda_;
  const int64_t one = 1;
  auto A = [&](int64_t i, int64_t j) { return a + 2 * ((i - 1) + (j - 1) * lda); };  // 1-based
  for (int64_t j = 1; j <= n; ++j) {
    float r;
    if (!pivot(A(j, j)[0], A(j, j), j, info, &r)) return;
    const int64_t rest = n - j;
    if (rest > 0) csscal_entry(&rest, &r, Upper ? A(j, j + 1) : A(j + 1, j), Upper ? lda_ : &one);
    if (j == n) return;
    const int64_t rest2 = n - j - 1;
    float t[2];
    float* next = A(j + 1, j + 1);
    if (Upper) {
      conjugate(j, A(1, j + 1), 1);
      CDOTC(t, &j, A(1, j + 1), &one, A(1, j + 1), &one);
      next[0] = next[0] - t[0];
      next[1] = next[1] - t[1];
      cgemv_call("Transpose", &j, &rest2, k_minus_one, A(1, j + 2), lda_, A(1, j + 1), &one,
                 k_one, A(j + 1, j + 2), lda_);
      conjugate(j, A(1, j + 1), 1);
    } else {
      conjugate(j, A(j + 1, 1), lda);
      CDOTC(t, &j, A(j + 1, 1), lda_, A(j + 1, 1), lda_);
      next[0] = next[0] - t[0];
      next[1] = next[1] - t[1];
      // The letter is all the service reads.
      cgemv_call("No traspose", &rest2, &j, k_minus_one, A(j + 2, 1), lda_, A(j + 1, 1), lda_,
                 k_one, A(j + 2, j + 1), &one);
      conjugate(j, A(j + 1, 1), lda);
    }
  }
}

// t := t - x*y for the conjugated multiplier x = (xr, xi) and the entry y.
// Grouped (elements sharing a vector register on the fused target) fuses
// the product with the entry's real part first; alone, the multiplier's.
template <bool Fused>
inline void subtract(float* t, float xr, float xi, const float* y, bool grouped) {
  const float yr = y[0], yi = y[1];
  float pr, pi;
  if (!Fused) {
    const float a = yr * xr, b = yi * xi, c = yr * xi, d = yi * xr;
    pr = a - b;
    pi = c + d;
  } else if (grouped) {
    const float b = yi * xi, d = yi * xr;
    pr = std::fma(yr, xr, -b);
    pi = std::fma(yr, xi, d);
  } else {
    const float b = xi * yi, d = xi * yr;
    pr = std::fma(xr, yr, -b);
    pi = std::fma(xr, yi, d);
  }
  t[0] = t[0] - pr;
  t[1] = t[1] - pi;
}

// How a vector of target elements forms x*y (x the conjugated multiplier,
// y the entries, interleaved (re, im) in the lanes): plain, every product
// rounded; grouped and alone, the fused target's two orders (see subtract).
enum class cform { plain, grouped, alone };

template <cform F, class V>
QVN_SIMD_INLINE V cproduct(float xr, float xi, V y) {
  if constexpr (F == cform::plain) {
    // (yr xr, yi xr) and (yi xi, yr xi): even lanes a - b, odd lanes d + c.
    const V p1 = simd::mul(y, simd::broadcast<V>(xr));
    const V p2 = simd::mul(simd::swap_pairs(y), simd::broadcast<V>(xi));
    return simd::addsub(p1, p2);
  } else if constexpr (F == cform::grouped) {
    // (yi xi, yi xr), then yr xr - that, yr xi + that.
    const V bd = simd::mul(simd::dup_odd(y), simd::broadcast_pair<V>(xi, xr));
    return simd::fmaddsub(simd::dup_even(y), simd::broadcast_pair<V>(xr, xi), bd);
  } else {
    // (xi yi, xi yr), then xr yr - that, xr yi + that.
    const V bd = simd::mul(simd::broadcast<V>(xi), simd::swap_pairs(y));
    return simd::fmaddsub(simd::broadcast<V>(xr), y, bd);
  }
}

// x*y with the multipliers in the lanes too: x = (xr, xi) pairs, y = (yr, yi)
// pairs, the same orders as cproduct.
template <cform F>
QVN_SIMD_INLINE simd::f32x4 cproduct_lanes(simd::f32x4 x, simd::f32x4 y) {
  using namespace simd;
  if constexpr (F == cform::plain) {
    return addsub(mul(y, dup_even(x)), mul(swap_pairs(y), dup_odd(x)));
  } else if constexpr (F == cform::grouped) {
    return fmaddsub(dup_even(y), x, mul(dup_odd(y), swap_pairs(x)));
  } else {
    return fmaddsub(dup_even(x), y, mul(dup_odd(x), swap_pairs(y)));
  }
}

// Row j of U, columns c ... c + 2P - 1 (P pairs): A(j, q) -= sum over k < j
// of conj(A(k, j)) * A(k, q), ascending k. The products are formed down the
// columns, two rows of k at a time (where they lie side by side), then
// regrouped so that each vector holds two columns' products of one k and
// every element subtracts its terms in order.
template <cform F, int P>
QVN_SIMD_INLINE void upper_pairs(float* a, int64_t lda, int64_t j, int64_t c) {
  using simd::f32x4;
  auto A = [&](int64_t i, int64_t q) { return a + 2 * ((i - 1) + (q - 1) * lda); };
  const __m128 conj_mask = _mm_castsi128_ps(_mm_setr_epi32(0, INT32_MIN, 0, INT32_MIN));
  auto pair_of = [&](int64_t i, int64_t q) {  // (A(i, q), A(i, q + 1))
    const float* p0 = A(i, q);
    const float* p1 = A(i, q + 1);
    return simd::lanes4(p0[0], p0[1], p1[0], p1[1]);
  };
  f32x4 acc[P];
  for (int p = 0; p < P; ++p) acc[p] = pair_of(j, c + 2 * p);
  const int64_t terms = j - 1;
  int64_t k = 1;
  for (; k + 1 <= terms; k += 2) {
    const f32x4 x = {_mm_xor_ps(simd::loadu<f32x4>(A(k, j)).v, conj_mask)};
    for (int p = 0; p < P; ++p) {
      const f32x4 p0 = cproduct_lanes<F>(x, simd::loadu<f32x4>(A(k, c + 2 * p)));
      const f32x4 p1 = cproduct_lanes<F>(x, simd::loadu<f32x4>(A(k, c + 2 * p + 1)));
      acc[p] = simd::sub(acc[p], f32x4{_mm_movelh_ps(p0.v, p1.v)});  // term k
      acc[p] = simd::sub(acc[p], f32x4{_mm_movehl_ps(p1.v, p0.v)});  // term k + 1
    }
  }
  if (k <= terms) {
    const float* x = A(k, j);
    for (int p = 0; p < P; ++p)
      acc[p] = simd::sub(acc[p], cproduct<F>(x[0], -x[1], pair_of(k, c + 2 * p)));
  }
  for (int p = 0; p < P; ++p) {
    float l[4];
    simd::to_lanes(l, acc[p]);
    float* q0 = A(j, c + 2 * p);
    float* q1 = A(j, c + 2 * p + 1);
    q0[0] = l[0];
    q0[1] = l[1];
    q1[0] = l[2];
    q1[1] = l[3];
  }
}

// Below order 50: every element of row j of U from the diagonal on gets its
// sum over the rows above, then the pivot; columns in groups of four while
// four remain, then a pair, then a single (the fused target's products
// follow that grouping).
template <bool Fused>
void inline_upper(const int64_t* n_, float* a, const int64_t* lda_, int64_t* info) {
  const int64_t n = *n_, lda = *lda_;
  auto A = [&](int64_t i, int64_t j) { return a + 2 * ((i - 1) + (j - 1) * lda); };  // 1-based
  constexpr cform G = Fused ? cform::grouped : cform::plain;
  constexpr cform S = Fused ? cform::alone : cform::plain;
  for (int64_t j = 1; j <= n; ++j) {
    const int64_t grouped_end = j + ((n - j + 1) / 4) * 4;  // first column past the groups
    int64_t c = j;
    for (; c < grouped_end; c += 4) upper_pairs<G, 2>(a, lda, j, c);
    if (c + 1 <= n) {
      upper_pairs<S, 1>(a, lda, j, c);
      c += 2;
    }
    if (c <= n) {
      float t[2] = {A(j, c)[0], A(j, c)[1]};
      for (int64_t k = 1; k < j; ++k) {
        const float* x = A(k, j);
        subtract<Fused>(t, x[0], -x[1], A(k, c), false);
      }
      A(j, c)[0] = t[0];
      A(j, c)[1] = t[1];
    }
    float r;
    if (!pivot(A(j, j)[0], A(j, j), j, info, &r)) return;
    const int64_t rest = n - j;
    if (rest > 0) csscal_entry(&rest, &r, A(j, j + 1), lda_);
  }
}

// Rows s0 ... s1 - 1 of column j (1-based) of L lose their sums over the
// previous columns, ascending k, products formed as F says; the lanes hold
// whole complex rows, two vectors at a time; rows short of a vector go
// masked (256-bit) or one at a time (128-bit).
template <cform F>
void lower_rows(float* a, int64_t lda, int64_t j, int64_t s0, int64_t s1) {
  using V = simd::native::vf;
  constexpr int64_t C = V::lanes / 2;  // complex rows per vector
  auto A = [&](int64_t i, int64_t q) { return a + 2 * ((i - 1) + (q - 1) * lda); };
  const float* row = A(j, 1);
  int64_t s = s0;
  for (; s + 2 * C <= s1; s += 2 * C) {
    float* col = A(s, j);
    V t0 = simd::loadu<V>(col), t1 = simd::loadu<V>(col + 2 * C);
    const float* y = A(s, 1);
    for (int64_t k = 0; k < j - 1; ++k, y += 2 * lda) {
      const float xr = row[2 * k * lda], xi = -row[2 * k * lda + 1];
      t0 = simd::sub(t0, cproduct<F>(xr, xi, simd::loadu<V>(y)));
      t1 = simd::sub(t1, cproduct<F>(xr, xi, simd::loadu<V>(y + 2 * C)));
    }
    simd::storeu(col, t0);
    simd::storeu(col + 2 * C, t1);
  }
  for (; s + C <= s1; s += C) {
    float* col = A(s, j);
    V t0 = simd::loadu<V>(col);
    const float* y = A(s, 1);
    for (int64_t k = 0; k < j - 1; ++k, y += 2 * lda)
      t0 = simd::sub(t0, cproduct<F>(row[2 * k * lda], -row[2 * k * lda + 1], simd::loadu<V>(y)));
    simd::storeu(col, t0);
  }
  if (s == s1) return;
  if constexpr (C > 2) {
    const int64_t m = 2 * (s1 - s);
    float* col = A(s, j);
    V t0 = simd::load_partial<V>(col, m);
    const float* y = A(s, 1);
    for (int64_t k = 0; k < j - 1; ++k, y += 2 * lda)
      t0 = simd::sub(t0, cproduct<F>(row[2 * k * lda], -row[2 * k * lda + 1],
                                     simd::load_partial<V>(y, m)));
    simd::store_partial(col, t0, m);
  } else {
    for (; s < s1; ++s) {
      float t[2] = {A(s, j)[0], A(s, j)[1]};
      for (int64_t k = 1; k < j; ++k) {
        const float* x = A(j, k);
        subtract<F != cform::plain>(t, x[0], -x[1], A(s, k), F == cform::grouped);
      }
      A(s, j)[0] = t[0];
      A(s, j)[1] = t[1];
    }
  }
}

// Below order 50: every element of column j of L from the diagonal down gets
// its sum over the columns to the left, then the pivot and the scaling
// inline. The fused target groups its products by where its vector code
// held the row: vectors of eight rows, up to order 19 then one of four, the
// rest one at a time.
template <bool Fused>
void inline_lower(const int64_t* n_, float* a, const int64_t* lda_, int64_t* info) {
  const int64_t n = *n_, lda = *lda_;
  auto A = [&](int64_t i, int64_t j) { return a + 2 * ((i - 1) + (j - 1) * lda); };  // 1-based
  for (int64_t j = 1; j <= n; ++j) {
    if constexpr (Fused) {
      const int64_t rows = n - j + 1;
      int64_t vector_rows = (rows / 8) * 8;
      if (n <= 19 && rows - vector_rows >= 4) vector_rows += 4;
      lower_rows<cform::grouped>(a, lda, j, j, j + vector_rows);
      lower_rows<cform::alone>(a, lda, j, j + vector_rows, n + 1);
    } else {
      lower_rows<cform::plain>(a, lda, j, j, n + 1);
    }
    float r;
    if (!pivot(A(j, j)[0], A(j, j), j, info, &r)) return;
    using V = simd::native::vf;
    const V vr = simd::broadcast<V>(r);
    float* col = A(j + 1, j);
    const int64_t m = 2 * (n - j);
    int64_t e = 0;
    for (; e + V::lanes <= m; e += V::lanes) simd::storeu(col + e, simd::mul(simd::loadu<V>(col + e), vr));
    for (; e < m; ++e) col[e] = col[e] * r;
  }
}

template <bool Upper, bool Fused>
void mixed_form(const int64_t* n, float* a, const int64_t* lda, int64_t* info) {
  if (*n >= 50)
    deferred<Upper>(n, a, lda, info);
  else if (Upper)
    inline_upper<Fused>(n, a, lda, info);
  else
    inline_lower<Fused>(n, a, lda, info);
}

}  // namespace cchol_unblocked

QVN_TARGET_NS_END

// Defines NAME as the given form's kernel: FORM(n, a, lda, info).
#define QVN_CPOTF2_VARIANT(NAME, ...)                                                        \
  QVN_TARGET_NS_BEGIN                                                                        \
  void NAME(const char*, const int64_t* n, float* a, const int64_t* lda, int64_t* info,      \
            int64_t) {                                                                       \
    if (*n <= 0) return;                                                                     \
    cchol_unblocked::__VA_ARGS__(n, a, lda, info);                                           \
  }                                                                                          \
  QVN_TARGET_NS_END

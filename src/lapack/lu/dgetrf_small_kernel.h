// The small-matrix LU kernels of DGETRF, one template for every CPU target.
// The element type, its safe minimum and the avx512_tkr quotient steps come
// from the policy and the tkr_* overloads, so a real precision of its own
// costs a policy, two overloads and its instantiations.
//
// A = P*L*U by Gaussian elimination with partial pivoting, right-looking,
// the rank-1 update applied column by column; for max(M, N) <= 16. The
// members differ only in their policy:
//   T, V       the element type and the widest vector of it on the target (the general road's
//              scaling and update run down each column at its width),
//   fused      the update a - l*u is one fused multiply-add (else the
//              product is rounded, then subtracted),
//   tkr        quotients come from the reciprocal seed with a correction
//              step instead of the division instruction (simd/rcp28.h),
//   last_div   the last elimination step of orders 2 to 4 forms its single
//              multiplier by one quotient, without the sfmin test.
// Every element receives its updates one at a time in step order with the
// member's rounding, so the vector code gives the bits of a scalar loop.
//
// Roads: square orders 1 to 7 have their own instances (1 trivial; 2 to 4
// held in registers, read and written once; 5 to 7 in place with a scalar
// pivot search); every other shape takes the general road. Only rows 1..M of
// columns 1..N are touched; no argument is checked (the entry layer did).
#pragma once

#include <cmath>
#include <cstdint>
#include <immintrin.h>

#include "lapack/lapack.h"
#include "runtime/target_ns.h"
#include "simd/ops_select.h"
#include "simd/rcp28.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace lu_small {

template <class Vec, bool Fused, bool Tkr, bool LastDiv>
struct dpolicy {
  using V = Vec;
  using T = double;
  static T safe_min() { return DLAMCH("S"); }
  static constexpr bool fused = Fused;
  static constexpr bool tkr = Tkr;
  static constexpr bool last_div = LastDiv;
  // The divide branch of order 7 runs the vector road's form (on tkr:
  // times the refined reciprocal) rather than the scalar quotient.
  static constexpr bool order7_vector_divide = true;
};

// Single precision: the same roads; on tkr the fixed orders 5 to 7 all use
// the scalar quotient in the divide branch.
template <class Vec, bool Fused, bool Tkr, bool LastDiv>
struct spolicy {
  using V = Vec;
  using T = float;
  static T safe_min() { return SLAMCH("S"); }
  static constexpr bool fused = Fused;
  static constexpr bool tkr = Tkr;
  static constexpr bool last_div = LastDiv;
  static constexpr bool order7_vector_divide = false;
};

#ifdef __AVX512F__
// x/d on the avx512_tkr target: from the mantissas in [1, 2) (signs kept),
// the seed's quotient refined by one residual step, the exponent put back by
// a scaling that rounds once, so huge and subnormal quotients come out right.
inline double tkr_quot(double x, double d) {
  const __m128d xv = _mm_set_sd(x);
  const __m128d dv = _mm_set_sd(d);
  const double mx = _mm_cvtsd_f64(_mm_getmant_sd(xv, xv, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src));
  const double md = _mm_cvtsd_f64(_mm_getmant_sd(dv, dv, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src));
  const double ex = _mm_cvtsd_f64(_mm_getexp_sd(xv, xv));
  const double ed = _mm_cvtsd_f64(_mm_getexp_sd(dv, dv));
  const double r0 = simd::rcp28(md);
  const double q0 = r0 * mx;
  const double e = simd::sfma(-r0, md, 1.0);
  const double res = simd::sfma(-q0, md, mx);
  const double r1 = simd::sfma(e, r0, r0);
  const double q1 = simd::sfma(res, r1, q0);
  return _mm_cvtsd_f64(_mm_scalef_sd(_mm_set_sd(q1), _mm_set_sd(ex - ed)));
}

// The divide branch of the vector roads on the avx512_tkr target: each entry
// times the refined reciprocal of d, or divided by d in lanes where that
// reciprocal is zero or NaN.
inline void tkr_divide_branch(double* x, int64_t cnt, double d) {
  const __m512d dv = _mm512_set1_pd(d);
  const __m512d r0 = simd::rcp28(dv);
  const __m512d e = _mm512_fnmadd_pd(r0, dv, _mm512_set1_pd(1.0));
  const __m512d r1 = _mm512_fmadd_pd(e, r0, r0);
  const __mmask8 bad = _mm512_cmp_pd_mask(r1, _mm512_setzero_pd(), _CMP_EQ_UQ);
  for (int64_t i = 0; i < cnt; i += 8) {
    const int64_t k = cnt - i < 8 ? cnt - i : 8;
    const __mmask8 m = static_cast<__mmask8>((1u << k) - 1u);
    const __m512d xv = _mm512_maskz_loadu_pd(m, x + i);
    __m512d y = _mm512_mul_pd(xv, r1);
    y = _mm512_mask_div_pd(y, bad, xv, dv);
    _mm512_mask_storeu_pd(x + i, m, y);
  }
}

// x/d in single precision on the avx512_tkr target: the seed's quotient of
// the significands with one residual correction (no refined reciprocal),
// then the exponent put back by one scaling.
inline float tkr_quot(float x, float d) {
  const __m128 xv = _mm_set_ss(x);
  const __m128 dv = _mm_set_ss(d);
  const float mx = _mm_cvtss_f32(_mm_getmant_ss(xv, xv, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src));
  const float md = _mm_cvtss_f32(_mm_getmant_ss(dv, dv, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src));
  const float ex = _mm_cvtss_f32(_mm_getexp_ss(xv, xv));
  const float ed = _mm_cvtss_f32(_mm_getexp_ss(dv, dv));
  const float r = simd::rcp28(md);
  const float q0 = r * mx;
  const float e = simd::sfma(-q0, md, mx);
  const float q1 = simd::sfma(r, e, q0);
  return _mm_cvtss_f32(_mm_scalef_ss(_mm_set_ss(q1), _mm_set_ss(ex - ed)));
}

// The single-precision divide branch of the general road on avx512_tkr:
// each entry times the seed 1/d itself, uncorrected, or divided by d in
// lanes where the seed is zero, infinite or NaN.
inline void tkr_divide_branch(float* x, int64_t cnt, float d) {
  const __m512 dv = _mm512_set1_ps(d);
  const __m512 r = simd::rcp28(dv);
  const __m512 ar = _mm512_abs_ps(r);
  const __mmask16 bad = static_cast<__mmask16>(
      _mm512_cmp_ps_mask(ar, _mm512_setzero_ps(), _CMP_EQ_UQ) |
      _mm512_cmp_ps_mask(ar, _mm512_set1_ps(__builtin_inff()), _CMP_EQ_OQ));
  for (int64_t i = 0; i < cnt; i += 16) {
    const int64_t k = cnt - i < 16 ? cnt - i : 16;
    const __mmask16 m = static_cast<__mmask16>((1u << k) - 1u);
    const __m512 xv = _mm512_maskz_loadu_ps(m, x + i);
    __m512 y = _mm512_mul_ps(xv, r);
    y = _mm512_mask_div_ps(y, bad, xv, dv);
    _mm512_mask_storeu_ps(x + i, m, y);
  }
}
#endif

// x/d as the member forms it.
template <class P>
inline typename P::T quot(typename P::T x, typename P::T d) {
  if constexpr (P::tkr) {
    return tkr_quot(x, d);
  } else {
    return x / d;
  }
}

// a - l*u with the member's rounding.
template <class P>
inline typename P::T upd(typename P::T a, typename P::T l, typename P::T u) {
  if constexpr (P::fused) {
    return simd::sfma(l, -u, a);
  } else {
    return a - l * u;
  }
}

// Rows k+1..M of column k scaled by the pivot d one element at a time:
// by the reciprocal when |d| > sfmin, else by quotients.
template <class P>
inline void scale_scalar(typename P::T* x, int64_t cnt, typename P::T d, typename P::T sfmin) {
  using T = typename P::T;
  if (std::fabs(d) > sfmin) {
    const T r = quot<P>(T(1), d);
    for (int64_t i = 0; i < cnt; ++i) x[i] = x[i] * r;
  } else {
    for (int64_t i = 0; i < cnt; ++i) x[i] = quot<P>(x[i], d);
  }
}

// The same with the vectorised divide branch of the general road and order
// 7: on tkr each entry is multiplied by the refined reciprocal of d, or
// divided where that reciprocal is zero or NaN; elsewhere plain quotients.
template <class P>
inline void scale_vector(typename P::T* x, int64_t cnt, typename P::T d, typename P::T sfmin) {
  using T = typename P::T;
  using V = typename P::V;
  constexpr int64_t W = V::lanes;
  if (std::fabs(d) > sfmin) {
    const V r = simd::broadcast<V>(quot<P>(T(1), d));
    int64_t i = 0;
    for (; i + W <= cnt; i += W) simd::storeu(x + i, simd::mul(simd::loadu<V>(x + i), r));
    if (i < cnt) simd::store_partial(x + i, simd::mul(simd::load_partial<V>(x + i, cnt - i), r), cnt - i);
    return;
  }
  if constexpr (P::tkr) {
    tkr_divide_branch(x, cnt, d);
  } else {
    for (int64_t i = 0; i < cnt; ++i) x[i] = x[i] / d;
  }
}

// Column j's rows k+1..M: a(i) -= l(i)*u.
template <class P>
inline void update_vector(typename P::T* a, const typename P::T* l, int64_t cnt, typename P::T u) {
  using V = typename P::V;
  constexpr int64_t W = V::lanes;
  int64_t i = 0;
  if constexpr (P::fused) {
    const V nu = simd::broadcast<V>(-u);
    for (; i + W <= cnt; i += W)
      simd::storeu(a + i, simd::fma(simd::loadu<V>(l + i), nu, simd::loadu<V>(a + i)));
    if (i < cnt)
      simd::store_partial(a + i,
                          simd::fma(simd::load_partial<V>(l + i, cnt - i), nu,
                                    simd::load_partial<V>(a + i, cnt - i)),
                          cnt - i);
  } else {
    const V uv = simd::broadcast<V>(u);
    for (; i + W <= cnt; i += W)
      simd::storeu(a + i, simd::sub(simd::loadu<V>(a + i), simd::mul(simd::loadu<V>(l + i), uv)));
    if (i < cnt)
      simd::store_partial(a + i,
                          simd::sub(simd::load_partial<V>(a + i, cnt - i),
                                    simd::mul(simd::load_partial<V>(l + i, cnt - i), uv)),
                          cnt - i);
  }
}

// First row of rows k..M-1 holding the largest |x(i)|, by strictly-greater
// steps from row k (ties keep the upper row; a NaN is never taken below the
// diagonal and stays the pivot on it).
template <class T>
inline int64_t pivot_row(const T* col, int64_t k, int64_t m) {
  int64_t p = k;
  T best = std::fabs(col[k]);
  for (int64_t i = k + 1; i < m; ++i) {
    const T v = std::fabs(col[i]);
    if (v > best) {
      best = v;
      p = i;
    }
  }
  return p;
}

// The same search down the column at the vector width: each lane keeps its
// running maximum (from the diagonal magnitude) and the row of its first
// strictly larger value; the largest maximum wins, the smallest row among
// lanes that hold it, and the rows past the last whole vector finish by the
// scalar rule. Rows travel as doubles (exact below 2^53).
template <class P>
inline int64_t pivot_row_vector(const typename P::T* col, int64_t k, int64_t m) {
  using T = typename P::T;
  using V = typename P::V;
  constexpr int64_t W = V::lanes;
  const int64_t cnt = m - k - 1;
  if (cnt < W) return pivot_row(col, k, m);
  const T diag = std::fabs(col[k]);
  V best = simd::broadcast<V>(diag);
  V row = simd::broadcast<V>(static_cast<T>(k));
  alignas(64) T lane_row0[W];
  for (int64_t l = 0; l < W; ++l) lane_row0[l] = static_cast<T>(k + 1 + l);
  V rows = simd::loadu<V>(lane_row0);
  const V step = simd::broadcast<V>(static_cast<T>(W));
  int64_t i = k + 1;
  for (; i + W <= m; i += W) {
    const V x = simd::abs(simd::loadu<V>(col + i));
    row = simd::select_gt(x, best, rows, row);
    best = simd::select_gt(x, best, x, best);
    rows = simd::add(rows, step);
  }
  alignas(64) T lb[W], lr[W];
  simd::to_lanes(lb, best);
  simd::to_lanes(lr, row);
  T max = diag;
  int64_t p = k;
  for (int64_t l = 0; l < W; ++l) {
    const int64_t r = static_cast<int64_t>(lr[l]);
    if (lb[l] > max || (lb[l] == max && r < p)) {
      max = lb[l];
      p = r;
    }
  }
  for (; i < m; ++i) {
    const T v = std::fabs(col[i]);
    if (v > max) {
      max = v;
      p = i;
    }
  }
  return p;
}

// The general road, and orders 5 to 7 with Fixed their order (M = N = Fixed):
// those search and, for 5 and 6, scale with scalar code.
template <class P, int Fixed>
inline void general(int64_t m_, int64_t n_, typename P::T* a, int64_t lda, int64_t* ipiv, int64_t* info) {
  using T = typename P::T;
  const int64_t m = Fixed ? Fixed : m_;
  const int64_t n = Fixed ? Fixed : n_;
  *info = 0;
  const T sfmin = P::safe_min();
  const int64_t mn = m < n ? m : n;
  for (int64_t k = 0; k < mn; ++k) {
    T* ck = a + k * lda;
    const int64_t p = Fixed ? pivot_row(ck, k, m) : pivot_row_vector<P>(ck, k, m);
    ipiv[k] = p + 1;
    const bool zero = ck[p] == T(0);
    if (zero) {
      if (*info == 0) *info = k + 1;
    } else {
      if (p != k) {
        for (int64_t j = 0; j < n; ++j) {
          T* c = a + j * lda;
          const T t = c[k];
          c[k] = c[p];
          c[p] = t;
        }
      }
      if (Fixed == 5 || Fixed == 6 || (Fixed == 7 && !P::order7_vector_divide))
        scale_scalar<P>(ck + k + 1, m - k - 1, ck[k], sfmin);
      else
        scale_vector<P>(ck + k + 1, m - k - 1, ck[k], sfmin);
    }
    for (int64_t j = k + 1; j < n; ++j) {
      T* cj = a + j * lda;
      update_vector<P>(cj + k + 1, ck + k + 1, m - k - 1, cj[k]);
    }
  }
}

// Orders 2 to 4: the matrix is read once, factored in locals, written once.
template <class P, int N>
inline void straight(typename P::T* a, int64_t lda, int64_t* ipiv, int64_t* info) {
  using T = typename P::T;
  T t[N][N];  // t[j][i] = A(i, j)
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) t[j][i] = a[i + j * lda];
  int64_t inf = 0;
  const T sfmin = P::safe_min();
  for (int k = 0; k < N - 1; ++k) {
    int p = k;
    T best = std::fabs(t[k][k]);
    for (int i = k + 1; i < N; ++i) {
      const T v = std::fabs(t[k][i]);
      if (v > best) {
        best = v;
        p = i;
      }
    }
    ipiv[k] = p + 1;
    if (t[k][p] == T(0)) {
      if (inf == 0) inf = k + 1;
    } else {
      if (p != k) {
        for (int j = 0; j < N; ++j) {
          const T s = t[j][k];
          t[j][k] = t[j][p];
          t[j][p] = s;
        }
      }
      const T d = t[k][k];
      if (P::last_div && k == N - 2) {
        t[k][N - 1] = quot<P>(t[k][N - 1], d);
      } else if (std::fabs(d) > sfmin) {
        const T r = quot<P>(T(1), d);
        for (int i = k + 1; i < N; ++i) t[k][i] = t[k][i] * r;
      } else {
        for (int i = k + 1; i < N; ++i) t[k][i] = quot<P>(t[k][i], d);
      }
    }
    for (int j = k + 1; j < N; ++j)
      for (int i = k + 1; i < N; ++i) t[j][i] = upd<P>(t[j][i], t[k][i], t[j][k]);
  }
  ipiv[N - 1] = N;
  if (t[N - 1][N - 1] == T(0) && inf == 0) inf = N;
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) a[i + j * lda] = t[j][i];
  *info = inf;
}

template <class P>
inline void dgetrf_small(const int64_t* m_, const int64_t* n_, typename P::T* a, const int64_t* lda_,
                         int64_t* ipiv, int64_t* info) {
  using T = typename P::T;
  const int64_t m = *m_;
  const int64_t n = *n_;
  const int64_t lda = *lda_;
  if (m == n) {
    switch (m) {
      case 1:
        ipiv[0] = 1;
        *info = a[0] == T(0) ? 1 : 0;
        return;
      case 2:
        return straight<P, 2>(a, lda, ipiv, info);
      case 3:
        return straight<P, 3>(a, lda, ipiv, info);
      case 4:
        return straight<P, 4>(a, lda, ipiv, info);
      case 5:
        return general<P, 5>(m, n, a, lda, ipiv, info);
      case 6:
        return general<P, 6>(m, n, a, lda, ipiv, info);
      case 7:
        return general<P, 7>(m, n, a, lda, ipiv, info);
      default:
        break;
    }
  }
  general<P, 0>(m, n, a, lda, ipiv, info);
}

}  // namespace lu_small
QVN_TARGET_NS_END

// One member: the template under its target's name.
#define QVN_SGETRF_SMALL_MEMBER(name, policy)                                                 \
  void name(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, int64_t* ipiv, \
            int64_t* info) {                                                                 \
    lu_small::dgetrf_small<policy>(m, n, a, lda, ipiv, info);                                \
  }
#define QVN_DGETRF_SMALL_MEMBER(name, policy)                                                  \
  void name(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, int64_t* ipiv, \
            int64_t* info) {                                                                  \
    lu_small::dgetrf_small<policy>(m, n, a, lda, ipiv, info);                                 \
  }

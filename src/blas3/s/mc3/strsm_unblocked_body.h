// The plain-loop STRSM solver of the mc3 and avx targets: column loops with
// no work memory, no blocking and no calls. One template; the policy gives
// the widths of the vector steps and the lanes of the dot-product
// accumulators (4 on mc3, 8 on avx).
//
// Outside the dot products every entry of B sees the same operations in the
// same order whatever the vector steps (separate multiply and subtract, true
// division by the diagonal), so the loops may be cut anywhere. The dot
// products of the transposed left-side cases take 2*W terms a group into
// two W-lane accumulators (lane 0 of the first starts at t), combined by
// halving: lane i + W/2 onto lane i, and so on down to one lane.
// Files compiled for a CPU target only (the code lands in its namespace).
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace strsm_unb {

// One loop body for vector and single-element steps: T is a vector type or
// float.
template <class T>
QVN_SIMD_INLINE T ld(const float* p) {
  if constexpr (std::is_same_v<T, float>) return *p;
  else return simd::loadu<T>(p);
}
template <class T>
QVN_SIMD_INLINE T bc(float x) {
  if constexpr (std::is_same_v<T, float>) return x;
  else return simd::broadcast<T>(x);
}
QVN_SIMD_INLINE void st(float* p, float x) { *p = x; }
template <class T>
QVN_SIMD_INLINE void st(float* p, T v) { simd::storeu(p, v); }
QVN_SIMD_INLINE float vmul(float x, float y) { return x * y; }
QVN_SIMD_INLINE float vsub(float x, float y) { return x - y; }
QVN_SIMD_INLINE float vdiv(float x, float y) { return x / y; }
template <class T> QVN_SIMD_INLINE T vmul(T x, T y) { return simd::mul(x, y); }
template <class T> QVN_SIMD_INLINE T vsub(T x, T y) { return simd::sub(x, y); }
QVN_SIMD_INLINE simd::f32x4 vdiv(simd::f32x4 x, simd::f32x4 y) { return {_mm_div_ps(x.v, y.v)}; }
#ifdef __AVX__
QVN_SIMD_INLINE simd::f32x8 vdiv(simd::f32x8 x, simd::f32x8 y) {
  return {_mm256_div_ps(x.v, y.v)};
}
#endif

// A loop shape: U entries a step in vectors of V, then 4-entry steps (none,
// at most one, or as many as fit), then single entries.
enum class mid { none, once, loop };
template <class V_, int64_t U_, mid M_>
struct shape {
  using V = V_;
  static constexpr int64_t U = U_;
  static constexpr mid M = M_;
};

template <class S, class Op>
QVN_SIMD_INLINE void each(int64_t count, Op op) {
  using V = typename S::V;
  constexpr int64_t W = V::lanes;
  int64_t i = 0;
  for (; i + S::U <= count; i += S::U)
    for (int64_t u = 0; u < S::U; u += W) op(i + u, V{});
  if constexpr (S::M == mid::once) {
    if (i + 4 <= count) op(i, simd::f32x4{}), i += 4;
  } else if constexpr (S::M == mid::loop) {
    for (; i + 4 <= count; i += 4) op(i, simd::f32x4{});
  }
  for (; i < count; ++i) op(i, 0.0f);
}

template <class S>
QVN_SIMD_INLINE void scale(int64_t count, float s, float* y) {
  each<S>(count, [&](int64_t i, auto t) {
    using T = decltype(t);
    st(y + i, vmul(ld<T>(y + i), bc<T>(s)));
  });
}
template <class S>
QVN_SIMD_INLINE void divide(int64_t count, float d, float* y) {
  each<S>(count, [&](int64_t i, auto t) {
    using T = decltype(t);
    st(y + i, vdiv(ld<T>(y + i), bc<T>(d)));
  });
}
// y := y - s*x, the product rounded first.
template <class S>
QVN_SIMD_INLINE void axpy(int64_t count, float s, const float* x, float* y) {
  each<S>(count, [&](int64_t i, auto t) {
    using T = decltype(t);
    st(y + i, vsub(ld<T>(y + i), vmul(bc<T>(s), ld<T>(x + i))));
  });
}
// y1 := y1 - s1*x and y2 := y2 - s2*x sharing each load of x.
template <class S>
QVN_SIMD_INLINE void axpy2(int64_t count, float s1, float s2, const float* x, float* y1,
                           float* y2) {
  each<S>(count, [&](int64_t i, auto t) {
    using T = decltype(t);
    const T xv = ld<T>(x + i);
    st(y1 + i, vsub(ld<T>(y1 + i), vmul(bc<T>(s1), xv)));
    st(y2 + i, vsub(ld<T>(y2 + i), vmul(bc<T>(s2), xv)));
  });
}

// t minus the c products x[k]*y[k], k rising, grouped as described above.
template <class V>
QVN_SIMD_INLINE float dot_minus(float t, const float* x, const float* y, int64_t c) {
  constexpr int64_t W = V::lanes;
  int64_t k = 0;
  if (c >= 2 * W) {
    float first[W] = {};
    first[0] = t;
    V s = simd::loadu<V>(first), u = simd::zero<V>();
    const int64_t groups = c / (2 * W);
    for (int64_t g = 0; g < groups; ++g) {
      const float* xs = x + g * 2 * W;
      const float* ys = y + g * 2 * W;
      s = vsub(s, vmul(simd::loadu<V>(xs), simd::loadu<V>(ys)));
      u = vsub(u, vmul(simd::loadu<V>(xs + W), simd::loadu<V>(ys + W)));
    }
    float p[W];
    simd::to_lanes(p, simd::add(s, u));
    for (int64_t h = W / 2; h >= 1; h /= 2)
      for (int64_t i = 0; i < h; ++i) p[i] = p[i] + p[i + h];
    t = p[0];
    k = groups * 2 * W;
  }
  for (; k < c; ++k) t = t - x[k] * y[k];
  return t;
}

// P: DotV (accumulator vector), Scale (scale and divide shape), Axpy, Axpy2
// (pair update) shapes, and clear_vec (the vector of the zero fill).
template <class P>
void solve(const char* side, const char* uplo, const char* transa, const char* diag,
           const int64_t* m, const int64_t* n, const float* alpha, const float* a,
           const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const bool left = *side == 'L' || *side == 'l';
  const bool upper = *uplo == 'U' || *uplo == 'u';
  const bool notrans = *transa == 'N' || *transa == 'n';
  const bool nonunit = *diag == 'N' || *diag == 'n';
  const int64_t LDA = *lda, LDB = *ldb;
  const float al = *alpha;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * LDA]; };
  auto col = [&](int64_t j) { return b + j * LDB; };
  using SC = typename P::Scale;
  using AX = typename P::Axpy;
  using AX2 = typename P::Axpy2;

  if (al == 0.0f) {
    // +0.0 everywhere, without reading A or B.
    for (int64_t j = 0; j < N; ++j) {
      float* bj = col(j);
      if (M > 24) {
        std::memset(bj, 0, static_cast<size_t>(M) * sizeof(float));
      } else {
        int64_t i = 0;
        if (M >= 8)
          for (; i + 8 <= M; i += 8)
            for (int64_t u = 0; u < 8; u += P::Clear::lanes)
              st(bj + i + u, simd::zero<typename P::Clear>());
        for (; i < M; ++i) bj[i] = 0.0f;
      }
    }
    return;
  }

  if (left && notrans) {
    for (int64_t j = 0; j < N; ++j) {
      float* bj = col(j);
      if (al != 1.0f) scale<SC>(M, al, bj);
      if (upper) {
        for (int64_t k = M - 1; k >= 0; --k) {
          if (nonunit) bj[k] = bj[k] / A(k, k);
          axpy<AX>(k, bj[k], a + k * LDA, bj);
        }
      } else {
        for (int64_t k = 0; k < M; ++k) {
          if (nonunit) bj[k] = bj[k] / A(k, k);
          axpy<AX>(M - k - 1, bj[k], a + (k + 1) + k * LDA, bj + k + 1);
        }
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < N; ++j) {
      float* bj = col(j);
      if (upper) {
        for (int64_t i = 0; i < M; ++i) {
          float t = dot_minus<typename P::DotV>(al * bj[i], a + i * LDA, bj, i);
          if (nonunit) t = t / A(i, i);
          bj[i] = t;
        }
      } else {
        for (int64_t i = M - 1; i >= 0; --i) {
          float t = dot_minus<typename P::DotV>(al * bj[i], a + (i + 1) + i * LDA, bj + i + 1,
                                                M - 1 - i);
          if (nonunit) t = t / A(i, i);
          bj[i] = t;
        }
      }
    }
  } else if (notrans) {
    // X*A = alpha*B: column j needs the solved columns on the triangle's side.
    for (int64_t s = 0; s < N; ++s) {
      const int64_t j = upper ? s : N - 1 - s;
      float* bj = col(j);
      if (al != 1.0f) scale<SC>(M, al, bj);
      const int64_t k0 = upper ? 0 : j + 1, k1 = upper ? j : N;
      for (int64_t k = k0; k < k1; ++k) axpy<AX>(M, A(k, j), col(k), bj);
      if (nonunit) divide<SC>(M, A(j, j), bj);
    }
  } else {
    // X*A^T = alpha*B: column k is final once divided; it updates the open
    // columns two at a time and is scaled by alpha last.
    for (int64_t s = 0; s < N; ++s) {
      const int64_t k = upper ? N - 1 - s : s;
      float* bk = col(k);
      if (nonunit) divide<SC>(M, A(k, k), bk);
      const int64_t j0 = upper ? 0 : k + 1, j1 = upper ? k : N;
      int64_t j = j0;
      for (; j + 2 <= j1; j += 2) axpy2<AX2>(M, A(j, k), A(j + 1, k), bk, col(j), col(j + 1));
      if (j < j1) axpy<AX>(M, A(j, k), bk, col(j));
      if (al != 1.0f) scale<SC>(M, al, bk);
    }
  }
}

}  // namespace strsm_unb
QVN_TARGET_NS_END

// The unblocked STRSM of the mc target: every side, triangle, operation and
// diagonal as plain column loops, with no work memory. It is the road of
// last resort when the right side's panel buffer cannot be had.
//
// Every loop down a column of B gives each element the scalar operation
// (separate multiply and subtract, true division), so its vector steps may
// start anywhere; they take single elements up to the 16-byte boundary of
// the column written and then eight at a time. The dot products of the
// transposed left-side cases are where the split shows: after the single
// terms up to the boundary of the B column, blocks of eight go into two
// four-lane sums (the running value in lane 0 of the first), which are
// added lane by lane and reduced as (0 + 2) + (1 + 3) before the last
// terms are taken singly.
#include <cstdint>
#include <cstring>

#include "blas3/s/mc/strsm_mc.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace strsm_unblocked_impl {
namespace {

using v4 = simd::f32x4;

QVN_SIMD_INLINE bool letter(const char* c, char up) { return (*c & ~0x20) == up; }

// Runs op(i, vector) and op(i, scalar) over count elements of the column y
// that the loop writes: singles up to its 16-byte boundary (all singles when
// it is not on a 4-byte boundary), then eight, four and single steps.
template <class Op>
QVN_SIMD_INLINE void each(int64_t count, const float* y, Op op) {
  const uintptr_t addr = reinterpret_cast<uintptr_t>(y);
  int64_t i = 0;
  if ((addr & 3) != 0) {
    for (; i < count; ++i) op(i, 0.0f);
    return;
  }
  int64_t p = (addr & 15) == 0 ? 0 : static_cast<int64_t>((16 - (addr & 15)) / 4);
  if (p > count) p = count;
  for (; i < p; ++i) op(i, 0.0f);
  for (; i + 8 <= count; i += 8) {
    op(i, v4{});
    op(i + 4, v4{});
  }
  for (; i + 4 <= count; i += 4) op(i, v4{});
  for (; i < count; ++i) op(i, 0.0f);
}

QVN_SIMD_INLINE float ld(const float* p, float) { return *p; }
QVN_SIMD_INLINE v4 ld(const float* p, v4) { return simd::loadu<v4>(p); }
QVN_SIMD_INLINE float bc(float x, float) { return x; }
QVN_SIMD_INLINE v4 bc(float x, v4) { return simd::broadcast<v4>(x); }
QVN_SIMD_INLINE void st(float* p, float x) { *p = x; }
QVN_SIMD_INLINE void st(float* p, v4 v) { simd::storeu(p, v); }
QVN_SIMD_INLINE float vmul(float x, float y) { return x * y; }
QVN_SIMD_INLINE float vsub(float x, float y) { return x - y; }
QVN_SIMD_INLINE float vdiv(float x, float y) { return x / y; }
QVN_SIMD_INLINE v4 vmul(v4 x, v4 y) { return simd::mul(x, y); }
QVN_SIMD_INLINE v4 vsub(v4 x, v4 y) { return simd::sub(x, y); }
QVN_SIMD_INLINE v4 vdiv(v4 x, v4 y) { return {_mm_div_ps(x.v, y.v)}; }

// y := y - s*x (the product rounded first).
QVN_SIMD_INLINE void axpy_minus(int64_t count, float s, const float* x, float* y) {
  each(count, y, [&](int64_t i, auto t) { st(y + i, vsub(ld(y + i, t), vmul(bc(s, t), ld(x + i, t)))); });
}
QVN_SIMD_INLINE void axpy_minus2(int64_t count, float s1, float s2, const float* x, float* y1,
                                 float* y2) {
  each(count, y2, [&](int64_t i, auto t) {
    const auto xv = ld(x + i, t);
    st(y1 + i, vsub(ld(y1 + i, t), vmul(bc(s1, t), xv)));
    st(y2 + i, vsub(ld(y2 + i, t), vmul(bc(s2, t), xv)));
  });
}
QVN_SIMD_INLINE void scale(int64_t count, float s, float* y) {
  each(count, y, [&](int64_t i, auto t) { st(y + i, vmul(bc(s, t), ld(y + i, t))); });
}
QVN_SIMD_INLINE void divide(int64_t count, float d, float* y) {
  each(count, y, [&](int64_t i, auto t) { st(y + i, vdiv(ld(y + i, t), bc(d, t))); });
}

// t minus the c products x[k]*y[k], k ascending, y the B column.
QVN_SIMD_INLINE float dot_minus(float t, const float* x, const float* y, int64_t c) {
  const uintptr_t addr = reinterpret_cast<uintptr_t>(y);
  int64_t k = 0;
  if ((addr & 3) == 0) {
    int64_t p = (addr & 15) == 0 ? 0 : static_cast<int64_t>((16 - (addr & 15)) / 4);
    if (p > c) p = c;
    for (; k < p; ++k) t = t - x[k] * y[k];
    if (c - k >= 8) {
      v4 s0 = {_mm_set_ss(t)}, s1 = simd::zero<v4>();
      for (; k + 8 <= c; k += 8) {
        s0 = simd::sub(s0, simd::mul(simd::loadu<v4>(x + k), simd::load<v4>(y + k)));
        s1 = simd::sub(s1, simd::mul(simd::loadu<v4>(x + k + 4), simd::load<v4>(y + k + 4)));
      }
      alignas(16) float l[4];
      simd::store(l, simd::add(s0, s1));
      t = (l[0] + l[2]) + (l[1] + l[3]);
    }
  }
  for (; k < c; ++k) t = t - x[k] * y[k];
  return t;
}

}  // namespace
}  // namespace strsm_unblocked_impl

void strsm_unblocked_mc(const char* side, const char* uplo, const char* transa, const char* diag,
                        const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                        const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strsm_unblocked_impl;
  const bool left = letter(side, 'L'), upper = letter(uplo, 'U');
  const bool notrans = letter(transa, 'N'), nonunit = letter(diag, 'N');
  const int64_t M = *m, N = *n;
  // A negative size leaves every loop empty.
  if (M <= 0 || N <= 0) return;
  const int64_t LDA = *lda, LDB = *ldb;
  const float al = *alpha;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * LDA]; };
  auto col = [&](int64_t j) { return b + j * LDB; };

  if (al == 0.0f) {
    for (int64_t j = 0; j < N; ++j) {
      float* bj = col(j);
      if (M > 24) {
        std::memset(bj, 0, static_cast<size_t>(M) * sizeof(float));
      } else {
        int64_t i = 0;
        for (; i + 8 <= M; i += 8)
          for (int u = 0; u < 8; ++u) bj[i + u] = 0.0f;
        for (; i < M; ++i) bj[i] = 0.0f;
      }
    }
    return;
  }
  const bool scaled = !(al == 1.0f);

  if (left && notrans) {
    for (int64_t j = 0; j < N; ++j) {
      float* bj = col(j);
      if (scaled) scale(M, al, bj);
      if (upper) {
        for (int64_t k = M - 1; k >= 0; --k) {
          if (nonunit) bj[k] = bj[k] / A(k, k);
          axpy_minus(k, bj[k], a + k * LDA, bj);
        }
      } else {
        for (int64_t k = 0; k < M; ++k) {
          if (nonunit) bj[k] = bj[k] / A(k, k);
          axpy_minus(M - k - 1, bj[k], a + (k + 1) + k * LDA, bj + k + 1);
        }
      }
    }
  } else if (left) {
    // alpha is the first term of every dot product, 1 included.
    for (int64_t j = 0; j < N; ++j) {
      float* bj = col(j);
      if (upper) {
        for (int64_t i = 0; i < M; ++i) {
          float t = dot_minus(al * bj[i], a + i * LDA, bj, i);
          if (nonunit) t = t / A(i, i);
          bj[i] = t;
        }
      } else {
        for (int64_t i = M - 1; i >= 0; --i) {
          float t = dot_minus(al * bj[i], a + (i + 1) + i * LDA, bj + i + 1, M - 1 - i);
          if (nonunit) t = t / A(i, i);
          bj[i] = t;
        }
      }
    }
  } else if (notrans) {
    for (int64_t step = 0; step < N; ++step) {
      const int64_t j = upper ? step : N - 1 - step;
      float* bj = col(j);
      if (scaled) scale(M, al, bj);
      const int64_t k0 = upper ? 0 : j + 1, k1 = upper ? j : N;
      for (int64_t k = k0; k < k1; ++k) axpy_minus(M, A(k, j), col(k), bj);
      if (nonunit) divide(M, A(j, j), bj);
    }
  } else {
    // Column k is final once divided; it updates the columns still open,
    // two at a time, and takes alpha after its last use.
    for (int64_t step = 0; step < N; ++step) {
      const int64_t k = upper ? N - 1 - step : step;
      float* bk = col(k);
      if (nonunit) divide(M, A(k, k), bk);
      const int64_t j0 = upper ? 0 : k + 1, j1 = upper ? k : N;
      int64_t j = j0;
      for (; j + 2 <= j1; j += 2) axpy_minus2(M, A(j, k), A(j + 1, k), bk, col(j), col(j + 1));
      if (j < j1) axpy_minus(M, A(j, k), bk, col(j));
      if (scaled) scale(M, al, bk);
    }
  }
}

QVN_TARGET_NS_END

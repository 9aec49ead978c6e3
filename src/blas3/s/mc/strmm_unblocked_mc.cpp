// The unblocked STRMM of the mc target: every side, triangle, operation and
// diagonal as column loops with no work memory, the road when the right
// side's packed area cannot be had.
//
// Loops down a column are elementwise (a product, then a sum, each rounded
// on its own), so their vector steps may start anywhere: single elements
// up to the 16-byte boundary of the column written, then eight at a time.
// Only the dot products of the transposed left-side cases have a grouping
// that shows: single terms up to the boundary of the B column, blocks of
// eight into two four-lane sums (the running value in lane 0 of the
// first), added lane by lane and reduced as (0 + 2) + (1 + 3), then the
// last terms singly. On the right side two columns go through one pass.
#include <cstdint>
#include <cstring>

#include "blas3/s/mc/strmm_mc.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace strmm_unblocked_impl {
namespace {

using v4 = simd::f32x4;

QVN_SIMD_INLINE bool letter(const char* c, char up) { return (*c & ~0x20) == up; }

QVN_SIMD_INLINE float ld(const float* p, float) { return *p; }
QVN_SIMD_INLINE v4 ld(const float* p, v4) { return simd::loadu<v4>(p); }
QVN_SIMD_INLINE float bc(float x, float) { return x; }
QVN_SIMD_INLINE v4 bc(float x, v4) { return simd::broadcast<v4>(x); }
QVN_SIMD_INLINE void st(float* p, float x) { *p = x; }
QVN_SIMD_INLINE void st(float* p, v4 v) { simd::storeu(p, v); }
QVN_SIMD_INLINE float vmul(float x, float y) { return x * y; }
QVN_SIMD_INLINE float vadd(float x, float y) { return x + y; }
QVN_SIMD_INLINE v4 vmul(v4 x, v4 y) { return simd::mul(x, y); }
QVN_SIMD_INLINE v4 vadd(v4 x, v4 y) { return simd::add(x, y); }

// op(i, vector) / op(i, scalar) over count elements of the column y that
// the loop writes.
template <class Op>
QVN_SIMD_INLINE void each(int64_t count, const float* y, Op op) {
  const uintptr_t addr = reinterpret_cast<uintptr_t>(y);
  const int64_t p = (addr & 15) == 0 ? 0 : static_cast<int64_t>((16 - (addr & 15)) / 4);
  int64_t i = 0;
  if (count < 8 || (addr & 3) != 0 || count < p + 8) {
    for (; i < count; ++i) op(i, 0.0f);
    return;
  }
  for (; i < p; ++i) op(i, 0.0f);
  for (; i + 8 <= count; i += 8) {
    op(i, v4{});
    op(i + 4, v4{});
  }
  for (; i + 4 <= count; i += 4) op(i, v4{});
  for (; i < count; ++i) op(i, 0.0f);
}

// y := (x*t) + y.
QVN_SIMD_INLINE void axpy(int64_t count, float t, const float* x, float* y) {
  each(count, y, [&](int64_t i, auto z) { st(y + i, vadd(vmul(ld(x + i, z), bc(t, z)), ld(y + i, z))); });
}
// y := ((x1*t1) + y) + (x2*t2).
QVN_SIMD_INLINE void axpy2(int64_t count, float t1, float t2, const float* x1, const float* x2,
                           float* y) {
  each(count, y, [&](int64_t i, auto z) {
    const auto s = vadd(vmul(ld(x1 + i, z), bc(t1, z)), ld(y + i, z));
    st(y + i, vadd(s, vmul(ld(x2 + i, z), bc(t2, z))));
  });
}
// y1 := (x*t1) + y1 and y2 := (x*t2) + y2, sharing each load of x.
QVN_SIMD_INLINE void axpy_two_dest(int64_t count, float t1, float t2, const float* x, float* y1,
                                   float* y2) {
  each(count, y2, [&](int64_t i, auto z) {
    const auto xv = ld(x + i, z);
    st(y1 + i, vadd(vmul(xv, bc(t1, z)), ld(y1 + i, z)));
    st(y2 + i, vadd(vmul(xv, bc(t2, z)), ld(y2 + i, z)));
  });
}
QVN_SIMD_INLINE void scale(int64_t count, float f, float* y) {
  each(count, y, [&](int64_t i, auto z) { st(y + i, vmul(bc(f, z), ld(y + i, z))); });
}

// s plus the q products x[k]*y[k], k ascending, y the B column.
QVN_SIMD_INLINE float dot_plus(float s, const float* x, const float* y, int64_t q) {
  const uintptr_t addr = reinterpret_cast<uintptr_t>(y);
  const int64_t p = (addr & 15) == 0 ? 0 : static_cast<int64_t>((16 - (addr & 15)) / 4);
  int64_t k = 0;
  if (q >= 8 && (addr & 3) == 0 && q >= p + 8) {
    for (; k < p; ++k) s = s + x[k] * y[k];
    v4 s0 = {_mm_set_ss(s)}, s1 = simd::zero<v4>();
    for (; k + 8 <= q; k += 8) {
      s0 = simd::add(s0, simd::mul(simd::loadu<v4>(x + k), simd::load<v4>(y + k)));
      s1 = simd::add(s1, simd::mul(simd::loadu<v4>(x + k + 4), simd::load<v4>(y + k + 4)));
    }
    alignas(16) float l[4];
    simd::store(l, simd::add(s0, s1));
    s = (l[0] + l[2]) + (l[1] + l[3]);
  }
  for (; k < q; ++k) s = s + x[k] * y[k];
  return s;
}

}  // namespace
}  // namespace strmm_unblocked_impl

void strmm_unblocked_mc(const char* side, const char* uplo, const char* transa, const char* diag,
                        const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                        const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strmm_unblocked_impl;
  const bool left = letter(side, 'L'), nonunit = letter(diag, 'N'), upper = letter(uplo, 'U');
  const int64_t M = *m, N = *n, LDA = *lda, LDB = *ldb;
  if (N == 0) return;
  const float al = *alpha;
  auto col = [&](int64_t j) { return b + j * LDB; };
  if (al == 0.0f) {
    if (N > 0)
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
  const bool notrans = letter(transa, 'N');
  if (N < 0 || M <= 0) return;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * LDA]; };

  if (left && notrans) {
    for (int64_t j = 0; j < N; ++j) {
      float* bj = col(j);
      if (upper) {
        for (int64_t k = 0; k < M; ++k) {
          const float t = bj[k] * al;
          axpy(k, t, a + k * LDA, bj);
          bj[k] = nonunit ? t * A(k, k) : t;
        }
      } else {
        for (int64_t k = M - 1; k >= 0; --k) {
          const float t = bj[k] * al;
          bj[k] = nonunit ? A(k, k) * t : t;
          axpy(M - 1 - k, t, a + (k + 1) + k * LDA, bj + k + 1);
        }
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < N; ++j) {
      float* bj = col(j);
      if (upper) {
        for (int64_t i = M - 1; i >= 0; --i) {
          float s = nonunit ? bj[i] * A(i, i) : bj[i];
          s = dot_plus(s, a + i * LDA, bj, i);
          bj[i] = s * al;
        }
      } else {
        for (int64_t i = 0; i < M; ++i) {
          float s = nonunit ? bj[i] * A(i, i) : bj[i];
          s = dot_plus(s, a + (i + 1) + i * LDA, bj + i + 1, M - 1 - i);
          bj[i] = s * al;
        }
      }
    }
  } else if (notrans) {
    // New column j from the old columns on the triangle's side of it, taken
    // in the order that leaves those still old.
    for (int64_t q = 0; q < N; ++q) {
      const int64_t j = upper ? N - 1 - q : q;
      float* bj = col(j);
      scale(M, nonunit ? A(j, j) * al : al, bj);
      const int64_t k0 = upper ? 0 : j + 1, k1 = upper ? j : N;
      int64_t k = k0;
      for (; k + 2 <= k1; k += 2)
        axpy2(M, A(k, j) * al, A(k + 1, j) * al, col(k), col(k + 1), bj);
      if (k < k1) axpy(M, A(k, j) * al, col(k), bj);
    }
  } else {
    // Old column k feeds the columns on the triangle's side of it, two at a
    // time, and is scaled last.
    for (int64_t q = 0; q < N; ++q) {
      const int64_t k = upper ? q : N - 1 - q;
      float* bk = col(k);
      const int64_t j0 = upper ? 0 : k + 1, j1 = upper ? k : N;
      int64_t j = j0;
      for (; j + 2 <= j1; j += 2)
        axpy_two_dest(M, A(j, k) * al, A(j + 1, k) * al, bk, col(j), col(j + 1));
      if (j < j1) axpy(M, A(j, k) * al, bk, col(j));
      const float f = nonunit ? A(k, k) * al : al;
      if (!(f == 1.0f)) scale(M, f, bk);
    }
  }
}

QVN_TARGET_NS_END

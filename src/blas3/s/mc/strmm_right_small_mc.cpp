// The right-side small-order STRMM kernels of the mc target: B :=
// alpha*B*op(A) in place for a triangle of order 1 to 8.
//
// Every new element of a row comes from the old values of that row, so the
// coefficients (A's entries times alpha, rounded once per call) are
// broadcast before the first row and each row is one chain of products
// summed in ascending column order. Rows go through four-row steps (eight
// for order 2) after at most three single rows that bring the last column
// to a 16-byte boundary; every path gives a row the same operations, so the
// placement of B never changes a bit. Order 1 is a scaling and order 2 with
// a unit diagonal and alpha 1 one AXPY, through the level-1 routines.
#include <cstdint>

#include "blas1/level1.h"
#include "blas1/level1_entry.h"
#include "blas3/s/mc/strmm_mc.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace strmm_right_small_impl {
namespace {

using v4 = simd::f32x4;

enum class rcase { upper_n, lower_n, upper_t, lower_t };

// Upper N and lower T: new column j from old columns 0..j (diagonal last);
// the others from j..n-1 (diagonal first).
constexpr bool from_left(rcase c) { return c == rcase::upper_n || c == rcase::lower_t; }
constexpr bool notrans(rcase c) { return c == rcase::upper_n || c == rcase::lower_n; }

QVN_SIMD_INLINE float vadd(float x, float y) { return x + y; }
QVN_SIMD_INLINE float vmul(float x, float y) { return x * y; }
QVN_SIMD_INLINE v4 vadd(v4 x, v4 y) { return simd::add(x, y); }
QVN_SIMD_INLINE v4 vmul(v4 x, v4 y) { return simd::mul(x, y); }

// New values of one slice from its old values o[]; w[j][k] the coefficient
// of old column k in new column j (alpha on a unit diagonal). With Plain
// (unit diagonal, alpha 1) the own term is the old value itself.
template <rcase C, int N, bool Plain, class V>
QVN_SIMD_INLINE void row_values(const V* o, const V (*w)[8], V* out) {
  for (int j = 0; j < N; ++j) {
    const int k0 = from_left(C) ? 0 : j, k1 = from_left(C) ? j : N - 1;
    V s{};
    for (int k = k0; k <= k1; ++k) {
      const V t = (k == j && Plain) ? o[j] : vmul(w[j][k], o[k]);
      s = k == k0 ? t : vadd(s, t);
    }
    out[j] = s;
  }
}

// With a unit diagonal and alpha 1, new column 0 of upper N and lower T is
// old column 0: it is not written back.
template <rcase C, bool Plain>
constexpr bool keeps_first(int j) { return Plain && from_left(C) && j == 0; }

template <rcase C, int N, bool Plain>
QVN_SIMD_INLINE void single_rows(const float (*w)[8], float* b, int64_t ldb, int64_t r0,
                                 int64_t r1) {
  for (int64_t r = r0; r < r1; ++r) {
    float o[N], out[N];
    for (int k = 0; k < N; ++k) o[k] = b[r + k * ldb];
    row_values<C, N, Plain>(o, w, out);
    for (int j = 0; j < N; ++j)
      if (!keeps_first<C, Plain>(j)) b[r + j * ldb] = out[j];
  }
}

// Steps of 4*H rows; columns a multiple of four away from the last one are
// aligned at every step, the others too when AllAligned.
template <rcase C, int N, bool Plain, int H, bool AllAligned>
QVN_SIMD_INLINE void vector_rows(const v4 (*w)[8], float* b, int64_t ldb, int64_t r0,
                                 int64_t r1) {
  for (int64_t r = r0; r < r1; r += 4 * H)
    for (int h = 0; h < H; ++h) {
      v4 o[N], out[N];
      for (int k = 0; k < N; ++k) {
        const float* p = b + r + 4 * h + k * ldb;
        o[k] = (AllAligned || ((N - 1 - k) & 3) == 0) ? simd::load<v4>(p) : simd::loadu<v4>(p);
      }
      row_values<C, N, Plain>(o, w, out);
      for (int j = 0; j < N; ++j) {
        if (keeps_first<C, Plain>(j)) continue;
        float* p = b + r + 4 * h + j * ldb;
        if (AllAligned || ((N - 1 - j) & 3) == 0) simd::store(p, out[j]);
        else simd::storeu(p, out[j]);
      }
    }
}

template <rcase C, int N, bool Plain>
QVN_OUT_OF_LINE void rows(int64_t m, const float (*w)[8], float* b, int64_t ldb) {
  constexpr int G = N == 2 ? 8 : 4;
  const uintptr_t addr = reinterpret_cast<uintptr_t>(b + (N - 1) * ldb);
  const int64_t p = (addr & 15) == 0 ? 0 : static_cast<int64_t>((16 - (addr & 15)) / 4);
  if (m < G || (addr & 3) != 0 || m < p + G) return single_rows<C, N, Plain>(w, b, ldb, 0, m);
  v4 wv[8][8];
  for (int j = 0; j < N; ++j)
    for (int k = 0; k < N; ++k) wv[j][k] = simd::broadcast<v4>(w[j][k]);
  single_rows<C, N, Plain>(w, b, ldb, 0, p);
  const int64_t e = p + G * ((m - p) / G);
  int64_t done = e;
  if (ldb % 4 == 0) {
    vector_rows<C, N, Plain, G / 4, true>(wv, b, ldb, p, e);
    if (N == 2 && m - e >= 4) vector_rows<C, N, Plain, 1, true>(wv, b, ldb, e, done = e + 4);
  } else {
    vector_rows<C, N, Plain, G / 4, false>(wv, b, ldb, p, e);
    if (N == 2 && m - e >= 4) vector_rows<C, N, Plain, 1, false>(wv, b, ldb, e, done = e + 4);
  }
  single_rows<C, N, Plain>(w, b, ldb, done, m);
}

template <rcase C, int N>
void fixed_order(bool nonunit, int64_t m, float alpha, const float* a, int64_t lda, float* b,
                 int64_t ldb) {
  const bool one = alpha == 1.0f;
  float w[8][8] = {};
  for (int j = 0; j < N; ++j) {
    const int k0 = from_left(C) ? 0 : j, k1 = from_left(C) ? j : N - 1;
    for (int k = k0; k <= k1; ++k) {
      if (k == j && !nonunit) {
        w[j][k] = alpha;
        continue;
      }
      const float x = notrans(C) ? a[k + j * lda] : a[j + k * lda];
      w[j][k] = one ? x : x * alpha;
    }
  }
  if (m <= 0) return;
  if (!nonunit && one) rows<C, N, true>(m, w, b, ldb);
  else rows<C, N, false>(m, w, b, ldb);
}

// Orders above 8 (never passed by the library's callers): the same chains
// one element at a time, the old row kept aside.
template <rcase C>
void any_order(bool nonunit, int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
               float* b, int64_t ldb) {
  const bool one = alpha == 1.0f;
  for (int64_t r = 0; r < m; ++r) {
    // Columns are produced in the order that leaves the inputs of the
    // later ones unchanged.
    for (int64_t q = 0; q < n; ++q) {
      const int64_t j = from_left(C) ? n - 1 - q : q;
      const int64_t k0 = from_left(C) ? 0 : j, k1 = from_left(C) ? j : n - 1;
      float s = 0.0f;
      for (int64_t k = k0; k <= k1; ++k) {
        const float ok = b[r + k * ldb];
        float t;
        if (k == j && !nonunit) t = one ? ok : alpha * ok;
        else {
          const float x = notrans(C) ? a[k + j * lda] : a[j + k * lda];
          t = (one ? x : x * alpha) * ok;
        }
        s = k == k0 ? t : s + t;
      }
      b[r + j * ldb] = s;
    }
  }
}

template <rcase C>
void right_small(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
                 const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const bool nonunit = *diag == 'N' || *diag == 'n';
  const int64_t N = *n;
  if (N <= 0) return;
  static const int64_t inc = 1;
  const int64_t M = *m, LDA = *lda, LDB = *ldb;
  const float al = *alpha;
  if (N == 1) {
    if (nonunit) {
      const float factor = al == 1.0f ? a[0] : a[0] * al;
      sscal_mc(m, &factor, b, &inc);
    } else if (!(al == 1.0f)) {
      sscal_mc(m, &al, b, &inc);
    }
    return;
  }
  if (N == 2 && !nonunit && al == 1.0f) {
    const float wgt = from_left(C) ? (notrans(C) ? a[LDA] : a[1]) : (notrans(C) ? a[1] : a[LDA]);
    float* const x = from_left(C) ? b : b + LDB;
    float* const y = from_left(C) ? b + LDB : b;
    saxpy_front(m, &wgt, x, &inc, y, &inc);
    return;
  }
  switch (N) {
    case 2: return fixed_order<C, 2>(nonunit, M, al, a, LDA, b, LDB);
    case 3: return fixed_order<C, 3>(nonunit, M, al, a, LDA, b, LDB);
    case 4: return fixed_order<C, 4>(nonunit, M, al, a, LDA, b, LDB);
    case 5: return fixed_order<C, 5>(nonunit, M, al, a, LDA, b, LDB);
    case 6: return fixed_order<C, 6>(nonunit, M, al, a, LDA, b, LDB);
    case 7: return fixed_order<C, 7>(nonunit, M, al, a, LDA, b, LDB);
    case 8: return fixed_order<C, 8>(nonunit, M, al, a, LDA, b, LDB);
    default: any_order<C>(nonunit, M, N, al, a, LDA, b, LDB);
  }
}

}  // namespace
}  // namespace strmm_right_small_impl

void strmm_case_right_upper_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb) {
  using namespace strmm_right_small_impl;
  right_small<rcase::upper_n>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_right_small_lower_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb) {
  using namespace strmm_right_small_impl;
  right_small<rcase::lower_n>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_right_small_upper_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb) {
  using namespace strmm_right_small_impl;
  right_small<rcase::upper_t>(diag, m, n, alpha, a, lda, b, ldb);
}
void strmm_right_small_lower_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb) {
  using namespace strmm_right_small_impl;
  right_small<rcase::lower_t>(diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END

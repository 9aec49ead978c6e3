// The left-side STRMM leaf kernels of the mc target: B := op(A)*B in place
// for a small triangle (the recursive splitters pass orders up to 16 and up
// to 1000 columns), no packing, no copy, no alpha.
//
// Rows of the triangle go two at a time in the order that leaves every
// value a step reads old; columns go four at a time, then singly. Op N runs
// in update form: a pair's old rows, times two columns of A, are added into
// the rows that need them. Op T runs in dot form: each new row of the pair
// is a dot product of a column of A with the old rows. Vector work runs
// down the columns after up to three single positions that bring the
// reference column (of B, or of A in the dot form's group steps) to a
// 16-byte boundary; the vector body sums in another order than peel and
// tail, so the last bits follow the operands' addresses and leading
// dimensions exactly as the split rule says.
#include <cstdint>
#include <type_traits>

#include "blas3/s/mc/strmm_mc.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace strmm_leaf_impl {
namespace {

using v4 = simd::f32x4;

enum class lcase { upper_n, lower_n, upper_t, lower_t };

template <int W>
QVN_SIMD_INLINE bool split(const float* ref, int64_t L, int64_t& P, int64_t& V) {
  if (L < W) return false;
  const uintptr_t d = reinterpret_cast<uintptr_t>(ref) & 15;
  if ((d & 3) != 0) return false;
  P = d == 0 ? 0 : static_cast<int64_t>((16 - d) / 4);
  if (L < P + W) return false;
  V = L - (L - P) % W;
  return true;
}

QVN_SIMD_INLINE float reduce(v4 s) {
  alignas(16) float l[4];
  simd::store(l, s);
  return (l[0] + l[2]) + (l[1] + l[3]);
}

// u plus the products a[l]*x[l] over L positions split at (P, V); W = 8
// with Two takes each chunk's halves into two sets, with !Two into one.
template <int W, bool Two>
QVN_SIMD_INLINE float dot_run(float u, const float* a, const float* x, int64_t L, bool vec,
                              int64_t P, int64_t V) {
  if (!vec) {
    for (int64_t l = 0; l < L; ++l) u = u + a[l] * x[l];
    return u;
  }
  for (int64_t l = 0; l < P; ++l) u = u + a[l] * x[l];
  v4 s0 = {_mm_set_ss(u)}, s1 = simd::zero<v4>();
  for (int64_t l = P; l < V; l += W) {
    s0 = simd::add(s0, simd::mul(simd::loadu<v4>(a + l), simd::loadu<v4>(x + l)));
    if (W == 8) {
      const v4 p = simd::mul(simd::loadu<v4>(a + l + 4), simd::loadu<v4>(x + l + 4));
      if (Two) s1 = simd::add(s1, p);
      else s0 = simd::add(s0, p);
    }
  }
  if (W == 8 && Two) s0 = simd::add(s0, s1);
  u = reduce(s0);
  for (int64_t l = V; l < L; ++l) u = u + a[l] * x[l];
  return u;
}

// ---- update form (op N) ----------------------------------------------------------------------

template <bool Unit>
QVN_SIMD_INLINE void pair_stretch(float* bj, float x, float y, const float* ak, const float* ak1,
                                  int64_t L, bool vec, int64_t P, int64_t V) {
  if (!vec) P = V = L;
  for (int64_t l = 0; l < P; ++l) bj[l] = (ak[l] * x + ak1[l] * y) + bj[l];
  const v4 vx = simd::broadcast<v4>(x), vy = simd::broadcast<v4>(y);
  for (int64_t l = P; l < V; l += 4) {
    const v4 p = simd::mul(simd::loadu<v4>(ak + l), vx), q = simd::mul(simd::loadu<v4>(ak1 + l), vy);
    const v4 b = simd::loadu<v4>(bj + l);
    simd::storeu(bj + l, Unit ? simd::add(simd::add(b, q), p) : simd::add(simd::add(b, p), q));
  }
  for (int64_t l = V; l < L; ++l) bj[l] = (ak[l] * x + ak1[l] * y) + bj[l];
}

// rows [0, L) of bj gain a[i]*v (the product first, then the sum).
QVN_SIMD_INLINE void add_scaled(float* bj, float v, const float* a, int64_t L) {
  const v4 vv = simd::broadcast<v4>(v);
  int64_t l = 0;
  for (; l + 4 <= L; l += 4)
    simd::storeu(bj + l, simd::add(simd::mul(simd::loadu<v4>(a + l), vv), simd::loadu<v4>(bj + l)));
  for (; l < L; ++l) bj[l] = a[l] * v + bj[l];
}

template <bool Upper, bool Unit>
void update_form(int64_t m, int64_t n, const float* a, int64_t lda, float* b, int64_t ldb) {
  auto A = [a, lda](int64_t i, int64_t k) { return a + i + k * lda; };
  const int64_t pairs = m / 2;
  // Pair p covers rows (k, k+1): from the top for upper, the bottom for lower.
  auto pair_row = [m](int64_t p) { return Upper ? 2 * p : m - 2 - 2 * p; };
  const int64_t t = Upper ? m - 1 : 0;  // leftover row when m is odd
  for (int64_t g = 0; g < n / 4; ++g) {
    float* bg = b + 4 * g * ldb;
    for (int64_t p = 0; p < pairs; ++p) {
      const int64_t k = pair_row(p);
      const int64_t e0 = Upper ? 0 : k + 2, L = Upper ? k : m - k - 2;
      int64_t P = 0, V = 0;
      const bool vec = split<4>(bg + 3 * ldb + e0, L, P, V);
      for (int j = 0; j < 4; ++j) {
        float* bj = bg + j * ldb;
        const float x = bj[k], y = bj[k + 1];
        pair_stretch<Unit>(bj + e0, x, y, A(e0, k), A(e0, k + 1), L, vec, P, V);
        if (Upper) {
          bj[k] = Unit ? x + *A(k, k + 1) * y : *A(k, k) * x + *A(k, k + 1) * y;
          if (!Unit) bj[k + 1] = *A(k + 1, k + 1) * y;
        } else {
          if (!Unit) bj[k] = *A(k, k) * x;
          bj[k + 1] = Unit ? y + *A(k + 1, k) * x : *A(k + 1, k) * x + *A(k + 1, k + 1) * y;
        }
      }
    }
    if (m % 2 == 1)
      for (int j = 0; j < 4; ++j) {
        float* bj = bg + j * ldb;
        const float v = bj[t];
        const int64_t e0 = Upper ? 0 : 1;
        add_scaled(bj + e0, v, A(e0, t), m - 1);
        if (!Unit) bj[t] = *A(t, t) * v;
      }
  }
  for (int64_t j = n / 4 * 4; j < n; ++j) {
    float* bj = b + j * ldb;
    for (int64_t q = 0; q < m; ++q) {
      const int64_t k = Upper ? q : m - 1 - q;
      const float v = bj[k];
      const int64_t e0 = Upper ? 0 : k + 1, L = Upper ? k : m - 1 - k;
      add_scaled(bj + e0, v, A(e0, k), L);
      if (!Unit) bj[k] = *A(k, k) * v;
    }
  }
}

// ---- dot form (op T) --------------------------------------------------------------------------

template <bool Upper, bool Unit>
void dot_form(int64_t m, int64_t n, const float* a, int64_t lda, float* b, int64_t ldb) {
  auto A = [a, lda](int64_t i, int64_t k) { return *(a + i + k * lda); };
  const float* acol = a;
  const int64_t pairs = m / 2;
  // Upper: pairs from the bottom; lower: from the top.
  auto pair_row = [m](int64_t p) { return Upper ? m - 2 - 2 * p : 2 * p; };
  const int64_t t = Upper ? 0 : m - 1;
  // One pair step of column bj with the split (vec, P, V); Wide: single
  // column (width 8).
  auto pair_step = [&](float* bj, int64_t k, bool vec, int64_t P, int64_t V, auto wide) {
    constexpr bool W8 = decltype(wide)::value;
    const int64_t e0 = Upper ? 0 : k + 2, L = Upper ? k : m - k - 2;
    const float bk = bj[k], bk1 = bj[k + 1];
    float uk, uk1;
    if (Upper) {
      uk = Unit ? bk : 0.0f;
      uk1 = Unit ? bk1 : 0.0f;
    } else {
      uk = Unit ? A(k + 1, k) * bk1 + bk : A(k, k) * bk + A(k + 1, k) * bk1;
      uk1 = Unit ? bk1 : A(k + 1, k + 1) * bk1;
    }
    const float* ak = acol + e0 + k * lda;
    const float* ak1 = acol + e0 + (k + 1) * lda;
    if (W8) {
      uk = dot_run<8, true>(uk, ak, bj + e0, L, vec, P, V);
      uk1 = dot_run<8, false>(uk1, ak1, bj + e0, L, vec, P, V);
    } else {
      uk = dot_run<4, false>(uk, ak, bj + e0, L, vec, P, V);
      uk1 = dot_run<4, false>(uk1, ak1, bj + e0, L, vec, P, V);
    }
    if (Upper) {
      if (Unit) {
        bj[k] = uk;
        bj[k + 1] = uk1 + A(k, k + 1) * bk;
      } else {
        bj[k] = A(k, k) * bk + uk;
        bj[k + 1] = A(k + 1, k + 1) * bk1 + (A(k, k + 1) * bk + uk1);
      }
    } else {
      bj[k] = uk;
      bj[k + 1] = uk1;
    }
  };
  using narrow = std::false_type;
  using wide = std::true_type;
  for (int64_t g = 0; g < n / 4; ++g) {
    float* bg = b + 4 * g * ldb;
    for (int64_t p = 0; p < pairs; ++p) {
      const int64_t k = pair_row(p);
      const int64_t e0 = Upper ? 0 : k + 2, L = Upper ? k : m - k - 2;
      int64_t P = 0, V = 0;
      const bool vec = split<4>(acol + e0 + (k + 1) * lda, L, P, V);
      for (int j = 0; j < 4; ++j) pair_step(bg + j * ldb, k, vec, P, V, narrow{});
    }
    if (m % 2 == 1 && !Unit)
      for (int j = 0; j < 4; ++j) {
        float* bj = bg + j * ldb;
        // The upper kernel's group steps add the empty dot product (+0).
        bj[t] = Upper ? A(t, t) * bj[t] + 0.0f : A(t, t) * bj[t];
      }
  }
  for (int64_t j = n / 4 * 4; j < n; ++j) {
    float* bj = b + j * ldb;
    for (int64_t p = 0; p < pairs; ++p) {
      const int64_t k = pair_row(p);
      const int64_t e0 = Upper ? 0 : k + 2, L = Upper ? k : m - k - 2;
      int64_t P = 0, V = 0;
      const bool vec = split<8>(bj + e0, L, P, V);
      pair_step(bj, k, vec, P, V, wide{});
    }
    if (m % 2 == 1 && !Unit) bj[t] = A(t, t) * bj[t];
  }
}

template <lcase C>
void leaf(const char* diag, const int64_t* m, const int64_t* n, const float* a,
          const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const bool unit = *diag == 'U' || *diag == 'u';
  constexpr bool upper = C == lcase::upper_n || C == lcase::upper_t;
  if (C == lcase::upper_n || C == lcase::lower_n) {
    if (unit) update_form<upper, true>(M, N, a, *lda, b, *ldb);
    else update_form<upper, false>(M, N, a, *lda, b, *ldb);
  } else {
    if (unit) dot_form<upper, true>(M, N, a, *lda, b, *ldb);
    else dot_form<upper, false>(M, N, a, *lda, b, *ldb);
  }
}

}  // namespace
}  // namespace strmm_leaf_impl

void strmm_leaf_left_upper_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strmm_leaf_impl;
  leaf<lcase::upper_n>(diag, m, n, a, lda, b, ldb);
}
void strmm_leaf_left_lower_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strmm_leaf_impl;
  leaf<lcase::lower_n>(diag, m, n, a, lda, b, ldb);
}
void strmm_leaf_left_upper_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strmm_leaf_impl;
  leaf<lcase::upper_t>(diag, m, n, a, lda, b, ldb);
}
void strmm_leaf_left_lower_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strmm_leaf_impl;
  leaf<lcase::lower_t>(diag, m, n, a, lda, b, ldb);
}

QVN_TARGET_NS_END

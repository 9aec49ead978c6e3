// The left-side STRSM leaf kernels of the mc target: op(A)*X = B in place
// for a small triangle (the recursive solvers pass orders up to 16 and up
// to 1000 columns), with no packing and no copy.
//
// Rows are solved two at a time in the order of the substitution; columns
// go four at a time, then singly. Op N runs in update form: each solved
// pair is subtracted at once from every row still to be solved, down the
// columns of A. Op T runs in dot form: each new pair is built from all rows
// solved before it, as dot products down the columns of A. Vector work runs
// down the columns in four-row chunks. Where the rows of a stretch start
// off a 16-byte boundary of the reference column (the group's last column,
// or the single column), up to three rows are peeled first. In the dot form
// the split fixes the summation (a scalar peel, lanes that start from the
// running value and three zeros, a (0+2)+(1+3) reduction, a scalar tail),
// so the last bits follow the address of B and ldb; in the update form it
// only decides which rows of the upper unit-diagonal kernel take the second
// row's term first.
#include <cstdint>

#include "blas3/s/mc/strsm_mc.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace strsm_leaf_impl {
namespace {

using v4 = simd::f32x4;

enum class lcase { upper_n, lower_n, upper_t, lower_t };

template <lcase C>
struct lshape {
  static constexpr bool upper = C == lcase::upper_n || C == lcase::upper_t;
  static constexpr bool notrans = C == lcase::upper_n || C == lcase::lower_n;
  // Upper N and lower T substitute from the last row up.
  static constexpr bool bottom_first = C == lcase::upper_n || C == lcase::lower_t;
};

// The peel P and body end V of a stretch of L rows at width W whose first
// element of the reference column lies at ref; false when it is all scalar.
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

// u minus the dot product of a and x over L rows, by the split of ref.
template <int W>
QVN_SIMD_INLINE float dot_step(float u, const float* a, const float* x, int64_t L,
                               const float* ref) {
  int64_t P = 0, V = 0;
  if (!split<W>(ref, L, P, V)) {
    for (int64_t l = 0; l < L; ++l) u = u - a[l] * x[l];
    return u;
  }
  for (int64_t l = 0; l < P; ++l) u = u - a[l] * x[l];
  v4 s0 = {_mm_set_ss(u)}, s1 = simd::zero<v4>();
  for (int64_t l = P; l < V; l += W) {
    s0 = simd::sub(s0, simd::mul(simd::loadu<v4>(a + l), simd::loadu<v4>(x + l)));
    if (W == 8)
      s1 = simd::sub(s1, simd::mul(simd::loadu<v4>(a + l + 4), simd::loadu<v4>(x + l + 4)));
  }
  if (W == 8) s0 = simd::add(s0, s1);
  alignas(16) float t[4];
  simd::store(t, s0);
  u = (t[0] + t[2]) + (t[1] + t[3]);
  for (int64_t l = V; l < L; ++l) u = u - a[l] * x[l];
  return u;
}

// ---- update form (op N) -----------------------------------------------------------------------

// Rows [e0, e0 + L) of column bj lose xf*af and then xs*as; in the vector
// body the order is swapped when SFirst.
template <bool SFirst>
QVN_SIMD_INLINE void pair_update(float* bj, float xf, float xs, const float* af, const float* as,
                                 int64_t L, int64_t P, int64_t V, bool vec) {
  if (!vec) P = V = L;
  for (int64_t l = 0; l < P; ++l) bj[l] = (bj[l] - xf * af[l]) - xs * as[l];
  const v4 vf = simd::broadcast<v4>(xf), vs = simd::broadcast<v4>(xs);
  for (int64_t l = P; l < V; l += 4) {
    v4 b = simd::loadu<v4>(bj + l);
    if (SFirst) {
      b = simd::sub(b, simd::mul(vs, simd::loadu<v4>(as + l)));
      b = simd::sub(b, simd::mul(vf, simd::loadu<v4>(af + l)));
    } else {
      b = simd::sub(b, simd::mul(vf, simd::loadu<v4>(af + l)));
      b = simd::sub(b, simd::mul(vs, simd::loadu<v4>(as + l)));
    }
    simd::storeu(bj + l, b);
  }
  for (int64_t l = V; l < L; ++l) bj[l] = (bj[l] - xf * af[l]) - xs * as[l];
}

template <lcase C, bool Unit>
void update_form(int64_t m, int64_t n, const float* a, int64_t lda, float* b, int64_t ldb) {
  using S = lshape<C>;
  auto A = [a, lda](int64_t i, int64_t k) { return a + i + k * lda; };
  const int64_t pairs = m / 2;
  // Row solved at step q of the substitution.
  auto row = [m](int64_t q) { return S::bottom_first ? m - 1 - q : q; };
  const int64_t groups = n / 4;
  for (int64_t g = 0; g < groups; ++g) {
    float* bg = b + 4 * g * ldb;
    for (int64_t p = 0; p < pairs; ++p) {
      const int64_t f = row(2 * p), s = row(2 * p + 1);
      const float c = *A(s, f);
      float xf[4], xs[4];
      for (int j = 0; j < 4; ++j) {
        float* bj = bg + j * ldb;
        float vf = bj[f];
        if (!Unit) vf = vf / *A(f, f);
        bj[f] = vf;
        float vs = bj[s] - vf * c;
        if (!Unit) vs = vs / *A(s, s);
        bj[s] = vs;
        xf[j] = vf, xs[j] = vs;
      }
      // Later rows: 0 .. s-1 (upper) or s+1 .. m-1 (lower).
      const int64_t e0 = S::upper ? 0 : s + 1, L = S::upper ? s : m - 1 - s;
      int64_t P = 0, V = 0;
      const bool vec = split<4>(bg + 3 * ldb + e0, L, P, V);
      constexpr bool s_first = C == lcase::upper_n && Unit;
      for (int j = 0; j < 4; ++j)
        pair_update<s_first>(bg + j * ldb + e0, xf[j], xs[j], A(e0, f), A(e0, s), L, P, V, vec);
    }
    if (!Unit && m % 2 == 1) {
      const int64_t t = row(m - 1);
      for (int j = 0; j < 4; ++j) bg[j * ldb + t] = bg[j * ldb + t] / *A(t, t);
    }
  }
  // Single columns: one row at a time, each subtracted from every later row.
  for (int64_t j = 4 * groups; j < n; ++j) {
    float* bj = b + j * ldb;
    for (int64_t q = 0; q < m; ++q) {
      const int64_t r = row(q);
      float x = bj[r];
      if (!Unit) x = x / *A(r, r);
      bj[r] = x;
      const int64_t e0 = S::upper ? 0 : r + 1, L = S::upper ? r : m - 1 - r;
      const float* ar = A(e0, r);
      float* bk = bj + e0;
      const v4 vx = simd::broadcast<v4>(x);
      int64_t l = 0;
      for (; l + 4 <= L; l += 4)
        simd::storeu(bk + l, simd::sub(simd::loadu<v4>(bk + l),
                                       simd::mul(vx, simd::loadu<v4>(ar + l))));
      for (; l < L; ++l) bk[l] = bk[l] - x * ar[l];
    }
  }
}

// ---- dot form (op T) --------------------------------------------------------------------------

template <lcase C, bool Unit>
void dot_form(int64_t m, int64_t n, const float* a, int64_t lda, float* b, int64_t ldb) {
  using S = lshape<C>;
  auto A = [a, lda](int64_t i, int64_t k) { return a + i + k * lda; };
  const int64_t pairs = m / 2;
  auto row = [m](int64_t q) { return S::bottom_first ? m - 1 - q : q; };
  // The earlier rows of row f: 0 .. f-1 (upper) or f+1 .. m-1 (lower).
  auto first = [m](int64_t f) { return S::upper ? int64_t{0} : f + 1; };
  auto count = [m](int64_t f) { return S::upper ? f : m - 1 - f; };
  // Solves pair p for the columns [j0, j0 + w) against reference column rc.
  auto pair = [&](int64_t p, int64_t j0, int64_t w, int64_t rc) {
    const int64_t f = row(2 * p), s = row(2 * p + 1);
    const int64_t e0 = first(f), L = count(f);
    const float c = *A(f, s);
    for (int64_t j = j0; j < j0 + w; ++j) {
      float* bj = b + j * ldb;
      const float* ref = b + rc * ldb + e0;
      float uf = dot_step<4>(bj[f], A(e0, f), bj + e0, L, ref);
      float us = dot_step<4>(bj[s], A(e0, s), bj + e0, L, ref);
      if (!Unit) uf = uf / *A(f, f);
      us = us - uf * c;
      if (!Unit) us = us / *A(s, s);
      bj[f] = uf, bj[s] = us;
    }
  };
  auto leftover = [&](int64_t j0, int64_t w, int64_t rc, bool wide) {
    const int64_t t = row(m - 1), e0 = first(t), L = count(t);
    for (int64_t j = j0; j < j0 + w; ++j) {
      float* bj = b + j * ldb;
      const float* ref = b + rc * ldb + e0;
      float u = wide ? dot_step<8>(bj[t], A(e0, t), bj + e0, L, ref)
                     : dot_step<4>(bj[t], A(e0, t), bj + e0, L, ref);
      if (!Unit) u = u / *A(t, t);
      bj[t] = u;
    }
  };
  const int64_t groups = n / 4;
  for (int64_t g = 0; g < groups; ++g) {
    for (int64_t p = 0; p < pairs; ++p) pair(p, 4 * g, 4, 4 * g + 3);
    if (m % 2 == 1) leftover(4 * g, 4, 4 * g + 3, false);
  }
  for (int64_t j = 4 * groups; j < n; ++j) {
    for (int64_t p = 0; p < pairs; ++p) pair(p, j, 1, j);
    if (m % 2 == 1) leftover(j, 1, j, true);
  }
}

template <lcase C>
void leaf(const char* diag, const int64_t* m, const int64_t* n, const float* a,
          const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const bool unit = *diag == 'U' || *diag == 'u';
  if (lshape<C>::notrans) {
    if (unit) update_form<C, true>(M, N, a, *lda, b, *ldb);
    else update_form<C, false>(M, N, a, *lda, b, *ldb);
  } else {
    if (unit) dot_form<C, true>(M, N, a, *lda, b, *ldb);
    else dot_form<C, false>(M, N, a, *lda, b, *ldb);
  }
}

}  // namespace
}  // namespace strsm_leaf_impl

void strsm_leaf_left_upper_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strsm_leaf_impl;
  leaf<lcase::upper_n>(diag, m, n, a, lda, b, ldb);
}
void strsm_leaf_left_lower_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strsm_leaf_impl;
  leaf<lcase::lower_n>(diag, m, n, a, lda, b, ldb);
}
void strsm_leaf_left_upper_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strsm_leaf_impl;
  leaf<lcase::upper_t>(diag, m, n, a, lda, b, ldb);
}
void strsm_leaf_left_lower_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  using namespace strsm_leaf_impl;
  leaf<lcase::lower_t>(diag, m, n, a, lda, b, ldb);
}

QVN_TARGET_NS_END

// Reference programs of the mc STRMM kernels (baseline code, namespace
// qvn::ref): plain loops in the order of roundings the kernels fix. The
// members must agree with them bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "blas3/s/mc/strsm_ref_mc.h"

namespace qvn {
namespace ref {

using strmm_case = strsm_case;

// Right side, B := alpha*B*op(A), order n <= 8 (any order is accepted).
// Coefficients c = A*alpha rounded (A itself when alpha is exactly 1); a
// unit diagonal's term is alpha*b (b itself when alpha is 1). New column j
// sums its terms over k in ascending order (k = j..n-1 for lower N and
// upper T, k = 0..j for upper N and lower T), the first two added, then
// each further one. Order 1 multiplies the column by one factor; order 2
// with a unit diagonal and alpha 1 adds scalar*x to y, skipped when the
// scalar is zero.
inline void strmm_right_small(strmm_case c, char diag, int64_t m, int64_t n, float alpha,
                              const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 0) return;
  const bool nonunit = diag == 'N' || diag == 'n';
  const bool one = alpha == 1.0f;
  const bool notrans = c == strmm_case::upper_n || c == strmm_case::lower_n;
  const bool from_left = c == strmm_case::upper_n || c == strmm_case::lower_t;
  auto A = [&](int64_t j, int64_t k) { return notrans ? a[k + j * lda] : a[j + k * lda]; };
  if (n == 1) {
    if (!nonunit && one) return;
    const float s = nonunit ? (one ? a[0] : a[0] * alpha) : alpha;
    for (int64_t i = 0; i < m; ++i) b[i] = s * b[i];
    return;
  }
  if (n == 2 && !nonunit && one) {
    // Upper N and lower T add column 0 into column 1, the others 1 into 0.
    const float s = from_left ? A(1, 0) : A(0, 1);
    const float* x = from_left ? b : b + ldb;
    float* y = from_left ? b + ldb : b;
    if (s == 0.0f) return;
    for (int64_t i = 0; i < m; ++i) {
      const float prod = s * x[i];
      y[i] = y[i] + prod;
    }
    return;
  }
  float old[64];
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t k = 0; k < n && k < 64; ++k) old[k] = b[i + k * ldb];
    for (int64_t j = 0; j < n; ++j) {
      const int64_t k0 = from_left ? 0 : j, k1 = from_left ? j : n - 1;
      float s = 0.0f;
      for (int64_t k = k0; k <= k1; ++k) {
        float term;
        if (k == j && !nonunit) term = one ? old[j] : alpha * old[j];
        else term = (one ? A(j, k) : A(j, k) * alpha) * old[k];
        s = k == k0 ? term : s + term;
      }
      b[i + j * ldb] = s;
    }
  }
}

// Right-side block driver, one diagonal block: steps of four columns (from
// the right when op(A) is upper, i.e. upper N and lower T; from the left
// otherwise), each step's own triangle by the small-order program, then
// one sum S from +0 over the columns k outside the step that its columns
// need, in ascending k, of (alpha*old b(k), rounded; old b(k) when alpha is
// 1) times op(A)(k, c), added to the step's value. n <= 4 is one
// small-order product.
inline void strmm_right_block(strmm_case c, char diag, int64_t m, int64_t n, float alpha,
                              const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 4) return strmm_right_small(c, diag, m, n, alpha, a, lda, b, ldb);
  if (m <= 0) return;
  const bool notrans = c == strmm_case::upper_n || c == strmm_case::lower_n;
  const bool from_right = c == strmm_case::upper_n || c == strmm_case::lower_t;
  auto op = [&](int64_t k, int64_t col) { return notrans ? a[k + col * lda] : a[col + k * lda]; };
  std::vector<float> copy(static_cast<size_t>(n));
  for (int64_t r = 0; r < m; ++r) {
    float* row = b + r;
    for (int64_t k = 0; k < n; ++k)
      copy[k] = alpha == 1.0f ? row[k * ldb] : alpha * row[k * ldb];
    for (int64_t t = 0; t < n; t += 4) {
      // Step columns s .. s+w-1; the columns it needs outside: k0 .. k1-1.
      int64_t s, w, k0, k1;
      if (from_right) {
        const int64_t last = n - 1 - t;
        s = last - 3 > 0 ? last - 3 : 0;
        w = last - s + 1, k0 = 0, k1 = s;
      } else {
        s = t, w = n - t < 4 ? n - t : 4, k0 = s + 4, k1 = n;
      }
      strmm_right_small(c, diag, 1, w, alpha, a + s + s * lda, lda, row + s * ldb, ldb);
      if (k1 <= k0 || w < 4) continue;
      for (int64_t col = s; col < s + w; ++col) {
        float sum = 0.0f;
        for (int64_t k = k0; k < k1; ++k) {
          const float prod = copy[k] * op(k, col);
          sum = sum + prod;
        }
        row[col * ldb] = sum + row[col * ldb];
      }
    }
  }
}

// The unblocked product, every case, as plain loops. Column operations are
// elementwise ((x*t) + y, each rounded); only the dot products of the
// transposed left cases have a grouping: with y the B column, when there
// are at least 8 terms, y is on a 4-byte boundary and at least 8 terms
// follow the P single terms up to its 16-byte boundary, blocks of 8 go into
// lanes 0-3 and 4-7 (lane 0 starting from s, the others from 0), lanes i
// and i+4 are added, then (0 + 2) + (1 + 3), then the rest singly;
// otherwise every term singly. alpha multiplies every coefficient, even
// when it is 1; the transposed right cases skip a scaling by exactly 1.
inline float strmm_unblocked_dot(float s, const float* x, const float* y, int64_t q) {
  const uint64_t addr = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(y));
  const int64_t p = addr % 16 == 0 ? 0 : static_cast<int64_t>((16 - addr % 16) / 4);
  int64_t k = 0;
  if (q >= 8 && addr % 4 == 0 && q >= p + 8) {
    for (; k < p; ++k) {
      const float prod = x[k] * y[k];
      s = s + prod;
    }
    float lane[8] = {s, 0, 0, 0, 0, 0, 0, 0};
    for (; k + 8 <= q; k += 8)
      for (int i = 0; i < 8; ++i) {
        const float prod = x[k + i] * y[k + i];
        lane[i] = lane[i] + prod;
      }
    for (int i = 0; i < 4; ++i) lane[i] = lane[i] + lane[i + 4];
    s = (lane[0] + lane[2]) + (lane[1] + lane[3]);
  }
  for (; k < q; ++k) {
    const float prod = x[k] * y[k];
    s = s + prod;
  }
  return s;
}

inline void strmm_unblocked(char side, char uplo, char transa, char diag, int64_t m, int64_t n,
                            float alpha, const float* a, int64_t lda, float* b, int64_t ldb) {
  auto is = [](char c, char up) { return c == up || c == up + 32; };
  const bool left = is(side, 'L'), upper = is(uplo, 'U'), nt = is(transa, 'N');
  const bool nonunit = is(diag, 'N');
  if (n == 0) return;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto B = [&](int64_t i, int64_t j) -> float& { return b[i + j * ldb]; };
  if (alpha == 0.0f) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) B(i, j) = 0.0f;
    return;
  }
  if (n < 0 || m <= 0) return;
  auto add_col = [&](int64_t dst, int64_t src, float t) {
    for (int64_t i = 0; i < m; ++i) {
      const float prod = B(i, src) * t;
      B(i, dst) = prod + B(i, dst);
    }
  };
  auto scale_col = [&](int64_t j, float f) {
    for (int64_t i = 0; i < m; ++i) B(i, j) = f * B(i, j);
  };
  if (left && nt) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t q = 0; q < m; ++q) {
        const int64_t k = upper ? q : m - 1 - q;
        const float t = B(k, j) * alpha;
        if (!upper) B(k, j) = nonunit ? A(k, k) * t : t;
        for (int64_t i = upper ? 0 : k + 1; i < (upper ? k : m); ++i) {
          const float prod = A(i, k) * t;
          B(i, j) = prod + B(i, j);
        }
        if (upper) B(k, j) = nonunit ? t * A(k, k) : t;
      }
  } else if (left) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t q = 0; q < m; ++q) {
        const int64_t i = upper ? m - 1 - q : q;
        float s = nonunit ? B(i, j) * A(i, i) : B(i, j);
        const int64_t k0 = upper ? 0 : i + 1, cnt = upper ? i : m - 1 - i;
        s = strmm_unblocked_dot(s, &a[k0 + i * lda], &B(k0, j), cnt);
        B(i, j) = s * alpha;
      }
  } else if (nt) {
    for (int64_t q = 0; q < n; ++q) {
      const int64_t j = upper ? n - 1 - q : q;
      scale_col(j, nonunit ? A(j, j) * alpha : alpha);
      for (int64_t k = upper ? 0 : j + 1; k < (upper ? j : n); ++k) add_col(j, k, A(k, j) * alpha);
    }
  } else {
    for (int64_t q = 0; q < n; ++q) {
      const int64_t k = upper ? q : n - 1 - q;
      for (int64_t j = upper ? 0 : k + 1; j < (upper ? k : n); ++j) add_col(j, k, A(j, k) * alpha);
      const float f = nonunit ? A(k, k) * alpha : alpha;
      if (!(f == 1.0f)) scale_col(k, f);
    }
  }
}

// Left-side leaf product, B := op(A)*B in place (no alpha), any order.
// Groups of four columns, then single columns; rows of the triangle in
// pairs (k, k+1) in the order that keeps every value read old, an odd row
// left over. Update form (op N): the stretch rows gain (p + q) + b in peel
// and tail, (b + p) + q in the body (non-unit) or (b + q) + p (unit); the
// leftover row and the single columns add a*v + b one row at a time. Dot
// form (op T): running values summed by the split rule (group steps split
// on A's column k+1, single columns on B's column, width 8 with one set of
// lanes for row k+1 and two for row k). Split: as for the solve leaves.
inline float strmm_leaf_dot(float u, const float* a, const float* x, int64_t L, int64_t w,
                            int sets, const float* ref) {
  const leaf_split sp = strsm_leaf_split(ref, L, w);
  if (!sp.vec) {
    for (int64_t l = 0; l < L; ++l) {
      const float prod = a[l] * x[l];
      u = u + prod;
    }
    return u;
  }
  for (int64_t l = 0; l < sp.P; ++l) {
    const float prod = a[l] * x[l];
    u = u + prod;
  }
  float s1[4] = {u, 0, 0, 0}, s2[4] = {0, 0, 0, 0};
  for (int64_t l = sp.P; l < sp.V; l += w)
    for (int64_t i = 0; i < w; ++i) {
      const float prod = a[l + i] * x[l + i];
      if (i < 4) s1[i] = s1[i] + prod;
      else if (sets == 2) s2[i - 4] = s2[i - 4] + prod;
      else s1[i - 4] = s1[i - 4] + prod;
    }
  if (sets == 2)
    for (int i = 0; i < 4; ++i) s1[i] = s1[i] + s2[i];
  u = (s1[0] + s1[2]) + (s1[1] + s1[3]);
  for (int64_t l = sp.V; l < L; ++l) {
    const float prod = a[l] * x[l];
    u = u + prod;
  }
  return u;
}

inline void strmm_leaf_left(strmm_case c, char diag, int64_t m, int64_t n, const float* a,
                            int64_t lda, float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  const bool unit = diag == 'U' || diag == 'u';
  const bool upper = c == strmm_case::upper_n || c == strmm_case::upper_t;
  const bool update = c == strmm_case::upper_n || c == strmm_case::lower_n;
  auto at = [&](int64_t i, int64_t k) { return a[i + k * lda]; };
  auto B = [&](int64_t i, int64_t j) -> float& { return b[i + j * ldb]; };
  // First row of pair p: update form upper and dot form lower from the top.
  const bool top = update == upper;
  auto pair_row = [&](int64_t p) { return top ? 2 * p : m - 2 - 2 * p; };
  const int64_t t = top ? m - 1 : 0;
  const int64_t groups = n / 4;
  for (int64_t j = 0; j < n; ++j) {
    const bool single = j >= 4 * groups;
    const int64_t rc = single ? j : j / 4 * 4 + 3;  // reference column of B
    if (update && single) {
      for (int64_t q = 0; q < m; ++q) {
        const int64_t k = upper ? q : m - 1 - q;
        const float v = B(k, j);
        for (int64_t i = upper ? 0 : k + 1; i < (upper ? k : m); ++i) {
          const float prod = at(i, k) * v;
          B(i, j) = prod + B(i, j);
        }
        if (!unit) B(k, j) = at(k, k) * v;
      }
      continue;
    }
    for (int64_t p = 0; p < m / 2; ++p) {
      const int64_t k = pair_row(p);
      const int64_t e0 = upper ? 0 : k + 2, L = upper ? k : m - k - 2;
      const float bk = B(k, j), bk1 = B(k + 1, j);
      if (update) {
        const leaf_split sp = strsm_leaf_split(&B(e0, rc), L, 4);
        for (int64_t l = 0; l < L; ++l) {
          const int64_t i = e0 + l;
          const float pp = at(i, k) * bk, qq = at(i, k + 1) * bk1;
          if (sp.vec && l >= sp.P && l < sp.V) B(i, j) = unit ? (B(i, j) + qq) + pp : (B(i, j) + pp) + qq;
          else B(i, j) = (pp + qq) + B(i, j);
        }
        if (upper) {
          B(k, j) = unit ? bk + at(k, k + 1) * bk1 : at(k, k) * bk + at(k, k + 1) * bk1;
          if (!unit) B(k + 1, j) = at(k + 1, k + 1) * bk1;
        } else {
          if (!unit) B(k, j) = at(k, k) * bk;
          B(k + 1, j) = unit ? bk1 + at(k + 1, k) * bk : at(k + 1, k) * bk + at(k + 1, k + 1) * bk1;
        }
      } else {
        float uk, uk1;
        if (upper) {
          uk = unit ? bk : 0.0f;
          uk1 = unit ? bk1 : 0.0f;
        } else {
          uk = unit ? at(k + 1, k) * bk1 + bk : at(k, k) * bk + at(k + 1, k) * bk1;
          uk1 = unit ? bk1 : at(k + 1, k + 1) * bk1;
        }
        const float* ref = single ? &B(e0, j) : &a[e0 + (k + 1) * lda];
        const int64_t w = single ? 8 : 4;
        uk = strmm_leaf_dot(uk, &a[e0 + k * lda], &B(e0, j), L, w, single ? 2 : 1, ref);
        uk1 = strmm_leaf_dot(uk1, &a[e0 + (k + 1) * lda], &B(e0, j), L, w, 1, ref);
        if (upper && unit) {
          B(k, j) = uk;
          B(k + 1, j) = uk1 + at(k, k + 1) * bk;
        } else if (upper) {
          B(k, j) = at(k, k) * bk + uk;
          B(k + 1, j) = at(k + 1, k + 1) * bk1 + (at(k, k + 1) * bk + uk1);
        } else {
          B(k, j) = uk;
          B(k + 1, j) = uk1;
        }
      }
    }
    if (m % 2 == 1) {
      const float v = B(t, j);
      if (update) {
        for (int64_t i = upper ? 0 : 1; i < (upper ? m - 1 : m); ++i) {
          const float prod = at(i, t) * v;
          B(i, j) = prod + B(i, j);
        }
        if (!unit) B(t, j) = at(t, t) * v;
      } else if (!unit) {
        const float prod = at(t, t) * v;
        B(t, j) = (upper && !single) ? prod + 0.0f : prod;
      }
    }
  }
}

}  // namespace ref
}  // namespace qvn

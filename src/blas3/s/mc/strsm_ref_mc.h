// Reference programs of the mc STRSM kernels (baseline code, namespace
// qvn::ref): plain loops in the order of roundings the kernels fix, one per
// arithmetic form. The members must agree with them bit for bit.
#pragma once

#include <cstdint>
#include <vector>

namespace qvn {
namespace ref {

enum class strsm_case { upper_n, lower_n, upper_t, lower_t };

// Right side, X*op(A) = alpha*B, one row at a time. Columns are solved
// first to last when op(A) is upper (upper N, lower T), last to first
// otherwise; each column takes alpha*b (b itself when alpha is exactly 1),
// loses the products of the columns solved before it in the order they were
// solved, each product rounded, and is divided by its diagonal entry last.
inline void strsm_right_small(strsm_case c, char diag, int64_t m, int64_t n, float alpha,
                              const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 0 || m <= 0) return;
  const bool unit = diag == 'U' || diag == 'u';
  const bool scale = !(alpha == 1.0f);
  const bool forward = c == strsm_case::upper_n || c == strsm_case::lower_t;
  const bool notrans = c == strsm_case::upper_n || c == strsm_case::lower_n;
  auto coef = [&](int64_t j, int64_t k) { return notrans ? a[k + j * lda] : a[j + k * lda]; };
  for (int64_t r = 0; r < m; ++r) {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = forward ? s : n - 1 - s;
      float t = b[r + j * ldb];
      if (scale) t = alpha * t;
      for (int64_t p = 0; p < s; ++p) {
        const int64_t k = forward ? p : n - 1 - p;
        const float prod = coef(j, k) * b[r + k * ldb];
        t = t - prod;
      }
      if (!unit) t = t / a[j + j * lda];
      b[r + j * ldb] = t;
    }
  }
}

// Right-side panel driver of one diagonal block (n <= 128 columns): steps
// of four columns in the direction of the substitution. The first step is
// the small-order solve with alpha. Every later column j first becomes
// alpha*b (b when alpha is exactly 1) plus one sum S, where S starts at +0
// and adds (-x(k))*coefficient(j, k), each product rounded, over the columns
// k solved in earlier steps in increasing column order; then its step is
// solved by the small-order program with factor 1. n < 5 is one small-order
// solve. The one exception is the blocked GEMM's own: in a row block of
// 8q + 1 rows, the last row of an update narrower than 4 columns sums its
// products in eight partial sums (see below).
inline void strsm_right_panel(strsm_case c, char diag, int64_t m, int64_t n, float alpha,
                              const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n < 5) return strsm_right_small(c, diag, m, n, alpha, a, lda, b, ldb);
  if (m <= 0) return;
  const bool forward = c == strsm_case::upper_n || c == strsm_case::lower_t;
  const bool notrans = c == strsm_case::upper_n || c == strsm_case::lower_n;
  auto coef = [&](int64_t j, int64_t k) { return notrans ? a[k + j * lda] : a[j + k * lda]; };
  const bool scale = !(alpha == 1.0f);
  // (first column, width, first solved column, count solved) per step.
  struct st { int64_t s, w, k0, k; };
  st steps[40];
  int ns = 0;
  if (forward)
    for (int64_t s = 0; s < n; s += 4) steps[ns++] = {s, n - s < 4 ? n - s : 4, 0, s};
  else
    for (int64_t o = n - 1; o >= 0; o -= 4) {
      const int64_t s = o - 3 > 0 ? o - 3 : 0;
      steps[ns++] = {s, o - s + 1, o + 1, n - 1 - o};
    }
  for (int64_t r = 0; r < m; ++r) {
    float* row = b + r;
    for (int i = 0; i < ns; ++i) {
      const st& p = steps[i];
      if (i > 0)
        for (int64_t j = p.s; j < p.s + p.w; ++j) {
          float t = row[j * ldb];
          if (scale) t = alpha * t;
          auto prod = [&](int64_t t) { return -row[(p.k0 + t) * ldb] * coef(j, p.k0 + t); };
          float sum = 0.0f;
          const int64_t blk = r / 1024 * 1024, mb = m - blk < 1024 ? m - blk : 1024;
          if (p.w < 4 && mb % 8 == 1 && r == blk + mb - 1) {
            // The GEMM's lone leftover row of a narrow update: eight
            // partial sums over the first 8*(k/8) products (product t in sum
            // t mod 8), added left to right, then the rest from the last down.
            const int64_t k8 = p.k / 8 * 8;
            float part[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            for (int64_t t = 0; t < k8; ++t) part[t % 8] = part[t % 8] + prod(t);
            if (k8 > 0) {
              sum = part[0];
              for (int u = 1; u < 8; ++u) sum = sum + part[u];
            }
            for (int64_t t = p.k - 1; t >= k8; --t) sum = sum + prod(t);
          } else {
            for (int64_t t = 0; t < p.k; ++t) sum = sum + prod(t);
          }
          row[j * ldb] = t + sum;
        }
      strsm_right_small(c, diag, 1, p.w, i == 0 ? alpha : 1.0f, a + p.s + p.s * lda, lda,
                        row + p.s * ldb, ldb);
    }
  }
}

// Left-side leaf solve, op(A)*X = B in place (no alpha), for any order.
// Groups of four columns, then single columns. Rows go in pairs (f, s) of
// the substitution order (from the bottom for upper N and lower T), an odd
// row left over at the end. Op N (update form): each solved pair is taken
// off every later row, f's term first; the upper unit-diagonal case takes
// s's term first on the rows of the vector body. Op T (dot form): each
// value loses its dot product with the earlier rows by the split rule
// below, then the pair's coupling term, then is divided.
//
// Split of a stretch of L rows at width w, reference address ref (the row
// e0 entry of the group's last column, or of the single column): all
// scalar when L < w, ref not on a 4-byte boundary or L < P + w; otherwise a
// scalar peel of P = (16 - ref mod 16)/4 rows (0 when aligned), the body
// up to V = L - ((L - P) mod w), and a scalar tail.
struct leaf_split {
  bool vec = false;
  int64_t P = 0, V = 0;
};
inline leaf_split strsm_leaf_split(const float* ref, int64_t L, int64_t w) {
  leaf_split r;
  if (L < w) return r;
  const uint64_t d = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(ref) % 16);
  if (d % 4 != 0) return r;
  r.P = d == 0 ? 0 : static_cast<int64_t>((16 - d) / 4);
  if (L < r.P + w) return r;
  r.V = L - (L - r.P) % w;
  r.vec = true;
  return r;
}

// u minus sum over l of c[l]*x[l] (rows e0 + l), by the dot-step rule.
inline float strsm_leaf_dot(float u, const float* c, const float* x, int64_t L, int64_t w,
                            const float* ref) {
  const leaf_split sp = strsm_leaf_split(ref, L, w);
  if (!sp.vec) {
    for (int64_t l = 0; l < L; ++l) {
      const float prod = c[l] * x[l];
      u = u - prod;
    }
    return u;
  }
  for (int64_t l = 0; l < sp.P; ++l) {
    const float prod = c[l] * x[l];
    u = u - prod;
  }
  float lane[8] = {u, 0, 0, 0, 0, 0, 0, 0};
  for (int64_t l = sp.P; l < sp.V; l += w)
    for (int64_t i = 0; i < w; ++i) {
      const float prod = c[l + i] * x[l + i];
      lane[i] = lane[i] - prod;
    }
  if (w == 8)
    for (int i = 0; i < 4; ++i) lane[i] = lane[i] + lane[i + 4];
  u = (lane[0] + lane[2]) + (lane[1] + lane[3]);
  for (int64_t l = sp.V; l < L; ++l) {
    const float prod = c[l] * x[l];
    u = u - prod;
  }
  return u;
}

inline void strsm_leaf_left(strsm_case c, char diag, int64_t m, int64_t n, const float* a,
                            int64_t lda, float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  const bool unit = diag == 'U' || diag == 'u';
  const bool upper = c == strsm_case::upper_n || c == strsm_case::upper_t;
  const bool notrans = c == strsm_case::upper_n || c == strsm_case::lower_n;
  const bool bottom = c == strsm_case::upper_n || c == strsm_case::lower_t;
  auto at = [&](int64_t i, int64_t k) { return a[i + k * lda]; };
  auto B = [&](int64_t i, int64_t j) -> float& { return b[i + j * ldb]; };
  auto solved = [&](int64_t q) { return bottom ? m - 1 - q : q; };
  const int64_t groups = n / 4;
  // The column blocks: (first column, width, reference column).
  struct blk { int64_t j0, w, rc; };
  std::vector<blk> blocks;
  for (int64_t g = 0; g < groups; ++g) blocks.push_back({4 * g, 4, 4 * g + 3});
  for (int64_t j = 4 * groups; j < n; ++j) blocks.push_back({j, 1, j});
  for (const blk& bk : blocks) {
    const bool single = bk.w == 1;
    if (notrans && single) {
      for (int64_t q = 0; q < m; ++q) {
        const int64_t r = solved(q);
        if (!unit) B(r, bk.j0) = B(r, bk.j0) / at(r, r);
        const int64_t lo = upper ? 0 : r + 1, hi = upper ? r : m;
        for (int64_t k = lo; k < hi; ++k) {
          const float prod = B(r, bk.j0) * at(k, r);
          B(k, bk.j0) = B(k, bk.j0) - prod;
        }
      }
      continue;
    }
    for (int64_t p = 0; p < m / 2; ++p) {
      const int64_t f = solved(2 * p), s = solved(2 * p + 1);
      const float cpl = notrans ? at(s, f) : at(f, s);
      for (int64_t j = bk.j0; j < bk.j0 + bk.w; ++j) {
        if (notrans) {
          if (!unit) B(f, j) = B(f, j) / at(f, f);
          const float prod = B(f, j) * cpl;
          B(s, j) = B(s, j) - prod;
          if (!unit) B(s, j) = B(s, j) / at(s, s);
          const int64_t e0 = upper ? 0 : s + 1, L = upper ? s : m - 1 - s;
          const leaf_split sp = strsm_leaf_split(&B(e0, bk.rc), L, 4);
          for (int64_t l = 0; l < L; ++l) {
            const int64_t k = e0 + l;
            const float pf = B(f, j) * at(k, f), ps = B(s, j) * at(k, s);
            const bool in_body = sp.vec && l >= sp.P && l < sp.V;
            if (c == strsm_case::upper_n && unit && in_body) B(k, j) = (B(k, j) - ps) - pf;
            else B(k, j) = (B(k, j) - pf) - ps;
          }
        } else {
          const int64_t e0 = upper ? 0 : f + 1, L = upper ? f : m - 1 - f;
          const float* ref = &B(e0, bk.rc);
          float uf = strsm_leaf_dot(B(f, j), &a[e0 + f * lda], &B(e0, j), L, 4, ref);
          float us = strsm_leaf_dot(B(s, j), &a[e0 + s * lda], &B(e0, j), L, 4, ref);
          if (!unit) uf = uf / at(f, f);
          const float prod = uf * cpl;
          us = us - prod;
          if (!unit) us = us / at(s, s);
          B(f, j) = uf;
          B(s, j) = us;
        }
      }
    }
    if (m % 2 == 1) {
      const int64_t t = solved(m - 1);
      for (int64_t j = bk.j0; j < bk.j0 + bk.w; ++j) {
        float u = B(t, j);
        if (!notrans) {
          const int64_t e0 = upper ? 0 : 1;
          u = strsm_leaf_dot(u, &a[e0 + t * lda], &B(e0, j), m - 1, single ? 8 : 4,
                             &B(e0, bk.rc));
        }
        if (!unit) u = u / at(t, t);
        B(t, j) = u;
      }
    }
  }
}

// The unblocked solver, every case, as plain loops. Column operations are
// elementwise (product, then subtraction; true division), so only the dot
// products of the transposed left cases have a fixed grouping: with y the B
// column (4-byte aligned), single terms up to its 16-byte boundary, then
// when at least 8 terms remain, blocks of 8 into lanes 0-3 and 4-7 (lane 0
// starting from the running value, the others from 0), lanes i and i+4
// added, then (0 + 2) + (1 + 3), then the rest singly; otherwise every term
// singly. alpha is the first term there even when it is 1; elsewhere a
// factor of exactly 1 is skipped.
inline float strsm_unblocked_dot(float t, const float* x, const float* y, int64_t c) {
  const uint64_t addr = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(y));
  int64_t k = 0;
  if (addr % 4 == 0) {
    int64_t p = addr % 16 == 0 ? 0 : static_cast<int64_t>((16 - addr % 16) / 4);
    if (p > c) p = c;
    for (; k < p; ++k) {
      const float prod = x[k] * y[k];
      t = t - prod;
    }
    if (c - k >= 8) {
      float lane[8] = {t, 0, 0, 0, 0, 0, 0, 0};
      for (; k + 8 <= c; k += 8)
        for (int i = 0; i < 8; ++i) {
          const float prod = x[k + i] * y[k + i];
          lane[i] = lane[i] - prod;
        }
      for (int i = 0; i < 4; ++i) lane[i] = lane[i] + lane[i + 4];
      t = (lane[0] + lane[2]) + (lane[1] + lane[3]);
    }
  }
  for (; k < c; ++k) {
    const float prod = x[k] * y[k];
    t = t - prod;
  }
  return t;
}

inline void strsm_unblocked(char side, char uplo, char transa, char diag, int64_t m, int64_t n,
                            float alpha, const float* a, int64_t lda, float* b, int64_t ldb) {
  auto is = [](char c, char up) { return c == up || c == up + 32; };
  const bool left = is(side, 'L'), upper = is(uplo, 'U'), nt = is(transa, 'N');
  const bool nonunit = is(diag, 'N');
  if (m <= 0 || n <= 0) return;
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto B = [&](int64_t i, int64_t j) -> float& { return b[i + j * ldb]; };
  if (alpha == 0.0f) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) B(i, j) = 0.0f;
    return;
  }
  const bool scaled = !(alpha == 1.0f);
  auto scale_col = [&](int64_t j) {
    if (scaled)
      for (int64_t i = 0; i < m; ++i) B(i, j) = alpha * B(i, j);
  };
  if (left && nt) {
    for (int64_t j = 0; j < n; ++j) {
      scale_col(j);
      for (int64_t q = 0; q < m; ++q) {
        const int64_t k = upper ? m - 1 - q : q;
        if (nonunit) B(k, j) = B(k, j) / A(k, k);
        for (int64_t i = upper ? 0 : k + 1; i < (upper ? k : m); ++i) {
          const float prod = B(k, j) * A(i, k);
          B(i, j) = B(i, j) - prod;
        }
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t q = 0; q < m; ++q) {
        const int64_t i = upper ? q : m - 1 - q;
        const int64_t k0 = upper ? 0 : i + 1, c = upper ? i : m - 1 - i;
        float t = strsm_unblocked_dot(alpha * B(i, j), &a[k0 + i * lda], &B(k0, j), c);
        if (nonunit) t = t / A(i, i);
        B(i, j) = t;
      }
  } else if (nt) {
    for (int64_t q = 0; q < n; ++q) {
      const int64_t j = upper ? q : n - 1 - q;
      scale_col(j);
      for (int64_t k = upper ? 0 : j + 1; k < (upper ? j : n); ++k)
        for (int64_t i = 0; i < m; ++i) {
          const float prod = A(k, j) * B(i, k);
          B(i, j) = B(i, j) - prod;
        }
      if (nonunit)
        for (int64_t i = 0; i < m; ++i) B(i, j) = B(i, j) / A(j, j);
    }
  } else {
    for (int64_t q = 0; q < n; ++q) {
      const int64_t k = upper ? n - 1 - q : q;
      if (nonunit)
        for (int64_t i = 0; i < m; ++i) B(i, k) = B(i, k) / A(k, k);
      for (int64_t j = upper ? 0 : k + 1; j < (upper ? k : n); ++j)
        for (int64_t i = 0; i < m; ++i) {
          const float prod = A(j, k) * B(i, k);
          B(i, j) = B(i, j) - prod;
        }
      scale_col(k);
    }
  }
}

}  // namespace ref
}  // namespace qvn

// SSYMM of the SSE and AVX targets as templates: the beta scaler, the block
// expanders, the unblocked loops (their side-L row sums by the target's
// policy) and the two blocked designs over the target's SGEMM. The
// including file is compiled for one CPU target: everything lands in its
// per-target namespace.
#pragma once

#include <cstdint>
#include <cstring>

#include "blas3/framework/level3.h"
#include "blas3/symmetric/symmetric.h"
#include "entry/diag.h"
#include "runtime/core.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace symm_body {

// ---- beta scaler and expanders -----------------------------------------------------------

inline void beta_scale(const int64_t *m, const int64_t *n, const float *beta, float *c,
                       const int64_t *ldc) {
  const float be = *beta;
  const int64_t mm = *m, nn = *n, ld = *ldc;
  if (be == 1.0f || mm <= 0 || nn <= 0) return;
  for (int64_t j = 0; j < nn; ++j) {
    float *col = c + j * ld;
    if (be == 0.0f) {
      std::memset(col, 0, static_cast<size_t>(mm) * sizeof(float));
    } else {
      for (int64_t i = 0; i < mm; ++i) col[i] = col[i] * be;
    }
  }
}

// W := alpha times the symmetric block whose stored triangle starts at A;
// one product per stored element, written to both mirror positions.
template <bool Upper>
void expand(const int64_t *nb, const float *a, const int64_t *lda, float *w, const float *alpha) {
  const int64_t n = *nb, ld = *lda;
  const float al = *alpha;
  for (int64_t c = 0; c < n; ++c) {
    const int64_t r0 = Upper ? 0 : c, r1 = Upper ? c + 1 : n;
    for (int64_t r = r0; r < r1; ++r) {
      const float v = al * a[r + c * ld];
      w[r + c * n] = v;
      w[c + r * n] = v;
    }
  }
}

// ---- unblocked loops ---------------------------------------------------------------------

// How the side-L row sums of the general loop are grouped.
enum class rowsum { lanes16, lanes8, lanes8_aligned };

// s over the L products q(l) = B(k0 + l, j) * A(k0 + l, i) (a_col: A(k0, i),
// b_col: B(k0, j)); c_addr is the address of C(k0, j) for the aligned form.
template <rowsum Form>
float row_sum(const float *a_col, const float *b_col, int64_t L, const float *c_addr) {
  auto q = [&](int64_t l) { return b_col[l] * a_col[l]; };
  auto sequential = [&](int64_t from, int64_t to, float s) {
    for (int64_t l = from; l < to; ++l) s = s + q(l);
    return s;
  };
  if (Form == rowsum::lanes16) {
    if (L < 16) return sequential(0, L, 0.0f);
    float p[16] = {};
    const int64_t v = L - L % 16;
    for (int64_t g = 0; g < v; g += 16)
      for (int l = 0; l < 16; ++l) p[l] = p[l] + q(g + l);
    float y[8], x[4];
    for (int l = 0; l < 8; ++l) y[l] = p[l] + p[l + 8];
    for (int l = 0; l < 4; ++l) x[l] = y[l] + y[l + 4];
    return sequential(v, L, (x[0] + x[2]) + (x[1] + x[3]));
  }
  int64_t start = 0;
  float p[8] = {};
  if (Form == rowsum::lanes8_aligned) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(c_addr);
    if (L < 8 || a % 4 != 0) return sequential(0, L, 0.0f);
    start = static_cast<int64_t>(((16 - a % 16) % 16) / 4);
    if (L < start + 8) return sequential(0, L, 0.0f);
    p[0] = sequential(0, start, 0.0f);
  } else if (L < 8) {
    return sequential(0, L, 0.0f);
  }
  const int64_t v = L - (L - start) % 8;
  for (int64_t g = start; g < v; g += 8)
    for (int l = 0; l < 8; ++l) p[l] = p[l] + q(g + l);
  float x[4];
  for (int l = 0; l < 4; ++l) x[l] = p[l] + p[l + 4];
  return sequential(v, L, (x[0] + x[2]) + (x[1] + x[3]));
}

template <rowsum Form, bool Pairwise5>
void unblocked(const char *side, const char *uplo, const int64_t *m, const int64_t *n,
               const float *alpha, const float *a, const int64_t *lda, const float *b,
               const int64_t *ldb, const float *beta, float *c, const int64_t *ldc) {
  const int64_t mm = *m, nn = *n, la = *lda, lb = *ldb, lc = *ldc;
  const float al = *alpha, be = *beta;
  if (mm <= 0 || nn <= 0) return;
  if (al == 0.0f && be == 1.0f) return;
  if (al == 0.0f) {
    beta_scale(m, n, beta, c, ldc);
    return;
  }
  const bool upper = LSAME(uplo, "U") != 0;
  if (LSAME(side, "L")) {
    const bool fixed = mm >= 3 && mm <= 5;
    for (int64_t j = 0; j < nn; ++j) {
      float *cj = c + j * lc;
      const float *bj = b + j * lb;
      for (int64_t step = 0; step < mm; ++step) {
        const int64_t i = upper ? step : mm - 1 - step;
        const int64_t k0 = upper ? 0 : i + 1, k1 = upper ? i : mm;
        const int64_t L = k1 - k0;
        const float *ai = a + i * la;
        const float t = al * bj[i];
        for (int64_t kk = k0; kk < k1; ++kk) cj[kk] = cj[kk] + t * ai[kk];
        const float diag = t * ai[i];
        if (fixed) {
          // The written-out orders: the row's own products left to right (or
          // pairwise for the four-product row of m = 5 where the target's
          // dot-product instruction does so); no alpha*s without products.
          float s = 0.0f;
          if (L == 4 && Pairwise5) {
            const float *ak = ai + k0, *bk = bj + k0;
            s = (bk[0] * ak[0] + bk[1] * ak[1]) + (bk[2] * ak[2] + bk[3] * ak[3]);
          } else if (L > 0) {
            s = bj[k0] * ai[k0];
            for (int64_t kk = k0 + 1; kk < k1; ++kk) s = s + bj[kk] * ai[kk];
          }
          if (L == 0) {
            cj[i] = be == 0.0f ? diag : be * cj[i] + diag;
          } else {
            cj[i] = be == 0.0f ? diag + al * s : (be * cj[i] + diag) + al * s;
          }
        } else {
          const float s = row_sum<Form>(ai + k0, bj + k0, L, cj + k0);
          cj[i] = be == 0.0f ? diag + al * s : (be * cj[i] + diag) + al * s;
        }
      }
    }
    return;
  }
  for (int64_t j = 0; j < nn; ++j) {
    float *cj = c + j * lc;
    const float t = al * a[j + j * la];
    const float *bj = b + j * lb;
    for (int64_t i = 0; i < mm; ++i) cj[i] = be == 0.0f ? t * bj[i] : be * cj[i] + t * bj[i];
    for (int64_t kk = 0; kk < nn; ++kk) {
      if (kk == j) continue;
      const bool stored_kj = upper ? kk < j : kk > j;
      const float tk = al * (stored_kj ? a[kk + j * la] : a[j + kk * la]);
      const float *bk = b + kk * lb;
      for (int64_t i = 0; i < mm; ++i) cj[i] = cj[i] + tk * bk[i];
    }
  }
}

// ---- blocked designs ---------------------------------------------------------------------

// The callees of one target.
struct symm_row {
  gemm_sig<float> *gemm;
  void (*unblocked)(const char *, const char *, const int64_t *, const int64_t *, const float *,
                    const float *, const int64_t *, const float *, const int64_t *,
                    const float *, float *, const int64_t *);
  void (*beta)(const int64_t *, const int64_t *, const float *, float *, const int64_t *);
  void (*expand_upper)(const int64_t *, const float *, const int64_t *, float *, const float *);
  void (*expand_lower)(const int64_t *, const float *, const int64_t *, float *, const float *);
};

// The avx, mc3 and mc design: blocks of 256, panels of 5000, for each
// diagonal block the part before it, the block, then the part after it.
template <const symm_row &R>
void right_looking(const char *side, const char *uplo, const int64_t *m, const int64_t *n,
                   const float *alpha, const float *a, const int64_t *lda, const float *b,
                   const int64_t *ldb, const float *beta, float *c, const int64_t *ldc) {
  float *w = static_cast<float *>(mem_buffer_alloc(262144, 64));
  if (alloc_failed(w, "SSYMM")) {
    R.unblocked(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
    return;
  }
  const int64_t mm = *m, nn = *n, la = *lda, lb = *ldb, lc = *ldc;
  if (mm == 0 || nn == 0 || (*alpha == 0.0f && *beta == 1.0f)) {
    mem_buffer_free(w);
    return;
  }
  if (*beta != 1.0f) R.beta(m, n, beta, c, ldc);
  const bool upper = LSAME(uplo, "U") != 0;
  const bool left = LSAME(side, "L") != 0;
  static const float one = 1.0f;
  const int64_t order = left ? mm : nn, other = left ? nn : mm;
  for (int64_t p = 0; p < other; p += 5000) {
    const int64_t np = other - p < 5000 ? other - p : 5000;
    for (int64_t d = 0; d < order; d += 256) {
      const int64_t bo = order - d < 256 ? order - d : 256;
      const int64_t r = order - d - bo;
      if (left) {
        if (d > 0) {
          if (upper)
            R.gemm("N", "N", &d, &np, &bo, alpha, a + d * la, lda, b + d + p * lb, ldb, &one,
                   c + p * lc, ldc);
          else
            R.gemm("T", "N", &d, &np, &bo, alpha, a + d, lda, b + d + p * lb, ldb, &one,
                   c + p * lc, ldc);
        }
        (upper ? R.expand_upper : R.expand_lower)(&bo, a + d + d * la, lda, w, alpha);
        R.gemm("N", "N", &bo, &np, &bo, &one, w, &bo, b + d + p * lb, ldb, &one,
               c + d + p * lc, ldc);
        if (r > 0) {
          if (upper)
            R.gemm("T", "N", &r, &np, &bo, alpha, a + d + (d + bo) * la, lda, b + d + p * lb, ldb,
                   &one, c + d + bo + p * lc, ldc);
          else
            R.gemm("N", "N", &r, &np, &bo, alpha, a + d + bo + d * la, lda, b + d + p * lb, ldb,
                   &one, c + d + bo + p * lc, ldc);
        }
      } else {
        if (d > 0) {
          if (upper)
            R.gemm("N", "T", &np, &d, &bo, alpha, b + p + d * lb, ldb, a + d * la, lda, &one,
                   c + p, ldc);
          else
            R.gemm("N", "N", &np, &d, &bo, alpha, b + p + d * lb, ldb, a + d, lda, &one, c + p,
                   ldc);
        }
        (upper ? R.expand_upper : R.expand_lower)(&bo, a + d + d * la, lda, w, alpha);
        R.gemm("N", "N", &np, &bo, &bo, &one, b + p + d * lb, ldb, w, &bo, &one,
               c + p + d * lc, ldc);
        if (r > 0) {
          if (upper)
            R.gemm("N", "N", &np, &r, &bo, alpha, b + p + d * lb, ldb, a + d + (d + bo) * la, lda,
                   &one, c + p + (d + bo) * lc, ldc);
          else
            R.gemm("N", "T", &np, &r, &bo, alpha, b + p + d * lb, ldb, a + d + bo + d * la, lda,
                   &one, c + p + (d + bo) * lc, ldc);
        }
      }
    }
  }
  mem_buffer_free(w);
}

// Side R of the def design on columns of A of order n <= 512: blocks of 192,
// each element of C receiving the part above the block, the block, then the
// part below.
template <const symm_row &R>
void right_leaf(bool upper, const int64_t *m, int64_t n, const float *alpha, const float *a,
                int64_t la, const int64_t *lda, float *w, const float *b, int64_t lb,
                const int64_t *ldb, float *c, int64_t lc, const int64_t *ldc) {
  static const float one = 1.0f;
  for (int64_t e = 0; e < n; e += 192) {
    const int64_t bo = n - e < 192 ? n - e : 192;
    const int64_t r = n - e - bo;
    if (e > 0) {
      if (upper)
        R.gemm("N", "N", m, &bo, &e, alpha, b, ldb, a + e * la, lda, &one, c + e * lc, ldc);
      else
        R.gemm("N", "T", m, &bo, &e, alpha, b, ldb, a + e, lda, &one, c + e * lc, ldc);
    }
    (upper ? R.expand_upper : R.expand_lower)(&bo, a + e + e * la, lda, w, alpha);
    R.gemm("N", "N", m, &bo, &bo, &one, b + e * lb, ldb, w, &bo, &one, c + e * lc, ldc);
    if (r > 0) {
      if (upper)
        R.gemm("N", "T", m, &bo, &r, alpha, b + (e + bo) * lb, ldb, a + e + (e + bo) * la, lda,
               &one, c + e * lc, ldc);
      else
        R.gemm("N", "N", m, &bo, &r, alpha, b + (e + bo) * lb, ldb, a + e + bo + e * la, lda,
               &one, c + e * lc, ldc);
    }
  }
}

// The recursive halving of side R (def design): the two off-diagonal
// products of the split, then the leading half, then the trailing one.
template <const symm_row &R>
void recursive(const char *side, const char *uplo, const int64_t *m, const int64_t *n,
               const float *alpha, const float *a, const int64_t *lda, float *w, const float *b,
               const int64_t *ldb, const float *beta, float *c, const int64_t *ldc) {
  const int64_t mm = *m, nn = *n, la = *lda, lb = *ldb, lc = *ldc;
  if (mm == 0 || nn == 0 || (*alpha == 0.0f && *beta == 1.0f)) return;
  if (*beta != 1.0f) R.beta(m, n, beta, c, ldc);
  const bool upper = LSAME(uplo, "U") != 0;
  if (nn <= 512) {
    right_leaf<R>(upper, m, nn, alpha, a, la, lda, w, b, lb, ldb, c, lc, ldc);
    return;
  }
  static const float one = 1.0f;
  const int64_t nt = nn / 2, nh = nn - nt;
  if (upper) {
    R.gemm("N", "N", m, &nt, &nh, alpha, b, ldb, a + nh * la, lda, &one, c + nh * lc, ldc);
    R.gemm("N", "T", m, &nh, &nt, alpha, b + nh * lb, ldb, a + nh * la, lda, &one, c, ldc);
  } else {
    R.gemm("N", "N", m, &nh, &nt, alpha, b + nh * lb, ldb, a + nh, lda, &one, c, ldc);
    R.gemm("N", "T", m, &nt, &nh, alpha, b, ldb, a + nh, lda, &one, c + nh * lc, ldc);
  }
  recursive<R>(side, uplo, m, &nh, alpha, a, lda, w, b, ldb, &one, c, ldc);
  recursive<R>(side, uplo, m, &nt, alpha, a + nh + nh * la, lda, w, b + nh * lb, ldb, &one,
               c + nh * lc, ldc);
}

// The def and reproducible design: side L finishes each block row of C in
// three calls; side R halves A down to 512 columns.
template <const symm_row &R>
void row_blocked(const char *side, const char *uplo, const int64_t *m, const int64_t *n,
                 const float *alpha, const float *a, const int64_t *lda, const float *b,
                 const int64_t *ldb, const float *beta, float *c, const int64_t *ldc) {
  const bool left = LSAME(side, "L") != 0;
  float *w = static_cast<float *>(mem_buffer_alloc(left ? 262144 : 147456, 64));
  if (alloc_failed(w, "SSYMM")) {
    R.unblocked(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
    return;
  }
  const int64_t mm = *m, nn = *n, la = *lda, lb = *ldb, lc = *ldc;
  if (mm == 0 || nn == 0 || (*alpha == 0.0f && *beta == 1.0f)) {
    mem_buffer_free(w);
    return;
  }
  if (*beta != 1.0f) R.beta(m, n, beta, c, ldc);
  const bool upper = LSAME(uplo, "U") != 0;
  static const float one = 1.0f;
  if (!left) {
    if (nn <= 512) {
      right_leaf<R>(upper, m, nn, alpha, a, la, lda, w, b, lb, ldb, c, lc, ldc);
    } else {
      // beta is already applied: the halving runs with beta 1.
      const int64_t nt = nn / 2, nh = nn - nt;
      if (upper) {
        R.gemm("N", "N", m, &nt, &nh, alpha, b, ldb, a + nh * la, lda, &one, c + nh * lc, ldc);
        R.gemm("N", "T", m, &nh, &nt, alpha, b + nh * lb, ldb, a + nh * la, lda, &one, c, ldc);
      } else {
        R.gemm("N", "N", m, &nh, &nt, alpha, b + nh * lb, ldb, a + nh, lda, &one, c, ldc);
        R.gemm("N", "T", m, &nt, &nh, alpha, b, ldb, a + nh, lda, &one, c + nh * lc, ldc);
      }
      recursive<R>(side, uplo, m, &nh, alpha, a, lda, w, b, ldb, &one, c, ldc);
      recursive<R>(side, uplo, m, &nt, alpha, a + nh + nh * la, lda, w, b + nh * lb, ldb, &one,
                   c + nh * lc, ldc);
    }
    mem_buffer_free(w);
    return;
  }
  const int64_t panel = upper ? 5000 : 512;
  for (int64_t p = 0; p < nn; p += panel) {
    const int64_t np = nn - p < panel ? nn - p : panel;
    for (int64_t e = 0; e < mm; e += 256) {
      const int64_t bo = mm - e < 256 ? mm - e : 256;
      const int64_t r = mm - e - bo;
      float *ce = c + e + p * lc;
      if (e > 0) {
        if (upper)
          R.gemm("T", "N", &bo, &np, &e, alpha, a + e * la, lda, b + p * lb, ldb, &one, ce, ldc);
        else
          R.gemm("N", "N", &bo, &np, &e, alpha, a + e, lda, b + p * lb, ldb, &one, ce, ldc);
      }
      (upper ? R.expand_upper : R.expand_lower)(&bo, a + e + e * la, lda, w, alpha);
      R.gemm("N", "N", &bo, &np, &bo, &one, w, &bo, b + e + p * lb, ldb, &one, ce, ldc);
      if (r > 0) {
        if (upper)
          R.gemm("N", "N", &bo, &np, &r, alpha, a + e + (e + bo) * la, lda, b + e + bo + p * lb,
                 ldb, &one, ce, ldc);
        else
          R.gemm("T", "N", &bo, &np, &r, alpha, a + e + bo + e * la, lda, b + e + bo + p * lb,
                 ldb, &one, ce, ldc);
      }
    }
  }
  mem_buffer_free(w);
}

}  // namespace symm_body
QVN_TARGET_NS_END

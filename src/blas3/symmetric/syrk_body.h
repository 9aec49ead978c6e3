// The blocked SSYRK and SSYR2K roads and the CHERK blocked road and direct
// kernel, as templates over the GEMM variant of the including target. The
// including file is compiled for one CPU target: everything here lands in its
// per-target namespace, so no instance is shared between targets.
#pragma once

#include <cstdint>

#include "blas3/framework/level3.h"
#include "blas3/symmetric/herk_sums.h"
#include "blas3/symmetric/symmetric.h"
#include "entry/diag.h"
#include "runtime/core.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace sym_body {

constexpr int64_t kSquare = 128;  // order and leading dimension of the scratch square

// Rows of column j that belong to the stored triangle of an n by n matrix.
inline int64_t tri_first(bool upper, int64_t j) { return upper ? 0 : j; }
inline int64_t tri_end(bool upper, int64_t j, int64_t n) { return upper ? j + 1 : n; }

// The triangle scaled by beta: beta 0 stores +0 without reading C; any other
// beta, one included, multiplies every stored element.
inline void real_tri_scale(bool upper, int64_t n, float beta, float *c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    float *col = c + j * ldc;
    const int64_t e = tri_end(upper, j, n);
    if (beta == 0.0f) {
      for (int64_t i = tri_first(upper, j); i < e; ++i) col[i] = 0.0f;
    } else {
      for (int64_t i = tri_first(upper, j); i < e; ++i) col[i] = col[i] * beta;
    }
  }
}

// ---- SSYRK, def and reproducible mode ---------------------------------------------------------

template <gemm_sig<float> *Gemm>
void ssyrk_blocked(QVN_SYRK_ARGS) {
  (void)luplo;
  (void)ltrans;
  const bool upper = LSAME(uplo, "U") != 0;
  const bool notrans = LSAME(trans, "N") != 0;
  const int64_t nn = *n;
  const float al = *alpha, be = *beta;
  if (nn <= 0) return;
  if ((al == 0.0f || *k == 0) && be == 1.0f) return;
  // A negative k does not come from the library's callers; it counts as an
  // empty product rather than reaching SGEMM.
  static const int64_t zero_k = 0;
  const int64_t *kp = *k < 0 ? &zero_k : k;
  const int64_t ld_a = *lda, ld_c = *ldc;
  if (al == 0.0f || be != 1.0f) real_tri_scale(upper, nn, be, c, ld_c);
  if (al == 0.0f) return;

  alignas(16) float w[kSquare * kSquare];  // 64 KiB in this frame
  static const int64_t ldw = kSquare;
  static const float f0 = 0.0f, f1 = 1.0f;
  const int64_t bk = notrans ? 128 : 64;
  for (int64_t d = 0; d < nn; d += bk) {
    const int64_t nb = nn - d < bk ? nn - d : bk;
    const int64_t r = nn - d - nb;
    if (notrans) {
      Gemm("N", "T", &nb, &nb, kp, alpha, a + d, lda, a + d, lda, &f0, w, &ldw);
    } else {
      Gemm("T", "N", &nb, &nb, kp, alpha, a + d * ld_a, lda, a + d * ld_a, lda, &f0, w, &ldw);
    }
    // Only the lower triangle of the square is read, for either triangle of C.
    for (int64_t j = 0; j < nb; ++j) {
      float *col = c + d + (d + j) * ld_c;
      if (upper) {
        for (int64_t i = 0; i <= j; ++i) col[i] = col[i] + w[j + i * kSquare];
      } else {
        for (int64_t i = j; i < nb; ++i) col[i] = col[i] + w[i + j * kSquare];
      }
    }
    const float *ad = notrans ? a + d : a + d * ld_a;
    const float *ar = notrans ? a + d + nb : a + (d + nb) * ld_a;
    const char *ta = notrans ? "N" : "T";
    const char *tb = notrans ? "T" : "N";
    if (upper) {
      Gemm(ta, tb, &nb, &r, kp, alpha, ad, lda, ar, lda, &f1, c + d + (d + nb) * ld_c, ldc);
    } else {
      Gemm(ta, tb, &r, &nb, kp, alpha, ar, lda, ad, lda, &f1, c + d + nb + d * ld_c, ldc);
    }
  }
}

// ---- SSYR2K ------------------------------------------------------------------------------

// The blocked road. Sse: the SSE members (beta in a pass of its own, scratch
// square on the stack, lower panels below the block); otherwise the avx
// member's form (beta in the fold and the first panel product, lower panel
// of trans N left of the block), with the square given by the caller.
template <gemm_sig<float> *Gemm, bool Sse>
void ssyr2k_blocks(bool upper, bool notrans, int64_t nn, const int64_t *kp, const float *alpha,
                   const float *a, const int64_t *lda, const float *b, const int64_t *ldb,
                   const float *beta, float *c, const int64_t *ldc, float *w) {
  static const int64_t ldw = kSquare;
  static const float f0 = 0.0f, f1 = 1.0f;
  const int64_t ld_a = *lda, ld_b = *ldb, ld_c = *ldc;
  const float be = *beta;
  const float *pbeta = Sse ? &f1 : beta;
  for (int64_t i0 = 0; i0 < nn; i0 += kSquare) {
    const int64_t nb = nn - i0 < kSquare ? nn - i0 : kSquare;
    const int64_t rest = nn - i0 - nb;
    // Operand row p of X: row p of X for trans N, column p otherwise.
    auto row = [notrans](const float *x, int64_t ldx, int64_t p) {
      return notrans ? x + p : x + p * ldx;
    };
    if (notrans) {
      Gemm("N", "T", &nb, &nb, kp, alpha, a + i0, lda, b + i0, ldb, &f0, w, &ldw);
    } else {
      Gemm("T", "N", &nb, &nb, kp, alpha, a + i0 * ld_a, lda, b + i0 * ld_b, ldb, &f0, w, &ldw);
    }
    for (int64_t j = 0; j < nb; ++j) {
      float *col = c + i0 + (i0 + j) * ld_c;
      const int64_t r0 = upper ? 0 : j, r1 = upper ? j + 1 : nb;
      for (int64_t r = r0; r < r1; ++r) {
        const float x = w[r + j * kSquare], y = w[j + r * kSquare];
        if (Sse || be == 1.0f) {
          col[r] = (col[r] + x) + y;
        } else if (be == 0.0f) {
          col[r] = x + y;
        } else {
          col[r] = (be * col[r] + x) + y;
        }
      }
    }
    const char *ta = notrans ? "N" : "T";
    const char *tb = notrans ? "T" : "N";
    if (upper) {
      float *cp = c + i0 + (i0 + nb) * ld_c;
      Gemm(ta, tb, &nb, &rest, kp, alpha, row(a, ld_a, i0), lda, row(b, ld_b, i0 + nb), ldb, pbeta,
           cp, ldc);
      Gemm(ta, tb, &nb, &rest, kp, alpha, row(b, ld_b, i0), ldb, row(a, ld_a, i0 + nb), lda, &f1, cp,
           ldc);
    } else if (notrans && !Sse) {
      // The block row left of the diagonal block.
      float *cp = c + i0;
      Gemm("N", "T", &nb, &i0, kp, alpha, a + i0, lda, b, ldb, pbeta, cp, ldc);
      Gemm("N", "T", &nb, &i0, kp, alpha, b + i0, ldb, a, lda, &f1, cp, ldc);
    } else {
      // The block column below the diagonal block.
      float *cp = c + i0 + nb + i0 * ld_c;
      Gemm(ta, tb, &rest, &nb, kp, alpha, row(a, ld_a, i0 + nb), lda, row(b, ld_b, i0), ldb, pbeta,
           cp, ldc);
      Gemm(ta, tb, &rest, &nb, kp, alpha, row(b, ld_b, i0 + nb), ldb, row(a, ld_a, i0), lda, &f1, cp,
           ldc);
    }
  }
}

// The SSE members: beta first over the whole triangle (one included), then
// the blocks with the scratch square in this frame (64 KiB of stack).
template <gemm_sig<float> *Gemm>
void ssyr2k_sse(QVN_SYR2K_ARGS) {
  (void)luplo;
  (void)ltrans;
  const bool upper = LSAME(uplo, "U") != 0;
  const bool notrans = LSAME(trans, "N") != 0;
  const int64_t nn = *n;
  const float al = *alpha, be = *beta;
  if (nn <= 0) return;
  if ((al == 0.0f || *k == 0) && be == 1.0f) return;
  static const int64_t zero_k = 0;
  const int64_t *kp = *k < 0 ? &zero_k : k;
  real_tri_scale(upper, nn, be, c, *ldc);
  if (al == 0.0f) return;
  alignas(16) float w[kSquare * kSquare];
  ssyr2k_blocks<Gemm, true>(upper, notrans, nn, kp, alpha, a, lda, b, ldb, beta, c, ldc, w);
}

// ---- CHERK -------------------------------------------------------------------------------

// The triangle of the complex matrix scaled by the real beta: beta 0 stores
// (0, 0) without reading; otherwise both parts of an off-diagonal element are
// multiplied and a diagonal element becomes (beta*Re, 0).
inline void herm_tri_scale(bool upper, int64_t n, float beta, float *c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    float *col = c + 2 * j * ldc;
    const int64_t e = tri_end(upper, j, n);
    for (int64_t i = tri_first(upper, j); i < e; ++i) {
      if (beta == 0.0f) {
        col[2 * i] = 0.0f;
        col[2 * i + 1] = 0.0f;
      } else if (i == j) {
        col[2 * i] = beta * col[2 * i];
        col[2 * i + 1] = 0.0f;
      } else {
        col[2 * i] = col[2 * i] * beta;
        col[2 * i + 1] = col[2 * i + 1] * beta;
      }
    }
  }
}

template <gemm_sig<float> *Cgemm, cherk_fn *Small>
void cherk_blocked(QVN_SYRK_ARGS) {
  (void)luplo;
  (void)ltrans;
  const bool upper = LSAME(uplo, "U") != 0;
  const bool notrans = LSAME(trans, "N") != 0;
  const int64_t nn = *n;
  const float al = *alpha, be = *beta;
  if (nn == 0) return;
  if ((al == 0.0f || *k == 0) && be == 1.0f) return;
  float *w = static_cast<float *>(mem_buffer_alloc(131072, 128));
  if (alloc_failed(w, "CHERK")) {
    Small(uplo, trans, n, k, alpha, a, lda, beta, c, ldc, 1, 1);
    return;
  }
  if (nn < 0) {
    mem_buffer_free(w);
    return;
  }
  const int64_t ld_a = *lda, ld_c = *ldc;
  if (al == 0.0f || be != 1.0f) herm_tri_scale(upper, nn, be, c, ld_c);
  if (al == 0.0f) {
    mem_buffer_free(w);
    return;
  }
  static const int64_t zero_k = 0;
  const int64_t *kp = *k < 0 ? &zero_k : k;
  static const int64_t ldw = kSquare;
  static const float one[2] = {1.0f, 0.0f}, zero[2] = {0.0f, 0.0f};
  const float calpha[2] = {al, 0.0f};
  const int64_t nbmax = notrans ? 128 : 64;
  const char *ta = notrans ? "N" : "C";
  const char *tb = notrans ? "C" : "N";
  // Operand p: row p of A for trans N, column p for trans C (complex offsets).
  auto op = [&](int64_t p) { return notrans ? a + 2 * p : a + 2 * p * ld_a; };
  for (int64_t j0 = 0; j0 < nn; j0 += nbmax) {
    const int64_t nb = nn - j0 < nbmax ? nn - j0 : nbmax;
    const int64_t rest = nn - j0 - nb;
    Cgemm(ta, tb, &nb, &nb, kp, calpha, op(j0), lda, op(j0), lda, zero, w, &ldw);
    for (int64_t cc = 0; cc < nb; ++cc) {
      float *col = c + 2 * (j0 + (j0 + cc) * ld_c);
      const float *wc = w + 2 * cc * kSquare;
      const int64_t r0 = upper ? 0 : cc + 1, r1 = upper ? cc : nb;
      for (int64_t r = r0; r < r1; ++r) {
        col[2 * r] = col[2 * r] + wc[2 * r];
        col[2 * r + 1] = col[2 * r + 1] + wc[2 * r + 1];
      }
      col[2 * cc] = col[2 * cc] + wc[2 * cc];
      col[2 * cc + 1] = 0.0f;
    }
    if (upper) {
      Cgemm(ta, tb, &nb, &rest, kp, calpha, op(j0), lda, op(j0 + nb), lda, one,
            c + 2 * (j0 + (j0 + nb) * ld_c), ldc);
    } else {
      Cgemm(ta, tb, &rest, &nb, kp, calpha, op(j0 + nb), lda, op(j0), lda, one,
            c + 2 * (j0 + nb + j0 * ld_c), ldc);
    }
  }
  mem_buffer_free(w);
}

// The direct kernel. Aligned: the def member, whose trans C dot products
// start their grouping at a 16-byte boundary of the column of A.

// C(i, j) += t*x(i) for the n complex elements of x and of the column piece
// c: (tr*xr - ti*xi, tr*xi + ti*xr), each product rounded, then the
// difference or sum, then the addition to C. Eight elements a step, then
// two, then one.
inline void herk_axpy(int64_t n, float tr, float ti, const float *x, float *c) {
  using simd::f32x4;
  const f32x4 vr = simd::broadcast<f32x4>(tr), vi = simd::broadcast<f32x4>(ti);
  auto upd = [&](f32x4 xv, f32x4 cv) {
    return simd::add(cv, simd::addsub(simd::mul(vr, xv), simd::mul(vi, simd::swap_pairs(xv))));
  };
  int64_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (int h = 0; h < 8; h += 2)
      simd::storeu(c + 2 * (i + h),
                   upd(simd::loadu<f32x4>(x + 2 * (i + h)), simd::loadu<f32x4>(c + 2 * (i + h))));
  for (; i + 2 <= n; i += 2)
    simd::storeu(c + 2 * i, upd(simd::loadu<f32x4>(x + 2 * i), simd::loadu<f32x4>(c + 2 * i)));
  if (i < n) simd::store_c1(c + 2 * i, upd(simd::load_c1(x + 2 * i), simd::load_c1(c + 2 * i)));
}

// The dot products conj(x_e)*y over k terms of NE columns x_e against the
// column y: the paired rule (E/O over blocks of eight, then the pairs left,
// then a last term); Aligned, the def member's placement of y: the rule from
// a 16-byte boundary, from term 1 (term 0 the start of E) 8 bytes past one
// when k >= 9, else all terms in order.
template <bool Aligned, int NE>
void herk_dots(const float *const *x, const float *y, int64_t k, simd::f32x4 *out) {
  if (k == 0) {
    for (int e = 0; e < NE; ++e) out[e] = simd::zero<simd::f32x4>();
    return;
  }
  int64_t start = 0;
  bool seq = false;
  if (Aligned) {
    const uintptr_t off = reinterpret_cast<uintptr_t>(y) % 16;
    if (k >= 8 && off == 0) start = 0;
    else if (k >= 9 && off == 8) start = 1;
    else seq = true;
  }
  const float *yv[NE];
  for (int e = 0; e < NE; ++e) yv[e] = y;
  herk_sums::chunk_sums<simd::f32x4, herk_sums::form_eo, NE, false>(x, yv, k, start, seq, out);
}

template <bool Aligned>
void cherk_direct(QVN_SYRK_ARGS) {
  (void)luplo;
  (void)ltrans;
  const bool upper = LSAME(uplo, "U") != 0;
  const int64_t nn = *n, kk = *k < 0 ? 0 : *k;
  const float al = *alpha, be = *beta;
  if (nn <= 0) return;
  if ((al == 0.0f || kk == 0) && be == 1.0f) return;
  const int64_t ld_a = *lda, ld_c = *ldc;
  if (al == 0.0f) {
    herm_tri_scale(upper, nn, be, c, ld_c);
    return;
  }
  const bool notrans = LSAME(trans, "N") != 0;
  for (int64_t j = 0; j < nn; ++j) {
    float *col = c + 2 * j * ld_c;
    const int64_t i0 = tri_first(upper, j), i1 = tri_end(upper, j, nn);
    if (notrans) {
      for (int64_t i = i0; i < i1; ++i) {
        if (be == 0.0f) {
          col[2 * i] = 0.0f;
          col[2 * i + 1] = 0.0f;
        } else if (i == j) {
          col[2 * i] = be != 1.0f ? be * col[2 * i] : col[2 * i];
          col[2 * i + 1] = 0.0f;
        } else if (be != 1.0f) {
          col[2 * i] = col[2 * i] * be;
          col[2 * i + 1] = col[2 * i + 1] * be;
        }
      }
      // The off-diagonal part of the column: rows [0, j) or (j, n).
      const int64_t o0 = upper ? 0 : j + 1, o1 = upper ? j : nn;
      for (int64_t l = 0; l < kk; ++l) {
        const float *al_col = a + 2 * l * ld_a;
        const float ar = al_col[2 * j], ai = al_col[2 * j + 1];
        if (ar == 0.0f && ai == 0.0f) continue;
        const float tr = al * ar, ti = al * (-ai);
        herk_axpy(o1 - o0, tr, ti, al_col + 2 * o0, col + 2 * o0);
        col[2 * j] = col[2 * j] + (tr * ar - ti * ai);
        col[2 * j + 1] = 0.0f;
      }
    } else {
      const float *y = a + 2 * j * ld_a;
      float r = 0.0f;
      for (int64_t l = 0; l < kk; ++l) r = r + (y[2 * l] * y[2 * l] + y[2 * l + 1] * y[2 * l + 1]);
      r = al * r;
      if (be != 0.0f) r = col[2 * j] * be + r;
      col[2 * j] = r;
      col[2 * j + 1] = 0.0f;
      // Off the diagonal, four rows at a time.
      const int64_t o0 = upper ? 0 : j + 1, o1 = upper ? j : nn;
      for (int64_t i = o0; i < o1;) {
        const int ne = o1 - i >= 4 ? 4 : 1;
        const float *x[4];
        for (int e = 0; e < 4; ++e) x[e] = a + 2 * (i + (e < ne ? e : 0)) * ld_a;
        simd::f32x4 sv[4];
        if (ne == 4) herk_dots<Aligned, 4>(x, y, kk, sv);
        else herk_dots<Aligned, 1>(x, y, kk, sv);
        for (int e = 0; e < ne; ++e, ++i) {
          alignas(16) float s[4];
          simd::store(s, sv[e]);
          if (be != 0.0f) {
            col[2 * i] = col[2 * i] * be + al * s[0];
            col[2 * i + 1] = col[2 * i + 1] * be + al * s[1];
          } else {
            col[2 * i] = al * s[0];
            col[2 * i + 1] = al * s[1];
          }
        }
      }
    }
  }
}

}  // namespace sym_body
QVN_TARGET_NS_END

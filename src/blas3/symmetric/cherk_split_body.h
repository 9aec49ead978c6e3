// CHERK of the avx, mc3 and mc targets without a work buffer: the two levels of
// column splitters (five parts, then pieces of 96) and the direct kernel on
// 16-column tiles with chunks of 48 values of k, as templates over a target
// policy. The including file is compiled for one CPU target: everything
// lands in its per-target namespace.
//
// Policy P: aligned (the mc kernel starts its trans C sums at a 16-byte
// boundary of the column of A), avx_sums (the avx kernel's partial sums),
// cgemm, and the piece entry points.
#pragma once

#include <cstdint>

#include "blas3/framework/level3.h"
#include "blas3/symmetric/symmetric.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace herk_split {

inline bool notrans_letter(const char *t) { return (*t & ~0x20) == 'N'; }

// The rectangle rows [t, t+h) x columns [0, t) (lower) or rows [0, t) x
// columns [t, t+h) (upper) of the block, by CGEMM with (alpha, 0) and beta.
template <class P, bool Upper>
void rectangle(const char *trans, int64_t t, int64_t h, const int64_t *k, const float *alpha_c,
               const float *a, const int64_t *lda, const float *beta_c, float *c,
               const int64_t *ldc) {
  const bool nt = notrans_letter(trans);
  const char *l2 = nt ? "C" : "N";
  const float *at = nt ? a + 2 * t : a + 2 * t * *lda;
  if (Upper)
    P::cgemm(trans, l2, &t, &h, k, alpha_c, a, lda, at, lda, beta_c, c + 2 * t * *ldc, ldc);
  else
    P::cgemm(trans, l2, &h, &t, k, alpha_c, at, lda, a, lda, beta_c, c + 2 * t, ldc);
}

inline const float *a_part(const char *trans, const float *a, int64_t lda, int64_t p) {
  return notrans_letter(trans) ? a + 2 * p : a + 2 * p * lda;
}

// CHERK defines only the letters N and C. A "T" reaching a splitter would
// give the rectangles A^T-products (CGEMM reads T as plain transposition)
// while the direct kernel takes it as C: invalid input, not guarded here.
template <class P, bool Upper>
void split2(QVN_SYRK_PIECE_ARGS) {
  const int64_t nn = *n, ld_a = *lda, ld_c = *ldc;
  if (nn == 4 || nn < 96) return P::small(QVN_SYRK_PIECE_FWD);
  const float alpha_c[2] = {*alpha, 0.0f}, beta_c[2] = {*beta, 0.0f};
  static const int64_t w = 96;
  const int64_t nb = (nn + 95) / 96;
  for (int64_t i = 0; i + 1 < nb; ++i) {
    P::small(uplo, trans, &w, k, alpha, a_part(trans, a, ld_a, 96 * i), lda, beta,
             c + 2 * 96 * i * (1 + ld_c), ldc);
    const int64_t t = 96 * (i + 1), h = i + 2 < nb ? 96 : nn - t;
    rectangle<P, Upper>(trans, t, h, k, alpha_c, a, lda, beta_c, c, ldc);
  }
  const int64_t s = 96 * (nb - 1), last = nn - s;
  P::small(uplo, trans, &last, k, alpha, a_part(trans, a, ld_a, s), lda, beta,
           c + 2 * s * (1 + ld_c), ldc);
}

template <class P, bool Upper>
void split(QVN_SYRK_PIECE_ARGS) {
  const int64_t nn = *n, ld_a = *lda, ld_c = *ldc;
  ssyrk_piece_fn *const next = Upper ? P::split2_upper : P::split2_lower;
  if (nn == 4) return P::small(QVN_SYRK_PIECE_FWD);
  if (nn < 20) return next(QVN_SYRK_PIECE_FWD);
  const float alpha_c[2] = {*alpha, 0.0f}, beta_c[2] = {*beta, 0.0f};
  const int64_t w = 4 * (nn / 20), r = nn - 4 * w;
  for (int64_t i = 0; i < 4; ++i) {
    next(uplo, trans, &w, k, alpha, a_part(trans, a, ld_a, i * w), lda, beta,
         c + 2 * i * w * (1 + ld_c), ldc);
    rectangle<P, Upper>(trans, (i + 1) * w, i < 3 ? w : r, k, alpha_c, a, lda, beta_c, c, ldc);
  }
  (r == 4 ? P::small : next)(uplo, trans, &r, k, alpha, a_part(trans, a, ld_a, 4 * w), lda, beta,
                             c + 2 * 4 * w * (1 + ld_c), ldc);
}

// ---- the direct kernel ---------------------------------------------------------------------

struct cx {
  float re, im;
};
inline cx add(cx u, cx v) { return {u.re + v.re, u.im + v.im}; }
// conj(u)*v, each product rounded, then the sum.
inline cx conj_mul(const float *u, const float *v) {
  return {u[0] * v[0] + u[1] * v[1], u[0] * v[1] - u[1] * v[0]};
}

// The chunk sum of element (i, j) over L products; `term(p)` gives t_p.
// form 0: E/O pairs in blocks of eight (trans N, and trans C lower);
// form 1: eight real lanes (trans C upper diagonal); form 2: four complex
// lanes (trans C upper off-diagonal). start: first position of the blocks
// (1 when the first product is taken alone, as the start value); seq: all
// products one by one from t_0.
template <class Term>
cx chunk_sum(int form, int64_t L, int64_t start, bool seq, Term term) {
  if (seq) {
    cx s = term(0);
    for (int64_t p = 1; p < L; ++p) s = add(s, term(p));
    return s;
  }
  const cx z{0.0f, 0.0f};
  const int64_t bs = form == 2 ? 4 : 8;
  int64_t p = start;
  cx s = z;
  if (form == 0) {
    cx e = start ? term(0) : z, o = z;
    if (L - p >= 8) {
      for (; p + 8 <= L; p += 8) {
        for (int q = 0; q < 8; q += 2) {
          e = add(e, term(p + q));
          o = add(o, term(p + q + 1));
        }
      }
      s = add(e, o);
    }
    if (L - p >= 2) {
      e = s;
      o = z;
      for (; p + 2 <= L; p += 2) {
        e = add(e, term(p));
        o = add(o, term(p + 1));
      }
      s = add(e, o);
    }
    if (p < L) s = add(s, term(p));
    return s;
  }
  if (L - p >= bs) {
    cx lane[8] = {};
    if (start) lane[0] = term(0);
    for (; p + bs <= L; p += bs)
      for (int q = 0; q < bs; ++q) lane[q] = add(lane[q], term(p + q));
    if (form == 1) {
      s.re = ((lane[0].re + lane[4].re) + (lane[2].re + lane[6].re)) +
             ((lane[1].re + lane[5].re) + (lane[3].re + lane[7].re));
    } else {
      s = add(add(lane[0], lane[2]), add(lane[1], lane[3]));
    }
  } else if (start) {
    s = term(0);
  }
  for (; p < L; ++p) {
    const cx t = term(p);
    s.re = s.re + t.re;
    if (form != 1) s.im = s.im + t.im;
  }
  return s;
}

// The avx kernel's chunk sums, all partial sums from zero and the products
// past the vector steps added one by one. steps8: four complex sums, step m
// adding t(8m + q) and then t(8m + 4 + q) to sum q, combined (P0 + P2) +
// (P1 + P3); lanes8: eight sums by t(8m + q), folded q with q + 4, then
// (r0 + r2) + (r1 + r3); lanes16: steps of 16, sum q of t(16m + q) plus sum
// q of t(16m + 8 + q), then folded as lanes8.
enum class avx_form { steps8, lanes8, lanes16 };
template <class Term>
cx chunk_sum_avx(avx_form f, int64_t L, Term term) {
  cx s{0.0f, 0.0f};
  int64_t p = 0;
  if (f == avx_form::steps8) {
    cx acc[4] = {};
    for (; p + 8 <= L; p += 8) {
      for (int q = 0; q < 4; ++q) acc[q] = add(acc[q], term(p + q));
      for (int q = 0; q < 4; ++q) acc[q] = add(acc[q], term(p + 4 + q));
    }
    s = add(add(acc[0], acc[2]), add(acc[1], acc[3]));
  } else {
    const int64_t step = f == avx_form::lanes16 ? 16 : 8;
    cx lane[8] = {}, hi[8] = {};
    for (; p + step <= L; p += step)
      for (int q = 0; q < 8; ++q) {
        lane[q] = add(lane[q], term(p + q));
        if (step == 16) hi[q] = add(hi[q], term(p + 8 + q));
      }
    if (step == 16)
      for (int q = 0; q < 8; ++q) lane[q] = add(lane[q], hi[q]);
    cx r[4];
    for (int q = 0; q < 4; ++q) r[q] = add(lane[q], lane[q + 4]);
    s = add(add(r[0], r[2]), add(r[1], r[3]));
  }
  for (; p < L; ++p) s = add(s, term(p));
  return s;
}

inline void herm_scale(bool upper, int64_t n, float be, float *c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    float *col = c + 2 * j * ldc;
    const int64_t i0 = upper ? 0 : j, i1 = upper ? j + 1 : n;
    for (int64_t i = i0; i < i1; ++i) {
      if (be == 0.0f) {
        col[2 * i] = col[2 * i + 1] = 0.0f;
      } else if (i == j) {
        col[2 * i] = be * col[2 * i];
        col[2 * i + 1] = 0.0f;
      } else {
        col[2 * i] = col[2 * i] * be;
        col[2 * i + 1] = col[2 * i + 1] * be;
      }
    }
  }
}

template <class P>
void small(QVN_SYRK_PIECE_ARGS) {
  const bool upper = (*uplo & ~0x20) == 'U';
  const bool nt = notrans_letter(trans);
  const int64_t nn = *n, kk = *k, ld_a = *lda, ld_c = *ldc;
  const float al = *alpha, be = *beta;
  if (nn == 0) return;
  if ((al == 0.0f || kk == 0) && be == 1.0f) return;
  if (al == 0.0f) return herm_scale(upper, nn, be, c, ld_c);
  if (be != 1.0f) herm_scale(upper, nn, be, c, ld_c);
  const float alpha_c[2] = {al, 0.0f};
  static const float one[2] = {1.0f, 0.0f};
  static const int64_t sixteen = 16;
  for (int64_t off = 0; off < nn; off += 16) {
    const int64_t end = off + 16 < nn ? off + 16 : nn;
    for (int64_t l0 = 0; l0 < kk; l0 += 48) {
      const int64_t L = kk - l0 < 48 ? kk - l0 : 48;
      for (int64_t j = off; j < end; ++j) {
        const int64_t i0 = upper ? off : j, i1 = upper ? j + 1 : end;
        for (int64_t i = i0; i < i1; ++i) {
          // t_p: conj(u)*v with u = A(j, l), v = A(i, l) (trans N) or
          // u = A(l, i), v = A(l, j) (trans C).
          const float *u = nt ? a + 2 * (j + l0 * ld_a) : a + 2 * (l0 + i * ld_a);
          const float *v = nt ? a + 2 * (i + l0 * ld_a) : a + 2 * (l0 + j * ld_a);
          const int64_t step = nt ? 2 * ld_a : 2;
          auto term = [&](int64_t p) { return conj_mul(u + p * step, v + p * step); };
          if constexpr (P::avx_sums) {
            const avx_form f = nt || (!upper && i != j) ? avx_form::steps8
                               : (upper && i == j)      ? avx_form::lanes16
                                                        : avx_form::lanes8;
            const cx s = chunk_sum_avx(f, L, term);
            float *e = c + 2 * (i + j * ld_c);
            if (i == j) {
              e[0] = e[0] + al * s.re;
              e[1] = 0.0f;
            } else {
              e[0] = e[0] + al * s.re;
              e[1] = e[1] + al * s.im;
            }
            continue;
          }
          const int form = nt || !upper ? 0 : (i == j ? 1 : 2);
          int64_t start = 0;
          bool seq = false;
          if (P::aligned && !nt) {
            const int64_t bs = form == 2 ? 4 : 8;
            const uintptr_t addr =
                reinterpret_cast<uintptr_t>(a + 2 * (l0 + (i > j ? i : j) * ld_a)) % 16;
            if (L < bs) seq = true;
            else if (addr == 0) start = 0;
            else if (addr == 8 && L - 1 >= bs) start = 1;
            else seq = true;
          }
          const cx s = chunk_sum(form, L, start, seq, term);
          float *e = c + 2 * (i + j * ld_c);
          if (i == j) {
            e[0] = al * s.re + e[0];
            e[1] = 0.0f;
          } else {
            e[0] = e[0] + al * s.re;
            e[1] = e[1] + al * s.im;
          }
        }
      }
    }
    if (nn > off + 16) {
      const int64_t rest = nn - end;
      const float *ao = nt ? a + 2 * off : a + 2 * off * ld_a;
      const float *ae = nt ? a + 2 * end : a + 2 * end * ld_a;
      const char *ta = nt ? "N" : "C";
      const char *tb = nt ? "C" : "N";
      if (upper)
        P::cgemm(ta, tb, &sixteen, &rest, k, alpha_c, ao, lda, ae, lda, one,
                 c + 2 * (off + end * ld_c), ldc);
      else
        P::cgemm(ta, tb, &rest, &sixteen, k, alpha_c, ae, lda, ao, lda, one,
                 c + 2 * (end + off * ld_c), ldc);
    }
  }
}

// The thin variant: k = 0 to the direct kernel (beta alone, no splitting),
// k < 0 nothing, otherwise the first-level splitter of the triangle.
template <class P>
void variant(QVN_SYRK_ARGS) {
  (void)luplo;
  (void)ltrans;
  if (*k == 0) return P::small(QVN_SYRK_PIECE_FWD);
  if (*k < 0) return;
  ((*uplo & ~0x20) == 'U' ? P::split_upper : P::split_lower)(QVN_SYRK_PIECE_FWD);
}

}  // namespace herk_split
QVN_TARGET_NS_END

// The pieces of target t: ALIGNED, the mc kernel's trans C sums from a
// 16-byte boundary; AVX, the avx kernel's sums.
#define QVN_CHERK_TARGET(t, ALIGNED, AVX)                                                        \
  QVN_TARGET_NS_BEGIN                                                                            \
  namespace {                                                                                    \
  struct herk_policy {                                                                           \
    static constexpr bool aligned = ALIGNED;                                                     \
    static constexpr bool avx_sums = AVX;                                                        \
    static constexpr gemm_sig<float> *cgemm = &cgemm_##t;                                        \
    static constexpr ssyrk_piece_fn *split_upper = &cherk_split_upper_##t;                       \
    static constexpr ssyrk_piece_fn *split_lower = &cherk_split_lower_##t;                       \
    static constexpr ssyrk_piece_fn *split2_upper = &cherk_split2_upper_##t;                     \
    static constexpr ssyrk_piece_fn *split2_lower = &cherk_split2_lower_##t;                     \
    static constexpr ssyrk_piece_fn *small = &cherk_small_##t;                                   \
  };                                                                                             \
  }                                                                                              \
  void cherk_split_upper_##t(QVN_SYRK_PIECE_ARGS) {                                              \
    herk_split::split<herk_policy, true>(QVN_SYRK_PIECE_FWD);                                    \
  }                                                                                              \
  void cherk_split_lower_##t(QVN_SYRK_PIECE_ARGS) {                                              \
    herk_split::split<herk_policy, false>(QVN_SYRK_PIECE_FWD);                                   \
  }                                                                                              \
  void cherk_split2_upper_##t(QVN_SYRK_PIECE_ARGS) {                                             \
    herk_split::split2<herk_policy, true>(QVN_SYRK_PIECE_FWD);                                   \
  }                                                                                              \
  void cherk_split2_lower_##t(QVN_SYRK_PIECE_ARGS) {                                             \
    herk_split::split2<herk_policy, false>(QVN_SYRK_PIECE_FWD);                                  \
  }                                                                                              \
  void cherk_small_##t(QVN_SYRK_PIECE_ARGS) { herk_split::small<herk_policy>(QVN_SYRK_PIECE_FWD); } \
  void cherk_##t(QVN_SYRK_ARGS) { herk_split::variant<herk_policy>(QVN_SYRK_FWD); }              \
  QVN_TARGET_NS_END

// CHERK of the avx, mc3 and mc targets without a work buffer: the two levels of
// column splitters (five parts, then pieces of 96) and the direct kernel on
// 16-column tiles with chunks of 48 values of k, as templates over a target
// policy. The including file is compiled for one CPU target: everything
// lands in its per-target namespace.
//
// Policy P: aligned (the mc kernel starts its trans C sums at a 16-byte
// boundary of the column of A), avx_sums (the avx kernel's partial sums),
// cgemm, and the piece entry points.
//
// The direct kernel copies each tile's chunk of op(A) (at most 16 rows of 48
// complex values, 6 KiB of its stack frame) once and reads every sum of the
// tile from the copy: in place, trans N would read A with stride lda for
// every product of every element.
#pragma once

#include <cstdint>

#include "blas3/framework/level3.h"
#include "blas3/symmetric/herk_sums.h"
#include "blas3/symmetric/symmetric.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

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

constexpr int64_t kTile = 16, kChunk = 48;

// The chunk [l0, l0 + L) of operand rows off .. off + nb - 1 into buf, row r
// at buf + 2*kChunk*r: row off + r of A (elements lda apart) for trans N,
// else L consecutive elements of column off + r.
inline void fill_rows(bool nt, const float *a, int64_t lda, int64_t off, int64_t nb, int64_t l0,
                      int64_t L, float *buf) {
  if (nt) {
    for (int64_t l = 0; l < L; ++l) {
      const float *col = a + 2 * (off + (l0 + l) * lda);
      for (int64_t r = 0; r < nb; ++r) __builtin_memcpy(buf + 2 * (kChunk * r + l), col + 2 * r, 8);
    }
  } else {
    // Vector moves: a library copy of a few hundred bytes costs more.
    for (int64_t r = 0; r < nb; ++r) {
      const float *src = a + 2 * (l0 + (off + r) * lda);
      float *dst = buf + 2 * kChunk * r;
      int64_t l = 0;
      for (; l + 2 <= L; l += 2) simd::storeu(dst + 2 * l, simd::loadu<simd::f32x4>(src + 2 * l));
      if (l < L) simd::store_c1(dst + 2 * l, simd::load_c1(src + 2 * l));
    }
  }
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
  using V = typename simd::native::vf;
  // One tile's chunk of op(A) rows, copied once and read by every sum of
  // the tile's triangle (6 KiB in this frame).
  alignas(32) float buf[2 * kTile * kChunk];
  // Each sum is conj(u)*v summed with u the operand of the column (trans
  // N) or of the row (trans C): grouped by that shared operand, its
  // partners run below it (trans N lower, trans C upper) or above it.
  const bool after = nt != upper;
  for (int64_t off = 0; off < nn; off += kTile) {
    const int64_t end = off + kTile < nn ? off + kTile : nn, nb = end - off;
    for (int64_t l0 = 0; l0 < kk; l0 += kChunk) {
      const int64_t L = kk - l0 < kChunk ? kk - l0 : kChunk;
      fill_rows(nt, a, ld_a, off, nb, l0, L, buf);
      auto row = [&](int64_t r) { return buf + 2 * kChunk * r; };
      // The mc kernel's trans C sums: blocks from the start of the chunk when
      // the column of the larger index starts it on a 16-byte boundary, from
      // position 1 when 8 bytes past one, else in order.
      auto placement = [&](int64_t big, int64_t bs, int64_t *start, bool *seq) {
        *start = 0;
        *seq = false;
        if (!P::aligned || nt) return;
        const uintptr_t ad = reinterpret_cast<uintptr_t>(a + 2 * (l0 + (off + big) * ld_a)) % 16;
        if (L < bs) *seq = true;
        else if (ad == 8 && L - 1 >= bs) *start = 1;
        else if (ad != 0) *seq = true;
      };
      for (int64_t sh = 0; sh < nb; ++sh) {
        const float *u = row(sh);
        // The diagonal element.
        {
          const float *v1[1] = {u};
          simd::f32x4 s[1];
          int64_t start;
          bool seq;
          if constexpr (P::avx_sums) {
            if (nt) herk_sums::chunk_sums<V, herk_sums::form_steps8, 1, true>(&u, v1, L, 0, false, s);
            else if (upper) herk_sums::chunk_sums<V, herk_sums::form_lanes16, 1, true>(&u, v1, L, 0, false, s);
            else herk_sums::chunk_sums<V, herk_sums::form_lanes8, 1, true>(&u, v1, L, 0, false, s);
          } else if (nt || !upper) {
            placement(sh, 8, &start, &seq);
            herk_sums::chunk_sums<V, herk_sums::form_eo, 1, true>(&u, v1, L, start, seq, s);
          } else {
            placement(sh, 8, &start, &seq);
            herk_sums::chunk_sums<V, herk_sums::form_real8, 1, true>(&u, v1, L, start, seq, s);
          }
          float *e = c + 2 * (off + sh + (off + sh) * ld_c);
          e[0] = al * _mm_cvtss_f32(s[0].v) + e[0];
          e[1] = 0.0f;
        }
        const int64_t lo = after ? sh + 1 : 0, hi = after ? nb : sh;
        // Off the diagonal: four partners at a time when their sums take the
        // same placement, else one.
        const int64_t bs = !nt && upper && !P::avx_sums ? 4 : 8;
        for (int64_t q = lo; q < hi;) {
          int64_t st[4];
          bool sq[4];
          int ne = hi - q >= 4 ? 4 : 1;
          for (int e = 0; e < ne; ++e) placement(sh > q + e ? sh : q + e, bs, &st[e], &sq[e]);
          for (int e = 1; e < ne; ++e)
            if (st[e] != st[0] || sq[e] != sq[0]) ne = 1;
          const float *v[4] = {row(q), row(q + 1 < nb ? q + 1 : q), row(q + 2 < nb ? q + 2 : q),
                               row(q + 3 < nb ? q + 3 : q)};
          simd::f32x4 s[4];
          auto run = [&](auto fm) {
            using F = decltype(fm);
            if (ne == 4) herk_sums::chunk_sums<V, F, 4, true>(&u, v, L, st[0], sq[0], s);
            else herk_sums::chunk_sums<V, F, 1, true>(&u, v, L, st[0], sq[0], s);
          };
          if constexpr (P::avx_sums) {
            if (nt || !upper) run(herk_sums::form_steps8{});
            else run(herk_sums::form_lanes8{});
          } else if (nt || !upper) {
            run(herk_sums::form_eo{});
          } else {
            run(herk_sums::form_lanes4{});
          }
          for (int e = 0; e < ne; ++e) {
            const int64_t i = off + (nt ? q + e : sh), j = off + (nt ? sh : q + e);
            float *el = c + 2 * (i + j * ld_c);
            alignas(16) float r[4];
            simd::store(r, s[e]);
            el[0] = el[0] + al * r[0];
            el[1] = el[1] + al * r[1];
          }
          q += ne;
        }
      }
    }
    if (nn > off + kTile) {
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

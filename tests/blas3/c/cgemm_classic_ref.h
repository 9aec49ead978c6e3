// Scalar reference programs of the classic single-complex GEMM path: the
// unpacked kernels (both placement policies), the packs, the inner kernels
// and the order of work of the classic driver, each written element by
// element in the order of rounding the routine fixes. Complex products use
// the forms of blas3/framework/complex_ref.h, named where used.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>

#include "blas3/framework/complex_ref.h"

namespace cgemm_ref {

using qvn::cxref::add;
using qvn::cxref::conj;
using cx = qvn::cxref::cx<float>;
using qvn::cxref::load;
using qvn::cxref::store;
using prod = qvn::cxref::prod<qvn::cxref::form::sep, float>;  // every product of the unpacked kernels and packs

inline char op(const char* t) {
  const char l = static_cast<char>(*t & ~0x20);
  return l == 'N' ? 'N' : l == 'T' ? 'T' : 'C';
}
inline bool is_zero(cx v) { return v.re == 0 && v.im == 0; }
inline bool is_one(cx v) { return v.re == 1 && v.im == 0; }

// Element (r, s) of op(X), conjugated for C.
inline cx op_elem(char l, const float* x, int64_t ld, int64_t r, int64_t s) {
  if (l == 'N') return load(x + 2 * (r + s * ld));
  const cx v = load(x + 2 * (s + r * ld));
  return l == 'C' ? conj(v) : v;
}

enum place { aligned, half_aligned, misaligned };
inline place place_of(const void* p) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(p) & 15;
  return u == 0 ? aligned : u == 8 ? half_aligned : misaligned;
}

// ---- unpacked kernels ------------------------------------------------------------

// Dot-product sums, with t(k) the product of step k.
using term = std::function<cx(int64_t)>;

inline cx seq_sum(int64_t k, const term& t) {
  cx s{0, 0};
  for (int64_t p = 0; p < k; ++p) s = add(s, t(p));
  return s;
}
// Even and odd sums over [from, from + count) (count even), the even one
// started at e0, then E + O.
inline cx even_odd(cx e0, int64_t from, int64_t count, const term& t) {
  cx e = e0, o{0, 0};
  for (int64_t p = from; p < from + count; p += 2) e = add(e, t(p)), o = add(o, t(p + 1));
  return add(e, o);
}
// The four-row block order (def placement of B(0, j) given).
inline cx four_row_sum(int64_t k, place pl, const term& t) {
  if (pl == aligned) {
    cx s = k >= 2 ? even_odd({0, 0}, 0, 2 * (k / 2), t) : cx{0, 0};
    if (k & 1) s = add(s, t(k - 1));
    return s;
  }
  if (pl == half_aligned && k >= 3) {
    cx s = even_odd(add({0, 0}, t(0)), 1, 2 * ((k - 1) / 2), t);
    if ((k - 1) & 1) s = add(s, t(k - 1));
    return s;
  }
  return seq_sum(k, t);
}
// The one-row order: from step p0 (0, or 1 after t(0) alone), blocks of
// eight, pairs, the odd last step; def below its block threshold sums in
// k order.
inline cx one_row_sum(int64_t k, bool def, place pl, const term& t) {
  int64_t p0;
  if (pl == aligned && (!def || k >= 8)) p0 = 0;
  else if (pl == half_aligned && k >= 9) p0 = 1;
  else return seq_sum(k, t);
  cx s = p0 ? add({0, 0}, t(0)) : cx{0, 0};
  const int64_t q = (k - p0) / 8;
  if (q >= 1) s = even_odd(s, p0, 8 * q, t);
  const int64_t k1 = p0 + 8 * q, r = k - k1;
  if (r >= 2) s = even_odd(s, k1, 2 * (r / 2), t);
  if (r & 1) s = add(s, t(k - 1));
  return s;
}

// cgemm_nopack_def (def true) or cgemm_nopack_cbwr on the caller's arrays.
inline void nopack(bool def, const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, const float* alpha_p,
                   const float* a, int64_t lda, const float* b, int64_t ldb, const float* beta_p, float* c,
                   int64_t ldc) {
  if (n <= 0) return;
  if (k < 0) k = 0;
  const char la = op(ta), lb = op(tb);
  const cx alpha = load(alpha_p), beta = load(beta_p);
  const bool column_update = la == 'N' || (la == 'T' && lb == 'C');
  for (int64_t j = 0; j < n; ++j) {
    float* cj = c + 2 * j * ldc;
    if (column_update) {
      if (m <= 0) continue;
      for (int64_t i = 0; i < m; ++i) {
        cx v = load(cj + 2 * i);
        if (is_zero(beta)) v = {0, 0};
        else if (!is_one(beta)) v = prod::mul(beta, v);
        store(cj + 2 * i, v);
      }
      // x(k) = alpha*op(B)(k, j), then C(i, j) += op(A)(i, k)*x(k).
      auto t = [&](int64_t i, int64_t p) { return prod::mul(op_elem(la, a, lda, i, p), prod::mul(alpha, op_elem(lb, b, ldb, p, j))); };
      const bool split = def && la == 'N' && m >= 3 && place_of(cj) == half_aligned;
      for (int64_t i = 0; i < m; ++i) {
        cx v = load(cj + 2 * i);
        int64_t p = 0;
        if (split && i == 0)
          for (; p + 8 <= k; p += 8) {
            for (int q = 0; q < 4; ++q) v = add(v, t(0, p + q));
            cx u = t(0, p + 4);
            for (int q = 5; q < 8; ++q) u = add(u, t(0, p + q));
            v = add(v, u);
          }
        for (; p < k; ++p) v = add(v, t(i, p));
        store(cj + 2 * i, v);
      }
      continue;
    }
    const int64_t m4 = lb == 'N' ? m / 4 * 4 : 0;
    for (int64_t i = 0; i < m; ++i) {
      term t = [&](int64_t p) { return prod::mul(op_elem(la, a, lda, i, p), op_elem(lb, b, ldb, p, j)); };
      cx s;
      if (i < m4) {
        s = four_row_sum(k, def ? place_of(b + 2 * j * ldb) : aligned, t);
      } else {
        const void* where = lb == 'N' ? static_cast<const void*>(b + 2 * j * ldb) : a + 2 * i * lda;
        s = one_row_sum(k, def, def ? place_of(where) : aligned, t);
      }
      const cx r = prod::mul(alpha, s);
      store(cj + 2 * i, is_zero(beta) ? r : add(prod::mul(beta, load(cj + 2 * i)), r));
    }
  }
}

// ---- packs -------------------------------------------------------------------------

// a' = alpha*op(A)(r, s) as the packs form it: alpha = x, a as stored,
// (x.re*a.re - x.im*a.im, x.im*a.re + x.re*a.im) for N and T, and for C
// (x.re*a.re + x.im*a.im, x.im*a.re - x.re*a.im).
inline cx alpha_a(char l, cx x, const float* src, int64_t ld, int64_t r, int64_t s) {
  const cx a = load(l == 'N' ? src + 2 * (r + s * ld) : src + 2 * (s + r * ld));
  if (l == 'C') return {x.re * a.re + x.im * a.im, x.im * a.re - x.re * a.im};
  return {x.re * a.re - x.im * a.im, x.im * a.re + x.re * a.im};
}

// Group g, step k of packed A: re of alpha*op(A)(4g + t, k), t = 0..3, then im.
inline void pack_a(char l, int64_t m, int64_t kc, const float* src, int64_t lda, float* dest, const float* alpha_p) {
  const int64_t kr = (kc + 3) / 4 * 4;
  const cx alpha = load(alpha_p);
  for (int64_t g = 0; g < m / 4; ++g)
    for (int64_t k = 0; k < kr; ++k)
      for (int t = 0; t < 4; ++t) {
        cx v{0, 0};
        if (k < kc) v = alpha_a(l, alpha, src, lda, 4 * g + t, k);
        dest[8 * (kr * g + k) + t] = v.re;
        dest[8 * (kr * g + k) + 4 + t] = v.im;
      }
}
// Group g, step k of packed B: op(B)(k, 4g + t), t = 0..3, as pairs.
inline void pack_b(char l, int64_t kc, int64_t n, const float* src, int64_t ldb, float* dest) {
  const int64_t kr = (kc + 3) / 4 * 4;
  for (int64_t g = 0; g < n / 4; ++g)
    for (int64_t k = 0; k < kr; ++k)
      for (int t = 0; t < 4; ++t)
        store(dest + 8 * (kr * g + k) + 2 * t, k < kc ? op_elem(l, src, ldb, k, 4 * g + t) : cx{0, 0});
}

// ---- inner kernels -------------------------------------------------------------------

enum kernel_form { form_beta, form_beta0, form_beta1, form_plain };

// One call of an inner kernel on packed panels (depth d).
inline void kernel(kernel_form f, int64_t m, int64_t n, int64_t d, const float* pa, const float* pb, float* c,
                   int64_t ldc, cx beta) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      cx s{0, 0};
      const int64_t g = i / 4, r = i % 4, h = j / 4, q = j % 4;
      for (int64_t p = 0; p < d; ++p) {
        const float* as = pa + 8 * (d * g + p);
        const cx av{as[r], as[4 + r]};
        const cx bv = load(pb + 8 * (d * h + p) + 2 * q);
        s = qvn::cxref::chain_im_first<float>::step(s, av, bv);
      }
      float* cij = c + 2 * (i + j * ldc);
      const cx old = load(cij);
      cx v;
      switch (f) {
        case form_beta0: v = s; break;
        case form_beta: {
          const cx t = qvn::cxref::mul<qvn::cxref::form::sep_im_first>(old, beta);
          v = add(s, t);
          break;
        }
        default: v = add(s, old);
      }
      store(cij, v);
    }
}

// ---- the classic driver --------------------------------------------------------------

// The classic driver's result on the interior (rows below m - m mod 4 of
// the columns below n - n mod 4) and on the last m mod 4 rows of those
// columns, for a call that takes the blocked path (alpha nonzero, m >= 4,
// n, k >= 8); the last n mod 4 columns are left alone.
inline void classic_blocked(bool def, const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
                            const float* alpha_p, const float* a, int64_t lda, const float* b, int64_t ldb,
                            const float* beta_p, float* c, int64_t ldc) {
  const char la = op(ta), lb = op(tb);
  const cx alpha = load(alpha_p), beta = load(beta_p);
  const int64_t m4 = m / 4 * 4, n4 = n / 4 * 4, kc0 = k % 64 ? k % 64 : 64, kt = k - kc0;
  // Chunks: the tail [kt, k) first, then [0, 64), [64, 128), ...
  auto chunk = [&](int64_t p0, int64_t len, bool first) {
    for (int64_t j = 0; j < n4; ++j)
      for (int64_t i = 0; i < m4; ++i) {
        cx s{0, 0};
        for (int64_t p = p0; p < p0 + len; ++p)
          s = qvn::cxref::chain_im_first<float>::step(s, alpha_a(la, alpha, a, lda, i, p), op_elem(lb, b, ldb, p, j));
        float* cij = c + 2 * (i + j * ldc);
        const cx old = load(cij);
        cx v;
        if (first && is_zero(beta)) v = s;
        else if (first && !is_one(beta))
          v = add(s, qvn::cxref::mul<qvn::cxref::form::sep_im_first>(old, beta));
        else v = add(s, old);
        store(cij, v);
      }
    if (m4 < m) {
      const cx one{1, 0};
      // The last rows, one unpacked call per column block of 2000 and chunk.
      for (int64_t j0 = 0; j0 < n4; j0 += 2000) {
        const int64_t nb = n4 - j0 < 2000 ? n4 - j0 : 2000;
        const float* ap = la == 'N' ? a + 2 * (m4 + p0 * lda) : a + 2 * (p0 + m4 * lda);
        const float* bp = lb == 'N' ? b + 2 * (p0 + j0 * ldb) : b + 2 * (j0 + p0 * ldb);
        nopack(def, ta, tb, m - m4, nb, len, alpha_p, ap, lda, bp, ldb, first ? beta_p : &one.re,
               c + 2 * (m4 + j0 * ldc), ldc);
      }
    }
  };
  chunk(kt, kc0, true);
  for (int64_t p0 = 0; p0 < kt; p0 += 64) chunk(p0, 64, false);
}

}  // namespace cgemm_ref

// Scalar reference programs of the double-complex GEMM members: one per
// arithmetic form, each performing element by element the roundings its
// vector members must reproduce. Baseline code (namespace qvn::ref) for the
// tests.
//
// The value type and the complex product forms are those of
// blas3/framework/complex_ref.h, bound here to the short names of the
// double-complex programs:
//   cmul_sep(s, f):   cxref::form::sep, (s.re*f.re - s.im*f.im,
//                     s.re*f.im + s.im*f.re), four rounded products and one
//                     rounded sum per part. Symmetric in s and f in value.
//   cmul_fused(s, f): cxref::form::fused, (fma(s.re, f.re, -rnd(s.im*f.im)),
//                     fma(s.re, f.im, rnd(s.im*f.re))); s is the operand
//                     whose real part enters the fused step, so the roles
//                     matter.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "blas3/framework/complex_ref.h"
#include "blas3/framework/rank1_complex_ref.h"

namespace qvn {
namespace ref {

using zval = cxref::cx<double>;

inline constexpr auto zld = &cxref::load<double>;
inline constexpr auto zst = &cxref::store<double>;
// A sign-bit flip, so zeros and NaNs change sign too.
inline constexpr auto zconj = &cxref::conj<double>;
inline constexpr auto zadd = &cxref::add<double>;
inline constexpr auto cmul_sep = &cxref::prod<cxref::form::sep, double>::mul;
inline constexpr auto cmul_fused = &cxref::prod<cxref::form::fused, double>::mul;
inline constexpr auto zis_zero = &cxref::is_zero<double>;
inline constexpr auto zis_one = &cxref::is_one<double>;

// Letters: N/n as stored, T/t transposed, anything else conjugate transposed.
enum zop { zop_n, zop_t, zop_c };
inline zop zop_of(char l) { return (l == 'N' || l == 'n') ? zop_n : (l == 'T' || l == 't') ? zop_t : zop_c; }
// op(X)(r, q) of a column-major X (conjugated for C).
inline zval zopx(const double* x, zop o, int64_t r, int64_t q, int64_t ld) {
  if (o == zop_n) return zld(x + 2 * (r + q * ld));
  const zval v = zld(x + 2 * (q + r * ld));
  return o == zop_c ? zconj(v) : v;
}

// ---- classic packing ------------------------------------------------------------------
inline int64_t zpad4(int64_t k) { return (k + 3) & ~int64_t{3}; }

// alpha*op(A) for rows [0, mb - mb%2) and depth kc, as row pairs.
inline void zpack_a_ref(zop o, int64_t mb, int64_t kc, const double* src, int64_t lda,
                        double* dest, zval alpha) {
  const int64_t kr = zpad4(kc);
  for (int64_t p = 0; p < mb / 2; ++p)
    for (int64_t k = 0; k < kr; ++k) {
      double* e = dest + 4 * (p * kr + k);
      zval x0{0, 0}, x1{0, 0};
      if (k < kc) {
        // The C form is alpha times the conjugate, by the product formula.
        x0 = cmul_sep(alpha, zopx(src, o, 2 * p, k, lda));
        x1 = cmul_sep(alpha, zopx(src, o, 2 * p + 1, k, lda));
      }
      e[0] = x0.re;
      e[1] = x1.re;
      e[2] = x0.im;
      e[3] = x1.im;
    }
}

// op(B) for depth kc and columns [0, nb - nb%4), as groups of four.
inline void zpack_b_ref(zop o, int64_t kc, int64_t nb, const double* src, int64_t ldb,
                        double* dest) {
  const int64_t kr = zpad4(kc);
  for (int64_t g = 0; g < nb / 4; ++g)
    for (int64_t k = 0; k < kr; ++k)
      for (int64_t c = 0; c < 4; ++c) {
        const zval v = k < kc ? zopx(src, o, k, 4 * g + c, ldb) : zval{0, 0};
        zst(dest + 8 * (g * kr + k) + 2 * c, v);
      }
}

// ---- classic inner kernels -------------------------------------------------------------
enum class zmerge { add, beta, beta0 };

// One kernel call: per element, R := (R + br*ar) - bi*ai and
// I := (I + br*ai) + bi*ar over kp steps from +0 (cxref::chain_im_first),
// then the merge.
inline void zkernel_ref(zmerge mg, int64_t mb, int64_t nb, int64_t kp, const double* pa,
                        const double* pb, double* c, int64_t ldc, zval beta) {
  for (int64_t g = 0; g < nb / 4; ++g)
    for (int64_t p = 0; p < mb / 2; ++p)
      for (int64_t q = 0; q < 4; ++q)
        for (int64_t h = 0; h < 2; ++h) {
          zval out{0.0, 0.0};
          for (int64_t s = 0; s < kp; ++s) {
            const double* e = pa + 4 * (p * kp + s);
            out = cxref::chain_im_first<double>::step(out, {e[h], e[2 + h]}, zld(pb + 8 * (g * kp + s) + 2 * q));
          }
          double* cp = c + 2 * ((2 * p + h) + (4 * g + q) * ldc);
          if (mg == zmerge::add) {
            out = zadd(out, zld(cp));
          } else if (mg == zmerge::beta) {
            // (cr*br + ci*(-bi), ci*br + cr*bi)
            out = zadd(out, cxref::mul<cxref::form::sep_neg_im_first>(zld(cp), beta));
          }
          zst(cp, out);
        }
}

// ---- unpacked classic product -----------------------------------------------------------
// C := alpha*op(A)*op(B) + beta*C in the orders of the unpacked SSE2 routine.
// With mc3_rows, the dot form's rows are those of the mc3 routine: one plain
// sum, the last row of an odd M four-way in TN and TT.
inline void znopack_ref(char ta, char tb, int64_t m, int64_t n, int64_t k, zval alpha,
                        const double* a, int64_t lda, const double* b, int64_t ldb, zval beta,
                        double* c, int64_t ldc, bool mc3_rows = false) {
  if (n <= 0) return;
  const zop oa = zop_of(ta), ob = zop_of(tb);
  const double bv[2] = {beta.re, beta.im};
  const bool bz = zis_zero(bv), b1 = zis_one(bv);
  const bool column_form = oa == zop_n || (oa == zop_t && ob == zop_c);
  for (int64_t j = 0; j < n; ++j) {
    double* cj = c + 2 * j * ldc;
    if (column_form) {
      for (int64_t i = 0; i < m; ++i) {
        if (bz) zst(cj + 2 * i, {0.0, 0.0});
        else if (!b1) zst(cj + 2 * i, cmul_sep(zld(cj + 2 * i), beta));
      }
      auto group = [&](int64_t k0, int64_t w) {
        zval t[8];
        for (int64_t q = 0; q < w; ++q) t[q] = cmul_sep(alpha, zopx(b, ob, k0 + q, j, ldb));
        for (int64_t i = 0; i < m; ++i) {
          zval p[8];
          for (int64_t q = 0; q < w; ++q) p[q] = cmul_sep(t[q], zopx(a, oa, i, k0 + q, lda));
          const zval cv = zld(cj + 2 * i);
          zval out;
          if (w == 8) {
            const zval hi = zadd(zadd(zadd(p[4], p[5]), p[6]), p[7]);
            const zval lo = zadd(zadd(zadd(zadd(cv, p[0]), p[1]), p[2]), p[3]);
            out = zadd(hi, lo);
          } else {
            out = cv;
            for (int64_t q = 0; q < w; ++q) out = zadd(out, p[q]);
          }
          zst(cj + 2 * i, out);
        }
      };
      if (k > 0) {
        if (oa == zop_n) {
          const int64_t k4 = k - k % 4;
          int64_t q = 0;
          for (; q + 8 <= k4; q += 8) group(q, 8);
          if (k4 % 8 == 4) group(q, 4), q += 4;
          for (; q + 2 <= k; q += 2) group(q, 2);
          if (q < k) group(q, 1);
        } else {
          int64_t q = 0;
          for (; q + 2 <= k; q += 2) group(q, 2);
          if (q < k) group(q, 1);
        }
      }
    } else {
      const int64_t m4 = m - m % 4;
      for (int64_t i = 0; i < m; ++i) {
        auto x = [&](int64_t q) { return cmul_sep(zopx(a, oa, i, q, lda), zopx(b, ob, q, j, ldb)); };
        const bool four_way = mc3_rows ? (oa == zop_t && ob != zop_c && m % 2 == 1 && i == m - 1)
                                       : (oa == zop_t && ob == zop_n && i >= m4) || (oa == zop_t && ob == zop_t);
        zval s{0.0, 0.0};
        if (four_way && k >= 4) {
          zval part[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
          const int64_t k4 = 4 * (k / 4);
          for (int64_t q = 0; q < k4; ++q) part[q % 4] = zadd(part[q % 4], x(q));
          s = zadd(zadd(zadd(part[0], part[1]), part[2]), part[3]);
          for (int64_t q = k4; q < k; ++q) s = zadd(s, x(q));
        } else {
          for (int64_t q = 0; q < k; ++q) s = zadd(s, x(q));
        }
        const zval as = cmul_sep(alpha, s);
        zst(cj + 2 * i, bz ? as : zadd(cmul_sep(zld(cj + 2 * i), beta), as));
      }
    }
  }
}

// ---- avx kernel-object path ------------------------------------------------------------
// Packed A of the avx row: two-row panels (panel p at p*a_ld elements; step
// l: row 2p's element, then row 2p+1's, zero past the last row), depth
// padded to 4 with zeros; every value alpha*op(A).
inline void zko_pack_a_avx_ref(zop o, int64_t m, int64_t k, const double* src, int64_t lda, double* dst,
                               int64_t a_ld, zval alpha) {
  const int64_t kr = zpad4(k);
  for (int64_t p = 0; p < (m + 1) / 2; ++p)
    for (int64_t l = 0; l < kr; ++l)
      for (int64_t h = 0; h < 2; ++h) {
        const int64_t i = 2 * p + h;
        const zval v = (i < m && l < k) ? cmul_sep(alpha, zopx(src, o, i, l, lda)) : zval{0, 0};
        zst(dst + 2 * (p * a_ld + 2 * l + h), v);
      }
}
// Packed B of the avx row: four-column panels (panel q at q*b_ld elements),
// per step Re b0, Re b1, Im b0, Im b1, Re b2, Re b3, Im b2, Im b3; a last
// panel of 1 or 2 columns is 2 wide (4 doubles per step), of 3 columns 4
// wide; missing columns and padded steps zero.
inline int64_t zko_avx_panel_width(int64_t n, int64_t q) {
  const int64_t left = n - 4 * q;
  return left >= 3 ? 4 : 2;
}
inline void zko_pack_b_avx_ref(zop o, int64_t k, int64_t n, const double* src, int64_t ldb, double* dst,
                               int64_t b_ld) {
  const int64_t kr = zpad4(k);
  for (int64_t q = 0; q < (n + 3) / 4; ++q) {
    const int64_t w = zko_avx_panel_width(n, q);
    for (int64_t l = 0; l < kr; ++l) {
      double* st = dst + 2 * q * b_ld + 2 * w * l;
      for (int64_t c = 0; c < w; ++c) {
        const int64_t j = 4 * q + c;
        const zval v = (j < n && l < k) ? zopx(src, o, l, j, ldb) : zval{0, 0};
        // pairs of columns: (Re c0, Re c1, Im c0, Im c1)
        st[4 * (c / 2) + (c % 2)] = v.re;
        st[4 * (c / 2) + 2 + (c % 2)] = v.im;
      }
    }
  }
}
// The avx pair kernels: per element four sums over the kr steps from +0
// (Re a*Re b, Im a*Im b, Re a*Im b, Im a*Re b), then (rr - ii, ri + ir),
// stored (beta0) or added to C. The tail (one row): per column four lane
// sums by step mod 4, each taking the whole product a*b, combined as
// (lane0 + lane2) + (lane1 + lane3), stored or added by the beta test.
inline void zko_kernel_avx_ref(bool store, int64_t m, int64_t n, int64_t kr, const double* pa, int64_t a_ld,
                               const double* pb, int64_t b_ld, double* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    const int64_t q = j / 4, cc = j % 4, w = zko_avx_panel_width(n, q);
    auto bat = [&](int64_t l) {
      const double* st = pb + 2 * q * b_ld + 2 * w * l;
      return zval{st[4 * (cc / 2) + (cc % 2)], st[4 * (cc / 2) + 2 + (cc % 2)]};
    };
    for (int64_t i = 0; i < m - m % 2; ++i) {
      cxref::four_sums<double, true> sums;
      for (int64_t l = 0; l < kr; ++l) sums.step(zld(pa + 2 * ((i / 2) * a_ld + 2 * l + i % 2)), bat(l));
      const zval r = sums.join();
      double* cp = c + 2 * (i + j * ldc);
      zst(cp, store ? r : zadd(r, zld(cp)));
    }
    if (m % 2) {
      const int64_t i = m - 1;
      zval lane[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
      for (int64_t l = 0; l < kr; ++l) {
        const zval a = zld(pa + 2 * ((i / 2) * a_ld + 2 * l)), b = bat(l);
        lane[l % 4] = zadd(lane[l % 4], cmul_sep(a, b));
      }
      const zval s = zadd(zadd(lane[0], lane[2]), zadd(lane[1], lane[3]));
      double* cp = c + 2 * (i + j * ldc);
      zst(cp, store ? s : zadd(s, zld(cp)));
    }
  }
}

// The unpacked avx product (column form NN, NT, NC, TC: beta pass, then
// c := c + op(A)(i,l)*(alpha*op(B)(l,j)) in increasing l; dot form TN, TT,
// CN, CT, CC: rows of a pair with even/odd partial sums over the bulk of
// K - K mod 4, the last row of an odd M by its own table, then the tail one
// by one; alpha*s and beta*C + alpha*s).
inline void znopack_avx_ref(char ta, char tb, int64_t m, int64_t n, int64_t k, zval alpha, const double* a,
                            int64_t lda, const double* b, int64_t ldb, zval beta, double* c, int64_t ldc) {
  if (n <= 0) return;
  const zop oa = zop_of(ta), ob = zop_of(tb);
  const double bv[2] = {beta.re, beta.im};
  const bool bz = zis_zero(bv), b1 = zis_one(bv);
  const bool column_form = oa == zop_n || (oa == zop_t && ob == zop_c);
  for (int64_t j = 0; j < n; ++j) {
    double* cj = c + 2 * j * ldc;
    if (column_form) {
      for (int64_t i = 0; i < m; ++i) {
        if (bz) zst(cj + 2 * i, {0.0, 0.0});
        else if (!b1) zst(cj + 2 * i, cmul_sep(zld(cj + 2 * i), beta));
      }
      for (int64_t l = 0; l < k; ++l) {
        const zval t = cmul_sep(alpha, zopx(b, ob, l, j, ldb));
        for (int64_t i = 0; i < m; ++i) zst(cj + 2 * i, zadd(zld(cj + 2 * i), cmul_sep(zopx(a, oa, i, l, lda), t)));
      }
      continue;
    }
    for (int64_t i = 0; i < m; ++i) {
      auto x = [&](int64_t l) { return cmul_sep(zopx(b, ob, l, j, ldb), zopx(a, oa, i, l, lda)); };
      const bool last_odd = (m % 2) && i == m - 1;
      zval s{0, 0};
      if (!last_odd || oa != zop_c || ob == zop_n) {
        // four-per-step bulk (pairs; TN/CN last row), eight-per-step (TT last row)
        const int64_t step = (last_odd && oa == zop_t && ob == zop_t) ? 8 : 4;
        const int64_t bulk = k - k % step;
        if (last_odd && ob == zop_n) {
          zval p4[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
          for (int64_t l = 0; l < bulk; ++l) p4[l % 4] = zadd(p4[l % 4], x(l));
          s = zadd(zadd(p4[0], p4[2]), zadd(p4[1], p4[3]));
        } else {
          zval e{0, 0}, o{0, 0};
          for (int64_t l = 0; l < bulk; ++l) (l % 2 ? o : e) = zadd(l % 2 ? o : e, x(l));
          s = zadd(e, o);
        }
        for (int64_t l = bulk; l < k; ++l) s = zadd(s, x(l));
      } else {
        // last row of an odd M, CT and CC
        const int64_t bulk = k - k % 8;
        zval e{0, 0}, o{0, 0};
        for (int64_t l = 0; l < bulk; ++l) (l % 2 ? o : e) = zadd(l % 2 ? o : e, x(l));
        s = zadd(e, o);
        const int64_t r = k % 8, pairs = r - r % 2;
        zval f = s, g{0, 0};
        for (int64_t l = bulk; l < bulk + pairs; ++l) (l % 2 ? g : f) = zadd(l % 2 ? g : f, x(l));
        if (pairs > 0) s = zadd(f, g);
        if (r % 2) s = zadd(s, x(k - 1));
      }
      const zval as = cmul_sep(alpha, s);
      zst(cj + 2 * i, bz ? as : zadd(cmul_sep(zld(cj + 2 * i), beta), as));
    }
  }
}

// ---- mc3 kernel-object path --------------------------------------------------------------
// Packed A: one-row panels (row i at i*a_ld), alpha*op(A), depth padded to
// 4. Packed B: four-element steps per panel of four columns (panel q at
// q*b_ld), a last panel n mod 4 elements wide. The kernel: per element the
// four sums of the avx pair kernels, then added to C.
inline void zko_pack_a_mc3_ref(zop o, int64_t m, int64_t k, const double* src, int64_t lda, double* dst,
                               int64_t a_ld, zval alpha) {
  const int64_t kr = zpad4(k);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t l = 0; l < kr; ++l)
      zst(dst + 2 * (i * a_ld + l), l < k ? cmul_sep(alpha, zopx(src, o, i, l, lda)) : zval{0, 0});
}
inline void zko_pack_b_mc3_ref(zop o, int64_t k, int64_t n, const double* src, int64_t ldb, double* dst,
                               int64_t b_ld) {
  const int64_t kr = zpad4(k);
  for (int64_t q = 0; 4 * q < n; ++q) {
    const int64_t w = n - 4 * q >= 4 ? 4 : n - 4 * q;
    for (int64_t l = 0; l < kr; ++l)
      for (int64_t c = 0; c < w; ++c)
        zst(dst + 2 * (q * b_ld + w * l + c), l < k ? zopx(src, o, l, 4 * q + c, ldb) : zval{0, 0});
  }
}
inline void zko_kernel_mc3_ref(int64_t m, int64_t n, int64_t kr, const double* pa, int64_t a_ld, const double* pb,
                               int64_t b_ld, double* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    const int64_t q = j / 4, w = n - 4 * q >= 4 ? 4 : n - 4 * q;
    for (int64_t i = 0; i < m; ++i) {
      cxref::four_sums<double, false> sums;
      for (int64_t l = 0; l < kr; ++l) sums.step(zld(pa + 2 * (i * a_ld + l)), zld(pb + 2 * (q * b_ld + w * l + j % 4)));
      double* cp = c + 2 * (i + j * ldc);
      zst(cp, zadd(zld(cp), sums.join()));
    }
  }
}

// ---- mc kernel-object path (two rows) -----------------------------------------------------
// Packed A as the avx row's two-row panels, depth padded to `unit` (2 on
// row 0, 4 on row 1). Packed B in column pairs (pair q at q*b_ld; per step
// b(l,2q), b(l,2q+1)); an odd last column one wide (row 0) or two wide
// with a zero partner (row 1).
inline void zko_pack_a_pairs_ref(zop o, int64_t m, int64_t k, int64_t unit, const double* src, int64_t lda,
                                 double* dst, int64_t a_ld, zval alpha) {
  const int64_t kr = (k + unit - 1) / unit * unit;
  for (int64_t p = 0; p < (m + 1) / 2; ++p)
    for (int64_t l = 0; l < kr; ++l)
      for (int64_t h = 0; h < 2; ++h) {
        const int64_t i = 2 * p + h;
        zst(dst + 2 * (p * a_ld + 2 * l + h),
            (i < m && l < k) ? cmul_sep(alpha, zopx(src, o, i, l, lda)) : zval{0, 0});
      }
}
inline void zko_pack_b_pairs_ref(zop o, int64_t k, int64_t n, int64_t unit, bool wide_last, const double* src,
                                 int64_t ldb, double* dst, int64_t b_ld) {
  const int64_t kr = (k + unit - 1) / unit * unit;
  for (int64_t q = 0; 2 * q < n; ++q) {
    const int64_t w = (2 * q + 1 < n || wide_last) ? 2 : 1;
    for (int64_t l = 0; l < kr; ++l)
      for (int64_t c = 0; c < w; ++c) {
        const int64_t j = 2 * q + c;
        zst(dst + 2 * (q * b_ld + w * l + c), (j < n && l < k) ? zopx(src, o, l, j, ldb) : zval{0, 0});
      }
  }
}
// Row pairs: the four sums of every packed kernel, added to C. The odd last
// row (tail): per column pair one running sum, R := (R + ar*br) - ai*bi,
// I := (I + ar*bi) + ai*br; an odd last column in two such sums by even and
// odd steps, added even + odd; stored when `store`, else added to C.
// With four_sum_odd_row (the family-10h kernel) the odd last row takes the
// four sums of the pairs, computed beside its zero partner.
inline void zko_kernel_pairs_ref(bool store_tail, int64_t m, int64_t n, int64_t kr, bool wide_last, const double* pa,
                                 int64_t a_ld, const double* pb, int64_t b_ld, double* c, int64_t ldc,
                                 bool four_sum_odd_row = false) {
  for (int64_t j = 0; j < n; ++j) {
    const int64_t q = j / 2, w = (2 * q + 1 < n || wide_last) ? 2 : 1;
    auto bat = [&](int64_t l) { return zld(pb + 2 * (q * b_ld + w * l + j % 2)); };
    for (int64_t i = 0; i < (four_sum_odd_row ? m : m - m % 2); ++i) {
      cxref::four_sums<double, false> sums;
      for (int64_t l = 0; l < kr; ++l) sums.step(zld(pa + 2 * ((i / 2) * a_ld + 2 * l + i % 2)), bat(l));
      double* cp = c + 2 * (i + j * ldc);
      zst(cp, zadd(zld(cp), sums.join()));
    }
    if (m % 2 && !four_sum_odd_row) {
      const int64_t i = m - 1;
      auto step = [&](zval acc, int64_t l) {
        return cxref::chain_re_first<double>::step(acc, zld(pa + 2 * ((i / 2) * a_ld + 2 * l)), bat(l));
      };
      zval s{0, 0};
      if (j < n - n % 2) {
        for (int64_t l = 0; l < kr; ++l) s = step(s, l);
      } else {
        zval e{0, 0}, o{0, 0};
        int64_t l = 0;
        for (; l + 2 <= kr; l += 2) e = step(e, l), o = step(o, l + 1);
        s = zadd(e, o);
        if (l < kr) s = step(s, l);
      }
      double* cp = c + 2 * (i + j * ldc);
      zst(cp, store_tail ? s : zadd(s, zld(cp)));
    }
  }
}

// ---- rank-1 (K = 1) ---------------------------------------------------------------------
enum class zk1_form { sep, fused };

// C := alpha*x^*y^ + beta*C (x^, y^ conjugated for a letter other than
// N, n, T, t): the complex rank-1 reference (rank1_complex_ref.h) with the
// element first in every row step. t_j = alpha*y^_j with s = y_j, f = alpha
// (s = alpha, f = y^_j when y is conjugated); rows: s = x^_i, f = t_j;
// beta*C: s = C, f = beta; the two products of the general case added last,
// C's term first.
template <zk1_form F>
void zgemm_k1_ref(char ta, char tb, int64_t m, int64_t n, zval alpha, const double* x,
                  int64_t incx, const double* y, int64_t incy, zval beta, double* c,
                  int64_t ldc) {
  auto plain = [](char l) { return l == 'N' || l == 'n' || l == 'T' || l == 't'; };
  const double av[2] = {alpha.re, alpha.im}, bv[2] = {beta.re, beta.im};
  gemm_k1c_ref<double>(F == zk1_form::fused ? cxref::form::fused : cxref::form::sep,
                       [](int64_t, int64_t, k1c_case, bool, const double*) { return 0; }, true,
                       !plain(ta), !plain(tb), m, n, av, x, incx, y, incy, bv, c, ldc);
}

}  // namespace ref
}  // namespace qvn

// Scalar reference programs of the ZGEMV variants.
//
// Each variant fixes its arithmetic to the last bit: which products of a
// complex multiplication are rounded, which are fused, which partial sum every
// term joins and how partial sums are combined. The programs below perform
// exactly those roundings element by element in plain C++ (every `+`, `-`, `*`
// rounds on its own; a fused step is written std::fma) and are the yardstick
// the vector members are compared with, bit for bit. Baseline code: no CPU
// target, usable by tests.
//
// Arithmetic forms:
//   sep    four separately rounded products, one rounded addition per part
//          (def, cbwr, mc, mc3, avx);
//   split  one rounded cross product and one fused step per part, the split
//          operand u giving (fma(ur, vr, -(ui*vi)), fma(ur, vi, ui*vr))
//          (avx2, avx512, avx512_tkr).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace qvn {
namespace ref {

struct zd {
  double re, im;
};

// Elements are read by bytes: the buffered roads accept arrays that are not
// even 8-byte aligned.
inline double zrd(const double* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline zd zld(const double* p) { return {zrd(p), zrd(p + 1)}; }
inline void zst(double* p, zd v) {
  std::memcpy(p, &v.re, sizeof(double));
  std::memcpy(p + 1, &v.im, sizeof(double));
}
inline zd zadd(zd a, zd b) { return {a.re + b.re, a.im + b.im}; }
inline zd zconj(zd a) { return {a.re, -a.im}; }
inline zd zmul_sep(zd a, zd b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline zd zmul_split(zd u, zd v) {
  return {std::fma(u.re, v.re, -(u.im * v.im)), std::fma(u.re, v.im, u.im * v.re)};
}

enum zop : int { zop_n, zop_t, zop_c };

// One call's arguments after the head: logical element k of x is x[k].
struct zcall {
  zop op;
  int64_t m, n, lda, incx, incy, lenx, leny;
  zd alpha, beta;
  const double* a;
  const double* x0;  // logical element 0
  double* y0;
  zd x(int64_t k) const { return zld(x0 + 2 * k * incx); }
  double* yp(int64_t k) const { return y0 + 2 * k * incy; }
  zd at(int64_t i, int64_t j) const { return zld(a + 2 * (i + j * lda)); }
};

// The head every variant runs (decode, quick returns, beta pass). Returns
// false when nothing is left to do. Split selects the beta product form.
inline bool zref_head(const char* trans, const int64_t* m, const int64_t* n, const double* alpha,
                      const double* a, const int64_t* lda, const double* x, const int64_t* incx,
                      const double* beta, double* y, const int64_t* incy, bool split, zcall* c) {
  const char t = *trans;
  c->op = (t == 'N' || t == 'n') ? zop_n : (t == 'T' || t == 't') ? zop_t : zop_c;
  c->m = *m;
  if (c->m == 0) return false;
  c->n = *n;
  if (c->n == 0) return false;
  c->alpha = zld(alpha);
  c->beta = zld(beta);
  const bool alpha0 = c->alpha.re == 0.0 && c->alpha.im == 0.0;
  const bool beta1 = c->beta.re == 1.0 && c->beta.im == 0.0;
  const bool beta0 = c->beta.re == 0.0 && c->beta.im == 0.0;
  if (alpha0 && beta1) return false;
  c->lda = *lda;
  c->incx = *incx;
  c->incy = *incy;
  c->lenx = c->op == zop_n ? c->n : c->m;
  c->leny = c->op == zop_n ? c->m : c->n;
  c->a = a;
  c->x0 = x + 2 * (c->incx < 0 ? (1 - c->lenx) * c->incx : 0);
  c->y0 = y + 2 * (c->incy < 0 ? (1 - c->leny) * c->incy : 0);
  if (!beta1) {
    for (int64_t k = 0; k < c->leny; ++k) {
      double* p = c->yp(k);
      zst(p, beta0 ? zd{0.0, 0.0} : split ? zmul_split(zld(p), c->beta) : zmul_sep(zld(p), c->beta));
    }
  }
  return !alpha0;
}

// ---- op N ------------------------------------------------------------------

// Running form: y(i) gains its terms one column at a time, t(j) = x(j)*alpha
// and the term A(i,j)*t(j), both in the given product form (sep, or split with
// x and A as split operands).
inline void zref_n_running(const zcall& c, bool split) {
  for (int64_t j = 0; j < c.n; ++j) {
    const zd t = split ? zmul_split(c.x(j), c.alpha) : zmul_sep(c.x(j), c.alpha);
    for (int64_t i = 0; i < c.m; ++i) {
      const zd p = split ? zmul_split(c.at(i, j), t) : zmul_sep(c.at(i, j), t);
      zst(c.yp(i), zadd(zld(c.yp(i)), p));
    }
  }
}

// Grouped form of the SSE3 N kernels on contiguous x and y: columns in groups
// of 4, 2, 1, each group's terms of one row summed across the group before
// they meet y. kcase 1..4 are the four orders chosen by the alignment of y and
// A (1: both 16-byte aligned; 2: y aligned, A not; 3: y and A 8 bytes off;
// 4: y 8 bytes off, A aligned); the avx and mc3 kernels always run case 1.
inline void zref_kernel_n_grouped(int64_t m, int64_t n, zd al, const double* a, int64_t lda,
                                  const double* x, double* y, int kcase) {
  auto A = [&](int64_t i, int64_t j) { return zld(a + 2 * (i + j * lda)); };
  for (int64_t j0 = 0; j0 < n;) {
    const int64_t g = n - j0 >= 4 ? 4 : n - j0 >= 2 ? 2 : 1;
    double tr[4], ti[4], nn[4];
    for (int64_t k = 0; k < g; ++k) {
      const zd xv = zld(x + 2 * (j0 + k));
      tr[k] = xv.re * al.re - xv.im * al.im;
      ti[k] = xv.re * al.im + xv.im * al.re;
      nn[k] = 0.0 - ti[k];
    }
    auto ar = [&](int64_t i, int64_t k) { return A(i, j0 + k).re; };
    auto ai = [&](int64_t i, int64_t k) { return A(i, j0 + k).im; };
    if (kcase == 1 || kcase == 2) {
      for (int64_t i = 0; i < m; ++i) {
        zd yv = zld(y + 2 * i);
        const bool tail = i >= m - m % 4;
        if (kcase == 1) {
          double RR = ar(i, 0) * tr[0], IN = ai(i, 0) * nn[0], IR = ai(i, 0) * tr[0],
                 RI = ar(i, 0) * ti[0];
          const int64_t last = (g == 4 && tail) ? 3 : g;  // columns in RR', IR'
          for (int64_t k = 1; k < last; ++k) {
            RR = RR + ar(i, k) * tr[k];
            IR = IR + ai(i, k) * tr[k];
          }
          for (int64_t k = 1; k < g; ++k) {
            IN = IN + ai(i, k) * nn[k];
            RI = RI + ar(i, k) * ti[k];
          }
          if (g == 4 && !tail) {
            yv = {RR + (IN + yv.re), IR + (RI + yv.im)};
          } else if (g == 4) {
            yv = {((ar(i, 3) * tr[3] + yv.re) + RR) + IN, ((ai(i, 3) * tr[3] + yv.im) + IR) + RI};
          } else {
            yv = {(RR + yv.re) + IN, (IR + yv.im) + RI};
          }
        } else if (g == 1) {
          yv = {(ai(i, 0) * nn[0] + yv.re) + ar(i, 0) * tr[0],
                (ai(i, 0) * tr[0] + yv.im) + ar(i, 0) * ti[0]};
        } else {
          double sr = (ar(i, 0) * tr[0] + yv.re) + ai(i, 0) * nn[0];
          double si = (ar(i, 0) * ti[0] + yv.im) + ai(i, 0) * tr[0];
          const bool swap3 = g == 4 && !tail && i % 4 == 3;
          for (int64_t k = 1; k < g; ++k) {
            if (k == 3 && swap3) {
              sr = ai(i, k) * nn[k] + (ar(i, k) * tr[k] + sr);
              si = ai(i, k) * tr[k] + (ar(i, k) * ti[k] + si);
            } else {
              sr = ar(i, k) * tr[k] + (ai(i, k) * nn[k] + sr);
              si = ar(i, k) * ti[k] + (ai(i, k) * tr[k] + si);
            }
          }
          yv = {sr, si};
        }
        zst(y + 2 * i, yv);
      }
    } else {
      // Straddled pairs: pair p holds the imaginary part of y(p) (row p) and
      // the real part of y(p + 1) (row p + 1).
      double RR = 0, II = 0;
      for (int64_t k = 0; k < g; ++k) {
        RR = k ? RR + ar(0, k) * tr[k] : ar(0, 0) * tr[0];
        II = k ? II + ai(0, k) * ti[k] : ai(0, 0) * ti[0];
      }
      const double y0r = (RR - II) + zrd(y);
      for (int64_t p = 0; p + 1 < m; ++p) {
        double si = zrd(y + 2 * p + 1), sr = zrd(y + 2 * p + 2);
        const int64_t q = p + 1;
        const bool tail4 = kcase == 4 && g == 4 && p >= (m - 1) - (m - 1) % 4;
        if (tail4) {
          double wr = ar(q, 0) * tr[0] + ai(q, 0) * nn[0];
          double wi = ar(p, 0) * ti[0] + ai(p, 0) * tr[0];
          for (int64_t k = 1; k < 3; ++k) {
            wr = ar(q, k) * tr[k] + (ai(q, k) * nn[k] + wr);
            wi = ar(p, k) * ti[k] + (ai(p, k) * tr[k] + wi);
          }
          sr = ar(q, 3) * tr[3] + ((ai(q, 3) * nn[3] + wr) + sr);
          si = ar(p, 3) * ti[3] + ((ai(p, 3) * tr[3] + wi) + si);
        } else {
          for (int64_t k = 0; k < g; ++k) {
            sr = ar(q, k) * tr[k] + (ai(q, k) * nn[k] + sr);
            si = kcase == 3 ? ai(p, k) * tr[k] + (ar(p, k) * ti[k] + si)
                            : ar(p, k) * ti[k] + (ai(p, k) * tr[k] + si);
          }
        }
        zst(y + 2 * p, {zrd(y + 2 * p), si});
        zst(y + 2 * q, {sr, zrd(y + 2 * q + 1)});
      }
      double RI = 0, IR = 0;
      for (int64_t k = 0; k < g; ++k) {
        RI = k ? RI + ar(m - 1, k) * ti[k] : ar(m - 1, 0) * ti[0];
        IR = k ? IR + ai(m - 1, k) * tr[k] : ai(m - 1, 0) * tr[0];
      }
      const double ylast = (RI + IR) + zrd(y + 2 * (m - 1) + 1);
      zst(y, {y0r, zrd(y + 1)});
      zst(y + 2 * (m - 1), {zrd(y + 2 * (m - 1)), ylast});
    }
    j0 += g;
  }
}

// ---- op T and C -----------------------------------------------------------

// Separate column sums (def, cbwr, mc, mc3, avx): four sums per column, each
// starting from row 0's product, combined once, times alpha, added to y; one
// such addition per row block of `rb` rows.
inline void zref_tc_sums(const zcall& c, int64_t rb) {
  const bool conj = c.op == zop_c;
  for (int64_t j = 0; j < c.n; ++j) {
    for (int64_t r0 = 0; r0 < c.m; r0 += rb) {
      const int64_t r1 = r0 + rb < c.m ? r0 + rb : c.m;
      double rr = 0, ii = 0, ri = 0, ir = 0;
      for (int64_t i = r0; i < r1; ++i) {
        const zd av = c.at(i, j), xv = c.x(i);
        if (i == r0) {
          rr = av.re * xv.re, ii = av.im * xv.im, ri = av.re * xv.im, ir = av.im * xv.re;
        } else {
          rr = rr + av.re * xv.re, ii = ii + av.im * xv.im;
          ri = ri + av.re * xv.im, ir = ir + av.im * xv.re;
        }
      }
      const zd d = conj ? zd{rr + ii, ri - ir} : zd{rr - ii, ri + ir};
      zst(c.yp(j), zadd(zld(c.yp(j)), zmul_sep(d, c.alpha)));
    }
  }
}

// Lane sums of the FMA variants: terms p(i) = x(i)*A(i,j) (x split; conj(A)
// for op C) gathered by a lane plan.
#include "blas2/gemv/zgemv_plan.inc"

template <class Term>
inline zd zref_lane_dot(int64_t rows, zlane_plan pl, Term term) {
  zd acc[8];
  for (auto& v : acc) v = {0.0, 0.0};
  for (int64_t i = 0; i < pl.cover; ++i) acc[i % pl.lanes] = zadd(acc[i % pl.lanes], term(i));
  if (pl.tail == ztail_lanes4)
    for (int64_t i = pl.cover; i < rows; ++i)
      acc[(i - pl.cover) % 4] = zadd(acc[(i - pl.cover) % 4], term(i));
  zd s;
  if (pl.lanes == 2) {
    s = zadd(acc[0], acc[1]);
  } else {
    zd q[4];
    for (int l = 0; l < 4; ++l) q[l] = pl.lanes == 8 ? zadd(acc[l], acc[l + 4]) : acc[l];
    s = zadd(zadd(q[0], q[2]), zadd(q[1], q[3]));
  }
  if (pl.tail == ztail_onto_sum) {
    for (int64_t i = pl.cover; i < rows; ++i) s = zadd(s, term(i));
  } else if (pl.tail == ztail_separate) {
    zd r{0.0, 0.0};
    for (int64_t i = pl.cover; i < rows; ++i) r = zadd(r, term(i));
    s = zadd(s, r);
  }
  return s;
}

// The FMA variants' op T/C: per column and row block, the plan the variant
// gives to that column (plan(rows, odd_column, buffered)), then alpha*s
// (alpha split) on the direct road or s*alpha (s split) on the buffered one.
template <class Plan>
inline void zref_tc_lanes(const zcall& c, bool buffered, Plan plan) {
  const int64_t rb = buffered ? 1000 : c.m, cb = buffered ? 128 : c.n;
  const bool conj = c.op == zop_c;
  for (int64_t j = 0; j < c.n; ++j) {
    const int64_t b0 = j - j % cb, nb = (b0 + cb < c.n ? b0 + cb : c.n) - b0;
    const bool odd = nb % 2 == 1 && j == b0 + nb - 1;
    for (int64_t r0 = 0; r0 < c.m; r0 += rb) {
      const int64_t rows = (r0 + rb < c.m ? r0 + rb : c.m) - r0;
      const zd s = zref_lane_dot(rows, plan(rows, odd, buffered), [&](int64_t i) {
        const zd av = c.at(r0 + i, j);
        return zmul_split(c.x(r0 + i), conj ? zconj(av) : av);
      });
      const zd p = buffered ? zmul_split(s, c.alpha) : zmul_split(c.alpha, s);
      zst(c.yp(j), zadd(zld(c.yp(j)), p));
    }
  }
}

}  // namespace ref
}  // namespace qvn

// The ZGEMV members, as templates that each target's translation unit
// instantiates under the members' own names.
//
// Families:
//  - SSE members (def, cbwr, mc, mc3, avx): one complex element per 128-bit
//    register, separately rounded products, no fused step. Column sums for
//    op T/C (zk_tc_sums), a running column update for the baseline op N
//    (zk_n_running), a grouped column update for the mc/mc3/avx op N
//    (zk_n_grouped, four association orders chosen by alignment).
//  - FMA members (avx2, avx512, avx512_tkr): split products, lane-sum dot
//    products by a lane plan (zgemv_plan.inc), no kernels of their own.
// The scalar reference of every form is in zgemv_ref.h; tests hold the two
// equal bit for bit.
//
// Bounds: no load or store reaches outside A, x or y. Where the original
// design reads the neighbouring 8 bytes of an end element, the ends are read
// as single doubles here; the values used are the same.
#pragma once

#include <cstdint>

#include "simd/ops_zgemv.h"

QVN_TARGET_NS_BEGIN
namespace zgemv_impl {

using namespace ::qvn::QVN_CPU_TARGET::simd;

#include "blas2/gemv/zgemv_plan.inc"

enum zop : int { zop_n, zop_t, zop_c };

// Block sizes of the buffered roads: 1000 rows by 128 columns.
constexpr int64_t row_block = 1000;
constexpr int64_t col_block = 128;

// ---- head ------------------------------------------------------------------

struct zhead {
  zop op;
  int64_t m, n, lda, incx, incy, lenx, leny;
  const double* x0;  // logical element 0 of x (the highest address for inc < 0)
  double* y0;
};

// Decoding, quick returns and the beta pass every variant runs. Returns false
// when the call is complete (nothing to do, or alpha is zero).
template <bool Split>
inline bool head(const char* trans, const int64_t* m, const int64_t* n, const double* alpha,
                 const int64_t* lda, const double* x, const int64_t* incx, const double* beta,
                 double* y, const int64_t* incy, zhead* h) {
  const char t = *trans;
  h->op = (t == 'N' || t == 'n') ? zop_n : (t == 'T' || t == 't') ? zop_t : zop_c;
  h->m = *m;
  if (h->m == 0) return false;
  h->n = *n;
  if (h->n == 0) return false;
  const double ar = alpha[0], ai = alpha[1], br = beta[0], bi = beta[1];
  const bool alpha0 = ar == 0.0 && ai == 0.0;
  const bool beta1 = br == 1.0 && bi == 0.0;
  const bool beta0 = br == 0.0 && bi == 0.0;
  if (alpha0 && beta1) return false;
  h->lda = *lda;
  h->incx = *incx;
  h->incy = *incy;
  h->lenx = h->op == zop_n ? h->n : h->m;
  h->leny = h->op == zop_n ? h->m : h->n;
  h->x0 = x + 2 * (h->incx < 0 ? (1 - h->lenx) * h->incx : 0);
  h->y0 = y + 2 * (h->incy < 0 ? (1 - h->leny) * h->incy : 0);
  if (!beta1) {
    // Zeroing never reads y, so NaN or infinity there does not survive.
    const f64x2 b = loadu<f64x2>(beta), z = zero<f64x2>();
    const int64_t step = 2 * h->incy;
    double* p = h->y0;
    for (int64_t k = 0; k < h->leny; ++k, p += step) {
#ifdef __FMA__
      const f64x2 v = beta0 ? z : Split ? cmul_split(loadu<f64x2>(p), b) : cmul_sep(loadu<f64x2>(p), b);
#else
      const f64x2 v = beta0 ? z : cmul_sep(loadu<f64x2>(p), b);
#endif
      storeu(p, v);
    }
  }
  return !alpha0;
}

// Gathers `len` elements at stride inc (in elements) into contiguous dst, and
// back.
inline void gather(double* dst, const double* src, int64_t inc, int64_t len) {
  for (int64_t k = 0; k < len; ++k) storeu(dst + 2 * k, loadu<f64x2>(src + 2 * k * inc));
}
inline void scatter(double* dst, int64_t inc, const double* src, int64_t len) {
  for (int64_t k = 0; k < len; ++k) storeu(dst + 2 * k * inc, loadu<f64x2>(src + 2 * k));
}

// ---- SSE column sums (op T and C) --------------------------------------------

// Columns in groups of G sharing each x(i). Per column, P and Q start from
// row 0's products; op T: P = (Σ ar*xr, Σ ar*xi), Q = (Σ ai*xi, Σ ai*xr),
// d = (P0 - Q0, P1 + Q1); op C swaps which form of x meets ar and ai, and d
// comes out with its halves exchanged. Then y(j) += d*alpha.
template <int G, bool Conj>
inline void tc_group(int64_t m, f64x2 al, const double* a, int64_t lda, const double* x,
                     int64_t incx, double* y, int64_t incy) {
  f64x2 P[G], Q[G];
  const f64x2 x0 = loadu<f64x2>(x), xs0 = swap_pairs(x0);
  for (int k = 0; k < G; ++k) {
    const f64x2 av = loadu<f64x2>(a + 2 * k * lda);
    P[k] = mul(dup_re(av), Conj ? xs0 : x0);
    Q[k] = mul(dup_im(av), Conj ? x0 : xs0);
  }
  const double* xp = x;
  for (int64_t i = 1; i < m; ++i) {
    xp += 2 * incx;
    const f64x2 xv = loadu<f64x2>(xp), xs = swap_pairs(xv);
    for (int k = 0; k < G; ++k) {
      const f64x2 av = loadu<f64x2>(a + 2 * (i + k * lda));
      P[k] = add(P[k], mul(dup_re(av), Conj ? xs : xv));
      Q[k] = add(Q[k], mul(dup_im(av), Conj ? xv : xs));
    }
  }
  for (int k = 0; k < G; ++k) {
    const f64x2 s = addsub(P[k], Q[k]);
    const f64x2 d = Conj ? swap_pairs(s) : s;
    double* yp = y + 2 * k * incy;
    storeu(yp, add(loadu<f64x2>(yp), cmul_sep(d, al)));
  }
}

template <bool Conj>
inline void zk_tc_sums(int64_t m, int64_t n, const double* alpha, const double* a, int64_t lda,
                       const double* x, int64_t incx, double* y, int64_t incy) {
  const f64x2 al = loadu<f64x2>(alpha);
  int64_t j = 0;
  for (; n - j >= 4; j += 4) tc_group<4, Conj>(m, al, a + 2 * j * lda, lda, x, incx, y + 2 * j * incy, incy);
  if (n - j >= 2) {
    tc_group<2, Conj>(m, al, a + 2 * j * lda, lda, x, incx, y + 2 * j * incy, incy);
    j += 2;
  }
  if (n - j == 1) tc_group<1, Conj>(m, al, a + 2 * j * lda, lda, x, incx, y + 2 * j * incy, incy);
}

// ---- SSE running update (baseline op N) ---------------------------------------

// t(j) = x(j)*alpha once per column; every y(i) gains A(i,j)*t(j) one column
// at a time in column order (groups of G columns share each y(i) access).
template <int G>
inline void n_running_group(int64_t m, f64x2 al, const double* a, int64_t lda, const double* x,
                            int64_t incx, double* y, int64_t incy) {
  f64x2 t[G];
  for (int k = 0; k < G; ++k) t[k] = cmul_sep(loadu<f64x2>(x + 2 * k * incx), al);
  double* yp = y;
  for (int64_t i = 0; i < m; ++i, yp += 2 * incy) {
    f64x2 v = loadu<f64x2>(yp);
    for (int k = 0; k < G; ++k) v = add(v, cmul_sep(loadu<f64x2>(a + 2 * (i + k * lda)), t[k]));
    storeu(yp, v);
  }
}

inline void zk_n_running(int64_t m, int64_t n, const double* alpha, const double* a, int64_t lda,
                         const double* x, int64_t incx, double* y, int64_t incy) {
  const f64x2 al = loadu<f64x2>(alpha);
  int64_t j = 0;
  for (; n - j >= 4; j += 4) n_running_group<4>(m, al, a + 2 * j * lda, lda, x + 2 * j * incx, incx, y, incy);
  if (n - j >= 2) {
    n_running_group<2>(m, al, a + 2 * j * lda, lda, x + 2 * j * incx, incx, y, incy);
    j += 2;
  }
  if (n - j == 1) n_running_group<1>(m, al, a + 2 * j * lda, lda, x + 2 * j * incx, incx, y, incy);
}

// ---- SSE grouped update (mc, mc3, avx op N) -----------------------------------
//
// Columns in groups of 4, 2, 1; t(j) = x(j)*alpha and n(j) = 0 - ti(j). The
// terms of one row are summed across the group before they meet y; the order
// of those additions depends on the case:
//   1  y and A 16-byte aligned (and always for mc3/avx): Sr = Σ a*(tr, tr),
//      Si = Σ a*(ti, n) swapped; y = Sr + (Si + y) in the 8/4-row steps of a
//      group of 4, ((a3*(tr3, tr3) + y) + Sr') + Si in its last m mod 4 rows,
//      (Sr + y) + Si in a group of 2, (a0*(tr0, tr0) + y) + Si for one column;
//   2  y aligned, A not: s = (ar0*(tr, ti) + y) + ai0*(n, tr), then
//      s = ar*(tr, ti) + (ai*(n, tr) + s); the last row of each step of four
//      adds its fourth column the other way round;
//   3, 4  y 8 bytes off: straddled pairs (imaginary part of y(p), real part
//      of y(p + 1)), with the real part of y(0) and the imaginary part of
//      y(m - 1) done alone.
template <int G>
struct n_cols {
  f64x2 trr[G], tin[G], ttr[G], tnt[G], ttt[G];  // (tr,tr) (ti,n) (tr,ti) (n,tr) (ti,tr)
  f64x2 tn[G];                                   // (tr, n)
  const double* col[G];
};

template <int G>
inline void n_cols_init(n_cols<G>* c, f64x2 al, const double* a, int64_t lda, const double* x) {
  for (int k = 0; k < G; ++k) {
    const f64x2 t = cmul_sep(zload(x + 2 * k), al);
    const double tr = lane0(t), ti = lane1(t), nn = 0.0 - ti;
    c->trr[k] = pair(tr, tr);
    c->tin[k] = pair(ti, nn);
    c->ttr[k] = pair(tr, ti);
    c->tnt[k] = pair(nn, tr);
    c->ttt[k] = pair(ti, tr);
    c->tn[k] = pair(tr, nn);
    c->col[k] = a + 2 * k * lda;
  }
}

template <int G>
inline void n_case12(int64_t m, const n_cols<G>& c, double* y, bool case1) {
  const int64_t full = m - m % 4;
  for (int64_t i = 0; i < m; ++i) {
    f64x2 v = loadu<f64x2>(y + 2 * i);
    f64x2 av[G];
    for (int k = 0; k < G; ++k) av[k] = loadu<f64x2>(c.col[k] + 2 * i);
    if (case1) {
      const bool tail = G == 4 && i >= full;
      f64x2 si = mul(av[0], c.tin[0]);
      for (int k = 1; k < G; ++k) si = add(si, mul(av[k], c.tin[k]));
      si = swap_pairs(si);
      f64x2 sr = mul(av[0], c.trr[0]);
      for (int k = 1; k < (tail ? 3 : G); ++k) sr = add(sr, mul(av[k], c.trr[k]));
      if (G == 4 && !tail) v = add(sr, add(si, v));
      else if (G == 4) v = add(add(add(mul(av[3], c.trr[3]), v), sr), si);
      else if (G == 2) v = add(add(sr, v), si);
      else v = add(add(mul(av[0], c.trr[0]), v), si);
    } else if (G == 1) {
      v = add(add(mul(dup_im(av[0]), c.tnt[0]), v), mul(dup_re(av[0]), c.ttr[0]));
    } else {
      const bool swap3 = G == 4 && i < full && i % 4 == 3;
      v = add(add(mul(dup_re(av[0]), c.ttr[0]), v), mul(dup_im(av[0]), c.tnt[0]));
      for (int k = 1; k < G; ++k) {
        const f64x2 pr = mul(dup_re(av[k]), c.ttr[k]), pi = mul(dup_im(av[k]), c.tnt[k]);
        v = (k == 3 && swap3) ? add(pi, add(pr, v)) : add(pr, add(pi, v));
      }
    }
    storeu(y + 2 * i, v);
  }
}

template <int G>
inline void n_case34(int64_t m, const n_cols<G>& c, double* y, bool case3) {
  // Real part of y(0) alone: (RR - II) + yr over row 0.
  f64x2 w = mul(loadu<f64x2>(c.col[0]), c.ttr[0]);
  for (int k = 1; k < G; ++k) w = add(w, mul(loadu<f64x2>(c.col[k]), c.ttr[k]));
  const double y0r = (lane0(w) - lane1(w)) + ld1(y);
  const int64_t full = (m - 1) - (m - 1) % 4;
  for (int64_t p = 0; p + 1 < m; ++p) {
    f64x2 s = loadu<f64x2>(y + 2 * p + 1);  // (yi(p), yr(p + 1))
    if (case3) {
      for (int k = 0; k < G; ++k) {
        const double* q = c.col[k] + 2 * p;
        const f64x2 p1 = loadu<f64x2>(q + 1), p2 = pair(ld1(q), ld1(q + 3));
        s = add(mul(p1, c.trr[k]), add(mul(p2, c.tin[k]), s));
      }
    } else {
      f64x2 re[G], im[G];  // (ar(p), ar(p + 1)), (ai(p), ai(p + 1))
      for (int k = 0; k < G; ++k) {
        const double* q = c.col[k] + 2 * p;
        re[k] = pair(ld1(q), ld1(q + 2));
        im[k] = pair(ld1(q + 1), ld1(q + 3));
      }
      if (G == 4 && p >= full) {
        f64x2 acc = add(mul(re[0], c.ttt[0]), mul(im[0], c.tn[0]));
        for (int k = 1; k < 3; ++k) acc = add(mul(re[k], c.ttt[k]), add(mul(im[k], c.tn[k]), acc));
        s = add(mul(re[3], c.ttt[3]), add(add(mul(im[3], c.tn[3]), acc), s));
      } else {
        for (int k = 0; k < G; ++k) s = add(mul(re[k], c.ttt[k]), add(mul(im[k], c.tn[k]), s));
      }
    }
    storeu(y + 2 * p + 1, s);
  }
  // Imaginary part of y(m - 1) alone: (RI + IR) + yi over row m - 1.
  w = mul(loadu<f64x2>(c.col[0] + 2 * (m - 1)), c.ttt[0]);
  for (int k = 1; k < G; ++k) w = add(w, mul(loadu<f64x2>(c.col[k] + 2 * (m - 1)), c.ttt[k]));
  st1(y + 2 * (m - 1) + 1, (lane0(w) + lane1(w)) + ld1(y + 2 * (m - 1) + 1));
  st1(y, y0r);
}

template <int G>
inline void n_grouped_group(int64_t m, f64x2 al, const double* a, int64_t lda, const double* x,
                            double* y, int kcase) {
  n_cols<G> c;
  n_cols_init<G>(&c, al, a, lda, x);
  if (kcase <= 2) n_case12<G>(m, c, y, kcase == 1);
  else n_case34<G>(m, c, y, kcase == 3);
}

// kcase 0 chooses by alignment (mc); 1..4 forces a case (mc3 and avx: 1).
inline void zk_n_grouped(int64_t m, int64_t n, const double* alpha, const double* a, int64_t lda,
                         const double* x, double* y, int kcase) {
  if (m <= 0 || n <= 0) return;
  if (kcase == 0) {
    const bool y16 = reinterpret_cast<uintptr_t>(y) % 16 == 0;
    const bool a16 = reinterpret_cast<uintptr_t>(a) % 16 == 0;
    kcase = y16 ? (a16 ? 1 : 2) : (a16 ? 4 : 3);
  }
  const f64x2 al = loadu<f64x2>(alpha);
  int64_t j = 0;
  for (; n - j >= 4; j += 4) n_grouped_group<4>(m, al, a + 2 * j * lda, lda, x + 2 * j, y, kcase);
  if (n - j >= 2) {
    n_grouped_group<2>(m, al, a + 2 * j * lda, lda, x + 2 * j, y, kcase);
    j += 2;
  }
  if (n - j == 1) n_grouped_group<1>(m, al, a + 2 * j * lda, lda, x + 2 * j, y, kcase);
}

// ---- SSE drivers ----------------------------------------------------------------

// The six kernels of the baseline drivers (11-argument form).
struct base_kernels {
  void (*n_unit)(const char*, const int64_t*, const int64_t*, const double*, const double*,
                 const int64_t*, const double*, const int64_t*, const double*, double*, const int64_t*);
  decltype(n_unit) t_unit, c_unit, n_strided, t_strided, c_strided;
};

template <zop Op>
inline void base_kernel(const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                        const int64_t* lda, const double* x, const int64_t* incx, double* y,
                        const int64_t* incy) {
  if (Op == zop_n) zk_n_running(*m, *n, alpha, a, *lda, x, *incx, y, *incy);
  else zk_tc_sums<Op == zop_c>(*m, *n, alpha, a, *lda, x, *incx, y, *incy);
}

inline void base_driver(const char* trans, const int64_t* m, const int64_t* n, const double* alpha,
                        const double* a, const int64_t* lda, const double* x, const int64_t* incx,
                        const double* beta, double* y, const int64_t* incy, const base_kernels& k) {
  static constexpr int64_t one = 1;
  static constexpr double cone[2] = {1.0, 0.0};
  zhead h;
  if (!head<false>(trans, m, n, alpha, lda, x, incx, beta, y, incy, &h)) return;
  if (h.incx == 1 && h.incy == 1) {
    auto f = h.op == zop_n ? k.n_unit : h.op == zop_t ? k.t_unit : k.c_unit;
    f(trans, m, n, alpha, a, lda, x, &one, cone, y, &one);
  } else {
    auto f = h.op == zop_n ? k.n_strided : h.op == zop_t ? k.t_strided : k.c_strided;
    f(trans, m, n, alpha, a, lda, h.x0, incx, cone, h.y0, incy);
  }
}

// The three 7-argument kernels of the mc, mc3 and avx drivers.
using kernel7 = void (*)(const int64_t*, const int64_t*, const double*, const double*, const int64_t*,
                         const double*, double*);
struct block_kernels {
  kernel7 n, t, c;
};

// Head, beta pass, then the direct road (one kernel call on the caller's
// arrays) or the buffered road (column blocks outside, row blocks inside,
// the block's pieces of x and y gathered into stack buffers).
template <class DirectOk>
inline void block_driver(const char* trans, const int64_t* m, const int64_t* n, const double* alpha,
                         const double* a, const int64_t* lda, const double* x, const int64_t* incx,
                         const double* beta, double* y, const int64_t* incy, const block_kernels& k,
                         DirectOk direct_ok) {
  zhead h;
  if (!head<false>(trans, m, n, alpha, lda, x, incx, beta, y, incy, &h)) return;
  const kernel7 f = h.op == zop_n ? k.n : h.op == zop_t ? k.t : k.c;
  if (direct_ok(h, a, x, y)) {
    f(m, n, alpha, a, lda, x, y);
    return;
  }
  alignas(64) double cbuf[2 * col_block];
  alignas(64) double rbuf[2 * row_block];
  const bool opn = h.op == zop_n;
  for (int64_t c0 = 0; c0 < h.n; c0 += col_block) {
    int64_t nb = h.n - c0 < col_block ? h.n - c0 : col_block;
    if (opn) gather(cbuf, h.x0 + 2 * c0 * h.incx, h.incx, nb);
    else gather(cbuf, h.y0 + 2 * c0 * h.incy, h.incy, nb);
    for (int64_t r0 = 0; r0 < h.m; r0 += row_block) {
      int64_t mb = h.m - r0 < row_block ? h.m - r0 : row_block;
      const double* ab = a + 2 * (r0 + c0 * h.lda);
      if (opn) {
        gather(rbuf, h.y0 + 2 * r0 * h.incy, h.incy, mb);
        f(&mb, &nb, alpha, ab, lda, cbuf, rbuf);
        scatter(h.y0 + 2 * r0 * h.incy, h.incy, rbuf, mb);
      } else {
        gather(rbuf, h.x0 + 2 * r0 * h.incx, h.incx, mb);
        f(&mb, &nb, alpha, ab, lda, rbuf, cbuf);
      }
    }
    if (!opn) scatter(h.y0 + 2 * c0 * h.incy, h.incy, cbuf, nb);
  }
}

#ifdef __FMA__
// ---- FMA members -------------------------------------------------------------

// V holds E = V::lanes / 2 complex elements. Whole registers of the
// contiguous column, and a masked register for its last 1..E-1 elements.
template <class V>
inline V zrows(const double* p, int64_t k) {
  return k >= V::lanes / 2 ? loadu<V>(p) : load_partial<V>(p, 2 * k);
}

// Op N: columns in pairs, then the odd one; t = x*alpha (x split) once per
// column, every y(i) gains A(i,j)*t (A split) one column at a time. Row
// steps never change which term meets y when, so one body serves both
// roads.
template <class V>
inline void fma_n(int64_t m, int64_t n, f64x2 al, const double* a, int64_t lda, const double* x,
                  int64_t incx, double* y) {
  constexpr int64_t E = V::lanes / 2;
  int64_t j = 0;
  for (; j + 2 <= n; j += 2) {
    const f64x2 t0 = cmul_split(loadu<f64x2>(x + 2 * j * incx), al);
    const f64x2 t1 = cmul_split(loadu<f64x2>(x + 2 * (j + 1) * incx), al);
    const V v0 = broadcast_pair<V>(lane0(t0), lane1(t0)), v1 = broadcast_pair<V>(lane0(t1), lane1(t1));
    const double* c0 = a + 2 * j * lda;
    const double* c1 = c0 + 2 * lda;
    for (int64_t i = 0; i < m; i += E) {
      const int64_t k = m - i < E ? m - i : E;
      V s = add(zrows<V>(y + 2 * i, k), cmul_split(zrows<V>(c0 + 2 * i, k), v0));
      s = add(s, cmul_split(zrows<V>(c1 + 2 * i, k), v1));
      if (k == E) storeu(y + 2 * i, s);
      else store_partial(y + 2 * i, s, 2 * k);
    }
  }
  if (j < n) {
    const f64x2 t = cmul_split(loadu<f64x2>(x + 2 * j * incx), al);
    const V v = broadcast_pair<V>(lane0(t), lane1(t));
    const double* c0 = a + 2 * j * lda;
    for (int64_t i = 0; i < m; i += E) {
      const int64_t k = m - i < E ? m - i : E;
      const V s = add(zrows<V>(y + 2 * i, k), cmul_split(zrows<V>(c0 + 2 * i, k), v));
      if (k == E) storeu(y + 2 * i, s);
      else store_partial(y + 2 * i, s, 2 * k);
    }
  }
}

// Reduces a register of E elements: E = 2: L0 + L1; E = 4: (S0 + S2) + (S1 + S3).
inline f64x2 zreduce(f64x2 v) { return v; }
#ifdef __AVX__
inline f64x2 zreduce(f64x4 v) { return add(elem0(v), elem1(v)); }
#endif
#ifdef __AVX512F__
inline f64x2 zreduce(f64x8 v) { return zreduce(add(half0(v), half1(v))); }
#endif

// The dot products of NC adjacent columns over `rows` rows of contiguous x,
// terms x(i)*A(i,j) (x split; conj(A) for op C), gathered by the plan.
template <class V, int NC, bool Conj>
inline void fma_dot(int64_t rows, zlane_plan pl, const double* a, int64_t lda, const double* x,
                    f64x2* s) {
  constexpr int64_t E = V::lanes / 2;
  const int na = static_cast<int>(pl.lanes / E);  // accumulators per column: 1 or 2
  V acc[NC][2];
  for (int c = 0; c < NC; ++c) acc[c][0] = acc[c][1] = zero<V>();
  auto term = [&](int c, int64_t i, int64_t k) {
    const V av = zrows<V>(a + 2 * (i + c * lda), k);
    return cmul_split(zrows<V>(x + 2 * i, k), Conj ? conj(av) : av);
  };
  for (int64_t i = 0; i < pl.cover; i += pl.lanes)
    for (int q = 0; q < na; ++q)
      for (int c = 0; c < NC; ++c) acc[c][q] = add(acc[c][q], term(c, i + q * E, E));
  if (pl.tail == ztail_lanes4) {
    for (int64_t i = pl.cover; i < rows; i += E) {
      const int64_t k = rows - i < E ? rows - i : E;
      for (int c = 0; c < NC; ++c) {
#ifdef __AVX512F__
        if (k < E) {
          acc[c][0] = add_lead(acc[c][0], term(c, i, k), 2 * k);
          continue;
        }
#endif
        acc[c][0] = add(acc[c][0], term(c, i, k));
      }
    }
  }
  for (int c = 0; c < NC; ++c) {
    s[c] = zreduce(na == 2 ? add(acc[c][0], acc[c][1]) : acc[c][0]);
    f64x2 r = zero<f64x2>();
    for (int64_t i = pl.cover; pl.tail != ztail_lanes4 && i < rows; ++i) {
      const f64x2 av = loadu<f64x2>(a + 2 * (i + c * lda));
      const f64x2 p = cmul_split(loadu<f64x2>(x + 2 * i), Conj ? conj(av) : av);
      if (pl.tail == ztail_onto_sum) s[c] = add(s[c], p);
      else r = add(r, p);
    }
    if (pl.tail == ztail_separate) s[c] = add(s[c], r);
  }
}

using plan_fn = zlane_plan (*)(int64_t rows, bool odd, bool buffered);

// Op T/C over `rows` rows and `ncols` columns: pairs, then the odd column;
// y(j) += alpha*s (alpha split) on the direct road, s*alpha (s split) on the
// buffered one.
template <class V, bool Conj>
inline void fma_tc(int64_t rows, int64_t ncols, f64x2 al, const double* a, int64_t lda,
                   const double* x, double* y, int64_t incy, bool buffered, plan_fn plan) {
  f64x2 s[2];
  int64_t j = 0;
  auto update = [&](int64_t jj, f64x2 sv) {
    double* yp = y + 2 * jj * incy;
    storeu(yp, add(loadu<f64x2>(yp), buffered ? cmul_split(sv, al) : cmul_split(al, sv)));
  };
  for (; j + 2 <= ncols; j += 2) {
    fma_dot<V, 2, Conj>(rows, plan(rows, false, buffered), a + 2 * j * lda, lda, x, s);
    update(j, s[0]);
    update(j + 1, s[1]);
  }
  if (j < ncols) {
    fma_dot<V, 1, Conj>(rows, plan(rows, true, buffered), a + 2 * j * lda, lda, x, s);
    update(j, s[0]);
  }
}

template <class V>
inline void fma_driver(const char* trans, const int64_t* m, const int64_t* n, const double* alpha,
                       const double* a, const int64_t* lda, const double* x, const int64_t* incx,
                       const double* beta, double* y, const int64_t* incy, plan_fn plan) {
  zhead h;
  if (!head<true>(trans, m, n, alpha, lda, x, incx, beta, y, incy, &h)) return;
  const f64x2 al = loadu<f64x2>(alpha);
  const bool conj = h.op == zop_c;
  if (h.incx == 1 && h.incy == 1) {
    if (h.op == zop_n) fma_n<V>(h.m, h.n, al, a, h.lda, x, 1, y);
    else if (conj) fma_tc<V, true>(h.m, h.n, al, a, h.lda, x, y, 1, false, plan);
    else fma_tc<V, false>(h.m, h.n, al, a, h.lda, x, y, 1, false, plan);
    return;
  }
  alignas(64) double cbuf[2 * col_block];
  alignas(64) double rbuf[2 * row_block];
  const bool opn = h.op == zop_n;
  for (int64_t c0 = 0; c0 < h.n; c0 += col_block) {
    const int64_t nb = h.n - c0 < col_block ? h.n - c0 : col_block;
    if (opn) gather(cbuf, h.x0 + 2 * c0 * h.incx, h.incx, nb);
    else gather(cbuf, h.y0 + 2 * c0 * h.incy, h.incy, nb);
    for (int64_t r0 = 0; r0 < h.m; r0 += row_block) {
      const int64_t mb = h.m - r0 < row_block ? h.m - r0 : row_block;
      const double* ab = a + 2 * (r0 + c0 * h.lda);
      if (opn) {
        gather(rbuf, h.y0 + 2 * r0 * h.incy, h.incy, mb);
        fma_n<V>(mb, nb, al, ab, h.lda, cbuf, 1, rbuf);
        scatter(h.y0 + 2 * r0 * h.incy, h.incy, rbuf, mb);
      } else {
        gather(rbuf, h.x0 + 2 * r0 * h.incx, h.incx, mb);
        if (conj) fma_tc<V, true>(mb, nb, al, ab, h.lda, rbuf, cbuf, 1, true, plan);
        else fma_tc<V, false>(mb, nb, al, ab, h.lda, rbuf, cbuf, 1, true, plan);
      }
    }
    if (!opn) scatter(h.y0 + 2 * c0 * h.incy, h.incy, cbuf, nb);
  }
}
#endif  // __FMA__

}  // namespace zgemv_impl
QVN_TARGET_NS_END

// ---- member definitions ---------------------------------------------------------
// Expanded in each target's translation unit, inside its namespace, so the
// members carry their own names (zgemv_def, zgemv_kernel_t_unit_cbwr, ...).

#define QVN_ZGEMV_PARAMS                                                                       \
  const char *trans, const int64_t *m, const int64_t *n, const double *alpha, const double *a, \
      const int64_t *lda, const double *x, const int64_t *incx, const double *beta, double *y, \
      const int64_t *incy
#define QVN_ZGEMV_KPARAMS                                                                      \
  const int64_t *m, const int64_t *n, const double *alpha, const double *a, const int64_t *lda, \
      const double *x, double *y

// Baseline driver and its six kernels; def and cbwr are the same code.
#define QVN_ZGEMV_BASE_MEMBERS(sfx)                                                              \
  void zgemv_kernel_n_unit_##sfx(QVN_ZGEMV_PARAMS) {                                             \
    (void)trans, (void)beta, (void)incx, (void)incy;                                             \
    static constexpr int64_t one = 1;                                                            \
    zgemv_impl::base_kernel<zgemv_impl::zop_n>(m, n, alpha, a, lda, x, &one, y, &one);           \
  }                                                                                              \
  void zgemv_kernel_t_unit_##sfx(QVN_ZGEMV_PARAMS) {                                             \
    (void)trans, (void)beta, (void)incx, (void)incy;                                             \
    static constexpr int64_t one = 1;                                                            \
    zgemv_impl::base_kernel<zgemv_impl::zop_t>(m, n, alpha, a, lda, x, &one, y, &one);           \
  }                                                                                              \
  void zgemv_kernel_c_unit_##sfx(QVN_ZGEMV_PARAMS) {                                             \
    (void)trans, (void)beta, (void)incx, (void)incy;                                             \
    static constexpr int64_t one = 1;                                                            \
    zgemv_impl::base_kernel<zgemv_impl::zop_c>(m, n, alpha, a, lda, x, &one, y, &one);           \
  }                                                                                              \
  void zgemv_kernel_n_strided_##sfx(QVN_ZGEMV_PARAMS) {                                          \
    (void)trans, (void)beta;                                                                     \
    zgemv_impl::base_kernel<zgemv_impl::zop_n>(m, n, alpha, a, lda, x, incx, y, incy);           \
  }                                                                                              \
  void zgemv_kernel_t_strided_##sfx(QVN_ZGEMV_PARAMS) {                                          \
    (void)trans, (void)beta;                                                                     \
    zgemv_impl::base_kernel<zgemv_impl::zop_t>(m, n, alpha, a, lda, x, incx, y, incy);           \
  }                                                                                              \
  void zgemv_kernel_c_strided_##sfx(QVN_ZGEMV_PARAMS) {                                          \
    (void)trans, (void)beta;                                                                     \
    zgemv_impl::base_kernel<zgemv_impl::zop_c>(m, n, alpha, a, lda, x, incx, y, incy);           \
  }                                                                                              \
  void zgemv_##sfx(QVN_ZGEMV_PARAMS) {                                                           \
    static constexpr zgemv_impl::base_kernels k = {                                              \
        &zgemv_kernel_n_unit_##sfx,    &zgemv_kernel_t_unit_##sfx,    &zgemv_kernel_c_unit_##sfx, \
        &zgemv_kernel_n_strided_##sfx, &zgemv_kernel_t_strided_##sfx, &zgemv_kernel_c_strided_##sfx}; \
    zgemv_impl::base_driver(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, k);              \
  }

// A driver with three 7-argument kernels (mc, mc3, avx). kcase: 0 lets the N
// kernel choose its order by alignment (mc), 1 fixes the aligned order.
#define QVN_ZGEMV_BLOCK_MEMBERS(sfx, kcase, direct_ok)                                           \
  void zgemv_kernel_n_##sfx(QVN_ZGEMV_KPARAMS) {                                                 \
    zgemv_impl::zk_n_grouped(*m, *n, alpha, a, *lda, x, y, kcase);                               \
  }                                                                                              \
  void zgemv_kernel_t_##sfx(QVN_ZGEMV_KPARAMS) {                                                 \
    zgemv_impl::zk_tc_sums<false>(*m, *n, alpha, a, *lda, x, 1, y, 1);                           \
  }                                                                                              \
  void zgemv_kernel_c_##sfx(QVN_ZGEMV_KPARAMS) {                                                 \
    zgemv_impl::zk_tc_sums<true>(*m, *n, alpha, a, *lda, x, 1, y, 1);                            \
  }                                                                                              \
  void zgemv_##sfx(QVN_ZGEMV_PARAMS) {                                                           \
    static constexpr zgemv_impl::block_kernels k = {&zgemv_kernel_n_##sfx, &zgemv_kernel_t_##sfx, \
                                                    &zgemv_kernel_c_##sfx};                      \
    zgemv_impl::block_driver(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, k, direct_ok);  \
  }

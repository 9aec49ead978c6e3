// Reference programs of the CGEMV members: plain scalar C++ that performs,
// element by element, the exact sequence of roundings each member fixes
// (product forms, which partial sum every product joins, how the partial
// sums are combined, where alpha is applied). One program per arithmetic
// form; each takes the member's own argument list and makes the member's own
// choices (paths, blocks, alignment-dependent lanes), so a test can compare a
// member with its reference bit for bit on any input.
//
// Baseline code (namespace qvn::ref, no CPU target), for tests and for
// baseline callers that need an exact CGEMV.
#pragma once

#include <cmath>
#include <cstdint>

namespace qvn {
namespace ref {

#include "blas2/gemv/gemv_complex.inc"

namespace cgemv_detail {

using C = cx<float>;

inline C a_at(const cgemv_args<float>& c, int64_t i, int64_t j) {
  return cx_at(c.a + 2 * (i + j * c.lda));
}
inline C x_at(const cgemv_args<float>& c, int64_t k) { return cx_at(c.x0 + 2 * k * c.incx); }
inline float* y_at(const cgemv_args<float>& c, int64_t k) { return c.y0 + 2 * k * c.incy; }
inline C a_op(const cgemv_args<float>& c, int64_t i, int64_t j) {
  return c.op == gemv_c ? cx_conj(a_at(c, i, j)) : a_at(c, i, j);
}
inline void y_add(float* p, C v) { cx_put(p, cx_add(cx_at(p), v)); }

// Op N with unfused products: y(i) takes alpha*x(j) times A(i,j) one column
// at a time in the order given.
template <class Order>
inline void n_sep(const cgemv_args<float>& c, Order col_of) {
  for (int64_t s = 0; s < c.n; ++s) {
    const int64_t j = col_of(s);
    const C t = cx_mul_sep(c.alpha, x_at(c, j));
    for (int64_t i = 0; i < c.m; ++i) y_add(y_at(c, i), cx_mul_sep(cx_at(c.a + 2 * (i + j * c.lda)), t));
  }
}
inline void n_sep_in_order(const cgemv_args<float>& c) {
  n_sep(c, [](int64_t s) { return s; });
}

// Two complex lanes of real parts summed separately: P gathers A*xr, Q
// gathers A*xi (both parts of A), from zero. lane_of(o) for row offset o.
struct pq_lanes {
  C p[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
  C q[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
  void add(int l, C a, C x) {
    p[l] = {p[l].re + a.re * x.re, p[l].im + a.im * x.re};
    q[l] = {q[l].re + a.re * x.im, q[l].im + a.im * x.im};
  }
  // Each lane combined into a dot product first, then the two lanes added.
  C total(bool conj) const {
    C w[2];
    for (int l = 0; l < 2; ++l)
      w[l] = conj ? C{p[l].re + q[l].im, q[l].re - p[l].im} : C{p[l].re - q[l].im, p[l].im + q[l].re};
    return cx_add(w[0], w[1]);
  }
};

// Rows [r0, r1) of column j in two lanes; with h = 1 row r0 is set aside
// into lane 0 and the pairs start at r0 + 1.
inline C pq_sweep(const cgemv_args<float>& c, int64_t j, int64_t r0, int64_t r1, int h) {
  pq_lanes s;
  for (int64_t i = r0; i < r1; ++i) {
    const int64_t o = i - r0;
    const int l = h ? (o == 0 ? 0 : static_cast<int>((o - 1) % 2)) : static_cast<int>(o % 2);
    s.add(l, a_at(c, i, j), x_at(c, i));
  }
  return s.total(c.op == gemv_c);
}

// T and C of the SSE3 kernels: alpha times each block's two-lane sum.
inline void t_blocks(const cgemv_args<float>& c, int64_t rows_per_block, int h) {
  for (int64_t j = 0; j < c.n; ++j)
    for (int64_t r0 = 0; r0 < c.m; r0 += rows_per_block) {
      const int64_t r1 = r0 + rows_per_block < c.m ? r0 + rows_per_block : c.m;
      y_add(y_at(c, j), cx_mul_sep(pq_sweep(c, j, r0, r1, h), c.alpha));
    }
}

inline bool start(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                  const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                  const float* beta, float* y, const int64_t* incy, cgemv_args<float>* c,
                  cform vec, cform tail, cform strided, int64_t step) {
  if (!cgemv_head(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, c)) return false;
  if (!c->beta_one) {
    const int64_t whole = c->incy == 1 ? c->leny - c->leny % step : 0;
    for (int64_t k = 0; k < c->leny; ++k) {
      float* p = y_at(*c, k);
      const cform f = c->incy != 1 ? strided : k < whole ? vec : tail;
      if (c->beta_zero) cx_put(p, C{0.0f, 0.0f});
      else if (f == cform::sep) cx_put(p, cx_mul_sep(c->beta, cx_at(p)));
      else if (f == cform::split_u) cx_put(p, cx_mul_split(c->beta, cx_at(p)));
      else cx_put(p, cx_mul_split(cx_at(p), c->beta));
    }
  }
  return !c->alpha_zero;
}

}  // namespace cgemv_detail

#define QVN_CGEMV_REF_PARAMS                                                                  \
  const char *trans, const int64_t *m, const int64_t *n, const float *alpha, const float *a, \
      const int64_t *lda, const float *x, const int64_t *incx, const float *beta, float *y,  \
      const int64_t *incy
#define QVN_CGEMV_REF_ARGS trans, m, n, alpha, a, lda, x, incx, beta, y, incy

// cgemv_def and cgemv_cbwr.
inline void cgemv_base(QVN_CGEMV_REF_PARAMS) {
  using namespace cgemv_detail;
  cgemv_args<float> c;
  if (!start(QVN_CGEMV_REF_ARGS, &c, cform::sep, cform::sep, cform::sep, 1)) return;
  if (c.op == gemv_n) {
    // Steps of 4 columns take them as j+2, j, j+1, j+3.
    const int64_t quads = c.n - c.n % 4;
    n_sep(c, [quads](int64_t s) {
      static constexpr int64_t perm[4] = {2, 0, 1, 3};
      return s < quads ? s - s % 4 + perm[s % 4] : s;
    });
    return;
  }
  const bool conj = c.op == gemv_c;
  for (int64_t j = 0; j < c.n; ++j) {
    // E: row 0, then rows 1, 3, 5, ...; F: +0.0, then rows 2, 4, 6, ...
    float e[4] = {0.0f, 0.0f, 0.0f, 0.0f}, f[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int64_t i = 0; i < c.m; ++i) {
      const C av = a_at(c, i, j), xv = x_at(c, i);
      const float q[4] = {av.re * xv.re, av.im * xv.im, av.re * xv.im, av.im * xv.re};
      for (int k = 0; k < 4; ++k) {
        if (i == 0) e[k] = q[k];
        else if (i % 2 == 1) e[k] = e[k] + q[k];
        else f[k] = f[k] + q[k];
      }
    }
    if (c.m % 2 == 0)
      for (float& v : f) v = v + 0.0f;  // the unpaired last row's empty half
    const float rr = e[0] + f[0], ii = e[1] + f[1], ri = e[2] + f[2], ir = e[3] + f[3];
    const C t = conj ? C{rr + ii, ri - ir} : C{rr - ii, ri + ir};
    y_add(y_at(c, j), cx_mul_sep(c.alpha, t));
  }
}

// cgemv_mc.
inline void cgemv_mc(QVN_CGEMV_REF_PARAMS) {
  using namespace cgemv_detail;
  cgemv_args<float> c;
  if (!start(QVN_CGEMV_REF_ARGS, &c, cform::sep, cform::sep, cform::sep, 1)) return;
  if (c.op == gemv_n) return n_sep_in_order(c);
  const auto addr = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  if (addr(a) % 8 == 0 && addr(x) % 8 == 0 && addr(y) % 8 == 0) {
    const int h = addr(a) % 16 == 8 ? 1 : 0;
    return t_blocks(c, c.incx == 1 && c.incy == 1 ? c.m : 1000, h);
  }
  // The unaligned path: each column by the aligned sweep of its own address.
  for (int64_t j = 0; j < c.n; ++j) {
    const uintptr_t p = addr(c.a + 2 * j * c.lda);
    C lane[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    const auto prod = [&](int64_t i) { return cx_mul_sep(x_at(c, i), a_op(c, i, j)); };
    int64_t i = 0;
    const int64_t h = p % 16 == 8 ? 1 : 0;
    if (c.m >= 8 && p % 8 == 0 && c.m >= h + 8) {
      for (; i < h; ++i) lane[0] = cx_add(lane[0], prod(i));
      const int64_t e = c.m - (c.m - h) % 8;
      for (; i < e; i += 2) {
        lane[0] = cx_add(lane[0], prod(i));
        lane[1] = cx_add(lane[1], prod(i + 1));
      }
      lane[0] = cx_add(lane[0], lane[1]);
      lane[1] = {0.0f, 0.0f};
      for (; c.m - i >= 2; i += 2) {
        lane[0] = cx_add(lane[0], prod(i));
        lane[1] = cx_add(lane[1], prod(i + 1));
      }
      lane[0] = cx_add(lane[0], lane[1]);
    }
    for (; i < c.m; ++i) lane[0] = cx_add(lane[0], prod(i));
    y_add(y_at(c, j), cx_mul_sep(lane[0], c.alpha));
  }
}

// cgemv_avx and cgemv_mc3.
inline void cgemv_sse3(QVN_CGEMV_REF_PARAMS) {
  using namespace cgemv_detail;
  cgemv_args<float> c;
  if (!start(QVN_CGEMV_REF_ARGS, &c, cform::sep, cform::sep, cform::sep, 1)) return;
  if (c.op == gemv_n) return n_sep_in_order(c);
  t_blocks(c, c.incx == 1 && c.incy == 1 ? c.m : 1000, 0);
}

namespace cgemv_detail {

// Four complex lanes reduced as (L0 + L2) + (L1 + L3).
inline C halves4(const C* l) {
  return cx_add(cx_add(l[0], l[2]), cx_add(l[1], l[3]));
}

// The avx2 dot product over rows [r0, r1) of column j: rows in steps of
// `vstep` (8 or 32) into lane (offset mod 4); with `fours` the rows left
// then go in steps of 4 into a fresh accumulator that starts at the first
// stage's sum; the last rows one at a time.
inline C avx2_sweep(const cgemv_args<float>& c, int64_t j, int64_t r0, int64_t r1, int64_t vstep,
                    bool fours) {
  const auto prod = [&](int64_t i) { return cx_mul_split(x_at(c, i), a_op(c, i, j)); };
  const int64_t len = r1 - r0;
  int64_t i = 0;
  C s = {0.0f, 0.0f};
  if (len >= vstep) {
    C l[4] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
    for (; len - i >= vstep; i += vstep)
      for (int64_t o = 0; o < vstep; ++o) l[o % 4] = cx_add(l[o % 4], prod(r0 + i + o));
    s = halves4(l);
  }
  if (fours && len - i >= 4) {
    C l[4] = {s, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
    for (; len - i >= 4; i += 4)
      for (int64_t o = 0; o < 4; ++o) l[o] = cx_add(l[o], prod(r0 + i + o));
    s = halves4(l);
  }
  for (; i < len; ++i) s = cx_add(s, prod(r0 + i));
  return s;
}

// The AVX-512 dot product over rows [r0, r1) of column j: eight lanes by
// row offset mod 8; with two accumulators the second half of every full step
// of 16 goes to the second one, added lane by lane at the end; then the tree
// ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)).
inline C avx512_sweep(const cgemv_args<float>& c, int64_t j, int64_t r0, int64_t r1, bool two) {
  C acc[2][8];
  for (auto& a : acc)
    for (C& v : a) v = {0.0f, 0.0f};
  const int64_t len = r1 - r0, full = len - len % 16;
  for (int64_t o = 0; o < len; ++o) {
    const int k = two && o < full && o % 16 >= 8 ? 1 : 0;
    acc[k][o % 8] = cx_add(acc[k][o % 8], cx_mul_split(x_at(c, r0 + o), a_op(c, r0 + o, j)));
  }
  C* l = acc[0];
  if (two)
    for (int k = 0; k < 8; ++k) l[k] = cx_add(acc[0][k], acc[1][k]);
  return cx_add(cx_add(cx_add(l[0], l[4]), cx_add(l[2], l[6])),
                cx_add(cx_add(l[1], l[5]), cx_add(l[3], l[7])));
}

// Op T and C of the FMA members: per column block, per row block, the pair
// columns and the odd last column each by their own sweep; alpha times each
// block's sum is added to y (direct: one block of all rows).
template <class Sweep>
inline void t_fma(const cgemv_args<float>& c, bool direct, Sweep sweep) {
  const int64_t rb = direct ? c.m : 1000;
  for (int64_t j = 0; j < c.n; ++j) {
    const bool odd_last = c.n % 2 == 1 && j == c.n - 1;
    for (int64_t r0 = 0; r0 < c.m; r0 += rb) {
      const int64_t r1 = r0 + rb < c.m ? r0 + rb : c.m;
      const C s = sweep(j, r0, r1, odd_last);
      y_add(y_at(c, j), direct ? cx_mul_split(s, c.alpha) : cx_mul_split(c.alpha, s));
    }
  }
}

}  // namespace cgemv_detail

// cgemv_avx2.
inline void cgemv_avx2(QVN_CGEMV_REF_PARAMS) {
  using namespace cgemv_detail;
  cgemv_args<float> c;
  if (!start(QVN_CGEMV_REF_ARGS, &c, cform::split_u, cform::split_v, cform::split_v, 8)) return;
  const bool direct = c.incx == 1 && c.incy == 1;
  if (c.op == gemv_n) {
    for (int64_t j = 0; j < c.n; ++j) {
      const C t = direct ? cx_mul_split(x_at(c, j), c.alpha) : cx_mul_split(c.alpha, x_at(c, j));
      for (int64_t i = 0; i < c.m; ++i) y_add(y_at(c, i), cx_mul_split(t, a_at(c, i, j)));
    }
    return;
  }
  t_fma(c, direct, [&](int64_t j, int64_t r0, int64_t r1, bool odd_last) {
    return !direct && odd_last ? avx2_sweep(c, j, r0, r1, 32, true) : avx2_sweep(c, j, r0, r1, 8, false);
  });
}

// cgemv_avx512 (tkr = false) and cgemv_avx512_tkr (tkr = true).
template <bool Tkr>
inline void cgemv_avx512(QVN_CGEMV_REF_PARAMS) {
  using namespace cgemv_detail;
  cgemv_args<float> c;
  if (!start(QVN_CGEMV_REF_ARGS, &c, cform::split_v, cform::split_v, cform::split_v, 16)) return;
  const bool direct = c.incx == 1 && c.incy == 1;
  if (c.op == gemv_n) {
    const int64_t full = c.m - c.m % 16;
    for (int64_t j = 0; j < c.n; ++j) {
      const bool pair = !(c.n % 2 == 1 && j == c.n - 1);
      const C t = direct ? cx_mul_split(x_at(c, j), c.alpha) : cx_mul_split(c.alpha, x_at(c, j));
      for (int64_t i = 0; i < c.m; ++i) {
        const C av = a_at(c, i, j);
        // The direct path's pair columns form the rows after the last step
        // of 16 one at a time, with t split.
        const C p = direct && pair && i >= full ? cx_mul_split(t, av) : cx_mul_split(av, t);
        y_add(y_at(c, i), p);
      }
    }
    return;
  }
  t_fma(c, direct, [&](int64_t j, int64_t r0, int64_t r1, bool odd_last) {
    return avx512_sweep(c, j, r0, r1, Tkr || (odd_last && !direct));
  });
}

#undef QVN_CGEMV_REF_PARAMS
#undef QVN_CGEMV_REF_ARGS

}  // namespace ref
}  // namespace qvn

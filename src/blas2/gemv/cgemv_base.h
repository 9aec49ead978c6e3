// The baseline CGEMV family (def and reproducible targets): the driver and
// its six kernels, SSE2 only, every product and sum rounded on its own.
//
// The order of every sum depends only on m, n and the operation, never on
// addresses or increments, which is what makes the reproducible variant
// reproducible:
//  - N: u(k) = alpha*x(k) once per column; each y(i) takes the columns of a
//    step of 4 in the order j+2, j, j+1, j+3 (steps of 2 and 1 in order).
//  - T/C: per column four real sums (rr, ii, ir, ri), each as two partial
//    sums E and F, the halves of a register of two rows: E starts at row 0's
//    products and takes rows 1, 3, 5, ...; F starts at +0.0 and takes rows 2,
//    4, 6, ...; a last unpaired row goes to E while F takes +0.0. Alpha
//    multiplies the finished column sum once.
// The unit and strided kernels differ only in addressing, the def and cbwr
// sets only in their names.
#pragma once

#include "blas2/cgemv.h"
#include "blas2/gemv/gemv_complex.h"

QVN_TARGET_NS_BEGIN

namespace cgemv_base {

using V = simd::f32x4;

// Two complex elements at p and p + inc (inc in complex elements), as one
// register; one 16-byte access when they are adjacent.
template <bool Unit>
QVN_SIMD_INLINE V load2(const float* p, int64_t inc) {
  if constexpr (Unit) return simd::loadu<V>(p);
  else {
    return simd::load_c2(p, p + 2 * inc);
  }
}
template <bool Unit>
QVN_SIMD_INLINE void store2(float* p, int64_t inc, V v) {
  if constexpr (Unit) simd::storeu(p, v);
  else {
    simd::store_c2(p, p + 2 * inc, v);
  }
}
QVN_SIMD_INLINE V load1(const float* p) { return simd::load_c1(p); }
QVN_SIMD_INLINE void store1(float* p, V v) { simd::store_c1(p, v); }

// y := y + a*u with u held as (ur, ur, ..) and (ui, ui, ..): the four
// products rounded, then (ar*ur - ai*ui, ai*ur + ar*ui), then the addition.
QVN_SIMD_INLINE V madd(V y, V a, V ure, V uim) {
  return simd::add(y, simd::addsub(simd::mul(ure, a), simd::mul(uim, simd::swap_pairs(a))));
}

// Columns of a step of W, in the order the sums take them.
template <int W>
struct step_order;
template <> struct step_order<4> { static constexpr int col[4] = {2, 0, 1, 3}; };
template <> struct step_order<2> { static constexpr int col[2] = {0, 1}; };
template <> struct step_order<1> { static constexpr int col[1] = {0}; };

template <int W, bool Unit>
QVN_SIMD_INLINE void n_step(int64_t m, const float* alpha, const float* a, int64_t lda,
                            const float* x, int64_t incx, float* y, int64_t incy) {
  const cx<float> al = cx_at(alpha);
  V ure[W], uim[W];
  const float* col[W];
  for (int k = 0; k < W; ++k) {
    const cx<float> u = cx_mul_sep(al, cx_at(x + 2 * k * incx));
    ure[k] = simd::broadcast<V>(u.re);
    uim[k] = simd::broadcast<V>(u.im);
    col[k] = a + 2 * k * lda;
  }
  int64_t i = 0;
  for (; m - i >= 2; i += 2) {
    float* yp = y + 2 * i * incy;
    V acc = load2<Unit>(yp, incy);
    for (int o = 0; o < W; ++o) {
      const int k = step_order<W>::col[o];
      acc = madd(acc, simd::loadu<V>(col[k] + 2 * i), ure[k], uim[k]);
    }
    store2<Unit>(yp, incy, acc);
  }
  if (i < m) {
    float* yp = y + 2 * i * incy;
    V acc = load1(yp);
    for (int o = 0; o < W; ++o) {
      const int k = step_order<W>::col[o];
      acc = madd(acc, load1(col[k] + 2 * i), ure[k], uim[k]);
    }
    store1(yp, acc);
  }
}

template <bool Unit>
inline void kernel_n(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                     const int64_t* lda, const float* x, const int64_t* incx, float* y,
                     const int64_t* incy) {
  const int64_t rows = *m, cols = *n, ld = *lda;
  const int64_t ix = Unit ? 1 : *incx, iy = Unit ? 1 : *incy;
  cgemv_by_4_2_1(cols, [&](auto w, int64_t j) {
    n_step<decltype(w)::value, Unit>(rows, alpha, a + 2 * j * ld, ld, x + 2 * j * ix, ix, y, iy);
  });
}

// Column sums of a step of W columns. s1 gathers (rr, ii) and s2 (ri, ir) of
// each row, the first row of a register pair in its lower half (E), the
// second in its upper half (F).
template <int W, bool Conj, bool Unit>
QVN_SIMD_INLINE void t_step(int64_t m, const float* alpha, const float* a, int64_t lda,
                            const float* x, int64_t incx, float* y, int64_t incy) {
  V s1[W], s2[W];
  const float* col[W];
  for (int k = 0; k < W; ++k) col[k] = a + 2 * k * lda;
  {  // row 0 alone: E takes its products as they are, F is +0.0
    const V xv = load1(x);
    for (int k = 0; k < W; ++k) {
      const V av = load1(col[k]);
      s1[k] = simd::mul(av, xv);
      s2[k] = simd::mul(av, simd::swap_pairs(xv));
    }
  }
  int64_t i = 1;
  for (; m - i >= 2; i += 2) {
    const V xv = load2<Unit>(x + 2 * i * incx, incx);
    const V xs = simd::swap_pairs(xv);
    for (int k = 0; k < W; ++k) {
      const V av = simd::loadu<V>(col[k] + 2 * i);
      s1[k] = simd::add(s1[k], simd::mul(av, xv));
      s2[k] = simd::add(s2[k], simd::mul(av, xs));
    }
  }
  if (i < m) {  // the unpaired last row into E, +0.0 into F
    const V xv = load1(x + 2 * i * incx);
    for (int k = 0; k < W; ++k) {
      const V av = load1(col[k] + 2 * i);
      s1[k] = simd::add(s1[k], simd::mul(av, xv));
      s2[k] = simd::add(s2[k], simd::mul(av, simd::swap_pairs(xv)));
    }
  }
  const cx<float> al = cx_at(alpha);
  for (int k = 0; k < W; ++k) {
    alignas(16) float p[4], q[4];
    simd::store(p, s1[k]);
    simd::store(q, s2[k]);
    const float rr = p[0] + p[2], ii = p[1] + p[3], ri = q[0] + q[2], ir = q[1] + q[3];
    const cx<float> t = Conj ? cx<float>{rr + ii, ri - ir} : cx<float>{rr - ii, ri + ir};
    float* yp = y + 2 * k * incy;
    cx_put(yp, cx_add(cx_at(yp), cx_mul_sep(al, t)));
  }
}

template <bool Conj, bool Unit>
inline void kernel_t(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                     const int64_t* lda, const float* x, const int64_t* incx, float* y,
                     const int64_t* incy) {
  const int64_t rows = *m, cols = *n, ld = *lda;
  const int64_t ix = Unit ? 1 : *incx, iy = Unit ? 1 : *incy;
  cgemv_by_4_2_1(cols, [&](auto w, int64_t j) {
    t_step<decltype(w)::value, Conj, Unit>(rows, alpha, a + 2 * j * ld, ld, x, ix, y + 2 * j * iy, iy);
  });
}

// The six kernels of one set, in the order of the driver's table.
struct kernel_set {
  cgemv_kernel_fn* n_unit;
  cgemv_kernel_fn* t_unit;
  cgemv_kernel_fn* c_unit;
  cgemv_kernel_fn* n_strided;
  cgemv_kernel_fn* t_strided;
  cgemv_kernel_fn* c_strided;
};

// The driver: head, beta pass, then one kernel with beta replaced by one.
inline void driver(const kernel_set& ks, const char* trans, const int64_t* m, const int64_t* n,
                   const float* alpha, const float* a, const int64_t* lda, const float* x,
                   const int64_t* incx, const float* beta, float* y, const int64_t* incy) {
  static constexpr float one[2] = {1.0f, 0.0f};
  static constexpr int64_t unit = 1;
  cgemv_args<float> c;
  if (!cgemv_head(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, &c)) return;
  cgemv_beta<V, 2, cform::sep, cform::sep, cform::sep>(c);
  if (c.alpha_zero) return;
  if (c.incx == 1 && c.incy == 1) {
    cgemv_kernel_fn* k = c.op == gemv_n ? ks.n_unit : c.op == gemv_t ? ks.t_unit : ks.c_unit;
    k(trans, m, n, alpha, a, lda, x, &unit, one, y, &unit);
  } else {
    cgemv_kernel_fn* k = c.op == gemv_n ? ks.n_strided : c.op == gemv_t ? ks.t_strided : ks.c_strided;
    k(trans, m, n, alpha, a, lda, c.x0, incx, one, c.y0, incy);
  }
}

}  // namespace cgemv_base

// One kernel under its own name.
#define QVN_CGEMV_BASE_KERNEL(name, ...) \
  void name(QVN_CGEMV_KERNEL_PARAMS) { __VA_ARGS__(m, n, alpha, a, lda, x, incx, y, incy); }

// Instantiates one kernel set under the names <kernel>_<suffix> and the
// variant cgemv_<suffix> in the including target's namespace.
#define QVN_CGEMV_BASE_SET(suffix)                                                               \
  QVN_CGEMV_BASE_KERNEL(cgemv_kernel_n_unit_##suffix, cgemv_base::kernel_n<true>)                \
  QVN_CGEMV_BASE_KERNEL(cgemv_kernel_t_unit_##suffix, cgemv_base::kernel_t<false, true>)         \
  QVN_CGEMV_BASE_KERNEL(cgemv_kernel_c_unit_##suffix, cgemv_base::kernel_t<true, true>)          \
  QVN_CGEMV_BASE_KERNEL(cgemv_kernel_n_strided_##suffix, cgemv_base::kernel_n<false>)            \
  QVN_CGEMV_BASE_KERNEL(cgemv_kernel_t_strided_##suffix, cgemv_base::kernel_t<false, false>)     \
  QVN_CGEMV_BASE_KERNEL(cgemv_kernel_c_strided_##suffix, cgemv_base::kernel_t<true, false>)      \
  void cgemv_##suffix(const char* trans, const int64_t* m, const int64_t* n, const float* alpha, \
                      const float* a, const int64_t* lda, const float* x, const int64_t* incx,   \
                      const float* beta, float* y, const int64_t* incy) {                        \
    static constexpr cgemv_base::kernel_set ks = {                                               \
        &cgemv_kernel_n_unit_##suffix,    &cgemv_kernel_t_unit_##suffix,                         \
        &cgemv_kernel_c_unit_##suffix,    &cgemv_kernel_n_strided_##suffix,                      \
        &cgemv_kernel_t_strided_##suffix, &cgemv_kernel_c_strided_##suffix};                     \
    cgemv_base::driver(ks, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);                  \
  }

QVN_TARGET_NS_END

// The CGEMV members of the mc, mc3 and avx targets: drivers and their
// block kernels, 128-bit registers of two complex elements, every product and
// sum rounded on its own.
//
//  - N: t(j) = alpha*x(j) once per column; each y(i) takes A(i,j)*t(j) one
//    column at a time in increasing order, so every road (direct, buffered,
//    mc's unaligned one) gives the same bits.
//  - T/C: per column two accumulators of two lanes, P = sum of A*xr and
//    Q = sum of A*xi (both parts of A), lanes by row parity; each lane is
//    combined into a dot product, the lanes added, alpha applied once per
//    kernel call (per row block of 1000 on the buffered road). In mc kernels
//    the first row of a column 8 bytes past a 16-byte boundary is set aside
//    into lane 0, so there the lanes depend on A's alignment; the mc3 and
//    avx kernels always pair rows from the block's first row.
//
// Odd-LDA kernels read the odd columns of a group (which then sit 8 bytes
// off the even ones) with 16-byte loads shifted by one element, an 8-byte
// load at each end of the step and a re-pairing shuffle: same values, no
// load beyond the step's rows.
#pragma once

#include "blas2/cgemv.h"
#include <type_traits>

#include "blas2/gemv/gemv_complex.h"

QVN_TARGET_NS_BEGIN

namespace cgemv_sse3 {

using V = simd::f32x4;

QVN_SIMD_INLINE V load1(const float* p) { return simd::load_c1(p); }
QVN_SIMD_INLINE void store1(float* p, V v) { simd::store_c1(p, v); }

// The R/2 row pairs of rows [i, i + R) of a column. Shifted: the 16-byte
// loads start one element later and the pairs are rebuilt from the halves.
template <int R, bool Shifted>
QVN_SIMD_INLINE void load_pairs(const float* col, int64_t i, V* out) {
  const float* p = col + 2 * i;
  if constexpr (!Shifted || R == 2) {
    if constexpr (R == 2 && Shifted) {
      out[0] = simd::load_c2(p, p + 2);
    } else {
      for (int k = 0; k < R / 2; ++k) out[k] = simd::loadu<V>(p + 4 * k);
    }
  } else {
    V prev = load1(p);  // row i in the low half
    prev = {_mm_movelh_ps(prev.v, prev.v)};
    for (int k = 0; k < R / 2; ++k) {
      // chunk k holds rows i + 2k + 1 and i + 2k + 2; the last one is 8 bytes
      const V next = k + 1 < R / 2 ? simd::loadu<V>(p + 4 * k + 2) : load1(p + 4 * k + 2);
      out[k] = {_mm_shuffle_ps(prev.v, next.v, _MM_SHUFFLE(1, 0, 3, 2))};
      prev = next;
    }
  }
}

// A group of W columns; odd columns of the group are shifted with odd LDA.
template <int W, bool OddLda>
struct group {
  const float* col[W];
  template <int R>
  QVN_SIMD_INLINE void pairs(int64_t i, V (*out)[R / 2]) const {
    for (int k = 0; k < W; ++k) {
      if (OddLda && k % 2 == 1) load_pairs<R, true>(col[k], i, out[k]);
      else load_pairs<R, false>(col[k], i, out[k]);
    }
  }
};

template <int W>
QVN_SIMD_INLINE void prefetch_group(const float* const* col, int64_t i) {
  if constexpr (W == 4)
    for (int k = 0; k < 4; ++k)
      _mm_prefetch(reinterpret_cast<const char*>(col[k] + 2 * i + 32), _MM_HINT_T0);
}

// Rows from i on: steps of 8 (a group of 4 prefetching 16 rows ahead in
// each column), then one of 4, one of 2, and the last row alone. step takes
// the row count as a constant and advances i.
template <int W, class Step, class Single>
QVN_SIMD_INLINE void row_steps(int64_t m, const int64_t& i, const float* const* col, Step step,
                               Single single) {
  while (m - i >= 8) {
    prefetch_group<W>(col, i);
    step(std::integral_constant<int, 8>());
  }
  if (m - i >= 4) step(std::integral_constant<int, 4>());
  if (m - i >= 2) step(std::integral_constant<int, 2>());
  if (i < m) single(i);
}

// ---- op N -------------------------------------------------------------------

template <int W, bool OddLda>
QVN_SIMD_INLINE void n_group(int64_t m, const float* alpha, const float* a, int64_t lda,
                             const float* x, float* y) {
  group<W, OddLda> g;
  V tre[W], tim[W];
  const cx<float> al = cx_at(alpha);
  for (int k = 0; k < W; ++k) {
    g.col[k] = a + 2 * k * lda;
    const cx<float> t = cx_mul_sep(cx_at(x + 2 * k), al);
    tre[k] = simd::broadcast<V>(t.re);
    tim[k] = simd::broadcast<V>(t.im);
  }
  // y pair += A pair * t, column by column in increasing order.
  const auto upd = [&](V acc, const V* av) {
    for (int k = 0; k < W; ++k)
      acc = simd::add(acc, simd::addsub(simd::mul(av[k], tre[k]),
                                        simd::mul(simd::swap_pairs(av[k]), tim[k])));
    return acc;
  };
  int64_t i = 0;
  const auto step = [&](auto rows) {
    constexpr int R = decltype(rows)::value;
    V av[W][R / 2];
    g.template pairs<R>(i, av);
    for (int q = 0; q < R / 2; ++q) {
      V col_q[W];
      for (int k = 0; k < W; ++k) col_q[k] = av[k][q];
      simd::storeu(y + 2 * i + 4 * q, upd(simd::loadu<V>(y + 2 * i + 4 * q), col_q));
    }
    i += R;
  };
  row_steps<W>(m, i, g.col, step, [&](int64_t r) {
    V col_q[W];
    for (int k = 0; k < W; ++k) col_q[k] = load1(g.col[k] + 2 * r);
    store1(y + 2 * r, upd(load1(y + 2 * r), col_q));
  });
}

// ---- op T and C ---------------------------------------------------------------

template <int W, bool OddLda, bool Conj>
QVN_SIMD_INLINE void t_group(int64_t m, int h, const float* alpha, const float* a, int64_t lda,
                             const float* x, float* y) {
  group<W, OddLda> g;
  V p[W], q[W];
  for (int k = 0; k < W; ++k) {
    g.col[k] = a + 2 * k * lda;
    p[k] = simd::zero<V>();
    q[k] = simd::zero<V>();
  }
  const auto acc = [&](const V* av, V xv) {
    const V xr = simd::dup_re(xv), xi = simd::dup_im(xv);
    for (int k = 0; k < W; ++k) {
      p[k] = simd::add(p[k], simd::mul(av[k], xr));
      q[k] = simd::add(q[k], simd::mul(av[k], xi));
    }
  };
  const auto single = [&](int64_t r) {  // one row into lane 0
    V av[W];
    for (int k = 0; k < W; ++k) av[k] = load1(g.col[k] + 2 * r);
    acc(av, load1(x + 2 * r));
  };
  int64_t i = 0;
  if (h) single(i++);
  const auto step = [&](auto rows) {
    constexpr int R = decltype(rows)::value;
    V av[W][R / 2];
    g.template pairs<R>(i, av);
    for (int r = 0; r < R / 2; ++r) {
      V col_r[W];
      for (int k = 0; k < W; ++k) col_r[k] = av[k][r];
      acc(col_r, simd::loadu<V>(x + 2 * i + 4 * r));
    }
    i += R;
  };
  row_steps<W>(m, i, g.col, step, single);
  const cx<float> al = cx_at(alpha);
  for (int k = 0; k < W; ++k) {
    // Per lane T: (P.re - Q.im, P.im + Q.re); C: (P.re + Q.im, Q.re - P.im).
    const V w = Conj ? simd::swap_pairs(simd::addsub(q[k], simd::swap_pairs(p[k])))
                     : simd::addsub(p[k], simd::swap_pairs(q[k]));
    alignas(16) float l[4];
    simd::store(l, w);
    const cx<float> s = {l[0] + l[2], l[1] + l[3]};
    cx_put(y + 2 * k, cx_add(cx_mul_sep(s, al), cx_at(y + 2 * k)));
  }
}

template <bool OddLda>
inline void kernel_n(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                     const int64_t* lda, const float* x, float* y) {
  const int64_t rows = *m, ld = *lda;
  cgemv_by_4_2_1(*n, [&](auto w, int64_t j) {
    n_group<decltype(w)::value, OddLda>(rows, alpha, a + 2 * j * ld, ld, x + 2 * j, y);
  });
}

// SetAside: the mc rule (row 0 alone when A is 8 bytes past 16).
template <bool OddLda, bool Conj, bool SetAside>
inline void kernel_t(const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                     const int64_t* lda, const float* x, float* y) {
  const int64_t rows = *m, ld = *lda;
  const int h = SetAside && reinterpret_cast<uintptr_t>(a) % 16 == 8 ? 1 : 0;
  cgemv_by_4_2_1(*n, [&](auto w, int64_t j) {
    t_group<decltype(w)::value, OddLda, Conj>(rows, h, alpha, a + 2 * j * ld, ld, x, y + 2 * j);
  });
}

// ---- drivers ------------------------------------------------------------------

struct kernel_set {
  cgemv_block_kernel_fn* n[2];  // [lda odd]
  cgemv_block_kernel_fn* t[2];
  cgemv_block_kernel_fn* c[2];
};

// n elements of a strided vector into a contiguous buffer and back.
QVN_SIMD_INLINE void gather(const float* src, int64_t inc, int64_t n, float* buf) {
  for (int64_t k = 0; k < n; ++k) cx_put(buf + 2 * k, cx_at(src + 2 * k * inc));
}
QVN_SIMD_INLINE void scatter(const float* buf, int64_t n, float* dst, int64_t inc) {
  for (int64_t k = 0; k < n; ++k) cx_put(dst + 2 * k * inc, cx_at(buf + 2 * k));
}

constexpr int64_t row_block = 1000, col_block = 128;

// Blocks of at most 1000 rows by 128 columns, column blocks outside; x and y
// pieces gathered into the two stack buffers.
inline void buffered(const kernel_set& ks, const cgemv_args<float>& c, const float* alpha,
                     const int64_t* lda) {
  alignas(32) float cbuf[2 * col_block];
  alignas(32) float rbuf[2 * row_block];
  const bool odd = c.lda % 2 != 0;
  cgemv_block_kernel_fn* k = c.op == gemv_n ? ks.n[odd] : c.op == gemv_t ? ks.t[odd] : ks.c[odd];
  for (int64_t c0 = 0; c0 < c.n; c0 += col_block) {
    const int64_t nc = c.n - c0 < col_block ? c.n - c0 : col_block;
    if (c.op == gemv_n) gather(c.x0 + 2 * c0 * c.incx, c.incx, nc, cbuf);
    else gather(c.y0 + 2 * c0 * c.incy, c.incy, nc, cbuf);
    for (int64_t r0 = 0; r0 < c.m; r0 += row_block) {
      const int64_t nr = c.m - r0 < row_block ? c.m - r0 : row_block;
      const float* ab = c.a + 2 * (r0 + c0 * c.lda);
      if (c.op == gemv_n) {
        gather(c.y0 + 2 * r0 * c.incy, c.incy, nr, rbuf);
        k(&nr, &nc, alpha, ab, lda, cbuf, rbuf);
        scatter(rbuf, nr, c.y0 + 2 * r0 * c.incy, c.incy);
      } else {
        gather(c.x0 + 2 * r0 * c.incx, c.incx, nr, rbuf);
        k(&nr, &nc, alpha, ab, lda, rbuf, cbuf);
      }
    }
    if (c.op != gemv_n) scatter(cbuf, nc, c.y0 + 2 * c0 * c.incy, c.incy);
  }
}

// mc's road for A, x or y off an 8-byte boundary: no kernel. Op N in column
// order; T and C sum each column by the aligned sweep of its own address:
// the element before a 16-byte boundary alone, steps of 8 in two lanes
// (first and second element of each pair), the lanes folded, pairs, folded
// again, the last element alone.
inline void unaligned(const cgemv_args<float>& c) {
  if (c.op == gemv_n) {
    for (int64_t j = 0; j < c.n; ++j) {
      const cx<float> t = cx_mul_sep(cx_at(c.x0 + 2 * j * c.incx), c.alpha);
      const float* col = c.a + 2 * j * c.lda;
      for (int64_t i = 0; i < c.m; ++i) {
        float* yp = c.y0 + 2 * i * c.incy;
        cx_put(yp, cx_add(cx_at(yp), cx_mul_sep(t, cx_at(col + 2 * i))));
      }
    }
    return;
  }
  const bool conj = c.op == gemv_c;
  const V cmask = simd::flip_im(simd::zero<V>());
  for (int64_t j = 0; j < c.n; ++j) {
    const float* col = c.a + 2 * j * c.lda;
    const auto at = [&](int64_t i) -> V {  // x(i)*op(A(i,j)) and x(i+1)*op(A(i+1,j))
      V av = simd::load_c2(col + 2 * i, col + 2 * i + 2);
      if (conj) av = {_mm_xor_ps(av.v, cmask.v)};
      const float* xp = c.x0 + 2 * i * c.incx;
      const V xv = simd::load_c2(xp, xp + 2 * c.incx);
      return simd::cmul_sep(xv, av);
    };
    const auto one = [&](int64_t i) -> V {
      V av = load1(col + 2 * i);
      if (conj) av = {_mm_xor_ps(av.v, cmask.v)};
      return simd::cmul_sep(load1(c.x0 + 2 * i * c.incx), av);
    };
    const auto fold = [](V s) -> V {  // lane 0 += lane 1, lane 1 := 0
      return {_mm_movelh_ps(_mm_add_ps(s.v, _mm_movehl_ps(s.v, s.v)), _mm_setzero_ps())};
    };
    V s = simd::zero<V>();
    int64_t i = 0;
    const uintptr_t p = reinterpret_cast<uintptr_t>(col);
    const int64_t h = p % 16 == 8 ? 1 : 0;
    if (c.m >= 8 && p % 8 == 0 && c.m >= h + 8) {
      if (h) s = simd::add(s, one(i++));
      const int64_t e = c.m - (c.m - h) % 8;
      for (; i < e; i += 2) s = simd::add(s, at(i));
      s = fold(s);
      for (; c.m - i >= 2; i += 2) s = simd::add(s, at(i));
      s = fold(s);
    }
    for (; i < c.m; ++i) s = simd::add(s, one(i));
    alignas(16) float l[4];
    simd::store(l, s);
    float* yp = c.y0 + 2 * j * c.incy;
    cx_put(yp, cx_add(cx_at(yp), cx_mul_sep(cx<float>{l[0], l[1]}, c.alpha)));
  }
}

// Mc: the 8-byte alignment test and the unaligned road.
template <bool Mc>
inline void driver(const kernel_set& ks, const char* trans, const int64_t* m, const int64_t* n,
                   const float* alpha, const float* a, const int64_t* lda, const float* x,
                   const int64_t* incx, const float* beta, float* y, const int64_t* incy) {
  cgemv_args<float> c;
  if (!cgemv_head(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, &c)) return;
  cgemv_beta<simd::native::vf, 8, cform::sep, cform::sep, cform::sep>(c);
  if (c.alpha_zero) return;
  if (Mc) {
    const auto off8 = [](const void* p) { return reinterpret_cast<uintptr_t>(p) % 8 != 0; };
    if (off8(a) || off8(x) || off8(y)) return unaligned(c);
  }
  if (c.incx == 1 && c.incy == 1) {
    const bool odd = c.lda % 2 != 0;
    cgemv_block_kernel_fn* k = c.op == gemv_n ? ks.n[odd] : c.op == gemv_t ? ks.t[odd] : ks.c[odd];
    k(m, n, alpha, a, lda, x, y);
  } else {
    buffered(ks, c, alpha, lda);
  }
#ifdef __AVX__
  _mm256_zeroupper();
#endif
}

}  // namespace cgemv_sse3

// One block kernel under its own name.
#define QVN_CGEMV_BLOCK_KERNEL(name, ...)                                                       \
  void name(const int64_t* m, const int64_t* n, const float* alpha, const float* a,            \
            const int64_t* lda, const float* x, float* y) {                                    \
    __VA_ARGS__(m, n, alpha, a, lda, x, y);                                                     \
  }

// The six kernels and the variant of one target: cgemv_<suffix> and
// cgemv_kernel_<op>_<even|odd>lda_<suffix>.
#define QVN_CGEMV_SSE3_SET(suffix, mc)                                                           \
  QVN_CGEMV_BLOCK_KERNEL(cgemv_kernel_n_evenlda_##suffix, cgemv_sse3::kernel_n<false>)           \
  QVN_CGEMV_BLOCK_KERNEL(cgemv_kernel_n_oddlda_##suffix, cgemv_sse3::kernel_n<true>)             \
  QVN_CGEMV_BLOCK_KERNEL(cgemv_kernel_t_evenlda_##suffix, cgemv_sse3::kernel_t<false, false, mc>) \
  QVN_CGEMV_BLOCK_KERNEL(cgemv_kernel_t_oddlda_##suffix, cgemv_sse3::kernel_t<true, false, mc>)   \
  QVN_CGEMV_BLOCK_KERNEL(cgemv_kernel_c_evenlda_##suffix, cgemv_sse3::kernel_t<false, true, mc>)  \
  QVN_CGEMV_BLOCK_KERNEL(cgemv_kernel_c_oddlda_##suffix, cgemv_sse3::kernel_t<true, true, mc>)    \
  void cgemv_##suffix(const char* trans, const int64_t* m, const int64_t* n, const float* alpha, \
                      const float* a, const int64_t* lda, const float* x, const int64_t* incx,   \
                      const float* beta, float* y, const int64_t* incy) {                        \
    static constexpr cgemv_sse3::kernel_set ks = {                                               \
        {&cgemv_kernel_n_evenlda_##suffix, &cgemv_kernel_n_oddlda_##suffix},                     \
        {&cgemv_kernel_t_evenlda_##suffix, &cgemv_kernel_t_oddlda_##suffix},                     \
        {&cgemv_kernel_c_evenlda_##suffix, &cgemv_kernel_c_oddlda_##suffix}};                    \
    cgemv_sse3::driver<mc>(ks, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);              \
  }

QVN_TARGET_NS_END

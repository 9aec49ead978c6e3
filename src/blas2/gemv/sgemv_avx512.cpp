// SGEMV of the avx512 target: sixteen lanes with fused multiply-add, masks
// for every partial block, gathers for strided x and strided y, scatters for
// strided y; nothing staged, nothing allocated, nothing called.
#include "blas2/gemv/sgemv_fused.h"
#include "blas2/sgemv.h"

QVN_TARGET_NS_BEGIN

namespace {

using V = simd::f32x16;
using fold = simd::hs_halves;

// Groups of eight columns, full blocks of 16 rows: four fused pairs combined
// as a tree, so the block's dependency chain is three deep rather than eight.
// The masked last rows take the plain fused chain.
void n_eight(float* y, int64_t m, const float* a, int64_t lda, const float* t) {
  V tv[8];
  for (int k = 0; k < 8; ++k) tv[k] = simd::broadcast<V>(t[k]);
  int64_t i = 0;
  for (; i + 16 <= m; i += 16) {
    V av[8];
    for (int k = 0; k < 8; ++k) av[k] = simd::loadu<V>(a + k * lda + i);
    const V yv = simd::loadu<V>(y + i);
    const V p = simd::fma(tv[4], av[4], simd::fma(tv[6], av[6], yv));
    const V q = simd::fma(tv[5], av[5], simd::mul(tv[7], av[7]));
    const V s = simd::fma(tv[0], av[0], simd::mul(tv[2], av[2]));
    const V u = simd::fma(tv[1], av[1], simd::mul(tv[3], av[3]));
    simd::storeu(y + i, simd::add(simd::add(p, q), simd::add(s, u)));
  }
  if (i < m) sgv::n_fused<V, 8>(y + i, m - i, a + i, lda, t);
}

void n_contiguous(const sgv::call& c) {
  const int64_t n = c.n;
  int64_t j = 0;
  for (; j + 8 <= n; j += 8) {
    float t[8];
    for (int k = 0; k < 8; ++k) t[k] = c.alpha * c.xs[j + k];
    n_eight(c.y, c.m, c.a + j * c.lda, c.lda, t);
  }
  if (n - j >= 4) sgv::n_pass<V, 4>(c.m, j, c.alpha, c.a, c.lda, c.xs, 1, c.y), j += 4;
  if (n - j >= 2) sgv::n_pass<V, 2>(c.m, j, c.alpha, c.a, c.lda, c.xs, 1, c.y), j += 2;
  if (n - j >= 1) sgv::n_pass<V, 1>(c.m, j, c.alpha, c.a, c.lda, c.xs, 1, c.y);
}

// Strided, incy = 0: every row updates the one element, so the rows stay
// scalar and in order, groups of four as two fused pairs added.
void n_strided_rows_in_place(const sgv::call& c) {
  const int64_t m = c.m, lda = c.lda, iy = c.incy;
  float* ys = c.ys;
  int64_t j = 0;
  for (; j + 4 <= c.n; j += 4) {
    float t[4];
    for (int k = 0; k < 4; ++k) t[k] = c.alpha * c.xs[(j + k) * c.incx];
    const float* a = c.a + j * lda;
    for (int64_t i = 0; i < m; ++i) {
      const float v = ys[i * iy];
      ys[i * iy] = __builtin_fmaf(t[0], a[i], __builtin_fmaf(t[2], a[2 * lda + i], v)) +
                   __builtin_fmaf(t[1], a[lda + i], t[3] * a[3 * lda + i]);
    }
  }
  for (; j < c.n; ++j) {
    const float t = c.alpha * c.xs[j * c.incx];
    const float* a = c.a + j * lda;
    for (int64_t i = 0; i < m; ++i) ys[i * iy] = __builtin_fmaf(t, a[i], ys[i * iy]);
  }
}

// Strided, incy != 0: each row's chain of updates depends on no other row,
// so sixteen rows go in the lanes of one vector. U vectors of y (rows i..)
// are loaded, or gathered, once, take every column group in increasing order
// and are stored, or scattered, back: y is touched once per call rather than
// once per group. With Tail the last vector holds only `last` rows, under a
// lane mask, so nothing outside A's columns or y's elements is touched. The
// t_k are formed again for every block: alpha*x(j+k) rounds the same each
// time, and no staging area is needed.
template <int U, bool Tail>
void n_strided_block(const sgv::call& c, int64_t i, int64_t last, const simd::stride16& sy) {
  const int64_t lda = c.lda, ix = c.incx;
  const bool unit_y = c.incy == 1;
  float* yp = c.ys + i * c.incy;
  auto rows = [&](int u) { return Tail && u == U - 1 ? last : int64_t{16}; };
  auto col = [&](const float* p, int u) {
    return Tail && u == U - 1 ? simd::load_partial<V>(p + 16 * u, last)
                              : simd::loadu<V>(p + 16 * u);
  };
  V yv[U];
  for (int u = 0; u < U; ++u) {
    if (unit_y)
      yv[u] = rows(u) == 16 ? simd::loadu<V>(yp + 16 * u)
                            : simd::load_partial<V>(yp + 16 * u, rows(u));
    else
      yv[u] = simd::gather16(yp + 16 * u * c.incy, sy, rows(u));
  }
  const float* a = c.a + i;
  int64_t j = 0;
  for (; j + 4 <= c.n; j += 4, a += 4 * lda) {
    V t[4];
    for (int k = 0; k < 4; ++k) t[k] = simd::broadcast<V>(c.alpha * c.xs[(j + k) * ix]);
    for (int u = 0; u < U; ++u) {
      const V a0 = col(a, u), a1 = col(a + lda, u), a2 = col(a + 2 * lda, u),
              a3 = col(a + 3 * lda, u);
      yv[u] = simd::add(simd::fma(t[0], a0, simd::fma(t[2], a2, yv[u])),
                        simd::fma(t[1], a1, simd::mul(t[3], a3)));
    }
  }
  for (; j < c.n; ++j, a += lda) {
    const V t = simd::broadcast<V>(c.alpha * c.xs[j * ix]);
    for (int u = 0; u < U; ++u) yv[u] = simd::fma(t, col(a, u), yv[u]);
  }
  for (int u = 0; u < U; ++u) {
    if (!unit_y)
      simd::scatter16(yp + 16 * u * c.incy, sy, yv[u], rows(u));
    else if (rows(u) == 16)
      simd::storeu(yp + 16 * u, yv[u]);
    else
      simd::store_partial(yp + 16 * u, yv[u], rows(u));
  }
}

// Blocks of 64 rows, then the last 1..63 rows as one block of one to four
// vectors, the last of them masked when m is no multiple of 16.
void n_strided(const sgv::call& c) {
  if (c.incy == 0) return n_strided_rows_in_place(c);
  const int64_t m = c.m;
  const simd::stride16 sy = simd::make_stride16(c.incy);
  int64_t i = 0;
  for (; i + 64 <= m; i += 64) n_strided_block<4, false>(c, i, 16, sy);
  const int64_t rest = m - i;
  if (rest == 0) return;
  const int64_t last = rest % 16 == 0 ? 16 : rest % 16;
  switch ((rest + 15) / 16) {
    case 1: return n_strided_block<1, true>(c, i, last, sy);
    case 2: return n_strided_block<2, true>(c, i, last, sy);
    case 3: return n_strided_block<3, true>(c, i, last, sy);
    default: return n_strided_block<4, true>(c, i, last, sy);
  }
}

V x_block(const sgv::call& c, int64_t i, int64_t k) {
  if (c.incx == 1) return k == 16 ? simd::loadu<V>(c.xs + i) : simd::load_partial<V>(c.xs + i, k);
  return simd::gather16(c.xs + i * c.incx, c.incx, k);
}

// Four columns: each sum starts with x(0)*A(0, j) in lane 0, takes rows from
// 1 on in blocks of 16 and is folded; the last (m-1) mod 16 rows go, masked,
// into a fresh vector holding that folded sum in lane 0, folded again.
void t_four(const sgv::call& c, int64_t j) {
  const int64_t m = c.m;
  const float* col[4];
  float s[4];
  V acc[4];
  for (int k = 0; k < 4; ++k) {
    col[k] = c.a + (j + k) * c.lda;
    s[k] = c.xs[0] * col[k][0];
    acc[k] = simd::lead16(s[k]);
  }
  int64_t i = 1;
  for (; i + 16 <= m; i += 16) {
    const V xv = x_block(c, i, 16);
    for (int k = 0; k < 4; ++k) acc[k] = simd::fma(xv, simd::loadu<V>(col[k] + i), acc[k]);
  }
  if (i > 1)
    for (int k = 0; k < 4; ++k) s[k] = simd::hsum<fold>(acc[k]);
  if (i < m) {
    const int64_t r = m - i;
    const V xv = x_block(c, i, r);
    for (int k = 0; k < 4; ++k) {
      const V v = simd::fma_lead(xv, simd::load_partial<V>(col[k] + i, r),
                                 simd::lead16(s[k]), r);
      s[k] = simd::hsum<fold>(v);
    }
  }
  for (int k = 0; k < 4; ++k) {
    float* yj = c.ys + (j + k) * c.incy;
    *yj = __builtin_fmaf(c.alpha, s[k], *yj);
  }
}

// A pair (G = 2) or a single column (G = 1), contiguous x: rows from 1 on in
// blocks of 32. The first column keeps two zero-started sums (first and
// second 16 rows of each block) added after the last block, the second one
// sum taking both halves in turn; the last rows in masked steps of 16; the
// folded sum plus x(0)*A(0, j).
template <int G>
void t_paired(const sgv::call& c, int64_t j) {
  const int64_t m = c.m;
  const float* xs = c.xs;
  const float* col[G];
  V acc[G];
  V acc2 = simd::zero<V>();
  for (int k = 0; k < G; ++k) {
    col[k] = c.a + (j + k) * c.lda;
    acc[k] = simd::zero<V>();
  }
  int64_t i = 1;
  for (; i + 32 <= m; i += 32) {
    const V x0 = simd::loadu<V>(xs + i), x1 = simd::loadu<V>(xs + i + 16);
    acc[0] = simd::fma(x0, simd::loadu<V>(col[0] + i), acc[0]);
    acc2 = simd::fma(x1, simd::loadu<V>(col[0] + i + 16), acc2);
    if constexpr (G == 2) {
      acc[1] = simd::fma(x0, simd::loadu<V>(col[1] + i), acc[1]);
      acc[1] = simd::fma(x1, simd::loadu<V>(col[1] + i + 16), acc[1]);
    }
  }
  acc[0] = simd::add(acc[0], acc2);
  for (; i < m; i += 16) {
    const int64_t r = m - i < 16 ? m - i : 16;
    const V xv = simd::load_partial<V>(xs + i, r);
    for (int k = 0; k < G; ++k)
      acc[k] = simd::fma_lead(xv, simd::load_partial<V>(col[k] + i, r), acc[k], r);
  }
  for (int k = 0; k < G; ++k) {
    const float p = xs[0] * col[k][0];
    const float s = m == 1 ? p : simd::hsum<fold>(acc[k]) + p;
    c.ys[j + k] = __builtin_fmaf(c.alpha, s, c.ys[j + k]);
  }
}

void t_form(const sgv::call& c) {
  const int64_t n = c.n;
  int64_t j = 0;
  for (; j + 4 <= n; j += 4) t_four(c, j);
  if (c.incx == 1 && c.incy == 1) {
    if (n - j >= 2) t_paired<2>(c, j), j += 2;
    if (n - j >= 1) t_paired<1>(c, j);
    return;
  }
  for (; j < n; ++j) {
    float* yj = c.ys + j * c.incy;
    *yj = __builtin_fmaf(
        c.alpha, sgv::dot8_tail_back<true, simd::hs_pairs>(c.m, c.a + j * c.lda, c.xs, c.incx),
        *yj);
  }
}

struct body {
  static void product(const sgv::call& c) {
    if (!c.notrans) return t_form(c);
    if (c.incx == 1 && c.incy == 1) return n_contiguous(c);
    n_strided(c);
  }
};

}  // namespace

void sgemv_avx512(QVN_SGEMV_ARGS) {
  sgv::run<sgv::pow_lanes16<sgv::pc16_halves>, V, body>(trans, m, n, alpha, a, lda, x, incx, beta,
                                                        y, incy);
}

QVN_TARGET_NS_END

// The DGEMM direct kernels of the avx2 and avx512 targets (and, with its own
// policy, the avx512_tkr target's): one template over the target's policy,
// the beta form and the transposition of each operand. A kernel computes one
// block that the direct driver hands it,
// reading A and B where they lie, with no packing pass and no work memory
// beyond a sliver buffer on its own stack:
//
//   beta zero:    C := alpha*s                       (C never read)
//   beta one:     C := C + alpha*s
//   general beta: C := beta*C + alpha*s
//
// with s(i, j) the sum over p of op(A)(i, p)*op(B)(p, j). Include it only from
// a file compiled for one of those targets, which instantiates it with its
// policy:
//
//   struct policy {
//     using V = simd::f64x4;                 // the target's double vector
//     static constexpr int vectors = 2;      // row block: vectors * lanes rows
//     static constexpr int cols = 6;         // column block
//     static constexpr int copy_cols = 18;   // op(A) = N copies its rows into
//     static constexpr uintptr_t copy_align = 31;  // the sliver buffer when n >
//                                            // copy_cols and (A | lda*8) & copy_align
//     static constexpr int pf_a = 8, pf_b = 8;  // prefetch distances, in steps
//     static constexpr int pf_c = 24;        // ... and of C, in columns
//     static constexpr form acc(int v, int w);  // sum form of a v-vector, w-column tile
//   };
//
// Block walk. Rows go in blocks of `vectors` vectors while more than
// (vectors - 1) vectors of rows remain; the last block has as many vectors
// as its rows need, its last vector under a lane mask when the rows do not
// fill it (no row past m is read or written). Columns go in blocks of `cols`,
// then one tail of 1 to cols-1 columns. op(A) transposed is copied, block by
// block, into the sliver buffer (one contiguous run of the block's rows per
// step of the depth) and every tile reads it there; op(A) as stored is read
// in place, or, when the policy's copy rule holds, the first tile of each row
// block writes what it loads into the buffer and the later tiles read that.
// The path changes no result.
//
// Arithmetic, element by element (the reference program repeats it):
//   chain:          s := +0; s := fma(a_p, b_p, s) for p = 0 .. k-1
//   parity_fused:   E, O := +0; even p into E, odd p into O, p < k - k%2, each
//                   step fma(a_p, b_p, .); s := E + O; for odd k then
//                   s := fma(a_{k-1}, b_{k-1}, s)
//   parity_muladd:  as parity_fused, each step x := x + a_p*b_p (the product
//                   rounded on its own)
// then t := alpha*s (rounded) and C := t, C + t, or the general update:
// fma(C, beta, t) for the fused forms, t + C*beta (two roundings) for the
// multiply-then-add form. Which form an element gets depends on the tile that
// computes it (the policy's acc()).
#pragma once

#include <cstdint>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace ddirect {

enum class form : int { chain, parity_fused, parity_muladd };
enum class beta_form : int { zero, one, general };

template <class V>
QVN_SIMD_INLINE V load_rows(const double* p, bool partial, int64_t lanes) {
  return partial ? simd::load_partial<V>(p, lanes) : simd::loadu<V>(p);
}
template <class V>
QVN_SIMD_INLINE void store_rows(double* p, V v, bool partial, int64_t lanes) {
  if (partial)
    simd::store_partial(p, v, lanes);
  else
    simd::storeu(p, v);
}

// One tile: MV vectors of rows (the last one `last` lanes wide when Masked)
// by W columns, over the whole depth. A step p of op(A) is the MV*lanes
// doubles at a + p*as (a column of A in place, or a slot of the buffer).
// With Capture the tile also writes each step it loads into slot p of `cap`.
template <class P, int MV, int W, bool Masked, bool Capture, beta_form BF, bool TB>
QVN_OUT_OF_LINE void tile(int64_t k, const double* a, int64_t as, int64_t last, double* cap,
                          const double* b, int64_t ldb, double* c, int64_t ldc, double alpha,
                          double beta, uintptr_t cpf) {
  using V = typename P::V;
  constexpr int L = V::lanes;
  constexpr form F = P::acc(MV, W);
  constexpr int S = F == form::chain ? 1 : 2;
  // op(B)(p, j) = b[p*bs + j*bj].
  const int64_t bs = TB ? ldb : 1, bj = TB ? 1 : ldb;

  V acc[S][MV][W];
#pragma GCC unroll 32
  for (int s = 0; s < S; ++s)
#pragma GCC unroll 32
    for (int v = 0; v < MV; ++v)
#pragma GCC unroll 32
      for (int j = 0; j < W; ++j) acc[s][v][j] = simd::zero<V>();

  // The lines of C of the tile P::pf_c columns further on (see row_block):
  // C is touched once per call, in columns ldc apart, which no hardware
  // stream follows.
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j)
#pragma GCC unroll 32
    for (int v = 0; v < MV; ++v)
      simd::prefetch(reinterpret_cast<const void*>(cpf), uintptr_t((j * ldc + v * L) * 8));

  auto step = [&](int64_t p, int set) __attribute__((always_inline)) {
    V av[MV];
    const double* ap = a + p * as;
#pragma GCC unroll 32
    for (int v = 0; v < MV; ++v) av[v] = load_rows<V>(ap + v * L, Masked && v == MV - 1, last);
    if (Capture) {
#pragma GCC unroll 32
      for (int v = 0; v < MV; ++v) simd::store(cap + p * (MV * L) + v * L, av[v]);
    }
    const double* bp = b + p * bs;
#pragma GCC unroll 32
    for (int j = 0; j < W; ++j) {
      const V bv = simd::broadcast<V>(simd::ld(bp + j * bj));
#pragma GCC unroll 32
      for (int v = 0; v < MV; ++v) {
        V& x = acc[set][v][j];
        x = F == form::parity_muladd ? simd::add(x, simd::mul(av[v], bv))
                                     : simd::fma(av[v], bv, x);
      }
    }
  };
  // Prefetches of A P::pf_a steps ahead (every step) and of B P::pf_b steps
  // ahead (every column once per eight steps as stored, the step's run when
  // transposed), issued only while those steps exist.
  auto group = [&](int64_t p) __attribute__((always_inline)) {
    if (!TB) {
#pragma GCC unroll 32
      for (int j = 0; j < W; ++j) simd::prefetch(b, uintptr_t((p + P::pf_b + j * bj) * 8));
    }
#pragma GCC unroll 8
    for (int t = 0; t < 8; ++t) {
#pragma GCC unroll 32
      for (int v = 0; v < MV; ++v)
        simd::prefetch(a, uintptr_t(((p + t + P::pf_a) * as + v * L) * 8));
      if (TB) simd::prefetch(b, uintptr_t((p + t + P::pf_b) * bs * 8));
      step(p + t, (t & 1) ? S - 1 : 0);
    }
  };
  constexpr int64_t pf = P::pf_a > P::pf_b ? P::pf_a : P::pf_b;

  // Every run below starts on an even step, so in the split forms the set
  // a step goes to is the parity of its index.
  const int64_t even = S == 1 ? k : k - (k & 1);
  int64_t p = 0;
  for (; p + 8 + pf <= even; p += 8) group(p);
  for (; p + 4 <= even; p += 4) {
    step(p, 0);
    step(p + 1, S - 1);
    step(p + 2, 0);
    step(p + 3, S - 1);
  }
  if constexpr (S == 1) {
    for (; p < k; ++p) step(p, 0);
  } else {
    for (; p < even; p += 2) {
      step(p, 0);
      step(p + 1, S - 1);
    }
#pragma GCC unroll 32
    for (int v = 0; v < MV; ++v)
#pragma GCC unroll 32
      for (int j = 0; j < W; ++j) acc[0][v][j] = simd::add(acc[0][v][j], acc[S - 1][v][j]);
    if (k & 1) step(k - 1, 0);
  }

  const V va = simd::broadcast<V>(alpha);
  const V vb = simd::broadcast<V>(beta);
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j)
#pragma GCC unroll 32
    for (int v = 0; v < MV; ++v) {
      double* cp = c + j * ldc + v * L;
      const bool part = Masked && v == MV - 1;
      const V t = simd::mul(acc[0][v][j], va);
      V r = t;
      if (BF == beta_form::one) {
        r = simd::add(load_rows<V>(cp, part, last), t);
      } else if (BF == beta_form::general) {
        const V old = load_rows<V>(cp, part, last);
        r = F == form::parity_muladd ? simd::add(t, simd::mul(old, vb)) : simd::fma(old, vb, t);
      }
      store_rows<V>(cp, r, part, last);
    }
}

// The column tail of width w (1 .. W) of a row block.
template <class P, int MV, int W, bool Masked, beta_form BF, bool TB>
QVN_SIMD_INLINE void tail(int64_t w, int64_t k, const double* a, int64_t as, int64_t last,
                          const double* b, int64_t ldb, double* c, int64_t ldc, double alpha,
                          double beta, uintptr_t cpf) {
  if constexpr (W >= 1) {
    if (w == W)
      tile<P, MV, W, Masked, false, BF, TB>(k, a, as, last, nullptr, b, ldb, c, ldc, alpha, beta,
                                            cpf);
    else
      tail<P, MV, W - 1, Masked, BF, TB>(w, k, a, as, last, b, ldb, c, ldc, alpha, beta, cpf);
  }
}

// Rows i .. i+h-1 of op(A) = A^T (column i of A from a + i*lda) into the
// buffer, one slot of MV*L doubles per step; lanes past h hold zero. Four
// columns by four steps at a time go through a 4 x 4 transpose; the last
// steps and columns one double at a time. Nothing past column h-1 or step
// k-1 of A is read.
template <class P, int MV>
QVN_SIMD_INLINE void pack_transposed(int64_t k, const double* a, int64_t lda, int64_t h,
                                     double* buf) {
  constexpr int R = MV * P::V::lanes;
  const int64_t h4 = h & ~int64_t(3), k4 = k & ~int64_t(3);
  for (int64_t i = 0; i < h4; i += 4) {
    const double* c0 = a + i * lda;
    const double* c1 = c0 + lda;
    const double* c2 = c1 + lda;
    const double* c3 = c2 + lda;
    for (int64_t p = 0; p < k4; p += 4) {
      simd::f64x4 r0 = simd::loadu<simd::f64x4>(c0 + p), r1 = simd::loadu<simd::f64x4>(c1 + p),
                  r2 = simd::loadu<simd::f64x4>(c2 + p), r3 = simd::loadu<simd::f64x4>(c3 + p);
      simd::transpose4(r0, r1, r2, r3);
      double* d = buf + p * R + i;
      simd::storeu(d, r0);
      simd::storeu(d + R, r1);
      simd::storeu(d + 2 * R, r2);
      simd::storeu(d + 3 * R, r3);
    }
    for (int64_t p = k4; p < k; ++p) {
      double* d = buf + p * R + i;
      d[0] = simd::ld(c0 + p);
      d[1] = simd::ld(c1 + p);
      d[2] = simd::ld(c2 + p);
      d[3] = simd::ld(c3 + p);
    }
  }
  for (int64_t i = h4; i < R; ++i) {
    const double* col = a + i * lda;
    double* d = buf + i;
    if (i < h)
      for (int64_t p = 0; p < k; ++p) d[p * R] = simd::ld(col + p);
    else
      for (int64_t p = 0; p < k; ++p) d[p * R] = 0.0;
  }
}

// One row block of MV vectors (the last `last` lanes wide) over all n
// columns.
template <class P, int MV, bool Masked, beta_form BF, bool TA, bool TB>
QVN_OUT_OF_LINE void row_block(int64_t n, int64_t k, const double* a, int64_t lda, int64_t last,
                               bool copy, double* buf, const double* b, int64_t ldb, double* c,
                               int64_t ldc, double alpha, double beta) {
  constexpr int L = P::V::lanes, R = MV * L, NC = P::cols;
  const int64_t bj = TB ? 1 : ldb;
  // Where the tile at column j prefetches C: column j + P::pf_c of this row
  // block, or past its last column the matching column of the next one.
  auto c_ahead = [&](int64_t j) __attribute__((always_inline)) {
    const int64_t t = j + P::pf_c;
    return reinterpret_cast<uintptr_t>(c) +
           uintptr_t((t < n ? t * ldc : (t - n) * ldc + R) * int64_t(sizeof(double)));
  };
  const double* src = a;
  int64_t as = lda;
  int64_t j0 = 0;
  if (TA) {
    pack_transposed<P, MV>(k, a, lda, (MV - 1) * L + last, buf);
    src = buf;
    as = R;
  } else if (copy && n >= NC) {
    tile<P, MV, NC, Masked, true, BF, TB>(k, a, lda, last, buf, b, ldb, c, ldc, alpha, beta,
                                          c_ahead(0));
    src = buf;
    as = R;
    j0 = NC;
  }
  for (; n - j0 >= NC; j0 += NC)
    tile<P, MV, NC, Masked, false, BF, TB>(k, src, as, last, nullptr, b + j0 * bj, ldb,
                                           c + j0 * ldc, ldc, alpha, beta, c_ahead(j0));
  if (n > j0)
    tail<P, MV, NC - 1, Masked, BF, TB>(n - j0, k, src, as, last, b + j0 * bj, ldb, c + j0 * ldc,
                                        ldc, alpha, beta, c_ahead(j0));
}

template <class P, int MV, beta_form BF, bool TA, bool TB>
QVN_SIMD_INLINE void row_block_of(int64_t mv, int64_t n, int64_t k, const double* a, int64_t lda,
                                  int64_t last, bool copy, double* buf, const double* b,
                                  int64_t ldb, double* c, int64_t ldc, double alpha,
                                  double beta) {
  if constexpr (MV >= 1) {
    if (mv == MV) {
      if (last == P::V::lanes)
        row_block<P, MV, false, BF, TA, TB>(n, k, a, lda, last, copy, buf, b, ldb, c, ldc, alpha,
                                            beta);
      else
        row_block<P, MV, true, BF, TA, TB>(n, k, a, lda, last, copy, buf, b, ldb, c, ldc, alpha,
                                           beta);
    } else {
      row_block_of<P, MV - 1, BF, TA, TB>(mv, n, k, a, lda, last, copy, buf, b, ldb, c, ldc,
                                          alpha, beta);
    }
  }
}

// The kernel: the direct-kernel argument list. The caller passes m, n >= 1
// (anything less writes nothing) and k >= 0; beta is read only by the
// general form. The sliver buffer (k slots of a full row block) is taken on
// the stack only when a path uses it.
template <class P, beta_form BF, bool TA, bool TB>
void kernel(int64_t m, int64_t n, int64_t k, const double* alpha, const double* a, int64_t lda,
            const double* b, int64_t ldb, const double* beta, double* c, int64_t ldc) {
  constexpr int L = P::V::lanes, MAXV = P::vectors;
  if (m <= 0 || n <= 0) return;
  if (k < 0) k = 0;
  const double al = *alpha;
  const double be = BF == beta_form::general ? *beta : 0.0;
  const bool copy = !TA && n > P::copy_cols &&
                    ((reinterpret_cast<uintptr_t>(a) | static_cast<uintptr_t>(lda * 8)) &
                     P::copy_align) != 0;
  double* buf = nullptr;
  if (TA || copy) {
    const uintptr_t raw = reinterpret_cast<uintptr_t>(
        __builtin_alloca(static_cast<size_t>(k * MAXV * L) * sizeof(double) + 64));
    buf = reinterpret_cast<double*>((raw + 63) & ~uintptr_t(63));
  }
  for (int64_t i0 = 0; i0 < m;) {
    const int64_t r = m - i0;
    const int64_t need = (r + L - 1) / L;
    const int64_t mv = need < MAXV ? need : MAXV;
    const int64_t h = r < mv * L ? r : mv * L;
    const int64_t last = h - (mv - 1) * L;
    row_block_of<P, MAXV, BF, TA, TB>(mv, n, k, a, lda, last, copy, buf, b, ldb, c, ldc, al, be);
    a += TA ? h * lda : h;
    c += h;
    i0 += h;
  }
}

}  // namespace ddirect
QVN_TARGET_NS_END

// The four kernels of one beta form of target t, instantiated over policy P.
#define QVN_DDIRECT_MEMBERS(t, P, suffix, BF)                                                  \
  void dgemm_direct_nn_##suffix##_##t(int64_t m, int64_t n, int64_t k, const double* alpha,  \
                                      const double* a, int64_t lda, const double* b,         \
                                      int64_t ldb, const double* beta, double* c,            \
                                      int64_t ldc) {                                         \
    ddirect::kernel<P, BF, false, false>(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);      \
  }                                                                                          \
  void dgemm_direct_nt_##suffix##_##t(int64_t m, int64_t n, int64_t k, const double* alpha,  \
                                      const double* a, int64_t lda, const double* b,         \
                                      int64_t ldb, const double* beta, double* c,            \
                                      int64_t ldc) {                                         \
    ddirect::kernel<P, BF, false, true>(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);       \
  }                                                                                          \
  void dgemm_direct_tn_##suffix##_##t(int64_t m, int64_t n, int64_t k, const double* alpha,  \
                                      const double* a, int64_t lda, const double* b,         \
                                      int64_t ldb, const double* beta, double* c,            \
                                      int64_t ldc) {                                         \
    ddirect::kernel<P, BF, true, false>(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);       \
  }                                                                                          \
  void dgemm_direct_tt_##suffix##_##t(int64_t m, int64_t n, int64_t k, const double* alpha,  \
                                      const double* a, int64_t lda, const double* b,         \
                                      int64_t ldb, const double* beta, double* c,            \
                                      int64_t ldc) {                                         \
    ddirect::kernel<P, BF, true, true>(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);        \
  }

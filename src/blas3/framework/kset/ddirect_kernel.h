// The GEMM direct kernels of the real precisions on the avx2 and avx512
// targets (and, with its own policy, the avx512_tkr target's): one template
// over the target's policy (whose vector element is the precision's real
// type) and the beta form. A kernel computes one block that the direct driver
// hands it, reading A and B where they lie, with no packing pass and no work
// memory beyond a sliver buffer on its own stack:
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
//     static constexpr bool masked_loads = false;  // last rows of A: in place
//                                            // under a mask, or copied first
//     static constexpr int pf_a = 8, pf_b = 8;  // prefetch distances, in steps
//     static constexpr int pf_c = 24;        // ... and of C, in columns
//     static constexpr form acc(int v, int w);  // sum form of a v-vector, w-column tile
//     static constexpr bool tile_width(int v, int w);  // a v-vector tile of w
//   };                                       // columns is built (w < cols)
//
// Block walk. Rows go in blocks of `vectors` vectors while more than
// (vectors - 1) vectors of rows remain; the last block has as many vectors
// as its rows need, its last vector under a lane mask when the rows do not
// fill it (no row past m is read or written). Columns go in blocks of `cols`,
// then one tail of w = 1 to cols-1 columns, which the narrowest built tile of
// w's sum form and at least w columns computes: its columns past w repeat
// column w-1 of op(B) and are not stored. op(A) transposed is copied, block
// by block, into the sliver buffer (one contiguous run of the block's rows
// per step of the depth) and every tile reads it there; op(A) as stored is
// read in place, or copied first when its rows end inside a vector and the
// policy has no cheap masked loads, or, when the policy's copy rule holds for
// a full-height block, the first tile writes what it loads into the buffer
// and the later tiles read that. The path changes no result.
//
// The instruction stream is one per register block (vectors x width), beta
// form and the capturing first tile; the transpositions, the row mask and
// the tail width are run-time values inside it.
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
// multiply-then-add form. Which form an element gets depends on the width of
// the column block or tail that holds it (the policy's acc()).
#pragma once

#include <cstdint>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace ddirect {

enum class form : int { chain, parity_fused, parity_muladd };
enum class beta_form : int { zero, one, general };

// The element type of a policy's vectors (the precision's real type), and
// the 4-lane vector of an element type (the transposing copy of op(A)).
template <class P>
using el = typename P::V::elem;
template <class F>
struct v4_pick;
template <>
struct v4_pick<double> {
  using type = simd::f64x4;
};
template <>
struct v4_pick<float> {
  using type = simd::f32x4;
};
template <class F>
using v4 = typename v4_pick<F>::type;

// A tile's operands (TILE_ARGS): step p of op(A) is the MV*lanes doubles at
// a + p*as (a column of A in place, or a slot of the buffer), its last
// vector loaded under a mask of `alast` lanes (lanes past it read as zero;
// always full without P::masked_loads, see row_block); op(B)(p, j) =
// b[p*bs + j*bj]; C's last vector is read and written in its first `clast`
// lanes only. They travel as plain arguments: a record built by one function
// and read back in wider pieces by the next stalls on store forwarding.
#define QVN_DDIRECT_TILE_PARAMS                                                         \
  int64_t k, const el<P> *a, int64_t as, int64_t alast, int64_t clast, const el<P> *b, \
      int64_t bs, int64_t bj, el<P> *c, int64_t ldc, el<P> alpha, el<P> beta
#define QVN_DDIRECT_TILE_ARGS k, a, as, alast, clast, b, bs, bj, c, ldc, alpha, beta

// One tile: MV vectors of rows by W columns over the whole depth. A Tail
// tile computes only the first w of its columns (its columns from w on
// repeat column w-1 of op(B) and are not stored), takes op(B)'s layout at
// run time and runs the depth one step (split forms: two) at a time with
// no prefetch of A or B: it reads the sliver the full tiles before it
// brought in, and one such tile serves either layout and every width it
// covers. With Capture the tile also writes each step it loads into slot p
// of `cap`. `cpf` is where it prefetches C (see row_block). No clones: one
// body serves every caller.
template <class P, int MV, int W, bool Tail, bool Capture, beta_form BF, bool TB>
QVN_OUT_OF_LINE __attribute__((noclone)) void tile(QVN_DDIRECT_TILE_PARAMS, int64_t w,
                                                   el<P>* cap, uintptr_t cpf) {
  using V = typename P::V;
  constexpr int L = V::lanes;
  constexpr form F = P::acc(MV, W);
  constexpr int S = F == form::chain ? 1 : 2;
  // A full tile has op(B)'s layout built in (TB); a tail takes it as given.
  if (!Tail) {
    if (TB)
      bj = 1;
    else
      bs = 1;
  }
  if (!Tail) w = W;

  // Column j of op(B) at b + boff[j].
  int64_t boff[W];
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j) boff[j] = (Tail && j >= w ? w - 1 : j) * bj;

  V acc[S][MV][W];
#pragma GCC unroll 32
  for (int s = 0; s < S; ++s)
#pragma GCC unroll 32
    for (int v = 0; v < MV; ++v)
#pragma GCC unroll 32
      for (int j = 0; j < W; ++j) acc[s][v][j] = simd::zero<V>();

  // The lines of C of the tile P::pf_c columns further on: C is touched
  // once per call, in columns ldc apart, which no hardware stream follows.
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j) {
    if (Tail && j >= w) break;
#pragma GCC unroll 32
    for (int v = 0; v < MV; ++v)
      simd::prefetch(reinterpret_cast<const void*>(cpf), uintptr_t((j * ldc + v * L) * 8));
  }

  auto step = [&](int64_t p, int set) __attribute__((always_inline)) {
    V av[MV];
    const el<P>* ap = a + p * as;
#pragma GCC unroll 32
    for (int v = 0; v < MV - 1; ++v) av[v] = simd::loadu<V>(ap + v * L);
    if constexpr (P::masked_loads)
      av[MV - 1] = simd::load_partial<V>(ap + (MV - 1) * L, alast);
    else
      av[MV - 1] = simd::loadu<V>(ap + (MV - 1) * L);
    if (Capture) {
#pragma GCC unroll 32
      for (int v = 0; v < MV; ++v) simd::store(cap + p * (MV * L) + v * L, av[v]);
    }
    const el<P>* bp = b + p * bs;
#pragma GCC unroll 32
    for (int j = 0; j < W; ++j) {
      const V bv = simd::broadcast<V>(simd::ld(bp + boff[j]));
#pragma GCC unroll 32
      for (int v = 0; v < MV; ++v) {
        V& x = acc[set][v][j];
        x = F == form::parity_muladd ? simd::add(x, simd::mul(av[v], bv))
                                     : simd::fma(av[v], bv, x);
      }
    }
  };
  const int64_t even = k - (k & 1);
  int64_t p = 0;
  if constexpr (!Tail) {
    // Four steps at a time with the prefetches of A P::pf_a steps ahead
    // (every step) and of op(B) P::pf_b steps ahead (as stored: every column
    // once per eight steps; transposed: the step's run), issued only while
    // those steps exist; the rest two steps at a time. Every run starts on
    // an even step, so in the split forms a step's set is its parity.
    constexpr int64_t pf = P::pf_a > P::pf_b ? P::pf_a : P::pf_b;
    for (; p + 4 + pf <= even; p += 4) {
      if (!TB && (p & 4) == 0) {
#pragma GCC unroll 32
        for (int j = 0; j < W; ++j) simd::prefetch(b, uintptr_t((p + P::pf_b + j * bj) * 8));
      }
#pragma GCC unroll 4
      for (int t = 0; t < 4; ++t) {
#pragma GCC unroll 32
        for (int v = 0; v < MV; ++v)
          simd::prefetch(a, uintptr_t(((p + t + P::pf_a) * as + v * L) * 8));
        if (TB) simd::prefetch(b, uintptr_t((p + t + P::pf_b) * bs * 8));
        step(p + t, (t & 1) ? S - 1 : 0);
      }
    }
  }
  if constexpr (S == 1 && Tail) {
    for (; p < k; ++p) step(p, 0);
  } else {
    for (; p < even; p += 2) {
      step(p, 0);
      step(p + 1, S - 1);
    }
    if constexpr (S == 2) {
#pragma GCC unroll 32
      for (int v = 0; v < MV; ++v)
#pragma GCC unroll 32
        for (int j = 0; j < W; ++j) acc[0][v][j] = simd::add(acc[0][v][j], acc[1][v][j]);
    }
    if (k & 1) step(k - 1, 0);
  }

  const V va = simd::broadcast<V>(alpha);
  const V vb = simd::broadcast<V>(beta);
  const bool cpart = clast != L;
#pragma GCC unroll 32
  for (int j = 0; j < W; ++j) {
    if (Tail && j >= w) break;
#pragma GCC unroll 32
    for (int v = 0; v < MV; ++v) {
      el<P>* cp = c + j * ldc + v * L;
      const bool part = v == MV - 1 && cpart;
      const V t = simd::mul(acc[0][v][j], va);
      V r = t;
      if (BF == beta_form::one) {
        r = simd::add(part ? simd::load_partial<V>(cp, clast) : simd::loadu<V>(cp), t);
      } else if (BF == beta_form::general) {
        const V old = part ? simd::load_partial<V>(cp, clast) : simd::loadu<V>(cp);
        r = F == form::parity_muladd ? simd::add(t, simd::mul(old, vb)) : simd::fma(old, vb, t);
      }
      if (part)
        simd::store_partial(cp, r, clast);
      else
        simd::storeu(cp, r);
    }
  }
}

// The tile that computes a tail of w columns in MV-vector blocks: the
// narrowest built width from w on whose sum form is w's.
template <class P, int MV>
constexpr int tail_tile(int w) {
  for (int x = w; x < P::cols; ++x)
    if (P::tile_width(MV, x) && P::acc(MV, x) == P::acc(MV, w)) return x;
  return P::cols;
}

// The column tail of width w (Lo .. cols-1) of a row block.
template <class P, int MV, int Lo, beta_form BF>
QVN_SIMD_INLINE void tail(QVN_DDIRECT_TILE_PARAMS, int64_t w, uintptr_t cpf) {
  if constexpr (Lo < P::cols) {
    constexpr int X = tail_tile<P, MV>(Lo);
    static_assert(P::acc(MV, X) == P::acc(MV, Lo), "a tail keeps its sum form");
    if (w == Lo)
      tile<P, MV, X, true, false, BF, false>(QVN_DDIRECT_TILE_ARGS, w, nullptr, cpf);
    else
      tail<P, MV, Lo + 1, BF>(QVN_DDIRECT_TILE_ARGS, w, cpf);
  }
}

// Rows i .. i+h-1 of op(A) = A^T (column i of A from a + i*lda) into the
// buffer, one slot of R doubles per step; lanes past h hold zero. Four
// columns by four steps at a time go through a 4 x 4 transpose; the last
// steps and columns one double at a time. Nothing past column h-1 or step
// k-1 of A is read.
template <class P>
QVN_OUT_OF_LINE void pack_transposed(int64_t k, const el<P>* a, int64_t lda, int64_t h,
                                     int64_t R, el<P>* buf) {
  const int64_t h4 = h & ~int64_t(3), k4 = k & ~int64_t(3);
  for (int64_t i = 0; i < h4; i += 4) {
    const el<P>* c0 = a + i * lda;
    const el<P>* c1 = c0 + lda;
    const el<P>* c2 = c1 + lda;
    const el<P>* c3 = c2 + lda;
    for (int64_t p = 0; p < k4; p += 4) {
      v4<el<P>> r0 = simd::loadu<v4<el<P>>>(c0 + p), r1 = simd::loadu<v4<el<P>>>(c1 + p),
                  r2 = simd::loadu<v4<el<P>>>(c2 + p), r3 = simd::loadu<v4<el<P>>>(c3 + p);
      simd::transpose4(r0, r1, r2, r3);
      el<P>* d = buf + p * R + i;
      simd::storeu(d, r0);
      simd::storeu(d + R, r1);
      simd::storeu(d + 2 * R, r2);
      simd::storeu(d + 3 * R, r3);
    }
    for (int64_t p = k4; p < k; ++p) {
      el<P>* d = buf + p * R + i;
      d[0] = simd::ld(c0 + p);
      d[1] = simd::ld(c1 + p);
      d[2] = simd::ld(c2 + p);
      d[3] = simd::ld(c3 + p);
    }
  }
  for (int64_t i = h4; i < R; ++i) {
    const el<P>* col = a + i * lda;
    el<P>* d = buf + i;
    if (i < h)
      for (int64_t p = 0; p < k; ++p) d[p * R] = simd::ld(col + p);
    else
      for (int64_t p = 0; p < k; ++p) d[p * R] = el<P>(0);
  }
}

// Rows of a block of op(A) = A as stored (mv vectors, the last `last`
// lanes wide) into the buffer, one slot of mv vectors per step, zero past
// the rows.
template <class P>
QVN_OUT_OF_LINE void pack_rows(int64_t k, const el<P>* a, int64_t lda, int64_t mv,
                               int64_t last, el<P>* buf) {
  using V = typename P::V;
  constexpr int L = V::lanes;
  const int64_t full = (mv - 1) * L;
  for (int64_t p = 0; p < k; ++p) {
    const el<P>* ap = a + p * lda;
    el<P>* d = buf + p * (mv * L);
    for (int64_t i = 0; i < full; i += L) simd::store(d + i, simd::loadu<V>(ap + i));
    simd::store(d + full, simd::load_partial<V>(ap + full, last));
  }
}

// One row block of MV vectors (the last `last` lanes wide) over all n
// columns: A block at a (lda apart, op(A) transposed when ta), op(B) as in
// a tile (bs, bj; transposed when tb), C block at c.
template <class P, int MV, beta_form BF>
QVN_OUT_OF_LINE __attribute__((noclone)) void row_block(
    bool ta, bool tb, int64_t n, int64_t k, const el<P>* a, int64_t lda, int64_t last,
    bool copy, el<P>* buf, const el<P>* b, int64_t bs, int64_t bj, el<P>* c, int64_t ldc,
    el<P> alpha, el<P> beta) {
  constexpr int L = P::V::lanes, R = MV * L, NC = P::cols;
  // Where the tile at column j prefetches C: column j + P::pf_c of this row
  // block, or past its last column the matching column of the next one.
  auto c_ahead = [&](int64_t j) __attribute__((always_inline)) {
    const int64_t t = j + P::pf_c;
    return reinterpret_cast<uintptr_t>(c) +
           uintptr_t((t < n ? t * ldc : (t - n) * ldc + R) * int64_t(sizeof(el<P>)));
  };
  const el<P>* src = a;
  int64_t as = lda, alast = last;
  const int64_t clast = last;
  int64_t j0 = 0;
  if (ta) {
    pack_transposed<P>(k, a, lda, (MV - 1) * L + last, R, buf);
    src = buf;
    as = R;
    alast = L;  // the buffer's lanes past the rows hold zero
  } else if (!P::masked_loads && last != L) {
    // Where a masked load costs more than a copy, a block whose rows end
    // inside a vector is copied (zero past its rows) and read from there.
    pack_rows<P>(k, a, lda, MV, last, buf);
    src = buf;
    as = R;
    alast = L;
  } else if constexpr (MV == P::vectors) {
    // Only full-height blocks copy as they go: the last rows stay in place.
    if (copy && n >= NC) {
      if (tb)
        tile<P, MV, NC, false, true, BF, true>(k, a, lda, alast, clast, b, bs, bj, c, ldc, alpha,
                                               beta, NC, buf, c_ahead(0));
      else
        tile<P, MV, NC, false, true, BF, false>(k, a, lda, alast, clast, b, bs, bj, c, ldc, alpha,
                                                beta, NC, buf, c_ahead(0));
      src = buf;
      as = R;
      alast = L;
      j0 = NC;
    }
  }
  for (; n - j0 >= NC; j0 += NC) {
    if (tb)
      tile<P, MV, NC, false, false, BF, true>(k, src, as, alast, clast, b + j0 * bj, bs, bj,
                                              c + j0 * ldc, ldc, alpha, beta, NC, nullptr,
                                              c_ahead(j0));
    else
      tile<P, MV, NC, false, false, BF, false>(k, src, as, alast, clast, b + j0 * bj, bs, bj,
                                               c + j0 * ldc, ldc, alpha, beta, NC, nullptr,
                                               c_ahead(j0));
  }
  if (n > j0)
    tail<P, MV, 1, BF>(k, src, as, alast, clast, b + j0 * bj, bs, bj, c + j0 * ldc, ldc, alpha,
                       beta, n - j0, c_ahead(j0));
}

template <class P, int MV, beta_form BF>
QVN_SIMD_INLINE void row_block_of(int64_t mv, bool ta, bool tb, int64_t n, int64_t k,
                                  const el<P>* a, int64_t lda, int64_t last, bool copy,
                                  el<P>* buf, const el<P>* b, int64_t bs, int64_t bj,
                                  el<P>* c, int64_t ldc, el<P> alpha, el<P> beta) {
  if constexpr (MV >= 1) {
    if (mv == MV)
      row_block<P, MV, BF>(ta, tb, n, k, a, lda, last, copy, buf, b, bs, bj, c, ldc, alpha, beta);
    else
      row_block_of<P, MV - 1, BF>(mv, ta, tb, n, k, a, lda, last, copy, buf, b, bs, bj, c, ldc,
                                  alpha, beta);
  }
}

// The kernel: the direct-kernel argument list, op(A) and op(B) transposed
// or not. The caller passes m, n >= 1 (anything less writes nothing) and
// k >= 0; beta is read only by the general form. The sliver buffer (k slots
// of a full row block) is taken on the stack only when a path uses it.
template <class P, beta_form BF>
QVN_SIMD_INLINE void kernel(bool ta, bool tb, int64_t m, int64_t n, int64_t k,
                            const el<P>* alpha, const el<P>* a, int64_t lda, const el<P>* b,
                            int64_t ldb, const el<P>* beta, el<P>* c, int64_t ldc) {
  constexpr int L = P::V::lanes, MAXV = P::vectors;
  if (m <= 0 || n <= 0) return;
  if (k < 0) k = 0;
  const el<P> al = *alpha;
  const el<P> be = BF == beta_form::general ? *beta : el<P>(0);
  const bool copy = !ta && n > P::copy_cols &&
                    ((reinterpret_cast<uintptr_t>(a) |
                      static_cast<uintptr_t>(lda * static_cast<int64_t>(sizeof(el<P>)))) &
                     P::copy_align) != 0;
  el<P>* buf = nullptr;
  if (ta || copy || (!P::masked_loads && m % L != 0)) {
    const uintptr_t raw = reinterpret_cast<uintptr_t>(
        __builtin_alloca(static_cast<size_t>(k * MAXV * L) * sizeof(el<P>) + 64));
    buf = reinterpret_cast<el<P>*>((raw + 63) & ~uintptr_t(63));
  }
  const int64_t bs = tb ? ldb : 1, bj = tb ? 1 : ldb;
  for (int64_t i0 = 0; i0 < m;) {
    const int64_t r = m - i0;
    const int64_t need = (r + L - 1) / L;
    const int64_t mv = need < MAXV ? need : MAXV;
    const int64_t h = r < mv * L ? r : mv * L;
    const int64_t last = h - (mv - 1) * L;
    row_block_of<P, MAXV, BF>(mv, ta, tb, n, k, a, lda, last, copy, buf, b, bs, bj, c, ldc, al,
                              be);
    a += ta ? h * lda : h;
    c += h;
    i0 += h;
  }
}

}  // namespace ddirect
QVN_TARGET_NS_END

// The four kernels of one beta form of target t, instantiated over policy
// P, named <xp>gemm_direct_<pair>_<suffix>_<t> (xp the precision letter).
#define QVN_GEMM_DIRECT_MEMBER(xp, t, P, suffix, BF, x, ta, tb)                             \
  void xp##gemm_direct_##x##_##suffix##_##t(int64_t m, int64_t n, int64_t k,                  \
                                            const ddirect::el<P>* alpha,                      \
                                            const ddirect::el<P>* a, int64_t lda,             \
                                            const ddirect::el<P>* b, int64_t ldb,             \
                                            const ddirect::el<P>* beta, ddirect::el<P>* c,    \
                                            int64_t ldc) {                                    \
    ddirect::kernel<P, BF>(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);             \
  }
#define QVN_GEMM_DIRECT_MEMBERS(xp, t, P, suffix, BF)            \
  QVN_GEMM_DIRECT_MEMBER(xp, t, P, suffix, BF, nn, false, false) \
  QVN_GEMM_DIRECT_MEMBER(xp, t, P, suffix, BF, nt, false, true)  \
  QVN_GEMM_DIRECT_MEMBER(xp, t, P, suffix, BF, tn, true, false)  \
  QVN_GEMM_DIRECT_MEMBER(xp, t, P, suffix, BF, tt, true, true)
#define QVN_DDIRECT_MEMBERS(t, P, suffix, BF) QVN_GEMM_DIRECT_MEMBERS(d, t, P, suffix, BF)

// The scalar reference programs of the STRSV diagonal-block kernels: plain
// loops that perform, element by element, the sequence of roundings each
// target's kernels fix (which lane every product joins, where vector steps
// begin and end, how the lanes are folded, what is fused). They are written
// from the arithmetic alone, not from the vector code, so that a fault in
// either shows as a bit difference in the tests.
#include <cmath>
#include <cstdint>

#include "blas2/trsv/trsv.h"
#include "simd/reference.h"

namespace qvn {
namespace ref {

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace strsv_ref_impl {
namespace {

using form = strsv_form;

// One block: 1-based rows and columns, x(i) placed as the kernel finds it.
struct blk {
  int64_t nb, lda, incx, xoff;
  const float* a;
  float* x;
  float A(int64_t i, int64_t k) const { return a[(i - 1) + (k - 1) * lda]; }
  const float* Ap(int64_t i, int64_t k) const { return a + (i - 1) + (k - 1) * lda; }
  float& X(int64_t i) const { return x[xoff + (i - 1) * incx]; }
};

// s - p*q, fused (one rounding) or as a rounded product and a rounded
// difference.
float msub(float s, float p, float q, bool f) { return f ? fused(-p, q, s) : s - p * q; }

// A sequence of rows of one column, by position.
struct seq {
  const int64_t* r;
  int64_t n;
};

// Lane dot LD(w, nacc, f), chunk part: s in lane 0 of P, chunks of 2w rows
// (lane l takes positions 2wg+l into P and 2wg+w+l into Q, or into P again
// with one accumulator), then P+Q and the halving fold. Positions from
// `from` on; returns the position after the last chunk (from itself when
// no chunk ran, s then untouched).
int64_t lane_dot(const blk& b, int64_t col, seq S, int64_t from, int w, int nacc, bool f,
                 float& s) {
  float P[16] = {0}, Q[16] = {0};
  P[0] = s;
  int64_t g = 0;
  while (from + 2 * w * (g + 1) <= S.n) {
    for (int l = 0; l < w; ++l) {
      const int64_t r1 = S.r[from + 2 * w * g + l], r2 = S.r[from + 2 * w * g + w + l];
      P[l] = msub(P[l], b.A(r1, col), b.X(r1), f);
      if (nacc == 2)
        Q[l] = msub(Q[l], b.A(r2, col), b.X(r2), f);
      else
        P[l] = msub(P[l], b.A(r2, col), b.X(r2), f);
    }
    ++g;
  }
  if (g == 0) return from;
  if (nacc == 2)
    for (int l = 0; l < w; ++l) P[l] = P[l] + Q[l];
  s = w == 4 ? hs_halves::reduce<float, 4>(P) : hs_halves::reduce<float, 8>(P);
  return from + 2 * w * g;
}

// Positions from..S.n-1 one at a time, never fused.
float chain(const blk& b, int64_t col, seq S, int64_t from, float s) {
  for (int64_t q = from; q < S.n; ++q) s = msub(s, b.A(S.r[q], col), b.X(S.r[q]), false);
  return s;
}

// The avx2 eight-row step: with eight or more positions left, exactly one
// chunk of LD(4, 2, plain) from the running value.
int64_t eight_row_step(const blk& b, int64_t col, seq S, int64_t from, float& s) {
  if (S.n - from < 8) return from;
  seq eight = {S.r + from, 8};
  lane_dot(b, col, eight, 0, 4, 2, false, s);
  return from + 8;
}

// The peel of the def and mc members: how many leading positions go one at
// a time, from the byte address of the reference element (m when all do).
int64_t peel(int64_t m, const void* ref_elem) {
  const uintptr_t addr = reinterpret_cast<uintptr_t>(ref_elem);
  if (m < 8 || addr % 4 != 0) return m;
  const int64_t p = addr % 16 == 0 ? 0 : static_cast<int64_t>((16 - addr % 16) / 4);
  return m < p + 8 ? m : p;
}

// Reference fold orders of the 16-lane accumulators.
float order_a(const float* e) { return hs_halves::reduce<float, 16>(e); }
float order_b(const float* e) {
  float t[8];
  for (int i = 0; i < 8; ++i) t[i] = e[i] + e[i + 8];
  const float w0 = (t[0] + t[6]) + (t[2] + t[4]);
  const float w1 = (t[1] + t[7]) + (t[3] + t[5]);
  return w1 + w0;
}

void finish(const blk& b, int64_t j, float s, bool unit) { b.X(j) = unit ? s : s / b.A(j, j); }

// ---- op N: column form; the traversal never changes a bit ----------------
void op_n(const blk& b, bool upper, bool unit, bool f) {
  for (int64_t c = 0; c < b.nb; ++c) {
    const int64_t j = upper ? b.nb - c : c + 1;
    if (!unit) b.X(j) = b.X(j) / b.A(j, j);
    const float xj = b.X(j);
    const int64_t lo = upper ? 1 : j + 1, hi = upper ? j - 1 : b.nb;
    for (int64_t i = lo; i <= hi; ++i) b.X(i) = msub(b.X(i), b.A(i, j), xj, f);
  }
}

// ---- op T, stride one, the SSE and AVX forms ------------------------------
void op_t_unit_stride(const blk& b, form fm, bool upper, bool unit, int64_t* rows) {
  const int64_t nb = b.nb;
  const int w = (fm == form::avx || fm == form::avx2) ? 8 : 4;
  const bool f1 = fm == form::avx2;  // first column and lone column chunks fused
  const bool couple_fused = fm == form::avx2;
  int64_t c = 0;
  for (; c + 1 < nb; c += 2) {
    const int64_t j = upper ? c + 1 : nb - c, jp = upper ? j + 1 : j - 1;
    const int64_t m = upper ? j - 1 : nb - j;
    for (int64_t q = 0; q < m; ++q) rows[q] = upper ? q + 1 : j + 1 + q;
    const seq R = {rows, m};
    float u = b.X(j), v = b.X(jp);
    int64_t start = 0;
    if (fm == form::def_mc) {
      start = m > 0 ? peel(m, b.Ap(rows[0], jp)) : 0;
      for (int64_t q = 0; q < start; ++q) {
        u = msub(u, b.A(rows[q], j), b.X(rows[q]), false);
        v = msub(v, b.A(rows[q], jp), b.X(rows[q]), false);
      }
    }
    int64_t pu = lane_dot(b, j, R, start, w, 2, f1, u);
    int64_t pv = lane_dot(b, jp, R, start, w, 1, false, v);
    if (fm == form::avx2) {
      pu = eight_row_step(b, j, R, pu, u);
      pv = eight_row_step(b, jp, R, pv, v);
    }
    u = chain(b, j, R, pu, u);
    v = chain(b, jp, R, pv, v);
    finish(b, j, u, unit);
    v = msub(v, b.A(j, jp), b.X(j), couple_fused);
    finish(b, jp, v, unit);
  }
  if (c < nb) {  // the lone last column of the solve order
    const int64_t j = upper ? nb : 1;
    const int64_t m = nb - 1;
    for (int64_t q = 0; q < m; ++q) rows[q] = upper ? q + 1 : j + 1 + q;
    const seq R = {rows, m};
    float y = b.X(j);
    int64_t start = 0;
    if (fm == form::def_mc) {
      start = m > 0 ? peel(m, &b.X(rows[0])) : 0;
      y = chain(b, j, seq{rows, start}, 0, y);
    }
    const int64_t p = lane_dot(b, j, R, start, w, 2, f1, y);
    y = chain(b, j, R, p, y);
    finish(b, j, y, unit);
  }
}

// ---- op T, stride one, the AVX-512 forms ----------------------------------
void op_t_unit_stride_z(const blk& b, bool tkr, bool upper, bool unit, int64_t* rows) {
  const int64_t nb = b.nb;
  auto fold = [&](const float* e) { return tkr ? order_b(e) : order_a(e); };
  int64_t c = 0;
  for (; c + 1 < nb; c += 2) {
    const int64_t j = upper ? c + 1 : nb - c, jp = upper ? j + 1 : j - 1;
    const int64_t m = upper ? j - 1 : nb - j;
    for (int64_t q = 0; q < m; ++q) rows[q] = upper ? q + 1 : j + 1 + q;
    float Plo[16] = {0}, Phi[16] = {0}, Q[16] = {0};
    int64_t C = 0;
    while (32 * (C + 1) <= m) {
      for (int l = 0; l < 16; ++l) {
        const int64_t r1 = rows[32 * C + l], r2 = rows[32 * C + 16 + l];
        Q[l] = msub(Q[l], b.X(r1), b.A(r1, jp), true);
        Plo[l] = msub(Plo[l], b.X(r1), b.A(r1, j), true);
        Phi[l] = msub(Phi[l], b.X(r2), b.A(r2, j), true);
        Q[l] = msub(Q[l], b.X(r2), b.A(r2, jp), true);
      }
      ++C;
    }
    if (C > 0)
      for (int l = 0; l < 16; ++l) Plo[l] = Plo[l] + Phi[l];
    for (int64_t o = 32 * C; o < m; ++o) {
      const int l = static_cast<int>((o - 32 * C) % 16);
      Plo[l] = msub(Plo[l], b.X(rows[o]), b.A(rows[o], j), true);
      Q[l] = msub(Q[l], b.X(rows[o]), b.A(rows[o], jp), true);
    }
    float u = b.X(j), v = b.X(jp);
    if (m >= 1) {
      u = fold(Plo) + u;
      v = fold(Q) + v;
    }
    finish(b, j, u, unit);
    v = msub(v, b.X(j), b.A(j, jp), true);
    finish(b, jp, v, unit);
  }
  if (c < nb) {
    const int64_t j = upper ? nb : 1;
    const int64_t m = nb - 1;
    for (int64_t q = 0; q < m; ++q) rows[q] = upper ? q + 1 : j + 1 + q;
    float Plo[16] = {0}, Phi[16] = {0};
    int64_t C = 0;
    while (32 * (C + 1) <= m) {
      for (int l = 0; l < 16; ++l) {
        const int64_t r1 = rows[32 * C + l], r2 = rows[32 * C + 16 + l];
        Plo[l] = msub(Plo[l], b.X(r1), b.A(r1, j), true);
        Phi[l] = msub(Phi[l], b.X(r2), b.A(r2, j), true);
      }
      ++C;
    }
    if (C > 0 && !tkr)
      for (int l = 0; l < 16; ++l) Plo[l] = Plo[l] + Phi[l];
    for (int64_t o = 32 * C; o < m; ++o) {
      const int l = static_cast<int>((o - 32 * C) % 16);
      Plo[l] = msub(Plo[l], b.X(rows[o]), b.A(rows[o], j), true);
    }
    if (C > 0 && tkr)
      for (int l = 0; l < 16; ++l) Plo[l] = Plo[l] + Phi[l];
    float y = b.X(j);
    if (m >= 1) y = fold(Plo) + y;
    finish(b, j, y, unit);
  }
}

// ---- op T, general increment ----------------------------------------------
// Far-side rows counted from the far end of the block: F[q] = q+1 (upper)
// or nb-q (lower).
void op_t_general(const blk& b, form fm, bool upper, bool unit, int64_t* rows) {
  const int64_t nb = b.nb;
  for (int64_t c = 0; c < nb; ++c) {
    const int64_t j = upper ? c + 1 : nb - c;
    const int64_t m = upper ? j - 1 : nb - j;
    for (int64_t q = 0; q < m; ++q) rows[q] = upper ? q + 1 : nb - q;
    const seq F = {rows, m};
    float s = b.X(j);
    const bool chain8 = fm == form::def_mc || fm == form::cbwr || fm == form::avx512 ||
                        (fm == form::avx2 && !upper);
    if (chain8) {
      const bool f = fm == form::avx512 || fm == form::avx2;
      float acc[8] = {s, 0, 0, 0, 0, 0, 0, 0};
      const int64_t G = m / 8;
      for (int64_t g = 0; g < G; ++g)
        for (int k = 0; k < 8; ++k)
          acc[k] = msub(acc[k], b.A(F.r[8 * g + k], j), b.X(F.r[8 * g + k]), f);
      if (G >= 1)
        s = f ? hs_pairs::reduce<float, 8>(acc) : hs_seq::reduce<float, 8>(acc);
      for (int64_t q = m - 1; q >= 8 * G; --q) s = msub(s, b.A(F.r[q], j), b.X(F.r[q]), f);
    } else if (fm == form::avx512_tkr) {
      float L[16] = {0}, H[16] = {0};
      int64_t C = 0;
      while (32 * (C + 1) <= m) {
        for (int l = 0; l < 16; ++l) {
          const int64_t r1 = F.r[32 * C + l], r2 = F.r[32 * C + 16 + l];
          L[l] = msub(L[l], b.X(r1), b.A(r1, j), true);
          H[l] = msub(H[l], b.X(r2), b.A(r2, j), true);
        }
        ++C;
      }
      if (C > 0)
        for (int l = 0; l < 16; ++l) L[l] = L[l] + H[l];
      for (int64_t q = 32 * C; q < m; ++q) {
        const int l = static_cast<int>((q - 32 * C) % 16);
        L[l] = msub(L[l], b.X(F.r[q]), b.A(F.r[q], j), true);
      }
      if (m >= 1) s = order_b(L) + s;
    } else {  // gathered lane dot: mc3 4 lanes, avx 8, avx2 upper 8 fused
      const int w = fm == form::mc3 ? 4 : 8;
      const int64_t p = lane_dot(b, j, F, 0, w, 2, fm == form::avx2, s);
      s = chain(b, j, F, p, s);
    }
    finish(b, j, s, unit);
  }
}

}  // namespace
}  // namespace strsv_ref_impl

void strsv_diag_ref(strsv_form fm, bool trans, bool upper, bool unit, int64_t nb, const float* a,
                    int64_t lda, float* x, int64_t incx) {
  using namespace strsv_ref_impl;
  if (nb <= 0) return;
  blk b{nb, lda, incx, 0, a, x};
  const bool fused_n = fm == form::avx2 || fm == form::avx512 || fm == form::avx512_tkr;
  if (!trans) {
    op_n(b, upper, unit, fused_n);
    return;
  }
  int64_t stack_rows[64];
  int64_t* rows = nb <= 64 ? stack_rows : new int64_t[nb];
  if (upper && incx <= 0) {
    b.xoff = (1 - nb) * incx;
    op_t_general(b, fm, upper, unit, rows);
  } else if (incx == 1) {
    if (fm == form::avx512 || fm == form::avx512_tkr)
      op_t_unit_stride_z(b, fm == form::avx512_tkr, upper, unit, rows);
    else
      op_t_unit_stride(b, fm, upper, unit, rows);
  } else {
    op_t_general(b, fm, upper, unit, rows);
  }
  if (rows != stack_rows) delete[] rows;
}

}  // namespace ref
}  // namespace qvn

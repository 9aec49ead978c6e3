// The classic DTRSM of the def target and the reproducible mode above the
// diagonal-block solvers: the variant, the blocked driver and the
// diagonal-block driver. All three are one sweep: cut the triangular
// dimension T into blocks (forward or backward, in the direction of the
// substitution) and the other dimension O into forward blocks; solve each
// diagonal block with the level below, then subtract its contribution from
// the part of B still to be solved with GEMM (alpha -1, beta 1). The levels
// differ only in their block sizes and in the solver they call.
//
// Twin supplies the callees of one copy (def or cbwr): gemm, unblocked,
// blocked, diag_driver, diag_solve, the case kernels, and the variant's
// scale and zero passes. Everything is a template over Twin, so each
// target's instantiation is its own symbol. Baseline header (no SIMD): the
// tests instantiate it with recording stand-ins.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"
#include "runtime/core.h"

namespace qvn {
namespace trsm_sweep {

// Block sizes of one level: per case (side, op(A) stored upper, transposed)
// the triangular block, its direction and the other block.
struct blocks {
  int64_t bt;
  bool backward;
  int64_t bo;
};

// Index: [left][upper][trans].
struct level_table {
  blocks b[2][2][2];
};

// Variant: left NU 1024 back / 512, NL 1024 fwd / 512, TU 256 fwd / 1024,
// TL 512 back / 1024; right 256 / 1024, forward for NU and TL.
constexpr level_table variant_blocks = {{
    {{{256, true, 1024}, {256, false, 1024}},    // right, lower: N, T
     {{256, false, 1024}, {256, true, 1024}}},   // right, upper: N, T
    {{{1024, false, 512}, {512, true, 1024}},    // left, lower: N, T
     {{1024, true, 512}, {256, false, 1024}}},   // left, upper: N, T
}};
constexpr level_table blocked_blocks = {{
    {{{128, true, 1024}, {128, false, 1024}},
     {{128, false, 1024}, {128, true, 1024}}},
    {{{256, false, 128}, {256, true, 512}},
     {{256, true, 128}, {128, false, 512}}},
}};
// The diagonal-block driver: side left cuts rows (T) by 64 or 128 and
// columns by 64 or 128; side right cuts columns (T) by 64 and rows by 256.
constexpr level_table diag_blocks = {{
    {{{64, true, 256}, {64, false, 256}},
     {{64, false, 256}, {64, true, 256}}},
    {{{128, false, 128}, {64, true, 64}},
     {{64, true, 64}, {64, false, 128}}},
}};

// The case kernels copy rows of A into two stack buffers of this many
// entries; the diagonal-block driver never hands them a larger block.
constexpr int64_t case_row_buffer = 256;
static_assert(diag_blocks.b[1][0][0].bt <= case_row_buffer &&
                  diag_blocks.b[1][1][0].bt <= case_row_buffer &&
                  diag_blocks.b[1][0][1].bt <= case_row_buffer &&
                  diag_blocks.b[1][1][1].bt <= case_row_buffer,
              "side-left blocks fit the case kernels' row buffers");

// The transposition strings of the updates; GEMM reads their first letter.
static constexpr char kNoTranpose[] = "No tranpose";
static constexpr char kNoTranspose[] = "No transpose";
static constexpr char kTranspose[] = "Transpose";

// Blocks of a series: f(start, size) for each, in order.
template <class F>
void series(int64_t len, int64_t w, bool backward, F f) {
  if (!backward) {
    for (int64_t s = 0; s < len; s += w) f(s, len - s < w ? len - s : w);
  } else {
    for (int64_t e = len; e > 0; e -= w) {
      const int64_t sz = e < w ? e : w;
      f(e - sz, sz);
    }
  }
}

// One level's sweep. solve(t0, tb, o0, ob) solves the diagonal block at
// (t0, t0) against its part of B; every solve is followed by its update,
// also where that update is empty.
template <class Twin, class Solve>
void sweep(const level_table& table, bool left, bool upper, bool notrans, int64_t m, int64_t n,
           const double* a, int64_t lda_v, double* b, int64_t ldb_v, const int64_t* lda,
           const int64_t* ldb, Solve solve) {
  const blocks bl = table.b[left][upper][!notrans];
  const int64_t T = left ? m : n, O = left ? n : m;
  const double minus_one = -1.0, one = 1.0;
  auto A = [&](int64_t i, int64_t j) { return a + i + j * lda_v; };
  auto B = [&](int64_t i, int64_t j) { return b + i + j * ldb_v; };
  series(T, bl.bt, bl.backward, [&](int64_t t0, int64_t tb) {
    const int64_t t1 = t0 + tb;
    series(O, bl.bo, false, [&](int64_t o0, int64_t ob) {
      solve(t0, tb, o0, ob);
      int64_t um, un;
      const int64_t uk = tb;
      if (left) {
        // Rows of B still to be solved: above the block for op(A) upper.
        const bool above = upper == notrans;
        um = above ? t0 : m - t1;
        un = ob;
        const char* ta = notrans ? kNoTranpose : kTranspose;
        const double* first = notrans ? (upper ? A(0, t0) : A(t1, t0)) : (upper ? A(t0, t1) : A(t0, 0));
        double* c = above ? B(0, o0) : B(t1, o0);
        Twin::gemm(ta, kNoTranspose, &um, &un, &uk, &minus_one, first, lda, B(t0, o0), ldb, &one,
                   c, ldb);
      } else {
        // Columns of B still to be solved: after the block for op(A) upper.
        const bool after = upper == notrans;
        um = ob;
        un = after ? n - t1 : t0;
        const char* tb_s = notrans ? kNoTranspose : kTranspose;
        const double* second = notrans ? (upper ? A(t0, t1) : A(t0, 0)) : (upper ? A(0, t0) : A(t1, t0));
        double* c = after ? B(o0, t1) : B(o0, 0);
        Twin::gemm(kNoTranspose, tb_s, &um, &un, &uk, &minus_one, B(o0, t0), ldb, second, lda,
                   &one, c, ldb);
      }
    });
  });
}

// The diagonal-block driver: side left solves with the case kernels (even
// form when both sizes are even), side right with the block solver.
template <class Twin>
void diag_driver(QVN_DTRXM_ARGS) {
  (void)alpha, (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool left = LSAME(side, "L") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (*n == 0) return;
  const bool notrans = LSAME(transa, "N") != 0;
  const double one = 1.0;
  const int64_t lda_v = *lda, ldb_v = *ldb;
  sweep<Twin>(diag_blocks, left, upper, notrans, *m, *n, a, lda_v, b, ldb_v, lda, ldb,
              [&](int64_t t0, int64_t tb, int64_t o0, int64_t ob) {
                const double* ad = a + t0 + t0 * lda_v;
                if (left) {
                  const int64_t mb = tb, nb = ob;
                  const bool odd = (mb % 2) != 0 || (nb % 2) != 0;
                  Twin::kernel(upper, !notrans, odd)(diag, &mb, &nb, &one, ad, lda,
                                                     b + t0 + o0 * ldb_v, ldb, 1);
                } else {
                  const int64_t mb = ob, nb = tb;
                  Twin::diag_solve(side, uplo, transa, diag, &mb, &nb, &one, ad, lda,
                                   b + o0 + t0 * ldb_v, ldb, 1, 1, 1, 1);
                }
              });
}

// The blocked driver: diagonal blocks of up to 256 to the diagonal-block
// driver.
template <class Twin>
void blocked(QVN_DTRXM_ARGS) {
  (void)alpha, (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool left = LSAME(side, "L") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (*n == 0) return;
  const bool notrans = LSAME(transa, "N") != 0;
  const double one = 1.0;
  const int64_t lda_v = *lda, ldb_v = *ldb;
  sweep<Twin>(blocked_blocks, left, upper, notrans, *m, *n, a, lda_v, b, ldb_v, lda, ldb,
              [&](int64_t t0, int64_t tb, int64_t o0, int64_t ob) {
                const int64_t rows = left ? tb : ob, cols = left ? ob : tb;
                double* bc = left ? b + t0 + o0 * ldb_v : b + o0 + t0 * ldb_v;
                Twin::diag_driver(side, uplo, transa, diag, &rows, &cols, &one,
                                  a + t0 + t0 * lda_v, lda, bc, ldb, 1, 1, 1, 1);
              });
}

// The variant: a non-unit diagonal holding a subnormal entry sends the
// whole call, untouched, to the unblocked solver; otherwise alpha is applied
// once and the large blocks go to the blocked driver.
template <class Twin>
void variant(QVN_DTRXM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool left = LSAME(side, "L") != 0;
  const bool nonunit = LSAME(diag, "N") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (*n == 0) return;
  if (nonunit) {
    const int64_t step = *lda + 1;
    if (Twin::any_subnormal(left ? m : n, a, &step) == 1)
      return Twin::unblocked(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
  }
  const int64_t M = *m, N = *n, ldb_v = *ldb, lda_v = *lda;
  if (*alpha == 0.0) return Twin::zero(M, N, b, ldb_v);
  const bool notrans = LSAME(transa, "N") != 0;
  if (*alpha != 1.0) Twin::scale(M, N, *alpha, b, ldb_v);
  const double one = 1.0;
  sweep<Twin>(variant_blocks, left, upper, notrans, M, N, a, lda_v, b, ldb_v, lda, ldb,
              [&](int64_t t0, int64_t tb, int64_t o0, int64_t ob) {
                const int64_t rows = left ? tb : ob, cols = left ? ob : tb;
                double* bc = left ? b + t0 + o0 * ldb_v : b + o0 + t0 * ldb_v;
                Twin::blocked(side, uplo, transa, diag, &rows, &cols, &one, a + t0 + t0 * lda_v,
                              lda, bc, ldb, 1, 1, 1, 1);
              });
}

}  // namespace trsm_sweep
}  // namespace qvn

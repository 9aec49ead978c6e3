// The three driver levels of the DTRMM of the def target and the
// reproducible mode: the variant, the blocked driver and the diagonal-block
// driver. All three are one sweep over the same eight cases and differ only
// in their block sizes and in what multiplies a diagonal block (the next
// level down, or the case kernels); every off-diagonal product is one GEMM
// call of the set's own DGEMM with the caller's alpha and beta 1.
//
// The sweep: the other dimension (columns of B for side L, rows for side R)
// in forward panels; within a panel the triangular dimension in blocks,
// forward when the off-diagonal part of a block's rows (side L) or columns
// (side R) of op(A) lies after the block, backward when it lies before, so
// that every product reads parts of B that still hold their input values.
// Each block: the diagonal step replaces its part of B with alpha times its
// product with the diagonal block, then GEMM adds alpha times the rest. The
// sizes and the order of the calls depend on m, n and the letters alone.
//
// Included by one file per set, inside that set's namespace; Twin names the
// set's callees (see dtrmm_def.cpp).
#pragma once

#include <cstdint>

#include "blas3/d/dtrmm.h"
#include "blas3/d/dtrmm_kernels.h"
#include "runtime/core.h"

QVN_TARGET_NS_BEGIN
namespace dtrmm {

enum class level { variant, blocked, diag };

struct blocking {
  int64_t panel;  // width of the panels of the other dimension
  int64_t block;  // order of the diagonal blocks
};

template <level L>
constexpr blocking blocks_of(bool left, bool upper, bool notrans) {
  const bool lower_t = !upper && !notrans;
  switch (L) {
    case level::variant:
      if (!left) return {1024, 128};
      return {notrans ? 2048 : 1024, lower_t ? 512 : 256};
    case level::blocked:
      if (!left) return {128, 64};
      return {512, lower_t ? 64 : 128};
    case level::diag:
    default:
      if (!left) return {32, notrans ? 8 : 16};
      return {lower_t ? 32 : 128, notrans ? 128 : 64};
  }
}

// The op N side-L kernels copy rows of a block of up to this order to their
// stack buffers; the diagonal-block driver never hands them more.
static_assert(blocks_of<level::diag>(true, true, true).block <= dtrmm_left_row_buffer &&
                  blocks_of<level::diag>(true, false, true).block <= dtrmm_left_row_buffer,
              "side-L op N blocks fit the kernels' row buffers");

template <class Twin, level L>
void sweep(QVN_DTRXM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  static const double one = 1.0;
  static const char no_trans[] = "No transpose";
  static const char trans[] = "Transpose";

  const bool left = LSAME(side, "L", 1, 1) != 0;
  const bool upper = LSAME(uplo, "U", 1, 1) != 0;
  const int64_t mm = *m, nn = *n;
  if (nn == 0) return;
  if (L == level::variant && *alpha == 0.0) {
    // B := +0.0 without reading A (nor B: NaNs and infinities go too).
    clear_block(b, mm, nn, *ldb);
    return;
  }
  const bool notrans = LSAME(transa, "N", 1, 1) != 0;
  const bool forward = left ? upper == notrans : upper != notrans;
  const int64_t tdim = left ? mm : nn, odim = left ? nn : mm;
  if (tdim <= 0 || odim <= 0) return;
  const blocking bs = blocks_of<L>(left, upper, notrans);
  const int64_t la = *lda, lb = *ldb;
  auto at = [&](int64_t r, int64_t c) { return a + r + c * la; };
  auto bt = [&](int64_t r, int64_t c) { return b + r + c * lb; };
  const int64_t nblocks = (tdim + bs.block - 1) / bs.block;

  for (int64_t o0 = 0; o0 < odim; o0 += bs.panel) {
    const int64_t ob = odim - o0 < bs.panel ? odim - o0 : bs.panel;
    for (int64_t blk = 0; blk < nblocks; ++blk) {
      int64_t t0, tb;
      if (forward) {
        t0 = blk * bs.block;
        tb = tdim - t0 < bs.block ? tdim - t0 : bs.block;
      } else {
        const int64_t e = tdim - blk * bs.block;
        tb = e < bs.block ? e : bs.block;
        t0 = e - tb;
      }
      const int64_t t1 = t0 + tb;
      // The block of B: rows t0..t1-1 of the panel (side L) or its columns.
      const int64_t rows = left ? tb : ob, cols = left ? ob : tb;
      double* corner = left ? bt(t0, o0) : bt(o0, t0);
      const double* diag_a = at(t0, t0);

      if (L == level::variant) {
        Twin::blocked(side, uplo, transa, diag, &rows, &cols, alpha, diag_a, lda, corner, ldb, 1,
                      1, 1, 1);
      } else if (L == level::blocked) {
        Twin::diag_driver(side, uplo, transa, diag, &rows, &cols, alpha, diag_a, lda, corner, ldb,
                          1, 1, 1, 1);
      } else if (left) {
        const bool even = rows % 2 == 0 && cols % 2 == 0;
        dtrmm_left_kernel_sig* kernel = Twin::left_kernel(upper, notrans, even);
        kernel(diag, &rows, &cols, alpha, diag_a, lda, corner, ldb, 1);
      } else {
        Twin::right_kernel(side, uplo, transa, diag, &rows, &cols, alpha, diag_a, lda, corner,
                           ldb, 1, 1, 1, 1);
      }

      // The rest of the block's rows (columns) of op(A): after the block
      // when the sweep runs forward, before it otherwise. The variant makes
      // the call also when that part is empty (DGEMM then leaves C alone).
      const int64_t k = forward ? tdim - t1 : t0;
      if (k < 1 && L != level::variant) continue;
      const double* part_a =
          forward ? (notrans == left ? at(t0, t1) : at(t1, t0))
                  : (notrans == left ? at(t0, 0) : at(0, t0));
      if (left) {
        Twin::gemm(notrans ? no_trans : trans, no_trans, &rows, &cols, &k, alpha, part_a, lda,
                   bt(forward ? t1 : 0, o0), ldb, &one, corner, ldb);
      } else {
        Twin::gemm(no_trans, notrans ? no_trans : trans, &rows, &cols, &k, alpha,
                   bt(o0, forward ? t1 : 0), ldb, part_a, lda, &one, corner, ldb);
      }
    }
  }
}

}  // namespace dtrmm
QVN_TARGET_NS_END

// The driver levels of one set, T def or cbwr, Twin its callee table.
#define QVN_DTRMM_DRIVER_MEMBERS(T, Twin)                                                    \
  void dtrmm_##T(QVN_DTRXM_ARGS) { dtrmm::sweep<Twin, dtrmm::level::variant>(QVN_DTRXM_FWD); } \
  void dtrmm_blocked_##T(QVN_DTRXM_ARGS) {                                                  \
    dtrmm::sweep<Twin, dtrmm::level::blocked>(QVN_DTRXM_FWD);                               \
  }                                                                                         \
  void dtrmm_diag_driver_##T(QVN_DTRXM_ARGS) {                                              \
    dtrmm::sweep<Twin, dtrmm::level::diag>(QVN_DTRXM_FWD);                                  \
  }

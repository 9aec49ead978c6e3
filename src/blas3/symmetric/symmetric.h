// Symmetric and Hermitian level-3 BLAS (SSYRK, SSYR2K, CHERK): the
// dispatchers and the per-target members that other modules call.
//
// Every routine takes its arguments by address: option letters as pointers
// to one character, dimensions and leading dimensions as 64-bit integers,
// scalars as floats, matrices column-major. CHERK's A and C are single-
// complex (pairs of floats, real part first, dimensions in complex elements)
// with real alpha and beta, so its list has the shape of SSYRK's. The two
// trailing string lengths of the dispatcher form are passed on and never
// read. Only the triangle of C named by uplo ("U" or "u": upper, any other
// letter: lower) is read or written; trans "N" (either case) is the
// untransposed form, any other letter the transposed one.
#pragma once

#include <cstdint>

namespace qvn {

// uplo, trans, n, k, alpha, A, lda, beta, C, ldc, then the two lengths.
#define QVN_SYRK_ARGS                                                                      \
  const char *uplo, const char *trans, const int64_t *n, const int64_t *k,                \
      const float *alpha, const float *a, const int64_t *lda, const float *beta, float *c, \
      const int64_t *ldc, int64_t luplo, int64_t ltrans
#define QVN_SYRK_FWD uplo, trans, n, k, alpha, a, lda, beta, c, ldc, luplo, ltrans

// uplo, trans, n, k, alpha, A, lda, B, ldb, beta, C, ldc, then the lengths.
#define QVN_SYR2K_ARGS                                                                     \
  const char *uplo, const char *trans, const int64_t *n, const int64_t *k,                \
      const float *alpha, const float *a, const int64_t *lda, const float *b,             \
      const int64_t *ldb, const float *beta, float *c, const int64_t *ldc, int64_t luplo, \
      int64_t ltrans
#define QVN_SYR2K_FWD uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc, luplo, ltrans

// side, uplo, m, n, alpha, A, lda, B, ldb, beta, C, ldc, then the lengths.
#define QVN_SYMM_ARGS                                                                         \
  const char *side, const char *uplo, const int64_t *m, const int64_t *n, const float *alpha, \
      const float *a, const int64_t *lda, const float *b, const int64_t *ldb,                 \
      const float *beta, float *c, const int64_t *ldc, int64_t lside, int64_t luplo
#define QVN_SYMM_FWD side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc, lside, luplo
// The unblocked loops: the same list without the lengths.
#define QVN_SYMM_UNBLOCKED_ARGS                                                               \
  const char *side, const char *uplo, const int64_t *m, const int64_t *n, const float *alpha, \
      const float *a, const int64_t *lda, const float *b, const int64_t *ldb,                 \
      const float *beta, float *c, const int64_t *ldc

using ssymm_fn = void(QVN_SYMM_ARGS);
using ssymm_unblocked_fn = void(QVN_SYMM_UNBLOCKED_ARGS);
// C := beta*C on the m by n matrix C (beta 0 stores +0 without reading C).
using ssymm_beta_fn = void(const int64_t *m, const int64_t *n, const float *beta, float *c,
                           const int64_t *ldc);
// W := alpha times the symmetric nb by nb block whose stored triangle starts
// at A, leading dimension nb; expand_a reads the upper triangle, expand_b
// the lower one.
using ssymm_expand_fn = void(const int64_t *nb, const float *a, const int64_t *lda, float *w,
                             const float *alpha);
// The side-R halving of the def design: (side, uplo, m, n, alpha, A, lda,
// W, B, ldb, beta, C, ldc), W the caller's work buffer of 192 x 192 floats.
using ssymm_recursive_fn = void(const char *side, const char *uplo, const int64_t *m,
                                const int64_t *n, const float *alpha, const float *a,
                                const int64_t *lda, float *w, const float *b, const int64_t *ldb,
                                const float *beta, float *c, const int64_t *ldc);
using ssyrk_fn = void(QVN_SYRK_ARGS);
using cherk_fn = void(QVN_SYRK_ARGS);
using ssyr2k_fn = void(QVN_SYR2K_ARGS);

// C := alpha*A*B + beta*C (side "L", A symmetric of order m) or
// alpha*B*A + beta*C (side R), only the uplo triangle of A read (SSYMM).
ssymm_fn ssymm_dispatch;
// C := alpha*op(A)*op(A)' + beta*C on the uplo triangle (SSYRK).
ssyrk_fn ssyrk_dispatch;
// C := alpha*op(A)*op(B)' + alpha*op(B)*op(A)' + beta*C (SSYR2K).
ssyr2k_fn ssyr2k_dispatch;
// C := alpha*A*A^H + beta*C (trans N) or alpha*A^H*A + beta*C (CHERK); every
// diagonal element written gets an imaginary part of exactly zero.
cherk_fn cherk_dispatch;

// ---- SSYMM ---------------------------------------------------------------------------------
// Every member takes one work buffer (256 x 256 floats; 192 x 192 for side R
// of def and the reproducible mode), scales C by beta once, expands each
// diagonal block of A times alpha into the buffer and does every product in
// its SGEMM with beta 1. The avx, mc3 and mc members walk blocks of 256
// right-looking in panels of 5000; def and the reproducible mode finish each
// block row of C (side L) or halve A down to 512 columns (side R). Without a
// buffer the call goes to the unblocked loops, whose side-L row sums are
// grouped per target: avx sixteen partial sums, mc3 and the reproducible
// mode eight, mc and def eight started at a 16-byte boundary of C (so their
// bits depend on where C lies).
#define QVN_SSYMM_MEMBERS(t)                   \
  namespace t {                                \
  ssymm_fn ssymm_##t;                          \
  ssymm_unblocked_fn ssymm_unblocked_##t;      \
  ssymm_beta_fn ssymm_beta_##t;                \
  ssymm_expand_fn ssymm_expand_a_##t;          \
  ssymm_expand_fn ssymm_expand_b_##t;          \
  }
QVN_SSYMM_MEMBERS(def)
QVN_SSYMM_MEMBERS(cbwr)
QVN_SSYMM_MEMBERS(mc)
QVN_SSYMM_MEMBERS(mc3)
QVN_SSYMM_MEMBERS(avx)
namespace def { ssymm_recursive_fn ssymm_recursive_def; }
namespace cbwr { ssymm_recursive_fn ssymm_recursive_cbwr; }

// ---- SSYRK ---------------------------------------------------------------------------------
// def and reproducible mode: the triangle is scaled by beta in a pass of its
// own, then walked in diagonal blocks of 128 (trans N) or 64 (otherwise):
// each block's full square comes from one SGEMM call (beta 0) into a
// 128 x 128 scratch square and its triangle is added to C; the rectangle
// beside it is one SGEMM call with beta 1. The scratch square lives in the
// caller's stack frame: these members need about 65 KiB of stack.
namespace def { ssyrk_fn ssyrk_def; }
namespace cbwr { ssyrk_fn ssyrk_cbwr; }

// avx, mc3 and mc: the variant hands k >= 1 to the first-level splitter of
// its triangle and k = 0 to the blocked kernel. A splitter cuts the columns
// into parts of a multiple of 4 wide (their count from the threshold table
// of its level, triangle and trans), hands each diagonal part one level down
// (the first level to the second, the second to the blocked kernel, a part of
// exactly 4 columns at the named points to the 4 x 4 direct kernel) and
// computes the rectangles between the parts with the target's SGEMM. The
// blocked kernel walks diagonal blocks of 32 with SGEMM beside them and dot
// products over chunks of 72 values of k on a 9 KiB stack copy of op(A).
// Pieces take the ten leading arguments only (no string lengths).
#define QVN_SYRK_PIECE_ARGS                                                                \
  const char *uplo, const char *trans, const int64_t *n, const int64_t *k,                \
      const float *alpha, const float *a, const int64_t *lda, const float *beta, float *c, \
      const int64_t *ldc
#define QVN_SYRK_PIECE_FWD uplo, trans, n, k, alpha, a, lda, beta, c, ldc
using ssyrk_piece_fn = void(QVN_SYRK_PIECE_ARGS);
#define QVN_SSYRK_PIECES(t)                     \
  namespace t {                                 \
  ssyrk_fn ssyrk_##t;                           \
  ssyrk_piece_fn ssyrk_split_upper_##t;         \
  ssyrk_piece_fn ssyrk_split_lower_##t;         \
  ssyrk_piece_fn ssyrk_split2_upper_##t;        \
  ssyrk_piece_fn ssyrk_split2_lower_##t;        \
  ssyrk_piece_fn ssyrk_blocked_##t;             \
  ssyrk_piece_fn ssyrk_small_##t;               \
  }
QVN_SSYRK_PIECES(avx)
QVN_SSYRK_PIECES(mc3)
QVN_SSYRK_PIECES(mc)

// ---- SSYR2K --------------------------------------------------------------------------------
// Diagonal blocks of 128, each formed as a full square alpha*X*Y' by one
// SGEMM call into a 128 x 128 scratch square and folded into the stored
// triangle as (c + W(r, j)) + W(j, r); the panel beside a block takes two
// SGEMM calls. The SSE members keep the scratch square in their own stack
// frame (about 65 KiB of stack) and apply beta in a pass of its own first;
// the avx member takes it from the work-buffer cache, applies beta in the
// fold and the first panel product, and falls back to its unblocked loops
// when no buffer can be had.
namespace def { ssyr2k_fn ssyr2k_def; }
namespace cbwr { ssyr2k_fn ssyr2k_cbwr; }
namespace mc { ssyr2k_fn ssyr2k_mc; }
namespace mc3 { ssyr2k_fn ssyr2k_mc3; }
namespace avx {
ssyr2k_fn ssyr2k_avx;
// Plain loops, no work memory (the reference loop order; the transposed
// form sums its two dot products in 8-lane partial sums, groups of 16).
ssyr2k_fn ssyr2k_unblocked_avx;
}  // namespace avx

// ---- CHERK ---------------------------------------------------------------------------------
// def and reproducible mode: the triangle is scaled by beta once, then walked
// in diagonal blocks of 128 (trans N) or 64 (trans C) formed by the CGEMM
// variant in a 128 x 128 work buffer and merged into the triangle, the
// rectangle beside each block updated by CGEMM with beta 1. Without a work
// buffer the whole update goes to the direct kernel.
namespace def {
cherk_fn cherk_def;
// The whole update column by column in the classic loop order, without any
// buffer. The trans C dot products of the def member start their grouping
// at a 16-byte boundary of the column of A, so their rounding depends on
// where A lies; the reproducible member's do not.
cherk_fn cherk_small_def;
}  // namespace def
namespace cbwr {
cherk_fn cherk_cbwr;
cherk_fn cherk_small_cbwr;
}  // namespace cbwr
// avx, mc3 and mc: the thin variant hands k >= 1 to the first-level
// splitter of its triangle (five parts of 4*floor(n/20) columns, the last
// taking the rest), whose diagonal parts the second level cuts into pieces
// of 96 for the direct kernel; the rectangles go to the target's CGEMM. The
// direct kernel walks 16-column tiles with chunks of 48 values of k, alpha
// applied per chunk, and hands the rectangle beside each full tile to CGEMM.
// The mc kernel's trans C sums start at a 16-byte boundary of the column of
// A; the avx kernel sums in 8-term (16 on the upper diagonal of trans C)
// vector steps.
#define QVN_CHERK_PIECES(t)               \
  namespace t {                           \
  cherk_fn cherk_##t;                     \
  ssyrk_piece_fn cherk_split_upper_##t;   \
  ssyrk_piece_fn cherk_split_lower_##t;   \
  ssyrk_piece_fn cherk_split2_upper_##t;  \
  ssyrk_piece_fn cherk_split2_lower_##t;  \
  ssyrk_piece_fn cherk_small_##t;         \
  }
QVN_CHERK_PIECES(avx)
QVN_CHERK_PIECES(mc3)
QVN_CHERK_PIECES(mc)

}  // namespace qvn

// The levels of STRSM and STRMM above the diagonal-block kernels on the def
// target and in the reproducible mode: variant, blocked driver and
// diagonal-block driver. Each level is one sweep: cut the triangle into
// blocks (in the direction the solve or product needs) and the other
// dimension of B into chunks; hand each (block, chunk) pair to the level
// below, then apply the block's coupling to the rest of the chunk with one
// SGEMM. The levels differ only in their sizes, literals and callee.
//
// Twin supplies the callees of one road: gemm, the levels below and the
// kernels. Everything here is a template over it, instantiated in the road's
// own per-target namespace, so no symbol is shared between roads.
#pragma once

#include <cstdint>
#include <cstring>

#include "blas3/s/strxm.h"
#include "runtime/core.h"

#ifdef QVN_CPU_TARGET
#include "runtime/target_ns.h"
#define QVN_STRXM_NS_BEGIN QVN_TARGET_NS_BEGIN
#define QVN_STRXM_NS_END QVN_TARGET_NS_END
#else
#define QVN_STRXM_NS_BEGIN namespace qvn {
#define QVN_STRXM_NS_END }
#endif

QVN_STRXM_NS_BEGIN
namespace strxm_sweep {

// Sizes of one case at one level: triangle block and chunk of the other
// dimension.
struct sizes {
  int64_t tri;
  int64_t chunk;
};
// [left][upper][transposed]
using size_table = sizes[2][2][2];

// Blocks of a run of len: f(start, size) for each, in order. A backward
// run starts with the last min(w, len) and leaves the short block at index 0.
template <class F>
inline void series(int64_t len, int64_t w, bool backward, F f) {
  if (!backward) {
    for (int64_t s = 0; s < len; s += w) f(s, len - s < w ? len - s : w);
  } else {
    for (int64_t e = len; e > 0; e -= w) {
      const int64_t sz = e < w ? e : w;
      f(e - sz, sz);
    }
  }
}

// Option words of the SGEMM calls; SGEMM reads their first letter only.
struct literals {
  const char* left_n;   // transa of side-left updates, op(A) = A
  const char* left_t;   // transa of side-left updates, op(A) = A'
  const char* plain;    // the other letter: no transposition
  const char* trans;    // transb of side-right updates, op(A) = A'
};

// ---- STRSM ------------------------------------------------------------------------------

// One STRSM level: blocks outer, chunks inner; each solve is followed by its
// update (alpha -1, beta 1), also where the unsolved part is empty.
template <class Twin, class Solve>
void trsm_sweep(const size_table& t, const literals& lit, bool left, bool upper, bool notrans,
                int64_t m, int64_t n, const float* a, const int64_t* lda, float* b,
                const int64_t* ldb, Solve solve) {
  const sizes sz = t[left][upper][!notrans];
  const bool op_upper = upper == notrans;
  // op(A) upper: from the bottom (left) or from the left (right).
  const bool backward = left ? op_upper : !op_upper;
  const int64_t T = left ? m : n, O = left ? n : m;
  const int64_t la = *lda, lb = *ldb;
  static const float minus_one = -1.0f, one = 1.0f;
  auto A = [&](int64_t i, int64_t j) { return a + i + j * la; };
  auto B = [&](int64_t i, int64_t j) { return b + i + j * lb; };
  series(T, sz.tri, backward, [&](int64_t t0, int64_t tb) {
    const int64_t t1 = t0 + tb;
    series(O, sz.chunk, false, [&](int64_t o0, int64_t ob) {
      solve(t0, tb, o0, ob);
      const int64_t k = tb;
      if (left) {
        const int64_t um = op_upper ? t0 : m - t1, un = ob;
        const float* x = notrans ? (upper ? A(0, t0) : A(t1, t0)) : (upper ? A(t0, t1) : A(t0, 0));
        float* c = op_upper ? B(0, o0) : B(t1, o0);
        Twin::gemm(notrans ? lit.left_n : lit.left_t, lit.plain, &um, &un, &k, &minus_one, x, lda,
                   B(t0, o0), ldb, &one, c, ldb);
      } else {
        const int64_t um = ob, un = op_upper ? n - t1 : t0;
        const float* y = notrans ? (upper ? A(t0, t1) : A(t0, 0)) : (upper ? A(0, t0) : A(t1, t0));
        float* c = op_upper ? B(o0, t1) : B(o0, 0);
        Twin::gemm(lit.plain, notrans ? lit.plain : lit.trans, &um, &un, &k, &minus_one,
                   B(o0, t0), ldb, y, lda, &one, c, ldb);
      }
    });
  });
}

constexpr size_table trsm_variant_sizes = {
    {{{256, 1024}, {256, 1024}}, {{256, 1024}, {256, 1024}}},   // right
    {{{256, 2048}, {256, 2048}}, {{256, 1024}, {256, 2048}}}};  // left: lower N, T; upper N, T
constexpr size_table trsm_blocked_sizes = {
    {{{128, 1024}, {128, 1024}}, {{128, 1024}, {128, 1024}}},
    {{{256, 128}, {256, 512}}, {{1024, 1024}, {256, 2048}}}};
constexpr size_table trsm_diag_sizes = {
    {{{64, 256}, {64, 256}}, {{64, 256}, {64, 256}}},
    {{{64, 2048}, {64, 2048}}, {{64, 1024}, {64, 2048}}}};

constexpr literals trsm_variant_literals = {"Nranpose", "T", "N", "T"};
constexpr literals trsm_level_literals = {"No tranpose", "Transpose", "No transpose", "Transpose"};

// The inner level: triangle blocks of 64 to the diagonal-block kernel of
// the case.
template <class Twin>
void trsm_diag_driver(QVN_STRXM_ARGS) {
  (void)alpha, (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool left = LSAME(side, "L") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (*n == 0) return;
  const bool notrans = LSAME(transa, "N") != 0;
  static const float one = 1.0f;
  const int64_t la = *lda, lb = *ldb;
  strxm_sig* const kernel = !left       ? Twin::trsm_right
                            : !notrans  ? Twin::trsm_left_t
                            : upper     ? Twin::trsm_left_upper_n
                                        : Twin::trsm_left_lower_n;
  trsm_sweep<Twin>(trsm_diag_sizes, trsm_level_literals, left, upper, notrans, *m, *n, a, lda, b,
                   ldb, [&](int64_t t0, int64_t tb, int64_t o0, int64_t ob) {
                     const int64_t rows = left ? tb : ob, cols = left ? ob : tb;
                     float* bc = left ? b + t0 + o0 * lb : b + o0 + t0 * lb;
                     kernel(side, uplo, transa, diag, &rows, &cols, &one, a + t0 + t0 * la, lda,
                            bc, ldb, 1, 1, 1, 1);
                   });
}

// The middle level: triangle blocks of 128 (side right; 256 or 1024 on the
// left) to the inner level.
template <class Twin>
void trsm_blocked(QVN_STRXM_ARGS) {
  (void)alpha, (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool left = LSAME(side, "L") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (*n == 0) return;
  const bool notrans = LSAME(transa, "N") != 0;
  static const float one = 1.0f;
  const int64_t la = *lda, lb = *ldb;
  trsm_sweep<Twin>(trsm_blocked_sizes, trsm_level_literals, left, upper, notrans, *m, *n, a, lda,
                   b, ldb, [&](int64_t t0, int64_t tb, int64_t o0, int64_t ob) {
                     const int64_t rows = left ? tb : ob, cols = left ? ob : tb;
                     float* bc = left ? b + t0 + o0 * lb : b + o0 + t0 * lb;
                     Twin::trsm_diag_driver(side, uplo, transa, diag, &rows, &cols, &one,
                                            a + t0 + t0 * la, lda, bc, ldb, 1, 1, 1, 1);
                   });
}

// B := 0 column by column (+0.0 everywhere; A is not read).
inline void zero_columns(int64_t m, int64_t n, float* b, int64_t ldb) {
  if (m <= 0) return;
  for (int64_t j = 0; j < n; ++j) std::memset(b + j * ldb, 0, sizeof(float) * static_cast<size_t>(m));
}

// The STRSM variant: a non-unit diagonal holding a subnormal sends the
// whole call, untouched, to the unblocked solve (before alpha is looked
// at); otherwise alpha is applied once and blocks of 256 go to the inner
// level (side left) or the middle level (side right) with alpha 1.
template <class Twin>
void trsm_variant(QVN_STRXM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool left = LSAME(side, "L") != 0;
  const bool nonunit = LSAME(diag, "N") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (*n == 0) return;
  if (nonunit) {
    const int64_t step = *lda + 1;
    if (Twin::any_subnormal(left ? m : n, a, &step) == 1) {
      Twin::trsm_unblocked(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, 1, 1, 1, 1);
      return;
    }
  }
  const int64_t M = *m, N = *n, lb = *ldb, la = *lda;
  if (*alpha == 0.0f) return zero_columns(M, N, b, lb);
  const bool notrans = LSAME(transa, "N") != 0;
  if (*alpha != 1.0f) {
    const float s = *alpha;
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) b[i + j * lb] *= s;
  }
  static const float one = 1.0f;
  strxm_sig* const below = left ? Twin::trsm_diag_driver : Twin::trsm_blocked;
  trsm_sweep<Twin>(trsm_variant_sizes, trsm_variant_literals, left, upper, notrans, M, N, a, lda,
                   b, ldb, [&](int64_t t0, int64_t tb, int64_t o0, int64_t ob) {
                     const int64_t rows = left ? tb : ob, cols = left ? ob : tb;
                     float* bc = left ? b + t0 + o0 * lb : b + o0 + t0 * lb;
                     below(side, uplo, transa, diag, &rows, &cols, &one, a + t0 + t0 * la, lda,
                           bc, ldb, 1, 1, 1, 1);
                   });
}

// ---- STRMM ------------------------------------------------------------------------------

// One STRMM level: chunks outer, blocks inner, in the order that leaves
// every row or column of B still to be read unchanged. Each block is first
// multiplied by its diagonal triangle (the level below), then SGEMM adds
// alpha times the rest of the chunk, which still holds its input values.
// skip_empty: whether an update with K = 0 is left out.
template <class Twin, class Mul>
void trmm_sweep(const size_table& t, const literals& lit, bool left, bool upper, bool notrans,
                int64_t m, int64_t n, const float* alpha, const float* a, const int64_t* lda,
                float* b, const int64_t* ldb, bool (*skip)(bool left, bool upper, bool notrans),
                Mul mul) {
  const sizes sz = t[left][upper][!notrans];
  const bool op_upper = upper == notrans;
  // op(A) upper needs what lies after the block: top-down on the left,
  // right to left on the right.
  const bool backward = left ? !op_upper : op_upper;
  const int64_t T = left ? m : n, O = left ? n : m;
  const int64_t la = *lda, lb = *ldb;
  static const float one = 1.0f;
  const bool skip_empty = skip(left, upper, notrans);
  auto A = [&](int64_t i, int64_t j) { return a + i + j * la; };
  auto B = [&](int64_t i, int64_t j) { return b + i + j * lb; };
  series(O, sz.chunk, false, [&](int64_t o0, int64_t ob) {
    series(T, sz.tri, backward, [&](int64_t t0, int64_t tb) {
      const int64_t t1 = t0 + tb;
      mul(t0, tb, o0, ob);
      if (left) {
        const bool after = op_upper;
        const int64_t k = after ? m - t1 : t0;
        if (k == 0 && skip_empty) return;
        const float* x = after ? (notrans ? A(t0, t1) : A(t1, t0)) : (notrans ? A(t0, 0) : A(0, t0));
        const float* y = after ? B(t1, o0) : B(0, o0);
        Twin::gemm(notrans ? lit.left_n : lit.left_t, lit.plain, &tb, &ob, &k, alpha, x, lda, y,
                   ldb, &one, B(t0, o0), ldb);
      } else {
        const bool after = !op_upper;
        const int64_t k = after ? n - t1 : t0;
        if (k == 0 && skip_empty) return;
        const float* x = after ? B(o0, t1) : B(o0, 0);
        const float* y = after ? (notrans ? A(t1, t0) : A(t0, t1)) : (notrans ? A(0, t0) : A(t0, 0));
        Twin::gemm(lit.plain, notrans ? lit.plain : lit.trans, &ob, &tb, &k, alpha, x, ldb, y,
                   lda, &one, B(o0, t0), ldb);
      }
    });
  });
}

constexpr size_table trmm_variant_sizes = {
    {{{128, 1024}, {256, 512}}, {{128, 1024}, {128, 1024}}},    // right: lower N, T; upper N, T
    {{{512, 1024}, {256, 1024}}, {{512, 1024}, {512, 1024}}}};  // left
constexpr size_table trmm_blocked_sizes = {
    {{{64, 512}, {64, 128}}, {{64, 512}, {64, 512}}},
    {{{256, 512}, {128, 256}}, {{256, 512}, {256, 256}}}};
constexpr size_table trmm_diag_sizes = {
    {{{8, 64}, {8, 64}}, {{8, 64}, {8, 64}}},
    {{{128, 256}, {128, 128}}, {{128, 128}, {64, 256}}}};

constexpr literals trmm_block_literals = {"No transpose", "Transpose", "No transpose",
                                          "Transpose"};
// The diagonal-block driver's upper no-transpose update spells its letters
// "N", "N"; only first letters count.
constexpr literals trmm_diag_literals_upper_n = {"N", "Transpose", "N", "Transpose"};

inline bool never_skip(bool, bool, bool) { return false; }
inline bool skip_all_empty(bool, bool, bool) { return true; }
// The variant leaves out the empty update of side left, upper, in both
// transpositions; every other case calls SGEMM with K = 0 as well.
inline bool variant_skip(bool left, bool upper, bool) { return left && upper; }

// The diagonal-block driver: the side-left kernel of the case, or the
// side-right kernel on blocks of 8 columns.
template <class Twin>
void trmm_diag_driver(QVN_STRXM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool left = LSAME(side, "L") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (*n == 0) return;
  const bool notrans = LSAME(transa, "N") != 0;
  const int64_t la = *lda, lb = *ldb;
  strmm_left_kernel_sig* const lk = notrans ? (upper ? Twin::trmm_left_upper_n : Twin::trmm_left_lower_n)
                                            : (upper ? Twin::trmm_left_upper_t : Twin::trmm_left_lower_t);
  const literals& lit =
      left && upper && notrans ? trmm_diag_literals_upper_n : trmm_block_literals;
  trmm_sweep<Twin>(trmm_diag_sizes, lit, left, upper, notrans, *m, *n, alpha, a, lda, b, ldb,
                   skip_all_empty, [&](int64_t t0, int64_t tb, int64_t o0, int64_t ob) {
                     if (left)
                       lk(diag, &tb, &ob, alpha, a + t0 + t0 * la, lda, b + t0 + o0 * lb, ldb, 1);
                     else
                       Twin::trmm_right(side, uplo, transa, diag, &ob, &tb, alpha,
                                        a + t0 + t0 * la, lda, b + o0 + t0 * lb, ldb, 1, 1, 1, 1);
                   });
}

template <class Twin>
void trmm_blocked(QVN_STRXM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool left = LSAME(side, "L") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (*n == 0) return;
  const bool notrans = LSAME(transa, "N") != 0;
  const int64_t la = *lda, lb = *ldb;
  trmm_sweep<Twin>(trmm_blocked_sizes, trmm_block_literals, left, upper, notrans, *m, *n, alpha,
                   a, lda, b, ldb, skip_all_empty,
                   [&](int64_t t0, int64_t tb, int64_t o0, int64_t ob) {
                     const int64_t rows = left ? tb : ob, cols = left ? ob : tb;
                     float* bc = left ? b + t0 + o0 * lb : b + o0 + t0 * lb;
                     Twin::trmm_diag_driver(side, uplo, transa, diag, &rows, &cols, alpha,
                                            a + t0 + t0 * la, lda, bc, ldb, 1, 1, 1, 1);
                   });
}

// The STRMM variant: alpha 0 clears B without reading A; otherwise alpha
// goes, unapplied, to every driver and SGEMM call (no separate pass).
template <class Twin>
void trmm_variant(QVN_STRXM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool left = LSAME(side, "L") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  (void)LSAME(diag, "N");  // the drivers read diag themselves
  if (*n == 0) return;
  const int64_t M = *m, N = *n, lb = *ldb, la = *lda;
  if (*alpha == 0.0f) return zero_columns(M, N, b, lb);
  const bool notrans = LSAME(transa, "N") != 0;
  trmm_sweep<Twin>(trmm_variant_sizes, trmm_block_literals, left, upper, notrans, M, N, alpha, a,
                   lda, b, ldb, variant_skip,
                   [&](int64_t t0, int64_t tb, int64_t o0, int64_t ob) {
                     const int64_t rows = left ? tb : ob, cols = left ? ob : tb;
                     float* bc = left ? b + t0 + o0 * lb : b + o0 + t0 * lb;
                     Twin::trmm_blocked(side, uplo, transa, diag, &rows, &cols, alpha,
                                        a + t0 + t0 * la, lda, bc, ldb, 1, 1, 1, 1);
                   });
}

}  // namespace strxm_sweep
QVN_STRXM_NS_END

// The levels of CTRSM above the case kernels on the def target and in the
// reproducible mode: the variant (blocks of 256), the 64-block layer and the
// 32-block layer. Each level is one sweep: cut the triangle into blocks in
// the direction the solve needs and the other dimension of B into pieces of
// 1024; hand each (block, piece) pair to the level below, then subtract its
// coupling from the unsolved part of the same piece with one CGEMM (alpha
// -1 - 0i, beta 1), issued even when that part is empty.
//
// Twin supplies the callees of one road (CGEMM, the levels below, the
// kernels, the unblocked solver); everything is instantiated in the road's
// own per-target namespace.
#pragma once

#include <cstdint>

#include "blas3/c/ctrsm.h"
#include "blas3/c/ctrsm_arith.h"
#include "runtime/core.h"

QVN_TARGET_NS_BEGIN
namespace ctrsm_sweep {

// Blocks of a run of len: f(start, size) in order. A backward run starts
// with the last min(w, len) and leaves the short block at index 0.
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

// Option words of the CGEMM updates; CGEMM reads their first letter only.
// The transposed updates pass the caller's own transa so that T and C stay
// apart.
struct literals {
  const char* left_n;  // transa of side-left updates, op(A) = A
  const char* plain;   // every other untransposed operand
};
constexpr literals variant_literals = {"N", "N"};
constexpr literals layer_literals = {"No tranpose", "No transpose"};

constexpr float k_one[2] = {1.0f, 0.0f};
constexpr float k_minus_one[2] = {-1.0f, -0.0f};

// One level: triangle blocks of tri, pieces of 1024.
template <class Twin, class Solve>
void sweep(int64_t tri, const literals& lit, bool left, bool upper, bool notrans,
           const char* transa, int64_t m, int64_t n, const float* a, const int64_t* lda, float* b,
           const int64_t* ldb, Solve solve) {
  const bool op_upper = upper == notrans;
  // op(A) upper: from the bottom (left) or from the left (right).
  const bool backward = left ? op_upper : !op_upper;
  const int64_t T = left ? m : n, O = left ? n : m;
  const int64_t la = *lda, lb = *ldb;
  auto A = [&](int64_t i, int64_t j) { return a + 2 * (i + j * la); };
  auto B = [&](int64_t i, int64_t j) { return b + 2 * (i + j * lb); };
  series(T, tri, backward, [&](int64_t t0, int64_t tb) {
    const int64_t t1 = t0 + tb;
    series(O, 1024, false, [&](int64_t o0, int64_t ob) {
      solve(t0, tb, o0, ob);
      const int64_t k = tb;
      if (left) {
        const int64_t um = op_upper ? t0 : m - t1, un = ob;
        const float* x = notrans ? (upper ? A(0, t0) : A(t1, t0)) : (upper ? A(t0, t1) : A(t0, 0));
        float* c = op_upper ? B(0, o0) : B(t1, o0);
        Twin::gemm(notrans ? lit.left_n : transa, lit.plain, &um, &un, &k, k_minus_one, x, lda,
                   B(t0, o0), ldb, k_one, c, ldb);
      } else {
        const int64_t um = ob, un = op_upper ? n - t1 : t0;
        const float* y = notrans ? (upper ? A(t0, t1) : A(t0, 0)) : (upper ? A(0, t0) : A(t1, t0));
        float* c = op_upper ? B(o0, t1) : B(o0, 0);
        Twin::gemm(lit.plain, notrans ? lit.plain : transa, &um, &un, &k, k_minus_one, B(o0, t0),
                   ldb, y, lda, k_one, c, ldb);
      }
    });
  });
}

// The 64-block and 32-block layers: one algorithm, the block size and the
// callee apart. alpha is not read (callers pass one).
template <class Twin, int64_t Tri>
void layer(QVN_CTRSM_ARGS) {
  (void)alpha, (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool left = LSAME(side, "L") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (*n == 0) return;
  const bool notrans = LSAME(transa, "N") != 0;
  const int64_t la = *lda, lb = *ldb;
  ctrsm_sig* const below = Tri == 64    ? Twin::diag_blocked
                           : !left      ? (notrans ? Twin::right_n : Twin::right_tc)
                           : !notrans   ? Twin::left_tc
                           : upper      ? Twin::left_upper_n
                                        : Twin::left_lower_n;
  sweep<Twin>(Tri, layer_literals, left, upper, notrans, transa, *m, *n, a, lda, b, ldb,
              [&](int64_t t0, int64_t tb, int64_t o0, int64_t ob) {
                const int64_t rows = left ? tb : ob, cols = left ? ob : tb;
                float* bc = left ? b + 2 * (t0 + o0 * lb) : b + 2 * (o0 + t0 * lb);
                below(side, uplo, transa, diag, &rows, &cols, k_one, a + 2 * (t0 + t0 * la), lda,
                      bc, ldb, 1, 1, 1, 1);
              });
}

// The variant: a non-unit diagonal holding a subnormal part sends the whole
// call, untouched, to the unblocked solver; otherwise alpha is applied once
// and blocks of 256 go to the 64-block layer (side left upper op N, side
// right) or straight to the 32-block layer, with alpha one.
template <class Twin>
void variant(QVN_CTRSM_ARGS) {
  using namespace ctrsm_ar;
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const bool left = LSAME(side, "L") != 0;
  const bool nonunit = LSAME(diag, "N") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (*n == 0) return;
  if (nonunit) {
    const int64_t step = *lda + 1;
    if (ctrsm_denormal_check(left ? m : n, a, &step) == 1) {
      Twin::unblocked(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, 1, 1, 1, 1);
      return;
    }
  }
  const int64_t M = *m, N = *n, lb = *ldb, la = *lda;
  const cx al = ld(alpha);
  if (al.re == 0.0f && al.im == 0.0f) {
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) st(b + 2 * (i + j * lb), cx{0.0f, 0.0f});
    return;
  }
  const bool notrans = LSAME(transa, "N") != 0;
  if (al.re != 1.0f || al.im != 0.0f) {
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) {
        float* p = b + 2 * (i + j * lb);
        st(p, scale(al, ld(p)));
      }
  }
  ctrsm_sig* const below = (left && !(upper && notrans)) ? Twin::diag_blocked : Twin::blocked;
  sweep<Twin>(256, variant_literals, left, upper, notrans, transa, M, N, a, lda, b, ldb,
              [&](int64_t t0, int64_t tb, int64_t o0, int64_t ob) {
                const int64_t rows = left ? tb : ob, cols = left ? ob : tb;
                float* bc = left ? b + 2 * (t0 + o0 * lb) : b + 2 * (o0 + t0 * lb);
                below(side, uplo, transa, diag, &rows, &cols, k_one, a + 2 * (t0 + t0 * la), lda,
                      bc, ldb, 1, 1, 1, 1);
              });
}

}  // namespace ctrsm_sweep
QVN_TARGET_NS_END

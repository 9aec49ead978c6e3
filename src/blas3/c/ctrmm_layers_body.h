// The three levels of CTRMM above the case kernels on the def target and in
// the reproducible mode: the variant (blocks of 256 or 128 along the
// triangle), the blocked layer (128, 64 or 32) and the diagonal-block layer
// (steps of 32 rows on the left, 16 columns on the right). The three have one
// shape: the other dimension of B is cut into pieces (1024; 256 rows in the
// diagonal-block layer for side right, A lower, op N), and within a piece the
// triangle into diagonal blocks, walked so that every block is first
// multiplied by its own diagonal block (the level below) and then receives,
// in one CGEMM with beta one, alpha times the contribution of the part of B
// the walk is still to visit, which still holds its input values.
//
// Twin supplies the callees of one road (CGEMM, the levels below, the case
// kernels); everything is instantiated in the road's own per-target
// namespace.
#pragma once

#include <cstdint>

#include "blas3/c/ctrmm.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace ctrmm_layers {

// Letters as these levels read them: the exact upper- or lower-case letter.
inline bool is_letter(const char* p, char upper_case) {
  return *p == upper_case || *p == static_cast<char>(upper_case + ('a' - 'A'));
}

enum op_kind : int { op_n = 0, op_t = 1, op_c = 2 };

struct shape {
  bool left;
  bool upper;
  int op;  // op_kind: any letter other than N or C counts as T
};

inline shape decode(const char* side, const char* uplo, const char* transa) {
  return {is_letter(side, 'L'), is_letter(uplo, 'U'),
          is_letter(transa, 'N') ? op_n : is_letter(transa, 'C') ? op_c : op_t};
}

// Diagonal block sizes of the two upper levels, [left][upper][op].
constexpr int64_t k_top_block[2][2][3] = {
    {{128, 128, 128}, {128, 128, 256}},  // right: lower N T C, upper N T C
    {{256, 256, 128}, {256, 256, 256}},  // left
};
constexpr int64_t k_mid_block[2][2][3] = {
    {{64, 32, 64}, {64, 32, 64}},
    {{128, 128, 64}, {128, 64, 64}},
};

constexpr float k_one[2] = {1.0f, 0.0f};

// One level: the diagonal blocks of size tri along the triangle, the pieces
// of size chunk across. below(s, e, o0, w) multiplies the block [s, e) of
// the piece [o0, o0 + w) by its diagonal block.
template <class Twin, class Below>
void sweep(const shape& sh, int64_t tri, int64_t chunk, const int64_t* m, const int64_t* n,
           const float* alpha, const float* a, const int64_t* lda, float* b, const int64_t* ldb,
           Below below) {
  static const char* const letters[3] = {"N", "T", "C"};
  const char* const opl = letters[sh.op];
  const int64_t T = sh.left ? *m : *n, O = sh.left ? *n : *m;
  const int64_t la = *lda, lb = *ldb;
  // op(A) upper: each block needs the blocks after it (left) or before it
  // (right), so the walk starts at the end where nothing is needed.
  const bool op_upper = (sh.op == op_n) == sh.upper;
  const bool forward = sh.left ? op_upper : !op_upper;
  auto A = [&](int64_t i, int64_t j) { return a + 2 * (i + j * la); };
  auto B = [&](int64_t i, int64_t j) { return b + 2 * (i + j * lb); };
  auto block = [&](int64_t s, int64_t e, int64_t o0, int64_t w) {
    below(s, e, o0, w);
    const int64_t k = forward ? T - e : s;
    if (k <= 0) return;
    const int64_t t0 = forward ? e : 0, bs = e - s;
    if (sh.left) {
      const float* ap = sh.op == op_n ? A(s, t0) : A(t0, s);
      Twin::gemm(opl, "N", &bs, &w, &k, alpha, ap, lda, B(t0, o0), ldb, k_one, B(s, o0), ldb);
    } else {
      const float* ap = sh.op == op_n ? A(t0, s) : A(s, t0);
      Twin::gemm("N", opl, &w, &bs, &k, alpha, B(o0, t0), ldb, ap, lda, k_one, B(o0, s), ldb);
    }
  };
  for (int64_t o0 = 0; o0 < O; o0 += chunk) {
    const int64_t w = O - o0 < chunk ? O - o0 : chunk;
    if (forward) {
      for (int64_t s = 0; s < T; s += tri) block(s, T - s < tri ? T : s + tri, o0, w);
    } else {
      for (int64_t e = T; e > 0; e -= tri) block(e > tri ? e - tri : 0, e, o0, w);
    }
  }
}

// The piece of B and the diagonal block of A that a block [s, e) of piece
// [o0, o0 + w) hands down, with its sizes.
struct piece {
  int64_t rows, cols;
  const float* a;
  float* b;
};
inline piece piece_of(const shape& sh, int64_t s, int64_t e, int64_t o0, int64_t w,
                      const float* a, int64_t la, float* b, int64_t lb) {
  if (sh.left) return {e - s, w, a + 2 * (s + s * la), b + 2 * (s + o0 * lb)};
  return {w, e - s, a + 2 * (s + s * la), b + 2 * (o0 + s * lb)};
}

// The two upper levels: the same walk, their block tables and callees apart.
template <class Twin, bool Top>
void upper_level(QVN_CTRMM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  if (*n == 0) return;
  if (Top && alpha[0] == 0.0f && alpha[1] == 0.0f) {
    // Stores only: B is not read, so NaN and infinity go too.
    const int64_t M = *m, N = *n, lb = *ldb;
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) {
        b[2 * (i + j * lb)] = 0.0f;
        b[2 * (i + j * lb) + 1] = 0.0f;
      }
    return;
  }
  const shape sh = decode(side, uplo, transa);
  const int64_t tri = (Top ? k_top_block : k_mid_block)[sh.left][sh.upper][sh.op];
  ctrmm_sig* const next = Top ? Twin::blocked : Twin::diag_blocked;
  const int64_t la = *lda, lb = *ldb;
  sweep<Twin>(sh, tri, 1024, m, n, alpha, a, lda, b, ldb,
              [&](int64_t s, int64_t e, int64_t o0, int64_t w) {
                const piece p = piece_of(sh, s, e, o0, w, a, la, b, lb);
                next(side, uplo, transa, diag, &p.rows, &p.cols, alpha, p.a, lda, p.b, ldb, 1, 1,
                     1, 1);
              });
}

template <class Twin>
void variant(QVN_CTRMM_ARGS) { upper_level<Twin, true>(QVN_CTRMM_FWD); }

template <class Twin>
void blocked(QVN_CTRMM_ARGS) { upper_level<Twin, false>(QVN_CTRMM_FWD); }

// The diagonal-block layer: steps of 32 rows (left) or 16 columns (right)
// to the case kernels of the op, with the two flag words they take.
template <class Twin>
void diag_blocked(QVN_CTRMM_ARGS) {
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  if (*n == 0) return;
  const shape sh = decode(side, uplo, transa);
  const int64_t upper = sh.upper ? 1 : 0, nonunit = is_letter(diag, 'N') ? 1 : 0;
  static constexpr ctrmm_case_sig* const left_k[3] = {Twin::left_n, Twin::left_t, Twin::left_c};
  static constexpr ctrmm_case_sig* const right_k[3] = {Twin::right_n, Twin::right_t,
                                                       Twin::right_c};
  ctrmm_case_sig* const kernel = (sh.left ? left_k : right_k)[sh.op];
  const int64_t chunk = (!sh.left && !sh.upper && sh.op == op_n) ? 256 : 1024;
  const int64_t la = *lda, lb = *ldb;
  sweep<Twin>(sh, sh.left ? 32 : 16, chunk, m, n, alpha, a, lda, b, ldb,
              [&](int64_t s, int64_t e, int64_t o0, int64_t w) {
                const piece p = piece_of(sh, s, e, o0, w, a, la, b, lb);
                kernel(&p.rows, &p.cols, alpha, p.a, lda, p.b, ldb, &upper, &nonunit);
              });
}

}  // namespace ctrmm_layers
QVN_TARGET_NS_END

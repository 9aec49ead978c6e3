// The two DTRSM leaf drivers of the mc3 target as templates over their
// callees, so that the calls they make can be checked with stand-ins.
// Pure control code, with internal linkage so that no instance is shared
// between translation units of different targets.
//
// Policy P (static members):
//   pack(side, uplo, transa, diag, n, a, lda, packed)
//   right_upper, right_lower, left_upper, left_lower  (the solve kernels)
//   unblocked(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb)
//   gemm(the thirteen GEMM arguments): C := alpha*op(A)*op(B) + beta*C
//
// A leaf solves one diagonal block with alpha 1 (the variant scaled B):
// a non-unit diagonal holding a subnormal element goes whole to the plain
// solver (its reciprocal would overflow or lose digits); otherwise the
// block is packed with its reciprocals, the kernel takes every group of
// four rows (side R) or columns (side L), and the plain solver the rest.
#pragma once

#include <cstdint>
#include <cstring>

#include "blas3/d/dtrxm.h"

namespace qvn {
namespace dtrsm_leaf {
namespace {

// Exponent field zero and a nonzero fraction; the sign is ignored and
// +-0 does not count.
inline bool subnormal_on_diagonal(const double* a, int64_t lda, int64_t n) {
  bool hit = false;
  for (int64_t i = 0; i < n; ++i) {
    uint64_t u;
    std::memcpy(&u, a + i * (lda + 1), sizeof u);
    const uint32_t hi = static_cast<uint32_t>(u >> 32), lo = static_cast<uint32_t>(u);
    if ((hi & 0x7FF00000u) == 0 && (lo != 0 || (hi & 0x000FFFFFu) != 0)) hit = true;
  }
  return hit;
}

struct letters {
  bool upper, notrans, unit;
  const char* uplo;
  const char* op;
  int64_t flag;  // 1 non-unit, 0 unit: the kernels' diagonal flag
  letters(const char* up, const char* nt, const char* diag)
      : upper(*up != 0), notrans(*nt != 0), unit((*diag & ~0x20) == 'U'),
        uplo(upper ? "U" : "L"), op(notrans ? "N" : "T"), flag(unit ? 0 : 1) {}
  // op(A) upper: A upper as stored, or A lower transposed.
  bool op_upper() const { return upper == notrans; }
};

template <class P>
void right(const char* upper, const char* notrans, const char*, const char* diag,
           const int64_t* m, const int64_t* n, const double*, const double* a,
           const int64_t* lda, double* b, const int64_t* ldb, int64_t level, const int64_t*,
           const dtrsm_level* levels) {
  static const double one = 1.0;
  const letters l(upper, notrans, diag);
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb;
  if (l.flag == 1 && subnormal_on_diagonal(a, la, N)) {
    P::unblocked("R", l.uplo, l.op, diag, m, n, &one, a, lda, b, ldb);
    return;
  }
  if (M <= 0 || N <= 0) return;
  const dtrsm_level& lv = levels[level];
  const int64_t r = M % 4, M4 = M - r;
  // Columns of the solve copy: one block's copy is 4N doubles; only the
  // upper, not transposed case takes the stride of the level record.
  const int64_t packed_stride = 4 * N;
  const int64_t* stride = (l.upper && l.notrans) ? &lv.panel_stride : &packed_stride;
  if (l.op_upper()) {
    if (M4 > 0) {
      P::pack("R", l.uplo, l.op, diag, n, a, lda, lv.tri_area);
      P::right_upper(&M4, n, lv.tri_area, lv.panel_area, stride, b, ldb, &l.flag);
    }
    if (r > 0) P::unblocked("R", l.uplo, l.op, diag, &r, n, &one, a, lda, b + M4, ldb);
  } else {
    if (r > 0) P::unblocked("R", l.uplo, l.op, diag, &r, n, &one, a, lda, b + M4, ldb);
    if (M4 > 0) {
      P::pack("R", l.uplo, l.op, diag, n, a, lda, lv.tri_area);
      P::right_lower(&M4, n, lv.tri_area, lv.panel_area, stride, b + (M4 - 2) + (N - 1) * lb,
                     ldb, &l.flag);
    }
  }
}

template <class P>
void left(const char* upper, const char* notrans, const char*, const char* diag,
          const int64_t* m, const int64_t* n, const double*, const double* a, const int64_t* lda,
          double* b, const int64_t* ldb, int64_t level, const int64_t*,
          const dtrsm_level* levels) {
  static const double one = 1.0, minus_one = -1.0;
  const letters l(upper, notrans, diag);
  const int64_t M = *m, N = *n, la = *lda, lb = *ldb;
  if (l.flag == 1 && subnormal_on_diagonal(a, la, M)) {
    P::unblocked("L", l.uplo, l.op, diag, m, n, &one, a, lda, b, ldb);
    return;
  }
  if (M <= 0 || N <= 0) return;
  const dtrsm_level& lv = levels[level];
  const int64_t r = M % 4, M4 = M - r, s = N % 4, N4 = N - s;
  auto A = [a, la](int64_t i, int64_t j) { return a + i + j * la; };
  auto B = [b, lb](int64_t i, int64_t j) { return b + i + j * lb; };
  if (N4 > 0) {
    if (M4 == 0) {
      P::unblocked("L", l.uplo, l.op, diag, m, &N4, &one, a, lda, b, ldb);
    } else if (l.op_upper()) {
      // The trailing block is solved from the last row up; rows 0 .. r-1
      // then take the coupling and their own small triangle.
      static const int64_t no_stride = 0;
      P::pack("L", l.uplo, l.op, diag, &M4, A(r, r), lda, lv.tri_area);
      P::left_upper(&M4, &N4, lv.tri_area, lv.panel_area, &no_stride, B(M - 1, 0), ldb, &l.flag);
      if (r > 0) {
        if (l.upper)
          P::gemm("N", "N", &r, &N4, &M4, &minus_one, A(0, r), lda, B(r, 0), ldb, &one, B(0, 0), ldb);
        else
          P::gemm("T", "N", &r, &N4, &M4, &minus_one, A(r, 0), lda, B(r, 0), ldb, &one, B(0, 0), ldb);
        P::unblocked("L", l.uplo, l.op, diag, &r, &N4, &one, a, lda, b, ldb);
      }
    } else {
      // The leading block from the first row down; rows M4 .. M-1 last.
      const int64_t stride = l.upper ? 0 : 4 * M4;
      P::pack("L", l.uplo, l.op, diag, &M4, a, lda, lv.tri_area);
      P::left_lower(&M4, &N4, lv.tri_area, lv.panel_area, &stride, b, ldb, &l.flag);
      if (r > 0) {
        if (l.upper)
          P::gemm("T", "N", &r, &N4, &M4, &minus_one, A(0, M4), lda, b, ldb, &one, B(M4, 0), ldb);
        else
          P::gemm("N", "N", &r, &N4, &M4, &minus_one, A(M4, 0), lda, b, ldb, &one, B(M4, 0), ldb);
        P::unblocked("L", l.uplo, l.op, diag, &r, &N4, &one, A(M4, M4), lda, B(M4, 0), ldb);
      }
    }
  }
  if (s > 0) P::unblocked("L", l.uplo, l.op, diag, m, &s, &one, a, lda, B(0, N4), ldb);
}

}  // namespace
}  // namespace dtrsm_leaf
}  // namespace qvn

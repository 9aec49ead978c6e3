// Panel reduction to bidiagonal form: the first NB rows and columns of a
// general M by N matrix, with the matrices X and Y the blocked reduction
// needs for its two trailing matrix products.
//
// Fortran calling convention: every argument by address, 64-bit integers.
#pragma once

#include <cstdint>

namespace qvn {

// On exit A holds the reflectors of the panel (their unit entries written as
// 1.0 where D and E came from), D and E the bidiagonal block (upper for
// M >= N, lower otherwise), TAUQ and TAUP the reflector factors, X (LDX >=
// M) and Y (LDY >= N) the update matrices. Nothing is checked: the caller
// passes 1 <= NB <= min(M, N).
#define QVN_LABRD_ARGS(T)                                                                   \
  const int64_t *m, const int64_t *n, const int64_t *nb, T *a, const int64_t *lda, T *d,   \
      T *e, T *tauq, T *taup, T *x, const int64_t *ldx, T *y, const int64_t *ldy
void DLABRD(QVN_LABRD_ARGS(double));
void SLABRD(QVN_LABRD_ARGS(float));
// The internal entries the blocked reductions call: plain forwards.
void dlabrd_entry(QVN_LABRD_ARGS(double));
void slabrd_entry(QVN_LABRD_ARGS(float));
#undef QVN_LABRD_ARGS

}  // namespace qvn

// The bidiagonal QR iteration's own routines: the in-place square transpose
// it uses on VT and C, and the four implicit QR sweeps that update one block
// of the bidiagonal and store their two rotation sequences. DBDSQR and
// SBDSQR themselves are declared in svd.h; the blocked application of the
// stored sweeps in lapack/rotations/multi_sweep.h.
//
// Fortran calling convention: every argument by address, 64-bit integers,
// option letters with their hidden lengths (never read) last.
#pragma once

#include <cstdint>

namespace qvn {

// ---- in-place transpose ----------------------------------------------------------------
// OP "T": the leading M by M part of A becomes its transpose (N, B, LDB not
// read). OP "E": the M by N block at A and the N by M block at B exchange
// contents, transposed (the blocks must not overlap; at most 128 by 128).
// The letter is compared exactly; any other letter does nothing. Elements are
// moved as bit patterns, never computed.
void dtranspose_rec(const char* op, const int64_t* m, const int64_t* n, double* a,
                    const int64_t* lda, double* b, const int64_t* ldb, int64_t op_len = 1);
void stranspose_rec(const char* op, const int64_t* m, const int64_t* n, float* a,
                    const int64_t* lda, float* b, const int64_t* ldb, int64_t op_len = 1);

// ---- implicit QR sweeps on one unreduced block -------------------------------------------
// D and E point at the block's first diagonal and off-diagonal entry. COUNT:
// the number of rotations (n - 1) for the sweeps from the top, the order of
// the block (n) for the sweeps from the bottom; n >= 2. The rotation store:
// first sequence cosine j at CS[j-1], sine at CS[LDCS+j-1]; second sequence
// the same from CS + 2*LDCS*STRIDE (STRIDE may be negative). The sweeps from
// the bottom store negated sines, so that each stored sequence applied
// backward reproduces the sweep.
#define QVN_SWEEP_SHIFT_ARGS(T)                                                           \
  const int64_t *count, T *d, T *e, const T *shift, T *cs, const int64_t *ldcs,          \
      const int64_t *stride
#define QVN_SWEEP_ZERO_ARGS(T) \
  const int64_t *count, T *d, T *e, T *cs, const int64_t *ldcs, const int64_t *stride
void dbdsqr_sweep_shift_down(QVN_SWEEP_SHIFT_ARGS(double));
void dbdsqr_sweep_shift_up(QVN_SWEEP_SHIFT_ARGS(double));
void dbdsqr_sweep_zero_down(QVN_SWEEP_ZERO_ARGS(double));
void dbdsqr_sweep_zero_up(QVN_SWEEP_ZERO_ARGS(double));
void sbdsqr_sweep_shift_down(QVN_SWEEP_SHIFT_ARGS(float));
void sbdsqr_sweep_shift_up(QVN_SWEEP_SHIFT_ARGS(float));
void sbdsqr_sweep_zero_down(QVN_SWEEP_ZERO_ARGS(float));
void sbdsqr_sweep_zero_up(QVN_SWEEP_ZERO_ARGS(float));
#undef QVN_SWEEP_SHIFT_ARGS
#undef QVN_SWEEP_ZERO_ARGS

}  // namespace qvn

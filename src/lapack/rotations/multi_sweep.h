// Blocked application of many stored sweeps of plane rotations (pivot V) to
// a matrix, the way the bidiagonal and tridiagonal QR iterations hand their
// rotations to the singular vectors or eigenvectors, and the right-side
// window kernels that apply one middle block of sweeps in place.
//
// Fortran calling convention: every argument by address, 64-bit integers,
// option letters compared as exact upper-case characters, their hidden
// lengths (never read) last.
#pragma once

#include <cstdint>

namespace qvn {

// The rotation store: K sweeps in an array ROT with leading dimension LDROT
// and 2K columns; sweep i keeps its cosines in column 2i-1 and its sines in
// column 2i, the rotation mixing lines j and j+1 in row j.
//
// A ends as after K successive xLASR(SIDE, "V", DIRECT, M, N, cosines of
// sweep i, sines of sweep i, A, LDA), i = 1 .. K, up to rounding. SIDE "L"
// rotates rows, any other letter columns; only PIVOT "V" with DIRECT "F" or
// "B" does anything. WORK: 4K^2 + K*m elements (m = M on the right side, N on
// the left) when the vectors are longer than the tuning query's crossover;
// LWORK, INFO and the lengths are not read. Callers keep K >= 1 and, on the
// left side, N >= 1.
#define QVN_MULTI_SWEEP_ARGS(T)                                                             \
  const char *side, const char *pivot, const char *direct, const int64_t *m,               \
      const int64_t *n, const int64_t *k, const T *rot, const int64_t *ldrot, T *a,         \
      const int64_t *lda, T *work, const int64_t *lwork, int64_t *info, int64_t side_len = 1, \
      int64_t pivot_len = 1, int64_t direct_len = 1
void dlasr_multi_blocked(QVN_MULTI_SWEEP_ARGS(double));
void slasr_multi_blocked(QVN_MULTI_SWEEP_ARGS(float));
// The internal entries the QR iterations call: plain forwards with the
// option lengths 1, 1, 1.
void dbdsqr_core_entry(QVN_MULTI_SWEEP_ARGS(double));
void sbdsqr_core_entry(QVN_MULTI_SWEEP_ARGS(float));
#undef QVN_MULTI_SWEEP_ARGS

// One middle block of the long right-side path applied in place to the
// M by 2K window at A: sweep i at window positions K+1-i .. 2K-i (DIRECT
// "F") or i .. K+i-1 ("B"), ROT holding window-local rows 1 .. 2K-1. Two
// neighbouring positions of two consecutive sweeps are fused into one pass
// over four columns. Changes A only for SIDE "R", PIVOT "V", DIRECT "F" or
// "B" and K >= 2; K is even (an odd K leaves its last sweep unapplied). The
// fifth argument is not read.
#define QVN_MULTI_WINDOW_ARGS(T)                                                        \
  const char *side, const char *pivot, const char *direct, const int64_t *m,           \
      const int64_t *unused, const int64_t *k, const T *rot, const int64_t *ldrot, T *a, \
      const int64_t *lda
void dlasr_multi_window_r(QVN_MULTI_WINDOW_ARGS(double));
void slasr_multi_window_r(QVN_MULTI_WINDOW_ARGS(float));
namespace def {
void dlasr_multi_window_r_def(QVN_MULTI_WINDOW_ARGS(double));
void slasr_multi_window_r_def(QVN_MULTI_WINDOW_ARGS(float));
}  // namespace def
#undef QVN_MULTI_WINDOW_ARGS

}  // namespace qvn

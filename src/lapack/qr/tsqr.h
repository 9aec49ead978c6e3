// Tall-skinny QR: row blocks reduced by chains of small QR factorisations,
// their triangles stacked and factored once more, and the routines that
// apply the Q so represented.
//
// Fortran calling convention: every argument by address, 64-bit integers,
// option letters by address with their hidden lengths (never read) last.
//
// The T array: T(1) the size T needs, T(2) = 2 (this layout), T(3) N, T(4)
// the row sub-block height MB, T(5) the block count NB, then the N scalar
// factors of the QR of the stacked triangles, then per block a group of
// NSUB*N scalar factors (sub-block j's at offset j*N), NSUB = (M/NB + D)/D
// with D = MB - N.
#pragma once

#include <cstdint>

namespace qvn {

// A = Q*R of an M by N matrix with M much larger than N. TSIZE = -1 or
// LWORK = -1: a query; WORK(1) and T(1..5) are written in every case, also
// before a failure. INFO: 0; -6 when TSIZE is too small; -8 when LWORK is too
// small and no work buffer can stand in for it (A untouched for both);
// otherwise that of the final factorisation (-1002 when the progress hook
// stopped it). M, N and LDA are not checked.
#define QVN_GETSQR_ARGS(T)                                                                  \
  const int64_t *m, const int64_t *n, T *a, const int64_t *lda, T *t, const int64_t *tsize, \
      T *work, const int64_t *lwork, int64_t *info
void DGETSQR(QVN_GETSQR_ARGS(double));
void SGETSQR(QVN_GETSQR_ARGS(float));

// The tuned row-block height and block count for a given CPU-type code and
// thread count, clamped as the factorisation uses them (kind 1 double, 0
// single).
void getsqr_block_params(int32_t cpu_type, int64_t threads, int64_t kind, int64_t m, int64_t n,
                         int64_t* mb, int64_t* nb);

// The factorisation with MB, NB and the thread count given (clamped the same
// way); DGETSQR is this with the tuned values of the running processor.
void dgetsqr_with(QVN_GETSQR_ARGS(double), int64_t mb, int64_t nb, int64_t threads);
void sgetsqr_with(QVN_GETSQR_ARGS(float), int64_t mb, int64_t nb, int64_t threads);
#undef QVN_GETSQR_ARGS

// C (M by N) := Q*C, Q^T*C (SIDE "L"), C*Q or C*Q^T ("R"; TRANS "N" or
// "T"), Q the factor DGETSQR left in A and T; K reflectors per stage (N of
// the factorisation). LWORK = -1: WORK(1) := the size only. A short LWORK is
// completed from the work-buffer cache; INFO = -13 when no buffer can be had
// (C untouched). Otherwise INFO is that of the stage of the stacked
// triangles. No argument is checked; any other SIDE or TRANS applies
// nothing.
#define QVN_GETSQR_APPLY_ARGS(T)                                                             \
  const char *side, const char *trans, const int64_t *m, const int64_t *n, const int64_t *k,  \
      const T *a, const int64_t *lda, const T *t, const int64_t *tsize, T *c,                 \
      const int64_t *ldc, T *work, const int64_t *lwork, int64_t *info, int64_t side_len = 1, \
      int64_t trans_len = 1
void dgetsqr_apply_q(QVN_GETSQR_APPLY_ARGS(double));
void sgetsqr_apply_q(QVN_GETSQR_APPLY_ARGS(float));
#undef QVN_GETSQR_APPLY_ARGS

}  // namespace qvn

// Forming and applying the orthogonal (unitary) factor of QR, LQ and QL
// factorisations kept as elementary reflectors.
//
// Fortran calling convention: every argument by address, 64-bit integers,
// option letters by address with their hidden lengths (never read) last.
// Single-complex data pass as the address of their first float.
#pragma once

#include <cstdint>

namespace qvn {

// ---- forming Q ---------------------------------------------------------------------------
// Blocked: A (M by N, 0 <= K <= N <= M for QR and QL, K <= M <= N for LQ)
// holds the reflectors on entry and Q on exit. LWORK = -1 is a query; a
// short LWORK is completed from the work-buffer cache. The QR routines check
// no argument; the LQ and QL routines check theirs and report through XERBLA.
#define QVN_ORGXX_ARGS(T)                                                                  \
  const int64_t *m, const int64_t *n, const int64_t *k, T *a, const int64_t *lda,         \
      const T *tau, T *work, const int64_t *lwork, int64_t *info
void DORGQR(QVN_ORGXX_ARGS(double));
void SORGQR(QVN_ORGXX_ARGS(float));
void CUNGQR(QVN_ORGXX_ARGS(float));
void DORGLQ(QVN_ORGXX_ARGS(double));
void SORGLQ(QVN_ORGXX_ARGS(float));
void SORGQL(QVN_ORGXX_ARGS(float));
void dorgqr_entry(QVN_ORGXX_ARGS(double));
void sorgqr_entry(QVN_ORGXX_ARGS(float));
void cungqr_entry(QVN_ORGXX_ARGS(float));
void dorglq_entry(QVN_ORGXX_ARGS(double));
void sorglq_entry(QVN_ORGXX_ARGS(float));
void sorgql_entry(QVN_ORGXX_ARGS(float));
#undef QVN_ORGXX_ARGS

// Unblocked: WORK holds N (QR, QL) or M (LQ) scalars of scratch. Bad
// arguments are reported through XERBLA and nothing is touched.
#define QVN_ORG2X_ARGS(T)                                                                  \
  const int64_t *m, const int64_t *n, const int64_t *k, T *a, const int64_t *lda,         \
      const T *tau, T *work, int64_t *info
void DORG2R(QVN_ORG2X_ARGS(double));
void SORG2R(QVN_ORG2X_ARGS(float));
void CUNG2R(QVN_ORG2X_ARGS(float));
void DORGL2(QVN_ORG2X_ARGS(double));
void SORGL2(QVN_ORG2X_ARGS(float));
void SORG2L(QVN_ORG2X_ARGS(float));
#undef QVN_ORG2X_ARGS

// ---- applying Q ----------------------------------------------------------------------------
// C (M by N) := op(Q)*C (SIDE "L") or C*op(Q) ("R"); TRANS "N" or "T" ("C"
// for the complex routines). A is only read. Blocked routines: LWORK >=
// max(1, NW) or -1 (query); a short LWORK is completed from the work-buffer
// cache, and without a buffer the unblocked partner runs.
#define QVN_ORMXX_ARGS(T)                                                                   \
  const char *side, const char *trans, const int64_t *m, const int64_t *n, const int64_t *k, \
      const T *a, const int64_t *lda, const T *tau, T *c, const int64_t *ldc, T *work,       \
      const int64_t *lwork, int64_t *info, int64_t side_len = 1, int64_t trans_len = 1
#define QVN_ORM2X_ARGS(T)                                                                   \
  const char *side, const char *trans, const int64_t *m, const int64_t *n, const int64_t *k, \
      const T *a, const int64_t *lda, const T *tau, T *c, const int64_t *ldc, T *work,       \
      int64_t *info, int64_t side_len = 1, int64_t trans_len = 1
void DORMQR(QVN_ORMXX_ARGS(double));
void DORMLQ(QVN_ORMXX_ARGS(double));
void SORMQR(QVN_ORMXX_ARGS(float));
void SORMLQ(QVN_ORMXX_ARGS(float));
void CUNMQR(QVN_ORMXX_ARGS(float));
void dormqr_entry(QVN_ORMXX_ARGS(double));
void dormlq_entry(QVN_ORMXX_ARGS(double));
void sormqr_entry(QVN_ORMXX_ARGS(float));
void sormlq_entry(QVN_ORMXX_ARGS(float));
void cunmqr_entry(QVN_ORMXX_ARGS(float));
void DORM2R(QVN_ORM2X_ARGS(double));
void DORML2(QVN_ORM2X_ARGS(double));
void SORM2R(QVN_ORM2X_ARGS(float));
void SORML2(QVN_ORM2X_ARGS(float));
void CUNM2R(QVN_ORM2X_ARGS(float));
#undef QVN_ORMXX_ARGS
#undef QVN_ORM2X_ARGS

}  // namespace qvn

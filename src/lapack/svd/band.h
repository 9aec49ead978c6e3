// Two-stage bidiagonal reduction: dense to band (block reflector panels),
// band to bidiagonal (plane rotations on LAPACK band storage, or Householder
// bulge chasing on the band held in full storage), the vector-of-rotations
// routines the rotation road uses, and the blocked application of the
// bulge-chasing reflectors to the orthogonal factors.
//
// Fortran calling convention throughout: every argument by address, 64-bit
// integers, option letters by address with their hidden lengths (never read)
// last. Band storage: entry (i, j) of a band with KU superdiagonals at
// AB(KU + 1 + i - j, j).
#pragma once

#include <cstdint>

namespace qvn {

// ---- vectors of plane rotations ---------------------------------------------------------
// For i = 1..N with f = X(i), g = Y(i): the rotation (c, s) with c*f + s*g = r
// and c*g - s*f = 0 (no scaling); C(i) := c, Y(i) := s, X(i) := r. g = 0
// writes only C(i) = 1.
void DLARGV(const int64_t* n, double* x, const int64_t* incx, double* y, const int64_t* incy,
            double* c, const int64_t* incc);
void SLARGV(const int64_t* n, float* x, const int64_t* incx, float* y, const int64_t* incy,
            float* c, const int64_t* incc);

// (X(i), Y(i)) := (C(i)*X(i) + S(i)*Y(i), C(i)*Y(i) - S(i)*X(i)) for i = 1..N,
// element i at 1 + (i - 1)*increment. The dispatchers choose the member of
// this processor's CPU target on their first call (no reproducible member).
using dlartv_fn = void(const int64_t* n, double* x, const int64_t* incx, double* y,
                       const int64_t* incy, const double* c, const double* s,
                       const int64_t* incc);
using slartv_fn = void(const int64_t* n, float* x, const int64_t* incx, float* y,
                       const int64_t* incy, const float* c, const float* s, const int64_t* incc);
dlartv_fn dlartv_dispatch;
slartv_fn slartv_dispatch;
#define QVN_LARTV_DECLARE(t) \
  namespace t {              \
  dlartv_fn dlartv_##t;      \
  slartv_fn slartv_##t;      \
  }
QVN_LARTV_DECLARE(avx512)
QVN_LARTV_DECLARE(avx512_tkr)
QVN_LARTV_DECLARE(avx2)
QVN_LARTV_DECLARE(avx)
QVN_LARTV_DECLARE(mc3)
QVN_LARTV_DECLARE(mc)
QVN_LARTV_DECLARE(def)
#undef QVN_LARTV_DECLARE

// ---- band to bidiagonal by plane rotations (LAPACK band storage) -----------------------------
// B = Q^T*A*P upper bidiagonal; VECT "Q", "P", "B" or "N" forms Q, P^T (from
// the identity); C (M by NCC) := Q^T*C. WORK: 2*max(M, N). INFO 0 or minus
// the first bad argument (reported through XERBLA).
#define QVN_GBBRD_ARGS(R)                                                                       \
  const char *vect, const int64_t *m, const int64_t *n, const int64_t *ncc, const int64_t *kl, \
      const int64_t *ku, R *ab, const int64_t *ldab, R *d, R *e, R *q, const int64_t *ldq,     \
      R *pt, const int64_t *ldpt, R *c, const int64_t *ldc, R *work, int64_t *info,            \
      int64_t vect_len = 1
void DGBBRD(QVN_GBBRD_ARGS(double));
void SGBBRD(QVN_GBBRD_ARGS(float));
// The same with Q and P^T applied on top of what they hold (Q := Q*Q_b,
// P^T := P_b^T*P^T) instead of formed from the identity.
void dgbbrd_accumulate(QVN_GBBRD_ARGS(double));
void sgbbrd_accumulate(QVN_GBBRD_ARGS(float));
#undef QVN_GBBRD_ARGS

// ---- dense to band: panels and storage moves ------------------------------------------------
// UPLO "L": QR of the NR by K block column at A; any other letter: LQ of the
// K by NR block row. V gets the reflectors with explicit unit diagonal and
// zeros on the other side, Y gets V*T ("L") or T*V^T (rows). BUF (BUFSIZE
// elements, may be null and 0) lets the fused panels form T in the same
// sweep.
#define QVN_BAND_PANEL_ARGS(R)                                                                  \
  const char *uplo, const int64_t *nr, const int64_t *k, R *a, const int64_t *lda, R *tau,     \
      R *v, const int64_t *ldv, R *y, const int64_t *ldy, R *buf, const int64_t *bufsize,      \
      int64_t uplo_len = 1
void dgesvd_band_panel(QVN_BAND_PANEL_ARGS(double));
void sgesvd_band_panel(QVN_BAND_PANEL_ARGS(float));
#undef QVN_BAND_PANEL_ARGS
// The left-looking unfused QR panel ("L" only) with its V and Y = V*T blocks.
#define QVN_LARFG_PANEL_ARGS(R)                                                                 \
  const char *uplo, const int64_t *nr, const int64_t *k, R *a, const int64_t *lda, R *tau,     \
      R *v, const int64_t *ldv, R *y, const int64_t *ldy, int64_t uplo_len = 1
void dlarfg_panel_uplo(QVN_LARFG_PANEL_ARGS(double));
void slarfg_panel_uplo(QVN_LARFG_PANEL_ARGS(float));
#undef QVN_LARFG_PANEL_ARGS
// FLAG 0: the band (both bandwidths KD) of the M by N matrix A into AB
// (LDAB >= 2*KD + 1). FLAG 1: the transpose of the band in AB into A as a
// min(M + KD, N) by M matrix with leading dimension LDA, zero outside it.
void dgesvd_band_trapezoid_move(const int64_t* flag, const int64_t* m, const int64_t* n,
                                const int64_t* kd, double* a, const int64_t* lda, double* ab,
                                const int64_t* ldab);
void sgesvd_band_trapezoid_move(const int64_t* flag, const int64_t* m, const int64_t* n,
                                const int64_t* kd, float* a, const int64_t* lda, float* ab,
                                const int64_t* ldab);

// ---- band to bidiagonal by Householder bulge chasing (band in full storage) -----------------
// Fronts: argument checks (reported under "DGBBRDM"/"SGBBRDM"), LWORK = -1
// query (2*(max(M, N) + KL + KU) + 1), then the reduction. MODE > 0: AB is
// the matrix; Q := Q*Q_b, P^T := P_b^T*P^T. MODE <= 0: Q := Q_b^T*Q and
// P^T := P^T*P_b (for a transposed band, the caller exchanging Q and PT).
// On return WORK(1..N) holds the diagonal, WORK(N+1..2N-1) the
// superdiagonal. INFO -100: no work memory. Beyond the classic checks, a
// wide matrix (0 < M < N) is rejected at position 3, a zero KL where the
// reduction needs one (KU = 0 too, or VECT "B"/"P") at 5, a zero KU where it
// needs one (VECT "B"/"Q") at 6.
#define QVN_GBBRDM_ARGS(R)                                                                      \
  const char *vect, const int64_t *mode, const int64_t *m, const int64_t *n,                   \
      const int64_t *nq, const int64_t *kl, const int64_t *ku, R *ab, const int64_t *ldab,     \
      R *q, const int64_t *ldq, R *pt, const int64_t *ldpt, R *c, const int64_t *ldc, R *work, \
      const int64_t *lwork, int64_t *info, int64_t vect_len = 1
void DGBBRDM(QVN_GBBRDM_ARGS(double));
void SGBBRDM(QVN_GBBRDM_ARGS(float));
#undef QVN_GBBRDM_ARGS
// The reduction itself, with the same checks (reported under
// "XDGBBRDM"/"XSGBBRDM") and no workspace query.
#define QVN_XGBBRDM_ARGS(R)                                                                     \
  const char *vect, const int64_t *orient, const int64_t *m, const int64_t *n,                 \
      const int64_t *nq, const int64_t *kl, const int64_t *ku, R *ab, const int64_t *ldab,     \
      R *q, const int64_t *ldq, R *pt, const int64_t *ldpt, R *c, const int64_t *ldc, R *work, \
      int64_t *info, int64_t vect_len = 1
void XDGBBRDM(QVN_XGBBRDM_ARGS(double));
void XSGBBRDM(QVN_XGBBRDM_ARGS(float));
#undef QVN_XGBBRDM_ARGS
// One reflector of the chase: the column segment A(1:LEN, 1) (left) or row
// segment A(1, 1:LEN) (right) is reduced to its first entry, the reflector
// applied to the NCOLS columns to its right (NROWS rows below); TAU its
// factor, the vector left in place of the annihilated entries. WORK: room
// for NCOLS + 1 (NROWS + 1) values.
void xdgbbrdm_house_left(const int64_t* len, const int64_t* ncols, double* a, const int64_t* lda,
                         double* tau, double* work);
void xdgbbrdm_house_right(const int64_t* nrows, const int64_t* len, double* a,
                          const int64_t* lda, double* tau, double* work);
void xsgbbrdm_house_left(const int64_t* len, const int64_t* ncols, float* a, const int64_t* lda,
                         float* tau, float* work);
void xsgbbrdm_house_right(const int64_t* nrows, const int64_t* len, float* a, const int64_t* lda,
                          float* tau, float* work);
// Applies the reflectors of K consecutive chase steps stored in the panel A
// to Q, one explicit orthogonal block per level (SIDE "C": column
// reflectors, the left factor; anything else: row reflectors, the right
// factor). ORIENT > 0 multiplies Q from the right ("C") or left (rows) by
// the block, ORIENT <= 0 by its transpose from the other side.
#define QVN_APPLY_BLOCKED_ARGS(R)                                                               \
  const char *side, const int64_t *orient, const int64_t *m, const int64_t *k,                 \
      const int64_t *l1, const int64_t *kb, R *a, const int64_t *lda, const R *tau,            \
      const int64_t *nq, R *q, const int64_t *ldq, R *w1, const int64_t *ldw, R *w2,           \
      const int64_t *ldw2, int64_t side_len = 1
void xdgbbrdm_apply_blocked(QVN_APPLY_BLOCKED_ARGS(double));
void xsgbbrdm_apply_blocked(QVN_APPLY_BLOCKED_ARGS(float));
#undef QVN_APPLY_BLOCKED_ARGS
// W1 := the explicit product of S reflectors of length W starting on the
// diagonal of V (KIND 0: columns, W1 = H1*H2*..., order R; KIND 1: rows,
// W1 = G_R*...*G1, order S). FIRST: factors from TAU; otherwise each factor
// sits in its leading element, which is then left at 1. W2: scratch of the
// order's length.
#define QVN_FORM_BLOCK_ARGS(R)                                                                  \
  const int64_t *kind, const int64_t *first, const int64_t *r, const int64_t *s,               \
      const int64_t *w, const R *tau, R *v, const int64_t *ldv, R *w1, const int64_t *ldw,     \
      R *w2
void xdgbbrdm_form_block(QVN_FORM_BLOCK_ARGS(double));
void xsgbbrdm_form_block(QVN_FORM_BLOCK_ARGS(float));
#undef QVN_FORM_BLOCK_ARGS

}  // namespace qvn

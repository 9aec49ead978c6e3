// Householder QR: elementary and block reflectors, the unblocked and blocked
// QR factorisations, their panels and fronts.
//
// Fortran calling convention throughout: every argument by address, 64-bit
// integers, option letters by address with their hidden lengths (int64_t,
// never read) last. Single-complex data pass as the address of their first
// float (real part first).
//
// Reflectors: H = I - tau*v*v^T (v^H for complex), v(1) = 1 implied and not
// stored; tau = 0 means H = I. A block of K reflectors is applied as
// I - V*T*V^T with T upper triangular (forward, H(1)*...*H(K)) or lower
// triangular (backward, H(K)*...*H(1)); reflectors stored as columns ("C")
// or rows ("R", then I - V^T*T*V).
#pragma once

#include <cstdint>

namespace qvn {

// ---- scalar helpers --------------------------------------------------------------------
// sqrt(x^2 + y^2) without needless overflow; max and min keep the second
// operand when either is NaN.
double DLAPY2(const double* x, const double* y);
// sqrt(x^2 + y^2 + z^2) without needless overflow.
float SLAPY3(const float* x, const float* y, const float* z);
// Scaled 2-norm of a single-complex vector; 0 for N < 1 or INCX < 1.
float scnrm2_generic(const int64_t* n, const float* x, const int64_t* incx);

// ---- reflector generation ----------------------------------------------------------------
// Maps (ALPHA, x) to (beta, 0): ALPHA := beta, X := v(2:N), TAU := tau.
// N <= 1 or a zero x gives TAU = 0 with ALPHA and X untouched. Tiny columns
// are rescaled by 1/safmin as often as needed (no cap on the count).
void DLARFG(const int64_t* n, double* alpha, double* x, const int64_t* incx, double* tau);
void SLARFG(const int64_t* n, float* alpha, float* x, const int64_t* incx, float* tau);
// Generator from a known squared norm. FLAG > 0: the careful generator above
// runs and NORM2 := 1. Otherwise NORM2 holds sum x(i)^2 on entry; ALPHA :=
// beta, TAU := tau, NORM2 := 1/(alpha - beta), X untouched (the caller
// scales it). NORM2 > 0 is the caller's duty on that path.
void dlarfg_from_norm2(const int64_t* n, double* alpha, double* x, const int64_t* incx,
                       double* norm2, double* tau, const int64_t* flag);
void slarfg_from_norm2(const int64_t* n, float* alpha, float* x, const int64_t* incx,
                       float* norm2, float* tau, const int64_t* flag);
// FLAG := 1 when one of VALUES(1:COUNT) is NaN, infinite or below
// THRESHOLD in magnitude, else 0.
void dvector_needs_scaling(const int64_t* count, const double* values, const double* threshold,
                           int64_t* flag);
void svector_needs_scaling(const int64_t* count, const float* values, const float* threshold,
                           int64_t* flag);

// ---- one reflector ----------------------------------------------------------------------------
// Last column / row of an M by N matrix holding a non-zero (NaN counts), 0
// when none. ILADLC reads row M, so M >= 1 when N > 0; ILADLR reads column
// N, so N >= 1 when M > 0.
int64_t ILADLC(const int64_t* m, const int64_t* n, const double* a, const int64_t* lda);
int64_t ILADLR(const int64_t* m, const int64_t* n, const double* a, const int64_t* lda);
// C := H*C (SIDE "L") or C*H (any other letter), trimmed to the part the
// reflector can change. WORK: N (left) or M (right) elements.
void DLARF(const char* side, const int64_t* m, const int64_t* n, const double* v,
           const int64_t* incv, const double* tau, double* c, const int64_t* ldc, double* work,
           int64_t side_len = 1);
void SLARF(const char* side, const int64_t* m, const int64_t* n, const float* v,
           const int64_t* incv, const float* tau, float* c, const int64_t* ldc, float* work,
           int64_t side_len = 1);
// The same on the whole M by N matrix with v(IU) = 1 implied: that slot of V
// is never read and V is never written.
void dlarf_implicit_unit(const char* side, const int64_t* m, const int64_t* n,
                         const int64_t* iu, const double* v, const int64_t* incv,
                         const double* tau, double* c, const int64_t* ldc, double* work,
                         int64_t side_len = 1);
void slarf_implicit_unit(const char* side, const int64_t* m, const int64_t* n,
                         const int64_t* iu, const float* v, const int64_t* incv,
                         const float* tau, float* c, const int64_t* ldc, float* work,
                         int64_t side_len = 1);
void clarf_implicit_unit(const char* side, const int64_t* m, const int64_t* n,
                         const int64_t* iu, const float* v, const int64_t* incv,
                         const float* tau, float* c, const int64_t* ldc, float* work,
                         int64_t side_len = 1);

// ---- unblocked QR -------------------------------------------------------------------------------
// A = Q*R one column at a time. INFO: 0, -1 (M < 0), -2 (N < 0) or -4
// (LDA < max(1, M)), the failure reported through XERBLA. WORK: N elements.
void DGEQR2(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* tau,
            double* work, int64_t* info);
void SGEQR2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
            float* work, int64_t* info);

// ---- block reflectors ---------------------------------------------------------------------------
// The K by K triangular factor T of K reflectors of order N, block by block
// with level-3 products. Only the triangle named by DIRECT is written.
#define QVN_LARFT_ARGS(T)                                                                   \
  const char *direct, const char *storev, const int64_t *n, const int64_t *k, const T *v,  \
      const int64_t *ldv, const T *tau, T *t, const int64_t *ldt, int64_t direct_len = 1,  \
      int64_t storev_len = 1
void DLARFT(QVN_LARFT_ARGS(double));
void SLARFT(QVN_LARFT_ARGS(float));
void CLARFT(QVN_LARFT_ARGS(float));
// The column-by-column recurrence over the full reflectors, used by the
// recursive panel.
void dlarft_panel(QVN_LARFT_ARGS(double));
void slarft_panel(QVN_LARFT_ARGS(float));
#undef QVN_LARFT_ARGS

// C := op(H)*C (SIDE "L") or C*op(H) ("R"), H = I - V*T*V^T (I - V^T*T*V
// for rows); TRANS "N" applies H, any other letter H^T. WORK: LDWORK by K,
// LDWORK >= N (left) or M (right).
#define QVN_LARFB_ARGS(T)                                                                    \
  const char *side, const char *trans, const char *direct, const char *storev,              \
      const int64_t *m, const int64_t *n, const int64_t *k, const T *v, const int64_t *ldv, \
      const T *t, const int64_t *ldt, T *c, const int64_t *ldc, T *work,                    \
      const int64_t *ldwork, int64_t side_len = 1, int64_t trans_len = 1,                   \
      int64_t direct_len = 1, int64_t storev_len = 1
void DLARFB(QVN_LARFB_ARGS(double));
void SLARFB(QVN_LARFB_ARGS(float));
#undef QVN_LARFB_ARGS

// ---- set and copy -------------------------------------------------------------------------------
// Set: off-diagonal elements of the part UPLO selects ("U", "L", anything
// else the whole matrix) := ALPHA, diagonal := BETA. Copy: that part of B :=
// the same part of A. Nothing is written for M <= 0 or N <= 0. The entries
// forward unchanged.
#define QVN_LASET(name, R)                                                                    \
  void name(const char* uplo, const int64_t* m, const int64_t* n, const R* alpha,            \
            const R* beta, R* a, const int64_t* lda, int64_t uplo_len = 1)
#define QVN_LACPY(name, R)                                                                    \
  void name(const char* uplo, const int64_t* m, const int64_t* n, const R* a,                \
            const int64_t* lda, R* b, const int64_t* ldb, int64_t uplo_len = 1)
QVN_LASET(DLASET, double);
QVN_LASET(SLASET, float);
QVN_LASET(CLASET, float);
QVN_LASET(dlaset_entry, double);
QVN_LASET(slaset_entry, float);
QVN_LASET(claset_entry, float);
QVN_LACPY(DLACPY, double);
QVN_LACPY(SLACPY, float);
QVN_LACPY(CLACPY, float);
QVN_LACPY(dlacpy_entry, double);
QVN_LACPY(slacpy_entry, float);
QVN_LACPY(clacpy_entry, float);
#undef QVN_LASET
#undef QVN_LACPY

// ---- fused panels ---------------------------------------------------------------------------------
// QR of the M by N panel with its triangular factor in one matrix-vector
// product per column: TAU (min(M, N)), T (LDT >= N; upper triangle the
// factor, the rest scratch). THRESH: the screening threshold (safmin).
void dgeqr2_panel(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* tau,
                  double* t, const int64_t* ldt, const double* thresh);
void sgeqr2_panel(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                  float* t, const int64_t* ldt, const float* thresh);
// W(j) := -TAU*(W(j)*SCALE + R(1 + (j-1)*LDR)), j = 1..N (two passes).
void dgeqr2_panel_coeffs(const int64_t* n, double* w, const double* r, const int64_t* ldr,
                         const double* scale, const double* tau);
void sgeqr2_panel_coeffs(const int64_t* n, float* w, const float* r, const int64_t* ldr,
                         const float* scale, const float* tau);
// FLAG = 0: scale v (past its head when J = JREF) by W(1); then add W(1+i)*v
// to the i-th column after v, i = 1..N-J.
void dgeqr2_panel_update(const int64_t* flag, const int64_t* j, double* v, const int64_t* n,
                         const int64_t* ldv, const double* w, const int64_t* jref,
                         const int64_t* len);
void sgeqr2_panel_update(const int64_t* flag, const int64_t* j, float* v, const int64_t* n,
                         const int64_t* ldv, const float* w, const int64_t* jref,
                         const int64_t* len);
// LQ of the M by N panel row by row with its upper T (reflectors as rows,
// forward): TAU (M), T (LDT >= M), WORK (M scalars of scratch).
void dgelq2_panel(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                  double* tau, double* t, const int64_t* ldt, double* work);
void sgelq2_panel(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                  float* t, const int64_t* ldt, float* work);
// QL-type sweep from the right with its lower T (columns, backward): TAU
// (N), T (LDT >= N; scratch above the diagonal), INFO := 0.
void dgeql2_panel(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                  double* tau, double* t, const int64_t* ldt, int64_t* info);
void sgeql2_panel(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                  float* t, const int64_t* ldt, int64_t* info);
// Entries (M, N, A, LDA, TAU, T, LDT, WORK, LWORK, INFO): INFO -1, -2 or -4
// for a bad M, N or LDA (no handler called), else 0; an empty panel
// returns; LWORK = -1 stores M (LQ) or N (QL) times the thread count in
// WORK(1); otherwise the panel runs.
#define QVN_LQ_QL_ENTRY(name, R)                                                              \
  void name(const int64_t* m, const int64_t* n, R* a, const int64_t* lda, R* tau, R* t,       \
            const int64_t* ldt, R* work, const int64_t* lwork, int64_t* info)
QVN_LQ_QL_ENTRY(dgelq2_panel_entry, double);
QVN_LQ_QL_ENTRY(sgelq2_panel_entry, float);
QVN_LQ_QL_ENTRY(dgeql2_panel_entry, double);
QVN_LQ_QL_ENTRY(sgeql2_panel_entry, float);
#undef QVN_LQ_QL_ENTRY
// Unblocked QR (M > N expected) with one pass per column from the fused
// generator, the careful road for columns the screening test rejects; the
// result of DGEQR2 within rounding. WORK: N elements. The single twin's
// LWORK is not read.
void dgeqr2_two_column(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                       double* tau, double* work);
void sgeqr2_two_column(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                       float* tau, float* work, const int64_t* lwork);
// Entries: nothing for M = 0 or N = 0 (INFO not written); otherwise INFO :=
// 0 and the panel. WORK is not used.
void dgeqr2_panel_entry(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                        double* tau, double* t, const int64_t* ldt, double* work,
                        const double* thresh, int64_t* info);
void sgeqr2_panel_entry(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                        float* tau, float* t, const int64_t* ldt, float* work,
                        const float* thresh, int64_t* info);

// ---- blocked QR ----------------------------------------------------------------------------------
// Recursive panel: factors the M by N panel (M, N >= 1) and returns the
// upper triangular T of its block reflector in T (LDT >= N; the strict lower
// part is scratch).
void DLAQRF(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* tau,
            double* t, const int64_t* ldt, double* work, const int64_t* lwork);
void SLAQRF(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
            float* t, const int64_t* ldt, float* work, const int64_t* lwork);
// Blocked QR cores (no argument checks). LWORK = -1: WORK(1) := the optimal
// size only. INFO: 0; -1002 when the progress hook stopped the run; -7 when
// LWORK is below N and no buffer could stand in for it.
#define QVN_GEQRF_ARGS(T)                                                                    \
  const int64_t *m, const int64_t *n, T *a, const int64_t *lda, T *tau, T *work,            \
      const int64_t *lwork, int64_t *info
void DGEQRF(QVN_GEQRF_ARGS(double));
void SGEQRF(QVN_GEQRF_ARGS(float));
// Fronts: quick return for an empty matrix (WORK(1) = 1), the per-target
// small-matrix kernels for max(M, N) <= 20, the core otherwise.
void dgeqrf_front(QVN_GEQRF_ARGS(double));
void sgeqrf_front(QVN_GEQRF_ARGS(float));
// Entries: INFO := 0, the core, return INFO.
int64_t dgeqrf_entry(QVN_GEQRF_ARGS(double));
int64_t sgeqrf_entry(QVN_GEQRF_ARGS(float));
#undef QVN_GEQRF_ARGS

// ---- LQ factorisation ------------------------------------------------------------------
// A = L*Q: L on and below the diagonal, v(i) of H(i) in row i right of it
// (unit head implied), Q = H(k)*...*H(1), k = min(M, N).
// Unblocked: INFO 0, -1 (M < 0), -2 (N < 0) or -4 (LDA < max(1, M)), the
// failure reported through XERBLA before anything is touched. WORK: M.
void DGELQ2(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* tau,
            double* work, int64_t* info);
void SGELQ2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
            float* work, int64_t* info);
// Blocked cores (no argument checks; WORK of at least max(1, M) unless
// LWORK = -1, a query). A short LWORK lowers the block size. Wide matrices
// the tuning query marks go through the QR front on a transposed copy.
// INFO: 0, -1002 when the progress hook stopped the run, or the QR front's
// on the transposed road. Entries forward unchanged.
#define QVN_GELQF_ARGS(T)                                                                    \
  const int64_t *m, const int64_t *n, T *a, const int64_t *lda, T *tau, T *work,            \
      const int64_t *lwork, int64_t *info
void DGELQF(QVN_GELQF_ARGS(double));
void SGELQF(QVN_GELQF_ARGS(float));
void dgelqf_entry(QVN_GELQF_ARGS(double));
void sgelqf_entry(QVN_GELQF_ARGS(float));
#undef QVN_GELQF_ARGS

// CPU class of this processor, cached on the first call: 1 for def, mc,
// mc3 and avx; 2 for avx2, avx512_tkr and avx512. Any other CPU-type code
// ends the process (catalog message 1213, exit code 1).
int64_t geqrf_cpu_class_dispatch();

}  // namespace qvn

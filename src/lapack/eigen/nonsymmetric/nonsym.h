// The complex nonsymmetric eigenvalue path in single precision: scaling and
// balancing, elementary reflectors, the Hessenberg reduction and its unitary
// factor, the Schur factorisation (single-shift QR for small blocks,
// multishift QR with aggressive early deflation for large ones), Schur form
// reordering, eigenvectors of the Schur factor with the scaled triangular
// solve, and the driver CGEEV.
//
// Fortran calling convention throughout: every argument by address, 64-bit
// integers, single-complex data as the address of their first float (real
// part first), logical arguments as 64-bit integers (non-zero is true),
// option letters by address with their hidden lengths (int64_t, never read)
// last. The auxiliaries check nothing and state what their callers
// guarantee; the others report a bad argument through XERBLA under their own
// name with INFO = minus its position.
//
// CLADIV and csqrt_core/csqrt_single live in lapack/lapack.h, CLARFB in
// lapack/qr/ung_unm.h.
#pragma once

#include <cstdint>

#include "lapack/lapack.h"
#include "lapack/qr/ung_unm.h"

namespace qvn {

// ---- scaling and balancing ------------------------------------------------------------
// A := A*(CTO/CFROM) on the part selected by TYPE ("G", "L", "U", "H", "B",
// "Q", "Z"), in steps that neither overflow nor underflow.
void CLASCL(const char* type, const int64_t* kl, const int64_t* ku, const float* cfrom,
            const float* cto, const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
            int64_t* info, int64_t type_len = 1);
// Permutes ("P"), scales ("S") or both ("B") a general matrix; JOB "N" only
// sets SCALE to ones. SCALE: N reals.
void CGEBAL(const char* job, const int64_t* n, float* a, const int64_t* lda, int64_t* ilo,
            int64_t* ihi, float* scale, int64_t* info, int64_t job_len = 1);
// Undoes CGEBAL on the N by M eigenvector matrix V (SIDE "R" or "L").
void CGEBAK(const char* job, const char* side, const int64_t* n, const int64_t* ilo,
            const int64_t* ihi, const float* scale, const int64_t* m, float* v,
            const int64_t* ldv, int64_t* info, int64_t job_len = 1, int64_t side_len = 1);

// ---- reflectors ----------------------------------------------------------------------------
// H = I - tau*v*v^H with v(1) = 1 and H^H*(alpha, x) = (beta, 0), beta real.
// ALPHA: in alpha, out beta; X: in x, out v(2:N). No checks.
void CLARFG(const int64_t* n, float* alpha, float* x, const int64_t* incx, float* tau);

// ---- Hessenberg reduction -----------------------------------------------------------------
// Q^H*A*Q = H on rows and columns ILO..IHI; reflectors below the first
// subdiagonal and in TAU (N-1). LWORK = -1 is a query. INFO is always 0.
void CGEHRD(const int64_t* n, const int64_t* ilo, const int64_t* ihi, float* a,
            const int64_t* lda, float* tau, float* work, const int64_t* lwork, int64_t* info);
// One panel of NB columns: V in A, T (LDT by NB), Y = A*V*T (LDY by NB).
void CLAHR2(const int64_t* n, const int64_t* k, const int64_t* nb, float* a, const int64_t* lda,
            float* tau, float* t, const int64_t* ldt, float* y, const int64_t* ldy);
// Unblocked reduction; WORK of N elements.
void CGEHD2(const int64_t* n, const int64_t* ilo, const int64_t* ihi, float* a,
            const int64_t* lda, float* tau, float* work, int64_t* info);

// ---- unitary factor of the Hessenberg reduction ----------------------------------------------
// A := Q (N by N) from the reflectors of CGEHRD.
void CUNGHR(const int64_t* n, const int64_t* ilo, const int64_t* ihi, float* a,
            const int64_t* lda, const float* tau, float* work, const int64_t* lwork,
            int64_t* info);
// C := Q*C, Q^H*C, C*Q or C*Q^H (SIDE "L"/"R", TRANS "N"/"C").
void CUNMHR(const char* side, const char* trans, const int64_t* m, const int64_t* n,
            const int64_t* ilo, const int64_t* ihi, const float* a, const int64_t* lda,
            const float* tau, float* c, const int64_t* ldc, float* work, const int64_t* lwork,
            int64_t* info, int64_t side_len = 1, int64_t trans_len = 1);

// ---- Schur factorisation ------------------------------------------------------------------
// Eigenvalues (JOB "E") or Schur form ("S") of a Hessenberg matrix, Schur
// vectors by COMPZ ("N", "I", "V").
void CHSEQR(const char* job, const char* compz, const int64_t* n, const int64_t* ilo,
            const int64_t* ihi, float* h, const int64_t* ldh, float* w, float* z,
            const int64_t* ldz, float* work, const int64_t* lwork, int64_t* info,
            int64_t job_len = 1, int64_t compz_len = 1);
// Single-shift QR on the block ILO..IHI; INFO > 0 on non-convergence.
void CLAHQR(const int64_t* wantt, const int64_t* wantz, const int64_t* n, const int64_t* ilo,
            const int64_t* ihi, float* h, const int64_t* ldh, float* w, const int64_t* iloz,
            const int64_t* ihiz, float* z, const int64_t* ldz, int64_t* info);
// Multishift QR with aggressive early deflation; CLAQR4 is the copy that
// CLAQR3 calls on its window.
void CLAQR0(const int64_t* wantt, const int64_t* wantz, const int64_t* n, const int64_t* ilo,
            const int64_t* ihi, float* h, const int64_t* ldh, float* w, const int64_t* iloz,
            const int64_t* ihiz, float* z, const int64_t* ldz, float* work,
            const int64_t* lwork, int64_t* info);
void CLAQR4(const int64_t* wantt, const int64_t* wantz, const int64_t* n, const int64_t* ilo,
            const int64_t* ihi, float* h, const int64_t* ldh, float* w, const int64_t* iloz,
            const int64_t* ihiz, float* z, const int64_t* ldz, float* work,
            const int64_t* lwork, int64_t* info);
// Aggressive early deflation on the window of NW rows ending at KBOT.
void CLAQR2(const int64_t* wantt, const int64_t* wantz, const int64_t* n, const int64_t* ktop,
            const int64_t* kbot, const int64_t* nw, float* h, const int64_t* ldh,
            const int64_t* iloz, const int64_t* ihiz, float* z, const int64_t* ldz, int64_t* ns,
            int64_t* nd, float* sh, float* v, const int64_t* ldv, const int64_t* nh, float* t,
            const int64_t* ldt, const int64_t* nv, float* wv, const int64_t* ldwv, float* work,
            const int64_t* lwork);
void CLAQR3(const int64_t* wantt, const int64_t* wantz, const int64_t* n, const int64_t* ktop,
            const int64_t* kbot, const int64_t* nw, float* h, const int64_t* ldh,
            const int64_t* iloz, const int64_t* ihiz, float* z, const int64_t* ldz, int64_t* ns,
            int64_t* nd, float* sh, float* v, const int64_t* ldv, const int64_t* nh, float* t,
            const int64_t* ldt, const int64_t* nv, float* wv, const int64_t* ldwv, float* work,
            const int64_t* lwork);
// One multishift QR sweep with NSHFTS shifts S over KTOP..KBOT.
void CLAQR5(const int64_t* wantt, const int64_t* wantz, const int64_t* kacc22, const int64_t* n,
            const int64_t* ktop, const int64_t* kbot, const int64_t* nshfts, float* s, float* h,
            const int64_t* ldh, const int64_t* iloz, const int64_t* ihiz, float* z,
            const int64_t* ldz, float* v, const int64_t* ldv, float* u, const int64_t* ldu,
            const int64_t* nv, float* wv, const int64_t* ldwv, const int64_t* nh, float* wh,
            const int64_t* ldwh);
// Scaled first column of (H - s1*I)*(H - s2*I), N = 2 or 3.
void CLAQR1(const int64_t* n, const float* h, const int64_t* ldh, const float* s1,
            const float* s2, float* v);
// Moves the diagonal entry at IFST of the Schur factor to ILST.
void CTREXC(const char* compq, const int64_t* n, float* t, const int64_t* ldt, float* q,
            const int64_t* ldq, const int64_t* ifst, const int64_t* ilst, int64_t* info,
            int64_t compq_len = 1);

// ---- eigenvectors ----------------------------------------------------------------------------
// Eigenvectors of the upper triangular Schur factor T (SIDE "R", "L", "B";
// HOWMNY "A", "B", "S").
void CTREVC3(const char* side, const char* howmny, const int64_t* select, const int64_t* n,
             float* t, const int64_t* ldt, float* vl, const int64_t* ldvl, float* vr,
             const int64_t* ldvr, const int64_t* mm, int64_t* m, float* work,
             const int64_t* lwork, float* rwork, const int64_t* lrwork, int64_t* info,
             int64_t side_len = 1, int64_t howmny_len = 1);
// Triangular solve op(A)*x = scale*b with scaling against overflow; CNORM
// (N reals) the off-diagonal column norms (in for NORMIN "Y", out for "N").
void CLATRS(const char* uplo, const char* trans, const char* diag, const char* normin,
            const int64_t* n, const float* a, const int64_t* lda, float* x, float* scale,
            float* cnorm, int64_t* info, int64_t uplo_len = 1, int64_t trans_len = 1,
            int64_t diag_len = 1, int64_t normin_len = 1);

// ---- driver -----------------------------------------------------------------------------------
// Eigenvalues W and optionally left (JOBVL "V") and right (JOBVR "V")
// eigenvectors of a general N by N complex matrix. RWORK: 2*N reals.
void CGEEV(const char* jobvl, const char* jobvr, const int64_t* n, float* a, const int64_t* lda,
           float* w, float* vl, const int64_t* ldvl, float* vr, const int64_t* ldvr, float* work,
           const int64_t* lwork, float* rwork, int64_t* info, int64_t jobvl_len = 1,
           int64_t jobvr_len = 1);

}  // namespace qvn

// The two-stage reduction of a real symmetric matrix to tridiagonal form:
// dense to band by blocked Householder panels (SSYRDB), band to tridiagonal
// by bulge chasing (SSBRDB), the blocked application of the chasing
// reflectors to the orthogonal factor (SLAEH2), and the panel
// factorisations of the first stage.
//
// Fortran calling convention throughout: every argument by address, 64-bit
// integers, option letters by address with their hidden lengths (never read)
// last.
#pragma once

#include <cstdint>

namespace qvn {

// ---- panels of the first stage -------------------------------------------------------------
// Factors the M by NB panel A (QR for UPLO "L", QL otherwise) and writes the
// NB factors to TAU, the reflectors as explicit columns to V (unit entry on
// each reflector's leading row, zeros outside its rows) and W = V*T to W,
// I - V*T*V^T being the panel's block reflector. BUF: NB*(NB + P) floats
// (P the thread count), T lands in its first NB*NB. Needs M > NB.
void spanel_factor_copy_unit(const char* uplo, const int64_t* m, const int64_t* nb, float* a,
                             const int64_t* lda, float* tau, float* v, const int64_t* ldv,
                             float* w, const int64_t* ldw, float* buf, int64_t uplo_len = 1);
// The unblocked left-looking QL panel (the "U" side of the unfused panel
// road; the "L" side is slarfg_panel_uplo of the band SVD). Columns without
// a reflector (order 1) get zero columns in V and W and keep their TAU.
void slarfg_panel_ql(const int64_t* m, const int64_t* nb, float* a, const int64_t* lda,
                     float* tau, float* v, const int64_t* ldv, float* w, const int64_t* ldw);

// ---- blocked application of the chasing reflectors ------------------------------------------
// C (M by N) := C*H(1)*H(2)*... for the reflectors one block of K sweeps of
// SSBRDB produced: offset t (first column of C it acts on), factor TAU(t),
// vector V(t : t+len-1, c+1) with c = (t-1) mod K and len = min(K, N-t+1).
// WORK: M floats. K <= 0 leaves C as it is.
void SLAEH2(const int64_t* m, const int64_t* n, const int64_t* k, const float* tau,
            const float* v, const int64_t* ldv, float* c, const int64_t* ldc, float* work);
void slaeh2_fwd(const int64_t* m, const int64_t* n, const int64_t* k, const float* tau,
                const float* v, const int64_t* ldv, float* c, const int64_t* ldc, float* work);

// ---- band to tridiagonal -------------------------------------------------------------------
// JOBZ "N", "V" (Q := Q2) or "U" (Q := Q*Q2); UPLO "L" (B(i, j) at
// AB(1+i-j, j)) or "U" (at AB(2*KD+i-j, j); row 1 for KD = 0). LDAB >=
// max(1, 2*KD). LWORK >= max(1, N) with vectors (N*(KD+2) for the blocked
// application), max(1, KD) without; -1 is a query. INFO 0, minus a bad
// argument's position (XERBLA "SSBRDB"), or -100 when the scratch copy of
// an upper band could not be had.
void SSBRDB(const char* jobz, const char* uplo, const int64_t* n, const int64_t* kd, float* ab,
            const int64_t* ldab, float* d, float* e, float* q, const int64_t* ldq, float* work,
            const int64_t* lwork, int64_t* info, int64_t jobz_len = 1, int64_t uplo_len = 1);
void ssbrdb_entry(const char* jobz, const char* uplo, const int64_t* n, const int64_t* kd,
                  float* ab, const int64_t* ldab, float* d, float* e, float* q,
                  const int64_t* ldq, float* work, const int64_t* lwork, int64_t* info,
                  int64_t jobz_len = 1, int64_t uplo_len = 1);
// The hook for another no-vector band reduction: declines (INFO = -100).
void ssbrdb_stub_m100(const char* uplo, const int64_t* n, const int64_t* kd, float* ab,
                      const int64_t* ldab, float* d, float* e, float* work,
                      const int64_t* lwork, int64_t* info, int64_t uplo_len = 1);

// ---- dense to tridiagonal in two stages ------------------------------------------------------
// JOBZ "N", "V" (Q of both stages into A) or "U" (Q := Q*Q1*Q2). KD the band
// half-width, -1 for the tuned one. TAU: N floats. LWORK -1 is a query;
// otherwise LWORK >= N*(2*KD+1) + N with vectors, N*(2*KD+1) + max(1, KD)
// without (KD taken at most N-1), else INFO = -13. Orders of 2 or less, a
// band at least N-1 wide and a zero KD take the one-stage reduction.
void SSYRDB(const char* jobz, const char* uplo, const int64_t* n, const int64_t* kd, float* a,
            const int64_t* lda, float* d, float* e, float* tau, float* q, const int64_t* ldq,
            float* work, const int64_t* lwork, int64_t* info, int64_t jobz_len = 1,
            int64_t uplo_len = 1);

}  // namespace qvn

// The symmetric eigenvalue path in single precision: the reduction of a
// symmetric matrix to tridiagonal form and its orthogonal factor, the
// tridiagonal QL/QR iterations (root-free for eigenvalues alone, with
// rotations stored and applied in blocks for eigenvectors), their small
// auxiliaries, and the driver SSYEV.
//
// Fortran calling convention throughout: every argument by address, 64-bit
// integers, option letters by address with their hidden lengths (int64_t,
// never read) last. The auxiliaries check nothing and state what their
// callers guarantee; the others report a bad argument through XERBLA under
// their own name with INFO = minus its position.
#pragma once

#include <cstdint>

namespace qvn {

// ---- tridiagonal reduction ----------------------------------------------------------------
// T = Q^T*A*Q: D the diagonal (N), E the off-diagonal (N-1), the reflectors
// in the UPLO triangle of A and in TAU (N-1). LWORK = -1 is a query; a short
// LWORK (>= 1) shrinks the panel width and may make the reduction unblocked.
void SSYTRD(const char* uplo, const int64_t* n, float* a, const int64_t* lda, float* d, float* e,
            float* tau, float* work, const int64_t* lwork, int64_t* info, int64_t uplo_len = 1);
// The same, reached from the driver.
void ssytrd_entry(const char* uplo, const int64_t* n, float* a, const int64_t* lda, float* d,
                  float* e, float* tau, float* work, const int64_t* lwork, int64_t* info,
                  int64_t uplo_len = 1);
// Reduces NB rows and columns (the last NB for "U", the first NB for "L")
// of the N by N matrix A and forms W (LDW by NB) for the update
// A := A - V*W^T - W*V^T of the rest. No checks.
void SLATRD(const char* uplo, const int64_t* n, const int64_t* nb, float* a, const int64_t* lda,
            float* e, float* tau, float* w, const int64_t* ldw, int64_t uplo_len = 1);
void slatrd_fwd(const char* uplo, const int64_t* n, const int64_t* nb, float* a,
                const int64_t* lda, float* e, float* tau, float* w, const int64_t* ldw);
// Unblocked reduction of the whole matrix; no checks, INFO = 0.
void SSYTD2(const char* uplo, const int64_t* n, float* a, const int64_t* lda, float* d, float* e,
            float* tau, int64_t* info, int64_t uplo_len = 1);
// C := alpha*op(A)*op(B)^T + alpha*op(B)*op(A)^T + beta*C on the UPLO
// triangle; nothing when N <= 0, or when beta = 1 and alpha = 0 or K <= 0.
void ssyr2k_entry(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
                  const float* alpha, const float* a, const int64_t* lda, const float* b,
                  const int64_t* ldb, const float* beta, float* c, const int64_t* ldc,
                  int64_t uplo_len, int64_t trans_len);

// ---- orthogonal factor of the reduction ---------------------------------------------------
// Overwrites A (the reflectors of SSYTRD for the UPLO triangle) with Q.
// LWORK >= max(1, N-1), or -1 for a query.
void SORGTR(const char* uplo, const int64_t* n, float* a, const int64_t* lda, const float* tau,
            float* work, const int64_t* lwork, int64_t* info, int64_t uplo_len = 1);

// ---- tridiagonal eigenvalues --------------------------------------------------------------
// Eigenvalues of the symmetric tridiagonal (D, E) into D, ascending; E is
// destroyed. INFO > 0: that many off-diagonal entries did not reach zero in
// 30*N sweeps (D then unsorted).
void SSTERF(const int64_t* n, float* d, float* e, int64_t* info);
// COMPZ "N" eigenvalues only; "V" Z (orthogonal on entry) times the
// eigenvectors of the tridiagonal; "I" the eigenvectors themselves. WORK
// holds 2N-2 entries when vectors are wanted.
void SSTEQR(const char* compz, const int64_t* n, float* d, float* e, float* z, const int64_t* ldz,
            float* work, int64_t* info, int64_t compz_len = 1);
// One implicit QL sweep on D(L..M) (count = M-L rotations; dl = &D(L),
// el = &E(L)); with icompz > 0 the cosine of rotation i goes to cs[i-L] and
// minus its sine to cs[i-L+nm1]. The QR sweep works on D(M..L) (dm = &D(M),
// em = &E(M), count = L-M) and stores the sine itself.
void ssteqr_ql_sweep(const int64_t* icompz, const int64_t* count, float* dl, float* el, float* cs,
                     const int64_t* nm1);
void ssteqr_qr_sweep(const int64_t* icompz, const int64_t* count, float* dm, float* em, float* cs,
                     const int64_t* nm1);
// How many sweeps SSTEQR stores before applying them (ISPEC 1), and the
// query's other answers. Reads ISPEC, NAME(1), N1 (order), N2 (threads).
int64_t steqr_rot_block_tuning(const int64_t* ispec, const char* name, const char* opts,
                               const int64_t* n1, const int64_t* n2, const int64_t* n3,
                               const int64_t* n4, int64_t name_len, int64_t opts_len);
// ISPEC 1 for a given CPU-type code (tests).
int64_t steqr_rot_block_for(int32_t cpu_type, char first, int64_t n, int64_t threads);

// ---- 2 by 2 and norms ----------------------------------------------------------------------
// Eigenvalues of [A B; B C]: RT1 of larger absolute value.
void SLAE2(const float* a, const float* b, const float* c, float* rt1, float* rt2);
// The same and the unit eigenvector (CS1, SN1) of RT1.
void SLAEV2(const float* a, const float* b, const float* c, float* rt1, float* rt2, float* cs1,
            float* sn1);
// "M" max |entry|, "O"/"1"/"I" one-norm, "F"/"E" Frobenius norm of the
// symmetric tridiagonal (D, E); 0 for N <= 0 or another letter.
float SLANST(const char* norm, const int64_t* n, const float* d, const float* e,
             int64_t norm_len = 1);

// ---- driver ----------------------------------------------------------------------------------
// Eigenvalues (W, ascending) and with JOBZ "V" the eigenvectors (in A).
// LWORK >= max(1, 3N-1), or -1 for a query.
void SSYEV(const char* jobz, const char* uplo, const int64_t* n, float* a, const int64_t* lda,
           float* w, float* work, const int64_t* lwork, int64_t* info, int64_t jobz_len = 1,
           int64_t uplo_len = 1);

}  // namespace qvn

// Singular value decomposition: the routines the SVD code calls across its
// families (rotation generators and 2x2 decompositions, rotation sequences,
// scaling, the dqds driver and sort, the bidiagonal QR iteration, the
// one- and two-stage bidiagonal reductions and their orthogonal factors, the
// drivers). Each family keeps its internal helpers in its own header next to
// its sources.
//
// Fortran calling convention throughout: every argument by address, 64-bit
// integers, option letters by address with their hidden lengths (int64_t,
// never read) last.
#pragma once

#include <cstdint>

namespace qvn {

// ---- plane rotations and 2x2 singular values ------------------------------------------
// (CS, SN, R) with CS*F + SN*G = R and -SN*F + CS*G = 0, without overflow.
void DLARTG(const double* f, const double* g, double* cs, double* sn, double* r);
void SLARTG(const float* f, const float* g, float* cs, float* sn, float* r);
// SVD of the upper triangular [F G; 0 H]: signed values and both rotations.
void DLASV2(const double* f, const double* g, const double* h, double* ssmin, double* ssmax,
            double* snr, double* csr, double* snl, double* csl);
void SLASV2(const float* f, const float* g, const float* h, float* ssmin, float* ssmax,
            float* snr, float* csr, float* snl, float* csl);
// Singular values only (both non-negative).
void DLAS2(const double* f, const double* g, const double* h, double* ssmin, double* ssmax);
void SLAS2(const float* f, const float* g, const float* h, float* ssmin, float* ssmax);

// ---- sequences of plane rotations -------------------------------------------------------
// A := P*A (SIDE "L") or A*P^T ("R"); PIVOT "V", "T" or "B"; DIRECT "F" or "B".
void DLASR(const char* side, const char* pivot, const char* direct, const int64_t* m,
           const int64_t* n, const double* c, const double* s, double* a, const int64_t* lda,
           int64_t side_len = 1, int64_t pivot_len = 1, int64_t direct_len = 1);
void SLASR(const char* side, const char* pivot, const char* direct, const int64_t* m,
           const int64_t* n, const float* c, const float* s, float* a, const int64_t* lda,
           int64_t side_len = 1, int64_t pivot_len = 1, int64_t direct_len = 1);

// ---- scaling without overflow -----------------------------------------------------------
// A := A*(CTO/CFROM) for the storage TYPE ("G", "L", "U", "H", "B", "Q", "Z").
void DLASCL(const char* type, const int64_t* kl, const int64_t* ku, const double* cfrom,
            const double* cto, const int64_t* m, const int64_t* n, double* a,
            const int64_t* lda, int64_t* info, int64_t type_len = 1);
void SLASCL(const char* type, const int64_t* kl, const int64_t* ku, const float* cfrom,
            const float* cto, const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
            int64_t* info, int64_t type_len = 1);
int64_t DLAISNAN(const double* a, const double* b);
int64_t DISNAN(const double* x);

// ---- singular values of a bidiagonal matrix by dqds, and the sort ------------------------
void DLASQ1(const int64_t* n, double* d, double* e, double* work, int64_t* info);
void SLASQ1(const int64_t* n, float* d, float* e, float* work, int64_t* info);
// ID "I" increasing, "D" decreasing.
void DLASRT(const char* id, const int64_t* n, double* d, int64_t* info, int64_t id_len = 1);
void SLASRT(const char* id, const int64_t* n, float* d, int64_t* info, int64_t id_len = 1);

// ---- bidiagonal QR iteration -------------------------------------------------------------
void DBDSQR(const char* uplo, const int64_t* n, const int64_t* ncvt, const int64_t* nru,
            const int64_t* ncc, double* d, double* e, double* vt, const int64_t* ldvt,
            double* u, const int64_t* ldu, double* c, const int64_t* ldc, double* work,
            int64_t* info, int64_t uplo_len = 1);
void SBDSQR(const char* uplo, const int64_t* n, const int64_t* ncvt, const int64_t* nru,
            const int64_t* ncc, float* d, float* e, float* vt, const int64_t* ldvt, float* u,
            const int64_t* ldu, float* c, const int64_t* ldc, float* work, int64_t* info,
            int64_t uplo_len = 1);

// ---- one-stage reduction to bidiagonal form ----------------------------------------------
void DGEBRD(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* d,
            double* e, double* tauq, double* taup, double* work, const int64_t* lwork,
            int64_t* info);
void SGEBRD(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* d,
            float* e, float* tauq, float* taup, float* work, const int64_t* lwork,
            int64_t* info);
void DGEBD2(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* d,
            double* e, double* tauq, double* taup, double* work, int64_t* info);
void SGEBD2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* d,
            float* e, float* tauq, float* taup, float* work, int64_t* info);

// ---- orthogonal factors of the reduction -------------------------------------------------
// VECT "Q": Q of the reduction; "P": P^T.
void DORGBR(const char* vect, const int64_t* m, const int64_t* n, const int64_t* k, double* a,
            const int64_t* lda, const double* tau, double* work, const int64_t* lwork,
            int64_t* info, int64_t vect_len = 1);
void SORGBR(const char* vect, const int64_t* m, const int64_t* n, const int64_t* k, float* a,
            const int64_t* lda, const float* tau, float* work, const int64_t* lwork,
            int64_t* info, int64_t vect_len = 1);
void DORMBR(const char* vect, const char* side, const char* trans, const int64_t* m,
            const int64_t* n, const int64_t* k, const double* a, const int64_t* lda,
            const double* tau, double* c, const int64_t* ldc, double* work,
            const int64_t* lwork, int64_t* info, int64_t vect_len = 1, int64_t side_len = 1,
            int64_t trans_len = 1);
void SORMBR(const char* vect, const char* side, const char* trans, const int64_t* m,
            const int64_t* n, const int64_t* k, const float* a, const int64_t* lda,
            const float* tau, float* c, const int64_t* ldc, float* work, const int64_t* lwork,
            int64_t* info, int64_t vect_len = 1, int64_t side_len = 1, int64_t trans_len = 1);

// ---- two-stage reduction to bidiagonal form (through a band of width KD) -----------------
void dgesvd_2stage_bidiag(const char* jobu, const char* jobvt, const int64_t* m,
                          const int64_t* n, const int64_t* kd, double* a, const int64_t* lda,
                          double* s, double* e, double* tauq, double* taup, double* u,
                          const int64_t* ldu, double* vt, const int64_t* ldvt, double* work,
                          const int64_t* lwork, int64_t* info, int64_t jobu_len = 1,
                          int64_t jobvt_len = 1);
void sgesvd_2stage_bidiag(const char* jobu, const char* jobvt, const int64_t* m,
                          const int64_t* n, const int64_t* kd, float* a, const int64_t* lda,
                          float* s, float* e, float* tauq, float* taup, float* u,
                          const int64_t* ldu, float* vt, const int64_t* ldvt, float* work,
                          const int64_t* lwork, int64_t* info, int64_t jobu_len = 1,
                          int64_t jobvt_len = 1);

// ---- drivers -------------------------------------------------------------------------------
void DGESVD(const char* jobu, const char* jobvt, const int64_t* m, const int64_t* n, double* a,
            const int64_t* lda, double* s, double* u, const int64_t* ldu, double* vt,
            const int64_t* ldvt, double* work, const int64_t* lwork, int64_t* info,
            int64_t jobu_len = 1, int64_t jobvt_len = 1);
void SGESVD(const char* jobu, const char* jobvt, const int64_t* m, const int64_t* n, float* a,
            const int64_t* lda, float* s, float* u, const int64_t* ldu, float* vt,
            const int64_t* ldvt, float* work, const int64_t* lwork, int64_t* info,
            int64_t jobu_len = 1, int64_t jobvt_len = 1);

}  // namespace qvn

// Inversion of a general matrix from its LU factors (CGETRI, DGETRI, SGETRI)
// and of triangular matrices (CTRTRI, DTRTRI, STRTRI blocked, CTRTI2,
// DTRTI2, STRTI2 unblocked), with the inversion's block-size query.
//
// Fortran calling convention: every argument by address, 64-bit integers,
// option strings by address with their lengths by value at the end (never
// read: only the first letter counts, in either case). Single-complex data
// pass as the address of their first float (real part first); LDA counts
// complex elements.
#pragma once

#include <cstdint>

namespace qvn {

// ---- triangular inversion ----------------------------------------------------------------
// (UPLO, DIAG, N, A, LDA, INFO, length of UPLO, length of DIAG): the UPLO
// triangle of A (diagonal included unless DIAG is "U") is replaced by its
// inverse; the other triangle is never touched.
// INFO: 0; -1, -2, -3 or -5 for a bad UPLO, DIAG, N or LDA (reported through
// XERBLA, A untouched). The blocked routines also give k > 0 when DIAG is
// "N" and A(k,k) is exactly zero (the first such k; A untouched); the
// unblocked ones test nothing and let the reciprocals run to Inf or NaN.
#define QVN_TRTRI(name, T)                                                                   \
  void name(const char* uplo, const char* diag, const int64_t* n, T* a, const int64_t* lda, \
            int64_t* info, int64_t uplo_len, int64_t diag_len)
QVN_TRTRI(CTRTRI, float);
QVN_TRTRI(DTRTRI, double);
QVN_TRTRI(STRTRI, float);
QVN_TRTRI(CTRTI2, float);
QVN_TRTRI(DTRTI2, double);
QVN_TRTRI(STRTI2, float);
#undef QVN_TRTRI

// ---- inversion from LU factors --------------------------------------------------------------
// (N, A, LDA, IPIV, WORK, LWORK, INFO): A holds L and U of A = P*L*U on
// entry and inv(A) on exit; IPIV(1..N-1) are the factorisation's 1-based
// row interchanges (not validated: each must lie in J..N); WORK has LWORK
// elements, LWORK >= max(1, N), or LWORK = -1 for a workspace query (the
// optimal size goes to WORK(1); IPIV is not read then).
// Orders 1 to 15 go whole to the small-matrix kernel of this processor.
// INFO: 0; -1, -3 or -6 for a bad N, LDA or LWORK (reported through XERBLA,
// nothing written); k > 0 when U(k,k) is exactly zero (A left as the
// factors). WORK(1) receives the workspace size on success (and on every
// return of the small road).
#define QVN_GETRI(name, T)                                                                  \
  void name(const int64_t* n, T* a, const int64_t* lda, const int64_t* ipiv, T* work,      \
            const int64_t* lwork, int64_t* info)
QVN_GETRI(CGETRI, float);
QVN_GETRI(DGETRI, double);
QVN_GETRI(SGETRI, float);
#undef QVN_GETRI

// The inversion's tuning query: ISPEC 1 the block size, 2 the smallest block
// worth the blocked solve (2), 3 the thread count, 4 and 5 give 1, 6 the
// CPU-type code, anything else -1. NAME's first letter must be S, D, C or Z
// (either case) for ISPEC 1 and 2, else 1. Reads ISPEC (as 32 bits), NAME[0],
// N and THREADS; OPTS, N3, N4 and the lengths are not read.
int64_t getri_block_size_query(const int64_t* ispec, const char* name, const char* opts,
                               const int64_t* n, const int64_t* threads, const int64_t* n3,
                               const int64_t* n4, int64_t name_len, int64_t opts_len);
// Same with an explicit CPU-type code (tests).
int64_t getri_block_size_for(int32_t cpu_type, int64_t ispec, char first, int64_t n,
                             int64_t threads);

}  // namespace qvn

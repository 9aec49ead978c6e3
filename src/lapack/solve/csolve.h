// The single-complex linear-system solvers: the LU solve CGETRS with its
// small-matrix kernels, the Cholesky solve CPOTRS and the drivers CGESV and
// CPOSV.
//
// Fortran calling convention: every argument by address, 64-bit integers,
// single-complex data as the address of their first float (real part first).
// Option letters are read by their first character only; trailing lengths
// are never read.
#pragma once

#include <cstdint>

namespace qvn {

// The small-matrix CGETRS kernels (meant for N and NRHS up to 8; any order
// is accepted), each a complete CGETRS: TRANS, N, NRHS, A, LDA, IPIV, B, LDB,
// INFO, length of TRANS. They check their arguments (reported as "CGETRS"),
// apply the interchanges and both triangular solves, and call nothing else.
using cgetrs_small_fn = void(const char* trans, const int64_t* n, const int64_t* nrhs,
                             const float* a, const int64_t* lda, const int64_t* ipiv, float* b,
                             const int64_t* ldb, int64_t* info, int64_t trans_len);
// The kernel of this processor's target, chosen on the first call.
cgetrs_small_fn cgetrs_small_dispatch;
namespace avx512 { cgetrs_small_fn cgetrs_small_avx512; }
namespace avx512_tkr { cgetrs_small_fn cgetrs_small_avx512_tkr; }
namespace avx2 { cgetrs_small_fn cgetrs_small_avx2; }
namespace avx { cgetrs_small_fn cgetrs_small_avx; }
namespace mc3 { cgetrs_small_fn cgetrs_small_mc3; }
namespace mc { cgetrs_small_fn cgetrs_small_mc; }
namespace def { cgetrs_small_fn cgetrs_small_def; }

// Solves op(A)*X = B with CGETRF's factors, op = A ("N"), A**T ("T") or
// A**H ("C"); INFO 0 or minus the position of the first invalid argument,
// reported as "CGETRS". See cgetrs.cpp.
void CGETRS(const char* trans, const int64_t* n, const int64_t* nrhs, const float* a,
            const int64_t* lda, const int64_t* ipiv, float* b, const int64_t* ldb, int64_t* info,
            int64_t trans_len);

// Solves A*X = B with the Cholesky factor of CPOTRF in the UPLO triangle;
// INFO 0 or minus the position of the first invalid argument, reported as
// "CPOTRS".
void CPOTRS(const char* uplo, const int64_t* n, const int64_t* nrhs, const float* a,
            const int64_t* lda, float* b, const int64_t* ldb, int64_t* info, int64_t uplo_len);

// The drivers: factor, then solve. INFO: 0; -k for an invalid argument k
// (reported under "CGESV " or "CPOSV ", nothing touched); i > 0 when U(i,i)
// is exactly zero (CGESV) or the leading minor of order i is not positive
// definite (CPOSV), B then unchanged; -1002 when the progress hook stopped
// the factorisation (no solve).
void CGESV(const int64_t* n, const int64_t* nrhs, float* a, const int64_t* lda, int64_t* ipiv,
           float* b, const int64_t* ldb, int64_t* info);
void CPOSV(const char* uplo, const int64_t* n, const int64_t* nrhs, float* a, const int64_t* lda,
           float* b, const int64_t* ldb, int64_t* info, int64_t uplo_len);

}  // namespace qvn

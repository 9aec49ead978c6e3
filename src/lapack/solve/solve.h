// The real linear-system drivers: factor, then solve with the factors.
//
// Fortran calling convention: every argument by address, 64-bit integers.
// INFO: 0 on success; -k when argument k is illegal (reported through XERBLA,
// nothing touched); i > 0 when the factorisation found U(i,i) exactly zero
// (SGESV) or the leading minor of order i not positive definite (SPOSV), B
// then unchanged; -1002 when the progress hook stopped the factorisation.
#pragma once

#include <cstdint>

namespace qvn {

void SGESV(const int64_t* n, const int64_t* nrhs, float* a, const int64_t* lda, int64_t* ipiv,
           float* b, const int64_t* ldb, int64_t* info);

// UPLO "U"/"u" or "L"/"l"; its trailing length is not read.
void SPOSV(const char* uplo, const int64_t* n, const int64_t* nrhs, float* a, const int64_t* lda,
           float* b, const int64_t* ldb, int64_t* info, int64_t uplo_len);

}  // namespace qvn

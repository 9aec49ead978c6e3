// Small-matrix inverse kernels of DGETRI, SGETRI and CGETRI (orders 1 to 15)
// and their per-precision dispatchers.
//
// Every member is an entry <x>getri_small_<target>, which takes the seven
// LAPACK arguments by address, and a body <x>getri_small_body_<target>,
// which takes N, LDA and LWORK by value. Complex matrices are float arrays of
// interleaved (real, imaginary) pairs; LDA and the WORK positions count
// complex elements.
//
// Arguments: N (the driver passes 1..15), A (the LU factors on entry, the
// inverse on exit), LDA (>= max(1, N)), IPIV (1-based 64-bit row
// interchanges; IPIV(N) is never read), WORK (WORK(1) receives max(1, N);
// orders 7 and up leave the entry values of A(2,1)..A(N,1) in WORK(2..N)),
// LWORK (-1: workspace query only), INFO.
// INFO: k > 0 when U(k,k) is exactly zero (the first such k; A untouched);
// otherwise left 0. No argument is checked: the driver has done it.
#pragma once

#include <cstdint>

namespace qvn {

using dgetri_small_fn = void(const int64_t* n, double* a, const int64_t* lda, const int64_t* ipiv,
                             double* work, const int64_t* lwork, int64_t* info);
using sgetri_small_fn = void(const int64_t* n, float* a, const int64_t* lda, const int64_t* ipiv,
                             float* work, const int64_t* lwork, int64_t* info);
using cgetri_small_fn = void(const int64_t* n, float* a, const int64_t* lda, const int64_t* ipiv,
                             float* work, const int64_t* lwork, int64_t* info);
using dgetri_small_body_fn = void(int64_t n, double* a, int64_t lda, const int64_t* ipiv,
                                  double* work, int64_t lwork, int64_t* info);
using sgetri_small_body_fn = void(int64_t n, float* a, int64_t lda, const int64_t* ipiv,
                                  float* work, int64_t lwork, int64_t* info);
using cgetri_small_body_fn = void(int64_t n, float* a, int64_t lda, const int64_t* ipiv,
                                  float* work, int64_t lwork, int64_t* info);

// Forward the seven addresses to the member of this processor, chosen on the
// first call.
dgetri_small_fn dgetri_small_dispatch;
sgetri_small_fn sgetri_small_dispatch;
cgetri_small_fn cgetri_small_dispatch;

#define QVN_GETRI_SMALL_DECLARE(t)            \
  namespace t {                               \
  dgetri_small_fn dgetri_small_##t;           \
  sgetri_small_fn sgetri_small_##t;           \
  cgetri_small_fn cgetri_small_##t;           \
  dgetri_small_body_fn dgetri_small_body_##t; \
  sgetri_small_body_fn sgetri_small_body_##t; \
  cgetri_small_body_fn cgetri_small_body_##t; \
  }

QVN_GETRI_SMALL_DECLARE(avx512)
QVN_GETRI_SMALL_DECLARE(avx512_tkr)
QVN_GETRI_SMALL_DECLARE(avx2)
QVN_GETRI_SMALL_DECLARE(avx)
QVN_GETRI_SMALL_DECLARE(mc3)
QVN_GETRI_SMALL_DECLARE(mc)
QVN_GETRI_SMALL_DECLARE(def)

#undef QVN_GETRI_SMALL_DECLARE

}  // namespace qvn

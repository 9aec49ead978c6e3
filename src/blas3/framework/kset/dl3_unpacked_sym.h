// The unpacked DSYRK, DSYR2K, DGEMMT and DSYMM of the avx2, avx512 and
// avx512_tkr kernel sets: the standard BLAS argument lists, every argument
// by address (letters as one character, compared without regard to case;
// sizes and leading dimensions 64-bit). They compute on the caller's arrays
// with no work memory, check nothing and report nothing; the kernel set's
// unpacked slot calls them by the problem's operation code.
//
//   dsyrk   uplo, trans, n, k, alpha, a, lda, beta, c, ldc
//   dsyr2k  uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc
//   dgemmt  uplo, transa, transb, n, k, alpha, a, lda, b, ldb, beta, c, ldc
//   dsymm   side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc
#pragma once

#include <cstdint>

namespace qvn {

using dsyrk_nopack_sig = void(const char* uplo, const char* trans, const int64_t* n,
                              const int64_t* k, const double* alpha, const double* a,
                              const int64_t* lda, const double* beta, double* c,
                              const int64_t* ldc);
using dsyr2k_nopack_sig = void(const char* uplo, const char* trans, const int64_t* n,
                               const int64_t* k, const double* alpha, const double* a,
                               const int64_t* lda, const double* b, const int64_t* ldb,
                               const double* beta, double* c, const int64_t* ldc);
using dgemmt_nopack_sig = void(const char* uplo, const char* transa, const char* transb,
                               const int64_t* n, const int64_t* k, const double* alpha,
                               const double* a, const int64_t* lda, const double* b,
                               const int64_t* ldb, const double* beta, double* c,
                               const int64_t* ldc);
using dsymm_nopack_sig = void(const char* side, const char* uplo, const int64_t* m,
                              const int64_t* n, const double* alpha, const double* a,
                              const int64_t* lda, const double* b, const int64_t* ldb,
                              const double* beta, double* c, const int64_t* ldc);

#define QVN_DUNPACKED_SYM_DECLS(t)                                            \
  namespace t {                                                               \
  dsyrk_nopack_sig dsyrk_nopack_##t;                                          \
  dsyr2k_nopack_sig dsyr2k_nopack_##t;                                        \
  dgemmt_nopack_sig dgemmt_nopack_##t;                                        \
  dsymm_nopack_sig dsymm_nopack_##t;                                          \
  }
QVN_DUNPACKED_SYM_DECLS(avx2)
QVN_DUNPACKED_SYM_DECLS(avx512)
QVN_DUNPACKED_SYM_DECLS(avx512_tkr)
#undef QVN_DUNPACKED_SYM_DECLS

}  // namespace qvn

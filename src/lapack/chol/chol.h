// Real Cholesky factorisation: the small-matrix kernels (orders 1 to 16 in
// practice; any order is accepted) and their dispatcher.
#pragma once

#include <cstdint>

namespace qvn {

// UPLO (first byte, "U"/"u" upper, anything else lower), N, A, LDA, INFO,
// then the length of UPLO (ignored). A = U**T*U or L*L**T in place; INFO = 0,
// or the 1-based column of the first pivot that is not positive (its updated
// value is then left on the diagonal). N <= 0 gives INFO = 0 and no access.
using spotrf_small_fn = void(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                             int64_t* info, int64_t uplo_len);

// The kernel of this processor, chosen on the first call.
spotrf_small_fn spotrf_small_dispatch;

// The per-target kernels, each in its target's namespace (tests call them
// directly).
namespace avx512 { spotrf_small_fn spotrf_small_avx512; }
namespace avx512_tkr { spotrf_small_fn spotrf_small_avx512_tkr; }
namespace avx2 { spotrf_small_fn spotrf_small_avx2; }
namespace avx { spotrf_small_fn spotrf_small_avx; }
namespace mc3 { spotrf_small_fn spotrf_small_mc3; }
namespace mc { spotrf_small_fn spotrf_small_mc; }
namespace def { spotrf_small_fn spotrf_small_def; }

// The unblocked kernels of orders from 17 (any order is accepted), one pair
// per target with the same six arguments; UPLO is not read. N <= 0 returns
// at once; INFO is not cleared, only set to the first failing column.
spotrf_small_fn spotf2_upper_dispatch;
spotrf_small_fn spotf2_lower_dispatch;
namespace avx512 { spotrf_small_fn spotf2_upper_avx512, spotf2_lower_avx512; }
namespace avx512_tkr { spotrf_small_fn spotf2_upper_avx512_tkr, spotf2_lower_avx512_tkr; }
namespace avx2 { spotrf_small_fn spotf2_upper_avx2, spotf2_lower_avx2; }
namespace avx { spotrf_small_fn spotf2_upper_avx, spotf2_lower_avx; }
namespace mc3 { spotrf_small_fn spotf2_upper_mc3, spotf2_lower_mc3; }
namespace mc { spotrf_small_fn spotf2_upper_mc, spotf2_lower_mc; }
namespace def { spotrf_small_fn spotf2_upper_def, spotf2_lower_def; }

}  // namespace qvn

namespace qvn {

// Solves A*X = B with the Cholesky factor in the UPLO triangle of A; INFO 0
// or minus the position of the first invalid argument (reported through
// XERBLA as "SPOTRS").
void SPOTRS(const char* uplo, const int64_t* n, const int64_t* nrhs, const float* a,
            const int64_t* lda, float* b, const int64_t* ldb, int64_t* info, int64_t uplo_len);

}  // namespace qvn

namespace qvn {

// Unblocked factorisation front (orders up to 16 to the small-matrix
// kernels, larger ones to the unblocked kernel of the triangle). INFO 0,
// -1/-2/-4 (reported as "SPOTF2"), or the first failing column.
void SPOTF2(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info,
            int64_t uplo_len);

// The recursive blocked core; see spotrf.cpp. Returns 1 on a stop request.
int64_t SPOTRF(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info,
               const void* progress_thread, const int64_t* column_offset, int64_t uplo_len);
// The core from offset 0; a stop request sets INFO = -1002 and returns 1.
int64_t spotrf_recursive_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* info, int64_t uplo_len);
// Clears INFO, nothing for N = 0, else the recursive front; returns INFO.
int64_t spotrf_recursive_entry(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* info);
// The host algorithm choice by order (small, unblocked, blocked).
int64_t spotrf_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                     int64_t* info, int64_t uplo_len);
// The factorisation entry of the positive definite solver: offload session
// from order 6144 when offload is enabled, else the host front.
void spotrf_offload_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                          int64_t* info);

}  // namespace qvn

namespace qvn {

// The small-matrix SGETRS kernels (N and NRHS up to 8), each a complete
// SGETRS: TRANS, N, NRHS, A, LDA, IPIV, B, LDB, INFO, length of TRANS.
using sgetrs_small_fn = void(const char* trans, const int64_t* n, const int64_t* nrhs,
                             const float* a, const int64_t* lda, const int64_t* ipiv, float* b,
                             const int64_t* ldb, int64_t* info, int64_t trans_len);
sgetrs_small_fn sgetrs_small_dispatch;
namespace avx512 { sgetrs_small_fn sgetrs_small_avx512; }
namespace avx512_tkr { sgetrs_small_fn sgetrs_small_avx512_tkr; }
namespace avx2 { sgetrs_small_fn sgetrs_small_avx2; }
namespace avx { sgetrs_small_fn sgetrs_small_avx; }
namespace mc3 { sgetrs_small_fn sgetrs_small_mc3; }
namespace mc { sgetrs_small_fn sgetrs_small_mc; }
namespace def { sgetrs_small_fn sgetrs_small_def; }

// Solves op(A)*X = B with SGETRF's factors; see sgetrs.cpp.
void SGETRS(const char* trans, const int64_t* n, const int64_t* nrhs, const float* a,
            const int64_t* lda, const int64_t* ipiv, float* b, const int64_t* ldb, int64_t* info,
            int64_t trans_len);

}  // namespace qvn

// Complex (single) Cholesky factorisation: A = U**H*U or A = L*L**H of a
// Hermitian positive definite matrix, in place. Single-complex data pass as
// the address of their first float (real part first); every argument is
// passed by address with 64-bit integers, the trailing UPLO length last and
// never read.
#pragma once

#include <cstdint>

namespace qvn {

// ---- kernels -----------------------------------------------------------------------
// (UPLO, N, A, LDA, INFO, length of UPLO). The small-matrix kernels (orders 1
// to 16 in practice; any order is accepted) read the first byte of UPLO ("U"
// or "u" upper, anything else lower), always write INFO (0, or the 1-based
// column of the first pivot that is not positive; its value is left as the
// real part of the diagonal), and do nothing else for N <= 0. The unblocked
// kernels (orders from 17) know their triangle, return at once for N <= 0
// and never clear INFO.
using cpotrf_small_fn = void(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                             int64_t* info, int64_t uplo_len);

// The kernel of this processor, chosen on the first call.
cpotrf_small_fn cpotrf_small_dispatch;
namespace avx512 { cpotrf_small_fn cpotrf_small_avx512; }
namespace avx512_tkr { cpotrf_small_fn cpotrf_small_avx512_tkr; }
namespace avx2 { cpotrf_small_fn cpotrf_small_avx2; }
namespace avx { cpotrf_small_fn cpotrf_small_avx; }
namespace mc3 { cpotrf_small_fn cpotrf_small_mc3; }
namespace mc { cpotrf_small_fn cpotrf_small_mc; }
namespace def { cpotrf_small_fn cpotrf_small_def; }

cpotrf_small_fn cpotf2_upper_dispatch;
cpotrf_small_fn cpotf2_lower_dispatch;
namespace avx512 { cpotrf_small_fn cpotf2_upper_avx512, cpotf2_lower_avx512; }
namespace avx512_tkr { cpotrf_small_fn cpotf2_upper_avx512_tkr, cpotf2_lower_avx512_tkr; }
namespace avx2 { cpotrf_small_fn cpotf2_upper_avx2, cpotf2_lower_avx2; }
namespace avx { cpotrf_small_fn cpotf2_upper_avx, cpotf2_lower_avx; }
namespace mc3 { cpotrf_small_fn cpotf2_upper_mc3, cpotf2_lower_mc3; }
namespace mc { cpotrf_small_fn cpotf2_upper_mc, cpotf2_lower_mc; }
namespace def { cpotrf_small_fn cpotf2_upper_def, cpotf2_lower_def; }

// ---- fronts --------------------------------------------------------------------------
// Unblocked factorisation front (orders up to 16 to the small-matrix kernels,
// larger ones to the unblocked kernel of the triangle). INFO 0, -1/-2/-4
// (reported as "CPOTF2"), or the first failing column.
int64_t CPOTF2(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info,
               int64_t uplo_len);

// The recursive blocked core; see cpotrf.cpp. Returns 1 on a stop request.
int64_t CPOTRF(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info,
               const void* progress_thread, const int64_t* column_offset, int64_t uplo_len);
// The core from offset 0; a stop request sets INFO = -1002 and returns 1.
int64_t cpotrf_recursive_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* info, int64_t uplo_len);
// Clears INFO, nothing for N = 0, else the recursive front; returns INFO.
int64_t cpotrf_recursive_entry(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* info);
// The host algorithm choice by order (small, unblocked, blocked). Checks no
// argument.
int64_t cpotrf_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                     int64_t* info, int64_t uplo_len);
// The factorisation step of the positive definite solver: an offload session
// from order 6144 when offload is enabled, else the host front. Checks no
// argument (UPLO "U"/"L", N >= 0, LDA >= max(1, N) are the caller's duty).
// INFO: 0; k > 0 when the leading minor of order k is not positive definite;
// -1002 when the progress hook stopped the run, or when the offload layer
// forbids the host fallback and nothing was computed.
void cpotrf_offload(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                    int64_t* info, int64_t uplo_len);

}  // namespace qvn

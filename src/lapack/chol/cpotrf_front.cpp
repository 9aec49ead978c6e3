// The CPOTRF fronts: the host algorithm choice and the factorisation step of
// the complex positive definite solver, with its automatic offload; the
// shared fronts of chol_fronts.h (the ones SPOTRF runs) over the complex
// kernels and core.
//
// cpotrf_front (UPLO, N, A, LDA, INFO, length of UPLO): clears INFO and
// chooses by the order: nothing for N = 0; the small-matrix kernels for
// N <= 16 (a negative N included: they do nothing); the unblocked kernel of
// the triangle below the crossover (ILAENV ispec 3, 128); the recursive
// blocked core from there. Checks no argument.
//
// cpotrf_offload (UPLO, N, A, LDA, INFO, length of UPLO): the blocked core
// inside an offload session named "CPOTRF" when offload is enabled and
// N >= 6144, else the host front; see chol_fronts.h for the paths taken when
// no session opens.
// INFO: 0, the first column whose pivot is not positive, or -1002 when the
// progress hook stopped the factorisation or the offload layer forbids the
// host fallback (nothing computed).
//
// CPOTF2 (UPLO, N, A, LDA, INFO, length of UPLO): the unblocked routine;
// INFO 0; -1, -2 or -4 for an invalid UPLO, N or LDA (reported through
// XERBLA as "CPOTF2", A untouched); j > 0 when the leading minor of order j
// is not positive definite (its pivot value left as the real part of A(j,j),
// imaginary part +0). Returns 0.
#include "lapack/chol/cchol.h"
#include "lapack/chol/chol_fronts.h"

namespace qvn {

namespace {
constexpr chol_fronts::policy k_cpotrf_fronts = {
    "CPOTRF",
    "CPOTF2",
    cpotrf_small_dispatch,
    cpotf2_upper_dispatch,
    cpotf2_lower_dispatch,
    cpotrf_recursive_front,
    cpotrf_recursive_entry,
};
}  // namespace

int64_t cpotrf_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                     int64_t* info, int64_t) {
  return chol_fronts::host_front<k_cpotrf_fronts>(uplo, n, a, lda, info);
}

void cpotrf_offload(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                    int64_t* info, int64_t) {
  chol_fronts::offload_step<k_cpotrf_fronts>(uplo, n, a, lda, info);
}

int64_t CPOTF2(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info,
               int64_t) {
  return chol_fronts::unblocked_front<k_cpotrf_fronts>(uplo, n, a, lda, info);
}

}  // namespace qvn

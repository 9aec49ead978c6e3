// The SPOTRF fronts: the host algorithm choice, the automatic-offload front
// of the positive definite solver and the unblocked routine SPOTF2; the
// shared fronts of chol_fronts.h (the ones CPOTRF runs) over the real
// kernels and core.
//
// spotrf_front (UPLO, N, A, LDA, INFO, length of UPLO): clears INFO and
// chooses by the order: nothing for N = 0; the small-matrix kernels for
// N <= 16 (a negative N included: they do nothing); the unblocked kernel of
// the triangle below the crossover (ILAENV ispec 3, 128); the recursive
// blocked core from there. Checks no argument.
//
// spotrf_offload_front (UPLO, N, A, LDA, INFO): the blocked core inside an
// offload session named "SPOTRF" when offload is enabled and N >= 6144, else
// the host front; see chol_fronts.h for the paths taken when no session
// opens.
// INFO: 0, the first column whose pivot is not positive, or -1002 when the
// progress hook stopped the factorisation or the offload layer forbids the
// host fallback (nothing computed).
//
// SPOTF2 (UPLO, N, A, LDA, INFO, length of UPLO): unblocked factorisation
// through the processor's kernels (small-matrix kernels up to order 16,
// unblocked kernels beyond). INFO: 0; -1, -2 or -4 for an invalid UPLO, N or
// LDA (reported through XERBLA as "SPOTF2", A untouched); j > 0 when the
// leading minor of order j is not positive definite (its updated pivot is
// left at A(j,j)).
#include "lapack/chol/chol.h"
#include "lapack/chol/chol_fronts.h"

namespace qvn {

namespace {
constexpr chol_fronts::policy k_spotrf_fronts = {
    "SPOTRF",
    "SPOTF2",
    spotrf_small_dispatch,
    spotf2_upper_dispatch,
    spotf2_lower_dispatch,
    spotrf_recursive_front,
    spotrf_recursive_entry,
};
}  // namespace

int64_t spotrf_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                     int64_t* info, int64_t) {
  return chol_fronts::host_front<k_spotrf_fronts>(uplo, n, a, lda, info);
}

void spotrf_offload_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                          int64_t* info) {
  chol_fronts::offload_step<k_spotrf_fronts>(uplo, n, a, lda, info);
}

void SPOTF2(const char* uplo, const int64_t* n, float* a, const int64_t* lda, int64_t* info,
            int64_t) {
  chol_fronts::unblocked_front<k_spotrf_fronts>(uplo, n, a, lda, info);
}

}  // namespace qvn

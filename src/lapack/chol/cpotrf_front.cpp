// The CPOTRF fronts: the host algorithm choice and the factorisation step of
// the complex positive definite solver, with its automatic offload.
//
// cpotrf_front (UPLO, N, A, LDA, INFO, length of UPLO): clears INFO and
// chooses by the order: nothing for N = 0; the small-matrix kernels for
// N <= 16 (a negative N included: they do nothing); the unblocked kernel of
// the triangle below the crossover (ILAENV ispec 3, 128); the recursive
// blocked core from there. Checks no argument.
//
// cpotrf_offload (UPLO, N, A, LDA, INFO, length of UPLO): runs the blocked
// core inside an offload session when offload is enabled and N >= 6144,
// else the host front. Only what happens during this call decides what it
// does when no session opens: the lock being busy or offload being off runs
// the host path; when the status flags forbid the host fallback nothing is
// computed, the thread status becomes -2 and INFO is set to -1001 (never 0).
// INFO: 0, the first column whose pivot is not positive, -1002 when the
// progress hook stopped the factorisation, or -1001 as above.
#include "lapack/chol/cchol.h"
#include "lapack/lapack.h"
#include "offload/offload.h"
#include "runtime/core.h"

namespace qvn {

namespace {
constexpr int64_t k_offload_order = 6144;
constexpr int32_t k_status_refused = -2;
}  // namespace

int64_t cpotrf_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                     int64_t* info, int64_t) {
  *info = 0;
  if (*n == 0) return 0;
  if (*n <= 16) {
    cpotrf_small_dispatch(uplo, n, a, lda, info, 1);
    return 0;
  }
  const int64_t three = 3, none = -1;
  const int64_t nx = ILAENV(&three, "CPOTRF", uplo, n, &none, &none, &none, 6, 1);
  if (*n >= nx) return cpotrf_recursive_front(uplo, n, a, lda, info, 1);
  if (LSAME(uplo, "U"))
    cpotf2_upper_dispatch(uplo, n, a, lda, info, 1);
  else
    cpotf2_lower_dispatch(uplo, n, a, lda, info, 1);
  return 0;
}

void cpotrf_offload(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                    int64_t* info, int64_t) {
  if (ao_is_off() != 0) {
    ao_thread_status_set(ao_status_disabled);
  } else if (*n < k_offload_order) {
    ao_thread_status_set(ao_status_none);
  } else {
    *info = 0;
    // A status left by an earlier call must not decide this one.
    ao_thread_status_set(ao_status_none);
    ao_session session;
    if (ao_session_begin(&session, "CPOTRF", 0) == 0) {
      cpotrf_recursive_entry(uplo, n, a, lda, info);
      ao_session_end(&session);
      ao_thread_status_set(*info >= 0 ? ao_status_offloaded : ao_status_failed);
      return;
    }
    const int32_t status = ao_thread_status_get();
    if (status != ao_status_host && status != ao_status_disabled) {
      if (ao_status_flags_get() & 1) {
        ao_thread_status_set(k_status_refused);
        *info = -1001;
        return;
      }
      ao_thread_status_set(ao_status_host);
    }
  }
  cpotrf_front(uplo, n, a, lda, info, 1);
}

}  // namespace qvn

// The fronts shared by the real (SPOTRF) and the complex (CPOTRF) Cholesky
// factorisations: one template each over a policy naming the routine and its
// kernel dispatchers and recursive core.
//
// host_front (UPLO, N, A, LDA, INFO): clears INFO and chooses by the order:
// nothing for N = 0; the small-matrix kernels for N <= 16 (a negative N
// included: they do nothing); the unblocked kernel of the triangle below the
// crossover (ILAENV ispec 3, 128); the recursive blocked core from there.
// Checks no argument.
//
// unblocked_front (UPLO, N, A, LDA, INFO): the unblocked routine xPOTF2:
// checks UPLO, N and LDA (INFO -1, -2, -4 through XERBLA, A untouched), then
// the small-matrix kernels up to order 16 and the unblocked kernel of the
// triangle beyond.
//
// offload_step (UPLO, N, A, LDA, INFO): runs the blocked core inside an
// offload session when offload is enabled and N >= 6144, else the host
// front. Only what happens during this call decides what it does when no
// session opens: the lock being busy or offload being off runs the host
// path; when the status flags forbid the host fallback nothing is computed,
// the thread status becomes -2 and INFO is set to -1002 (never 0, which
// would report an uncomputed factor as done): the code of a stopped
// factorisation, so every caller that tests for "below -1000" knows that A
// holds no factor.
//
// Target-independent code: include only from baseline (non-target) files.
#pragma once

#include <algorithm>
#include <cstdint>

#include "entry/diag.h"
#include "lapack/lapack.h"
#include "offload/offload.h"
#include "runtime/core.h"

namespace qvn {
namespace chol_fronts {

using kernel_fn = void(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                       int64_t* info, int64_t uplo_len);
using core_fn = int64_t(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                        int64_t* info, int64_t uplo_len);

struct policy {
  const char* name;        // "SPOTRF" / "CPOTRF": tuning query and offload session
  const char* potf2_name;  // "SPOTF2" / "CPOTF2": argument reports
  kernel_fn* small;        // small-matrix dispatcher
  kernel_fn* upper;        // unblocked dispatchers
  kernel_fn* lower;
  core_fn* recursive_front;
  int64_t (*recursive_entry)(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                             int64_t* info);
};

template <const policy& P>
int64_t host_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                   int64_t* info) {
  *info = 0;
  if (*n == 0) return 0;
  if (*n <= 16) {
    P.small(uplo, n, a, lda, info, 1);
    return 0;
  }
  const int64_t three = 3, none = -1;
  const int64_t nx = ILAENV(&three, P.name, uplo, n, &none, &none, &none, 6, 1);
  if (*n >= nx) return P.recursive_front(uplo, n, a, lda, info, 1);
  if (LSAME(uplo, "U"))
    P.upper(uplo, n, a, lda, info, 1);
  else
    P.lower(uplo, n, a, lda, info, 1);
  return 0;
}

template <const policy& P>
int64_t unblocked_front(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                        int64_t* info) {
  *info = 0;
  const bool upper = LSAME(uplo, "U") != 0;
  if (!upper && !LSAME(uplo, "L"))
    *info = -1;
  else if (*n < 0)
    *info = -2;
  else if (*lda < std::max<int64_t>(1, *n))
    *info = -4;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA(P.potf2_name, &pos, 6);
    return 0;
  }
  if (*n == 0) return 0;
  if (*n <= 16)
    P.small(uplo, n, a, lda, info, 1);
  else if (upper)
    P.upper(uplo, n, a, lda, info, 1);
  else
    P.lower(uplo, n, a, lda, info, 1);
  return 0;
}

inline constexpr int64_t k_offload_order = 6144;
inline constexpr int32_t k_status_refused = -2;

template <const policy& P>
void offload_step(const char* uplo, const int64_t* n, float* a, const int64_t* lda,
                  int64_t* info) {
  if (ao_is_off() != 0) {
    ao_thread_status_set(ao_status_disabled);
  } else if (*n < k_offload_order) {
    ao_thread_status_set(ao_status_none);
  } else {
    *info = 0;
    // A status left by an earlier call must not decide this one.
    ao_thread_status_set(ao_status_none);
    ao_session session;
    if (ao_session_begin(&session, P.name, 0) == 0) {
      P.recursive_entry(uplo, n, a, lda, info);
      ao_session_end(&session);
      ao_thread_status_set(*info >= 0 ? ao_status_offloaded : ao_status_failed);
      return;
    }
    const int32_t status = ao_thread_status_get();
    if (status != ao_status_host && status != ao_status_disabled) {
      if (ao_status_flags_get() & 1) {
        ao_thread_status_set(k_status_refused);
        *info = -1002;
        return;
      }
      ao_thread_status_set(ao_status_host);
    }
  }
  host_front<P>(uplo, n, a, lda, info);
}

}  // namespace chol_fronts
}  // namespace qvn

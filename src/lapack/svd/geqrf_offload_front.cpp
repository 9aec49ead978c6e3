// dgeqrf_offload_front / sgeqrf_offload_front (M, N, A, LDA, TAU, WORK,
// LWORK, INFO): the QR factorisation the LAPACK code calls in place of
// xGEQRF. With offload on and both dimensions at least 8192 the blocked core
// runs inside an offload session (a workspace query of that size too);
// otherwise, and when the session cannot open, the local front runs.
//
// INFO: that of the factorisation (0, an argument error, -1002 when the
// progress hook stopped it), or -1002 when the offload layer forbids the
// host fallback and nothing was computed: a caller must never take an
// untouched A for factors.
//
// The thread's offload status records the outcome (see gesvd.h). Only this
// call decides it: the status is cleared before the session is tried, so a
// -1 or -2 left by an earlier call never turns this one into a call that
// computes nothing and reports success.
#include "lapack/qr/qr.h"
#include "lapack/svd/gesvd.h"
#include "offload/offload.h"

namespace qvn {
namespace {

constexpr int64_t k_offload_size = 8192;
constexpr int32_t k_status_refused = -2;

template <class T>
struct qr_roads {
  int64_t (*entry)(const int64_t*, const int64_t*, T*, const int64_t*, T*, T*, const int64_t*,
                   int64_t*);
  void (*front)(const int64_t*, const int64_t*, T*, const int64_t*, T*, T*, const int64_t*,
                int64_t*);
  const char* name;
};

const qr_roads<double> k_d_roads = {dgeqrf_entry, dgeqrf_front, "DGEQRF"};
const qr_roads<float> k_s_roads = {sgeqrf_entry, sgeqrf_front, "SGEQRF"};

template <class T>
void offload_front(const qr_roads<T>& r, const int64_t* m, const int64_t* n, T* a,
                   const int64_t* lda, T* tau, T* work, const int64_t* lwork, int64_t* info) {
  if (ao_is_off() != 0) {
    ao_thread_status_set(ao_status_disabled);
  } else if (*m < k_offload_size || *n < k_offload_size) {
    ao_thread_status_set(ao_status_none);
  } else {
    *info = 0;
    ao_thread_status_set(ao_status_none);
    ao_session session;
    if (ao_session_begin(&session, r.name, 0) == 0) {
      const int64_t rc = r.entry(m, n, a, lda, tau, work, lwork, info);
      ao_session_end(&session);
      if (rc >= 0) {
        ao_thread_status_set(ao_status_offloaded);
        return;
      }
      if (rc < -1000) {
        ao_thread_status_set(ao_status_failed);
        return;
      }
    }
    const int32_t s = ao_thread_status_get();
    if (s == ao_status_failed || s == k_status_refused) {
      *info = -1002;
      return;
    }
    if (s != ao_status_host && s != ao_status_disabled) {
      if (ao_status_flags_get() & 1) {
        ao_thread_status_set(k_status_refused);
        *info = -1002;
        return;
      }
      ao_thread_status_set(ao_status_host);
    }
  }
  r.front(m, n, a, lda, tau, work, lwork, info);
}

}  // namespace

void dgeqrf_offload_front(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                          double* tau, double* work, const int64_t* lwork, int64_t* info) {
  offload_front(k_d_roads, m, n, a, lda, tau, work, lwork, info);
}

void sgeqrf_offload_front(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                          float* tau, float* work, const int64_t* lwork, int64_t* info) {
  offload_front(k_s_roads, m, n, a, lda, tau, work, lwork, info);
}

}  // namespace qvn

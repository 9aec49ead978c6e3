// The LU factorisation entries of the three precisions, one behind the other:
//   xgetrf_offload           offload decision, then a session run or the front
//   xgetrf_front             max(M, N) <= 16 to the small kernels, else recursive
//   xgetrf_recursive_front   the recursive factorisation from the top, with the
//                            stop flag turned into INFO = -1002
//   xgetrf_recursive_entry   INFO = 0, the recursive front, INFO returned
//
// Arguments (by address): M, N >= 0; A (column-major, LDA >= max(1, M)),
// overwritten by L and U; IPIV, min(M, N) 64-bit 1-based row numbers.
// INFO: 0; k > 0 when U(k,k) is exactly zero (the factors are complete);
// -1002 when the progress hook stopped the run (A and IPIV part-way).
// Nothing is checked here: the wrappers did.
//
// Offload status of the calling thread, as the offload fronts record it:
// 3 offload off, 1 too small, 0 ran in a session, -1 the session run was
// stopped, 2 no session could begin and the host factorised.
#include "lapack/lu/lu.h"
#include "offload/offload.h"

namespace qvn {
namespace {

// The thread-number and column-offset words of a factorisation started at
// the top of the matrix.
const int64_t g_top_word = 0;

template <class T>
struct roads {
  void (*small)(const int64_t*, const int64_t*, T*, const int64_t*, int64_t*, int64_t*);
  int64_t (*recursive_front)(const int64_t*, const int64_t*, T*, const int64_t*, int64_t*,
                             int64_t*);
  int64_t (*recursive_entry)(const int64_t*, const int64_t*, T*, const int64_t*, int64_t*,
                             int64_t*);
  void (*front)(const int64_t*, const int64_t*, T*, const int64_t*, int64_t*, int64_t*);
  const char* name;
};

template <class T>
void front(const roads<T>& r, const int64_t* m, const int64_t* n, T* a, const int64_t* lda,
           int64_t* ipiv, int64_t* info) {
  const int64_t big = *m > *n ? *m : *n;
  if (big <= 16) {
    r.small(m, n, a, lda, ipiv, info);
    return;
  }
  *info = 0;
  if (*m == 0 || *n == 0) return;
  r.recursive_front(m, n, a, lda, ipiv, info);
}

// The offload decision. Only this call's own outcome decides whether the
// host computes: the thread's status is cleared before the session is tried,
// so a -1 left by an earlier stopped run can never make this call return
// with nothing computed and INFO = 0. Should the offload layer itself say,
// during this call, that nothing may be computed, INFO is -1002: the caller
// then never takes A and IPIV for factors.
template <class T>
void offload(const roads<T>& r, const int64_t* m, const int64_t* n, T* a, const int64_t* lda,
             int64_t* ipiv, int64_t* info) {
  if (ao_is_off() != 0) {
    ao_thread_status_set(ao_status_disabled);
  } else if (*m < 8192 || *n < 8192) {
    ao_thread_status_set(ao_status_none);
  } else {
    *info = 0;
    ao_thread_status_set(ao_status_none);
    ao_session session;
    if (ao_session_begin(&session, r.name, 0) == 0) {
      const int64_t result = r.recursive_entry(m, n, a, lda, ipiv, info);
      ao_session_end(&session);
      if (result >= 0) {
        ao_thread_status_set(ao_status_offloaded);
        return;
      }
      if (result < -1000) {
        ao_thread_status_set(ao_status_failed);
        return;
      }
    }
    const int32_t status = ao_thread_status_get();
    if (status == ao_status_failed) {
      *info = -1002;
      return;
    }
    if (status != ao_status_host && status != ao_status_disabled)
      ao_thread_status_set(ao_status_host);
  }
  r.front(m, n, a, lda, ipiv, info);
}

extern const roads<float> g_c_roads;
extern const roads<double> g_d_roads;
extern const roads<float> g_s_roads;

}  // namespace

// ---- recursive fronts and entries ------------------------------------------------------
int64_t cgetrf_recursive_front(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* ipiv, int64_t* info) {
  const int64_t stop = CGETRF(m, n, a, lda, ipiv, info, &g_top_word, &g_top_word);
  if (stop != 0) *info = -1002;
  return stop;
}
int64_t dgetrf_recursive_front(const int64_t* m, const int64_t* n, double* a,
                               const int64_t* lda, int64_t* ipiv, int64_t* info) {
  const int64_t stop = DGETRF(m, n, a, lda, ipiv, info, &g_top_word, &g_top_word);
  if (stop != 0) *info = -1002;
  return stop;
}
int64_t sgetrf_recursive_front(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* ipiv, int64_t* info) {
  const int64_t stop = SGETRF(m, n, a, lda, ipiv, info, &g_top_word, &g_top_word);
  if (stop != 0) *info = -1002;
  return stop;
}

int64_t cgetrf_recursive_entry(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* ipiv, int64_t* info) {
  *info = 0;
  cgetrf_recursive_front(m, n, a, lda, ipiv, info);
  return *info;
}
int64_t dgetrf_recursive_entry(const int64_t* m, const int64_t* n, double* a,
                               const int64_t* lda, int64_t* ipiv, int64_t* info) {
  *info = 0;
  dgetrf_recursive_front(m, n, a, lda, ipiv, info);
  return *info;
}
int64_t sgetrf_recursive_entry(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* ipiv, int64_t* info) {
  *info = 0;
  sgetrf_recursive_front(m, n, a, lda, ipiv, info);
  return *info;
}

// ---- plain fronts ------------------------------------------------------------------------
void cgetrf_front(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                  int64_t* ipiv, int64_t* info) {
  front(g_c_roads, m, n, a, lda, ipiv, info);
}
void dgetrf_front(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                  int64_t* ipiv, int64_t* info) {
  front(g_d_roads, m, n, a, lda, ipiv, info);
}
void sgetrf_front(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                  int64_t* ipiv, int64_t* info) {
  front(g_s_roads, m, n, a, lda, ipiv, info);
}

// ---- offload fronts ------------------------------------------------------------------------
void cgetrf_offload(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                    int64_t* ipiv, int64_t* info) {
  offload(g_c_roads, m, n, a, lda, ipiv, info);
}
void dgetrf_offload(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                    int64_t* ipiv, int64_t* info) {
  offload(g_d_roads, m, n, a, lda, ipiv, info);
}
void sgetrf_offload(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                    int64_t* ipiv, int64_t* info) {
  offload(g_s_roads, m, n, a, lda, ipiv, info);
}

namespace {
const roads<float> g_c_roads = {cgetrf_small_dispatch, cgetrf_recursive_front,
                                cgetrf_recursive_entry, cgetrf_front, "CGETRF"};
const roads<double> g_d_roads = {dgetrf_small_dispatch, dgetrf_recursive_front,
                                 dgetrf_recursive_entry, dgetrf_front, "DGETRF"};
const roads<float> g_s_roads = {sgetrf_small_dispatch, sgetrf_recursive_front,
                                sgetrf_recursive_entry, sgetrf_front, "SGETRF"};
}  // namespace

}  // namespace qvn

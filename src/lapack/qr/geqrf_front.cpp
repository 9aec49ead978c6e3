// dgeqrf_front, sgeqrf_front: the QR fronts. dgeqrf_entry, sgeqrf_entry: the
// internal entries of the blocked cores.
//
// Arguments (by address): M, N, A, LDA, TAU, WORK, LWORK, INFO as for
// DGEQRF (negative sizes are not rejected).
// INFO: as the road taken leaves it (0, or -1002 from the blocked core).
//
// A front first makes the CPU-class query (its answer is not used), sets
// INFO to 0, answers an empty matrix with WORK(1) = 1, sends max(M, N) <= 20
// to the per-target small-matrix kernels and everything else to the blocked core.
#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "lapack/qr/small/geqrf_small.h"

namespace qvn {
namespace {

template <class T, class Core, class Small>
void front(Core core, Small small, const int64_t* m, const int64_t* n, T* a, const int64_t* lda,
           T* tau, T* work, const int64_t* lwork, int64_t* info) {
  geqrf_cpu_class_dispatch();
  *info = 0;
  if (*m == 0 || *n == 0) {
    const int64_t one = 1;
    if constexpr (sizeof(T) == 8)
      work[0] = lwork_to_double(&one);
    else
      work[0] = lwork_to_float(&one);
    return;
  }
  if ((*m > *n ? *m : *n) > 20)
    core(m, n, a, lda, tau, work, lwork, info);
  else
    small(m, n, a, lda, tau, work, lwork, info);
}

}  // namespace

void dgeqrf_front(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* tau,
                  double* work, const int64_t* lwork, int64_t* info) {
  front<double>(DGEQRF, dgeqrf_small_dispatch, m, n, a, lda, tau, work, lwork, info);
}
void sgeqrf_front(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                  float* work, const int64_t* lwork, int64_t* info) {
  front<float>(SGEQRF, sgeqrf_small_dispatch, m, n, a, lda, tau, work, lwork, info);
}

int64_t dgeqrf_entry(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                     double* tau, double* work, const int64_t* lwork, int64_t* info) {
  *info = 0;
  DGEQRF(m, n, a, lda, tau, work, lwork, info);
  return *info;
}
int64_t sgeqrf_entry(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                     float* tau, float* work, const int64_t* lwork, int64_t* info) {
  *info = 0;
  SGEQRF(m, n, a, lda, tau, work, lwork, info);
  return *info;
}

}  // namespace qvn

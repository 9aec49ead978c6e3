// The decision sequence of the mc DGEMM variant and its small-K selector,
// as templates over their callees (the small-K kernels, the beta pass, the
// unpacked kernel, the object fill, the strategy and the blocked driver),
// so that the routing can be checked with counting stand-ins and the
// variant instantiated once all callees exist.
//
// The road of one call: the small products that the unrolled small-K
// kernels serve (m, n <= 10, 1 <= k <= 10, beta exactly 1) go there first;
// everything else scales C by beta once (any beta but 1, a NaN and 0
// included, so the later steps always add into C), stops when alpha is 0,
// sends shapes below the register block to the unpacked kernel and runs
// the blocked driver otherwise. The unpacked kernel and the driver get the
// address of the local beta, never the caller's.
//
// Policy P (static members):
//   small_k[11]        kernels for k = 1..10 (index 0 unused), the thirteen
//                      GEMM arguments and the two letter lengths
//   beta(m, n, beta, c, ldc)
//   nopack(13 GEMM arguments)
//   init(obj)          the row fill
//   strategy(13 GEMM arguments, obj)
//   blocked(13 GEMM arguments, strategy, obj)
#pragma once

#include <cstdint>

#include "blas3/common/l3_kobj.h"

namespace qvn {
namespace mc {

using dgemm_small_k_fn = void(const char* transa, const char* transb, const int64_t* m,
                              const int64_t* n, const int64_t* k, const double* alpha,
                              const double* a, const int64_t* lda, const double* b,
                              const int64_t* ldb, const double* beta, double* c,
                              const int64_t* ldc, int64_t transa_len, int64_t transb_len);

template <class P>
void dgemm_small_k_select(const char* transa, const char* transb, const int64_t* m,
                          const int64_t* n, const int64_t* k, const double* alpha,
                          const double* a, const int64_t* lda, const double* b,
                          const int64_t* ldb, const double* beta, double* c, const int64_t* ldc) {
  const int64_t kk = *k;
  // Only 1..10 have a kernel; a k below 1 would otherwise reach the k = 2
  // kernel and read two columns of A that need not exist.
  if (kk > 10 || kk < 1) return;
  P::small_k[kk](transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, 1, 1);
}

template <class P>
void dgemm_mc_road(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
                   const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
                   const double* b, const int64_t* ldb, const double* beta, double* c,
                   const int64_t* ldc) {
  if (*m <= 0 || *n <= 0) return;
  if (*m <= 10 && *n <= 10 && *k >= 1 && *k <= 10 && *beta == 1.0) {
    dgemm_small_k_select<P>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
    return;
  }
  l3_kobj<double> obj;
  l3_kobj_clear(&obj);
  P::init(&obj);
  double local_beta = *beta;
  if (!(local_beta == 1.0)) {
    P::beta(m, n, beta, c, ldc);
    local_beta = 1.0;
  }
  if (*alpha == 0.0) return;  // C already holds beta*C; A and B are not read
  if (*m < obj.mr || *n < obj.nr || *k < obj.kr) {
    P::nopack(transa, transb, m, n, k, alpha, a, lda, b, ldb, &local_beta, c, ldc);
    return;
  }
  obj.blocking(m, n, k, &obj);
  const int32_t s =
      P::strategy(transa, transb, m, n, k, alpha, a, lda, b, ldb, &local_beta, c, ldc, &obj);
  P::blocked(transa, transb, m, n, k, alpha, a, lda, b, ldb, &local_beta, c, ldc, s, &obj);
}

}  // namespace mc
}  // namespace qvn

// The road of one mc3 DGEMM call, as templates over the routines it hands
// the work to, so the decision sequence is written once and its routing can
// be checked with stand-ins:
//   small K (m, n <= 10, 1 <= k <= 10, beta exactly 1) -> the unrolled kernel
//   of that k; otherwise a beta pass when beta is not 1, nothing more when
//   alpha is 0, the unpacked kernel below the object's register units, and
//   the blocked driver over the kernel object for everything else.
// Pure control code (no vector instructions); the per-target instance lives
// in qvn::mc3 like every mc3 routine.
#pragma once

#include <cstdint>

#include "blas3/common/l3_kobj.h"

namespace qvn {
namespace mc3 {

// The unrolled small-K kernels take the two letter lengths (both 1) after
// the thirteen GEMM arguments.
using dgemm_small_k_sig = void(const char*, const char*, const int64_t*, const int64_t*,
                               const int64_t*, const double*, const double*, const int64_t*,
                               const double*, const int64_t*, const double*, double*,
                               const int64_t*, int64_t, int64_t);

// Ks::table[k - 1] is the kernel for k = 1 .. 10. k above 10 (or below 1,
// which no caller passes) computes nothing.
template <class Ks>
void dgemm_small_k_select(const char* transa, const char* transb, const int64_t* m,
                          const int64_t* n, const int64_t* k, const double* alpha, const double* a,
                          const int64_t* lda, const double* b, const int64_t* ldb,
                          const double* beta, double* c, const int64_t* ldc) {
  const int64_t kk = *k;
  if (kk > 10 || kk < 1) return;
  Ks::table[kk - 1](transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, 1, 1);
}

// R provides: small_k (GEMM form), beta (m, n, beta, c, ldc), clear(obj),
// init(obj), nopack (GEMM form), strategy(), blocked (GEMM form, strategy,
// obj).
template <class R>
void dgemm_mc3_route(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
                     const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
                     const double* b, const int64_t* ldb, const double* beta, double* c,
                     const int64_t* ldc) {
  if (*m <= 0 || *n <= 0) return;
  if (*m <= 10 && *n <= 10 && *k >= 1 && *k <= 10 && *beta == 1.0) {
    R::small_k(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
    return;
  }
  l3_kobj<double> obj{};
  R::clear(&obj);
  R::init(&obj);
  double local_beta = *beta;
  // Every beta but exactly 1 (0 and NaN included) is applied here, once,
  // so everything after it accumulates into C.
  if (!(local_beta == 1.0)) {
    R::beta(m, n, beta, c, ldc);
    local_beta = 1.0;
  }
  if (*alpha == 0.0) return;
  if (*m < obj.mr || *n < obj.nr || *k < obj.kr) {
    R::nopack(transa, transb, m, n, k, alpha, a, lda, b, ldb, &local_beta, c, ldc);
    return;
  }
  obj.blocking(m, n, k, &obj);
  const int32_t strategy = R::strategy();
  R::blocked(transa, transb, m, n, k, alpha, a, lda, b, ldb, &local_beta, c, ldc, strategy, &obj);
}

}  // namespace mc3
}  // namespace qvn

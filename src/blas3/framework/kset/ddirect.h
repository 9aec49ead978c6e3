// The DGEMM direct kernels of the avx2, avx512 and avx512_tkr targets (one
// template, kset/ddirect_kernel.h): the direct driver's argument list, (m,
// n, k by value, alpha, A block, lda, B block, ldb, beta, C block, ldc), a
// template over the precision's real type. The two
// letters give op(A) and op(B) (t also serves a conjugate transpose); beta0
// stores alpha*op(A)*op(B) without reading C, beta1 adds it to C, beta
// stores it plus beta*C.
#pragma once

#include <cstdint>

namespace qvn {

template <class R>
using direct_sig = void(int64_t m, int64_t n, int64_t k, const R* alpha, const R* a, int64_t lda,
                        const R* b, int64_t ldb, const R* beta, R* c, int64_t ldc);
using ddirect_sig = direct_sig<double>;

#define QVN_DDIRECT_DECLARE(t)                                                              \
  namespace t {                                                                             \
  ddirect_sig dgemm_direct_nn_beta0_##t, dgemm_direct_nt_beta0_##t, dgemm_direct_tn_beta0_##t, \
      dgemm_direct_tt_beta0_##t;                                                            \
  ddirect_sig dgemm_direct_nn_beta1_##t, dgemm_direct_nt_beta1_##t, dgemm_direct_tn_beta1_##t, \
      dgemm_direct_tt_beta1_##t;                                                            \
  ddirect_sig dgemm_direct_nn_beta_##t, dgemm_direct_nt_beta_##t, dgemm_direct_tn_beta_##t,    \
      dgemm_direct_tt_beta_##t;                                                             \
  }

QVN_DDIRECT_DECLARE(avx2)
QVN_DDIRECT_DECLARE(avx512)
QVN_DDIRECT_DECLARE(avx512_tkr)

#undef QVN_DDIRECT_DECLARE

}  // namespace qvn

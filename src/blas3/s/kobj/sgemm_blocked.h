// The single-precision blocked driver, strategy choice and beta scaling of
// the avx, mc3 and mc targets, as one-line instantiations of the framework
// templates. Included by target files only: everything lands in the
// including target's namespace.
//
//   int32_t sgemm_blocked_mc3(QVN_GEMM_BLOCKED_PARAMS(float)) {
//     return sgemm_blocked<sgemm_beta_mc3, sgemm_nopack_mc3, sgemm_params_mc3>(
//         QVN_GEMM_BLOCKED_FWD);
//   }
//   int32_t sgemm_params_mc3(QVN_GEMM_STRATEGY_PARAMS(float)) {
//     return sgemm_params<524288>(QVN_GEMM_FWD, obj);
//   }
#pragma once

#include <cstdint>

#include "blas3/framework/beta_body.h"
#include "blas3/framework/blocked_driver.h"
#include "blas3/framework/l3_elem.h"
#include "blas3/s/kobj/sl3_kobj.h"

QVN_TARGET_NS_BEGIN

template <gemm_beta_sig<float>* Beta, gemm_sig<float>* Nopack, auto Strategy>
int32_t sgemm_blocked(QVN_GEMM_BLOCKED_PARAMS(float)) {
  return gemm_blocked<s_elem, Beta, Nopack, Strategy>(QVN_GEMM_BLOCKED_FWD);
}

// Pack B (strategy 2) when one packed B block, 4 * min(k, kb) * min(n, nb)
// bytes, exceeds the limit; read B in place (strategy 4) otherwise. Reads
// only n, k and the object's blocks, so the blocking slot must have run.
template <int64_t LimitBytes>
int32_t sgemm_params(QVN_GEMM_STRATEGY_PARAMS(float)) {
  (void)transa, (void)transb, (void)m, (void)alpha, (void)a, (void)lda, (void)b, (void)ldb;
  (void)beta, (void)c, (void)ldc;
  const int64_t kb = *k < obj->kb ? *k : obj->kb;
  const int64_t nb = *n < obj->nb ? *n : obj->nb;
  return 4 * kb * nb > LimitBytes ? strategy_nkm_pack_ab : strategy_nkm_pack_a;
}

template <class V, bool Aligned>
void sgemm_beta_body(QVN_GEMM_BETA_PARAMS(float)) {
  gemm_beta_body<s_elem, V, Aligned>(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END

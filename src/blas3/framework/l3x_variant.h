// The GEMM variant of the avx2, avx512 and avx512_tkr targets, every
// precision: the one place where a call chooses its road (skinny or
// fixed-size kernel, direct driver, unpacked kernel or blocked driver), and
// the records it builds for the last three. A template over the target
// policy T (l3x_gemm.h), which adds `road` (the target's choice, for
// DGEMM in dl3x_members.h) and its skinny and fixed-size kernels.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3x_gemm.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace l3x {

template <class T>
void gemm_variant(QVN_GEMM_PARAMS(R_of<T>)) {
  using E = E_of<T>;
  if (*m <= 0 || *n <= 0) return;
  const uint32_t csr = T::reads_mxcsr ? _mm_getcsr() : 0x1F80u;
  const dgemm_road road = T::road(transa, transb, *m, *n, *k, *alpha, *beta, csr);
  switch (road) {
    case dgemm_road::skinny_nn:
      T::skinny_nn(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
      return;
    case dgemm_road::skinny_tn:
      T::skinny_tn(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
      return;
    case dgemm_road::fixed_m6k6:
      (is_zero<E>(beta) ? T::m6k6_beta0 : T::m6k6)(QVN_GEMM_FWD);
      return;
    default:
      break;
  }
  const bool direct = road == dgemm_road::direct;
  problem_of<T> p;
  l3_problem_fill<E>(&p, l3_op_gemm, nullptr, nullptr, nullptr, transa, transb, alpha, beta);
  l3_matrix A = l3_operand(const_cast<R_of<T>*>(a), *m, *k, *lda, E::width, transa);
  l3_matrix B = l3_operand(const_cast<R_of<T>*>(b), *k, *n, *ldb, E::width, transb);
  l3_matrix C = l3_operand(c, *m, *n, *ldc, E::width, nullptr);
  set_of<T> set;
  params_init<T>(&set.params);
  if (direct) {
    set.params.mode = l3_mode_direct;
    setup<T>(&p, &A, &B, &C, &set.params, &set);
    set.driver(&p, &A, &B, &C, nullptr, &set);
    return;
  }
  setup<T>(&p, &A, &B, &C, &set.params, &set);
  if (is_zero<E>(p.alpha)) {
    if (!is_one<E>(p.beta)) set.scale(&C, p.beta);
    return;
  }
  const bool an = (*transa & ~0x20) == 'N', bn = (*transb & ~0x20) == 'N';
  const bool thin = an ? *n < set.min_n : bn ? *m < set.min_m : *n < set.min_n;
  if (thin) {
    T::kernels.gemm_nopack(transa, transb, m, n, k, p.alpha, a, lda, b, ldb, p.beta, c, ldc);
    return;
  }
  set.driver(&p, &A, &B, &C, nullptr, &set);
}

// The double-precision name of the same template.
template <class T>
constexpr auto& dgemm_variant = gemm_variant<T>;

}  // namespace l3x
QVN_TARGET_NS_END

// The double-precision members of the avx2, avx512 and avx512_tkr level-3
// framework that other modules and the tests call: the DGEMM variants,
// their roads' kernels (unpacked, skinny, fixed-size), the parameter-record
// initialisers, blocking callbacks and kernel-set set-ups.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kernel_set.h"
#include "blas3/framework/level3.h"

namespace qvn {

using dl3_problem = l3_problem<d_elem>;
using dl3_kernel_set = l3_kernel_set<d_elem>;

// The skinny kernels' list: (m, n, k, alpha, a, lda, b, ldb, beta, c, ldc).
using dgemm_skinny_sig = void(const int64_t* m, const int64_t* n, const int64_t* k,
                              const double* alpha, const double* a, const int64_t* lda,
                              const double* b, const int64_t* ldb, const double* beta, double* c,
                              const int64_t* ldc);

#define QVN_DL3X_TARGET_MEMBERS(t)                                                        \
  namespace t {                                                                           \
  gemm_sig<double> dgemm_##t;                                                             \
  gemm_sig<double> dgemm_nopack_##t;                                                      \
  void dl3_params_init_##t(l3_params* p);                                                 \
  int32_t dl3_blocking_##t(l3_params* p, const l3_matrix* a, const l3_matrix* b,          \
                           const l3_matrix* c);                                           \
  void dl3_setup_##t(const dl3_problem* p, const l3_matrix* a, const l3_matrix* b,        \
                     const l3_matrix* c, const l3_params* tmpl, dl3_kernel_set* set);     \
  }

QVN_DL3X_TARGET_MEMBERS(avx2)
QVN_DL3X_TARGET_MEMBERS(avx512)
QVN_DL3X_TARGET_MEMBERS(avx512_tkr)
#undef QVN_DL3X_TARGET_MEMBERS

namespace avx512 {
dgemm_skinny_sig dgemm_skinny_nn_avx512;
dgemm_skinny_sig dgemm_skinny_tn_avx512;
dgemm_skinny_sig dgemm_skinny_nn_kernel_avx512;        // n unused: always two columns
dgemm_skinny_sig dgemm_skinny_nn_kernel_beta0_avx512;
dgemm_skinny_sig dgemm_skinny_tn_kernel_avx512;        // n is the group width w
dgemm_skinny_sig dgemm_skinny_tn_kernel_beta0_avx512;
}  // namespace avx512
namespace avx512_tkr {
dgemm_skinny_sig dgemm_skinny_nn_avx512_tkr;
dgemm_skinny_sig dgemm_skinny_tn_avx512_tkr;
dgemm_skinny_sig dgemm_skinny_nn_kernel_avx512_tkr;
dgemm_skinny_sig dgemm_skinny_nn_kernel_beta0_avx512_tkr;
dgemm_skinny_sig dgemm_skinny_tn_kernel_avx512_tkr;
dgemm_skinny_sig dgemm_skinny_tn_kernel_beta0_avx512_tkr;
}  // namespace avx512_tkr
namespace avx2 {
gemm_sig<double> dgemm_m6k6_nn_avx2;
gemm_sig<double> dgemm_m6k6_nn_beta0_avx2;
}  // namespace avx2

}  // namespace qvn

// The double-precision members of the avx2, avx512 and avx512_tkr level-3
// framework that other modules and the tests call: the DGEMM variants,
// their roads' kernels (unpacked, skinny, fixed-size), the parameter-record
// initialisers, blocking callbacks and kernel-set set-ups.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"
#include "blas3/framework/l3_kernel_set.h"
#include "blas3/framework/level3.h"

namespace qvn {

using dl3_problem = l3_problem<d_elem>;
using dl3_kernel_set = l3_kernel_set<d_elem>;

// The roads of a DGEMM call on the three targets (the variants' choice).
enum class dgemm_road : int32_t {
  skinny_nn,   // the skinny NN kernels (avx512, avx512_tkr)
  skinny_tn,   // the skinny TN kernels (avx512, avx512_tkr)
  fixed_m6k6,  // the M = K = 6 kernels (avx2)
  direct,      // the direct driver
  packed,      // scale only (alpha 0), the unpacked kernel or the blocked driver
};
// (transa, transb, m, n, k, alpha, beta, mxcsr): the road of a call with
// m, n >= 1. Only the avx2 rule reads the control register's value.
using dgemm_road_fn = dgemm_road (*)(const char* transa, const char* transb, int64_t m,
                                     int64_t n, int64_t k, double alpha, double beta,
                                     uint32_t mxcsr);
dgemm_road dgemm_road_avx512(const char*, const char*, int64_t, int64_t, int64_t, double, double,
                             uint32_t);
dgemm_road dgemm_road_avx512_tkr(const char*, const char*, int64_t, int64_t, int64_t, double,
                                 double, uint32_t);
dgemm_road dgemm_road_avx2(const char*, const char*, int64_t, int64_t, int64_t, double, double,
                           uint32_t);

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
  l3_kernel_sigs<double>::pack dl3_pack_a_n_##t, dl3_pack_a_t_##t;                        \
  }

QVN_DL3X_TARGET_MEMBERS(avx2)
QVN_DL3X_TARGET_MEMBERS(avx512)
QVN_DL3X_TARGET_MEMBERS(avx512_tkr)
#undef QVN_DL3X_TARGET_MEMBERS

// The in-register small DTRMM of a kernel set: (side, uplo, transa, diag,
// m, n, alpha by address, lda by value, A, ldb by value, B).
using dtrmm_small_sig = void(const char* side, const char* uplo, const char* transa,
                             const char* diag, const int64_t* m, const int64_t* n,
                             const double* alpha, int64_t lda, const double* a, int64_t ldb,
                             double* b);

// One level of the avx2 recursive DTRSM: nine words.
struct dtrsm_rec_level {
  int64_t m_block;     // block along M (rows of B)
  int64_t n_block;     // block along N
  int64_t transposed;  // side L with transa not N, or side R with transa N
  void* tri_area;      // packed-triangle area of the work buffer
  int64_t word5;
  void* panel_area;    // panel area of the work buffer
  int64_t word7, word8;
  int64_t word9;       // 0
};
// The recursive solvers of one side: (upper, is_n, is_t flag bytes, diag,
// m, n, alpha, a, lda, b, ldb, start level, level count, levels, null).
using dtrsm_rec_solver_sig = void(const char* upper, const char* is_n, const char* is_t,
                                  const char* diag, const int64_t* m, const int64_t* n,
                                  const double* alpha, const double* a, const int64_t* lda,
                                  double* b, const int64_t* ldb, int64_t start,
                                  const int64_t* count, dtrsm_rec_level* levels, void* unused);

namespace avx2 {
dtrxm_sig dtrsm_avx2, dtrmm_avx2;
}
namespace avx512 {
dtrxm_sig dtrsm_avx512, dtrmm_avx512;
}
namespace avx512_tkr {
dtrxm_sig dtrsm_avx512_tkr, dtrmm_avx512_tkr;
}

namespace avx512 {
l3_kernel_sigs<double>::pack dl3_pack_b_n_avx512;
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

// The avx target's callees of the DTRMM splitters (dtrmm_split_plan): the
// avx DGEMM variant for the couplings, the left leaf and the right-side
// selector for the diagonal blocks. The splitters of the avx target are
//   dtrmm_split_plan<avx::dtrmm_split_calls_avx>::left   (side L)
//   dtrmm_split_plan<avx::dtrmm_split_calls_avx>::right  (side R)
// instantiated by the file that holds the avx DTRMM variant. Include only
// from files compiled for the avx target.
#pragma once

#include "blas3/d/avx/dtrmm_avx_kernels.h"
#include "blas3/d/avx/dtrmm_split.h"
#include "blas3/d/dgemm.h"

namespace qvn {
namespace avx {

struct dtrmm_split_calls_avx {
  static void gemm(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                   const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
                   const double* b, const int64_t* ldb, const double* beta, double* c,
                   const int64_t* ldc) {
    dgemm_avx(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  }
  static constexpr auto& leaf_left = dtrmm_leaf_left_avx;
  static constexpr auto& right_small = dtrmm_right_small_select_avx;
};

}  // namespace avx
}  // namespace qvn

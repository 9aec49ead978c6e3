// The unpacked kernel and the beta scaling of the def target: vector loops
// start on a 16-byte boundary of their deciding stream, so some sums split
// differently with the operands' addresses. The AMD drivers use the same
// two routines under their own names.
#include "blas3/d/dgemm.h"
#include "blas3/d/classic_nopack.h"

QVN_TARGET_NS_BEGIN

void dgemm_nopack_def(QVN_DGEMM_ARGS) {
  classic::nopack<true>(QVN_DGEMM_FWD);
}

void dgemm_beta_def(const int64_t* m, const int64_t* n, const double* beta, double* c, const int64_t* ldc) {
  classic::beta_scale<true>(m, n, beta, c, ldc);
}

void dgemm_amd_nopack_def(QVN_DGEMM_ARGS) {
  dgemm_nopack_def(QVN_DGEMM_FWD);
}

void dgemm_amd_beta_def(const int64_t* m, const int64_t* n, const double* beta, double* c,
                        const int64_t* ldc) {
  dgemm_beta_def(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END

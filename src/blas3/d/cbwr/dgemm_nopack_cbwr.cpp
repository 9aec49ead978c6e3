// The unpacked kernel and the beta scaling of the reproducible mode: no
// address ever decides how a sum is split. The AMD drivers use the same two
// routines under their own names.
#include "blas3/d/dgemm.h"
#include "blas3/d/classic_nopack.h"

QVN_TARGET_NS_BEGIN

void dgemm_nopack_cbwr(QVN_DGEMM_ARGS) {
  classic::nopack<false>(QVN_DGEMM_FWD);
}

void dgemm_beta_cbwr(const int64_t* m, const int64_t* n, const double* beta, double* c, const int64_t* ldc) {
  classic::beta_scale<false>(m, n, beta, c, ldc);
}

void dgemm_amd_nopack_cbwr(QVN_DGEMM_ARGS) {
  dgemm_nopack_cbwr(QVN_DGEMM_FWD);
}

void dgemm_amd_beta_cbwr(const int64_t* m, const int64_t* n, const double* beta, double* c,
                         const int64_t* ldc) {
  dgemm_beta_cbwr(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END

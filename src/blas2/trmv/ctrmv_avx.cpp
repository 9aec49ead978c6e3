// CTRMV of the avx target and its reproducible path: four unfused lanes.
// The ordinary kernel peels up to three rows to a 32-byte boundary of the
// group's reference column, so its transposed bits follow the alignment of
// A; the reproducible path starts every range's lanes at its first row.
#include "blas2/cgemv.h"
#include "blas2/trmv/trmv_complex_policies.h"
#include "blas2/trmv/trmv_driver.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

void ctrmv_unblocked_cbwr_path_avx(QVN_TRMV_PARAMS(float)) {
  ctrmv::kernel<ctrmv::pol_plain<4, false, false, false>>(uplo, trans, diag, n, a, lda, x, incx);
}

void ctrmv_unblocked_avx(QVN_TRMV_PARAMS(float)) {
  if (cbwr_mode_get(1) != cbwr_off) return ctrmv_unblocked_cbwr_path_avx(uplo, trans, diag, n, a, lda, x, incx, 1, 1, 1);
  ctrmv::kernel<ctrmv::pol_plain<4, true, false, false>>(uplo, trans, diag, n, a, lda, x, incx);
}

void ctrmv_avx(QVN_TRMV_PARAMS(float)) {
  trmv::blocked<float, 2, 64, ctrmv_unblocked_avx, cgemv_avx>(uplo, trans, diag, n, a, lda, x, incx);
}

QVN_TARGET_NS_END

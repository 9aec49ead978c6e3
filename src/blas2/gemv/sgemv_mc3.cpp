// SGEMV of the mc3 target: four lanes without fused
// multiply-add, peels to a 16-byte boundary, a strided y staged in blocks of
// 512 rows on the stack. In the reproducibility mode the whole call goes to
// the reproducible path, which never peels.
#include "blas2/gemv/sgemv_unfused.h"
#include "blas2/sgemv.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

void sgemv_cbwr_path_mc3(QVN_SGEMV_ARGS) {
  sgv::unfused<simd::f32x4, false, sgv::strided_form::stage_y>::gemv(trans, m, n, alpha, a, lda, x,
                                                                     incx, beta, y, incy);
}

void sgemv_mc3(QVN_SGEMV_ARGS) {
  if (!gemv_has_work(*m, *n, *alpha, *beta)) return;
  // Asked on every call that gets past the quick returns.
  if (cbwr_mode_get(1) != 1)
    return sgemv_cbwr_path_mc3(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
  sgv::unfused<simd::f32x4, true, sgv::strided_form::stage_y>::gemv(trans, m, n, alpha, a, lda, x,
                                                                    incx, beta, y, incy);
}

QVN_TARGET_NS_END

// The avx target's blocked DGEMM driver over its kernel object: the shared
// driver template with the avx beta scaling, the avx unpacked kernel (for
// the small-problem and no-memory fallbacks) and the avx strategy function
// (always the M-K-N nest that packs A once per block, sliver by sliver).
//
// Instantiated here, in a file compiled for AVX and inside the avx
// namespace, so that the template's code (and every inline helper it
// pulls in) is built with this target's instructions and never shares a
// symbol with the drivers of other targets.
#include "blas3/d/dgemm.h"
#include "blas3/framework/blocked_driver.h"

QVN_TARGET_NS_BEGIN

int32_t dgemm_blocked_avx(QVN_DGEMM_BLOCKED_ARGS) {
  return dgemm_blocked<dgemm_beta_avx, dgemm_nopack_avx, dgemm_strategy_avx>(
      QVN_DGEMM_BLOCKED_FWD);
}

QVN_TARGET_NS_END

// The blocked DGEMM driver of the mc3 target: the shared loop nest over the
// mc3 kernel object, with the mc3 beta pass and unpacked kernel, and strategy
// 2 (both operands packed) whenever the caller leaves the choice.
#include "blas3/d/dgemm.h"
#include "blas3/framework/blocked_driver.h"

QVN_TARGET_NS_BEGIN

int32_t dgemm_blocked_mc3(QVN_DGEMM_BLOCKED_ARGS) {
  return dgemm_blocked<dgemm_beta_mc3, dgemm_nopack_mc3, return_two>(QVN_DGEMM_BLOCKED_FWD);
}

QVN_TARGET_NS_END

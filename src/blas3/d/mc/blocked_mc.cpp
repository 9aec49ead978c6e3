// The blocked DGEMM driver of the mc target: the shared loop nest over the
// mc kernel object, with the mc beta pass and unpacked kernel. When the
// caller leaves the choice, dgemm_strategy_mc packs both operands
// (strategy 2) once the K-by-N panel of B would exceed 4 MiB, and otherwise
// packs only A and lets the kernel read B in place (strategy 4).
#include "blas3/d/dgemm.h"
#include "blas3/framework/blocked_driver.h"

QVN_TARGET_NS_BEGIN

int32_t dgemm_blocked_mc(QVN_DGEMM_BLOCKED_ARGS) {
  return dgemm_blocked<dgemm_beta_mc, dgemm_nopack_mc, dgemm_strategy_mc>(QVN_DGEMM_BLOCKED_FWD);
}

QVN_TARGET_NS_END

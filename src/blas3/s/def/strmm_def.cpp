// STRMM of the def target (reproducibility mode OFF) above the diagonal-block kernels: the variant, the block
// driver and the diagonal-block driver, bound to this road's SGEMM and
// kernels.
#include "blas3/s/strxm_twin.h"

QVN_TARGET_NS_BEGIN
QVN_STRXM_TWIN(strmm_twin, def)

void strmm_def(QVN_STRXM_ARGS) { strxm_sweep::trmm_variant<strmm_twin>(QVN_STRXM_FWD); }
void strmm_blocked_def(QVN_STRXM_ARGS) { strxm_sweep::trmm_blocked<strmm_twin>(QVN_STRXM_FWD); }
void strmm_diag_driver_def(QVN_STRXM_ARGS) {
  strxm_sweep::trmm_diag_driver<strmm_twin>(QVN_STRXM_FWD);
}

QVN_TARGET_NS_END

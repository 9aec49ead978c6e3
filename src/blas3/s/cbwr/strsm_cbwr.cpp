// STRSM of the reproducible mode above the diagonal-block kernels: the variant, the blocked
// driver and the diagonal-block driver, bound to this road's SGEMM and
// kernels.
#include "blas3/s/strxm_twin.h"

QVN_TARGET_NS_BEGIN
QVN_STRXM_TWIN(strsm_twin, cbwr)

void strsm_cbwr(QVN_STRXM_ARGS) { strxm_sweep::trsm_variant<strsm_twin>(QVN_STRXM_FWD); }
void strsm_blocked_cbwr(QVN_STRXM_ARGS) { strxm_sweep::trsm_blocked<strsm_twin>(QVN_STRXM_FWD); }
void strsm_diag_driver_cbwr(QVN_STRXM_ARGS) {
  strxm_sweep::trsm_diag_driver<strsm_twin>(QVN_STRXM_FWD);
}

QVN_TARGET_NS_END

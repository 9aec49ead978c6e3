// CHERK of the cbwr road: the blocked road over cgemm_cbwr, and the direct
// kernel it falls back on without a work buffer.
#include "blas3/c/cgemm.h"
#include "blas3/symmetric/syrk_body.h"

QVN_TARGET_NS_BEGIN

void cherk_small_cbwr(QVN_SYRK_ARGS) { sym_body::cherk_direct<false>(QVN_SYRK_FWD); }
void cherk_cbwr(QVN_SYRK_ARGS) {
  sym_body::cherk_blocked<&cgemm_cbwr, &cherk_small_cbwr>(QVN_SYRK_FWD);
}

QVN_TARGET_NS_END

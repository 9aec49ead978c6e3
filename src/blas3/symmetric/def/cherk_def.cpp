// CHERK of the def road: the blocked road over cgemm_def, and the direct
// kernel it falls back on without a work buffer.
#include "blas3/c/cgemm.h"
#include "blas3/symmetric/syrk_body.h"

QVN_TARGET_NS_BEGIN

void cherk_small_def(QVN_SYRK_ARGS) { sym_body::cherk_direct<true>(QVN_SYRK_FWD); }
void cherk_def(QVN_SYRK_ARGS) {
  sym_body::cherk_blocked<&cgemm_def, &cherk_small_def>(QVN_SYRK_FWD);
}

QVN_TARGET_NS_END

// The AMD drivers under the def target's names: the code lives in the fma4 and
// fam10h path files, compiled with the instructions those processors have;
// these names only forward to it, so nothing here needs more than SSE2.
#include "blas3/d/amd/dgemm_amd.h"
#include "blas3/d/dgemm.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

void dgemm_amd_fma4_def(QVN_DGEMM_ARGS) {
  fma4::dgemm_amd_fma4_def(QVN_DGEMM_FWD);
}

void dgemm_amd_fam10h_def(QVN_DGEMM_ARGS) {
  fam10h::dgemm_amd_fam10h_def(QVN_DGEMM_FWD);
}

QVN_TARGET_NS_END

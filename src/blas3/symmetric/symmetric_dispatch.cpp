// The SSYMM, SSYRK, SSYR2K and CHERK dispatchers: the variant of this processor,
// chosen on the first call (def and mc take the reproducible variant
// whenever the reproducibility mode is not OFF), then called directly with
// every argument, the two string lengths included.
#include "blas3/symmetric/symmetric.h"
#include "runtime/dispatch.h"

namespace qvn {

QVN_DISPATCHER(ssymm, void, (QVN_SYMM_ARGS), (QVN_SYMM_FWD))
QVN_DISPATCHER(ssyrk, void, (QVN_SYRK_ARGS), (QVN_SYRK_FWD))
QVN_DISPATCHER(ssyr2k, void, (QVN_SYR2K_ARGS), (QVN_SYR2K_FWD))
QVN_DISPATCHER(cherk, void, (QVN_SYRK_ARGS), (QVN_SYRK_FWD))

}  // namespace qvn

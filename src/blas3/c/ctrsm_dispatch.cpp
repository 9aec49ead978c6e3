// The CTRSM dispatcher: the variant of this processor, chosen on the first
// call (def and mc take ctrsm_cbwr whenever the reproducibility mode is not
// OFF), then called directly with all fifteen arguments, the four string
// lengths included.
#include "blas3/c/ctrsm.h"
#include "runtime/dispatch.h"

namespace qvn {

QVN_DISPATCHER(ctrsm, void, (QVN_CTRSM_ARGS), (QVN_CTRSM_FWD))

}  // namespace qvn

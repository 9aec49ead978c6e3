// The CTRMM dispatcher: the variant of this processor, chosen on the first
// call (def and mc take ctrmm_cbwr whenever the reproducibility mode is not
// OFF), then called directly with all fifteen arguments, the four string
// lengths included. CTRMM has no export of its own: the LAPACK code calls
// this after its own quick return for empty B.
#include "blas3/c/ctrmm.h"
#include "runtime/dispatch.h"

namespace qvn {

QVN_DISPATCHER(ctrmm, void, (QVN_CTRMM_ARGS), (QVN_CTRMM_FWD))

}  // namespace qvn

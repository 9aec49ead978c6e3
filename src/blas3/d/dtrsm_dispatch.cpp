// The DTRSM dispatcher: the variant of this processor, chosen on the first
// call (def and mc take dtrsm_cbwr whenever the reproducibility mode is not
// OFF), then called directly with all fifteen arguments, the four string
// lengths included.
#include "blas3/d/dtrxm.h"
#include "blas3/framework/dl3x_members.h"
#include "runtime/dispatch.h"

namespace qvn {

QVN_DISPATCHER(dtrsm, void, (QVN_DTRXM_ARGS), (QVN_DTRXM_FWD))

}  // namespace qvn

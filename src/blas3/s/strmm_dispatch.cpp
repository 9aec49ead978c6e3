// The STRMM dispatcher: the variant of this processor, chosen on the first
// call (def and mc take strmm_cbwr whenever the reproducibility mode is not
// OFF), then called directly with all fifteen arguments, the four string
// lengths included.
#include "blas3/s/strxm.h"
#include "runtime/dispatch.h"

namespace qvn {

QVN_DISPATCHER(strmm, void, (QVN_STRXM_ARGS), (QVN_STRXM_FWD))

}  // namespace qvn

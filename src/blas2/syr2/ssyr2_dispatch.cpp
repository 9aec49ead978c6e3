// The SSYR2 dispatcher: the variant of this processor, chosen on the first
// call, receives every argument as passed, the length of uplo included.
#include "blas2/level2.h"
#include "blas2/syr2/syr2.h"
#include "runtime/dispatch.h"

namespace qvn {

QVN_DISPATCHER(ssyr2, void, (QVN_SSYR2_PARAMS), (QVN_SSYR2_ARGS))

}  // namespace qvn

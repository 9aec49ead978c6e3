// The unpacked CGEMM kernel of the def target: its vector loops peel to 16-byte aligned C (column update) or to aligned B or A (dot products), which changes the order of a few sums with the placement.
#include "blas3/c/cgemm.h"
#include "blas3/c/cgemm_nopack_body.h"

QVN_TARGET_NS_BEGIN

void cgemm_nopack_def(QVN_GEMM_PARAMS(float)) { cnopack::nopack<cnopack::def_policy>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END

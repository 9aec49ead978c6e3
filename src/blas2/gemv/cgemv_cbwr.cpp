// The reproducible CGEMV: the baseline code, whose sums depend on nothing but
// m, n and the operation, under its own names.
#include "blas2/gemv/cgemv_base.h"

QVN_TARGET_NS_BEGIN
QVN_CGEMV_BASE_SET(cbwr)
QVN_TARGET_NS_END

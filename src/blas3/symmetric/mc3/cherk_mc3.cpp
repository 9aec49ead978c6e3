// CHERK of the mc3 target: the thin variant, the two levels of column
// splitters and the direct kernel over cgemm_mc3.
#include "blas3/c/cgemm.h"
#include "blas3/symmetric/cherk_split_body.h"

QVN_CHERK_TARGET(mc3, false, false)

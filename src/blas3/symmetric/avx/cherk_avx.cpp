// CHERK of the avx target: the thin variant, the two levels of column
// splitters and the direct kernel over cgemm_avx.
#include "blas3/c/cgemm.h"
#include "blas3/symmetric/cherk_split_body.h"

QVN_CHERK_TARGET(avx, false, true)

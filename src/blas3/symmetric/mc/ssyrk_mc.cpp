// SSYRK of the mc target: the variant, the two levels of splitters, the
// blocked rank-k kernel and the 4 x 4 direct kernel over sgemm_mc.
#include "blas3/s/sgemm.h"
#include "blas3/symmetric/ssyrk_split_body.h"

QVN_SSYRK_TARGET(mc, 4, true)

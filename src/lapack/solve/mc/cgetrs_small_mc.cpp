// The mc target's small-matrix CGETRS kernel: the same arithmetic as the def target.
#include "lapack/solve/cgetrs_small_kernel.h"

QVN_CGETRS_SMALL_MEMBER(cgetrs_small_mc, false, pairs)

#include "blas1/kern/wide_scal.inc"

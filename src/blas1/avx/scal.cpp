#include "blas1/kern/sse_scal.inc"

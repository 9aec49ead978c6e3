#include "blas1/kern/wide_copy_swap.inc"

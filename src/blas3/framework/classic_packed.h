// Moved to blas3/d: the classic double-precision GEMM pieces.
#include "blas3/d/classic_packed.h"

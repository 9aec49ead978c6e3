// Moved: the rank-1 kernel template of every precision.
#include "blas3/framework/rank1_kernel.h"

// Moved beside the AMD tests.
#include "blas3/d/amd/dgemm_amd_util.h"

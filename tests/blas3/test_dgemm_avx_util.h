// Moved beside the avx tests.
#include "blas3/d/avx/test_dgemm_avx_util.h"
